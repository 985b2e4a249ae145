#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"

#include <cstdio>
#include <string>

// The .bmp file operations of the raster image classes, and the DIB block those classes keep.

/// Reads a .bmp file, or a bare DIB without file header, from the stream's position into a
/// packed DIB with rows bottom-up: headers of 12 (OS/2), 40, 52, 56, 64, 108 and 124 bytes;
/// 1, 4, 8, 16, 24 and 32 bits; run-length data (BI_RLE8, BI_RLE4) is decoded and bit-field
/// pixels whose masks differ from the plain layout become 24 bits. The rows start at the file
/// header's data offset when it has one. Every size, count and offset is checked against the
/// file, and the size against the picture limit (picture_limit.h) before anything is allocated
/// for the picture; 0 for a file that cannot be read, with the reason in `message` when given.
/// The caller frees the block.
[[nodiscard]] HGLOBAL ReadDibStream(std::FILE* file, std::string* message = nullptr);
[[nodiscard]] HGLOBAL ReadDibFile(const std::string& path, std::string* message = nullptr);

/// Writes a packed DIB as a .bmp file: the 14-byte file header ("BM", the file size, the data
/// offset just after the colour table), then header, colour table and rows. FALSE when a write
/// fails; the file is replaced only after a complete write.
[[nodiscard]] bool WriteDibStream(const BITMAPINFOHEADER* dib, std::FILE* file);
[[nodiscard]] BOOL WriteDibFile(const std::string& path, const BITMAPINFOHEADER* dib);

/// The DIB of a new raster image: a zero-filled movable block of stride × height + 1064 bytes
/// (room for the header and 256 colours), biSizeImage = stride × height, biClrUsed 16 for 4 bits
/// and 256 for 8 bits, the colour table filled with the 16 standard VGA colours repeated (black
/// and white for 1 bit). 0 when the size is not allowed or memory is short.
[[nodiscard]] HGLOBAL CreateDib(int bitCount, int width, int height);
