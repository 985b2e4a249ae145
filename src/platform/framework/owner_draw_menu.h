#pragma once

#include "platform/framework/menu.h"
#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

class CDC;
class CWnd;

/// The item states an owner-drawn menu item is drawn in.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
/// The menu item flag of an owner-drawn item.
inline constexpr UINT MF_OWNERDRAW = 0x0100;

/// What an owner-drawn menu is asked to measure: the item's command and data in, its size out.
struct OwnerDrawMeasure {
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    void* itemData = nullptr;
};

/// What an owner-drawn menu is asked to draw: the item, its state, the device context and the
/// item's rectangle on it.
struct OwnerDrawItem {
    UINT itemID = 0;
    UINT itemState = 0;
    CDC* pDC = nullptr;
    RECT rcItem{};
    void* itemData = nullptr;
};

/// A pop-up menu whose items with a command are drawn by the menu itself: loading a menu
/// resource keeps each such item's text and command in a record and marks the item
/// owner-drawn. The base draws the text centred on one line on the menu colour, or on the
/// highlight colour with a raised frame when selected; every item has the same size.
///
/// Menu metrics and colours are fixed: a menu bar height of 19 pixels (items 21 high) and the
/// classic system colours.
class COwnerDrawMenu : public CMenu {
public:
    /// One owner-drawn item: the menu it belongs to and its text and command.
    struct MenuItemData {
        COwnerDrawMenu* owner = nullptr;
        std::string text;
        UINT id = 0;
    };

    static constexpr int kSystemMenuHeight = 19;
    static constexpr int kItemWidth = 100;

    COwnerDrawMenu();
    COwnerDrawMenu(const COwnerDrawMenu&) = delete;
    COwnerDrawMenu& operator=(const COwnerDrawMenu&) = delete;
    virtual ~COwnerDrawMenu() = default;

    /// Loads the menu resource and makes its items owner-drawn; FALSE for an unknown resource.
    BOOL LoadOwnerDrawMenu(UINT id);
    virtual void MeasureItem(OwnerDrawMeasure* measure);
    virtual void DrawItem(OwnerDrawItem* item);
    /// Called for every item made owner-drawn, with its record.
    virtual void InitItemData(MenuItemData* /*record*/) {}

    int GetItemHeight() const { return m_nItemHeight; }
    /// The record of the item with the command; none when no item has it.
    MenuItemData* FindRecord(UINT id);
    const std::vector<std::unique_ptr<MenuItemData>>& GetRecords() const { return m_Records; }

    /// The pop-up at the position shown with every owner-drawn item drawn by this menu; the
    /// chosen command goes to the owner as CMenu::TrackPopupMenu does (the pop-up menu hook
    /// answers it in tests).
    UINT TrackOwnerDrawPopup(int position, UINT flags, int x, int y, CWnd* owner);

    // The system colours the items are drawn in.
    static COLORREF GetMenuColor() { return RGB(212, 208, 200); }
    static COLORREF GetMenuTextColor() { return RGB(0, 0, 0); }
    static COLORREF GetHighlightColor() { return RGB(10, 36, 106); }
    static COLORREF GetHighlightTextColor() { return RGB(255, 255, 255); }

private:
    void MarkOwnerDrawn(std::vector<CMenu::Item>& items, int depth);

    int m_nItemHeight = kSystemMenuHeight + 2;
    std::vector<std::unique_ptr<MenuItemData>> m_Records;
};
