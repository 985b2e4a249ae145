#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/memory/global_memory.h"

#include <string>

class CPalette;

// Packed DIBs to and from device bitmaps, their palettes and .bmp files.

/// The bytes of a header's colour table: the colour count (DibNumColors) times 4 for a 40-byte
/// header, times 3 for an old 12-byte core header; 0 for no header.
UINT PaletteSize(const BITMAPINFOHEADER* header);

/// biClrUsed when a 40-byte header has it; otherwise 2, 16 or 256 for 1, 4 or 8 bits, else 0.
/// A 12-byte core header counts by its bit count.
UINT DibNumColors(const BITMAPINFOHEADER* header);

/// A device bitmap for the screen from a packed DIB (BI_RGB, or BI_BITFIELDS with 16 and 32
/// bits). 0 for no block, a header this code cannot read, a block too small for the header,
/// colour table and rows it describes, or a picture beyond the size limit (picture_limit.h;
/// the blocks come from documents, libraries and the clipboard), whose refusal goes to
/// `message` when given.
[[nodiscard]] HBITMAP DibToBitmap(HGLOBAL dib, std::string* message = nullptr);

/// A movable packed DIB of the bitmap's own depth, normalised to 1, 4, 8 or 32 bits; below 16
/// bits the colours are those of the palette (0: the default palette). 0 on failure.
[[nodiscard]] HGLOBAL BitmapToDib(HBITMAP bitmap, HPALETTE palette);

/// The same at the given depth (1, 4, 8, 16, 24 or 32; 0: the bitmap's own, not normalised).
/// The block is exactly header, colour table and rows long.
[[nodiscard]] HGLOBAL BitmapToDibEx(HBITMAP bitmap, int bitCount, HPALETTE palette);

/// Reads a .bmp file into a fixed packed DIB. Files that do not start with "BM" are refused, and
/// so is every file whose offsets, sizes, bit count or colour table do not fit its length. With
/// a palette object, a DIB of up to 256 colours also gives its palette (any palette the object
/// held is deleted first). FALSE, with `dib` 0 and nothing allocated, on failure; the reader's
/// reason (a picture beyond the size limit among them) goes to `message` when given.
[[nodiscard]] BOOL ReadBmpFileToDib(const std::string& path, HGLOBAL& dib, CPalette* palette,
                                    std::string* message = nullptr);

/// Writes the whole block as a .bmp file: "BM", the file size (block size + 14), the data
/// offset just after the colour table, then the block. The file is replaced only after a
/// complete write. FALSE for no block, a block that is no readable packed DIB, or a failed write.
[[nodiscard]] BOOL WriteDibToBmpFile(const std::string& path, HGLOBAL dib);

/// The palette of a DIB of up to 256 colours: one entry per colour-table entry, flags 0, made
/// into the palette object. FALSE when the DIB has no colour table or more than 256 colours,
/// or the object already holds a palette.
BOOL CreatePaletteFromDib(const BITMAPINFOHEADER* header, CPalette& palette);
