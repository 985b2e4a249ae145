#include "platform/gdi/region.h"

#include "platform/gdi/area_box.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kNoRow = std::numeric_limits<std::int64_t>::max();

// A polygon scan stops, failing as a too large result does, after about kMaxScanWork steps of
// an edge across a row, plus kScanWorkPerEdge for each edge: a picture's polygon of thousands of
// points zigzagging over thousands of rows would otherwise hold its caller up for minutes.
// Ordinary shapes stay far below it (a thick line of a thousand points over a whole screen
// takes some 10^5; a star of 250 spikes filled over 7000 printed rows 3.5 * 10^6).
constexpr std::size_t kMaxScanWork = std::size_t{1} << 22;
constexpr std::size_t kScanWorkPerEdge = 64;

std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator)
{
    assert(denominator > 0 && "rows are divided by a positive height");
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

std::int64_t CeilDiv(std::int64_t numerator, std::int64_t denominator)
{
    return -FloorDiv(-numerator, denominator);
}

int ClampCoordinate(LONG value)
{
    return std::clamp(value, -CRegion::kCoordinateLimit, CRegion::kCoordinateLimit);
}

bool IsWithinLimit(std::int64_t value)
{
    return value >= -CRegion::kCoordinateLimit && value <= CRegion::kCoordinateLimit;
}

bool IsCombineMode(int mode)
{
    return mode == RGN_AND || mode == RGN_OR || mode == RGN_XOR || mode == RGN_DIFF ||
           mode == RGN_COPY;
}

bool IsInResult(int mode, bool inA, bool inB)
{
    switch (mode) {
    case RGN_AND: return inA && inB;
    case RGN_OR: return inA || inB;
    case RGN_XOR: return inA != inB;
    case RGN_DIFF: return inA && !inB;
    default: return inA;
    }
}

// One polygon edge, its coordinates relative to its upper end. It counts on the rows
// [top, bottom); its x on row y is x0 + (y - top) * dx / dy.
struct CPolygonEdge {
    std::int64_t x0 = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;
    std::int64_t dx = 0;
    int direction = 0; // +1 going down, -1 going up, for the winding count

    // The first pixel to the right of the edge on row y: ceil of its exact x.
    std::int64_t GetCrossing(std::int64_t y) const
    {
        return x0 + CeilDiv((y - top) * dx, bottom - top);
    }

    // The first row after y on which GetCrossing differs from `crossing`, its value on y; or
    // kNoRow for a vertical edge. Products stay below 2^56 within the coordinate limit.
    std::int64_t GetNextChange(std::int64_t crossing) const
    {
        const std::int64_t dy = bottom - top;
        if (dx > 0)
            return top + FloorDiv((crossing - x0) * dy, dx) + 1;
        if (dx < 0)
            return top + CeilDiv((x0 - crossing + 1) * dy, -dx);
        return kNoRow;
    }
};

// Where an active edge crosses the current row; `edge` indexes the sorted edges.
struct CCrossing {
    std::int64_t x = 0;
    int direction = 0;
    std::size_t edge = 0;
};

bool IsLeftOfCrossing(const CCrossing& a, const CCrossing& b)
{
    return a.x < b.x;
}

// Sorts the crossings by x. They come in the previous row's order, which edges change only
// where they cross each other, so an insertion sort mostly finds them in place; it gives way
// to a full sort when they have moved much. Returns the elements moved, and a full sort's
// comparisons, for the scan's work count.
std::size_t SortCrossings(std::vector<CCrossing>& crossings)
{
    const std::size_t moveLimit = 4 * crossings.size() + 16;
    std::size_t moves = 0;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const CCrossing crossing = crossings[i];
        std::size_t j = i;
        for (; j > 0 && crossings[j - 1].x > crossing.x; --j) {
            crossings[j] = crossings[j - 1];
            if (++moves > moveLimit) {
                crossings[j - 1] = crossing;
                std::ranges::sort(crossings, IsLeftOfCrossing);
                return moves + crossings.size() * 8;
            }
        }
        crossings[j] = crossing;
    }
    return moves;
}

} // namespace

