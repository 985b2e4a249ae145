/*
 * Builds a row of push buttons, draws them and turns a click into a command for the preview.
 * Create fills the button list, LayOut gives each button its rectangle, and UpdateButtons asks the
 * preview through CCmdUI which commands are available. Painting and hit testing both read that one
 * list, so what is drawn and what can be clicked agree. A click takes two steps: the press stores
 * an id in m_nPressed, and the release sends it as WM_COMMAND.
 */
#include "view/preview_bar.h"

#include "platform/framework/cmd_ui.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rect_functions.h"
#include "view/pr_view.h"

#include <algorithm>

namespace {

constexpr int kGap = 4;
constexpr int kButtonHeight = 22;
constexpr int kMinimumWidth = 64;
constexpr int kTextPadding = 16;

struct ButtonText {
    UINT id;
    const char* text;
};

constexpr ButtonText kButtons[] = {
    {CPrView::kPrintCommand, "&Print..."},   {CPrView::kNextCommand, "&Next Page"},
    {CPrView::kPreviousCommand, "Pre&v Page"}, {CPrView::kZoomInCommand, "Zoom &In"},
    {CPrView::kZoomOutCommand, "Zoom &Out"}, {CPrView::kCloseCommand, "&Close"},
};

/// The text as shown: the mnemonic's "&" left out.
std::string ShownText(const std::string& text)
{
    std::string shown;
    // The character after a "&" is copied without being tested, so "&&" gives one "&", and a "&"
    // at the very end stays.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

} // namespace

BOOL CPreviewBar::Create(CWnd* parent, CPrView* preview)
{
    m_pPreview = preview;
    RECT area{0, 0, 640, kHeight};
    if (parent) {
        parent->GetClientRect(&area);
        area.bottom = area.top + kHeight;
    }
    if (!CreateEx(WS_CHILD | WS_VISIBLE, area, parent, kBarId))
        return FALSE;
    EnableWindowImage(); // the bar's painting is what the screen shows
    m_Font.CreatePointFont(80, "MS Sans Serif");
    for (const ButtonText& each : kButtons)
        m_Buttons.push_back(Button{each.id, each.text, RECT{}, true});
    // LayOut measures with m_Font and walks m_Buttons, so both must be ready by now.
    LayOut();
    UpdateButtons();
    return TRUE;
}

void CPreviewBar::LayOut()
{
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(&m_Font);
    int left = kGap;
    const int top = (kHeight - kButtonHeight) / 2;
    for (Button& button : m_Buttons) {
        // A caption 30 pixels wide gives 46 with the padding and is raised to 64, so the next
        // button starts at 4 + 64 + 4 = 72; a caption of 60 gives 76.
        const int width = std::max(
            kMinimumWidth, static_cast<int>(dc.GetTextExtent(ShownText(button.text)).cx) +
                               kTextPadding);
        button.rect = RECT{left, top, left + width, top + kButtonHeight};
        left += width + kGap;
    }
    dc.SelectObject(previous);
}

void CPreviewBar::UpdateButtons()
{
    bool changed = false;
    for (Button& button : m_Buttons) {
        CCmdUI ui(button.id);
        ui.DoUpdate(m_pPreview, FALSE);
        const bool enabled = ui.IsEnabled() != 0;
        changed = changed || enabled != button.enabled;
        button.enabled = enabled;
    }
    if (changed && IsWindow())
        Invalidate();
}

UINT CPreviewBar::ButtonAt(CPoint point) const
{
    for (const Button& button : m_Buttons) {
        // A disabled button counts as empty space, so it can be neither pressed nor released on.
        if (button.enabled && PtInRect(&button.rect, point))
            return button.id;
    }
    return 0;
}

void CPreviewBar::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    RECT line = client;
    line.top = line.bottom - 1;
    dc.FillSolidRect(&line, GetSysColor(COLOR_BTNSHADOW));
    CFont* previous = dc.SelectObject(&m_Font);
    dc.SetBkMode(TRANSPARENT);
    for (const Button& button : m_Buttons) {
        RECT rect = button.rect;
        const bool pressed = button.enabled && button.id == m_nPressed;
        dc.Draw3dRect(&rect, pressed ? RGB(0, 0, 0) : RGB(255, 255, 255),
                      pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // The frame's colours are swapped and the caption moves one pixel down and right, which
        // makes the button look sunk.
        if (pressed)
            OffsetRect(&rect, 1, 1);
        dc.SetTextColor(button.enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
        // The text goes in with its "&", which DrawText turns into the underline of the mnemonic.
        dc.DrawText(button.text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(previous);
}

void CPreviewBar::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    m_nPressed = ButtonAt(point);
    if (m_nPressed != 0)
        Invalidate();
}

void CPreviewBar::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    const UINT pressed = m_nPressed;
    m_nPressed = 0;
    Invalidate();
    // The release counts only on the button that was pressed, and only if it is still enabled;
    // sliding off it cancels the click.
    if (pressed == 0 || ButtonAt(point) != pressed || !m_pPreview)
        return;
    // Close and Print end the preview and destroy this bar's window (the object stays with
    // the preview): nothing of the bar is touched after the command.
    m_pPreview->SendMessage(WM_COMMAND, pressed);
}
