/*
 * Plane geometry, angle and rectangle calculations that keep no state between calls. Angles go
 * through two private helpers: ReduceHugeAngle bounds the work of the normalising loops, and
 * DirectionAngle supplies the directions that AngleDifference subtracts. CompareWithTolerance
 * decides equality for the two interpolations and for RectRelativePosition, while
 * SegmentCrossesRect tests slanted segments edge by edge with SegmentMeetsEdge. Results that
 * become integers pass through TruncateToInt, so extreme values saturate instead of being
 * undefined.
 */
#include "core/numeric_functions.h"

#include <algorithm>
#include <cmath>

namespace {

// Half of the ten-digit kPi, so that upright directions agree with the other angle constants here.
constexpr double kHalfPi = 1.57079632675;
constexpr double kQuarterPi = kPi / 4;
constexpr double kInterpolationTolerance = 0.0001;
constexpr double kCollinearDeterminant = 0.00001;
constexpr LONG kDeviceLimit = 30000;

// Subtracting a whole turn at a time never ends for huge values (the subtraction no longer
// changes them); such values are first reduced with fmod. Ordinary values take the loop, so
// their results stay exactly those of repeated subtraction.
double ReduceHugeAngle(double value, double period)
{
    constexpr double kTurnsWithoutReduction = 1000.0;
    // Up to 1000 turns the value is returned as it is, which also bounds the caller's loop to
    // about 1000 passes.
    if (std::fabs(value) > kTurnsWithoutReduction * period)
        return std::fmod(value, period);
    return value;
}

double DirectionAngle(double dx, double dy)
{
    // Upright directions use the ten-digit constant instead of the full-precision result of atan2.
    // Two coinciding points also land here and give -kHalfPi, where atan2 would give 0.
    if (dx == 0.0)
        return dy > 0 ? kHalfPi : -kHalfPi;
    return std::atan2(dy, dx);
}

// Expects an angle from 0 up to a whole turn; ConstrainTo45Degrees adds kTwoPi to negative angles
// before it calls this.
bool IsSteep(double angle)
{
    return (angle >= kQuarterPi && angle <= 3 * kQuarterPi) ||
           (angle >= 5 * kQuarterPi && angle <= 7 * kQuarterPi);
}

bool IsBetween(double value, double a, double b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Whether the slanted segment a-b meets the edge (x1, y1)-(x2, y2): the crossing of the two
// lines must lie within the segment's bounding box and along the edge.
bool SegmentMeetsEdge(CDPoint a, CDPoint b, double x1, double y1, double x2, double y2)
{
    const double d1 = b.x - a.x;
    const double d3 = b.y - a.y;
    const double d2 = x2 - x1;
    const double d4 = y2 - y1;
    // Cramer's rule on the line equations d3*x - d1*y = c1 and d4*x - d2*y = c2. For a (0, 0), b
    // (4, 2) and the edge (2, 0)-(2, 3) the determinant is 12, c1 is 0 and c2 is 6, so the lines
    // cross at (2, 1).
    const double determinant = d4 * d1 - d3 * d2;
    if (determinant == 0.0)
        return false; // parallel
    const double c1 = d3 * a.x - d1 * a.y;
    const double c2 = d4 * x1 - d2 * y1;
    const double ix = (c2 * d1 - c1 * d2) / determinant;
    const double iy = (d3 * c2 - c1 * d4) / determinant;
    return IsBetween(ix, a.x, b.x) && IsBetween(iy, a.y, b.y) && IsBetween(ix, x1, x2) &&
           IsBetween(iy, y1, y2);
}

} // namespace

int SignOf(double value)
{
    if (value > 0)
        return 1;
    if (value == 0)
        return 0;
    return -1; // negative or NaN
}

// A difference of exactly the tolerance counts as equal. So does a NaN, because both comparisons
// are then false.
int CompareWithTolerance(double a, double b, double tolerance)
{
    if (a - b > tolerance)
        return 1;
    if (b - a > tolerance)
        return -1;
    return 0;
}

BOOL IsPointInBox(double left, double top, double right, double bottom, double x, double y)
{
    return left <= x && x <= right && top <= y && y <= bottom;
}

double NormalizeAngle(double radians)
{
    // Without this test fmod would turn an infinity into a NaN, and a NaN passes through both
    // loops unchanged.
    if (!std::isfinite(radians))
        return 0.0;
    double value = ReduceHugeAngle(radians, kTwoPi);
    while (value > kPi)
        value -= kTwoPi;
    while (value <= -kPi)
        value += kTwoPi;
    // Both ends of the range mean the same direction, so a value a rounding error above -kPi is
    // moved to the positive end: -3.1415926 gives kPi.
    if (std::fabs(value + kPi) <= 1e-6)
        return kPi;
    return value;
}

double NormalizeDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    double value = ReduceHugeAngle(degrees, 360.0);
    // The lower bound is excluded and the upper one included, so -180 becomes 180 and 540 also
    // ends at 180. Unlike NormalizeAngle, nothing is snapped near the lower end.
    while (value <= -180.0)
        value += 360.0;
    while (value > 180.0)
        value -= 360.0;
    return value;
}

