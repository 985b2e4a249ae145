#include "platform/gdi/area_box.h"
#include "platform/gdi/region.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

CRegion Polygon(const std::vector<POINT>& points, int fillMode)
{
    const int count = static_cast<int>(points.size());
    const auto region = CRegion::FromPolygons(points, std::span(&count, 1), fillMode);
    EXPECT_TRUE(region.has_value());
    return region.value_or(CRegion());
}

CRegion Rect(int left, int top, int right, int bottom)
{
    return CRegion::FromRect({left, top, right, bottom});
}

CRegion Combine(const CRegion& a, const CRegion& b, int mode)
{
    const auto region = CRegion::Combine(a, b, mode);
    EXPECT_TRUE(region.has_value());
    return region.value_or(CRegion());
}

// Pixel (x, y) of a polygon by a separate rule, one pixel at a time: an edge crossing row y at
// the exact x lies to the left of the pixel when x <= px; an edge counts on rows [upper end,
// lower end). Integer arithmetic only.
bool IsInsideByPixelRule(const std::vector<POINT>& points, int fillMode, int px, int py)
{
    int crossings = 0;
    int winding = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const POINT a = points[i];
        const POINT b = points[(i + 1) % points.size()];
        if (a.y == b.y)
            continue;
        const bool down = a.y < b.y;
        const POINT upper = down ? a : b;
        const POINT lower = down ? b : a;
        if (py < upper.y || py >= lower.y)
            continue;
        // x = upper.x + (py - upper.y) * (lower.x - upper.x) / (lower.y - upper.y) <= px
        const std::int64_t lhs = std::int64_t{py - upper.y} * (lower.x - upper.x);
        const std::int64_t rhs = std::int64_t{px - upper.x} * (lower.y - upper.y);
        if (lhs > rhs)
            continue;
        ++crossings;
        winding += down ? 1 : -1;
    }
    return fillMode == ALTERNATE ? crossings % 2 == 1 : winding != 0;
}

// The canonical form: bands top to bottom without overlap, spans left to right that neither
// touch nor overlap, and no two touching bands with the same spans.
void ExpectCanonical(const CRegion& region)
{
    const std::vector<RECT> rects = region.GetRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "rect " << i << " " << rects[i]);
        ASSERT_LT(rects[i].left, rects[i].right);
        ASSERT_LT(rects[i].top, rects[i].bottom);
        if (i == 0)
            continue;
        const RECT& before = rects[i - 1];
        if (before.top == rects[i].top) {
            ASSERT_EQ(before.bottom, rects[i].bottom);
            ASSERT_LT(before.right, rects[i].left);
        } else {
            ASSERT_LE(before.bottom, rects[i].top);
        }
    }
    // Compare neighbouring bands' spans.
    std::vector<std::vector<RECT>> bands;
    for (const RECT& rect : rects) {
        if (bands.empty() || bands.back().front().top != rect.top)
            bands.emplace_back();
        bands.back().push_back(rect);
    }
    for (std::size_t i = 1; i < bands.size(); ++i) {
        if (bands[i - 1].front().bottom != bands[i].front().top ||
            bands[i - 1].size() != bands[i].size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < bands[i].size(); ++k)
            same = same && bands[i - 1][k].left == bands[i][k].left &&
                   bands[i - 1][k].right == bands[i][k].right;
        ASSERT_FALSE(same) << "touching bands with the same spans at row " << bands[i].front().top;
    }
}

TEST(RegionTest, RectangleKeepsItsLeftAndTopEdgesOnly)
{
    const CRegion region = Rect(2, 3, 7, 9);
    EXPECT_EQ(region.GetType(), SIMPLEREGION);
    EXPECT_TRUE(region.Contains(2, 3));
    EXPECT_TRUE(region.Contains(6, 8));
    EXPECT_FALSE(region.Contains(7, 3));
    EXPECT_FALSE(region.Contains(2, 9));
    EXPECT_FALSE(region.Contains(1, 3));
    EXPECT_FALSE(region.Contains(2, 2));

    EXPECT_EQ(Rect(7, 9, 2, 3), region); // corners put in order
    EXPECT_EQ(Rect(5, 5, 5, 9).GetType(), NULLREGION);
    EXPECT_EQ(Rect(5, 5, 5, 9).GetBox(), RECT{});
}

