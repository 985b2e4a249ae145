/*
 * Hosts a scroll bar in a control bar and keeps it as large as the bar's client area. OnCreate
 * makes the scroll bar as a child, and OnSize moves it whenever the client size changes. Scrolling
 * is not handled here: both scroll handlers call the owner's handler directly with the same
 * arguments, and without an owner the message is dropped.
 */
#include "app/scroll_bar_bar.h"

#include "platform/framework/frame_wnd.h"
#include "platform/framework/system_metrics.h"

#include <algorithm>

CScrollBarBar::CScrollBarBar() = default;

CScrollBarBar::~CScrollBarBar() = default;

BOOL CScrollBarBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateBar(parent, style | WS_CLIPSIBLINGS, id);
}

CSize CScrollBarBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    // The height of a horizontal scroll bar serves for both directions, so a vertical bar becomes
    // just as thick.
    const int thickness = GetSystemMetrics(SM_CYHSCROLL);
    if (horz)
        size.cy = thickness;
    else
        size.cx = thickness;
    return size;
}

void CScrollBarBar::OnUpdateCmdUI(CFrameWnd* /*target*/, BOOL /*disableIfNoHandler*/) {}

int CScrollBarBar::OnCreate()
{
    if (CControlBar::OnCreate() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    CClientDC screen(this);
    m_Bitmap.CreateCompatibleBitmap(&screen, client.right > 0 ? client.right : 10,
                                    client.bottom > 0 ? client.bottom : 10);
    const DWORD style = GetBarStyle();
    // Either bit makes the scroll bar vertical, so a horizontal bar must be created without a left
    // border.
    const bool vertical = (style & (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)) != 0;
    if (!m_ScrollBar.Create(vertical ? SB_VERT : SB_HORZ, client, this, kScrollBarId))
        return -1;
    m_ScrollBar.ShowWindow(SW_SHOW);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    m_ScrollBar.SetScrollInfo(&info, FALSE);
    return 0;
}

void CScrollBarBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    RECT client;
    GetClientRect(&client);
    // A client rectangle starts at 0,0, so right and bottom alone tell its size.
    if (client.right == m_LastClient.right && client.bottom == m_LastClient.bottom)
        return;
    m_LastClient = client;
    m_Bitmap.DeleteObject();
    CClientDC screen(this);
    m_Bitmap.CreateCompatibleBitmap(&screen, std::max<int>(client.right, 10),
                                    std::max<int>(client.bottom, 10));
    // A size message may arrive before OnCreate has made the scroll bar.
    if (m_ScrollBar.IsWindow())
        m_ScrollBar.MoveWindow(client);
}

void CScrollBarBar::OnPaint()
{
    // Nothing is drawn, but constructing the paint context validates the window; without it
    // Windows would keep sending paint messages.
    const CPaintDC paint(this);
}

BOOL CScrollBarBar::OnEraseBkgnd(CDC* /*dc*/)
{
    return TRUE;
}

void CScrollBarBar::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (CWnd* owner = GetOwner())
        owner->OnHScroll(code, position, bar);
}

void CScrollBarBar::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (CWnd* owner = GetOwner())
        owner->OnVScroll(code, position, bar);
}

void CScrollBarBar::OnSysColorChange()
{
    if (IsWindow())
        Invalidate(TRUE);
}
