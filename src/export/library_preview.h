#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

#include <memory>

class CBitmap;
class CDrawing;
class CFigure;
class CPage;

/// The bitmap resource of a library item's frame, and its side in pixels.
inline constexpr UINT IDB_LIBRARY_ITEM_FRAME = 257;
inline constexpr int kLibraryItemFrameSide = 29;

/// A new 29 x 29 bitmap of the library item frame, on which an item's figure is drawn.
HBITMAP CreateLibraryItemFrame();

/// The icon of a library item: the figure drawn over a new item frame into a 20-pixel square 4
/// pixels from the corner, in its proportions (a side of no size counts as one document unit),
/// with the drawing's colours and the page's settings. None when no bitmap can be made.
std::unique_ptr<CBitmap> RenderLibraryIcon(CFigure& figure, CDrawing* drawing, CPage* page);
