/*
 * Does the arithmetic of rectangles whose right and bottom edges belong to them, with a marker
 * value in those fields for an empty side. Sizes are signed, so a side stored the wrong way round
 * has a negative extent. Sums and differences are formed in 64 bits and then wrapped to the field
 * width, which avoids signed overflow.
 */
#include "storage/stream/long_rect.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

/// Narrows to 32 bits modulo 2^32, as the stored fields wrap.
LONG Wrap(std::int64_t value)
{
    return static_cast<LONG>(static_cast<std::uint32_t>(value));
}

// Sides 10 to 19 give 10, 19 to 10 give -10, and equal sides give 1.
LONG InclusiveExtent(LONG low, LONG high)
{
    if (high == CLongRect::kEmpty)
        return 0;
    const LONG extent = Wrap(static_cast<std::int64_t>(high) - low);
    return Wrap(extent >= 0 ? std::int64_t{extent} + 1 : std::int64_t{extent} - 1);
}

// Undoes InclusiveExtent: start 10 with extent 10 ends at 19, and start 19 with extent -10 ends at
// 10.
LONG InclusiveEnd(LONG start, LONG extent)
{
    if (extent == 0)
        return CLongRect::kEmpty;
    const std::int64_t end = static_cast<std::int64_t>(start) + extent;
    return Wrap(extent > 0 ? end - 1 : end + 1);
}

void JustifySide(LONG& low, LONG& high)
{
    if (high < low && high != CLongRect::kEmpty)
        std::swap(low, high);
}

bool IsBetween(LONG value, LONG a, LONG b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

LONG CLongRect::GetWidth() const
{
    return InclusiveExtent(left, right);
}

LONG CLongRect::GetHeight() const
{
    return InclusiveExtent(top, bottom);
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
    // Empty operands are dealt with first because the marker is an ordinary number that would
    // otherwise enter the minimum and maximum as a coordinate.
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
    // The edge comparisons below need low before high on both operands; other is const, so a copy
    // is turned round.
    CLongRect justified = other;
    justified.Justify();
    Justify();
    left = std::max(left, justified.left);
    top = std::max(top, justified.top);
    right = std::min(right, justified.right);
    bottom = std::min(bottom, justified.bottom);
    // Equal edges still overlap: 0 to 9 and 9 to 15 meet in 9 to 9, one unit wide.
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
    // An empty side of other collapses onto its left or top, so an empty rectangle counts as
    // contained when its remaining corners lie inside.
    return IsInside(other.TopLeft()) && IsInside(other.BottomRight());
}

CLongPoint CLongRect::BottomRight() const
{
    return {right == kEmpty ? left : right, bottom == kEmpty ? top : bottom};
}
