#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_types.h"

#include <vector>

class CDC;
struct CBitmapObject;

// Device-independent bitmaps and the bitmaps of device contexts. A DIB is a BITMAPINFO (a
// header of at least 40 bytes, then BI_BITFIELDS masks or the colour table) and rows padded to
// 4 bytes, bottom row first for a positive height and top row first for a negative one. DIBs of
// 1, 4, 8, 16, 24 and 32 bits, BI_RGB or BI_BITFIELDS (16 and 32 bits) are read; RLE is not.
// The colour table holds RGBQUADs (DIB_RGB_COLORS) or 16-bit indexes into the device context's
// selected palette (DIB_PAL_COLORS).

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

/// What GetObject reports of a DIB section given room for it: the bitmap, the section's header
/// (its own bit count, compression and row order), and for more than 8 bits its colour masks.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {};
    void* dshSection = nullptr;
    DWORD dsOffset = 0;
};

/// A DIB section of 1, 4, 8, 16, 24 or 32 bits, BI_RGB (16 bits: 5-5-5) or BI_BITFIELDS (16
/// and 32 bits), bottom-up or top-down. *bits points at its pixels in the DIB's own layout for
/// the bitmap's whole life: rows padded to 4 bytes in the header's order, indexes into the given
/// colour table (RGBQUADs, or with DIB_PAL_COLORS indexes into the device context's palette) up
/// to 8 bits, masked values above. What the program writes there is what the device contexts
/// read; what they draw reaches the bytes when a GDI call next reads the bitmap or GdiFlush is
/// called (up to 8 bits as the nearest colour of the table, above with each channel cut to its
/// mask's bits). 32 bits with the masks 0xFF0000, 0xFF00 and 0xFF are the working pixels
/// themselves, blue first, drawing writing 0 in the fourth byte. An unreadable header (a bit
/// count or compression not listed, a width not positive, a height 0, more colours than the
/// bit count holds, masks that are empty, overlap or have gaps, too many pixels) or a short of
/// memory gives 0, and *bits null. A file mapping is not taken: `section` must be null.
HBITMAP CreateDIBSection(CDC* dc, const BITMAPINFO* info, UINT usage, void** bits,
                         void* section = nullptr, DWORD offset = 0);

/// Brings what device contexts drew on DIB sections into the sections' bytes. TRUE.
BOOL GdiFlush();

/// GetObject for a DIB section: a DIBSECTION when byteCount leaves room for one, else as much of
/// its BITMAP as fits; without a buffer the size of a DIBSECTION.
int GetDibSectionDescription(const CBitmapObject& bitmap, int byteCount, void* buffer);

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
/// with a 6 x 6 x 6 colour cube and a grey ramp; each pixel takes the nearest colour. A DIB
/// section tells its own format in the first pass; asked for its own bit count (with
/// DIB_RGB_COLORS below 16 bits, its own masks or the default ones of BI_RGB above) it gives its
/// colour table or masks and its bytes as they are. Returns the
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
