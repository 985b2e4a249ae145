#pragma once

#include "platform/win_types.h"

/// Moves the mouse cursor by (dx, dy) pixels, as a relative mouse movement would. The pointer
/// is only warped under X11 (the window system of Xvfb too); elsewhere, Wayland or the
/// offscreen platform, it stays where it is. Every push is recorded.
void PushCursorBy(int dx, int dy);

/// The pushes made so far and the last one's vector.
int GetCursorPushCount();
POINT GetLastCursorPush();
