#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/font.h"

#include <string>
#include <vector>

class CPrView;

/// The print preview's bar of buttons along the top of the main window: Print, Next Page,
/// Prev Page, Zoom In, Zoom Out and Close. A button sends its command to the preview and is
/// enabled as the preview's update handler says (no next sheet after the last, and so on).
class CPreviewBar : public CWnd {
public:
    /// The bar's window id.
    static constexpr UINT kBarId = 59394;
    static constexpr int kHeight = 28;

    struct Button {
        UINT id = 0;
        std::string text; // with the mnemonic's "&"
        RECT rect{};
        bool enabled = true;
    };

    /// Makes the bar over the top kHeight pixels of the parent's client area.
    BOOL Create(CWnd* parent, CPrView* preview);
    const std::vector<Button>& GetButtons() const { return m_Buttons; }
    /// Asks the preview which buttons are enabled; repaints those that changed.
    void UpdateButtons();
    /// The id of the enabled button at the point; 0 for none.
    UINT ButtonAt(CPoint point) const;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    void LayOut();

    CPrView* m_pPreview = nullptr;
    std::vector<Button> m_Buttons;
    CFont m_Font;
    UINT m_nPressed = 0;
};
