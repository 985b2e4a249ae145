/*
 * Answers whether a toggle key's mode is on, asking the installed provider first and reading the
 * low bit of GetKeyState, its toggle state, when no provider is set.
 */
#include "platform/controls/key_indicators.h"

#include "platform/framework/wnd.h"

namespace {

KeyToggleProvider g_pProvider = nullptr;

bool KeyStateToggled(int virtualKey)
{
    return (GetKeyState(virtualKey) & 1) != 0;
}

} // namespace

KeyToggleProvider SetKeyToggleProvider(KeyToggleProvider provider)
{
    const KeyToggleProvider old = g_pProvider;
    g_pProvider = provider;
    return old;
}

bool IsKeyToggled(int virtualKey)
{
    if (g_pProvider)
        return g_pProvider(virtualKey);
    return KeyStateToggled(virtualKey);
}

BOOL ToggleCapsLock()
{
    return FALSE;
}
