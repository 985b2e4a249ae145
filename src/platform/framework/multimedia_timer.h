#pragma once

#include "platform/win_types.h"

#include <cstdint>

using DWORD_PTR = std::uintptr_t;

/// The procedure a multimedia timer calls: the timer's id, a message (0), the user data and two
/// reserved values.
using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

inline constexpr UINT TIME_ONESHOT = 0;
inline constexpr UINT TIME_PERIODIC = 1;
inline constexpr UINT TIMERR_NOERROR = 0;
inline constexpr UINT MMSYSERR_INVALPARAM = 11;

/// Starts a timer that calls the procedure after `delay` milliseconds, once (TIME_ONESHOT) or
/// every `delay` milliseconds (TIME_PERIODIC). The procedure runs on the user-interface thread,
/// between two messages of the event loop, so it never runs during a message's handling. The
/// resolution is accepted and not used. Answers the timer's id (never 0), or 0 without a
/// procedure.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK procedure, DWORD_PTR user,
                  UINT flags);
/// Stops the timer: its procedure is never called again. MMSYSERR_INVALPARAM for an id that
/// does not run (a one-shot timer that has fired no longer runs).
UINT timeKillEvent(UINT id);

/// Whether the timer runs, and its delay (0 when it does not run).
bool IsMultimediaTimerRunning(UINT id);
UINT GetMultimediaTimerDelay(UINT id);
/// One tick of a running timer, as the event loop would give it (the test clock); a one-shot
/// timer ends with it. FALSE when the timer does not run.
BOOL FireMultimediaTimer(UINT id);
