#include "platform/gdi/raster_backend.h"

#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/rop.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kScreenDotsPerInch = 96;
constexpr DWORD kWhitePixel = 0x00FFFFFF;

// A colour on a monochrome bitmap: white when it is at least half bright.
DWORD ToMonoPixel(DWORD pixel)
{
    const unsigned sum = ((pixel >> 16) & 0xFFu) + ((pixel >> 8) & 0xFFu) + (pixel & 0xFFu);
    return sum >= 384 ? kWhitePixel : 0;
}

DWORD DevicePixel(const CBitmapObject& target, COLORREF color)
{
    const DWORD pixel = ColorRefToPixel(color & 0x00FFFFFF);
    return target.IsMono() ? ToMonoPixel(pixel) : pixel;
}

RECT BoundsOf(const CBitmapObject& bitmap)
{
    return {0, 0, bitmap.width, bitmap.height};
}

bool IsInside(const CBitmapObject& bitmap, std::int64_t x, std::int64_t y)
{
    return x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height;
}

bool IsVisible(const CBitmapObject& bitmap, const CRegion* clip, std::int64_t x, std::int64_t y)
{
    return IsInside(bitmap, x, y) &&
           (!clip || clip->Contains(static_cast<int>(x), static_cast<int>(y)));
}

// Whether `area` and the clip are one rectangle each, the commonest fill.
bool IsOneRectangle(const CRegion& area, const CRegion* clip)
{
    return area.GetRectCount() == 1 && (!clip || clip->GetRectCount() == 1);
}

// One rectangle meeting one rectangle (IsOneRectangle) and the bitmap: no region to build.
RECT OneVisibleRect(const CRegion& area, const CBitmapObject& target, const CRegion* clip)
{
    RECT visible = area.GetBox();
    const RECT bounds = BoundsOf(target);
    const RECT limit = clip ? clip->GetBox() : bounds;
    visible.left = std::max({visible.left, bounds.left, limit.left});
    visible.top = std::max({visible.top, bounds.top, limit.top});
    visible.right = std::min({visible.right, bounds.right, limit.right});
    visible.bottom = std::min({visible.bottom, bounds.bottom, limit.bottom});
    return visible;
}

// The part of `area` inside the bitmap and the clip region, as rectangles.
std::vector<RECT> VisibleRects(const CRegion& area, const CBitmapObject& target,
                               const CRegion* clip)
{
    if (IsOneRectangle(area, clip)) {
        const RECT visible = OneVisibleRect(area, target, clip);
        if (visible.left >= visible.right || visible.top >= visible.bottom)
            return {};
        return {visible};
    }
    auto visible = CRegion::Combine(area, CRegion::FromRect(BoundsOf(target)), RGN_AND);
    if (visible && clip)
        visible = CRegion::Combine(*visible, *clip, RGN_AND);
    return visible ? visible->GetRects() : std::vector<RECT>();
}

// Paints the rectangle (inside the bitmap) with the fill under the mix mode.
void FillRectOn(CBitmapObject& target, const RECT& rect, const CFillSpec& fill, int rop2)
{
    if (rect.left >= rect.right)
        return;
    const bool plainCopy = fill.kind == CFillSpec::Kind::Solid && rop2 == R2_COPYPEN;
    const DWORD solid = DevicePixel(target, fill.color);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        DWORD* row = target.Row(y);
        if (plainCopy) {
            FillPixels(row + rect.left, rect.right - rect.left, solid);
            continue;
        }
        for (LONG x = rect.left; x < rect.right; ++x) {
            bool painted = true;
            const COLORREF color = fill.GetColorAt(x, y, painted);
            if (painted)
                row[x] = ApplyRop2(rop2, DevicePixel(target, color), row[x]);
        }
    }
}

// Whether a styled one-pixel pen draws the pixel at this step of its pattern. The patterns are
// the layer's own choice: dots 3 on 3 off; dashes 18 on 6 off; dash-dot 9, 6, 3, 6; dash-dot-dot
// 9, 3, 3, 3, 3, 3.
bool IsStyleOn(UINT style, int phase)
{
    switch (style) {
    case PS_DOT: return phase % 6 < 3;
    case PS_DASH: return phase % 24 < 18;
    case PS_DASHDOT: {
        const int step = phase % 24;
        return step < 9 || (step >= 15 && step < 18);
    }
    case PS_DASHDOTDOT: {
        const int step = phase % 24;
        return step < 9 || (step >= 12 && step < 15) || (step >= 18 && step < 21);
    }
    default: return true;
    }
}

