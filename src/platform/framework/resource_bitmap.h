#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

/// Makes a new bitmap of a resource; 0 when it cannot be made.
using CBitmapResourceFactory = HBITMAP (*)();

/// Makes the bitmap resource `id` known: loading it calls the factory. A second registration of
/// the same id replaces the first; a null factory removes it. Returns the factory registered
/// before (null when none), so that a test can put it back.
CBitmapResourceFactory RegisterBitmapResource(UINT id, CBitmapResourceFactory factory);

/// A new bitmap of the resource `id`, which the caller deletes; 0 when the id is unknown or the
/// bitmap cannot be made.
[[nodiscard]] HBITMAP LoadBitmapResource(UINT id);
