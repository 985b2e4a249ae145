#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"

#include <tiffio.h>

#include <cstdio>
#include <string>

/// Opens libtiff on an open stream through client procedures (mode "r" or "w"). libtiff's
/// warnings and errors are silent, and no single allocation of libtiff may exceed what the
/// largest picture needs. The stream stays open when the TIFF handle is closed. None when the
/// stream holds no TIFF header (reading) or cannot be written.
[[nodiscard]] TIFF* OpenTiffOnFile(std::FILE* file, const char* name, const char* mode);

/// Reads the first picture of a TIFF file. Greyscale and palette pictures of 1, 4 or 8 bits in
/// strips give a DIB of that depth with its colour table (WhiteIsZero as an inverted ramp);
/// every other picture libtiff can render (RGB, YCbCr, CMYK, LogLuv, tiles, other depths, planar
/// data) gives 24 bits, with alpha composed over white. A size beyond the picture limit
/// (picture_limit.h) is refused before anything is allocated for the picture. Returns a fixed
/// packed DIB that the caller frees with GlobalFree, or 0, with the reason in `message` when
/// given. The caller closes the stream.
[[nodiscard]] HGLOBAL ReadTiffFile(std::FILE* file, std::string* message = nullptr);

/// Writes a packed DIB of 1, 4, 8, 24 or 32 bits as a TIFF file: 24 and 32 bits as RGB with
/// PackBits, colour tables that are exactly a grey ramp as greyscale (two-colour black and white
/// pictures with CCITT Group 4), other tables as a palette. FALSE for other depths and when a
/// write fails. The caller closes the stream.
[[nodiscard]] BOOL WriteTiffFile(const BITMAPINFOHEADER* dib, std::FILE* file);
