/*
 * Supplies the geometry of two rectangle families and of figure placement. Floating-point
 * rectangles are tested with a small tolerance and are expected to be normalised beforehand, while
 * integer rectangles count both ends and carry an empty marker in right or bottom. The integer
 * methods check that marker before doing arithmetic, since it is an ordinary number that would
 * otherwise pass for a coordinate. Small helpers handle one axis at a time, so horizontal and
 * vertical sides follow the same rules.
 */
#include "core/geometric_types.h"

#include "core/numeric_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr double kPointInRectTolerance = 1e-8;

// The inclusive pixel count between two coordinates, signed like the difference. Computed in
// 64 bits; the result wraps to 32 bits as the stored form does.
// The difference wraps at 32 bits as the stored fields do, then moves one further from zero.
LONG InclusiveExtent(LONG from, LONG to)
{
    const auto difference = static_cast<LONG>(std::int64_t{to} - from);
    return static_cast<LONG>(difference < 0 ? std::int64_t{difference} - 1
                                            : std::int64_t{difference} + 1);
}

LONG Midway(LONG from, LONG to)
{
    // Halving truncates toward zero, so an uneven middle leans toward `from`: 0 to 5 gives 2, but
    // 5 to 0 gives 3.
    return static_cast<LONG>(from + (std::int64_t{to} - from) / 2);
}

LONG InclusiveEnd(LONG start, LONG extent)
{
    if (extent == 0)
        return CLongRect::kEmpty;
    // The start itself counts as one unit: start 10 with extent 3 ends at 12, with extent -3 at 8.
    const std::int64_t end = static_cast<std::int64_t>(start) + extent;
    return static_cast<LONG>(extent > 0 ? end - 1 : end + 1);
}

void JustifySide(LONG& low, LONG& high)
{
    // An empty marker must stay in `high`; swapped into `low` it would no longer be recognised as
    // empty.
    if (high < low && high != CLongRect::kEmpty)
        std::swap(low, high);
}

bool IsBetween(LONG value, LONG a, LONG b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

POINT CDPoint::ToPoint() const
{
    return {TruncateToInt(x), TruncateToInt(y)};
}

void CDRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

BOOL CDRect::PtInRect(CDPoint point) const
{
    return left - point.x <= kPointInRectTolerance && point.x - right <= kPointInRectTolerance &&
           top - point.y <= kPointInRectTolerance && point.y - bottom <= kPointInRectTolerance;
}

BOOL CDRect::IntersectRect(const CDRect& a, const CDRect& b)
{
    if (a.IsNull() || b.IsNull())
        return FALSE;
    if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom)
        return FALSE;
    // Each side depends only on the same side of the inputs, so this rectangle may itself be `a`
    // or `b`.
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    right = std::min(a.right, b.right);
    bottom = std::min(a.bottom, b.bottom);
    return TRUE;
}

void FigureTransform::Compose(const FigureTransform& outer)
{
    // The order matters: mirror, rotate, then shift. With outer flipX -1, a quarter turn and
    // position (10, 0), the point (1, 0) becomes (-1, 0), then (0, -1), then (10, -1).
    double px = x * outer.flipX;
    double py = y * outer.flipY;
    if (outer.angle != 0.0) {
        const double cosine = std::cos(outer.angle);
        const double sine = std::sin(outer.angle);
        const double rotatedX = px * cosine - py * sine;
        py = px * sine + py * cosine;
        px = rotatedX;
    }
    x = px + outer.x;
    y = py + outer.y;
    // An odd number of mirrorings turns the sense of the child's angle.
    angle = angle * (outer.flipX * outer.flipY) + outer.angle;
    flipX *= outer.flipX;
    flipY *= outer.flipY;
}

LONG CLongRect::GetWidth() const
{
    if (right == kEmpty)
        return 0;
    return InclusiveExtent(left, right);
}

LONG CLongRect::GetHeight() const
{
    if (bottom == kEmpty)
        return 0;
    return InclusiveExtent(top, bottom);
}

CLongPoint CLongRect::CenterPoint() const
{
    if (IsEmpty())
        return {left, top};
    return {Midway(left, right), Midway(top, bottom)};
}

void CLongRect::SetSize(CLongSize size)
{
    right = InclusiveEnd(left, size.width);
    bottom = InclusiveEnd(top, size.height);
}

void CLongRect::Justify()
{
    JustifySide(left, right);
    JustifySide(top, bottom);
}

void CLongRect::Union(const CLongRect& other)
{
    if (other.IsEmpty())
        return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    left = std::min({left, other.left, right, other.right});
    right = std::max({left, other.left, right, other.right});
    top = std::min({top, other.top, bottom, other.bottom});
    bottom = std::max({top, other.top, bottom, other.bottom});
}

void CLongRect::Intersect(const CLongRect& other)
{
    if (IsEmpty())
        return;
    if (other.IsEmpty()) {
        *this = CLongRect();
        return;
    }
    // Both operands need ordered sides before the larger low and smaller high side are taken;
    // `other` is const, so a copy is ordered.
    CLongRect justified = other;
    justified.Justify();
    Justify();
    left = std::max(left, justified.left);
    top = std::max(top, justified.top);
    right = std::min(right, justified.right);
    bottom = std::min(bottom, justified.bottom);
    // Sides 0 to 4 and 6 to 9 leave 6 to 4, which IsInside would accept as a reversed rectangle,
    // so it becomes empty. Sides 0 to 4 and 4 to 9 share one unit and stay.
    if (right < left || bottom < top)
        *this = CLongRect();
}

CLongRect CLongRect::GetIntersection(const CLongRect& other) const
{
    CLongRect result = *this;
    result.Intersect(other);
    return result;
}

bool CLongRect::IsInside(CLongPoint point) const
{
    if (IsEmpty())
        return false;
    return IsBetween(point.x, left, right) && IsBetween(point.y, top, bottom);
}

bool CLongRect::Contains(const CLongRect& other) const
{
    // Two opposite corners decide for the whole rectangle. When both sides of `other` are empty,
    // both corners are its top left, so it counts as contained wherever that point lies inside.
    return IsInside(other.TopLeft()) && IsInside(other.BottomRight());
}

CLongPoint CLongRect::BottomRight() const
{
    return {right == kEmpty ? left : right, bottom == kEmpty ? top : bottom};
}
