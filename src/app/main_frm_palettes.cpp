// The pop-up palettes of the format and text bars: colour palettes as windows of their own,
// the line, style, line-end and pattern palettes as owner-drawn menus.

#include "app/arrow_style_menu.h"
#include "app/main_frm.h"
#include "app/palette_menus.h"
#include "app/popup_tool_wnd.h"
#include "app/toolbar.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

/// A colour palette: the button's command, its items (0 a separator) and its grid's command.
struct ColorPalette {
    UINT button;
    std::array<UINT, 5> items;
    int count;
    UINT grid;
};

constexpr std::array<ColorPalette, 5> kColorPalettes{{
    {32899, {32966, 0, 32968, 0, 32967}, 5, 32968},
    {32786, {32971, 0, 32973, 0, 32972}, 5, 32973},
    {32854, {32974, 0, 32975, 0, 32976}, 5, 32975},
    {1175, {1199, 0, 32992, 0, 0}, 3, 1199},
    {1249, {1251, 0, 1250, 0, 32993}, 5, 1250},
}};

constexpr UINT ID_LINE_WIDTH = 32900;
constexpr UINT ID_LINE_STYLE = 32901;
constexpr UINT ID_ARROW_STYLE = 32896;
constexpr UINT ID_FILL_PATTERN = 32902;

} // namespace

LRESULT CMainFrame::OnPopupToolbar(UINT id, const RECT* buttonRect)
{
    const POINT point = buttonRect ? POINT{buttonRect->left, buttonRect->bottom} : POINT{0, 0};
    for (const ColorPalette& entry : kColorPalettes) {
        if (entry.button != id)
            continue;
        auto* palette = new CPopupCommandWnd;
        // The cells show the first 16 colours of the active document's table.
        std::array<COLORREF, 16> colors{};
        CFrameWnd* active = GetActiveFrame();
        const auto* document =
            dynamic_cast<const CSchematDoc*>(active ? active->GetActiveDocument() : nullptr);
        for (int i = 0; i < 16; ++i)
            colors[static_cast<std::size_t>(i)] =
                document ? document->GetDrawing().GetColor(i) : CDrawing::GetDefaultColor(i);
        palette->SetColors(colors.data(), 16);
        if (!palette->Popup(this, point.x, point.y, entry.items.data(), entry.count, entry.grid)) {
            delete palette;
            OnClosePopup(nullptr);
            return -1;
        }
        palette->SetCapture();
        m_PopupList.push_back(palette);
        return 0;
    }
    switch (id) {
    case ID_LINE_WIDTH: {
        CLineWidthMenu menu;
        TrackPaletteMenu(menu, CLineWidthMenu::kMenuId, point);
        return 0;
    }
    case ID_LINE_STYLE: {
        CLineStyleMenu menu;
        TrackPaletteMenu(menu, CLineStyleMenu::kMenuId, point);
        return 0;
    }
    case ID_ARROW_STYLE: {
        CArrowStyleMenu menu;
        TrackPaletteMenu(menu, CArrowStyleMenu::kMenuId, point);
        return 0;
    }
    case ID_FILL_PATTERN: {
        CFillPatternMenu menu;
        TrackPaletteMenu(menu, CFillPatternMenu::kMenuId, point);
        return 0;
    }
    default: break;
    }
    // No palette: the pressed button rises again at once.
    OnClosePopup(nullptr);
    return -1;
}

void CMainFrame::TrackPaletteMenu(COwnerDrawMenu& menu, UINT resourceId, POINT point)
{
    if (!menu.LoadOwnerDrawMenu(resourceId)) {
        OnExitMenuLoop();
        return;
    }
    // The menu's owner: the first window up from the frame that is not a child.
    CWnd* owner = this;
    while ((owner->GetStyle() & WS_CHILD) != 0 && owner->GetParent())
        owner = owner->GetParent();
    menu.TrackOwnerDrawPopup(0, 0, point.x, point.y, owner);
}

LRESULT CMainFrame::OnClosePopup(CPopupToolWnd* palette)
{
    const auto found = std::find(m_PopupList.begin(), m_PopupList.end(), palette);
    if (found != m_PopupList.end())
        m_PopupList.erase(found);
    if (m_pFormatBar)
        m_pFormatBar->ReleasePressedButtons();
    if (m_pTextBar)
        m_pTextBar->ReleasePressedButtons();
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* message)
{
    if (!m_PopupList.empty()) {
        BOOL consumed = FALSE;
        // A copy: a palette may leave the list while it looks at the message.
        const std::vector<CPopupToolWnd*> palettes = m_PopupList;
        for (CPopupToolWnd* palette : palettes)
            consumed = palette->PreTranslateMessage(message);
        if (consumed)
            return TRUE;
    }
    // The frame's own accelerators, not the document windows' system keys.
    return CFrameWnd::PreTranslateMessage(message);
}

void CMainFrame::ClosePalettesForExit()
{
    // The frame goes: its palettes go with it, without a command.
    const std::vector<CPopupToolWnd*> palettes = std::move(m_PopupList);
    m_PopupList.clear();
    for (CPopupToolWnd* palette : palettes) {
        if (CWnd::GetCapture() == palette)
            CWnd::ReleaseCapture();
        delete palette;
    }
}

LRESULT CMainFrame::RoutePaletteMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    handled = TRUE;
    if (message == GetPopupToolbarMessage())
        return OnPopupToolbar(static_cast<UINT>(wParam), reinterpret_cast<const RECT*>(lParam));
    if (message == GetClosePopupMessage())
        return OnClosePopup(reinterpret_cast<CPopupToolWnd*>(lParam));
    switch (message) {
    case WM_EXITMENULOOP: OnExitMenuLoop(); return 0;
    case WM_MEASUREITEM: {
        // The owner-drawn menu named in the item data measures and draws its items.
        auto* measure = reinterpret_cast<OwnerDrawMeasure*>(lParam);
        auto* record =
            measure ? static_cast<COwnerDrawMenu::MenuItemData*>(measure->itemData) : nullptr;
        if (!record || !record->owner)
            return 0;
        record->owner->MeasureItem(measure);
        return 1;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<OwnerDrawItem*>(lParam);
        auto* record = item ? static_cast<COwnerDrawMenu::MenuItemData*>(item->itemData) : nullptr;
        if (!record || !record->owner)
            return 0;
        record->owner->DrawItem(item);
        return 1;
    }
    default: break;
    }
    handled = FALSE;
    return 0;
}
