#include "platform/controls/dock_features.h"

#include "platform/framework/control_bar.h"
#include "platform/framework/wnd_host.h"

#include "platform/framework/framework_ids.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPainter>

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

bool PlaceDockedBar(CControlBar* bar, unsigned dockBarId, const RECT& floatingRect)
{
    QDockWidget* dock = DockOf(bar);
    auto* window = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
    if (!window)
        return false;
    Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP: area = Qt::TopDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_LEFT: area = Qt::LeftDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_RIGHT: area = Qt::RightDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_BOTTOM: area = Qt::BottomDockWidgetArea; break;
    default: break;
    }
    if (area == Qt::NoDockWidgetArea) {
        dock->setFloating(true);
        dock->setGeometry(QRect(floatingRect.left, floatingRect.top,
                                floatingRect.right - floatingRect.left,
                                floatingRect.bottom - floatingRect.top));
        return true;
    }
    if (!dock->isFloating() && window->dockWidgetArea(dock) == area)
        return true;
    window->addDockWidget(area, dock);
    dock->setFloating(false);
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
    const CSize size = bar->CalcFixedLayout(FALSE, horizontal ? TRUE : FALSE);
    const int thickness = horizontal ? size.cy : size.cx;
    // Only a changed wish is applied, so that the user's own dragging of the dock's edge stays.
    const char* const key = "schemographDockThickness";
    if (dock->property(key).toInt() == thickness)
        return true;
    dock->setProperty(key, thickness);
    window->resizeDocks({dock}, {thickness}, horizontal ? Qt::Vertical : Qt::Horizontal);
    return true;
}

// ---- end of where a bar is docked

// ---- the sizing tracker

namespace {

constexpr const char* kTrackerName = "schemographSizingTracker";
constexpr const char* kTrackerRectKey = "schemographTrackerRect";

/// A halftone rectangle over a window, standing for the inverted tracker.
class CSizingTrackerOverlay : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

} // namespace

void InvertTrackerRect(CWnd* site, const RECT& rect)
{
    CWndHost* host = site ? site->GetHost() : nullptr;
    if (!host)
        return;
    QWidget* top = host->window();
    const QRect wanted(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    for (QWidget* overlay : top->findChildren<QWidget*>(kTrackerName, Qt::FindDirectChildrenOnly)) {
        if (overlay->property(kTrackerRectKey).toRect() == wanted) {
            delete overlay;
            return;
        }
    }
    auto* overlay = new CSizingTrackerOverlay(top);
    overlay->setObjectName(kTrackerName);
    overlay->setProperty(kTrackerRectKey, wanted);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setGeometry(QRect(host->mapTo(top, wanted.topLeft()), wanted.size()));
    overlay->show();
    overlay->raise();
}

std::vector<CRect> GetTrackerRects(const CWnd* site)
{
    std::vector<CRect> rects;
    CWndHost* host = site ? site->GetHost() : nullptr;
    if (!host)
        return rects;
    for (const QWidget* overlay :
         host->window()->findChildren<QWidget*>(kTrackerName, Qt::FindDirectChildrenOnly)) {
        const QRect r = overlay->property(kTrackerRectKey).toRect();
        rects.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return rects;
}

// ---- end of the sizing tracker
