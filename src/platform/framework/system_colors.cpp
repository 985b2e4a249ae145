/*
 * Maps the control-bar colours to roles of the Qt application palette.
 */
#include "platform/framework/system_colors.h"

#include "platform/gdi/gui_application.h"

#include <QApplication>
#include <QPalette>

COLORREF GetSystemColor(SystemColor which)
{
    // Has to come first, as the palette is read from the application object.
    EnsureGuiApplication();
    const QPalette palette = QApplication::palette();
    QColor color;
    switch (which) {
    case SystemColor::ButtonFace: color = palette.color(QPalette::Button); break;
    case SystemColor::ButtonHighlight: color = palette.color(QPalette::Light); break;
    case SystemColor::ButtonShadow: color = palette.color(QPalette::Mid); break;
    }
    // COLORREF has no place for the palette colour's alpha, so it is dropped.
    return RGB(color.red(), color.green(), color.blue());
}