/// Collects a region band by band from top to bottom, keeping the canonical form.
class CRegionBuilder {
public:
    using CSpan = CRegion::CSpan;

    /// Adds the rows [top, bottom) with spans sorted by left that neither touch nor overlap.
    /// FALSE when the region would grow beyond its limit.
    [[nodiscard]] bool AddBand(int top, int bottom, std::span<const CSpan> spans)
    {
        assert(top < bottom && "a band holds at least one row");
        if (spans.empty())
            return true;
        auto& bands = m_Region.m_Bands;
        auto& allSpans = m_Region.m_Spans;
        if (!bands.empty() && bands.back().bottom == top &&
            std::ranges::equal(m_Region.GetSpans(bands.size() - 1), spans)) {
            bands.back().bottom = bottom;
            return true;
        }
        if (spans.size() > CRegion::kMaxRects - allSpans.size())
            return false;
        bands.push_back({top, bottom, allSpans.size()});
        allSpans.insert(allSpans.end(), spans.begin(), spans.end());
        return true;
    }

    /// Cuts sorted, separate spans to the columns [left, right).
    static void ClipSpans(std::vector<CSpan>& spans, int left, int right)
    {
        std::erase_if(spans,
                      [&](const CSpan& span) { return span.right <= left || span.left >= right; });
        for (CSpan& span : spans) {
            span.left = std::max(span.left, left);
            span.right = std::min(span.right, right);
        }
    }

    CRegion Finish()
    {
        auto& region = m_Region;
        if (!region.m_Bands.empty()) {
            RECT box{std::numeric_limits<LONG>::max(), region.m_Bands.front().top,
                     std::numeric_limits<LONG>::min(), region.m_Bands.back().bottom};
            for (std::size_t band = 0; band < region.m_Bands.size(); ++band) {
                const auto spans = region.GetSpans(band);
                box.left = std::min(box.left, spans.front().left);
                box.right = std::max(box.right, spans.back().right);
            }
            region.m_Box = box;
        }
        return std::move(region);
    }

    /// Sorted spans, possibly empty, touching or overlapping, made canonical.
    static void Normalize(std::vector<CSpan>& spans)
    {
        std::size_t kept = 0;
        for (const CSpan& span : spans) {
            if (span.left >= span.right)
                continue;
            if (kept > 0 && span.left <= spans[kept - 1].right) {
                spans[kept - 1].right = std::max(spans[kept - 1].right, span.right);
                continue;
            }
            spans[kept++] = span;
        }
        spans.resize(kept);
    }

    /// The spans of one row from its edge crossings, sorted by x, under the fill mode.
    static void SpansFromCrossings(std::span<const CCrossing> crossings, int fillMode,
                                   std::vector<CSpan>& spans)
    {
        spans.clear();
        if (fillMode == ALTERNATE) {
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
                spans.push_back(
                    {static_cast<int>(crossings[i].x), static_cast<int>(crossings[i + 1].x)});
        } else {
            int winding = 0;
            std::int64_t start = 0;
            for (const CCrossing& crossing : crossings) {
                const int before = winding;
                winding += crossing.direction;
                if (before == 0 && winding != 0)
                    start = crossing.x;
                else if (before != 0 && winding == 0)
                    spans.push_back({static_cast<int>(start), static_cast<int>(crossing.x)});
            }
        }
        Normalize(spans);
    }

