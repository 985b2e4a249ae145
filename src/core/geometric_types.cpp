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
LONG InclusiveExtent(LONG from, LONG to)
{
    const std::int64_t difference = std::int64_t{to} - from;
    return static_cast<LONG>(difference < 0 ? difference - 1 : difference + 1);
}

LONG Midway(LONG from, LONG to)
{
    return static_cast<LONG>(from + (std::int64_t{to} - from) / 2);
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
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    right = std::min(a.right, b.right);
    bottom = std::min(a.bottom, b.bottom);
    return TRUE;
}

void FigureTransform::Compose(const FigureTransform& outer)
{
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
