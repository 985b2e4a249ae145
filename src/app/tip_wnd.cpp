#include "app/tip_wnd.h"

BOOL CTipWnd::Create(CWnd* parent)
{
    return CreateEx(WS_CHILD, RECT{0, 0, 0, 0}, parent, 0);
}

void CTipWnd::RelayEvent(const MSG* /*message*/) {}

void CTipWnd::Hide()
{
    if (IsWindow())
        ShowWindow(SW_HIDE);
}
