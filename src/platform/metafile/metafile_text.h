#pragma once

#include "platform/gdi/gdi_types.h"

// Text of metafile records as the players draw it: the font stretched with the picture.

/// The lfWidth that draws the font (its height in device pixels, its lfWidth in logical units)
/// under a mapping that scales x by scaleX and y by scaleY: the given width scaled by scaleX, or,
/// for the face's own width (0), that width stretched by scaleX / scaleY. 0 when the stretch
/// changes no character's rounded average width.
LONG StretchedFontWidth(const LOGFONT& font, double scaleX, double scaleY);
