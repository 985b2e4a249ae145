/*
 * Records each push in two file-wide variables before testing the platform, so the count and last
 * vector also cover calls that end without moving the pointer.
 */
#include "platform/framework/cursor_push.h"

#include "platform/gdi/gui_application.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_nPushes = 0;
POINT g_LastPush{};
} // namespace

void PushCursorBy(int dx, int dy)
{
    ++g_nPushes;
    g_LastPush = POINT{dx, dy};
    EnsureGuiApplication();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QPoint position = QCursor::pos();
    QCursor::setPos(position.x() + dx, position.y() + dy);
}

int GetCursorPushCount()
{
    return g_nPushes;
}

POINT GetLastCursorPush()
{
    return g_LastPush;
}
