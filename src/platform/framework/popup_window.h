#pragma once

#include "platform/win_types.h"

#include <functional>

class CWnd;

/// The mouse cursor's position on the screen.
BOOL GetCursorPos(POINT* point);
/// Moves the mouse cursor. The toolkit can only warp the pointer where the window system lets
/// it (X11, Xvfb, the offscreen platform); under Wayland the pointer stays where it is.
BOOL SetCursorPos(int x, int y);

/// Makes a top-level window a frameless tool popup that stays above the program's windows.
void MakeToolPopup(CWnd* window);
/// Limits the window's visible and clickable area to the ellipse in the bounding rectangle
/// (client coordinates, right and bottom excluded).
void SetEllipticWindowRegion(CWnd* window, const RECT& bounds);
/// Whether the window's area is limited to a region.
bool HasWindowRegion(const CWnd* window);

/// Runs the call from the message loop once the current message is handled (a window that
/// ends itself from its own message handler is destroyed there).
void PostDeferredCall(std::function<void()> call);
/// Runs the calls posted so far; the message loop does this by itself.
void RunDeferredCalls();
