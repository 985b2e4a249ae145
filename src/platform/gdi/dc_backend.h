#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/region.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct CBitmapObject;

// What a device context asks of the device it draws on. The device context does the geometry
// (shapes become regions to fill and thin lines, text becomes a coverage mask) and resolves its
// drawing objects; a device only puts pixels: a raster device into a bitmap, later a printer or
// a metafile in their own ways. Coordinates are device pixels.

/// How an area is painted: one colour, or an 8 x 8 tile repeated from the brush origin, whose
/// pixels are painted where their bit in `opaque` is set (bit y * 8 + x) and left alone elsewhere
/// (the gaps of a hatched brush in TRANSPARENT mode).
struct CFillSpec {
    enum class Kind { Solid, Tile };

    Kind kind = Kind::Solid;
    COLORREF color = 0;
    std::array<COLORREF, 64> tile{};
    std::uint64_t opaque = ~std::uint64_t{0};
    POINT origin{};

    COLORREF GetColorAt(int x, int y, bool& painted) const
    {
        if (kind == Kind::Solid) {
            painted = true;
            return color;
        }
        const auto index = static_cast<unsigned>(((y - origin.y) & 7) * 8 + ((x - origin.x) & 7));
        painted = ((opaque >> index) & 1u) != 0;
        return tile[index];
    }
};

/// A one-pixel line. Styled pens draw their pattern from `phase` on and hand it on; the gaps
/// take the background colour when `opaqueGaps` is set.
struct CThinLineSpec {
    COLORREF color = 0;
    UINT style = PS_SOLID;
    bool opaqueGaps = false;
    COLORREF gapColor = 0;
    int rop2 = 13; // R2_COPYPEN
};

/// Pixels covered by something drawn (text), as one byte per pixel of `bounds`, non-zero where
/// covered, rows from the top.
struct CCoverageMask {
    RECT bounds{};
    std::vector<BYTE> covered;
    RECT ink{}; // the smallest rectangle in bounds holding every covered pixel; empty if none

    bool IsCovered(int x, int y) const
    {
        const auto width = static_cast<std::size_t>(bounds.right - bounds.left);
        return covered[static_cast<std::size_t>(y - bounds.top) * width +
                       static_cast<std::size_t>(x - bounds.left)] != 0;
    }
};

/// A blit: destination rectangle, the source's rectangle (the same size for BitBlt), the raster
/// operation, the destination's brush and colours (for patterns and monochrome sources), the
/// source's background colour (for colour sources into monochrome destinations).
struct CBlitSpec {
    RECT dest{};
    RECT source{};
    DWORD rop = 0;
    const CBitmapObject* sourceBitmap = nullptr;
    COLORREF sourceBkColor = 0;
    const CFillSpec* pattern = nullptr;
    COLORREF destTextColor = 0;
    COLORREF destBkColor = 0;
    // ---- stretch modes
    int stretchMode = 1; // how shrinking drops source pixels: BLACKONWHITE ... HALFTONE
};

class CDCBackend {
public:
    CDCBackend() = default;
    CDCBackend(const CDCBackend&) = delete;
    CDCBackend& operator=(const CDCBackend&) = delete;
    virtual ~CDCBackend() = default;

    virtual int GetDeviceCaps(int index) const = 0;
    /// The pixels that exist: the target bitmap, the page, or the screen.
    virtual RECT GetDeviceBounds() const = 0;
    /// Memory devices draw into a bitmap selected by the device context.
    virtual bool IsMemoryDevice() const { return false; }
    virtual void SetTargetBitmap(HBITMAP /*bitmap*/) {}
    /// The bitmap drawn into, for blits from this device; nullptr when it has none.
    virtual const CBitmapObject* GetTargetBitmap() const { return nullptr; }

    virtual void FillRegion(const CRegion& area, const CFillSpec& fill, int rop2,
                            const CRegion* clip) = 0;
    /// Whether, for the call being carried out, the device takes no more than the bounding box
    /// of each area given to FillRegion (it records the call as made and only measures what it
    /// covers): the device context may then give each area as the one rectangle of its box.
    virtual bool MeasuresBoxesOnly() const { return false; }
    /// FillRegion of the rectangle's pixels [left, right) x [top, bottom) (not empty, inside
    /// the device's bounds): a device may fill it so without making a region.
    virtual void FillRectangle(const RECT& rect, const CFillSpec& fill, int rop2,
                               const CRegion* clip)
    {
        FillRegion(CRegion::FromRect(rect), fill, rop2, clip);
    }
    /// A line from `from` to `to` without the pixel at `to`.
    virtual void DrawThinLine(POINT from, POINT to, const CThinLineSpec& line, int& phase,
                              const CRegion* clip) = 0;
    /// The lines from each point to the next, each without its last pixel, the pattern phase
    /// running on from one to the next: DrawThinLine for each pair in turn.
    virtual void DrawThinLines(std::span<const POINT> points, const CThinLineSpec& line, int& phase,
                               const CRegion* clip)
    {
        for (std::size_t i = 1; i < points.size(); ++i)
            DrawThinLine(points[i - 1], points[i], line, phase, clip);
    }
    virtual void FillMask(const CCoverageMask& mask, COLORREF color, const CRegion* clip) = 0;
    virtual BOOL Blit(const CBlitSpec& blit, const CRegion* clip) = 0;
    /// The same-size blit of `mask` at `maskAt` with SRCAND, then of `image` at `imageAt` with
    /// SRCPAINT, into `dest` (not empty, not mirrored), in one pass; false when the device does
    /// not do it so, and the two blits are to be made instead.
    virtual bool BlitMaskThenImage(const RECT& /*dest*/, const CBitmapObject& /*mask*/,
                                   POINT /*maskAt*/, const CBitmapObject& /*image*/,
                                   POINT /*imageAt*/, const CRegion* /*clip*/)
    {
        return false;
    }
    virtual COLORREF GetPixel(int x, int y) const = 0;
    virtual COLORREF SetPixel(int x, int y, COLORREF color, const CRegion* clip) = 0;
    /// The pixels of the area are about to be drawn: a device that keeps them in memory may
    /// ask for them in the cache without waiting. Changes nothing that can be seen.
    virtual void PrefetchArea(const RECT& /*area*/) {}
};
