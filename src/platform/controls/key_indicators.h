#pragma once

#include "platform/win_types.h"

/// Whether a toggled key's mode is on (VK_NUMLOCK, VK_CAPITAL): the display's keyboard
/// indicators where the display has them (X11), else the key state the program's windows saw.
using KeyToggleProvider = bool (*)(int virtualKey);
/// Replaces the provider (a test's); none puts the display's back. Answers the one before.
KeyToggleProvider SetKeyToggleProvider(KeyToggleProvider provider);
bool IsKeyToggled(int virtualKey);
/// Switches Caps Lock where the display lets the program do it (X11); FALSE elsewhere.
BOOL ToggleCapsLock();
