#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

class CArchiveEx;
class CFigure;

/// One item of a shape library: its name, the prompt shown while the pointer rests on it, and
/// the figure it places, which the item owns.
class CLibraryItem {
public:
    /// The name of an item that has not been given one.
    static constexpr const char* kUnnamed = "Unnamed";

    CLibraryItem();
    ~CLibraryItem();
    CLibraryItem(const CLibraryItem&) = delete;
    CLibraryItem& operator=(const CLibraryItem&) = delete;

    std::string m_Name = kUnnamed;
    std::string m_Prompt;
    std::unique_ptr<CFigure> m_Figure;
};

/// What travels with a library item through the clipboard or a drag: the item's name, prompt
/// and icon picture (a packed DIB; empty for none). Stored on an archive in the framework
/// form: the two texts as framework strings, the picture's size as a DWORD (0 for none) and
/// the picture's bytes.
class CLibraryObject {
public:
    CLibraryObject() = default;
    CLibraryObject(std::string name, std::string prompt, std::vector<BYTE> picture);

    void Save(CArchiveEx& ar) const;
    /// Reads a stored record; a picture size beyond the bytes left, or a picture that is not a
    /// whole packed DIB, is damaged data (CArchiveException).
    void Load(CArchiveEx& ar);

    std::string m_Name;
    std::string m_Prompt;
    std::vector<BYTE> m_Picture;
};

/// A device bitmap of a library object's packed DIB picture; none when it is no readable
/// picture.
HBITMAP DibBytesToBitmap(const std::vector<BYTE>& dib);
