#pragma once

#include "core/geometric_types.h"
#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/memory/global_memory.h"

#include <cstddef>
#include <optional>
#include <vector>

class CDC;

// Scaling, mirroring and turning the pixels of a packed DIB for raster pictures. Both work by
// inverse mapping: every output pixel takes the nearest source pixel, found in 8.8 fixed point
// (256 steps per pixel), without filtering. Sources are bottom-up DIBs, BI_RGB or BI_BITFIELDS;
// pixels are copied for 1, 4, 8, 16, 24 and 32 bits, indexed pixels as indexes. Pixel positions
// are (column from the left, row in storage order): row 0 is the bottom row of the picture.

/// Which of the source's axes are mirrored: FlipX mirrors the columns, FlipY the rows.
enum class DibMirror { None, Rows, Columns, Both };

/// The mirror of a picture whose effective flips are sx and sy (1 or -1).
[[nodiscard]] DibMirror MirrorOfFlips(int sx, int sy);

/// The output of the pixel work in the source's own format: the source's header rewritten to
/// the output size (width, height, image size), its colour table and masks unchanged, and the
/// rows, bottom first, padded to 4 bytes. `covered` holds one byte per output pixel (row-major
/// in storage order): 1 where the pixel took a source pixel, 0 where it keeps the background.
struct CDibPixels {
    LONG width = 0;
    LONG height = 0;
    int bitCount = 0;
    std::size_t pitch = 0;
    std::vector<BYTE> info; // header, then masks and colour table as the source has them
    std::vector<BYTE> bits;
    std::vector<BYTE> covered;

    const BITMAPINFOHEADER& GetHeader() const
    {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    }
    const BYTE* GetRow(LONG row) const
    {
        return bits.data() + static_cast<std::size_t>(row) * pitch;
    }
    bool IsCovered(LONG column, LONG row) const
    {
        return covered[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(column)] != 0;
    }
};

/// The source scaled to size.cx × size.cy pixels. None for a top-down or compressed source, a
/// block too small for what its header describes, or a size that is not positive or too large.
[[nodiscard]] std::optional<CDibPixels> ScaleDibPixels(HGLOBAL dib, SIZE size, DibMirror mirror);

/// The source stretched to size (device pixels, doubles) and turned by the angle (radians,
/// counter-clockwise in the picture's own axes, columns to the right and rows upward) about its
/// (0, 0) corner, which lands at (-minX, -minY) of the output. `size` receives the output's
/// size. None as for ScaleDibPixels, and for a size that is not finite and positive.
[[nodiscard]] std::optional<CDibPixels> RotateDibPixels(HGLOBAL dib, float angle, CDPoint& size,
                                                        DibMirror mirror);

/// The point turned by the angle: c = cos, s = sin in single precision; x' = trunc(c·x − s·y +
/// 0.5), y' = trunc(s·x + c·y + 0.5), truncated toward zero. Answers out.
POINT* RotatePoint(POINT* out, const CDPoint* p, float angle);

/// A bitmap of size->cx × size->cy pixels showing the scaled, mirrored source (see
/// ScaleDibPixels); pixels of a depth that is not copied stay black. The block is not changed.
/// 0 when the source is refused or the bitmap cannot be made.
[[nodiscard]] HBITMAP ScaleDib(CDC* dc, HGLOBAL dib, const SIZE* size,
                               DibMirror mirror = DibMirror::None);

/// A bitmap showing the stretched, turned, mirrored source (see RotateDibPixels); `size` holds on
/// entry the unturned size in device pixels and receives the bitmap's size. The pixels the
/// picture does not cover show the device's pixels at (left, top) when fromDevice is set (a
/// memory device context's bitmap; other devices give white), else white. 0 when the source is
/// refused or the bitmap cannot be made.
[[nodiscard]] HBITMAP RotateDib(CDC* dc, HGLOBAL dib, float angle, CDPoint* size, int left, int top,
                                BOOL fromDevice, DibMirror mirror = DibMirror::None);