    /// The spans of a row of `a` and a row of `b` under a combine mode; canonical when both
    /// inputs are.
    static void CombineSpans(std::span<const CSpan> a, std::span<const CSpan> b, int mode,
                             std::vector<CSpan>& result)
    {
        result.clear();
        // Boundary k of a side is the left (even k) or right (odd k) end of span k / 2.
        const auto boundary = [](std::span<const CSpan> spans, std::size_t k) {
            return k % 2 == 0 ? spans[k / 2].left : spans[k / 2].right;
        };
        const std::size_t endA = a.size() * 2;
        const std::size_t endB = b.size() * 2;
        std::size_t ka = 0;
        std::size_t kb = 0;
        bool inResult = false;
        int start = 0;
        while (ka < endA || kb < endB) {
            const int xa = ka < endA ? boundary(a, ka) : std::numeric_limits<int>::max();
            const int xb = kb < endB ? boundary(b, kb) : std::numeric_limits<int>::max();
            const int x = std::min(xa, xb);
            if (xa == x)
                ++ka;
            if (xb == x)
                ++kb;
            // An odd count of boundaries passed means inside that side's span.
            const bool now = IsInResult(mode, ka % 2 == 1, kb % 2 == 1);
            if (now == inResult)
                continue;
            if (now)
                start = x;
            else
                result.push_back({start, x});
            inResult = now;
        }
    }

private:
    CRegion m_Region;
};

CRegion CRegion::FromRect(const RECT& rect)
{
    const int left = ClampCoordinate(std::min(rect.left, rect.right));
    const int right = ClampCoordinate(std::max(rect.left, rect.right));
    const int top = ClampCoordinate(std::min(rect.top, rect.bottom));
    const int bottom = ClampCoordinate(std::max(rect.top, rect.bottom));
    CRegionBuilder builder;
    if (left < right && top < bottom) {
        const CSpan span{left, right};
        const bool added = builder.AddBand(top, bottom, std::span(&span, 1));
        assert(added && "one rectangle always fits");
        (void)added;
    }
    return builder.Finish();
}

namespace {

// The edges of the polygons, sorted by their upper ends; none when the input is invalid.
std::optional<std::vector<CPolygonEdge>> CollectEdges(std::span<const POINT> points,
                                                      std::span<const int> counts)
{
    std::vector<CPolygonEdge> edges;
    std::size_t first = 0;
    for (const int count : counts) {
        if (count < 0 || static_cast<std::size_t>(count) > points.size() - first)
            return std::nullopt;
        const auto polygon = points.subspan(first, static_cast<std::size_t>(count));
        first += polygon.size();
        for (const POINT& point : polygon) {
            if (!IsWithinLimit(point.x) || !IsWithinLimit(point.y))
                return std::nullopt;
        }
        if (polygon.size() < 3)
            continue; // encloses nothing
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const POINT from = polygon[i];
            const POINT to = polygon[(i + 1) % polygon.size()];
            if (from.y == to.y)
                continue;
            const bool down = from.y < to.y;
            const POINT upper = down ? from : to;
            const POINT lower = down ? to : from;
            edges.push_back({.x0 = upper.x,
                             .top = upper.y,
                             .bottom = lower.y,
                             .dx = std::int64_t{lower.x} - upper.x,
                             .direction = down ? 1 : -1});
        }
    }
    std::ranges::sort(edges, {}, &CPolygonEdge::top);
    return edges;
}

} // namespace

std::optional<RECT> AxisRectangleOf(std::span<const POINT> points)
{
    if (points.size() == 5 && (points[4].x != points[0].x || points[4].y != points[0].y))
        return std::nullopt;
    if (points.size() != 4 && points.size() != 5)
        return std::nullopt;
    const POINT p0 = points[0];
    const POINT p1 = points[1];
    const POINT p2 = points[2];
    const POINT p3 = points[3];
    const bool acrossFirst = p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x;
    const bool downFirst = p0.x == p1.x && p1.y == p2.y && p2.x == p3.x && p3.y == p0.y;
    if (!acrossFirst && !downFirst)
        return std::nullopt;
    if (!IsWithinLimit(p0.x) || !IsWithinLimit(p0.y) || !IsWithinLimit(p2.x) ||
        !IsWithinLimit(p2.y))
        return std::nullopt;
    return RECT{std::min(p0.x, p2.x), std::min(p0.y, p2.y), std::max(p0.x, p2.x),
                std::max(p0.y, p2.y)};
}