// Whether a one-pixel pen of this style leaves gaps.
bool IsPatterned(UINT style)
{
    return style == PS_DOT || style == PS_DASH || style == PS_DASHDOT || style == PS_DASHDOTDOT;
}

// The steps of a line's major axis whose pixels fall within [low, high): from `start`, going
// `direction` (+1 or -1), over `count` steps.
std::pair<std::int64_t, std::int64_t> VisibleSteps(std::int64_t start, int direction,
                                                   std::int64_t count, std::int64_t low,
                                                   std::int64_t high)
{
    std::int64_t first = direction > 0 ? low - start : start - high + 1;
    std::int64_t last = direction > 0 ? high - start : start - low + 1;
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, count);
    return {first, last};
}

// One axis of a blit: the first pixel, the pixel count, and whether it runs backwards. A
// negative extent covers the pixels from start + extent + 1 to start.
struct CBlitAxis {
    std::int64_t low = 0;
    std::int64_t count = 0;
    bool reversed = false;
};

CBlitAxis MakeAxis(LONG start, LONG end)
{
    const std::int64_t extent = std::int64_t{end} - start;
    if (extent >= 0)
        return {start, extent, false};
    return {start + extent + 1, -extent, true};
}

// The source step for destination step i when `destination` pixels show `source` ones.
std::int64_t MapStep(std::int64_t i, const CBlitAxis& destination, const CBlitAxis& source)
{
    std::int64_t j = (2 * i + 1) * source.count / (2 * destination.count);
    if (destination.reversed != source.reversed)
        j = source.count - 1 - j;
    return j;
}

// ---- stretch modes
// The source pixels [first, first + count) that destination pixel i covers along one axis, in
// source coordinates counted from the axis's low end.
struct CSourceSpan {
    std::int64_t first = 0;
    std::int64_t count = 1;
};

CSourceSpan SourceSpan(std::int64_t i, const CBlitAxis& destination, const CBlitAxis& source)
{
    if (source.count <= destination.count)
        return {MapStep(i, destination, source), 1};
    std::int64_t low = i * source.count / destination.count;
    std::int64_t high = (i + 1) * source.count / destination.count;
    if (destination.reversed != source.reversed) {
        const std::int64_t mirroredLow = source.count - high;
        high = source.count - low;
        low = mirroredLow;
    }
    return {low, std::max<std::int64_t>(high - low, 1)};
}

// BLACKONWHITE keeps dark pixels (AND), WHITEONBLACK light ones (OR), HALFTONE averages; a
// block that lies wholly outside the source keeps the nearest pixel. Blocks are bounded by the
// shrink factor, which the destination's size bounds in turn.
template <typename Source>
DWORD CombineSource(const Source& source, std::int64_t x0, std::int64_t width, std::int64_t y0,
                    std::int64_t height, int mode, DWORD nearest)
{
    constexpr std::int64_t kMaxBlock = 4096;
    width = std::min(width, kMaxBlock);
    height = std::min(height, kMaxBlock / width);
    DWORD andPixel = 0x00FFFFFF, orPixel = 0;
    std::uint64_t red = 0, green = 0, blue = 0, seen = 0;
    for (std::int64_t y = y0; y < y0 + height; ++y) {
        for (std::int64_t x = x0; x < x0 + width; ++x) {
            const auto pixel = source.Get(x, y);
            if (!pixel)
                continue;
            const DWORD p = *pixel & 0x00FFFFFF;
            andPixel &= p;
            orPixel |= p;
            red += (p >> 16) & 0xFF;
            green += (p >> 8) & 0xFF;
            blue += p & 0xFF;
            ++seen;
        }
    }
    if (seen == 0)
        return nearest;
    if (mode == BLACKONWHITE)
        return andPixel;
    if (mode == WHITEONBLACK)
        return orPixel;
    const auto mean = [seen](std::uint64_t sum) {
        return static_cast<DWORD>((sum + seen / 2) / seen);
    };
    return (mean(red) << 16) | (mean(green) << 8) | mean(blue);
}

