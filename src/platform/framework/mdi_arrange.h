#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <vector>

// Where Cascade and Tile put the document windows of a main window's client area. The windows
// come in z-order, the active one first.

/// Cascade: each window one caption step below and right of the one behind it, the active
/// window in front and furthest down; a window that would leave the client area starts over at
/// the top-left corner.
std::vector<RECT> ArrangeCascade(const RECT& client, std::size_t count, int step);

/// Tile: `horizontal` stacks the windows one above another, else side by side; from four
/// windows on they fill a grid, columns (rows) of nearly equal size, the extra windows in the
/// last ones. The active window takes the top-left place. Sizes are whole pixels that add up to
/// the client area exactly.
std::vector<RECT> ArrangeTiled(const RECT& client, std::size_t count, bool horizontal);