namespace {

/// Scans the polygons' edges row by row as FromPolygons does and hands each band of rows with
/// the same spans to `addBand` (top, bottom, spans), from top to bottom. FALSE when the scan
/// gives up or `addBand` answers FALSE.
template <typename AddBand>
bool ScanPolygons(const std::vector<CPolygonEdge>& edges, int fillMode, const RECT* bounds,
                  AddBand&& addBand)
{
    using CSpan = CRegionBuilder::CSpan;
    // Walk the rows from event to event: an edge starts or ends, or some edge's crossing moves
    // to another pixel. Between two events every row has the same spans, so each step makes
    // one band, and the work follows the size of the result rather than the height.
    //
    // With bounds, crossings are clamped to the columns [left, right]: a crossing left of them
    // counts only as being left of every pixel, one right of them as being right of every
    // pixel, so the clipped spans stay the same while the edges' moves out of sight make no
    // events.
    std::vector<CCrossing> active; // sorted by x after each step
    std::vector<CSpan> spans;
    std::size_t nextEdge = 0;
    std::int64_t y = edges.empty() ? 0 : edges.front().top;
    std::int64_t lastRow = kNoRow;
    std::int64_t clampLeft = std::numeric_limits<std::int64_t>::min();
    std::int64_t clampRight = std::numeric_limits<std::int64_t>::max();
    if (bounds) {
        if (bounds->left >= bounds->right || bounds->top >= bounds->bottom)
            return true;
        y = std::max<std::int64_t>(y, bounds->top);
        lastRow = bounds->bottom;
        clampLeft = bounds->left;
        clampRight = bounds->right;
    }
    // The crossing of an edge on row y, clamped; `next` is the first later row where that
    // value changes.
    const auto place = [&](const CPolygonEdge& edge, std::int64_t row, std::int64_t& next) {
        const std::int64_t x = std::clamp(edge.GetCrossing(row), clampLeft, clampRight);
        const bool parked = (x == clampLeft && edge.dx < 0) || (x == clampRight && edge.dx > 0);
        next = parked ? kNoRow : edge.GetNextChange(x);
        return x;
    };
    std::size_t work = edges.size();
    const std::size_t workLimit = kMaxScanWork + kScanWorkPerEdge * edges.size();
    while ((nextEdge < edges.size() || !active.empty()) && y < lastRow) {
        std::int64_t nextY = kNoRow;
        // Finished edges leave; the others move to this row, keeping the last row's order.
        std::size_t kept = 0;
        for (CCrossing crossing : active) {
            const CPolygonEdge& edge = edges[crossing.edge];
            if (edge.bottom <= y)
                continue;
            std::int64_t next = kNoRow;
            crossing.x = place(edge, y, next);
            nextY = std::min({nextY, edge.bottom, next});
            active[kept++] = crossing;
        }
        active.resize(kept);
        work += kept + SortCrossings(active);
        // Edges starting on this row join in order.
        for (; nextEdge < edges.size() && edges[nextEdge].top <= y; ++nextEdge) {
            const CPolygonEdge& edge = edges[nextEdge];
            if (edge.bottom <= y)
                continue;
            std::int64_t next = kNoRow;
            const std::int64_t x = place(edge, y, next);
            nextY = std::min({nextY, edge.bottom, next});
            active.push_back({x, edge.direction, nextEdge});
        }
        if (active.size() > kept) {
            const auto joined = active.begin() + static_cast<std::ptrdiff_t>(kept);
            std::sort(joined, active.end(), IsLeftOfCrossing);
            std::inplace_merge(active.begin(), joined, active.end(), IsLeftOfCrossing);
            work += (active.size() - kept) * 8 + active.size();
        }
        if (work > workLimit)
            return false; // edges so many on so many rows would hold the caller up
        if (nextEdge < edges.size())
            nextY = std::min(nextY, edges[nextEdge].top);
        if (active.empty()) {
            if (nextEdge < edges.size())
                y = edges[nextEdge].top;
            continue;
        }

        nextY = std::min(nextY, lastRow);
        CRegionBuilder::SpansFromCrossings(active, fillMode, spans);
        if (bounds)
            CRegionBuilder::ClipSpans(spans, bounds->left, bounds->right);
        if (!addBand(static_cast<int>(y), static_cast<int>(nextY), spans))
            return false;
        y = nextY;
    }
    return true;
}

} // namespace

