#include "app/tip_wnd.h"

#include "platform/gdi/dc.h"

namespace {
// The tip's size per character and its height, in pixels; a margin on each side.
constexpr int kCharWidth = 7;
constexpr int kLineHeight = 18;
constexpr int kMargin = 3;
} // namespace

BOOL CTipWnd::Create(CWnd* parent)
{
    return CreateEx(WS_CHILD, RECT{0, 0, 0, 0}, parent, 0);
}

void CTipWnd::RelayEvent(const MSG* message)
{
    // A key or button press means the user moved on.
    if (message && (message->message == WM_KEYDOWN || message->message == WM_LBUTTONDOWN ||
                    message->message == WM_RBUTTONDOWN))
        Hide();
}

void CTipWnd::Hide()
{
    m_Text.clear();
    if (IsWindow())
        ShowWindow(SW_HIDE);
}

void CTipWnd::ShowTip(const std::string& text, POINT screenPoint)
{
    m_Text = text;
    m_ScreenPoint = screenPoint;
    if (!IsWindow())
        return;
    POINT at = screenPoint;
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&at);
    const int width = static_cast<int>(text.size()) * kCharWidth + 2 * kMargin;
    MoveWindow(at.x, at.y, width, kLineHeight, TRUE);
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate(TRUE);
}

void CTipWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 225));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(kMargin, 1, m_Text);
}
