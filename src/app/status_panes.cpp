/*
 * Sets up the status bar's six panes from one table and draws their texts itself. SetUpPanes has
 * to run once the bar is a window, and before that SetPositionPanes does nothing. Text colours are
 * not stored: GetPaneTextColor works them out from the insert flag and the key states at each
 * drawing, so a change of mode shows only after the pane is repainted.
 */
#include "app/status_panes.h"

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "platform/framework/app.h"
#include "platform/gdi/font.h"

#include <array>

namespace {

struct PaneSetUp {
    UINT id;
    UINT style;
    int width;
};

// A row's place is the pane's index, and GetPaneTextColor, SetPositionPanes and OnLButtonDblClk
// use those indexes as plain numbers, so moving a row means changing them too. The first two panes
// share id 0 and can be told apart only by index.
constexpr std::array<PaneSetUp, CIndicatorStatusBar::kPaneCount> kPanes{{
    {0, SBPS_STRETCH | SBPS_OWNERDRAW, 0},
    {0, SBPS_OWNERDRAW, 255},
    {ID_INDICATOR_MOUSE, SBPS_OWNERDRAW, 180},
    {ID_INDICATOR_OVR, SBPS_OWNERDRAW, 22},
    {ID_INDICATOR_NUM, SBPS_OWNERDRAW, 24},
    {ID_INDICATOR_CAPS, SBPS_OWNERDRAW, 19},
}};

/// The application's insert-mode flag: 1 while the in-place text editor inserts.
int InsertMode()
{
    // Without an application object the mode counts as inserting, which leaves OVR grey.
    CSchematApp* app = GetSchematApp();
    return app ? app->m_nInsertMode : 1;
}

} // namespace

BOOL CIndicatorStatusBar::SetUpPanes()
{
    std::array<UINT, kPaneCount> ids{};
    for (std::size_t i = 0; i < kPanes.size(); ++i)
        ids[i] = kPanes[i].id;
    if (!SetIndicators(ids))
        return FALSE;
    for (std::size_t i = 0; i < kPanes.size(); ++i)
        SetPaneInfo(static_cast<int>(i), kPanes[i].id, kPanes[i].style, kPanes[i].width);
    // The message pane starts empty; the idle prompt comes with the first idle pass.
    SetPaneText(0, "", FALSE);
    return TRUE;
}

void CIndicatorStatusBar::SetPositionPanes(std::string_view size, std::string_view mouse)
{
    // A bar never made as a window (the in-place frame's) has no panes to write.
    if (!IsWindow() || GetCount() < 3)
        return;
    SetPaneText(1, size, TRUE);
    SetPaneText(2, mouse, TRUE);
}

void CIndicatorStatusBar::ClearPositionPanes()
{
    SetPositionPanes(" ", " ");
}

COLORREF CIndicatorStatusBar::GetPaneTextColor(int index) const
{
    // OVR works the other way round from the key panes: it is grey while the flag is not 0 and
    // black while overwriting. With inserting on and Num Lock on, OVR is grey and NUM black. The
    // first three panes are black throughout.
    const bool grey = (index == 3 && InsertMode() != 0) ||
                      (index == 4 && !IsKeyToggled(VK_NUMLOCK)) ||
                      (index == 5 && !IsKeyToggled(VK_CAPITAL));
    return grey ? kGrey : RGB(0, 0, 0);
}

void CIndicatorStatusBar::DrawItem(CDC* dc, int index, const RECT& rect)
{
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc->SetTextColor(GetPaneTextColor(index));
    CFont font;
    // The size is in tenths of a point, so this is 8.5 point. The font lives only for this call
    // and must be deselected before it is destroyed.
    font.CreatePointFont(85, "Arial");
    CFont* oldFont = dc->SelectObject(&font);
    RECT text = rect;
    dc->DrawText(GetPaneText(index), &text, DT_LEFT | DT_TOP);
    dc->SelectObject(oldFont);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
}

LRESULT CIndicatorStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CStatusBar::WindowProc(message, wParam, lParam);
}

void CIndicatorStatusBar::OnLButtonDblClk(UINT /*flags*/, CPoint point)
{
    // Stays -1 when the point lies in no pane, and then nothing happens.
    int pane = -1;
    for (int i = 0; i < GetCount(); ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        if (rect.PtInRect(point)) {
            pane = i;
            break;
        }
    }
    if (pane == 3) {
        // The open in-place text editor switches its insert mode; its notice moves the flag.
        if (CMainFrame* frame = GetSchematApp() ? GetSchematApp()->GetActiveMainFrame() : nullptr)
            frame->ToggleEditorInsertMode();
    } else if (pane == 5) {
        // The repaint must follow the toggle, because the colour is read from the key state while
        // drawing.
        ToggleCapsLock();
        Invalidate();
    }
}
