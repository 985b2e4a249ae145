#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_types.h"

#include <vector>

class CDC;

// Device-independent bitmaps and the bitmaps of device contexts. A DIB is a BITMAPINFO (a
// header of at least 40 bytes, then BI_BITFIELDS masks or the colour table) and rows padded to
// 4 bytes, bottom row first for a positive height and top row first for a negative one. DIBs of
// 1, 4, 8, 16, 24 and 32 bits, BI_RGB or BI_BITFIELDS (16 and 32 bits) are read; RLE is not.
// The colour table holds RGBQUADs (DIB_RGB_COLORS) or 16-bit indexes into the device context's
// selected palette (DIB_PAL_COLORS).

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

/// A 32-bit DIB section, BI_RGB or BI_BITFIELDS with the masks 0xFF0000, 0xFF00 and 0xFF. Its
/// pixels are at *bits for the bitmap's whole life, in the DIB's row order, blue first; drawing
/// into it writes 0 in each pixel's fourth byte. Other formats are not offered: 0, and *bits
/// null.
HBITMAP CreateDIBSection(CDC* dc, const BITMAPINFO* info, UINT usage, void** bits,
                         void* section = nullptr, DWORD offset = 0);

/// A bitmap in the device context's format (32 bits, or monochrome for a memory device context
/// holding a monochrome bitmap) of the header's size; with CBM_INIT its pixels come from the DIB
/// `bits` described by `info`. 0 for an unreadable header.
HBITMAP CreateDIBitmap(CDC* dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

/// The bitmap's pixels as a DIB, in two passes. Without bits: a header whose bit count is 0 is
/// filled with the bitmap's own format; otherwise biSizeImage and the colour table (or the
/// masks) are completed for the asked bit count (1, 4, 8, 16, 24 or 32). With bits: `lines`
/// scan lines from `start` (counted in the DIB's row order) are written. The header's width and
/// height are set to the bitmap's, keeping the sign of the height. Below 16 bits the colours are
/// the selected palette's when one other than the default is selected; otherwise black and
/// white for 1 bit, the 16 standard colours for 4 bits, and for 8 bits the 20 static colours
/// with a 6 x 6 x 6 colour cube and a grey ramp; each pixel takes the nearest colour. Returns the
/// scan lines written (the bitmap's height in the first pass); 0 on failure.
int GetDIBits(CDC* dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

/// Writes `lines` scan lines from `start` of the DIB into the bitmap; returns the lines written.
int SetDIBits(CDC* dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);

/// The device context's calls of the same names (see CDC).
int SetDIBitsToDevice(CDC* dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
int StretchDIBits(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);

/// A new 32-bit bitmap holding the DIB's scan lines [start, start + lines) at their places (the
/// other rows black); 0 for an unreadable DIB. `palette` gives the colours of DIB_PAL_COLORS.
HBITMAP CreateBitmapFromDib(const BITMAPINFO* info, const void* bits, UINT usage, HPALETTE palette,
                            UINT start, UINT lines);

/// The colour table GetDIBits uses for a bit count of 1, 4 or 8 without a palette of the
/// caller's, as RGBQUADs.
std::vector<RGBQUAD> GetDefaultDibColors(int bitCount);
