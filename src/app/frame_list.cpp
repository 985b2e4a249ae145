/*
 * Keeps plain frame pointers in insertion order without owning them, and wraps round at the end
 * when asked for the next frame. The free functions pass a frame on to the application object and
 * do nothing when there is none.
 */
#include "app/frame_list.h"

#include "app/schemat_app.h"

#include <algorithm>

// Duplicates are not checked: a frame added twice needs two removals.
void CFrameList::Add(CFrameWnd* frame)
{
    if (frame)
        m_Frames.push_back(frame);
}

void CFrameList::Remove(CFrameWnd* frame)
{
    const auto found = std::find(m_Frames.begin(), m_Frames.end(), frame);
    if (found != m_Frames.end())
        m_Frames.erase(found);
}

bool CFrameList::Contains(const CFrameWnd* frame) const
{
    return std::find(m_Frames.begin(), m_Frames.end(), frame) != m_Frames.end();
}

CFrameWnd* CFrameList::GetNext(const CFrameWnd* active) const
{
    // A lone frame would be its own successor, so the answer is null.
    if (m_Frames.size() < 2)
        return nullptr;
    const auto found = std::find(m_Frames.begin(), m_Frames.end(), active);
    if (found == m_Frames.end())
        return nullptr;
    const auto next = std::next(found);
    return next == m_Frames.end() ? m_Frames.front() : *next;
}

void JoinFrameList(CFrameWnd* frame)
{
    if (CSchematApp* app = GetSchematApp())
        app->RegisterFrame(frame);
}

void LeaveFrameList(CFrameWnd* frame)
{
    if (CSchematApp* app = GetSchematApp())
        app->UnregisterFrame(frame);
}
