/*
 * Answers colour and size queries from fixed tables, independent of the desktop, and takes only
 * the user-interface font from Qt. GetScreenFont fills in defaults first and then replaces those
 * for which Qt reports a usable value.
 */
#include "platform/framework/system_metrics.h"

#include "platform/gdi/gui_application.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(212, 208, 200);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(212, 208, 200); // ---- owner-drawn menus
    // Black is also the colour of several known elements, so the result does not reveal an unknown
    // index.
    default: return RGB(0, 0, 0);
    }
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CYMENU: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON: // ---- small icons
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

LOGFONT GetScreenFont()
{
    LOGFONT font;
    // A negative height means character height, without internal leading: 9 points at 96 dots per
    // inch are 9 * 96 / 72 = 12 pixels.
    font.lfHeight = -12;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(font.lfFaceName, "Sans Serif", LF_FACESIZE - 1);
    // The font's measures need the toolkit's application, made here when none exists yet.
    EnsureGuiApplication();
    // An existing application object may be a plain QCoreApplication, which has no fonts; the
    // defaults are returned then.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return font;
    const QFontInfo info(QGuiApplication::font());
    if (info.pixelSize() > 0)
        font.lfHeight = -info.pixelSize();
    font.lfWeight = std::clamp(info.weight(), 100, 900);
    const QByteArray face = info.family().toUtf8();
    // The name must leave room for its terminating zero. A longer one is not cut, which could
    // split a UTF-8 character; the default face stays.
    if (!face.isEmpty() && face.size() < LF_FACESIZE) {
        // Clears the rest of the default name and supplies the terminator, as memcpy copies only
        // the name's own bytes.
        std::memset(font.lfFaceName, 0, LF_FACESIZE);
        std::memcpy(font.lfFaceName, face.constData(), static_cast<std::size_t>(face.size()));
    }
    return font;
}
