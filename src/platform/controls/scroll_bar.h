#pragma once

#include "platform/framework/wnd.h"

// SCROLLINFO fields.
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

/// A scroll-bar control. It keeps the range, page length and position itself, in 32 bits, and
/// shows them on a toolkit scroll bar; positions run from the minimum to the limit, maximum -
/// page length + 1. The user's actions reach the parent window as OnHScroll or OnVScroll with
/// the scroll-bar codes (SB_LINEUP ... SB_ENDSCROLL), thumb tracking with the track position.
class CScrollBar : public CWnd {
public:
    /// Makes a horizontal (SB_HORZ) or vertical (SB_VERT) bar as a child of the parent.
    BOOL Create(int bar, const RECT& rect, CWnd* parent, UINT id);
    int GetBarKind() const { return m_nBar; }

    /// The fields of the mask; a page longer than the range is cut to it, and the position is
    /// kept within [minimum, limit] as the system's bar keeps it.
    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int position, BOOL redraw = TRUE);
    int GetScrollPos() const { return m_Info.nPos; }
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(int* minimum, int* maximum) const;
    /// The largest position: maximum - page length + 1 (page length 0 counts as 1).
    int GetScrollLimit() const;
    /// The position the thumb is being dragged to; the position when no drag runs.
    int GetTrackPos() const { return m_bTracking ? m_Info.nTrackPos : m_Info.nPos; }

    /// The user's action on the bar: tells the parent (thumb tracking moves the track
    /// position first).
    void SendScrollCode(UINT code, int trackPosition = 0);

private:
    void ShowState();

    int m_nBar = SB_HORZ;
    SCROLLINFO m_Info;
    bool m_bTracking = false;
};
