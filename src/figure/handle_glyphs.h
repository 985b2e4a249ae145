#pragma once

class CDrawContext;

// The marks of selected figures, drawn from the handle glyph sheet that the view selects into
// the drawing context's glyph surface. Each operation draws one row of the sheet: the 16 x 16
// cell of the given colour column (1 green, 2 cyan, 3 grey, 4 red, 5 magenta) masked by the
// row's column 0 and centred on the device point (x, y). Nothing is drawn without a context, a
// device context on its surface or a sheet on its glyph surface.

inline constexpr int kGlyphCellSize = 16;

/// The colour columns of the sheet.
struct GlyphColumn {
    static constexpr int Green = 1;
    static constexpr int Cyan = 2;
    static constexpr int Grey = 3;
    static constexpr int Red = 4;
    static constexpr int Magenta = 5;
};

void DrawGlyph0(int x, int y, CDrawContext* context, int column);   // small filled square
void DrawGlyph16(int x, int y, CDrawContext* context, int column);  // square with a dotted face
void DrawGlyph32(int x, int y, CDrawContext* context, int column);  // square with a plus
void DrawGlyph48(int x, int y, CDrawContext* context, int column);  // diamond
void DrawGlyph64(int x, int y, CDrawContext* context, int column);  // large disc
void DrawGlyph80(int x, int y, CDrawContext* context, int column);  // disc with a cross
void DrawGlyph96(int x, int y, CDrawContext* context, int column);  // small hollow square
void DrawGlyph112(int x, int y, CDrawContext* context, int column); // ring with a plus
/// The padlock, which the sheet holds in column 1 only.
void DrawGlyph128(int x, int y, CDrawContext* context);
void DrawGlyph144(int x, int y, CDrawContext* context, int column); // chequered square
void DrawGlyph176(int x, int y, CDrawContext* context, int column); // large framed square
void DrawGlyph224(int x, int y, CDrawContext* context, int column); // cross
