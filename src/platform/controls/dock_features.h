#pragma once

class CControlBar;

/// A bar docked in the main window's dock area may be moved and floated when its docking
/// sides (EnableDocking) allow any side, and stays fixed otherwise; a bar not docked there is
/// left alone. Answers whether the bar is in a dock area.
bool UpdateDockFeatures(CControlBar* bar);

/// Whether the bar's dock area lets the user move it elsewhere.
bool IsDockMovable(const CControlBar* bar);
