/*
 * Keeps menus as plain item trees that can be loaded from registered tables, searched and edited,
 * and turns them into a toolkit menu just for the time they are shown. LoadMenu nests the flat
 * lines registered under a number into m_Items. GetSubMenu moves a pop-up's items into the
 * m_Popups slot of the same position, so a lookup by command searches both vectors, and inserting
 * or removing an item has to shift both. TrackPopupMenu gets a choice from the installed hook or
 * the toolkit and passes it to the owner window. The resource table and the hook are shared by the
 * whole process, without locking.
 */
#include "platform/framework/menu.h"

#include "platform/framework/wnd.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/gui_application.h"
#include "platform/framework/program_text.h"

#include <QAction>
#include <QMenu>
#include <map>

namespace {

std::map<UINT, std::span<const CMenuResourceLine>>& MenuResources()
{
    // Made on the first call, so a static initialiser in another source file can register a menu
    // before this file's own statics are set up.
    static std::map<UINT, std::span<const CMenuResourceLine>> resources;
    return resources;
}

TrackPopupMenuHook& Hook()
{
    static TrackPopupMenuHook hook;
    return hook;
}

// Builds the items of one level from the lines, up to the end of its pop-up.
void BuildItems(std::span<const CMenuResourceLine> lines, std::size_t& at,
                std::vector<CMenu::Item>& items, int depth)
{
    while (at < lines.size()) {
        // The index is shared with the nested calls and moves on before the switch, so each line
        // is read once and the caller resumes after the pop-up's end marker. Popup "A", Item 100,
        // EndPopup, Item 200 gives a pop-up "A" holding 100, followed by 200 beside it.
        const CMenuResourceLine& line = lines[at++];
        switch (line.kind) {
        case CMenuResourceLine::Kind::EndPopup: return;
        case CMenuResourceLine::Kind::Separator: items.push_back({"", 0, MF_SEPARATOR, {}}); break;
        case CMenuResourceLine::Kind::Item:
            items.push_back({line.text, line.id, MF_STRING, {}});
            break;
        case CMenuResourceLine::Kind::Popup: {
            CMenu::Item popup{line.text, 0, MF_POPUP, {}};
            if (depth < 8)
                BuildItems(lines, at, popup.popup, depth + 1);
            items.push_back(std::move(popup));
            break;
        }
        }
    }
}

// Searches depth first in menu order, so a match inside an early pop-up wins over a later item of
// the same level. Separators and pop-ups themselves never match, whatever their id. The pointer is
// good until the vector holding the item changes.
CMenu::Item* FindById(std::vector<CMenu::Item>& items, UINT id)
{
    for (CMenu::Item& item : items) {
        if ((item.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && item.id == id)
            return &item;
        if ((item.flags & MF_POPUP) != 0) {
            if (CMenu::Item* found = FindById(item.popup, id))
                return found;
        }
    }
    return nullptr;
}

QString ToolkitText(const std::string& text)
{
    // '&' marks the mnemonic in both; the tab separates the accelerator's text.
    return ProgramText(text);
}

// Copies the items into toolkit actions, one recursive call for each pop-up. Each action carries
// its command id as data, which is how TrackPopupMenu learns what was chosen.
void FillToolkitMenu(QMenu& menu, const std::vector<CMenu::Item>& items)
{
    for (const CMenu::Item& item : items) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu.addSeparator();
        } else if ((item.flags & MF_POPUP) != 0) {
            FillToolkitMenu(*menu.addMenu(ToolkitText(item.text)), item.popup);
        } else {
            QAction* action = menu.addAction(ToolkitText(item.text));
            action->setData(static_cast<uint>(item.id));
            // Just the ticked items become checkable. The toolkit menu is a copy, so a tick
            // toggled by a click does not reach the CMenu; that takes CheckMenuItem.
            action->setCheckable((item.flags & MF_CHECKED) != 0);
            action->setChecked((item.flags & MF_CHECKED) != 0);
            action->setEnabled((item.flags & MF_GRAYED) == 0);
        }
    }
}

} // namespace

