// The dock state of a bar held by a dock widget of the main window: the framework's four dock
// bars are the main window's four dock areas.

#include "platform/framework/dock_state.h"

#include "platform/framework/control_bar.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/wnd_host.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QVariant>
#include <array>

namespace {

/// The dynamic property in which the dock widget keeps where it last floated.
constexpr const char* kLastFloatProperty = "schemographLastFloat";

struct AreaOfBar {
    UINT dockBarId;
    Qt::DockWidgetArea area;
};

// The table is searched both ways: by area to report a bar's id, and by id to dock a bar.
constexpr std::array kAreas{
    AreaOfBar{AFX_IDW_DOCKBAR_TOP, Qt::TopDockWidgetArea},
    AreaOfBar{AFX_IDW_DOCKBAR_LEFT, Qt::LeftDockWidgetArea},
    AreaOfBar{AFX_IDW_DOCKBAR_RIGHT, Qt::RightDockWidgetArea},
    AreaOfBar{AFX_IDW_DOCKBAR_BOTTOM, Qt::BottomDockWidgetArea},
};

// Gives null unless the bar counts as docked and its host's direct parent is a dock widget; the
// callers rely on this as their only test of the bar.
QDockWidget* DockOf(const CControlBar* bar)
{
    CWndHost* host = bar && bar->IsDocked() ? bar->GetHost() : nullptr;
    return host ? qobject_cast<QDockWidget*>(host->parentWidget()) : nullptr;
}

QMainWindow* MainOf(const QDockWidget* dock)
{
    return dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
}

// Right and bottom are computed from the size because QRect::right() is one less: left 10 and
// width 100 give 110 here, not 109.
RECT RectOf(const QRect& rect)
{
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

UINT IdOfArea(Qt::DockWidgetArea area)
{
    for (const AreaOfBar& entry : kAreas) {
        if (entry.area == area)
            return entry.dockBarId;
    }
    return 0;
}

// Does nothing for a docked widget, so the position stored while it last floated survives docking.
void RememberFloat(QDockWidget* dock)
{
    if (dock->isFloating())
        dock->setProperty(kLastFloatProperty, dock->pos());
}

} // namespace

BOOL GetBarDockState(const CControlBar* bar, CBarDockState& state)
{
    QDockWidget* dock = DockOf(bar);
    QMainWindow* main = MainOf(dock);
    if (!dock || !main)
        return FALSE;
    RememberFloat(dock);
    state = CBarDockState{};
    state.floating = dock->isFloating() ? TRUE : FALSE;
    const QVariant floated = dock->property(kLastFloatProperty);
    if (floated.isValid()) {
        const QPoint point = floated.toPoint();
        state.floatingPosition = POINT{point.x(), point.y()};
    }
    const QVariant docked = dock->property("schemographLastDock");
    // A docked bar reports its present place, in the main window's coordinates. A floating one
    // reports the place FloatBarAt stored when it left the dock, if there is one.
    if (!state.floating) {
        state.dockRect = RectOf(dock->geometry());
        state.dockBarId = IdOfArea(main->dockWidgetArea(dock));
    } else if (docked.isValid()) {
        state.dockRect = RectOf(docked.toRect());
        state.dockBarId = dock->property("schemographLastDockId").toUInt();
    }
    state.windowRect = RectOf(QRect(dock->mapToGlobal(QPoint(0, 0)), dock->size()));
    return TRUE;
}

BOOL FloatBarAt(CControlBar* bar, POINT screenPoint)
{
    QDockWidget* dock = DockOf(bar);
    QMainWindow* main = MainOf(dock);
    if (!dock || !main || (dock->features() & QDockWidget::DockWidgetFloatable) == 0)
        return FALSE;
    if (!dock->isFloating()) {
        // The geometry must be stored before setFloating(true), after which it would describe the
        // floating window. A bar that already floats skips this and keeps its earlier dock place.
        dock->setProperty("schemographLastDock", dock->geometry());
        dock->setProperty("schemographLastDockId", IdOfArea(main->dockWidgetArea(dock)));
        dock->setFloating(true);
    }
    dock->move(screenPoint.x, screenPoint.y);
    RememberFloat(dock);
    return TRUE;
}

BOOL DockBarInto(CControlBar* bar, UINT dockBarId, const RECT& rect)
{
    QDockWidget* dock = DockOf(bar);
    QMainWindow* main = MainOf(dock);
    if (!dock || !main)
        return FALSE;
    for (const AreaOfBar& entry : kAreas) {
        if (entry.dockBarId != dockBarId)
            continue;
        // This has to come before setFloating(false), or a position the user dragged the bar to
        // would be lost.
        RememberFloat(dock);
        dock->setFloating(false);
        main->addDockWidget(entry.area, dock);
        // Only the extent across the area counts: a rect 200 wide and 600 high gives 200 at the
        // left or right, but 600 at the top or bottom. The rect's position is not used, and an
        // extent of zero or less leaves the size to Qt.
        const int across =
            entry.area == Qt::LeftDockWidgetArea || entry.area == Qt::RightDockWidgetArea
                ? rect.right - rect.left
                : rect.bottom - rect.top;
        if (across > 0) {
            main->resizeDocks({dock}, {across},
                              entry.area == Qt::LeftDockWidgetArea ||
                                      entry.area == Qt::RightDockWidgetArea
                                  ? Qt::Horizontal
                                  : Qt::Vertical);
        }
        return TRUE;
    }
    return FALSE;
}

// Zero stands for a floating bar as well as for one that no dock widget of a main window holds.
UINT GetBarDockBarId(const CControlBar* bar)
{
    QDockWidget* dock = DockOf(bar);
    QMainWindow* main = MainOf(dock);
    if (!dock || !main || dock->isFloating())
        return 0;
    return IdOfArea(main->dockWidgetArea(dock));
}

// The point is taken as relative to the main window, not to the dock widget, which matches the
// docked rectangles from GetBarDockState. It comes back unchanged when the bar has no main window.
POINT DockClientToScreen(const CControlBar* bar, POINT point)
{
    QMainWindow* main = MainOf(DockOf(bar));
    if (!main)
        return point;
    const QPoint screen = main->mapToGlobal(QPoint(point.x, point.y));
    return POINT{screen.x(), screen.y()};
}
