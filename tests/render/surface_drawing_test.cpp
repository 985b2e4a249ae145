/*
 * Checks the gradients, blits and ellipse outlines of CGdiSurface and the settings it passes on to
 * its DC. A test binds a surface to the DC of an in-memory picture, draws, and then looks at the
 * recorded GDI calls, the resulting pixels or both. The call list grows until it is cleared, so
 * tests clear it before counting a new operation. Pens and brushes selected into a picture's DC
 * have to be taken out again before they are destroyed.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(SurfaceGradientTest, SixtyFourBandsEndExactlyInTheSecondColour)
{
    CTestSurface image(640, 3, kWhite);
    CGdiSurface surface(&image.GetDC());
    RECT rect{0, 0, 640, 3};
    surface.GradientFill(&rect, kBlack, kWhite, 1);
    EXPECT_EQ(image.GetDC().GetCallTexts({"FillRect"}).size(), 64u);
    // 640 pixels make 64 bands of 10. The first band has step 0 and the second already step 2,
    // floor(255 * 2 / 64) = 7; leaving out step 1 lets the last band reach step 64 and with it
    // exactly the second colour.
    EXPECT_EQ(image.GetDC().GetCallTexts({"FillRect"})[1],
              "FillRect(10, 0, 20, 3, brush(BS_SOLID, RGB(7, 7, 7)))");
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(image.GetPixel(x, 1), RGB(0, 0, 0)) << x;
    for (int x = 10; x < 20; ++x)
        EXPECT_EQ(image.GetPixel(x, 1), RGB(7, 7, 7)) << x;
    for (int x = 630; x < 640; ++x)
        EXPECT_EQ(image.GetPixel(x, 2), RGB(255, 255, 255)) << x;

    // Direction 2 swaps the colours: the first band has the second colour.
    surface.GradientFill(&rect, kBlack, kWhite, 2);
    EXPECT_EQ(image.GetPixel(0, 0), kWhite);
    EXPECT_EQ(image.GetPixel(639, 0), kBlack);
    EXPECT_EQ(image.GetPixel(15, 0), RGB(247, 247, 247)); // 255 + floor(-255 * 2 / 64)
}

TEST(SurfaceGradientTest, BandsFollowTheDirectionAndColoursPerComponent)
{
    CTestSurface image(8, 128, kWhite);
    CGdiSurface surface(&image.GetDC());
    RECT rect{0, 0, 8, 128};
    // Direction 3 runs from top to bottom, here with bands 2 pixels high. Red falls while green
    // rises and blue stays, which shows that each component is worked out alone. Rounding goes
    // down, not towards zero: -6.25 becomes -7, so red is 193 and not 194.
    surface.GradientFill(&rect, RGB(200, 0, 64), RGB(0, 100, 64), 3);
    EXPECT_EQ(image.GetPixel(4, 0), RGB(200, 0, 64));
    EXPECT_EQ(image.GetPixel(4, 1), RGB(200, 0, 64));
    EXPECT_EQ(image.GetPixel(4, 2), RGB(193, 3, 64)); // step 2: 200 + floor(-6.25), floor(3.125)
    EXPECT_EQ(image.GetPixel(4, 127), RGB(0, 100, 64));

    // Equal colours give 64 bands of that colour; unknown directions draw nothing.
    image.GetDC().ClearCalls();
    surface.GradientFill(&rect, kRed, kRed, 4);
    EXPECT_EQ(image.GetDC().GetCallTexts({"FillRect"}).size(), 64u);
    EXPECT_TRUE(image.IsFilledWith(kRed));
    image.GetDC().ClearCalls();
    surface.GradientFill(&rect, kBlack, kWhite, 5);
    surface.GradientFill(&rect, kBlack, kWhite, 0);
    // The whole call list is checked, not just FillRect, so an unknown direction must leave the DC
    // entirely alone.
    EXPECT_TRUE(image.GetDC().GetCalls().empty());
    EXPECT_TRUE(image.IsFilledWith(kRed));
}

TEST(SurfaceGradientTest, RegionGradientFillsOnlyTheRegionRectangleByRectangle)
{
    CTestSurface image(64, 64, kWhite);
    CGdiSurface surface(&image.GetDC());
    // Two bars, one above the other, over the left half of the picture.
    CRgn region;
    ASSERT_TRUE(region.CreateRectRgn(0, 0, 32, 16));
    CRgn lower;
    ASSERT_TRUE(lower.CreateRectRgn(0, 40, 32, 64));
    // The region now has two rectangles, and its bounding box runs from (0, 0) to (32, 64), across
    // the space between them.
    region.CombineRgn(&region, &lower, RGN_OR);

    // Each band is half a pixel wide and its edges are rounded down: the first runs from 0 to 0,
    // the second from 0 to 1. The second has step 2, a blue of floor(255 * 2 / 64) = 7.
    surface.GradientFillRgn(&region, kBlack, kBlue, 1);
    // The bands span the region's box, 32 pixels: the first band is empty, the second (step 2)
    // covers x = 0 and the last has the second colour.
    EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 0, 7));
    EXPECT_EQ(image.GetPixel(31, 63), kBlue);
    EXPECT_EQ(image.GetPixel(10, 20), kWhite);
    EXPECT_EQ(image.GetPixel(40, 5), kWhite);
    // The bars cover 32 x 16 and 32 x 24 pixels, 1280 in all. None of the gradient's colours is
    // white, so the white pixels left are exactly those outside the region.
    EXPECT_EQ(image.CountPixels(kWhite), 64 * 64 - 2 * 32 * 16 - 32 * 8);
    // The 32 bands that are not empty each meet both bars; the empty ones draw nothing.
    EXPECT_EQ(image.GetDC().GetCallTexts({"FillRect"}).size(), 32u * 2);
}

TEST(SurfaceBlitTest, BlitsReachingTheLimitsAreRefused)
{
    CTestSurface image(8, 8, kWhite);
    CTestSurface source(8, 8, kRed);
    CGdiSurface surface(&image.GetDC());
    CGdiSurface sourceSurface(&source.GetDC());
    struct Case {
        int x, y, width, height;
        BOOL drawn;
    };
    // Both the position and the far edge must lie strictly between -30000 and 30000. Starting at
    // -29999 with a width of 59998 ends at 29999 and is drawn; a width of 30000 from 0 touches the
    // limit and is refused.
    const Case cases[] = {
        {-30000, 0, 4, 4, FALSE}, {-29999, 0, 59998, 4, TRUE}, {0, 0, 30000, 4, FALSE},
        {0, -30000, 4, 4, FALSE}, {0, 0, 4, 29999, TRUE},      {0, 0, 4, 30000, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << ", " << c.y << ", " << c.width << ", " << c.height);
        image.GetDC().ClearCalls();
        EXPECT_EQ(surface.BitBlt(c.x, c.y, c.width, c.height, &sourceSurface, 0, 0, SRCCOPY),
                  c.drawn);
        // A refused blit must not reach the DC at all, rather than be passed on and fail there.
        EXPECT_EQ(image.GetDC().GetCallTexts({"BitBlt"}).size(), c.drawn ? 1u : 0u);
    }
    // The red comes from the accepted blit at (0, 0), which copies the source's first pixel there.
    EXPECT_EQ(image.GetPixel(0, 0), kRed);
}

TEST(SurfaceBlitTest, MaskBltShowsTheImageOnlyWhereTheMaskIsBlack)
{
    // A glyph sheet: mask cell at (0, 0), image cell at (16, 0), 16 x 16 each.
    CTestSurface sheet(32, 16, kWhite);
    sheet.GetDC().FillSolidRect(4, 4, 8, 8, kBlack);    // the mask's shape
    sheet.GetDC().FillSolidRect(16, 0, 16, 16, kBlack); // the image's outside
    sheet.GetDC().FillSolidRect(20, 4, 8, 8, kRed);     // the image's shape
    CTestSurface image(40, 40, kBlue);
    CGdiSurface sheetSurface(&sheet.GetDC());
    CGdiSurface surface(&image.GetDC());

    EXPECT_TRUE(surface.MaskBlt(10, 10, 16, 16, &sheetSurface, 16, 0, &sheetSurface, 0, 0));
    // The order matters. SRCAND keeps the target where the mask is white and blackens it where the
    // mask is black; SRCPAINT then adds the image, whose black outside changes nothing. Inside the
    // shape blue becomes black and then red.
    EXPECT_EQ(image.GetDC().GetCallTexts({"BitBlt"}),
              (Calls{"BitBlt(10, 10, 16, 16, 0, 0, " + std::to_string(SRCAND) + ")",
                     "BitBlt(10, 10, 16, 16, 16, 0, " + std::to_string(SRCPAINT) + ")"}));
    // The shape is 8 x 8 pixels and starts 4 pixels into the cell, so its first pixel lands on
    // (14, 14).
    EXPECT_EQ(image.CountPixels(kRed), 64);
    EXPECT_EQ(image.CountPixels(kBlue), 40 * 40 - 64);
    EXPECT_EQ(image.GetPixel(14, 14), kRed);
    EXPECT_EQ(image.GetPixel(11, 11), kBlue);
}

TEST(SurfaceShapeTest, EllipseFrameDrawsTheOutlineOfEllipseWithoutFilling)
{
    CTestSurface framed(40, 30, kWhite);
    CTestSurface filled(40, 30, kWhite);
    CBrush brush(kBlue);
    CPen pen(PS_SOLID, 1, kBlack);
    // Both DCs get the same pen and brush. The blue brush is also selected for the frame, so that
    // any filling would show up as blue pixels.
    for (CTestSurface* image : {&framed, &filled}) {
        image->GetDC().SelectObject(&brush);
        image->GetDC().SelectObject(&pen);
        image->GetDC().ClearCalls();
    }
    CGdiSurface frameSurface(&framed.GetDC());
    CGdiSurface fillSurface(&filled.GetDC());
    EXPECT_TRUE(frameSurface.EllipseFrame(RECT{35, 26, 3, 2})); // normalised first
    // An arc whose start and end are the same point goes all the way round. The point is the
    // middle of the left edge, y = (2 + 26) / 2 = 14.
    EXPECT_EQ(framed.GetDC().GetCallTexts(), (Calls{"Arc(3, 2, 35, 26, 3, 14, 3, 14)"}));
    fillSurface.Ellipse(3, 2, 35, 26);
    EXPECT_EQ(framed.CountPixels(kBlue), 0);
    EXPECT_GT(filled.CountPixels(kBlue), 0);
    EXPECT_EQ(framed.CountPixels(kBlack), filled.CountPixels(kBlack));
    // Equal counts could still hide a shifted outline, so the black pixels are compared by
    // position too.
    EXPECT_EQ(framed.Picture(kBlack), filled.Picture(kBlack));
    // The pen and brush were created after the pictures and are destroyed before them, so the DCs
    // go back to stock objects first.
    for (CTestSurface* image : {&framed, &filled}) {
        image->GetDC().SelectStockObject(WHITE_BRUSH);
        image->GetDC().SelectStockObject(BLACK_PEN);
    }
}

TEST(SurfaceShapeTest, SurfaceKeepsItsKindAndForwardsSetters)
{
    CTestSurface image(8, 8, kWhite);
    CGdiSurface surface;
    EXPECT_EQ(surface.GetDeviceKind(), SurfaceKind::Screen);
    EXPECT_EQ(surface.GetDC(), nullptr);
    EXPECT_FALSE(surface.LineTo(3, 3)); // nothing to draw on yet
    surface.SetDC(&image.GetDC());
    surface.SetDeviceKind(SurfaceKind::PostScript);
    EXPECT_EQ(surface.GetDeviceKind(), SurfaceKind::PostScript);
    // The setters return the previous value, here the defaults of a new DC, as the GDI functions
    // do.
    EXPECT_EQ(surface.SetBkMode(TRANSPARENT), OPAQUE);
    EXPECT_EQ(surface.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(surface.SetROP2(R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(surface.SetROP2(R2_COPYPEN), R2_XORPEN);
    // The device kind is only a label on the surface: setting it to PostScript does not make the
    // surface report that it is printing.
    EXPECT_FALSE(surface.IsPrinting());
    EXPECT_EQ(surface.GetDeviceCaps(LOGPIXELSX), 96);
    CRgn clip;
    // No clip region was set, so the answer is a single rectangle as wide as the picture.
    EXPECT_EQ(surface.GetClipRgn(&clip), SIMPLEREGION);
    RECT box{};
    clip.GetRgnBox(&box);
    EXPECT_EQ(box.right, 8);
}

} // namespace
