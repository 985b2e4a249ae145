/*
 * Draws selection marks by copying cells of a glyph sheet to a device surface. Each public
 * function fixes one pixel row of the sheet and passes the caller's position and colour column to
 * one shared helper, which does the checks and the masked copy.
 */
#include "figure/handle_glyphs.h"

#include "render/gdi_surface.h"
#include "view/draw_context.h"

namespace {

// The column is a cell index but the row is already a pixel offset, so only the column is scaled:
// column 4 with row 32 reads from (64, 32).
void DrawGlyphRow(int x, int y, CDrawContext* context, int column, int row)
{
    if (!context)
        return;
    CGdiSurface* surface = context->GetSurface();
    CGdiSurface* sheet = context->GetGlyphSurface();
    if (!surface || !surface->GetDC() || !sheet->GetDC())
        return;
    // Half a cell is 8, so x = 100 covers pixels 92 to 107.
    constexpr int half = kGlyphCellSize / 2;
    // The mask comes from column 0 of the same row, so a colour column starts at 1.
    surface->MaskBlt(x - half, y - half, kGlyphCellSize, kGlyphCellSize, sheet,
                     column * kGlyphCellSize, row, sheet, 0, row);
}

} // namespace

void DrawGlyph0(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 0);
}

void DrawGlyph16(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 16);
}

void DrawGlyph32(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 32);
}

void DrawGlyph48(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 48);
}

void DrawGlyph64(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 64);
}

void DrawGlyph80(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 80);
}

void DrawGlyph96(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 96);
}

void DrawGlyph112(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 112);
}

// With no column to choose, the source cell is fixed at (16, 128).
void DrawGlyph128(int x, int y, CDrawContext* context)
{
    DrawGlyphRow(x, y, context, GlyphColumn::Green, 128);
}

void DrawGlyph144(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 144);
}

void DrawGlyph176(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 176);
}

// The lowest row used here, so the sheet must be at least 240 pixels high.
void DrawGlyph224(int x, int y, CDrawContext* context, int column)
{
    DrawGlyphRow(x, y, context, column, 224);
}
