#pragma once

#include "platform/gdi/gdi_types.h"

#include <string>
#include <string_view>

class CDC;

// Text of metafile records as the players draw it: the font stretched with the picture, and
// the characters of symbol fonts.

/// True for a font named "Symbol", in any case.
bool IsSymbolFace(const LOGFONT& font);

/// The characters the bytes stand for in the Symbol font's encoding: 0x20-0xFE become the
/// Greek letters, mathematical signs, arrows and bracket pieces of that font; the bytes it
/// leaves undefined keep their Latin-1 characters.
std::u16string SymbolToUnicode(std::string_view bytes);

/// The Symbol-encoding bytes of UTF-16 text of a record: U+F020-U+F0FF (the form symbol fonts'
/// character maps use) and U+0000-U+00FF give their low byte; other units are converted in the
/// font's character set.
std::string SymbolBytes(std::u16string_view units, BYTE charset);

/// The lfWidth that draws the font (its height in device pixels, its lfWidth in logical units)
/// under a mapping that scales x by scaleX and y by scaleY: the given width scaled by scaleX, or,
/// for the face's own width (0), that width stretched by scaleX / scaleY. 0 when the stretch
/// changes no character's rounded average width.
LONG StretchedFontWidth(const LOGFONT& font, double scaleX, double scaleY);

/// Draws UTF-16 text as CDC::TextOut draws bytes: with the selected font, placed by the text
/// alignment, on the background of OPAQUE mode, moving the current position for TA_UPDATECP.
void DrawTextCharacters(CDC& dc, int x, int y, std::u16string_view units);

/// Draws the bytes as CDC::TextOut does. Text in a Symbol font shows the characters of the
/// Symbol encoding: in the installed face of that encoding when there is one, else as the
/// characters SymbolToUnicode gives. Into a metafile it is recorded as it is, for its player.
void DrawMetafileText(CDC& dc, int x, int y, std::string_view bytes);
