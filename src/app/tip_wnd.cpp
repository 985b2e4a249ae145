/*
 * Shows a small text window near a screen point after a delay. ShowTip trims and measures the
 * text, keeps it on the screen and starts the timer; the window itself appears only in OnTimer.
 * Hide stops the timer and empties the text, and an empty text is what tells OnTimer and OnPaint
 * that there is nothing to show.
 */
#include "app/tip_wnd.h"

#include "platform/framework/system_metrics.h"
#include "platform/gdi/dc.h"

#include <algorithm>

namespace {
// The tip's size per character and its height, in pixels; a margin on each side.
constexpr int kCharWidth = 7;
constexpr int kLineHeight = 18;
constexpr int kMargin = 3;
// The tip stands this far right of and below the point, and this far inside the screen.
constexpr int kOffset = 10;
constexpr UINT_PTR kTipTimer = 1;
constexpr UINT kTipDelay = 500;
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
    if (m_nTimer != 0 && IsWindow())
        KillTimer(m_nTimer);
    m_nTimer = 0;
    m_Text.clear();
    if (IsWindow())
        ShowWindow(SW_HIDE);
}

// Keeps at most two line breaks in a row, so "a" and "b" with four breaks between them end up with
// two, one blank line apart. Only a full "\r\n" pair counts; any other character is copied and
// starts the count anew.
std::string CTipWnd::CutLineBreakRuns(std::string_view text)
{
    std::string cut;
    cut.reserve(text.size());
    int run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            if (++run <= 2)
                cut += "\r\n";
            // Steps over the '\n' of the pair, whether or not the pair was kept.
            ++i;
            continue;
        }
        run = 0;
        cut += text[i];
    }
    return cut;
}

POINT CTipWnd::KeepOnScreen(POINT point, SIZE tip, SIZE screen)
{
    // The kOffset held back is the room OnTimer uses when it shifts the tip. On a screen 1920
    // wide, a tip of 100 at 1900 moves to 1920 - 10 - 100 = 1810 and is shown from 1820 to 1920. A
    // tip wider than the screen starts at 0.
    if (point.x + tip.cx >= screen.cx - kOffset)
        point.x = std::max(0, static_cast<int>(screen.cx - kOffset - tip.cx));
    if (point.y + tip.cy >= screen.cy - kOffset)
        point.y = std::max(0, static_cast<int>(screen.cy - kOffset - tip.cy));
    return point;
}

// An estimate from character counts, not from the font. Four characters on one line give 4 * 7 + 2
// * 3 + 4 = 38 by 24. In multi-line mode the longest line sets the width, and two lines are 2 * 18
// + 4 = 40 high.
SIZE CTipWnd::MeasureText() const
{
    if (!m_bMultiLine)
        return SIZE{static_cast<LONG>(m_Text.size()) * kCharWidth + 2 * kMargin + 4,
                    kLineHeight + 6};
    int lines = 1;
    std::size_t widest = 0;
    std::size_t start = 0;
    for (std::size_t end = m_Text.find('\n'); ; end = m_Text.find('\n', start)) {
        const std::size_t stop = end == std::string::npos ? m_Text.size() : end;
        widest = std::max(widest, stop - start);
        // The test comes after the measuring, so the last line, which has no '\n', counts too.
        if (end == std::string::npos)
            break;
        start = end + 1;
        ++lines;
    }
    return SIZE{static_cast<LONG>(widest) * kCharWidth + 2 * kMargin + 4,
                lines * kLineHeight + 4};
}

void CTipWnd::ShowTip(const std::string& text, POINT screenPoint, BOOL multiLine)
{
    std::string shown = CutLineBreakRuns(text);
    // Compared with the point as it was passed in, not with the corrected position. Repeated calls
    // for the same tip therefore do not restart the timer.
    if (shown == m_Text && multiLine == m_bMultiLine && screenPoint.x == m_ScreenPoint.x &&
        screenPoint.y == m_ScreenPoint.y)
        return; // the delay runs on
    Hide();
    m_bMultiLine = multiLine;
    m_Text = std::move(shown);
    // Measured only after the mode and the text are set, as MeasureText reads both.
    m_Size = MeasureText();
    m_ScreenPoint = screenPoint;
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m_Position = KeepOnScreen(screenPoint, m_Size, screen);
    if (IsWindow())
        m_nTimer = SetTimer(kTipTimer, kTipDelay);
}

void CTipWnd::OnTimer(UINT_PTR id)
{
    // A tick already queued when Hide stopped the timer can still arrive; the empty text catches
    // it.
    if (id != kTipTimer || m_Text.empty() || !IsWindow())
        return;
    // Shown again at the same place at every tick until hidden.
    POINT at{m_Position.x + kOffset, m_Position.y + kOffset};
    // The tip is a child window, so MoveWindow needs the screen position in the parent's client
    // coordinates.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&at);
    MoveWindow(at.x, at.y, m_Size.cx, m_Size.cy, TRUE);
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate(TRUE);
}

void CTipWnd::OnPaint()
{
    CPaintDC dc(this);
    if (m_Text.empty())
        return;
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 225));
    dc.SetBkMode(TRANSPARENT);
    if (m_bMultiLine) {
        RECT inside{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
        // DrawText breaks the lines at the line breaks, which TextOut below does not do.
        dc.DrawText(m_Text, &inside, 0);
    } else {
        dc.TextOut(kMargin, 1, m_Text);
    }
}
