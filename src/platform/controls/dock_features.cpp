#include "platform/controls/dock_features.h"

#include "platform/framework/control_bar.h"
#include "platform/framework/wnd_host.h"

#include <QDockWidget>

namespace {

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
