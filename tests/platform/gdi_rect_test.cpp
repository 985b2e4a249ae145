/*
 * Checks rectangle arithmetic in the plain functions and in the CRect, CPoint and CSize classes.
 * The rule behind most cases is that left and top belong to a rectangle while right and bottom do
 * not, so one without width or height is empty.
 */
#include "platform/gdi/rect.h"
#include "platform/gdi/rect_functions.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RectTest, PointsOnTheRightAndBottomEdgesAreOutside)
{
    const RECT rect{2, 3, 7, 9};
    const struct {
        POINT point;
        BOOL inside;
    } cases[] = {
        {{2, 3}, TRUE},  {{6, 8}, TRUE},  {{7, 3}, FALSE}, {{2, 9}, FALSE},
        {{1, 5}, FALSE}, {{4, 2}, FALSE}, {{6, 9}, FALSE}, {{7, 8}, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(PtInRect(&rect, c.point), c.inside);
        EXPECT_EQ(CRect(rect).PtInRect(c.point), c.inside);
    }
    // The sides are not put in order first: 4 is not at or beyond the left side 7, so no point can
    // be inside.
    const RECT reversed{7, 9, 2, 3};
    EXPECT_FALSE(PtInRect(&reversed, {4, 5}));
    EXPECT_FALSE(PtInRect(nullptr, {4, 5}));
}

TEST(RectTest, IntersectionAndUnionIgnoreEmptyRectangles)
{
    const RECT a{0, 0, 10, 10};
    const RECT b{5, 5, 15, 15};
    const RECT touching{10, 0, 20, 10};
    const RECT empty{3, 3, 3, 8};
    RECT result{1, 1, 1, 1};

    EXPECT_TRUE(IntersectRect(&result, &a, &b));
    EXPECT_EQ(result, (RECT{5, 5, 10, 10}));
    // The two share only the line x = 10, which lies outside the first. The failed call must also
    // clear the result, which still holds {5, 5, 10, 10}.
    EXPECT_FALSE(IntersectRect(&result, &a, &touching));
    EXPECT_EQ(result, RECT{});
    EXPECT_FALSE(IntersectRect(&result, &a, &empty));

    EXPECT_TRUE(UnionRect(&result, &a, &b));
    EXPECT_EQ(result, (RECT{0, 0, 15, 15}));
    // Were the empty rectangle counted, the union would start at {3, 3} instead of {5, 5}.
    EXPECT_TRUE(UnionRect(&result, &empty, &b));
    EXPECT_EQ(result, b);
    EXPECT_FALSE(UnionRect(&result, &empty, &empty));
    EXPECT_EQ(result, RECT{});
}

TEST(RectTest, FrameworkRectangleOperations)
{
    CRect rect(10, 20, 2, 4);
    EXPECT_TRUE(rect.IsRectEmpty());
    rect.NormalizeRect();
    EXPECT_EQ(rect, (RECT{2, 4, 10, 20}));
    EXPECT_EQ(rect.Width(), 8);
    EXPECT_EQ(rect.Height(), 16);
    EXPECT_EQ(rect.CenterPoint(), (POINT{6, 12}));
    EXPECT_EQ(CRect(-5, -5, 0, 0).CenterPoint(), (POINT{-2, -2})); // rounded toward zero

    rect.InflateRect(1, 2);
    EXPECT_EQ(rect, (RECT{1, 2, 11, 22}));
    // Each side moves inward by its own amount: {1 + 1, 2 + 2, 11 - 3, 22 - 4}.
    rect.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(rect, (RECT{2, 4, 8, 18}));
    rect.OffsetRect(CPoint(-2, -4));
    EXPECT_EQ(rect, (RECT{0, 0, 6, 14}));
    EXPECT_EQ(rect + CSize(1, 1), (RECT{1, 1, 7, 15}));
    EXPECT_EQ(rect & CRect(3, 3, 20, 20), (RECT{3, 3, 6, 14}));
    EXPECT_EQ(rect | CRect(3, 3, 20, 20), (RECT{0, 0, 20, 20}));
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), (RECT{1, 2, 4, 6}));
    EXPECT_EQ(CPoint(5, 7) - CPoint(1, 2), (SIZE{4, 5}));
}

TEST(RectTest, ArithmeticWrapsAtThirtyTwoBitsWithoutUndefinedBehaviour)
{
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    RECT rect{0, 0, kMax, 10};
    // Adding 1 to the largest value wraps to the smallest. The width below is 2^32 - 1, which
    // reads as -1 in 32 bits.
    OffsetRect(&rect, 1, 0);
    EXPECT_EQ(rect.right, kMin);
    EXPECT_EQ(CRect(kMin, 0, kMax, 1).Width(), -1);
    CPoint point(kMax, kMin);
    point.Offset(1, -1);
    EXPECT_EQ(point, (POINT{kMin, kMax}));
}

} // namespace