CDPoint RotatePointAbout(CDPoint centre, CDPoint point, double angle)
{
    // Returning early keeps the coordinates bit for bit; subtracting and adding the centre again
    // could round them.
    if (angle == 0.0)
        return point;
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return {centre.x + dx * cosine - dy * sine, centre.y + dx * sine + dy * cosine};
}

// The result can leave the range of a single angle: directions of 3.0 and -3.0 give 6.0. Pass it
// through NormalizeAngle where the shorter turn is wanted.
double AngleDifference(double cx, double cy, double x1, double y1, double x2, double y2)
{
    return DirectionAngle(x1 - cx, y1 - cy) - DirectionAngle(x2 - cx, y2 - cy);
}

CDPoint ConstrainTo45Degrees(CDPoint origin, CDPoint point)
{
    const double dx = point.x - origin.x;
    const double dy = point.y - origin.y;
    double angle = 0.0;
    if (dx != 0.0)
        angle = std::atan2(dy, dx);
    else if (dy != 0.0)
        angle = dy > 0 ? kPi / 2 : -kPi / 2;
    if (angle < 0)
        angle += kTwoPi;

    // k counts eighths of a turn. For an offset of (10, 7) the angle is about 0.611, so k starts
    // at 0 and moves to 1 because 0.785 is nearer.
    int k = TruncateToInt(angle / kQuarterPi);
    if (std::fabs((k + 1) * kQuarterPi - angle) < std::fabs(angle - k * kQuarterPi))
        ++k; // the next multiple is strictly nearer; a tie keeps k
    // A whole turn is the same direction as 0, and the branches below know only 0 to 7.
    if (k == 8)
        k = 0;

    // Negative when the x difference is the longer one. For the offset (10, 7) it is -3, and
    // subtracting it from y gives (10, 10). The sign of each correction below depends on the
    // quadrant, so that the shorter difference grows away from the origin.
    const double longerBy = std::fabs(dy) - std::fabs(dx);
    CDPoint result = point;
    if (IsSteep(angle)) {
        if (k == 2 || k == 6)
            result.x = origin.x;
        else if (k == 1 || k == 7)
            result.x += longerBy;
        else
            result.x -= longerBy;
        return result;
    }
    if (k == 0 || k == 4)
        result.y = origin.y;
    else if (k == 1 || k == 3)
        result.y -= longerBy;
    else
        result.y += longerBy;
    return result;
}

std::optional<double> InterpolateYAtX(CDPoint p1, CDPoint p2, double x)
{
    // Keeps the division below away from a zero or tiny x difference. Past it x may lie outside
    // the two points, and the line is then extended: (0, 0) and (10, 5) give 10 at x = 20.
    if (CompareWithTolerance(p1.x, p2.x, kInterpolationTolerance) == 0)
        return std::nullopt;
    if (CompareWithTolerance(p1.y, p2.y, kInterpolationTolerance) == 0)
        return p1.y;
    return p1.y + (x - p1.x) * (p2.y - p1.y) / (p2.x - p1.x);
}

std::optional<double> InterpolateXAtY(CDPoint p1, CDPoint p2, double y)
{
    if (CompareWithTolerance(p1.y, p2.y, kInterpolationTolerance) == 0)
        return std::nullopt;
    if (CompareWithTolerance(p1.x, p2.x, kInterpolationTolerance) == 0)
        return p1.x;
    return p1.x + (y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y);
}

BOOL SegmentCrossesRect(CDPoint a, CDPoint b, const CDRect& rect)
{
    // Level segments need both ends strictly outside on opposite sides: across a rectangle from 0
    // to 10, -5 to 15 counts but -5 to 5 does not. A segment of zero length is settled here too,
    // as FALSE.
    if (a.y == b.y) {
        if (a.y < rect.top || a.y > rect.bottom)
            return FALSE;
        return (a.x < rect.left && b.x > rect.right) || (b.x < rect.left && a.x > rect.right);
    }
    if (a.x == b.x) {
        if (a.x < rect.left || a.x > rect.right)
            return FALSE;
        return (a.y < rect.top && b.y > rect.bottom) || (b.y < rect.top && a.y > rect.bottom);
    }
    const CDRect& r = rect;
    // Only edges are tested, so a slanted segment lying wholly inside the rectangle gives FALSE.
    return SegmentMeetsEdge(a, b, r.left, r.top, r.right, r.top) ||
           SegmentMeetsEdge(a, b, r.right, r.top, r.right, r.bottom) ||
           SegmentMeetsEdge(a, b, r.right, r.bottom, r.left, r.bottom) ||
           SegmentMeetsEdge(a, b, r.left, r.bottom, r.left, r.top);
}