void RegisterMenuResource(UINT id, std::span<const CMenuResourceLine> lines)
{
    // Registering a number again replaces its lines; menus already loaded keep their own copies of
    // the texts.
    MenuResources()[id] = lines;
}

std::vector<UINT> GetMenuResourceIds()
{
    std::vector<UINT> ids;
    for (const auto& [id, lines] : MenuResources())
        ids.push_back(id);
    return ids;
}

TrackPopupMenuHook SetTrackPopupMenuHook(TrackPopupMenuHook hook)
{
    // The old hook is moved out before the new one takes its place, so a caller can put it back
    // later. An empty function brings back the toolkit menu.
    TrackPopupMenuHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

BOOL CMenu::LoadMenu(UINT id)
{
    const auto found = MenuResources().find(id);
    // An unknown number leaves the present items untouched, since clearing comes after this check.
    if (found == MenuResources().end())
        return FALSE;
    m_Items.clear();
    m_Popups.clear();
    std::size_t at = 0;
    // An end marker without an open pop-up makes BuildItems return early at the top level; the
    // loop then goes on with the lines behind it.
    while (at < found->second.size())
        BuildItems(found->second, at, m_Items, 0);
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    m_Items.clear();
    m_Popups.clear();
    return TRUE;
}

CMenu* CMenu::GetSubMenu(int position)
{
    if (position < 0 || position >= GetMenuItemCount())
        return nullptr;
    Item& item = m_Items[static_cast<std::size_t>(position)];
    if ((item.flags & MF_POPUP) == 0)
        return nullptr;
    // The sub-menu is taken out as a menu of its own; the owner keeps an empty pop-up.
    m_Popups.resize(m_Items.size());
    // The slot has the same position as the item. A repeated call finds it filled and answers the
    // same menu with the changes made to it since. The pointer lasts until m_Popups is resized,
    // shifted or cleared.
    CMenu& popup = m_Popups[static_cast<std::size_t>(position)];
    if (popup.m_Items.empty() && !item.popup.empty())
        popup.m_Items = std::move(item.popup);
    return &popup;
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    const Item& item = m_Items[static_cast<std::size_t>(position)];
    if ((item.flags & MF_POPUP) != 0)
        return static_cast<UINT>(-1);
    return (item.flags & MF_SEPARATOR) != 0 ? 0 : item.id;
}

// By position just this menu's own level is searched; by command the pop-ups are searched too.
CMenu::Item* CMenu::FindItem(UINT item, UINT flags)
{
    if ((flags & MF_BYPOSITION) != 0)
        return item < m_Items.size() ? &m_Items[item] : nullptr;
    if (Item* found = FindById(m_Items, item))
        return found;
    // Items moved out by GetSubMenu are no longer below m_Items, so without this second search
    // their commands would not be found.
    for (CMenu& popup : m_Popups) {
        if (Item* found = FindById(popup.m_Items, item))
            return found;
    }
    return nullptr;
}

const CMenu::Item* CMenu::FindItem(UINT item, UINT flags) const
{
    return const_cast<CMenu*>(this)->FindItem(item, flags);
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const
{
    const Item* found = FindItem(item, flags);
    // A missing item and an item without text both give an empty string and 0. The length is in
    // bytes, not characters.
    text = found ? found->text : std::string();
    return static_cast<int>(text.size());
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    const Item* found = FindItem(item, flags);
    return found ? found->flags : static_cast<UINT>(-1);
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, std::string_view text)
{
    // MF_BYPOSITION tells how to find an item and is no state of it, so it is not stored. A
    // separator gets command 0.
    m_Items.push_back(
        {std::string(text), (flags & MF_SEPARATOR) != 0 ? 0 : id, flags & ~MF_BYPOSITION, {}});
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT id, std::string_view text)
{
    Item item{std::string(text), (flags & MF_SEPARATOR) != 0 ? 0 : id, flags & ~MF_BYPOSITION, {}};
    std::size_t at = m_Items.size();
    if ((flags & MF_BYPOSITION) != 0) {
        // Positions past the end are clamped: with three items, position 7 inserts at 3, as -1
        // does.
        if (position != static_cast<UINT>(-1))
            at = std::min<std::size_t>(position, m_Items.size());
    } else {
        at = m_Items.size();
        // The command is looked for on this level alone, unlike in FindItem; a command inside a
        // pop-up gives FALSE.
        for (std::size_t i = 0; i < m_Items.size(); ++i) {
            if (m_Items[i].id == position && (m_Items[i].flags & MF_SEPARATOR) == 0) {
                at = i;
                break;
            }
        }
        if (at == m_Items.size())
            return FALSE;
    }
    m_Items.insert(m_Items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // An empty slot goes in at the same place, so the pop-ups already taken out stay beside their
    // items. m_Popups can be shorter than m_Items when items were appended since the last
    // GetSubMenu, hence the limit.
    if (!m_Popups.empty())
        m_Popups.insert(
            m_Popups.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_Popups.size())), CMenu());
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT id, std::string_view text)
{
    Item* found = FindItem(item, flags);
    if (!found)
        return FALSE;
    // The flags are replaced as a whole: a tick or grey state that the caller does not pass again
    // is lost.
    found->flags = flags & ~MF_BYPOSITION;
    found->id = id;
    found->text = std::string(text);
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    Item* found = FindItem(item, check & MF_BYPOSITION);
    if (!found)
        return static_cast<UINT>(-1);
    const UINT previous = found->flags & MF_CHECKED;
    // Replaces the tick bit alone and keeps grey and the other flags. The answer is the old bit, 0
    // or MF_CHECKED, so UINT(-1) stays free for a missing item.
    found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    Item* found = FindItem(item, enable & MF_BYPOSITION);
    if (!found)
        return static_cast<UINT>(-1);
    const UINT previous = found->flags & MF_GRAYED;
    found->flags = (found->flags & ~MF_GRAYED) | (enable & MF_GRAYED);
    return previous;
}

void CMenu::DestroyMenu()
{
    m_Items.clear();
    m_Popups.clear();
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags)
{
    std::size_t at = m_Items.size();
    if ((flags & MF_BYPOSITION) != 0) {
        at = item;
    } else {
        // By command just plain items of this level can be removed; a pop-up has to be removed by
        // position.
        for (std::size_t i = 0; i < m_Items.size(); ++i) {
            if ((m_Items[i].flags & (MF_POPUP | MF_SEPARATOR)) == 0 && m_Items[i].id == item) {
                at = i;
                break;
            }
        }
    }
    // Catches both a position outside the menu and a command that was not found, which leaves the
    // index at the size.
    if (at >= m_Items.size())
        return FALSE;
    m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(at));
    // The pop-ups taken out by GetSubMenu keep their positions.
    if (at < m_Popups.size())
        m_Popups.erase(m_Popups.begin() + static_cast<std::ptrdiff_t>(at));
    return TRUE;
}

BOOL CMenu::SetMenuItemText(UINT id, std::string_view text)
{
    Item* found = FindItem(id, MF_BYCOMMAND);
    if (!found)
        return FALSE;
    // Unlike ModifyMenu, this keeps the item's command and flags.
    found->text = std::string(text);
    return TRUE;
}

UINT CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner)
{
    UINT chosen = 0;
    // With a hook installed, neither the application object nor a widget is needed.
    if (Hook()) {
        chosen = Hook()(*this, x, y, owner);
    } else {
        EnsureGuiApplication();
        QWidget* parent = owner ? owner->GetHost() : nullptr;
        QMenu menu(parent);
        FillToolkitMenu(menu, m_Items);
        if (QAction* action = menu.exec(QPoint(x, y)))
            chosen = action->data().toUInt();
    }
    // Command 0 means that nothing was chosen, so an item with id 0 never reaches the owner. The
    // command is returned even when OnCommand has been called.
    if (chosen != 0 && (flags & TPM_RETURNCMD) == 0 && owner)
        owner->OnCommand(chosen, 0);
    return chosen;
}
