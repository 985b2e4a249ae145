/*
 * Checks how logical coordinates become device pixels, first with single points through LPtoDP and
 * DPtoLP, then with filled shapes and pens. A point has the window origin subtracted, is scaled by
 * viewport extent over window extent, and has the viewport origin added. The extents take part
 * only in the scaling modes, so the tests set the mode before them.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Holds one mapping and a point given in both systems. The device point must map back to exactly
// the logical one, so the values are chosen to divide without a remainder.
struct MappingCase {
    const char* name;
    int mode;
    SIZE windowExt;
    SIZE viewportExt;
    POINT windowOrg;
    POINT viewportOrg;
    POINT logical;
    POINT device;
};

class DCMappingTest : public ::testing::TestWithParam<MappingCase> {};

// The mode is set first because MM_TEXT would ignore the extents. The window extent precedes the
// viewport extent because the isotropic mode evens the viewport against the window already set.
TEST_P(DCMappingTest, LogicalPointsMapToDevicePixelsAndBack)
{
    const MappingCase& c = GetParam();
    CTestSurface surface(8, 8, kWhite);
    CDC& dc = surface.GetDC();
    EXPECT_EQ(dc.SetMapMode(c.mode), MM_TEXT);
    dc.SetWindowExt(c.windowExt);
    dc.SetViewportExt(c.viewportExt);
    dc.SetWindowOrg(c.windowOrg);
    dc.SetViewportOrg(c.viewportOrg);
    POINT point = c.logical;
    dc.LPtoDP(&point);
    EXPECT_EQ(point, c.device) << c.name;
    dc.DPtoLP(&point);
    EXPECT_EQ(point, c.logical) << c.name;
}

// In "origins", x is (300 - 100) * 100 / 200 + 10 = 110 and y is (150 - 50) * 200 / 100 + 20 =
// 220. In "flip", y is 20 * -100 / 100 + 50 = 30.
INSTANTIATE_TEST_SUITE_P(
    Modes, DCMappingTest,
    ::testing::Values(
        // MM_TEXT ignores the extents.
        MappingCase{"text", MM_TEXT, {10, 10}, {1, 1}, {5, 0}, {0, 3}, {7, 7}, {2, 10}},
        // Ten logical units to one pixel, then the origins.
        MappingCase{"shrink",
                    MM_ANISOTROPIC,
                    {1000, 1000},
                    {100, 100},
                    {0, 0},
                    {0, 0},
                    {250, 500},
                    {25, 50}},
        MappingCase{"origins",
                    MM_ANISOTROPIC,
                    {200, 100},
                    {100, 200},
                    {100, 50},
                    {10, 20},
                    {300, 150},
                    {110, 220}},
        // A negative viewport extent turns the y axis upwards.
        MappingCase{
            "flip", MM_ANISOTROPIC, {100, 100}, {100, -100}, {0, 0}, {0, 50}, {30, 20}, {30, 30}},
        // Isotropic: the y axis would stretch more, so its extent is evened to x's scale.
        MappingCase{
            "isotropic", MM_ISOTROPIC, {100, 100}, {50, 200}, {0, 0}, {0, 0}, {40, 40}, {20, 20}},
        // Tenths of a millimetre at 96 dpi, y up: 254 units are one inch.
        MappingCase{
            "lometric", MM_LOMETRIC, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {254, -508}, {96, 192}}),
    [](const ::testing::TestParamInfo<MappingCase>& param) {
        // The name becomes part of the test's name, so it has to be unique and made of letters,
        // digits or underscores.
        return std::string(param.param.name);
    });

// SetWindowExt returns the extent it replaces. The (1, 1) returned after the mode change shows
// that the call made in MM_TEXT left nothing behind. A zero extent returns (0, 0) and keeps (10,
// 20).
TEST(DCMappingRulesTest, ExtentsCountOnlyInTheScalingModesAndZeroIsRefused)
{
    CTestSurface surface(8, 8, kWhite);
    CDC& dc = surface.GetDC();
    dc.SetWindowExt(10, 10);
    EXPECT_EQ(dc.GetWindowExt(), CSize(1, 1));
    dc.SetMapMode(MM_ANISOTROPIC);
    EXPECT_EQ(dc.SetWindowExt(10, 20), CSize(1, 1));
    EXPECT_EQ(dc.SetWindowExt(0, 5), CSize(0, 0));
    EXPECT_EQ(dc.GetWindowExt(), CSize(10, 20));
    EXPECT_EQ(dc.SetMapMode(99), 0);
    EXPECT_EQ(dc.SetMapMode(MM_TEXT), MM_ANISOTROPIC);
    POINT point{7, 9};
    dc.LPtoDP(&point);
    EXPECT_EQ(point, (POINT{7, 9}));
}

// 200 x 100 units become 40 x 20 pixels, and the origin shifts them to x 5 to 44 and y 5 to 24.
TEST(DCMappingRulesTest, ShapesAndPenWidthsAreDrawnInDevicePixels)
{
    // A rectangle of 200 x 100 logical units at a fifth of their size.
    CTestSurface surface(60, 40, kWhite);
    CDC& dc = surface.GetDC();
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(20, 20);
    dc.SetViewportOrg(5, 5);
    dc.FillSolidRect(0, 0, 200, 100, kBlue);
    EXPECT_EQ(surface.CountPixels(kBlue), 40 * 20) << surface.Picture(kBlue);
    EXPECT_EQ(surface.GetPixel(5, 5), kBlue);
    EXPECT_EQ(surface.GetPixel(44, 24), kBlue);
    EXPECT_EQ(surface.GetPixel(45, 25), kWhite);

    // A pen 10 units wide is 2 pixels wide.
    CPen pen(PS_SOLID, 10, kBlue);
    CTestSurface outline(60, 40, kWhite);
    CDC& odc = outline.GetDC();
    odc.SetMapMode(MM_ANISOTROPIC);
    odc.SetWindowExt(100, 100);
    odc.SetViewportExt(20, 20);
    odc.SelectObject(&pen);
    odc.MoveTo(0, 50);
    odc.LineTo(250, 50);
    odc.SelectStockObject(BLACK_PEN);
    int column = 0;
    for (int y = 0; y < 40; ++y)
        column += outline.GetPixel(25, y) == kBlue ? 1 : 0;
    // Only the number of blue rows is checked, 10 * 20 / 100 = 2, not which side of the line they
    // lie on.
    EXPECT_EQ(column, 2) << outline.Picture(kBlue);
}

} // namespace
