#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"

#include <cstdio>
#include <string>

/// Reads a Targa file from the stream's current position: colour-mapped pictures (types 1
/// and 9) and greyscale ones (3 and 11) give an 8-bit DIB with the colour table, true-colour
/// pictures of 15, 16, 24 or 32 bits (types 2 and 10) a 24-bit DIB (alpha is dropped). The ID
/// field is skipped, colour maps of 15-, 16-, 24- and 32-bit entries are read, and the origin
/// bits of the descriptor place the rows and columns. A size beyond the picture limit
/// (picture_limit.h) is refused before anything is allocated for the picture. Returns a fixed
/// packed DIB that the caller frees with GlobalFree, or 0 for a file that cannot be read, with
/// the reason in `message` when given. The caller closes the stream.
[[nodiscard]] HGLOBAL ReadTgaFile(std::FILE* file, std::string* message = nullptr);

/// Writes a packed DIB as an uncompressed Targa file with rows bottom-up: 1-, 4- and 8-bit
/// DIBs as colour-mapped pictures of one byte per pixel with 24-bit map entries, 16-, 24- and
/// 32-bit ones as true colour (32 bits with an opaque alpha byte). FALSE when the DIB cannot be
/// written or a write fails. The caller closes the stream.
[[nodiscard]] BOOL WriteTgaFile(const BITMAPINFOHEADER* dib, std::FILE* file);
