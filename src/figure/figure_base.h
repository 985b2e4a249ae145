#pragma once

class CArchiveEx;

/// The root of everything that draws itself on a page and is stored in the program's own files:
/// figures and text blocks.
class CFigureBase {
public:
    CFigureBase() = default;
    CFigureBase(const CFigureBase&) = delete;
    CFigureBase& operator=(const CFigureBase&) = delete;
    virtual ~CFigureBase() = default;

    /// Draws through the drawing context's surface; nonzero when something was drawn.
    virtual int Draw() = 0;
    /// Reads or writes the object through the program's archive, in the given format.
    virtual void SerializeFile(CArchiveEx& ar, int version) = 0;
};
