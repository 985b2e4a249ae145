#pragma once

#include "platform/framework/multimedia_timer.h"

/// The procedures of a drag's timers over a drawing view: each acts on the view the drag
/// entered last (the main frame's drag record), the scroll timer's with a scroll step, the
/// hover timer's by showing the hover image.
void DragScrollTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                         DWORD_PTR reserved2);
void DragHoverTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                        DWORD_PTR reserved2);
