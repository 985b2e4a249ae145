#pragma once

#include "platform/gdi/gdi_types.h"

/// The splash picture (bitmap 101): the program's name and version on its colours.
inline constexpr UINT IDB_SPLASH = 101;

/// A new splash picture; 0 when it cannot be made.
HBITMAP MakeSplashPicture();
