/*
 * Gives bars their common base: creation, border arithmetic, delayed showing and background
 * painting. CreateBar registers the bar with its frame, and later changes of style or destruction
 * ask that frame for a new layout. DelayShow only notes a wish, which IsVisible already reports
 * and ApplyDelayedShow carries out. Derived bars supply content through the virtual methods, whose
 * versions here do little or nothing.
 */
#include "platform/framework/control_bar.h"

#include "platform/framework/frame_wnd.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/brush.h"

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    // The frame must not keep a pointer to a dead bar. DetachFromFrame clears the field when the
    // frame goes first.
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT id)
{
    m_dwStyle = style & CBRS_ALL;
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    // The window styles are those outside the bar's part of the word.
    const DWORD windowStyle = (style & ~CBRS_ALL) | WS_CHILD;
    if (!CreateEx(windowStyle, RECT{0, 0, 0, 0}, parent, id))
        return FALSE;
    EnableWindowImage();
    // Null when the parent is not a frame; the bar then works without registration or layout
    // requests.
    m_pDockSite = frame;
    if (frame) {
        frame->AddControlBar(this);
        frame->DelayRecalcLayout();
    }
    return TRUE;
}

void CControlBar::SetBarStyle(DWORD style)
{
    if (m_dwStyle == (style & CBRS_ALL))
        return;
    m_dwStyle = style & CBRS_ALL;
    if (m_pDockSite)
        m_pDockSite->DelayRecalcLayout();
}

BOOL CControlBar::IsVisible() const
{
    // A pending show or hide outweighs the window's present state.
    if (m_nDelayed < 0)
        return FALSE;
    return m_nDelayed > 0 || IsWindowVisible() ? TRUE : FALSE;
}

CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize size(0, 0);
    CRect borders(0, 0, 0, 0);
    // Shrinking an empty rectangle makes its size negative, and negating that gives the space the
    // borders take. The default margins without border lines give 6 by 4 for a horizontal bar, or
    // 32767 by 4 stretched.
    CalcInsideRect(borders, horz);
    size.cx = -borders.Width();
    size.cy = -borders.Height();
    if (stretch) {
        if (horz)
            size.cx = kStretchedLength;
        else
            size.cy = kStretchedLength;
    }
    return size;
}

void CControlBar::CalcInsideRect(CRect& rect, BOOL horz) const
{
    const DWORD style = m_dwStyle;
    if ((style & CBRS_BORDER_LEFT) != 0)
        rect.left += 1;
    if ((style & CBRS_BORDER_TOP) != 0)
        rect.top += 1;
    if ((style & CBRS_BORDER_RIGHT) != 0)
        rect.right -= 1;
    if ((style & CBRS_BORDER_BOTTOM) != 0)
        rect.bottom -= 1;
    // The bar's own margins, along its length and across it.
    if (horz) {
        rect.left += m_cxLeftBorder;
        rect.top += m_cyTopBorder;
        rect.right -= m_cxRightBorder;
        rect.bottom -= m_cyBottomBorder;
    } else {
        // The margins turn with the bar: those along its length now apply at top and bottom. The
        // border lines above stay on their own sides.
        rect.left += m_cyTopBorder;
        rect.top += m_cxLeftBorder;
        rect.right -= m_cyBottomBorder;
        rect.bottom -= m_cxRightBorder;
    }
}

void CControlBar::SetBorders(int left, int top, int right, int bottom)
{
    m_cxLeftBorder = left;
    m_cyTopBorder = top;
    m_cxRightBorder = right;
    m_cyBottomBorder = bottom;
}

void CControlBar::OnUpdateCmdUI(CFrameWnd* /*target*/, BOOL /*disableIfNoHandler*/) {}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return m_pDockSite;
}

void CControlBar::DelayShow(BOOL show)
{
    m_nDelayed = show ? 1 : -1;
}

BOOL CControlBar::ApplyDelayedShow()
{
    if (m_nDelayed == 0)
        return FALSE;
    const bool show = m_nDelayed > 0;
    // Cleared before ShowWindow, so code run by that call sees no pending change.
    m_nDelayed = 0;
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    return TRUE;
}

int CControlBar::OnToolHitTest(CPoint /*point*/, std::string& text) const
{
    text.clear();
    return -1;
}

void CControlBar::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CBrush face(GetSysColor(COLOR_BTNFACE));
    // The whole client area is filled first, so DoPaint draws on top of it.
    dc.FillRect(&client, &face);
    DoPaint(&dc);
}

void CControlBar::DoPaint(CDC* /*dc*/) {}

void CControlBar::OnDestroy()
{
    // Only the layout is renewed here; the bar stays registered until its destructor.
    if (m_pDockSite)
        m_pDockSite->DelayRecalcLayout();
}