// The source pixels of a blit. When source and destination are one bitmap, the needed
// rectangle is copied first, so overlapping blits read the pixels as they were.
class CBlitSource {
public:
    CBlitSource(const CBitmapObject* bitmap, const CBitmapObject* target, const CBlitAxis& x,
                const CBlitAxis& y)
        : m_Bitmap(bitmap)
    {
        if (!bitmap || bitmap != target)
            return;
        const RECT needed{
            static_cast<LONG>(std::max<std::int64_t>(x.low, 0)),
            static_cast<LONG>(std::max<std::int64_t>(y.low, 0)),
            static_cast<LONG>(std::min<std::int64_t>(x.low + x.count, bitmap->width)),
            static_cast<LONG>(std::min<std::int64_t>(y.low + y.count, bitmap->height))};
        if (needed.right <= needed.left || needed.bottom <= needed.top)
            return;
        m_Copy = needed;
        const auto width = static_cast<std::size_t>(needed.right - needed.left);
        m_Pixels.reserve(width * static_cast<std::size_t>(needed.bottom - needed.top));
        for (LONG row = needed.top; row < needed.bottom; ++row) {
            const DWORD* pixels = bitmap->Row(row) + needed.left;
            m_Pixels.insert(m_Pixels.end(), pixels, pixels + width);
        }
    }

    std::optional<DWORD> Get(std::int64_t x, std::int64_t y) const
    {
        if (!m_Bitmap || !IsInside(*m_Bitmap, x, y))
            return std::nullopt;
        if (!m_Copy)
            return m_Bitmap->Row(static_cast<LONG>(y))[x];
        const RECT& copy = *m_Copy;
        if (x < copy.left || x >= copy.right || y < copy.top || y >= copy.bottom)
            return m_Bitmap->Row(static_cast<LONG>(y))[x];
        const auto width = static_cast<std::size_t>(copy.right - copy.left);
        return m_Pixels[static_cast<std::size_t>(y - copy.top) * width +
                        static_cast<std::size_t>(x - copy.left)];
    }

private:
    const CBitmapObject* m_Bitmap;
    std::optional<RECT> m_Copy;
    std::vector<DWORD> m_Pixels;
};

// The destination rectangle of a blit, clamped to the coordinates a region takes.
CRegion BlitArea(const CBlitAxis& x, const CBlitAxis& y)
{
    const auto clamp = [](std::int64_t value) {
        return static_cast<LONG>(
            std::clamp<std::int64_t>(value, -CRegion::kCoordinateLimit, CRegion::kCoordinateLimit));
    };
    return CRegion::FromRect(
        {clamp(x.low), clamp(y.low), clamp(x.low + x.count), clamp(y.low + y.count)});
}

// A blit that reads no source (PatBlt, and BitBlt with such an operation), painted row by row:
// an operation that does not read the destination either fills each row with its one value
// (a solid brush, or none) or with the values of the brush's tile row repeated; one that does
// combines each pixel with the tile's value by the operation's truth table, as ApplyRop3 does
// for a source of 0. The pattern's `painted` bits are not looked at: a blit paints its brush's
// tile whole, gaps included.
void PaintPattern(CBitmapObject& target, const CBlitSpec& blit, const CBlitAxis& destX,
                  const CBlitAxis& destY, const CRegion* clip)
{
    const CFillSpec* pattern = blit.pattern;
    const bool tiled = pattern && pattern->kind == CFillSpec::Kind::Tile;
    const bool readsDestination = Rop3UsesDestination(blit.rop);
    // The truth table with a source of 0: bit (P << 2 | D) of the operation's table.
    const unsigned table = (blit.rop >> 16) & 0xFFu;
    const auto entry = [table](unsigned index) {
        return ((table >> index) & 1u) != 0 ? ~DWORD{0} : DWORD{0};
    };
    const DWORD neither = entry(0), destOnly = entry(1), patternOnly = entry(4), both = entry(5);
    const auto combine = [&](DWORD p, DWORD d) {
        return ((~p & ~d & neither) | (~p & d & destOnly) | (p & ~d & patternOnly) |
                (p & d & both)) &
               0x00FFFFFFu;
    };
    // The device pixels of the tile's row through device row y, by column phase.
    std::array<DWORD, 8> tileRow{};
    const auto loadTileRow = [&](LONG y) {
        for (int i = 0; i < 8; ++i) {
            bool painted = true;
            tileRow[static_cast<std::size_t>(i)] =
                pattern
                    ? DevicePixel(target, pattern->GetColorAt(pattern->origin.x + i, y, painted))
                    : 0;
        }
    };
    if (!tiled)
        loadTileRow(0);
    const auto paintRect = [&](const RECT& rect) {
        if (rect.left >= rect.right)
            return;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            if (tiled)
                loadTileRow(y);
            DWORD* row = target.Row(y);
            if (!tiled && !readsDestination) {
                FillPixels(row + rect.left, rect.right - rect.left, combine(tileRow[0], 0));
                continue;
            }
            if (!tiled) {
                const DWORD p = tileRow[0];
                for (LONG x = rect.left; x < rect.right; ++x)
                    row[x] = combine(p, row[x]);
                continue;
            }
            // The column phase of x is (x - origin.x) & 7.
            const auto phaseOf = [&](LONG x) {
                return static_cast<std::size_t>((x - pattern->origin.x) & 7);
            };
            if (!readsDestination) {
                std::array<DWORD, 8> values{};
                for (std::size_t i = 0; i < 8; ++i)
                    values[i] = combine(tileRow[i], 0);
                std::size_t phase = phaseOf(rect.left);
                for (LONG x = rect.left; x < rect.right; ++x) {
                    row[x] = values[phase];
                    phase = (phase + 1) & 7;
                }
                continue;
            }
            std::size_t phase = phaseOf(rect.left);
            for (LONG x = rect.left; x < rect.right; ++x) {
                row[x] = combine(tileRow[phase], row[x]);
                phase = (phase + 1) & 7;
            }
        }
    };
    const CRegion area = BlitArea(destX, destY);
    if (IsOneRectangle(area, clip)) {
        paintRect(OneVisibleRect(area, target, clip));
        return;
    }
    for (const RECT& rect : VisibleRects(area, target, clip))
        paintRect(rect);
}

