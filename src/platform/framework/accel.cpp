/*
 * Keeps the accelerator tables by resource number and turns key presses into window commands. A
 * table is registered into one process-wide map, fetched from it by number, and then handed to the
 * translation step. That step reads the modifier keys, asks the table for a command and sends it
 * as WM_COMMAND. The same entries also supply the shortcut text for menus.
 */
#include "platform/framework/accel.h"

#include "platform/framework/wnd.h"

#include <map>

namespace {

std::map<UINT, CAcceleratorTable>& Tables()
{
    // Built on the first call, so a registration made during static initialisation works whatever
    // the order of the source files.
    static std::map<UINT, CAcceleratorTable> tables;
    return tables;
}

std::string KeyName(WORD key)
{
    // The virtual key codes of letters and digits equal their ASCII codes, so the code itself is
    // the name.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    // Covers F1 to F24; VK_F1 + 3 gives "F4".
    if (key >= VK_F1 && key <= VK_F1 + 23)
        return "F" + std::to_string(key - VK_F1 + 1);
    switch (key) {
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    // An empty name makes GetKeyText pass over the entry and try the command's next one.
    default: return {};
    }
}

} // namespace

UINT CAcceleratorTable::Find(int virtualKey, BOOL shift, BOOL control, BOOL alt) const
{
    for (const ACCEL& entry : m_Entries) {
        if ((entry.fVirt & FVIRTKEY) == 0 || entry.key != virtualKey)
            continue;
        // The modifiers must match exactly: Ctrl+F4 is not Ctrl+Shift+F4.
        if (((entry.fVirt & FSHIFT) != 0) != (shift != 0) ||
            ((entry.fVirt & FCONTROL) != 0) != (control != 0) ||
            ((entry.fVirt & FALT) != 0) != (alt != 0))
            continue;
        return entry.cmd;
    }
    // 0 stands for no match, so an entry whose command is 0 could never be triggered.
    return 0;
}

std::string CAcceleratorTable::GetKeyText(UINT command) const
{
    for (const ACCEL& entry : m_Entries) {
        if (entry.cmd != command || (entry.fVirt & FVIRTKEY) == 0)
            continue;
        const std::string key = KeyName(entry.key);
        if (key.empty())
            continue;
        std::string text;
        if ((entry.fVirt & FCONTROL) != 0)
            text += "Ctrl+";
        if ((entry.fVirt & FSHIFT) != 0)
            text += "Shift+";
        if ((entry.fVirt & FALT) != 0)
            text += "Alt+";
        return text + key;
    }
    return {};
}

void RegisterAcceleratorResource(UINT id, std::span<const ACCEL> entries)
{
    // Registering a number again replaces the table in place; pointers already handed out by
    // LoadAccelerators stay valid and see the new entries.
    Tables()[id] = CAcceleratorTable(entries);
}

const CAcceleratorTable* LoadAccelerators(UINT id)
{
    const auto found = Tables().find(id);
    return found == Tables().end() ? nullptr : &found->second;
}

BOOL TranslateAccelerator(CWnd* window, const CAcceleratorTable* table, const MSG* message)
{
    if (!window || !table || !message ||
        (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    // GetKeyState answers a negative value while the key is down.
    const UINT command = table->Find(static_cast<int>(message->wParam), GetKeyState(VK_SHIFT) < 0,
                                     GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
    if (command == 0)
        return FALSE;
    // The window's OnCommand does not run a disabled command; the key is used up either way.
    window->SendMessage(WM_COMMAND, command, 0);
    return TRUE;
}