std::optional<CRegion> CRegion::FromPolygons(std::span<const POINT> points,
                                             std::span<const int> counts, int fillMode,
                                             const RECT* bounds)
{
    if (fillMode != ALTERNATE && fillMode != WINDING)
        return std::nullopt;
    if (counts.size() == 1 && counts[0] >= 0 &&
        static_cast<std::size_t>(counts[0]) <= points.size()) {
        // An upright rectangle, the commonest filled shape, needs no scan.
        if (const auto box = AxisRectangleOf(points.first(static_cast<std::size_t>(counts[0]))))
            return FromRect(*box);
    }
    const auto edges = CollectEdges(points, counts);
    if (!edges)
        return std::nullopt;
    CRegionBuilder builder;
    if (!ScanPolygons(
            *edges, fillMode, bounds,
            [&builder](int top, int bottom, std::span<const CRegionBuilder::CSpan> spans) {
                return builder.AddBand(top, bottom, spans);
            }))
        return std::nullopt;
    return builder.Finish();
}

std::optional<RECT> BoxOfPolygons(std::span<const POINT> points, std::span<const int> counts,
                                  int fillMode, const RECT* bounds)
{
    using CSpan = CRegionBuilder::CSpan;
    if (fillMode != ALTERNATE && fillMode != WINDING)
        return std::nullopt;
    if (counts.size() == 1 && counts[0] >= 0 &&
        static_cast<std::size_t>(counts[0]) <= points.size()) {
        if (const auto box = AxisRectangleOf(points.first(static_cast<std::size_t>(counts[0]))))
            return CRegion::FromRect(*box).GetBox();
    }
    const auto edges = CollectEdges(points, counts);
    if (!edges)
        return std::nullopt;
    // The bands FromPolygons would add, followed without being kept: the last one's spans, to
    // join the next to it as the builder does, and the count of spans, for the same limit.
    std::vector<CSpan> last;
    std::size_t spanCount = 0;
    std::optional<RECT> box;
    const bool scanned = ScanPolygons(
        *edges, fillMode, bounds, [&](int top, int bottom, std::span<const CSpan> spans) {
            if (spans.empty())
                return true;
            if (box && box->bottom == top && std::ranges::equal(last, spans)) {
                box->bottom = bottom;
                return true;
            }
            if (spans.size() > CRegion::kMaxRects - spanCount)
                return false;
            spanCount += spans.size();
            last.assign(spans.begin(), spans.end());
            if (!box)
                box = RECT{spans.front().left, top, spans.back().right, bottom};
            box->left = std::min(box->left, spans.front().left);
            box->right = std::max(box->right, spans.back().right);
            box->bottom = bottom;
            return true;
        });
    if (!scanned)
        return std::nullopt;
    return box ? *box : RECT{};
}