// Copies colour pixels without their top byte. The fixed-length inner loop over distinct rows
// compiles to vector instructions: the window copy of a repaint runs at the speed of memory.
void CopyColourPixels(const DWORD* __restrict in, DWORD* __restrict out, std::int64_t count)
{
    constexpr std::int64_t kBlock = 16;
    std::int64_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (std::int64_t k = 0; k < kBlock; ++k)
            out[i + k] = in[i + k] & 0x00FFFFFF;
    }
    for (; i < count; ++i)
        out[i] = in[i] & 0x00FFFFFF;
}

} // namespace

int GetScreenDeviceCaps(int index)
{
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return kScreenWidth * 254 / (kScreenDotsPerInch * 10);
    case VERTSIZE: return kScreenHeight * 254 / (kScreenDotsPerInch * 10);
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB | RC_FLOODFILL;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return kScreenDotsPerInch;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
    }
}

RECT CInformationBackend::GetDeviceBounds() const
{
    return {0, 0, kScreenWidth, kScreenHeight};
}

CBitmapObject* CRasterBackend::GetTarget() const
{
    return FindBitmapObject(m_Bitmap);
}

void CRasterBackend::SetTargetBitmap(HBITMAP bitmap)
{
    // A DIB section leaving the device gets what was drawn on it, as when GDI flushes its batch
    // on a new selection or the end of the device context.
    if (const CBitmapObject* previous = GetTarget(); previous && bitmap != m_Bitmap)
        PrepareBitmapRead(*previous);
    m_Bitmap = bitmap;
}

const CBitmapObject* CRasterBackend::GetTargetBitmap() const
{
    const CBitmapObject* target = GetTarget();
    if (target)
        PrepareBitmapRead(*target); // the source of a blit
    return target;
}

RECT CRasterBackend::GetDeviceBounds() const
{
    const CBitmapObject* target = GetTarget();
    return target ? BoundsOf(*target) : RECT{};
}

void CRasterBackend::PrefetchArea(const RECT& area)
{
    // An area of more memory lines than this would push out of the cache what it is for.
    constexpr long kMaxLines = 256;
    constexpr std::uintptr_t kLine = 64;
    CBitmapObject* target = GetTarget();
    if (!target || target->sectionConverted)
        return;
    const LONG left = std::max<LONG>(area.left, 0);
    const LONG right = std::min<LONG>(area.right, target->width);
    const LONG top = std::max<LONG>(area.top, 0);
    const LONG bottom = std::min<LONG>(area.bottom, target->height);
    if (left >= right || top >= bottom)
        return;
    const long linesPerRow = (static_cast<long>(right - left) * 4 + 2 * kLine - 1) / kLine;
    if (linesPerRow * (bottom - top) > kMaxLines)
        return;
    for (LONG y = top; y < bottom; ++y) {
        const DWORD* row = target->Row(y);
        const auto first = reinterpret_cast<std::uintptr_t>(row + left) & ~(kLine - 1);
        const auto end = reinterpret_cast<std::uintptr_t>(row + right);
        for (std::uintptr_t line = first; line < end; line += kLine)
            __builtin_prefetch(reinterpret_cast<const void*>(line), 1, 3);
    }
}

