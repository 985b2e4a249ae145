#pragma once

#include "platform/win_types.h"

#include <cstdint>

using LPARAM = std::intptr_t;

class QKeyEvent;

// The data a key message carries in its lParam, as the program's key handlers read it: the
// repeat count in bits 0..15, the PC scan code (set 1) in bits 16..23, the extended-key flag in
// bit 24, the previous key state (1: the key was already down, an auto-repeat) in bit 30 and the
// transition (1: released) in bit 31. A handler's nFlags is the high word: its low byte is the
// scan code.

namespace key_data {
inline constexpr LPARAM kExtended = LPARAM{1} << 24;
inline constexpr LPARAM kWasDown = LPARAM{1} << 30;
inline constexpr LPARAM kReleased = LPARAM{1} << 31;
/// The scan codes the view tells apart: the left and the right Shift key.
inline constexpr UINT kLeftShiftScanCode = 0x2A;
inline constexpr UINT kRightShiftScanCode = 0x36;
} // namespace key_data

/// The lParam of a key message: one press (or release) of the key with the scan code.
LPARAM MakeKeyData(UINT scanCode, bool extended, bool wasDown, bool released);

/// The PC scan code of an X (or evdev plus 8) key code, 0 for one the program does not know;
/// extended is set for the keys of the extended set (arrows, the right Ctrl ...).
UINT ScanCodeOfXKeycode(UINT keycode, bool& extended);

/// The scan code a key of the virtual-key code has on a US keyboard (the left one of two keys,
/// as Shift gives the left Shift key's), 0 for one without.
UINT ScanCodeOfVirtualKey(int virtualKey, bool& extended);

/// The lParam of a toolkit key event of the virtual key: its scan code from the native key code
/// when the event carries one, else the key's usual scan code; an auto-repeat has the key
/// already down.
LPARAM KeyDataOf(const QKeyEvent* event, int virtualKey, bool released);
