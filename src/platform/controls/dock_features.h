#pragma once

class CControlBar;

/// A bar docked in the main window's dock area may be moved and floated when its docking
/// sides (EnableDocking) allow any side, and stays fixed otherwise; a bar not docked there is
/// left alone. Answers whether the bar is in a dock area.
bool UpdateDockFeatures(CControlBar* bar);

/// Whether the bar's dock area lets the user move it elsewhere.
bool IsDockMovable(const CControlBar* bar);

// ---- where a bar is docked
/// The dock area holding the bar: AFX_IDW_DOCKBAR_TOP, _LEFT, _RIGHT or _BOTTOM; 0 when it
/// floats or is in no dock area.
unsigned GetDockBarId(const CControlBar* bar);
/// Whether the bar's dock area floats apart from the main window.
bool IsDockFloating(const CControlBar* bar);
/// Floats a docked bar, or docks a floating one again; false when the bar is in no dock area.
bool ToggleDockFloating(CControlBar* bar);
/// Gives the docked bar's dock area the thickness the bar asks (CalcFixedLayout) when that
/// changed since it was last given; false when the bar is not docked in a side area.
bool ApplyDockThickness(CControlBar* bar);
// ---- end of where a bar is docked
