#include "platform/framework/key_data.h"

#include "platform/framework/wnd.h"

#include <QKeyEvent>
#include <array>
#include <utility>

LPARAM MakeKeyData(UINT scanCode, bool extended, bool wasDown, bool released)
{
    LPARAM data = 1 | static_cast<LPARAM>((scanCode & 0xFFu) << 16);
    if (extended)
        data |= key_data::kExtended;
    if (wasDown || released)
        data |= key_data::kWasDown;
    if (released)
        data |= key_data::kReleased;
    return data;
}

UINT ScanCodeOfXKeycode(UINT keycode, bool& extended)
{
    extended = false;
    // X key codes are the evdev codes plus 8; evdev codes 1 to 88 are the set-1 scan codes of
    // the main block, the function keys and the keypad.
    if (keycode >= 9 && keycode <= 96)
        return keycode - 8;
    static constexpr std::array<std::pair<UINT, UINT>, 17> kExtendedKeys{{
        {104, 0x1C}, // keypad Enter
        {105, 0x1D}, // right Ctrl
        {106, 0x35}, // keypad divide
        {108, 0x38}, // right Alt
        {110, 0x47}, // Home
        {111, 0x48}, // Up
        {112, 0x49}, // Page Up
        {113, 0x4B}, // Left
        {114, 0x4D}, // Right
        {115, 0x4F}, // End
        {116, 0x50}, // Down
        {117, 0x51}, // Page Down
        {118, 0x52}, // Insert
        {119, 0x53}, // Delete
        {133, 0x5B}, // left logo key
        {134, 0x5C}, // right logo key
        {135, 0x5D}, // menu key
    }};
    for (const auto& [x, scan] : kExtendedKeys) {
        if (x == keycode) {
            extended = true;
            return scan;
        }
    }
    return 0;
}

UINT ScanCodeOfVirtualKey(int virtualKey, bool& extended)
{
    extended = false;
    static constexpr char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static constexpr std::array<UINT, 26> kLetterCodes{
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
        0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (std::size_t i = 0; i < kLetterCodes.size(); ++i) {
        if (virtualKey == kLetters[i])
            return kLetterCodes[i];
    }
    if (virtualKey >= '1' && virtualKey <= '9')
        return 0x02 + static_cast<UINT>(virtualKey - '1');
    if (virtualKey == '0')
        return 0x0B;
    if (virtualKey >= 0x70 && virtualKey <= 0x79) // F1 to F10
        return 0x3B + static_cast<UINT>(virtualKey - 0x70);
    switch (virtualKey) {
    case 0x7A: return 0x57; // F11
    case 0x7B: return 0x58; // F12
    case VK_SHIFT: return key_data::kLeftShiftScanCode;
    case VK_CONTROL: return 0x1D;
    case VK_MENU: return 0x38;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    case 0xBB: return 0x0D; // = and +
    case 0xBD: return 0x0C; // - and _
    case 0x6B: return 0x4E; // keypad +
    case 0x6D: return 0x4A; // keypad -
    default: break;
    }
    extended = true;
    switch (virtualKey) {
    case VK_LEFT: return 0x4B;
    case VK_UP: return 0x48;
    case VK_RIGHT: return 0x4D;
    case VK_DOWN: return 0x50;
    case VK_HOME: return 0x47;
    case VK_END: return 0x4F;
    case VK_PRIOR: return 0x49;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_APPS: return 0x5D;
    default: break;
    }
    extended = false;
    return 0;
}

LPARAM KeyDataOf(const QKeyEvent* event, int virtualKey, bool released)
{
    bool extended = false;
    UINT scan = 0;
    // Under X (and the other Linux platforms) the native code is the X key code; the offscreen
    // platform and most synthetic events carry none.
    if (const quint32 native = event->nativeScanCode(); native != 0)
        scan = ScanCodeOfXKeycode(native, extended);
    if (scan == 0)
        scan = ScanCodeOfVirtualKey(virtualKey, extended);
    return MakeKeyData(scan, extended, event->isAutoRepeat(), released);
}
