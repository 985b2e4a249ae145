#pragma once

#include "platform/win_types.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CWnd;

// Menu item flags.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

/// One line of a menu resource: an item with its command, a separator, or a pop-up whose
/// lines follow until its end marker.
struct CMenuResourceLine {
    enum class Kind { Item, Separator, Popup, EndPopup };
    Kind kind = Kind::Item;
    UINT id = 0;
    const char* text = "";
};

/// Makes a menu resource known by its number; the lines must outlive every LoadMenu (a static
/// table).
void RegisterMenuResource(UINT id, std::span<const CMenuResourceLine> lines);
/// The numbers of the menu resources made known, in increasing order.
std::vector<UINT> GetMenuResourceIds();

/// A menu: items (text bytes in the Windows code page, command id, flags) and pop-ups. Pure
/// data until TrackPopupMenu shows it.
class CMenu {
public:
    struct Item {
        std::string text;
        UINT id = 0;
        UINT flags = MF_STRING;
        std::vector<Item> popup;
    };

    /// FALSE when no menu resource has the number.
    BOOL LoadMenu(UINT id);
    BOOL CreatePopupMenu();
    /// The pop-up at the position, or none (it stays owned by this menu).
    CMenu* GetSubMenu(int position);
    int GetMenuItemCount() const { return static_cast<int>(m_Items.size()); }
    /// The command of the item at the position; 0 for a separator, UINT(-1) for a pop-up or
    /// outside the menu.
    UINT GetMenuItemID(int position) const;
    /// The text of an item by command (first match, pop-ups searched too) or by position.
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    BOOL AppendMenu(UINT flags, UINT id = 0, std::string_view text = {});
    /// Inserts before the item at the position (MF_BYPOSITION; -1 appends) or before the
    /// item with the command.
    BOOL InsertMenu(UINT position, UINT flags, UINT id = 0, std::string_view text = {});
    BOOL ModifyMenu(UINT item, UINT flags, UINT id, std::string_view text);
    UINT CheckMenuItem(UINT item, UINT check);
    /// Greys (MF_GRAYED) or enables the item; answers its previous MF_GRAYED state, or
    /// UINT(-1) when there is no such item.
    UINT EnableMenuItem(UINT item, UINT enable);
    /// Drops every item.
    void DestroyMenu();
    BOOL RemoveMenu(UINT item, UINT flags);
    BOOL SetMenuItemText(UINT id, std::string_view text);
    const std::vector<Item>& GetItems() const { return m_Items; }

    /// Shows the menu at the screen point, owned by the window; the chosen command goes to
    /// the owner's OnCommand (with TPM_RETURNCMD it is answered instead). 0 when nothing was
    /// chosen.
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);

private:
    Item* FindItem(UINT item, UINT flags);
    const Item* FindItem(UINT item, UINT flags) const;

    std::vector<Item> m_Items;
    std::vector<CMenu> m_Popups; // GetSubMenu's views on the pop-ups, made on demand
};

/// What answers a pop-up menu instead of the user: given the menu, the screen point and the
/// owner, it answers the command chosen (0 for none). Tests install one; with none the toolkit
/// shows the menu and waits for the user. Returns the hook installed before.
using TrackPopupMenuHook = std::function<UINT(const CMenu& menu, int x, int y, CWnd* owner)>;
TrackPopupMenuHook SetTrackPopupMenuHook(TrackPopupMenuHook hook);
