#pragma once

#include "platform/framework/wnd.h"

#include <string>
#include <string_view>

/// The small tip window of a drawing view: made with the view, it sees the view's mouse
/// messages first, shows a one-line text at a screen point and is hidden on demand.
class CTipWnd : public CWnd {
public:
    /// Makes the hidden tip window as a child of the view.
    BOOL Create(CWnd* parent);
    /// Looks at a message before the view handles it: a key or button press hides the tip.
    void RelayEvent(const MSG* message);
    void Hide();
    /// Shows the text (several lines with `multiLine`; runs of more than two line breaks
    /// become two) 10 pixels right of and below the screen point, kept 10 pixels inside the
    /// screen, half a second later and again every half second until hidden. The same text
    /// at the same point changes nothing, so its delay runs on.
    void ShowTip(const std::string& text, POINT screenPoint, BOOL multiLine = FALSE);
    /// What the tip shows (empty once hidden), the point it was asked for and the point it
    /// is placed at (screen points).
    const std::string& GetText() const { return m_Text; }
    POINT GetScreenPoint() const { return m_ScreenPoint; }
    POINT GetPosition() const { return m_Position; }
    /// Whether the half-second timer runs.
    BOOL IsTimerRunning() const { return m_nTimer != 0; }

    /// The text with every run of CR LF pairs cut to at most two.
    static std::string CutLineBreakRuns(std::string_view text);
    /// Where a tip of the size asked for at the point goes on a screen of the size: moved
    /// left or up (not past 0) so that with the 10-pixel offset it ends 10 pixels inside.
    static POINT KeepOnScreen(POINT point, SIZE tip, SIZE screen);

    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;

private:
    SIZE MeasureText() const;

    std::string m_Text;
    POINT m_ScreenPoint{-1, -1};
    POINT m_Position{-1, -1};
    SIZE m_Size{};
    BOOL m_bMultiLine = FALSE;
    UINT_PTR m_nTimer = 0;
};
