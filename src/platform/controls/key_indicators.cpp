#include "platform/controls/key_indicators.h"

#include "platform/framework/wnd.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

namespace {

KeyToggleProvider g_pProvider = nullptr;

#if QT_CONFIG(xcb)
/// The X server's display when the program runs on X11; none elsewhere (offscreen, tests).
Display* X11Display()
{
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != "xcb")
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

/// The state of the keyboard indicator of that name ("Num Lock", "Caps Lock"); FALSE when the
/// server has none.
bool IndicatorOn(Display* display, const char* name, bool& on)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    on = state != False;
    return true;
}
#endif

bool DisplayToggled(int virtualKey)
{
#if QT_CONFIG(xcb)
    if (Display* display = X11Display()) {
        bool on = false;
        const char* name = virtualKey == VK_NUMLOCK   ? "Num Lock"
                           : virtualKey == VK_CAPITAL ? "Caps Lock"
                                                      : nullptr;
        if (name && IndicatorOn(display, name, on))
            return on;
    }
#endif
    // Without the display's indicators: the state the program's windows saw.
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
    return DisplayToggled(virtualKey);
}

BOOL ToggleCapsLock()
{
#if QT_CONFIG(xcb)
    if (Display* display = X11Display()) {
        const bool on = DisplayToggled(VK_CAPITAL);
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? 0 : LockMask);
        XFlush(display);
        return TRUE;
    }
#endif
    return FALSE;
}