void CRasterBackend::FillRegion(const CRegion& area, const CFillSpec& fill, int rop2,
                                const CRegion* clip)
{
    CBitmapObject* target = GetTarget();
    if (!target || rop2 == R2_NOP)
        return;
    PrepareBitmapWrite(*target);
    if (IsOneRectangle(area, clip)) {
        // The fill of a small figure: no list of rectangles is made.
        FillRectOn(*target, OneVisibleRect(area, *target, clip), fill, rop2);
        return;
    }
    for (const RECT& rect : VisibleRects(area, *target, clip))
        FillRectOn(*target, rect, fill, rop2);
}

void CRasterBackend::FillRectangle(const RECT& rect, const CFillSpec& fill, int rop2,
                                   const CRegion* clip)
{
    if (clip && clip->GetRectCount() != 1) {
        FillRegion(CRegion::FromRect(rect), fill, rop2, clip);
        return;
    }
    CBitmapObject* target = GetTarget();
    if (!target || rop2 == R2_NOP)
        return;
    PrepareBitmapWrite(*target);
    // As FillRegion takes one rectangle meeting one rectangle, without the region.
    const RECT bounds = BoundsOf(*target);
    const RECT limit = clip ? clip->GetBox() : bounds;
    const RECT visible{std::max({rect.left, bounds.left, limit.left}),
                       std::max({rect.top, bounds.top, limit.top}),
                       std::min({rect.right, bounds.right, limit.right}),
                       std::min({rect.bottom, bounds.bottom, limit.bottom})};
    FillRectOn(*target, visible, fill, rop2);
}

void CRasterBackend::DrawThinLine(POINT from, POINT to, const CThinLineSpec& line, int& phase,
                                  const CRegion* clip)
{
    DrawThinLineOn(GetTarget(), from, to, line, phase, clip);
}

void CRasterBackend::DrawThinLines(std::span<const POINT> points, const CThinLineSpec& line,
                                   int& phase, const CRegion* clip)
{
    CBitmapObject* target = GetTarget(); // looked up once for all the lines
    for (std::size_t i = 1; i < points.size(); ++i)
        DrawThinLineOn(target, points[i - 1], points[i], line, phase, clip);
}