std::optional<CRegion> CRegion::Combine(const CRegion& a, const CRegion& b, int mode)
{
    if (!IsCombineMode(mode))
        return std::nullopt;
    if (mode == RGN_COPY)
        return a;

    CRegionBuilder builder;
    std::vector<CSpan> spans;
    const std::size_t bandsA = a.m_Bands.size();
    const std::size_t bandsB = b.m_Bands.size();
    std::size_t ia = 0;
    std::size_t ib = 0;
    constexpr int kBelow = std::numeric_limits<int>::max();
    int y = std::numeric_limits<int>::min();
    while (ia < bandsA || ib < bandsB) {
        const int topA = ia < bandsA ? a.m_Bands[ia].top : kBelow;
        const int topB = ib < bandsB ? b.m_Bands[ib].top : kBelow;
        y = std::max(y, std::min(topA, topB)); // skip rows that neither region covers
        const bool inA = topA <= y;
        const bool inB = topB <= y;
        const int end =
            std::min(inA ? a.m_Bands[ia].bottom : topA, inB ? b.m_Bands[ib].bottom : topB);
        CRegionBuilder::CombineSpans(inA ? a.GetSpans(ia) : std::span<const CSpan>(),
                                     inB ? b.GetSpans(ib) : std::span<const CSpan>(), mode, spans);
        if (!builder.AddBand(y, end, spans))
            return std::nullopt;
        y = end;
        if (inA && a.m_Bands[ia].bottom == y)
            ++ia;
        if (inB && b.m_Bands[ib].bottom == y)
            ++ib;
    }
    return builder.Finish();
}

bool CRegion::Offset(int dx, int dy)
{
    if (IsEmpty())
        return true;
    if (!IsWithinLimit(std::int64_t{m_Box.left} + dx) ||
        !IsWithinLimit(std::int64_t{m_Box.right} + dx) ||
        !IsWithinLimit(std::int64_t{m_Box.top} + dy) ||
        !IsWithinLimit(std::int64_t{m_Box.bottom} + dy))
        return false;
    for (CBand& band : m_Bands) {
        band.top += dy;
        band.bottom += dy;
    }
    for (CSpan& span : m_Spans) {
        span.left += dx;
        span.right += dx;
    }
    m_Box = {m_Box.left + dx, m_Box.top + dy, m_Box.right + dx, m_Box.bottom + dy};
    return true;
}

bool CRegion::Contains(int x, int y) const
{
    // Bands are sorted and disjoint, so their bottoms rise: the first band ending below y is
    // the only one that can hold it.
    const auto band = std::ranges::upper_bound(m_Bands, y, {}, &CBand::bottom);
    if (band == m_Bands.end() || band->top > y)
        return false;
    const auto spans = GetSpans(static_cast<std::size_t>(band - m_Bands.begin()));
    const auto after = std::ranges::upper_bound(spans, x, {}, &CSpan::left);
    return after != spans.begin() && x < std::prev(after)->right;
}

bool CRegion::Intersects(const RECT& rect) const
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    auto band = std::ranges::upper_bound(m_Bands, rect.top, {}, &CBand::bottom);
    for (; band != m_Bands.end() && band->top < rect.bottom; ++band) {
        const auto spans = GetSpans(static_cast<std::size_t>(band - m_Bands.begin()));
        const auto span = std::ranges::upper_bound(spans, rect.left, {}, &CSpan::right);
        if (span != spans.end() && span->left < rect.right)
            return true;
    }
    return false;
}

int CRegion::GetType() const
{
    if (m_Spans.empty())
        return NULLREGION;
    return m_Spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<RECT> CRegion::GetRects() const
{
    std::vector<RECT> rects;
    rects.reserve(m_Spans.size());
    for (std::size_t band = 0; band < m_Bands.size(); ++band) {
        for (const CSpan& span : GetSpans(band))
            rects.push_back({span.left, m_Bands[band].top, span.right, m_Bands[band].bottom});
    }
    return rects;
}

std::span<const CRegion::CSpan> CRegion::GetSpans(std::size_t band) const
{
    const std::size_t first = m_Bands[band].firstSpan;
    const std::size_t end =
        band + 1 < m_Bands.size() ? m_Bands[band + 1].firstSpan : m_Spans.size();
    return std::span(m_Spans).subspan(first, end - first);
}
