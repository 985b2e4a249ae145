/*
 * Steers the QDockWidget that carries a docked control bar: what the user may do with it, which
 * side it sits on, whether it floats and how thick it is. Each public function first gets the dock
 * widget from DockOf and answers false or 0 when there is none. No state is kept here; the one
 * remembered value, the thickness last applied, is a property on the dock widget itself.
 */
#include "platform/controls/dock_features.h"

#include "platform/framework/control_bar.h"
#include "platform/framework/wnd_host.h"

#include "platform/framework/framework_ids.h"

#include <QDockWidget>
#include <QMainWindow>

namespace {

// The bar's host must be a direct child of the dock widget; under any other parent the cast gives
// null, which callers take as not being in a dock area. A null bar ends here too, so the public
// functions accept one.
QDockWidget* DockOf(const CControlBar* bar)
{
    CWndHost* host = bar && bar->IsDocked() ? bar->GetHost() : nullptr;
    return host ? qobject_cast<QDockWidget*>(host->parentWidget()) : nullptr;
}

} // namespace

bool UpdateDockFeatures(CControlBar* bar)
{
    QDockWidget* dock = DockOf(bar);
    if (!dock)
        return false;
    dock->setFeatures((bar->GetEnabledDocking() & CBRS_ALIGN_ANY) != 0
                          ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                          : QDockWidget::NoDockWidgetFeatures);
    return true;
}

bool IsDockMovable(const CControlBar* bar)
{
    const QDockWidget* dock = DockOf(bar);
    return dock && (dock->features() & QDockWidget::DockWidgetMovable) != 0;
}

// ---- where a bar is docked

unsigned GetDockBarId(const CControlBar* bar)
{
    const QDockWidget* dock = DockOf(bar);
    if (!dock || dock->isFloating())
        return 0;
    const auto* window = qobject_cast<const QMainWindow*>(dock->parentWidget());
    if (!window)
        return 0;
    switch (window->dockWidgetArea(const_cast<QDockWidget*>(dock))) {
    case Qt::TopDockWidgetArea: return AFX_IDW_DOCKBAR_TOP;
    case Qt::LeftDockWidgetArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea: return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea: return AFX_IDW_DOCKBAR_BOTTOM;
    default: return 0;
    }
}

bool IsDockFloating(const CControlBar* bar)
{
    const QDockWidget* dock = DockOf(bar);
    return dock && dock->isFloating();
}

bool ToggleDockFloating(CControlBar* bar)
{
    QDockWidget* dock = DockOf(bar);
    if (!dock)
        return false;
    dock->setFloating(!dock->isFloating());
    return true;
}

bool ApplyDockThickness(CControlBar* bar)
{
    QDockWidget* dock = DockOf(bar);
    if (!dock || dock->isFloating())
        return false;
    auto* window = qobject_cast<QMainWindow*>(dock->parentWidget());
    if (!window)
        return false;
    const Qt::DockWidgetArea area = window->dockWidgetArea(dock);
    const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    // A top or bottom dock is measured with the horizontal layout and uses its height, a side dock
    // with the vertical layout and its width. A horizontal result of 200 by 26 gives thickness 26.
    const CSize size = bar->CalcFixedLayout(FALSE, horizontal ? TRUE : FALSE);
    const int thickness = horizontal ? size.cy : size.cx;
    // Only a changed wish is applied, so that the user's own dragging of the dock's edge stays.
    const char* const key = "schemographDockThickness";
    // A property not set yet reads as 0, so a first nonzero wish differs and is applied.
    if (dock->property(key).toInt() == thickness)
        return true;
    dock->setProperty(key, thickness);
    window->resizeDocks({dock}, {thickness}, horizontal ? Qt::Vertical : Qt::Horizontal);
    return true;
}

// ---- end of where a bar is docked