void CRasterBackend::DrawThinLineOn(CBitmapObject* target, POINT from, POINT to,
                                    const CThinLineSpec& line, int& phase, const CRegion* clip)
{
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    const std::int64_t adx = std::llabs(dx);
    const std::int64_t ady = std::llabs(dy);
    const std::int64_t count = std::max(adx, ady); // the end point is left out
    const int startPhase = phase;
    phase = static_cast<int>((phase + count) % 24); // every pattern's period divides 24
    if (!target || count == 0 || line.rop2 == R2_NOP)
        return;
    PrepareBitmapWrite(*target);

    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    auto [first, last] = xMajor ? VisibleSteps(from.x, sx, count, 0, target->width)
                                : VisibleSteps(from.y, sy, count, 0, target->height);
    if (clip) {
        // No pixel outside the clip's box is drawn: the steps are narrowed to the box along the
        // major axis (a long line crossing a small repainted area is not walked end to end).
        if (clip->IsEmpty())
            return;
        const RECT box = clip->GetBox();
        const auto [boxFirst, boxLast] = xMajor
                                             ? VisibleSteps(from.x, sx, count, box.left, box.right)
                                             : VisibleSteps(from.y, sy, count, box.top, box.bottom);
        first = std::max(first, boxFirst);
        last = std::min(last, boxLast);
    }
    const DWORD pen = DevicePixel(*target, line.color);
    const DWORD gap = DevicePixel(*target, line.gapColor);
    if (clip && clip->GetRectCount() == 1) {
        // A line wholly inside a one-rectangle clip needs no test per pixel.
        const RECT box = clip->GetBox();
        if (std::min<std::int64_t>(from.x, to.x) >= box.left &&
            std::max<std::int64_t>(from.x, to.x) < box.right &&
            std::min<std::int64_t>(from.y, to.y) >= box.top &&
            std::max<std::int64_t>(from.y, to.y) < box.bottom)
            clip = nullptr;
    }
    if ((xMajor ? ady : adx) == 0 && (!clip || clip->GetRectCount() == 1)) {
        // A level or upright line (most outlines) is one run of a row or a column: its pixels
        // are the steps narrowed above, once its one row or column is inside the clip.
        const RECT box = clip ? clip->GetBox() : BoundsOf(*target);
        const std::int64_t fixed = xMajor ? from.y : from.x;
        const bool inside = xMajor ? fixed >= std::max<LONG>(box.top, 0) &&
                                         fixed < std::min(box.bottom, target->height)
                                   : fixed >= std::max<LONG>(box.left, 0) &&
                                         fixed < std::min(box.right, target->width);
        if (!inside || first >= last)
            return;
        if (line.rop2 == R2_COPYPEN && !IsPatterned(line.style) && xMajor) {
            const std::int64_t a = from.x + sx * first;
            const std::int64_t b = from.x + sx * (last - 1);
            DWORD* row = target->Row(static_cast<LONG>(fixed));
            std::fill(row + std::min(a, b), row + std::max(a, b) + 1, pen);
            return;
        }
        if (line.rop2 == R2_COPYPEN && !IsPatterned(line.style)) {
            const DWORD value = ApplyRop2(R2_COPYPEN, pen, 0);
            for (std::int64_t i = first; i < last; ++i)
                target->Row(static_cast<LONG>(from.y + sy * i))[fixed] = value;
            return;
        }
        for (std::int64_t i = first; i < last; ++i) {
            const bool on = IsStyleOn(line.style, static_cast<int>((startPhase + i) % 24));
            if (!on && !line.opaqueGaps)
                continue;
            const std::int64_t x = xMajor ? from.x + sx * i : fixed;
            const std::int64_t y = xMajor ? fixed : from.y + sy * i;
            DWORD& pixel = target->Row(static_cast<LONG>(y))[x];
            pixel = ApplyRop2(line.rop2, on ? pen : gap, pixel);
        }
        return;
    }
    for (std::int64_t i = first; i < last; ++i) {
        // The minor axis moves by the rounded fraction, halves rounding forward.
        const std::int64_t major = i;
        // Level and upright lines (most outlines) never move on the minor axis.
        const std::int64_t minor = (xMajor ? ady : adx) == 0 ? 0
                                   : xMajor                  ? (2 * i * ady + adx) / (2 * adx)
                                                             : (2 * i * adx + ady) / (2 * ady);
        const std::int64_t x = from.x + sx * (xMajor ? major : minor);
        const std::int64_t y = from.y + sy * (xMajor ? minor : major);
        if (!IsVisible(*target, clip, x, y))
            continue;
        const bool on = IsStyleOn(line.style, static_cast<int>((startPhase + i) % 24));
        if (!on && !line.opaqueGaps)
            continue;
        DWORD& pixel = target->Row(static_cast<LONG>(y))[x];
        pixel = ApplyRop2(line.rop2, on ? pen : gap, pixel);
    }
}

void CRasterBackend::FillMask(const CCoverageMask& mask, COLORREF color, const CRegion* clip)
{
    CBitmapObject* target = GetTarget();
    if (!target)
        return;
    PrepareBitmapWrite(*target);
    const DWORD pixel = DevicePixel(*target, color);
    // Only the rows and columns that hold ink are walked; a clip of one rectangle only narrows
    // them.
    LONG top = std::max<LONG>(mask.ink.top, 0);
    LONG bottom = std::min(mask.ink.bottom, target->height);
    LONG left = std::max<LONG>(mask.ink.left, 0);
    LONG right = std::min(mask.ink.right, target->width);
    if (clip && clip->GetRectCount() == 1) {
        const RECT box = clip->GetBox();
        top = std::max(top, box.top);
        bottom = std::min(bottom, box.bottom);
        left = std::max(left, box.left);
        right = std::min(right, box.right);
        clip = nullptr;
    }
    const auto maskWidth = static_cast<std::size_t>(mask.bounds.right - mask.bounds.left);
    for (LONG y = top; y < bottom; ++y) {
        DWORD* row = target->Row(y);
        const BYTE* covered =
            mask.covered.data() + static_cast<std::size_t>(y - mask.bounds.top) * maskWidth;
        for (LONG x = left; x < right; ++x) {
            if (covered[x - mask.bounds.left] != 0 && (!clip || clip->Contains(x, y)))
                row[x] = pixel;
        }
    }
}