CDPoint CircleCenter3(CDPoint p1, CDPoint p2, CDPoint p3)
{
    const CDPoint m1{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const CDPoint m2{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
    // w1 and w2 are the chords turned by a right angle, so the lines through m1 and m2 along them
    // are the perpendicular bisectors, which meet at the centre. For (0, 0), (2, 0) and (2, 2) the
    // determinant is 4 and t is -0.5, giving (1, 1).
    const CDPoint w1{p2.y - p1.y, p1.x - p2.x};
    const CDPoint w2{p3.y - p2.y, p2.x - p3.x};
    const double determinant = w1.x * w2.y - w1.y * w2.x;
    // The determinant is twice the signed area of the triangle, so the limit depends on its size
    // as well as its shape.
    if (std::fabs(determinant) > kCollinearDeterminant) {
        const double t = ((m2.x - m1.x) * w2.y - (m2.y - m1.y) * w2.x) / determinant;
        return {m1.x + t * w1.x, m1.y + t * w1.y};
    }
    const double minX = std::min({p1.x, p2.x, p3.x});
    const double maxX = std::max({p1.x, p2.x, p3.x});
    const double minY = std::min({p1.y, p2.y, p3.y});
    const double maxY = std::max({p1.y, p2.y, p3.y});
    return {(minX + maxX) / 2, (minY + maxY) / 2};
}

CDPoint ArcMidPoint(CDPoint p1, CDPoint p2, double d)
{
    const double length = std::sqrt(SquaredDistance(p1, p2));
    if (length == 0.0)
        return p1;
    const CDPoint u{(p2.x - p1.x) / length, (p2.y - p1.y) / length};
    // The sign of d picks the side: from (0, 0) to (10, 0) a d of 2 gives (5, -2), and swapping
    // the end points gives the other side.
    return {p1.x + u.x * length / 2 + d * u.y, p1.y + u.y * length / 2 - d * u.x};
}

int RectRelativePosition(const CDRect& a, const CDRect& b, double tolerance)
{
    CDRect overlap;
    if (overlap.IntersectRect(a, b))
        return 0;
    const auto compare = [tolerance](double x, double y) {
        return CompareWithTolerance(x, y, tolerance);
    };
    // The greater and lesser tests compare like sides, so they can hold together with the overlap
    // test and several bits can be set. A at x 3 to 6, y 20 to 30 against B at 0 to 10 both ways
    // gives 0x01, 0x40 and 0x80.
    const bool xg = compare(a.left, b.left) == 1;
    const bool xl = compare(a.right, b.right) == -1;
    const bool xo = compare(a.left, b.right) != 1 && compare(a.right, b.left) != -1;
    const bool yg = compare(a.top, b.top) == 1;
    const bool yl = compare(a.bottom, b.bottom) == -1;
    const bool yo = compare(a.top, b.bottom) != 1 && compare(a.bottom, b.top) != -1;

    int bits = 0;
    if (xg && yg)
        bits |= 0x01;
    if (xg && yo)
        bits |= 0x02;
    if (xg && yl)
        bits |= 0x04;
    if (xo && yl)
        bits |= 0x08;
    if (xl && yl)
        bits |= 0x10;
    if (xl && yo)
        bits |= 0x20;
    if (xl && yg)
        bits |= 0x40;
    if (xo && yg)
        bits |= 0x80;
    return bits;
}

BOOL ClampRectToDeviceRange(RECT* rect)
{
    const RECT before = *rect;
    rect->left = std::max(rect->left, -kDeviceLimit);
    rect->top = std::max(rect->top, -kDeviceLimit);
    rect->right = std::min(rect->right, kDeviceLimit);
    rect->bottom = std::min(rect->bottom, kDeviceLimit);
    return *rect == before ? FALSE : TRUE;
}

void ScaleRectToOrigin(RECT* rect, double factor)
{
    // Swapping first keeps the size from turning negative: left 30, right 10 and factor 0.5 give a
    // width of 10.
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
    // The differences are taken in doubles: two 32-bit coordinates can be 2^32 apart.
    const double width = static_cast<double>(rect->right) - rect->left;
    const double height = static_cast<double>(rect->bottom) - rect->top;
    *rect = RECT{0, 0, TruncateToInt(width * factor), TruncateToInt(height * factor)};
}

BOOL IsInAutoScrollMargin(int x, int y, const RECT& client, int marginX, int marginY)
{
    // Widened so that subtracting a margin cannot overflow. With right 200 and margin 20, x from
    // 181 to 199 counts.
    const long long right = client.right;
    const long long bottom = client.bottom;
    return (0 < x && x < marginX) || (0 < y && y < marginY) || (right - marginX < x && x < right) ||
           (bottom - marginY < y && y < bottom);
}
