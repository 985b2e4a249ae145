/*
 * Checks the integer rectangle whose right and bottom sides belong to it, so that 0 to 9 is ten
 * units wide. The value kEmpty in right and bottom marks a rectangle without area, and the tests
 * follow it through sizing, justifying, union, intersection and hit testing. Reversed sides are
 * fed in as well, since several operations must read them as if they were in order.
 */
#include "core/geometric_types.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

CLongRect Rect(LONG left, LONG top, LONG right, LONG bottom)
{
    return {left, top, right, bottom};
}

void ExpectRect(const CLongRect& rect, LONG left, LONG top, LONG right, LONG bottom)
{
    EXPECT_EQ(rect, Rect(left, top, right, bottom));
}

} // namespace

TEST(LongRectTest, SizesAreInclusive)
{
    EXPECT_TRUE(CLongRect().IsEmpty());
    ExpectRect(CLongRect(), 0, 0, CLongRect::kEmpty, CLongRect::kEmpty);

    struct Case {
        LONG start;
        LONG extent;
        LONG end;
        LONG width; // read back
    };
    // A positive extent ends at start + extent - 1, so 0 and 10 give 9. A negative one ends at
    // start + extent + 1, so 5 and -10 give -4. No end can express an extent of 0, so it is stored
    // as the marker.
    const Case cases[] = {
        {0, 1, 0, 1},
        {0, 10, 9, 10},
        {5, -10, -4, -10},
        {5, -1, 5, 1}, // right equal to left reads back as one unit wide
        {10, 0, CLongRect::kEmpty, 0},
        {INT_MAX, 2, INT_MIN, 2}, // wraps as the 32-bit fields do
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.extent);
        CLongRect rect = Rect(c.start, c.start, 0, 0);
        rect.SetSize({c.extent, c.extent});
        EXPECT_EQ(rect.right, c.end);
        EXPECT_EQ(rect.bottom, c.end);
        EXPECT_EQ(rect.GetWidth(), c.width);
        EXPECT_EQ(rect.GetHeight(), c.width);
    }
    // A negative difference has one taken off instead of added, which turns -1 into -2.
    EXPECT_EQ(Rect(INT_MIN, 0, INT_MAX, 0).GetWidth(), -2); // the difference wraps to -1
}

TEST(LongRectTest, JustifySwapsReversedSidesButNotTheEmptyMarker)
{
    CLongRect rect = Rect(10, 20, 0, 5);
    rect.Justify();
    ExpectRect(rect, 0, 5, 10, 20);

    // Swapping here would carry the marker into left and top and leave 10 and 20 as an ordinary
    // right and bottom.
    CLongRect empty = Rect(10, 20, CLongRect::kEmpty, CLongRect::kEmpty);
    empty.Justify();
    ExpectRect(empty, 10, 20, CLongRect::kEmpty, CLongRect::kEmpty);
}

TEST(LongRectTest, UnionCoversBothAndIgnoresEmptyRectangles)
{
    CLongRect rect = Rect(0, 0, 10, 10);
    rect.Union(CLongRect());
    ExpectRect(rect, 0, 0, 10, 10);
    rect.Union(Rect(5, 5, 20, 20));
    ExpectRect(rect, 0, 0, 20, 20);
    rect.Union(Rect(-5, 30, -10, 25)); // reversed sides count as well
    // The last operand counts as -10 to -5 across and 25 to 30 down, so only left and bottom move.
    ExpectRect(rect, -10, 0, 20, 30);

    // The default left and top of 0 must not take part, or the result would start at 0, 0.
    CLongRect empty;
    empty.Union(Rect(1, 2, 3, 4));
    ExpectRect(empty, 1, 2, 3, 4);
}

TEST(LongRectTest, IntersectKeepsTheCommonPartOrBecomesEmpty)
{
    CLongRect rect = Rect(0, 0, 10, 10);
    rect.Intersect(Rect(20, 20, 30, 30));
    EXPECT_TRUE(rect.IsEmpty());

    rect = Rect(10, 10, 0, 0); // justified first
    // Read as 5 to 15 against 0 to 10 on both axes.
    rect.Intersect(Rect(15, 15, 5, 5));
    ExpectRect(rect, 5, 5, 10, 10);

    rect = Rect(0, 0, 10, 10);
    rect.Intersect(CLongRect());
    EXPECT_TRUE(rect.IsEmpty());

    CLongRect empty;
    empty.Intersect(Rect(0, 0, 10, 10));
    EXPECT_TRUE(empty.IsEmpty());

    // Rectangles that share one edge overlap: the sides are inclusive.
    EXPECT_TRUE(Rect(0, 0, 10, 10).IsOver(Rect(10, 10, 20, 20)));
    // 11 is the unit after 10, so these two are neighbours with nothing in common.
    EXPECT_FALSE(Rect(0, 0, 10, 10).IsOver(Rect(11, 0, 20, 10)));
    ExpectRect(Rect(0, 0, 10, 10).GetIntersection(Rect(10, 10, 20, 20)), 10, 10, 10, 10);
}

TEST(LongRectTest, InsideIncludesBothEnds)
{
    // Left and right are reversed on purpose: the hit test must not rely on a justified rectangle.
    const CLongRect rect = Rect(10, 0, 0, 10);
    struct Case {
        CLongPoint point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true},   {{10, 10}, true}, {{5, 5}, true},
        {{-1, 5}, false}, {{11, 5}, false}, {{5, 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(rect.IsInside(c.point), c.inside);
    }
    // Not even its own top-left point lies in an empty rectangle.
    EXPECT_FALSE(CLongRect().IsInside({0, 0}));

    EXPECT_TRUE(Rect(0, 0, 10, 10).Contains(Rect(2, 2, 10, 10)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).Contains(Rect(2, 2, 11, 10)));
    // An empty rectangle's corners fall back to its top-left.
    EXPECT_EQ(Rect(3, 4, CLongRect::kEmpty, CLongRect::kEmpty).BottomRight(), (CLongPoint{3, 4}));
    EXPECT_TRUE(Rect(0, 0, 10, 10).Contains(Rect(3, 4, CLongRect::kEmpty, CLongRect::kEmpty)));
}