BOOL CRasterBackend::Blit(const CBlitSpec& blit, const CRegion* clip)
{
    CBitmapObject* target = GetTarget();
    if (!target)
        return FALSE;
    PrepareBitmapWrite(*target);
    const bool usesSource = Rop3UsesSource(blit.rop);
    if (usesSource && !blit.sourceBitmap)
        return FALSE;

    const CBlitAxis destX = MakeAxis(blit.dest.left, blit.dest.right);
    const CBlitAxis destY = MakeAxis(blit.dest.top, blit.dest.bottom);
    const CBlitAxis sourceX = MakeAxis(blit.source.left, blit.source.right);
    const CBlitAxis sourceY = MakeAxis(blit.source.top, blit.source.bottom);
    if (destX.count == 0 || destY.count == 0 ||
        (usesSource && (sourceX.count == 0 || sourceY.count == 0)))
        return TRUE;

    if (!usesSource) {
        PaintPattern(*target, blit, destX, destY, clip);
        return TRUE;
    }

    const CBlitSource source(usesSource ? blit.sourceBitmap : nullptr, target, sourceX, sourceY);
    const bool sourceMono = usesSource && blit.sourceBitmap->IsMono();
    const DWORD monoZero = ColorRefToPixel(blit.destTextColor & 0x00FFFFFF);
    const DWORD monoOne = ColorRefToPixel(blit.destBkColor & 0x00FFFFFF);
    const DWORD sourceBk = ColorRefToPixel(blit.sourceBkColor & 0x00FFFFFF);
    const auto toDestination = [&](DWORD pixel) {
        pixel &= 0x00FFFFFF;
        if (sourceMono && !target->IsMono())
            return pixel == 0 ? monoZero : monoOne;
        if (!sourceMono && target->IsMono())
            return pixel == sourceBk ? kWhitePixel : DWORD{0};
        return pixel;
    };

    const CRegion area = BlitArea(destX, destY);
    // Shrinking in the modes other than COLORONCOLOR combines the source pixels that fall on
    // one destination pixel instead of dropping all but one.
    const bool combine = usesSource && blit.stretchMode != COLORONCOLOR &&
                         (sourceX.count > destX.count || sourceY.count > destY.count);
    const bool plainCopy = ((blit.rop >> 16) & 0xFFu) == 0xCCu && blit.sourceBitmap != target &&
                           !sourceMono && !target->IsMono() && sourceX.count == destX.count &&
                           sourceY.count == destY.count && sourceX.reversed == destX.reversed &&
                           sourceY.reversed == destY.reversed;
    if (plainCopy) {
        // A copy of colour pixels at the same size (the off-screen picture to the window): row
        // by row, each source pixel to its place, those outside the source left alone.
        const CBitmapObject& from = *blit.sourceBitmap;
        const std::int64_t shiftX = sourceX.low - destX.low;
        const std::int64_t shiftY = sourceY.low - destY.low;
        for (const RECT& rect : VisibleRects(area, *target, clip)) {
            const std::int64_t left = std::max<std::int64_t>(rect.left, -shiftX);
            const std::int64_t right = std::min<std::int64_t>(rect.right, from.width - shiftX);
            if (left >= right)
                continue;
            for (LONG y = rect.top; y < rect.bottom; ++y) {
                const std::int64_t sy = y + shiftY;
                if (sy < 0 || sy >= from.height)
                    continue;
                CopyColourPixels(from.Row(static_cast<LONG>(sy)) + (left + shiftX),
                                 target->Row(y) + left, right - left);
            }
        }
        return TRUE;
    }
    for (const RECT& rect : VisibleRects(area, *target, clip)) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            DWORD* row = target->Row(y);
            const std::int64_t sy = sourceY.low + MapStep(y - destY.low, destY, sourceY);
            const CSourceSpan spanY = SourceSpan(y - destY.low, destY, sourceY);
            for (LONG x = rect.left; x < rect.right; ++x) {
                DWORD sourcePixel = 0;
                if (usesSource) {
                    const std::int64_t sx = sourceX.low + MapStep(x - destX.low, destX, sourceX);
                    const auto pixel = source.Get(sx, sy);
                    if (!pixel)
                        continue; // outside the source bitmap: the destination stays
                    sourcePixel = *pixel;
                    if (combine && (spanY.count > 1 || sourceX.count > destX.count)) {
                        const CSourceSpan spanX = SourceSpan(x - destX.low, destX, sourceX);
                        sourcePixel = CombineSource(source, sourceX.low + spanX.first, spanX.count,
                                                    sourceY.low + spanY.first, spanY.count,
                                                    blit.stretchMode, sourcePixel);
                    }
                    sourcePixel = toDestination(sourcePixel);
                }
                DWORD patternPixel = 0;
                if (blit.pattern) {
                    bool painted = true;
                    patternPixel = DevicePixel(*target, blit.pattern->GetColorAt(x, y, painted));
                }
                row[x] = ApplyRop3(blit.rop, patternPixel, sourcePixel, row[x]);
            }
        }
    }
    return TRUE;
}

