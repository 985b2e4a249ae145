#pragma once

#include <cstddef>
#include <vector>

class CFrameWnd;

/// The document windows (drawing, group, library-object and shape-table frames) in the order
/// they were made. Ctrl+F6 cycles through them in this order, whatever their stacking.
class CFrameList {
public:
    /// Appends the frame (a frame's constructor does it).
    void Add(CFrameWnd* frame);
    /// Removes the first occurrence of the frame; nothing when it is not there.
    void Remove(CFrameWnd* frame);
    bool Contains(const CFrameWnd* frame) const;

    const std::vector<CFrameWnd*>& GetFrames() const { return m_Frames; }
    std::size_t GetCount() const { return m_Frames.size(); }

    /// The frame after `active` in the list, from the last back to the first; none with fewer
    /// than two frames or when `active` is not in the list.
    CFrameWnd* GetNext(const CFrameWnd* active) const;

private:
    std::vector<CFrameWnd*> m_Frames;
};

/// A document window joins the application's frame list (its constructor calls it); nothing
/// while no program application runs.
void JoinFrameList(CFrameWnd* frame);
/// A document window leaves the application's frame list (its destructor calls it).
void LeaveFrameList(CFrameWnd* frame);
