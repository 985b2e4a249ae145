#include "platform/framework/view.h"

#include "platform/controls/scroll_bar.h"

CFrameWnd* CView::GetParentFrame() const
{
    for (CWnd* window = GetParent(); window; window = window->GetParent()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(window))
            return frame;
    }
    return nullptr;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::CreateFrame(const RECT& rect, CWnd* parent, bool scrollBars)
{
    const DWORD style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    if (!CreateEx(style, rect, parent, 0))
        return FALSE;
    if (scrollBars) {
        m_pHorzBar = std::make_unique<CScrollBar>();
        m_pVertBar = std::make_unique<CScrollBar>();
        m_pHorzBar->Create(SB_HORZ, RECT{}, this, 0);
        m_pVertBar->Create(SB_VERT, RECT{}, this, 0);
        m_pHorzBar->ShowWindow(SW_SHOW);
        m_pVertBar->ShowWindow(SW_SHOW);
    }
    LayOut();
    return TRUE;
}

void CFrameWnd::SetView(CView* view)
{
    m_pView = view;
    LayOut();
}

CScrollBar* CFrameWnd::GetScrollBarCtrl(int bar) const
{
    if (bar == SB_HORZ)
        return m_pHorzBar.get();
    if (bar == SB_VERT)
        return m_pVertBar.get();
    return nullptr;
}

void CFrameWnd::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/)
{
    LayOut();
}

void CFrameWnd::LayOut()
{
    RECT client;
    GetClientRect(&client);
    const int bar = m_pHorzBar ? kScrollBarSize : 0;
    const int width = std::max<int>(client.right - bar, 0);
    const int height = std::max<int>(client.bottom - bar, 0);
    if (m_pHorzBar && m_pHorzBar->IsWindow())
        m_pHorzBar->MoveWindow(0, height, width, bar);
    if (m_pVertBar && m_pVertBar->IsWindow())
        m_pVertBar->MoveWindow(width, 0, bar, height);
    if (m_pView && m_pView->IsWindow())
        m_pView->MoveWindow(0, 0, width, height);
}

void CFrameWnd::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (m_pView)
        m_pView->OnHScroll(code, position, bar);
}

void CFrameWnd::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (m_pView)
        m_pView->OnVScroll(code, position, bar);
}