TEST(RegionTest, RectanglePolygonEqualsRectangleRegion)
{
    const std::vector<POINT> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(Polygon(square, ALTERNATE), Rect(0, 0, 10, 10));
    EXPECT_EQ(Polygon(square, WINDING), Rect(0, 0, 10, 10));
    const std::vector<POINT> reversed{{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_EQ(Polygon(reversed, WINDING), Rect(0, 0, 10, 10));
}

TEST(RegionTest, TriangleRowsFollowTheEdgesSampledAtEachRow)
{
    // The hypotenuse crosses row y at x = y, so row y holds the pixels [0, y).
    const CRegion triangle = Polygon({{0, 0}, {10, 10}, {0, 10}}, ALTERNATE);
    const std::vector<RECT> rects = triangle.GetRects();
    ASSERT_EQ(rects.size(), 9u);
    for (int y = 1; y <= 9; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(rects[static_cast<std::size_t>(y - 1)], (RECT{0, y, y, y + 1}));
    }
    EXPECT_EQ(triangle.GetBox(), (RECT{0, 1, 9, 10}));
    EXPECT_EQ(triangle.GetType(), COMPLEXREGION);

    // Half-pixel crossings: the edge from (0,0) to (3,6) crosses row 1 at 0.5, row 3 at 1.5.
    const CRegion slanted = Polygon({{0, 0}, {3, 6}, {6, 6}, {6, 0}}, ALTERNATE);
    EXPECT_FALSE(slanted.Contains(0, 1));
    EXPECT_TRUE(slanted.Contains(1, 1));
    EXPECT_TRUE(slanted.Contains(1, 2)); // the crossing at exactly 1: the pixel on the edge is in
    EXPECT_FALSE(slanted.Contains(1, 3));
    EXPECT_TRUE(slanted.Contains(2, 3));
    EXPECT_FALSE(slanted.Contains(6, 3));
}

TEST(RegionTest, ConcavePolygonMakesBandsOfSeveralRectangles)
{
    const CRegion u =
        Polygon({{0, 0}, {3, 0}, {3, 5}, {6, 5}, {6, 0}, {9, 0}, {9, 8}, {0, 8}}, ALTERNATE);
    const std::vector<RECT> expected{{0, 0, 3, 5}, {6, 0, 9, 5}, {0, 5, 9, 8}};
    EXPECT_EQ(u.GetRects(), expected);
    EXPECT_EQ(u.GetType(), COMPLEXREGION);
    EXPECT_TRUE(u.Contains(2, 4));
    EXPECT_FALSE(u.Contains(3, 4));
    EXPECT_FALSE(u.Contains(5, 0));
    EXPECT_TRUE(u.Contains(6, 4));
    EXPECT_TRUE(u.Contains(4, 5));
}

TEST(RegionTest, StarCentreIsAHoleUnderAlternateButFilledUnderWinding)
{
    // A pentagram drawn in one stroke: its inner pentagon is wound twice.
    const std::vector<POINT> star{{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    const CRegion alternate = Polygon(star, ALTERNATE);
    const CRegion winding = Polygon(star, WINDING);
    EXPECT_FALSE(alternate.Contains(50, 50));
    EXPECT_TRUE(winding.Contains(50, 50));
    for (const POINT tip : {POINT{50, 10}, POINT{10, 38}, POINT{88, 38}, POINT{28, 80}}) {
        SCOPED_TRACE(::testing::Message() << tip.x << "," << tip.y);
        EXPECT_TRUE(alternate.Contains(tip.x, tip.y));
        EXPECT_TRUE(winding.Contains(tip.x, tip.y));
    }
    EXPECT_FALSE(winding.Contains(50, 95));
    EXPECT_EQ(alternate.GetBox(), winding.GetBox());
}

TEST(RegionTest, PolygonsMatchThePixelRuleEverywhere)
{
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> coordinate(0, 24);
    std::uniform_int_distribution<int> pointCount(3, 9);
    for (int round = 0; round < 300; ++round) {
        std::vector<POINT> points(static_cast<std::size_t>(pointCount(random)));
        for (POINT& point : points)
            point = {coordinate(random), coordinate(random)};
        for (const int mode : {ALTERNATE, WINDING}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " mode " << mode);
            const CRegion region = Polygon(points, mode);
            ExpectCanonical(region);
            for (int y = -1; y <= 26; ++y) {
                for (int x = -1; x <= 26; ++x) {
                    ASSERT_EQ(region.Contains(x, y), IsInsideByPixelRule(points, mode, x, y))
                        << "pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(RegionTest, CombineModesGiveTheirTypes)
{
    const CRegion a = Rect(0, 0, 10, 10);
    const CRegion b = Rect(5, 5, 15, 15);
    const struct {
        int mode;
        int type;
        std::vector<RECT> rects;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
        {RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {RGN_XOR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
        {RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const CRegion result = Combine(a, b, c.mode);
        EXPECT_EQ(result.GetType(), c.type);
        EXPECT_EQ(result.GetRects(), c.rects);
    }
    EXPECT_EQ(Combine(a, Rect(20, 20, 30, 30), RGN_AND).GetType(), NULLREGION);
    EXPECT_EQ(Combine(a, a, RGN_XOR).GetType(), NULLREGION);
    EXPECT_EQ(Combine(a, a, RGN_DIFF).GetType(), NULLREGION);
    EXPECT_FALSE(CRegion::Combine(a, b, 0).has_value());
    EXPECT_FALSE(CRegion::Combine(a, b, 6).has_value());
}

TEST(RegionTest, TouchingPiecesMergeIntoOneRectangle)
{
    EXPECT_EQ(Combine(Rect(0, 0, 5, 10), Rect(5, 0, 10, 10), RGN_OR), Rect(0, 0, 10, 10));
    EXPECT_EQ(Combine(Rect(0, 0, 10, 5), Rect(0, 5, 10, 10), RGN_OR), Rect(0, 0, 10, 10));
    EXPECT_EQ(Combine(Rect(0, 0, 10, 10), Rect(0, 5, 10, 10), RGN_DIFF), Rect(0, 0, 10, 5));
}

TEST(RegionTest, CombinedPolygonsMatchThePixelRule)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 20);
    for (int round = 0; round < 100; ++round) {
        std::vector<POINT> first(5);
        std::vector<POINT> second(4);
        for (POINT& point : first)
            point = {coordinate(random), coordinate(random)};
        for (POINT& point : second)
            point = {coordinate(random), coordinate(random)};
        const CRegion a = Polygon(first, ALTERNATE);
        const CRegion b = Polygon(second, WINDING);
        for (const int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " mode " << mode);
            const CRegion result = Combine(a, b, mode);
            ExpectCanonical(result);
            for (int y = -1; y <= 21; ++y) {
                for (int x = -1; x <= 21; ++x) {
                    const bool inA = IsInsideByPixelRule(first, ALTERNATE, x, y);
                    const bool inB = IsInsideByPixelRule(second, WINDING, x, y);
                    const bool expected = mode == RGN_AND   ? inA && inB
                                          : mode == RGN_OR  ? inA || inB
                                          : mode == RGN_XOR ? inA != inB
                                                            : inA && !inB;
                    ASSERT_EQ(result.Contains(x, y), expected) << "pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(RegionTest, RectangleTestFindsAnyCoveredPixel)
{
    const CRegion u =
        Polygon({{0, 0}, {3, 0}, {3, 5}, {6, 5}, {6, 0}, {9, 0}, {9, 8}, {0, 8}}, ALTERNATE);
    EXPECT_TRUE(u.Intersects({2, 2, 4, 3}));
    EXPECT_FALSE(u.Intersects({3, 0, 6, 5})); // the notch
    EXPECT_TRUE(u.Intersects({3, 0, 6, 6}));  // reaches the bar below
    EXPECT_FALSE(u.Intersects({9, 0, 20, 20}));
    EXPECT_FALSE(u.Intersects({4, 4, 4, 6})); // empty
}

TEST(RegionTest, OffsetMovesEveryRectangleWithinTheLimit)
{
    CRegion region = Combine(Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), RGN_XOR);
    const std::vector<RECT> before = region.GetRects();
    ASSERT_TRUE(region.Offset(-3, 4));
    std::vector<RECT> after = region.GetRects();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], (RECT{before[i].left - 3, before[i].top + 4, before[i].right - 3,
                                  before[i].bottom + 4}));
    EXPECT_EQ(region.GetBox(), (RECT{-3, 4, 12, 19}));

    const CRegion kept = region;
    EXPECT_FALSE(region.Offset(CRegion::kCoordinateLimit, 0));
    EXPECT_EQ(region, kept);
}

TEST(RegionTest, LargeCoordinatesAndLargePolygonsStayCheap)
{
    constexpr int kLimit = CRegion::kCoordinateLimit;
    // A rectangle as tall as the coordinate range is one band, not one band per row.
    const CRegion tall = Polygon({{0, -kLimit}, {5, -kLimit}, {5, kLimit}, {0, kLimit}}, ALTERNATE);
    EXPECT_EQ(tall.GetRectCount(), 1u);
    // A nearly vertical edge over the whole range changes pixel only a few times.
    const CRegion leaning = Polygon({{0, -kLimit}, {3, kLimit}, {0, kLimit}}, ALTERNATE);
    EXPECT_LE(leaning.GetRectCount(), 4u);

    const std::vector<POINT> beyond{{0, 0}, {kLimit + 1, 0}, {0, 10}};
    const int count = 3;
    EXPECT_FALSE(CRegion::FromPolygons(beyond, std::span(&count, 1), ALTERNATE).has_value());

    // A comb of 4000 points whose teeth rise to different heights: thousands of edges are
    // active on each row.
    std::vector<POINT> comb{{0, 3100}};
    for (int i = 0; i < 2000; ++i) {
        comb.push_back({i * 4, i % 7});
        comb.push_back({i * 4 + 2, 3000});
    }
    comb.push_back({7998, 3100});
    const CRegion teeth = Polygon(comb, ALTERNATE);
    // A tooth's tip pixel is left out, as the apex of any polygon on a row is.
    EXPECT_FALSE(teeth.Contains(0, 0));
    EXPECT_TRUE(teeth.Contains(0, 1));
    EXPECT_FALSE(teeth.Contains(2, 1));
    EXPECT_FALSE(teeth.Contains(8, 2)); // this tooth's tip is on row 2
    EXPECT_TRUE(teeth.Contains(8, 3));
    EXPECT_TRUE(teeth.Contains(2, 3050));
    EXPECT_EQ(teeth.GetBox(), (RECT{0, 1, 7998, 3100}));
}

TEST(RegionTest, ResultTooLargeFailsInsteadOfExhaustingMemory)
{
    constexpr int kLimit = CRegion::kCoordinateLimit;
    // A right triangle over the whole range needs one rectangle per row.
    const std::vector<POINT> huge{{0, 0}, {kLimit, kLimit}, {0, kLimit}};
    const int count = 3;
    EXPECT_FALSE(CRegion::FromPolygons(huge, std::span(&count, 1), ALTERNATE).has_value());
}

TEST(RegionTest, DegenerateAndInvalidPolygons)
{
    const std::vector<POINT> points{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const struct {
        const char* what;
        std::vector<int> counts;
        int mode;
        bool valid;
        int type;
    } cases[] = {
        {"two points", {2}, ALTERNATE, true, NULLREGION},
        {"no polygon", {}, ALTERNATE, true, NULLREGION},
        {"negative count", {-1}, ALTERNATE, false, 0},
        {"more points than given", {5}, ALTERNATE, false, 0},
        {"unknown mode", {4}, 3, false, 0},
        {"all points", {4}, WINDING, true, SIMPLEREGION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto region = CRegion::FromPolygons(points, c.counts, c.mode);
        ASSERT_EQ(region.has_value(), c.valid);
        if (region) {
            EXPECT_EQ(region->GetType(), c.type);
        }
    }
    // A flat polygon encloses nothing.
    EXPECT_EQ(Polygon({{0, 5}, {10, 5}, {20, 5}}, ALTERNATE).GetType(), NULLREGION);
}

TEST(RegionTest, SeveralPolygonsFillTogether)
{
    const std::vector<POINT> points{{0, 0}, {10, 0}, {10, 10}, {0, 10},
                                    {2, 2}, {8, 2},  {8, 8},   {2, 8}};
    const std::vector<int> counts{4, 4};
    const auto alternate = CRegion::FromPolygons(points, counts, ALTERNATE);
    const auto winding = CRegion::FromPolygons(points, counts, WINDING);
    ASSERT_TRUE(alternate && winding);
    EXPECT_FALSE(alternate->Contains(5, 5)); // the inner square is a hole
    EXPECT_TRUE(alternate->Contains(1, 5));
    EXPECT_TRUE(winding->Contains(5, 5)); // both wound the same way
}

TEST(RegionTest, ManyCrossingEdgesMatchThePixelRuleWholeAndCutToABox)
{
    // Random points over a small square: edges cross each other on most rows, so their order
    // along a row changes a little (a few swaps) or wholesale from one row to the next.
    struct Case {
        int points;
        int reach;
    };
    const Case cases[] = {{12, 24}, {40, 24}, {150, 30}, {400, 12}};
    const RECT boxes[] = {{0, 0, 25, 25}, {3, 4, 11, 20}, {-5, 10, 8, 40}, {20, -3, 40, 2}};
    std::mt19937 random(8915);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> coordinate(0, c.reach);
        for (int round = 0; round < 6; ++round) {
            std::vector<POINT> points(static_cast<std::size_t>(c.points));
            for (POINT& point : points)
                point = {coordinate(random), coordinate(random)};
            const int count = c.points;
            for (const int mode : {ALTERNATE, WINDING}) {
                SCOPED_TRACE(::testing::Message() << c.points << " points, round " << round
                                                  << ", mode " << mode);
                const CRegion region = Polygon(points, mode);
                ExpectCanonical(region);
                for (int y = -1; y <= c.reach + 1; ++y) {
                    for (int x = -1; x <= c.reach + 1; ++x) {
                        ASSERT_EQ(region.Contains(x, y), IsInsideByPixelRule(points, mode, x, y))
                            << "pixel " << x << "," << y;
                    }
                }
                for (const RECT& box : boxes) {
                    const auto cut =
                        CRegion::FromPolygons(points, std::span(&count, 1), mode, &box);
                    ASSERT_TRUE(cut.has_value());
                    EXPECT_EQ(*cut, Combine(region, Rect(box.left, box.top, box.right,
                                                         box.bottom), RGN_AND))
                        << "box " << box;
                }
            }
        }
    }
}

TEST(RegionTest, AScanOfThousandsOfEdgesOverThousandsOfRowsFailsInsteadOfHanging)
{
    // A zigzag back and forth along one slanted line: every edge is active and moves a pixel
    // on every row, yet the edges cancel out, so the result never grows to its size limit.
    std::vector<POINT> zigzag;
    for (int i = 0; i < 6000; ++i)
        zigzag.push_back(i % 2 == 0 ? POINT{0, 0} : POINT{40000, 40000});
    const int count = static_cast<int>(zigzag.size());
    for (const int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(CRegion::FromPolygons(zigzag, std::span(&count, 1), mode).has_value());
        // Cut to a small box the scan is short, and finds nothing inside.
        const RECT box{0, 0, 640, 480};
        const auto cut = CRegion::FromPolygons(zigzag, std::span(&count, 1), mode, &box);
        ASSERT_TRUE(cut.has_value());
        EXPECT_TRUE(cut->IsEmpty());
    }
    // A box whose columns the edges pass through on few of its rows: edges out of sight
    // make no steps, so a tall box is as quick.
    const RECT tall{0, 0, 64, 40000};
    const auto cut = CRegion::FromPolygons(zigzag, std::span(&count, 1), ALTERNATE, &tall);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->IsEmpty());
}

// The box measured without the region is the box of the region FromPolygons makes, and fails
// where it fails: random polygons whole and cut to boxes, rectangles, flat and invalid ones,
// results too large and scans given up.
TEST(RegionTest, TheBoxOfPolygonsIsTheBoxOfTheirRegion)
{
    constexpr int kLimit = CRegion::kCoordinateLimit;
    struct Shape {
        std::string what;
        std::vector<POINT> points;
        std::vector<int> counts;
    };
    std::vector<Shape> shapes = {
        {"rectangle", {{3, 4}, {30, 4}, {30, 40}, {3, 40}}, {4}},
        {"rectangle closed again", {{3, 4}, {30, 4}, {30, 40}, {3, 40}, {3, 4}}, {5}},
        {"triangle", {{0, 0}, {20, 7}, {3, 19}}, {3}},
        {"star", {{48, 4}, {60, 90}, {4, 30}, {92, 30}, {36, 90}}, {5}},
        {"sliver", {{10, 10}, {80, 11}, {10, 11}}, {3}},
        {"flat", {{0, 5}, {10, 5}, {20, 5}}, {3}},
        {"two points", {{0, 0}, {10, 10}}, {2}},
        {"no polygon", {{0, 0}}, {}},
        {"rings", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {8, 2}, {8, 8}, {2, 8}}, {4, 4}},
        {"negative count", {{0, 0}, {10, 0}, {0, 10}}, {-1}},
        {"more points than given", {{0, 0}, {10, 0}, {0, 10}}, {4}},
        {"beyond the limit", {{0, 0}, {kLimit + 1, 0}, {0, 10}}, {3}},
        {"too large", {{0, 0}, {kLimit, kLimit}, {0, kLimit}}, {3}},
    };
    std::vector<POINT> zigzag;
    for (int i = 0; i < 6000; ++i)
        zigzag.push_back(i % 2 == 0 ? POINT{0, 0} : POINT{40000, 40000});
    shapes.push_back({"zigzag", zigzag, {6000}});
    std::mt19937 random(8916);
    for (const int points : {4, 9, 40, 150}) {
        std::uniform_int_distribution<int> coordinate(-20, 60);
        for (int round = 0; round < 4; ++round) {
            Shape shape{"random " + std::to_string(points) + "/" + std::to_string(round), {}, {}};
            for (int i = 0; i < points; ++i)
                shape.points.push_back({coordinate(random), coordinate(random)});
            shape.counts = {points / 3, points - points / 3};
            shapes.push_back(shape);
        }
    }
    const std::optional<RECT> cuts[] = {
        std::nullopt,        RECT{0, 0, 25, 25}, RECT{3, 4, 11, 20},  RECT{-5, 10, 8, 40},
        RECT{20, -3, 40, 2}, RECT{5, 5, 5, 9},   RECT{0, 0, 640, 480}};
    for (const Shape& shape : shapes)
        for (const int mode : {ALTERNATE, WINDING, 3})
            for (const std::optional<RECT>& cut : cuts) {
                SCOPED_TRACE(::testing::Message() << shape.what << ", mode " << mode << ", cut "
                                                  << (cut ? *cut : RECT{}));
                const RECT* bounds = cut ? &*cut : nullptr;
                const auto region = CRegion::FromPolygons(shape.points, shape.counts, mode, bounds);
                const auto box = BoxOfPolygons(shape.points, shape.counts, mode, bounds);
                ASSERT_EQ(box.has_value(), region.has_value());
                if (region) {
                    EXPECT_EQ(*box, region->GetBox());
                }
            }
}

} // namespace
