#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

/// The picture a library item takes when it is added without one: 29 x 29 pixels.
inline constexpr UINT IDB_LIBRARY_ITEM = 211;

/// The small picture on a library's tab, `size` pixels square, on black (its transparent
/// colour); the caller deletes the bitmap.
[[nodiscard]] HBITMAP MakeLibraryTabIcon(int size);
/// The small picture before each item name in the library bar's text view, as above.
[[nodiscard]] HBITMAP MakeLibraryItemIcon(int size);
/// Makes bitmap IDB_LIBRARY_ITEM known to the framework.
void RegisterLibraryPictures();
