#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Region types, as region operations return them.
inline constexpr int ERROR = 0;
inline constexpr int RGN_ERROR = ERROR;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Combine modes.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

/// A set of pixels kept as GDI keeps regions: horizontal bands sorted from top to bottom, each
/// covering the rows [top, bottom) with spans [left, right) sorted from left to right. The form
/// is canonical: spans of a band neither touch nor overlap, and touching bands with the same
/// spans are one band; so equal pixel sets are equal objects and the rectangle list is the
/// one GDI gives.
///
/// Polygons are scan-converted as GDI does: row y samples every edge at the height y itself.
/// An edge counts on the rows from its upper end up to, not including, its lower end
/// (horizontal edges count on none); where it crosses the row at x, the pixels from ceil(x)
/// on are to its right. A span of the row between crossings xl and xr is [ceil(xl), ceil(xr)):
/// a pixel on a left or top edge is inside, one on a right or bottom edge outside, so the
/// polygon (0,0) (10,0) (10,10) (0,10) gives the rectangle [0,10) x [0,10).
///
/// Coordinates are limited to +-kCoordinateLimit and the size to kMaxRects rectangles: an
/// operation that would go beyond fails instead of exhausting memory.
class CRegion {
public:
    static constexpr int kCoordinateLimit = 1 << 27;
    static constexpr std::size_t kMaxRects = std::size_t{1} << 22;

    CRegion() = default;

    /// The rectangle's pixels; its corners are put in order and clamped to the coordinate limit.
    static CRegion FromRect(const RECT& rect);
    /// The pixels inside closed polygons: counts[i] points of `points` make polygon i, each
    /// closed from its last point back to its first. Polygons of fewer than three points enclose
    /// nothing. None when a count is negative, the counts ask for more points than given, a
    /// point lies beyond the coordinate limit, the fill mode is unknown, or the result is too
    /// large. With `bounds`, only the pixels inside that rectangle are made: the work then
    /// follows the part of the polygons that can be seen, however far they reach.
    [[nodiscard]] static std::optional<CRegion> FromPolygons(std::span<const POINT> points,
                                                             std::span<const int> counts,
                                                             int fillMode,
                                                             const RECT* bounds = nullptr);
    /// a AND, OR, XOR or minus (RGN_DIFF) b, or a itself (RGN_COPY). None for an unknown mode or
    /// a result that is too large.
    [[nodiscard]] static std::optional<CRegion> Combine(const CRegion& a, const CRegion& b,
                                                        int mode);

    /// Moves the region; FALSE, leaving it as it was, when it would pass the coordinate limit.
    [[nodiscard]] bool Offset(int dx, int dy);

    bool IsEmpty() const { return m_Bands.empty(); }
    bool Contains(int x, int y) const;
    /// TRUE when any pixel of [left, right) x [top, bottom) is in the region.
    bool Intersects(const RECT& rect) const;
    /// NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int GetType() const;
    /// The bounding box; (0, 0, 0, 0) for an empty region.
    RECT GetBox() const { return m_Box; }
    std::size_t GetRectCount() const { return m_Spans.size(); }
    /// The rectangles band by band, from top to bottom and left to right.
    std::vector<RECT> GetRects() const;

    friend bool operator==(const CRegion&, const CRegion&) = default;

private:
    friend class CRegionBuilder;

    struct CSpan {
        int left = 0;
        int right = 0;

        friend bool operator==(const CSpan&, const CSpan&) = default;
    };

    struct CBand {
        int top = 0;
        int bottom = 0;
        std::size_t firstSpan = 0;

        friend bool operator==(const CBand&, const CBand&) = default;
    };

    std::span<const CSpan> GetSpans(std::size_t band) const;

    std::vector<CBand> m_Bands;
    std::vector<CSpan> m_Spans;
    RECT m_Box{};
};

/// The rectangle [left, right) x [top, bottom) whose corners the points are, when they are four
/// (or five, the last repeating the first) whose edges run along the axes in turn, within the
/// coordinate limit: CRegion::FromPolygons gives FromRect's pixels of it for them.
std::optional<RECT> AxisRectangleOf(std::span<const POINT> points);
