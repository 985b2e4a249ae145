#pragma once

#include "platform/gdi/dc_backend.h"
#include "platform/gdi/gdi_types.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Fonts as the device contexts measure and draw them, at 96 dots per inch. A LOGFONT resolves
// to an installed face: "Arial", "Times New Roman" and "Courier New" (and the other common
// Windows faces) to their Liberation metric twins, an unknown face to the Liberation face of its
// pitch and family. Measures follow the Windows rules for TrueType fonts from the face's own
// tables: the em height is -lfHeight (a positive lfHeight is the cell height), the cell height is
// the rounded sum of the Windows ascent and descent, the descent is rounded on its own and the
// ascent is the rest; characters advance by their design widths rounded to whole pixels, so the
// extent of a text is the sum of its characters' advances (no kerning). A non-zero lfWidth (its
// sign ignored) stretches the glyphs and their advances sideways until tmAveCharWidth is lfWidth.

/// The face the font resolves to, for instance "Liberation Sans" for "Arial".
std::string GetResolvedFaceName(const LOGFONT& logFont);

TEXTMETRIC GetFontTextMetrics(const LOGFONT& logFont);

/// The advance of each UTF-16 unit of the text, in pixels.
std::vector<int> GetTextAdvances(const LOGFONT& logFont, std::u16string_view text);

/// The glyphs of the text drawn as coverage. The text's cell starts at `cellOffset` from the
/// reference point in the text's own frame (0, 0 puts the cell's top-left corner there), and
/// the frame turns counter-clockwise about the reference point by the font's escapement. Only
/// pixels inside `limit` are produced.
CCoverageMask RenderTextMask(const LOGFONT& logFont, std::u16string_view text, POINT reference,
                             POINT cellOffset, const RECT& limit);

/// Drops the glyph masks RenderTextMask keeps of level texts it drew, to be drawn again.
void ForgetTextMasks();

/// How many glyph masks RenderTextMask keeps.
std::size_t GetTextMaskCount();

/// The four corners of the text's cell (width × the font's height) placed as RenderTextMask
/// places it, in order around the cell.
std::vector<POINT> GetTextCellCorners(const LOGFONT& logFont, int width, POINT reference,
                                      POINT cellOffset);
