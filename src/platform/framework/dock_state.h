#pragma once

#include "platform/win_types.h"

class CControlBar;

/// Where a bar docked in the main window's dock areas is: floating or docked, the last
/// position it floated at (screen), the last rectangle it was docked in (the main window's
/// client coordinates), the dock bar it last docked into (AFX_IDW_DOCKBAR_TOP, _LEFT, _RIGHT,
/// _BOTTOM for the four dock areas; 0 for none) and the rectangle of the window it sits in now
/// (screen).
struct CBarDockState {
    BOOL floating = FALSE;
    POINT floatingPosition{-1, -1};
    RECT dockRect{};
    UINT dockBarId = 0;
    RECT windowRect{};
};

/// The bar's dock state; FALSE when the bar sits in no dock area.
BOOL GetBarDockState(const CControlBar* bar, CBarDockState& state);
/// Floats the bar with its top-left corner at the screen point; FALSE when it cannot float.
BOOL FloatBarAt(CControlBar* bar, POINT screenPoint);
/// Docks the bar into the dock area of the dock bar id, at the rectangle's place along that
/// side (main window's client coordinates); FALSE for an unknown id or a bar in no dock area.
BOOL DockBarInto(CControlBar* bar, UINT dockBarId, const RECT& rect);
/// The dock bar id the bar sits in now; 0 while it floats or sits in no dock area.
UINT GetBarDockBarId(const CControlBar* bar);
/// A point in the main window's client coordinates, where the bar's dock area lies, on the
/// screen; the point unchanged when the bar sits in no dock area.
POINT DockClientToScreen(const CControlBar* bar, POINT point);
