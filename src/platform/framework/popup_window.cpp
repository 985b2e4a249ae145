/*
 * Offers cursor and window helpers on top of Qt, and a queue of calls to run later. The window
 * helpers work on the host widget and change nothing without one. Posting to an empty queue starts
 * a zero-delay timer that drains it, and calls posted before then join that run in order.
 */
#include "platform/framework/popup_window.h"

#include "platform/framework/wnd.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/gui_application.h"

#include <QCursor>
#include <QRegion>
#include <QTimer>
#include <deque>
#include <utility>

namespace {

std::deque<std::function<void()>>& DeferredCalls()
{
    static std::deque<std::function<void()>> calls;
    return calls;
}

} // namespace

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    EnsureGuiApplication();
    const QPoint position = QCursor::pos();
    point->x = position.x();
    point->y = position.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    EnsureGuiApplication();
    QCursor::setPos(x, y);
    return TRUE;
}

void MakeToolPopup(CWnd* window)
{
    if (!window || !window->GetHost())
        return;
    CWndHost* host = window->GetHost();
    // Changing the window flags hides the widget and can move it, so the geometry is saved and put
    // back; showing it again is left to the caller.
    const QRect geometry = host->geometry();
    host->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A palette or picker never takes activation from the window it serves.
    host->setAttribute(Qt::WA_ShowWithoutActivating);
    host->setGeometry(geometry);
}

void SetEllipticWindowRegion(CWnd* window, const RECT& bounds)
{
    if (!window || !window->GetHost())
        return;
    window->GetHost()->setMask(QRegion(bounds.left, bounds.top, bounds.right - bounds.left,
                                       bounds.bottom - bounds.top, QRegion::Ellipse));
}

bool HasWindowRegion(const CWnd* window)
{
    return window && window->GetHost() && !window->GetHost()->mask().isEmpty();
}

void PostDeferredCall(std::function<void()> call)
{
    EnsureGuiApplication();
    // Taken before the push, since a call already waiting means a run is due.
    const bool first = DeferredCalls().empty();
    DeferredCalls().push_back(std::move(call));
    if (first)
        QTimer::singleShot(0, [] { RunDeferredCalls(); });
}

void RunDeferredCalls()
{
    while (!DeferredCalls().empty()) {
        // Removed before it runs, so a call may post others; this loop runs those too.
        std::function<void()> call = std::move(DeferredCalls().front());
        DeferredCalls().pop_front();
        call();
    }
}
