#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"

#include <cstdio>
#include <string>

/// Reads a PNG file from the stream's current position into a fixed packed DIB: greyscale
/// pictures of 1 bit give 1 bit, other greyscale ones 8 bits, both with a grey colour table;
/// palette pictures give 1 or 8 bits with the palette; colour pictures 24 bits. 16-bit samples
/// are cut to 8 bits, alpha is composed over the file's background colour or white, and a
/// gAMA chunk is honoured for a display gamma of 2.2. Returns 0 for anything else or a damaged
/// file. A size beyond the picture limit (picture_limit.h) is refused before anything is
/// allocated for the picture, with the reason in `message` when given. The caller frees the DIB
/// with GlobalFree and closes the stream.
[[nodiscard]] HGLOBAL ReadPngFile(std::FILE* file, std::string* message = nullptr);

/// Writes a packed DIB of 1, 4, 8 or 24 bits as PNG: colour tables that are exactly the grey
/// ramp of their depth (or white-then-black for 1 bit) as greyscale, other tables as palette,
/// 24 bits as RGB; the resolution goes into a pHYs chunk. FALSE for other depths and when a
/// write fails. The caller closes the stream.
[[nodiscard]] BOOL WritePngFile(const BITMAPINFOHEADER* dib, std::FILE* file);
