/*
 * Runs Windows-style multimedia timers on QTimer. A static table holds one record per running
 * timer, keyed by id, and presence in it is what counts as running. Each QTimer reports its
 * timeout by id, so firing looks the record up again before it calls the procedure. The table and
 * the id counter have no lock.
 */
#include "platform/framework/multimedia_timer.h"

#include "platform/gdi/gui_application.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace {

struct MultimediaTimer {
    std::unique_ptr<QTimer> timer;
    LPTIMECALLBACK procedure = nullptr;
    DWORD_PTR user = 0;
    UINT delay = 0;
    bool periodic = false;
};

std::map<UINT, MultimediaTimer>& Timers()
{
    static std::map<UINT, MultimediaTimer> timers;
    return timers;
}

UINT& LastId()
{
    static UINT id = 0;
    return id;
}

} // namespace

UINT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK procedure, DWORD_PTR user,
                  UINT flags)
{
    if (!procedure)
        return 0;
    EnsureGuiApplication(); // the timers run in its event loop
    UINT id = ++LastId();
    // After 0xFFFFFFFF the counter wraps to 0, which is the failure answer, so 0 is skipped along
    // with ids still running.
    while (id == 0 || Timers().contains(id))
        id = ++LastId();
    MultimediaTimer& record = Timers()[id];
    record.procedure = procedure;
    record.user = user;
    record.delay = delay;
    record.periodic = (flags & TIME_PERIODIC) != 0;
    record.timer = std::make_unique<QTimer>();
    record.timer->setSingleShot(!record.periodic);
    QObject::connect(record.timer.get(), &QTimer::timeout, [id] { FireMultimediaTimer(id); });
    // QTimer takes a signed int; uncut, a delay of 0xFFFFFFFF would turn into -1.
    record.timer->start(static_cast<int>(std::min<UINT>(delay, 0x7FFFFFFF)));
    return id;
}

UINT timeKillEvent(UINT id)
{
    const auto found = Timers().find(id);
    if (found == Timers().end())
        return MMSYSERR_INVALPARAM;
    // The procedure may kill its own timer while it runs: the QTimer goes once it has returned.
    found->second.timer.release()->deleteLater();
    Timers().erase(found);
    return TIMERR_NOERROR;
}

bool IsMultimediaTimerRunning(UINT id)
{
    return Timers().contains(id);
}

UINT GetMultimediaTimerDelay(UINT id)
{
    const auto found = Timers().find(id);
    return found == Timers().end() ? 0 : found->second.delay;
}

BOOL FireMultimediaTimer(UINT id)
{
    const auto found = Timers().find(id);
    if (found == Timers().end())
        return FALSE;
    // Copied out first, because killing the timer, here or from within the procedure, erases the
    // record.
    const LPTIMECALLBACK procedure = found->second.procedure;
    const DWORD_PTR user = found->second.user;
    if (!found->second.periodic)
        timeKillEvent(id);
    procedure(id, 0, user, 0, 0);
    return TRUE;
}
