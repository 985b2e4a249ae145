#pragma once

#include "platform/win_types.h"

#include <array>

/// The 256 DXF colours by colour number (0 BYBLOCK is black, 7 white, 250 to 255 greys), which
/// the DXF reader and writer share and picture insertion copies into a drawing's colour table.
extern std::array<COLORREF, 256> AciPalette;

/// Fills AciPalette with the DXF colours.
void FillAciPalette();
