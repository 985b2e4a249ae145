#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

/// The bitmap resource of a library item's frame, and its side in pixels.
inline constexpr UINT IDB_LIBRARY_ITEM_FRAME = 257;
inline constexpr int kLibraryItemFrameSide = 29;

/// A new 29 x 29 bitmap of the library item frame, on which an item's figure is drawn.
HBITMAP CreateLibraryItemFrame();
