// Shapes reaching far beyond the drawing surface: only their visible part is made, so they
// still draw (the whole shape would pass the region's size limit) and stay cheap.

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/region.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// 2^26, so a shape from -kFar to kFar spans 2^27, which still fits a LONG, though products of such
// lengths need 64 bits.
constexpr LONG kFar = 1 << 26;

TEST(RegionBoundsTest, BoundedPolygonsEqualTheWholeRegionCutToTheBounds)
{
    // The fixed seed repeats the same polygons on each run, so the round number in the trace is
    // enough to find a failing one again.
    std::mt19937 random(7);
    std::uniform_int_distribution<LONG> coordinate(-40, 80);
    // An ordinary box, one reaching into negative coordinates, a single pixel, and one of zero
    // width, for which an empty region is expected and not a failure.
    const RECT boxes[] = {{0, 0, 32, 24}, {-10, 5, 12, 60}, {30, 30, 31, 31}, {5, 5, 5, 9}};
    for (int round = 0; round < 40; ++round) {
        std::vector<POINT> points(3 + round % 5);
        for (POINT& point : points)
            point = {coordinate(random), coordinate(random)};
        const int count = static_cast<int>(points.size());
        // The mode alternates by round while the point count cycles through 3 to 7, so ten rounds
        // pair each count with both modes.
        const int fillMode = round % 2 ? WINDING : ALTERNATE;
        const auto whole = CRegion::FromPolygons(points, std::span(&count, 1), fillMode);
        ASSERT_TRUE(whole);
        for (const RECT& box : boxes) {
            SCOPED_TRACE(testing::Message() << "round " << round << " box " << box);
            const auto bounded =
                CRegion::FromPolygons(points, std::span(&count, 1), fillMode, &box);
            const auto expected = CRegion::Combine(*whole, CRegion::FromRect(box), RGN_AND);
            ASSERT_TRUE(bounded && expected);
            EXPECT_EQ(*bounded, *expected);
        }
    }
}

TEST(RegionBoundsTest, ASteepPolygonBeyondTheSizeLimitIsMadeInsideItsBounds)
{
    // Every row of this sliver is a band of its own: whole, it would pass the rectangle limit
    // (and take seconds to find out).
    const std::vector<POINT> sliver{{-kFar, -kFar}, {kFar, kFar}, {kFar - 3, kFar}};
    const int count = 3;
    const RECT box{0, 0, 24, 24};
    const auto visible = CRegion::FromPolygons(sliver, std::span(&count, 1), WINDING, &box);
    ASSERT_TRUE(visible);
    // At y = 12 the sliver is about 1.5 pixels wide and its right edge is at x = 12, so edge
    // rounding decides which of the two pixels is covered.
    EXPECT_TRUE(visible->Contains(12, 12) || visible->Contains(11, 12));
    EXPECT_LE(visible->GetBox().bottom, 24);
}

TEST(FarShapesTest, WideLinesAndFilledPolygonsFarBeyondTheBitmapDrawTheirVisiblePart)
{
    CTestSurface surface{24, 24, kWhite};
    CDC& dc = surface.GetDC();
    CPen pen(PS_SOLID, 3, kBlue);
    dc.SelectObject(&pen);
    dc.MoveTo(-kFar, -kFar);
    dc.LineTo(kFar, kFar);
    EXPECT_EQ(surface.GetPixel(12, 12), kBlue) << surface.Picture(kBlue);
    EXPECT_EQ(surface.GetPixel(20, 3), kWhite);
    // Takes the pen out of the device context, since pen is destroyed before the surface that owns
    // the context; the brush is taken out the same way below.
    dc.SelectStockObject(BLACK_PEN);

    dc.FillSolidRect(0, 0, 24, 24, kWhite);
    CBrush brush(kBlue);
    dc.SelectObject(&brush);
    // Without an outline, blue pixels can come only from the polygon's fill.
    dc.SelectStockObject(NULL_PEN);
    // The triangle covers the side of the diagonal where y is greater than x, so (2, 20) is inside
    // and (20, 2) outside.
    const POINT below[] = {{-kFar, -kFar}, {kFar, kFar}, {-kFar, kFar}};
    dc.Polygon(below, 3);
    EXPECT_EQ(surface.GetPixel(2, 20), kBlue) << surface.Picture(kBlue);
    EXPECT_EQ(surface.GetPixel(20, 2), kWhite);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
}

} // namespace
