#pragma once

#include "platform/gdi/rect.h"

#include <vector>

class CControlBar;
class CWnd;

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
/// Docks the bar in the main window's dock area of the dock bar id (AFX_IDW_DOCKBAR_TOP, _LEFT,
/// _RIGHT or _BOTTOM), or floats it at the screen rectangle for 0; false when the bar is in no
/// dock area.
bool PlaceDockedBar(CControlBar* bar, unsigned dockBarId, const RECT& floatingRect);
// ---- end of where a bar is docked

// ---- the sizing tracker
/// Inverts the rectangle (the site's client coordinates) with the halftone pattern over the
/// site's window and its children, as the tracker of sizing a docked bar: inverting the same
/// rectangle again removes it. An overlay above the window stands for the inversion.
void InvertTrackerRect(CWnd* site, const RECT& rect);
/// The tracker rectangles shown over the site (its client coordinates), in the order drawn.
std::vector<CRect> GetTrackerRects(const CWnd* site);
// ---- end of the sizing tracker
