#pragma once

#include "platform/framework/wnd.h"

#include <string>

/// The small tip window of a drawing view: made with the view, it sees the view's mouse
/// messages first, shows a one-line text at a screen point and is hidden on demand.
// FIXME: the tip texts of figure names and values under the pointer wait for the hover tips.
class CTipWnd : public CWnd {
public:
    /// Makes the hidden tip window as a child of the view.
    BOOL Create(CWnd* parent);
    /// Looks at a message before the view handles it: a key or button press hides the tip.
    void RelayEvent(const MSG* message);
    void Hide();
    /// Shows the text with its top left corner at the screen point.
    void ShowTip(const std::string& text, POINT screenPoint);
    /// What the tip shows (empty once hidden) and where (screen point).
    const std::string& GetText() const { return m_Text; }
    POINT GetScreenPoint() const { return m_ScreenPoint; }

    void OnPaint() override;

private:
    std::string m_Text;
    POINT m_ScreenPoint{};
};
