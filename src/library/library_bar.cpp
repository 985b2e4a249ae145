#include "library/library_bar.h"

#include "platform/framework/system_metrics.h"

BOOL CLibraryBar::Create(std::string_view title, CWnd* parent, UINT id, DWORD style)
{
    m_strTitle = std::string(title);
    if (!CreateBar(parent, style, id))
        return FALSE;
    SetWindowText(title);
    return TRUE;
}

BOOL CLibraryBar::CloseAllLibraries()
{
    // FIXME: each modified library is offered for saving and the open libraries close once
    // the bar holds libraries; until then there is nothing to close.
    return TRUE;
}

BOOL CLibraryBar::GetItemToolTip(int /*item*/, std::string& text) const
{
    text.clear();
    return FALSE;
}

BOOL CLibraryBar::HitTestScreenPoint(POINT screenPoint) const
{
    if (!IsWindow() || !IsWindowVisible())
        return FALSE;
    POINT point = screenPoint;
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    return client.PtInRect(point);
}

BOOL CLibraryBar::OnWheelScroll(UINT /*flags*/, short /*delta*/, CPoint /*point*/)
{
    return FALSE;
}

void CLibraryBar::ApplyDockingSetting(int libDocking)
{
    EnableDocking(libDocking != 0 ? CBRS_ALIGN_ANY : 0);
}

CSize CLibraryBar::CalcFixedLayout(BOOL /*stretch*/, BOOL horz)
{
    if (horz)
        return CSize(kStretchedLength, kDefaultWidth);
    return CSize(kDefaultWidth, kStretchedLength);
}

void CLibraryBar::DoPaint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CRect title(client.left + 4, client.top + 2, client.right - 4, client.top + 18);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(m_strTitle, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
