// The main window's share of the format and text bars' pop-up palettes.

#include "app/main_frm.h"
#include "app/palette_popups.h"
#include "app/popup_tool_wnd.h"
#include "app/toolbar.h"
#include "document/schemat_doc.h"
#include "platform/framework/owner_draw_menu.h"

LRESULT CMainFrame::OnPopupToolbar(UINT id, const RECT* buttonRect)
{
    const POINT point = buttonRect ? POINT{buttonRect->left, buttonRect->bottom} : POINT{0, 0};
    // The cells show the first 16 colours of the active document's table.
    CFrameWnd* active = GetActiveFrame();
    const auto* document =
        dynamic_cast<const CSchematDoc*>(active ? active->GetActiveDocument() : nullptr);
    PaletteHost host{this, m_PopupList, [this, point](COwnerDrawMenu& menu, UINT resourceId) {
                         TrackPaletteMenu(menu, resourceId, point);
                     }};
    if (OpenBarPalette(host, id, point, document, TRUE) == 0)
        return 0;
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
    CloseBarPalette(m_PopupList, palette, m_pFormatBar.get(), m_pTextBar.get());
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* message)
{
    if (!m_PopupList.empty() && PreTranslateForPalettes(m_PopupList, message))
        return TRUE;
    // The frame's own accelerators, not the document windows' system keys.
    return CFrameWnd::PreTranslateMessage(message);
}

void CMainFrame::ClosePalettesForExit()
{
    // The frame goes: its palettes go with it, without a command.
    DeleteBarPalettes(m_PopupList);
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
