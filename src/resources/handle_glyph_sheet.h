#pragma once

#include "platform/gdi/gdi_types.h"

/// The resource number of the handle glyph sheet.
inline constexpr UINT IDB_HANDLE_GLYPHS = 136;

inline constexpr int kGlyphSheetWidth = 96;
inline constexpr int kGlyphSheetHeight = 256;

/// A new bitmap of the handle glyph sheet: 96 x 256 pixels in cells of 16 x 16, six columns by
/// sixteen rows. Column 0 of a row is its mask (white where the screen shows through, black
/// under the shape); columns 1 to 5 hold the shape on black in green, cyan, grey, red and
/// magenta. The rows at y 0 (small filled square), 16 (square with a dotted face), 32 (square
/// with a plus), 48 (diamond), 64 (large disc), 80 (disc with a cross), 96 (small hollow
/// square), 112 (ring with a plus), 128 (padlock, column 1 only), 144 (chequered square), 176
/// (large framed square) and 224 (cross) hold shapes; the others are empty. Each shape is
/// centred on the cell's pixel (8, 8). The caller deletes the bitmap; 0 when it cannot be made.
[[nodiscard]] HBITMAP CreateHandleGlyphSheet();