bool CRasterBackend::BlitMaskThenImage(const RECT& dest, const CBitmapObject& mask, POINT maskAt,
                                       const CBitmapObject& image, POINT imageAt,
                                       const CRegion* clip)
{
    CBitmapObject* target = GetTarget();
    if (!target || target->IsMono() || mask.IsMono() || image.IsMono() || &mask == target ||
        &image == target)
        return false;
    // The visible part: a mark wholly outside a repainted area costs this test only.
    const RECT limit = clip ? clip->GetBox() : BoundsOf(*target);
    const RECT box{std::max({dest.left, limit.left, LONG{0}}),
                   std::max({dest.top, limit.top, LONG{0}}),
                   std::min({dest.right, limit.right, target->width}),
                   std::min({dest.bottom, limit.bottom, target->height})};
    if (box.left >= box.right || box.top >= box.bottom)
        return true;
    PrepareBitmapWrite(*target);
    // The pixels of a source that fall on the row segment [left, right) of device row y: the
    // part [from, to) of the segment and the source's pixel for `from`; those outside the
    // source are left alone, as a blit leaves them.
    struct CSourceRun {
        std::int64_t from = 0;
        std::int64_t to = 0;
        const DWORD* pixels = nullptr;
    };
    const auto runOf = [&](const CBitmapObject& source, POINT at, LONG y, LONG left, LONG right) {
        CSourceRun run;
        const std::int64_t sy = std::int64_t{y} - dest.top + at.y;
        if (sy < 0 || sy >= source.height)
            return run;
        const std::int64_t shift = std::int64_t{at.x} - dest.left;
        run.from = std::max<std::int64_t>(left, -shift);
        run.to = std::max(run.from, std::min<std::int64_t>(right, source.width - shift));
        if (run.from < run.to)
            run.pixels = source.Row(static_cast<LONG>(sy)) + (run.from + shift);
        return run;
    };
    const auto paintRect = [&](const RECT& rect) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            const CSourceRun masked = runOf(mask, maskAt, y, rect.left, rect.right);
            const CSourceRun painted = runOf(image, imageAt, y, rect.left, rect.right);
            DWORD* const row = target->Row(y);
            if (masked.from == painted.from && masked.to == painted.to) {
                // The whole mark's row: each pixel read and written once.
                DWORD* __restrict out = row + masked.from;
                const DWORD* __restrict m = masked.pixels;
                const DWORD* __restrict s = painted.pixels;
                for (std::int64_t i = 0; i < masked.to - masked.from; ++i)
                    out[i] = ((m[i] & out[i]) | s[i]) & 0x00FFFFFFu;
                continue;
            }
            for (std::int64_t x = masked.from; x < masked.to; ++x)
                row[x] = masked.pixels[x - masked.from] & row[x] & 0x00FFFFFFu;
            for (std::int64_t x = painted.from; x < painted.to; ++x)
                row[x] = (painted.pixels[x - painted.from] | row[x]) & 0x00FFFFFFu;
        }
    };
    if (!clip || clip->GetRectCount() == 1) {
        paintRect(box);
        return true;
    }
    for (const RECT& rect : VisibleRects(CRegion::FromRect(box), *target, clip))
        paintRect(rect);
    return true;
}

COLORREF CRasterBackend::GetPixel(int x, int y) const
{
    const CBitmapObject* target = GetTarget();
    if (!target || !IsInside(*target, x, y))
        return CLR_INVALID;
    PrepareBitmapRead(*target);
    return PixelToColorRef(target->Row(y)[x] & 0x00FFFFFF);
}

COLORREF CRasterBackend::SetPixel(int x, int y, COLORREF color, const CRegion* clip)
{
    CBitmapObject* target = GetTarget();
    if (!target || !IsVisible(*target, clip, x, y))
        return CLR_INVALID;
    PrepareBitmapWrite(*target);
    const DWORD pixel = DevicePixel(*target, color);
    target->Row(y)[x] = pixel;
    return PixelToColorRef(pixel);
}
