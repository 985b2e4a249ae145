/*
 * Exercises the drawing geometry: rectangles and points in doubles and integers, the transform
 * that nests one figure in another, angle folding, line and arc helpers, and rectangles in device
 * units. Many cases sit right at a boundary, such as a touching edge, a tolerance or an extreme
 * coordinate. Tables of cases drive the larger tests, and SCOPED_TRACE names the one that failed.
 */
#include "core/numeric_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Rotations by kPi / 2 leave tiny remainders where the exact answer is 0, so points are compared
// within 1e-9.
void ExpectNumbersNear(CDPoint actual, CDPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(DRectTest, ConstructorTakesLeftTopRightBottomAndStoresXsFirst)
{
    const CDRect rect(1, 2, 3, 4);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    // Code that handles the four doubles as a block must not assume the constructor's order, or it
    // would exchange top and right.
    EXPECT_EQ(offsetof(CDRect, right), sizeof(double)); // the stored order: left, right, ...
}

TEST(DRectTest, EmptyAndNullAreDifferentTests)
{
    // Zero width is enough to be empty, but the height of 5 keeps this line from being null.
    const CDRect line(0, 0, 0, 5);
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(line.IsNull());
    EXPECT_TRUE(CDRect().IsNull());
    EXPECT_FALSE(CDRect(0, 0, 1, 1).IsEmpty());
}

TEST(DRectTest, IntersectRectRejectsNullRectanglesButAcceptsTouchingEdges)
{
    const CDRect around(-10, -10, 10, 10);
    // Starts with values that no intersection below produces, so a write on failure would show.
    CDRect result(7, 7, 8, 8);
    EXPECT_FALSE(result.IntersectRect(around, CDRect())); // contains (0, 0), yet null
    EXPECT_EQ(result, CDRect(7, 7, 8, 8));                // unchanged on failure

    EXPECT_TRUE(result.IntersectRect(CDRect(0, 0, 5, 5), CDRect(5, 1, 9, 3)));
    EXPECT_EQ(result, CDRect(5, 1, 5, 3)); // zero width

    EXPECT_FALSE(result.IntersectRect(CDRect(0, 0, 5, 5), CDRect(6, 0, 9, 5)));
    EXPECT_TRUE(result.IntersectRect(CDRect(0, 0, 5, 5), CDRect(2, -3, 9, 4)));
    // The larger of the lefts and tops, the smaller of the rights and bottoms: left is max(0, 2),
    // bottom is min(5, 4).
    EXPECT_EQ(result, CDRect(2, 0, 5, 4));
}

TEST(DRectTest, PtInRectAllowsATinyTolerance)
{
    // The tolerance lies somewhere between 1e-9, which is accepted, and 1e-7, which is not.
    const CDRect rect(0, 0, 10, 10);
    EXPECT_TRUE(rect.PtInRect({10 + 1e-9, 5}));
    EXPECT_TRUE(rect.PtInRect({0, -1e-9}));
    EXPECT_FALSE(rect.PtInRect({10 + 1e-7, 5}));
    // Comparisons with NaN are false, so a test that merely looked for a point beyond a side would
    // let this one in.
    EXPECT_FALSE(rect.PtInRect({kNaN, 5}));
}

TEST(DRectTest, NormalizeRectSwapsReversedSides)
{
    CDRect rect(5, 9, 1, 2);
    rect.NormalizeRect();
    EXPECT_EQ(rect, CDRect(1, 2, 5, 9));
}

// The child's position is mirrored and turned by the outer transform before the outer offset is
// added: 3, 4 turned by a quarter is -4, 3, then moved by 10, 20 gives 6, 23. Flips multiply. One
// mirrored axis reverses the sense of rotation and so negates the child's angle; two mirrored axes
// cancel out and keep it.
TEST(FigureTransformTest, ComposeMirrorsRotatesAndMoves)
{
    struct Case {
        const char* what;
        FigureTransform child;
        FigureTransform outer;
        FigureTransform expected;
    };
    const double quarter = kPi / 2;
    const Case cases[] = {
        {"identity outer", {3, 4, 0.5, 1, -1}, {}, {3, 4, 0.5, 1, -1}},
        {"moved", {3, 4, 0.5, 1, 1}, {10, 20, 0, 1, 1}, {13, 24, 0.5, 1, 1}},
        {"rotated a quarter",
         {3, 4, 0.5, 1, 1},
         {10, 20, quarter, 1, 1},
         {10 - 4, 20 + 3, 0.5 + quarter, 1, 1}},
        {"mirrored in x turns the angle",
         {3, 4, 0.5, 1, 1},
         {10, 20, 0, -1, 1},
         {7, 24, -0.5, -1, 1}},
        {"mirrored twice keeps it", {3, 4, 0.5, -1, 1}, {0, 0, 0, -1, -1}, {-3, -4, 0.5, 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compose changes its object in place, so it works on a copy of the constant case.
        FigureTransform t = c.child;
        t.Compose(c.outer);
        EXPECT_NEAR(t.x, c.expected.x, 1e-9);
        EXPECT_NEAR(t.y, c.expected.y, 1e-9);
        EXPECT_NEAR(t.angle, c.expected.angle, 1e-12);
        EXPECT_EQ(t.flipX, c.expected.flipX);
        EXPECT_EQ(t.flipY, c.expected.flipY);
    }
}

TEST(LongRectTest, WidthIsTheSignedInclusiveCount)
{
    EXPECT_EQ(CLongRect(5, 0, 5, 0).GetWidth(), 1);
    // 2 - 5 is -3, and the inclusive count goes one further from zero, to -4.
    EXPECT_EQ(CLongRect(5, 0, 2, 0).GetWidth(), -4);
    EXPECT_EQ(CLongRect().GetWidth(), 0);
    EXPECT_EQ(CLongRect(0, 3, 0, 7).GetHeight(), 5);
    EXPECT_EQ(CLongRect(0, 3, 10, CLongRect::kEmpty).GetHeight(), 0);
    EXPECT_TRUE(CLongRect().IsEmpty());
    // Extreme coordinates wrap as the 32-bit stored form does, without overflow in between.
    EXPECT_EQ(CLongRect(-2147483647 - 1, 0, 2147483647, 0).GetWidth(), -2);
}

TEST(LongRectTest, CenterPointTruncatesTowardZero)
{
    // Half of -5 is cut to -2; rounding down would give -3.
    EXPECT_EQ(CLongRect(0, 0, 5, -5).CenterPoint(), CLongPoint(2, -2));
    // A marker in right alone sends both axes back to the top-left: y is 4, not the 6 halfway
    // between 4 and 9.
    EXPECT_EQ(CLongRect(3, 4, CLongRect::kEmpty, 9).CenterPoint(), CLongPoint(3, 4));
    // Half the difference is truncated and then added to left: 4294967295 / 2 is 2147483647, and
    // -2147483648 plus that is -1. Halving the sum of the sides would give 0 instead, and a 32-bit
    // difference would overflow.
    EXPECT_EQ(CLongRect(-2147483647 - 1, 0, 2147483647, 0).CenterPoint(), CLongPoint(-1, 0));
}

TEST(DPointTest, ToPointTruncatesSafely)
{
    EXPECT_EQ(CDPoint(2.9, -2.9).ToPoint(), (POINT{2, -2}));
    // Not a number becomes 0 and a value too large stops at the int limit, as with TruncateToInt.
    EXPECT_EQ(CDPoint(kNaN, 1e20).ToPoint(), (POINT{0, 2147483647}));
}

TEST(NumericFunctionsTest, SignOfTreatsNaNAsNegative)
{
    EXPECT_EQ(SignOf(-3), -1);
    EXPECT_EQ(SignOf(0.0), 0);
    EXPECT_EQ(SignOf(-0.0), 0);
    EXPECT_EQ(SignOf(1e-300), 1);
    // NaN is neither above zero nor equal to it, so it ends up in the remaining case.
    EXPECT_EQ(SignOf(kNaN), -1);
}

TEST(NumericFunctionsTest, NormalizeAngleUsesTheTenDigitPi)
{
    struct Case {
        double value;
        double expected;
    };
    // The result lies above minus pi and up to plus pi, with 3.1415926535 as pi and 6.283185307 as
    // the full turn. -3.1415920 is about 0.00000065 above minus pi and snaps to plus pi, while
    // -3.1415900 is about 0.0000026 above it and stays.
    const Case cases[] = {
        {-3.1415926535, 3.1415926535},
        {-3.1415920, 3.1415926535}, // within a millionth above minus pi
        {-3.1415900, -3.1415900},
        {7, 7 - 6.283185307},
        {3.1415926535, 3.1415926535},
        {-7, -7 + 6.283185307},
        {0.5, 0.5},
        {kNaN, 0},
        {kInfinity, 0},
        {-kInfinity, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(NormalizeAngle(c.value), c.expected);
    }
}

// Taking off one turn at a time would never finish here: doubles near 1e17 are 16 apart, so
// subtracting 6.28 gives the same number back.
TEST(NumericFunctionsTest, NormalizeAngleEndsForHugeValues)
{
    for (const double value : {1e300, -1e300, 1e17, 6.283185307e6}) {
        SCOPED_TRACE(value);
        const double result = NormalizeAngle(value);
        EXPECT_GT(result, -kPi);
        EXPECT_LE(result, kPi);
    }
}

TEST(NumericFunctionsTest, NormalizeDegreesFoldsIntoTheHalfOpenRange)
{
    // -180 and 180 are the same direction, and the upper end is the one that is kept.
    EXPECT_EQ(NormalizeDegrees(-180), 180);
    EXPECT_EQ(NormalizeDegrees(540), 180);
    EXPECT_EQ(NormalizeDegrees(181), -179);
    EXPECT_EQ(NormalizeDegrees(-179.5), -179.5);
    EXPECT_EQ(NormalizeDegrees(kNaN), 0);
    EXPECT_EQ(NormalizeDegrees(-kInfinity), 0);
    const double huge = NormalizeDegrees(1e300);
    EXPECT_GT(huge, -180);
    EXPECT_LE(huge, 180);
}

TEST(NumericFunctionsTest, ConstrainTo45DegreesKeepsTheLongerDifference)
{
    struct Case {
        CDPoint point;
        CDPoint expected;
    };
    // The longer difference keeps its length and sign. The shorter one either drops to 0 or grows
    // to the same length with its own sign, whichever direction is nearer: 10, 3 becomes 10, 0 and
    // -8, 10 becomes -10, 10.
    const Case cases[] = {
        {{10, 3}, {10, 0}},   {{10, 8}, {10, 10}},     {{3, 10}, {0, 10}},    {{8, 10}, {10, 10}},
        {{-10, 3}, {-10, 0}}, {{-10, -8}, {-10, -10}}, {{-3, -10}, {0, -10}}, {{10, -8}, {10, -10}},
        {{0, 0}, {0, 0}},     {{0, -5}, {0, -5}},      {{-8, 10}, {-10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        ExpectNumbersNear(ConstrainTo45Degrees({0, 0}, c.point), c.expected);
    }
    // The differences count from the first point: 10, 8 from 100, 200 becomes 10, 10.
    ExpectNumbersNear(ConstrainTo45Degrees({100, 200}, {110, 208}), {110, 210});
}

TEST(NumericFunctionsTest, RotatePointAboutAndAngleDifference)
{
    ExpectNumbersNear(RotatePointAbout({1, 1}, {2, 1}, kPi / 2), {1, 2});
    EXPECT_EQ(RotatePointAbout({1, 1}, {2, 1}, 0.0), CDPoint(2, 1));
    // The first pair is the centre, and the result is the direction to the second pair minus the
    // direction to the third. Straight up or down uses half of the ten-digit pi, which is why the
    // expected values are not kPi / 2.
    EXPECT_DOUBLE_EQ(AngleDifference(0, 0, 0, 5, 1, 0), 1.57079632675);
    EXPECT_DOUBLE_EQ(AngleDifference(0, 0, 0, -5, 3, 0), -1.57079632675);
    EXPECT_DOUBLE_EQ(AngleDifference(1, 1, 2, 2, 1, 3), std::atan2(1, 1) - 1.57079632675);
}

TEST(NumericFunctionsTest, InterpolationRefusesParallelLines)
{
    // The x values differ by only 0.00005, too little to divide by, so there is no answer even
    // though x is 1.
    EXPECT_FALSE(InterpolateYAtX({1, 0}, {1.00005, 10}, 1));
    EXPECT_EQ(InterpolateYAtX({0, 0}, {10, 20}, 5), 10.0);
    // A nearly level line returns the first point's y unchanged, not the 3.000025 that
    // interpolation would give.
    EXPECT_EQ(InterpolateYAtX({0, 3}, {10, 3.00005}, 5), 3.0);
    EXPECT_FALSE(InterpolateXAtY({0, 2}, {10, 2}, 2));
    EXPECT_EQ(InterpolateXAtY({0, 0}, {10, 20}, 5), 2.5);
    EXPECT_EQ(InterpolateXAtY({4, 0}, {4.00001, 20}, 5), 4.0);
}

TEST(NumericFunctionsTest, SegmentCrossesRectCases)
{
    const CDRect rect(0, 0, 10, 10);
    struct Case {
        const char* what;
        CDPoint a;
        CDPoint b;
        BOOL expected;
    };
    // A level or upright segment counts only if it passes through both opposite sides, so one that
    // ends at the centre or on the first edge does not. A slanted segment counts as soon as it
    // meets the outline, even with one end inside.
    const Case cases[] = {
        {"level, into the centre", {-5, 5}, {5, 5}, FALSE},
        {"slanted, into the centre", {-5, 5}, {5, 5.1}, TRUE},
        {"level, right through", {-5, 5}, {15, 5}, TRUE},
        {"level, right through backwards", {15, 5}, {-5, 5}, TRUE},
        {"level, above", {-5, -1}, {15, -1}, FALSE},
        {"level, along the top edge", {-5, 0}, {15, 0}, TRUE},
        {"upright, right through", {5, -5}, {5, 15}, TRUE},
        {"upright, ends on the edge", {5, -5}, {5, 0}, FALSE},
        {"a point", {5, 5}, {5, 5}, FALSE},
        {"slanted, outside", {11, -5}, {20, 5}, FALSE},
        {"slanted, across a corner", {-1, 1}, {1, -1}, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SegmentCrossesRect(c.a, c.b, rect), c.expected);
    }
}

TEST(NumericFunctionsTest, CircleCenter3AndArcMidPoint)
{
    ExpectNumbersNear(CircleCenter3({0, 0}, {1, 0}, {2, 0}), {1, 0}); // in a line: the box centre
    ExpectNumbersNear(CircleCenter3({1, 0}, {0, 1}, {-1, 0}), {0, 0});
    ExpectNumbersNear(CircleCenter3({5, 2}, {3, 4}, {1, 2}), {3, 2});
    // The chord's middle, 5, 0, is shifted by 2 at right angles to the chord.
    ExpectNumbersNear(ArcMidPoint({0, 0}, {10, 0}, 2), {5, -2});
    // Coinciding ends give no chord direction to shift along, so the shared point comes back.
    ExpectNumbersNear(ArcMidPoint({3, 3}, {3, 3}, 2), {3, 3});
}

TEST(NumericFunctionsTest, RectRelativePositionNamesTheSides)
{
    const CDRect b(10, 10, 20, 20);
    struct Case {
        const char* what;
        CDRect a;
        int expected;
    };
    // The bits go round the rectangle: 0x01 below right, 0x02 right, 0x04 above right, 0x08 above,
    // 0x10 above left, 0x20 left, 0x40 below left, 0x80 below. A narrower rectangle within the
    // other's extent also sets the two corners beside its side: left within its height is 0x10 +
    // 0x20 + 0x40, or 0x70. Touching or overlapping gives 0.
    const Case cases[] = {
        {"sharing an edge", {20, 10, 30, 20}, 0},
        {"overlapping", {15, 15, 25, 25}, 0},
        {"right, level", {25, 10, 30, 20}, 0x02},
        {"left, level", {0, 10, 5, 20}, 0x20},
        {"left, within its height", {0, 12, 5, 18}, 0x70},
        {"below, as wide", {10, 25, 20, 30}, 0x80},
        {"below, within its width", {12, 25, 18, 30}, 0xC1},
        {"above, as wide", {10, 0, 20, 5}, 0x08},
        {"above, within its width", {12, 0, 18, 5}, 0x1C},
        {"below right", {25, 25, 30, 30}, 0x01},
        {"above left", {0, 0, 5, 5}, 0x10},
        {"above right", {25, 0, 30, 5}, 0x04},
        {"below left", {0, 25, 5, 30}, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RectRelativePosition(c.a, b, 0.00001), c.expected);
    }
}

TEST(NumericFunctionsTest, DeviceRectangleHelpers)
{
    RECT rect{-40000, 0, 40000, 10};
    EXPECT_TRUE(ClampRectToDeviceRange(&rect));
    EXPECT_EQ(rect, (RECT{-30000, 0, 30000, 10}));
    // The return value reports a change, and after the first call nothing is left to clamp.
    EXPECT_FALSE(ClampRectToDeviceRange(&rect));

    // Both axes are reversed: the sizes 20 and 40 are taken without sign, scaled to 30 and 60, and
    // laid out from 0, 0.
    RECT scaled{30, 40, 10, 0};
    ScaleRectToOrigin(&scaled, 1.5);
    EXPECT_EQ(scaled, (RECT{0, 0, 30, 60}));
    RECT extreme{-2147483647 - 1, 0, 2147483647, 1};
    ScaleRectToOrigin(&extreme, 1.0);
    EXPECT_EQ(extreme, (RECT{0, 0, 2147483647, 1})); // saturated, not wrapped

    const RECT client{50, 50, 200, 100};
    EXPECT_TRUE(IsInAutoScrollMargin(5, 60, client, 10, 10));
    EXPECT_TRUE(IsInAutoScrollMargin(195, 60, client, 10, 10));
    EXPECT_TRUE(IsInAutoScrollMargin(100, 95, client, 10, 10));
    EXPECT_FALSE(IsInAutoScrollMargin(100, 60, client, 10, 10));
    EXPECT_FALSE(IsInAutoScrollMargin(0, 60, client, 10, 10));
    // The ends of a margin are excluded: 195 lies between 190 and 200, but 190 itself does not
    // count, nor does 0 above.
    EXPECT_FALSE(IsInAutoScrollMargin(190, 60, client, 10, 10));
}
