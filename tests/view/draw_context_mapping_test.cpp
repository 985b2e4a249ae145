/*
 * Checks how a draw context turns document units into pixels and back. The factor is the
 * resolution in pixels per unit times the zoom, divided by the drawing scale, and RecalcScale has
 * to follow a change of these before lengths are converted. Further tests exchange the saved
 * screen mapping with that of a printout and read the drawing and page from the context.
 */
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawContextMappingTest, ScreenResolutionComesFromTheDisplay)
{
    const CDrawContext context; // the platform's screen reports 96 dpi
    EXPECT_DOUBLE_EQ(context.GetPixelsPerUnitX(), 0.4);
    EXPECT_DOUBLE_EQ(context.GetPixelsPerUnitY(), 0.4);
    EXPECT_DOUBLE_EQ(context.GetZoom(), 1.0);
    // A unit is 0.1 mm, and the values fit whole pixels per millimetre: 120 / 25.4 = 4.72 becomes
    // 5, hence 0.5, and 600 / 25.4 = 23.6 becomes 24, hence 2.4.
    EXPECT_DOUBLE_EQ(CDrawContext::PixelsPerUnitFor(120), 0.5);
    EXPECT_DOUBLE_EQ(CDrawContext::PixelsPerUnitFor(72), 0.3);
    EXPECT_DOUBLE_EQ(CDrawContext::PixelsPerUnitFor(600), 2.4);
}

TEST(DrawContextMappingTest, LengthsFollowResolutionZoomAndDrawingScale)
{
    struct Case {
        int dpi;
        double zoom;
        double scale;
        double pixels; // for 1000 document units
    };
    // For example 120 dpi, zoom 2.5, scale 100: 1000 x 0.5 x 2.5 / 100 = 12.5 pixels.
    const Case cases[] = {
        {96, 1, 1, 400},  {96, 1, 100, 4},       {96, 2.5, 1, 1000}, {96, 2.5, 100, 10},
        {120, 1, 1, 500}, {120, 2.5, 100, 12.5}, {72, 1, 1, 300},    {72, 2.5, 100, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.dpi << " dpi, zoom " << c.zoom << ", scale " << c.scale);
        CDrawing drawing;
        drawing.SetScaleFactor(c.scale);
        CDrawContext context;
        context.SetDrawing(&drawing);
        context.SetPixelsPerUnitX(CDrawContext::PixelsPerUnitFor(c.dpi));
        context.SetPixelsPerUnitY(CDrawContext::PixelsPerUnitFor(c.dpi));
        context.SetZoom(c.zoom);
        context.RecalcScale();
        EXPECT_DOUBLE_EQ(context.DocToDeviceX(1000), c.pixels);
        EXPECT_DOUBLE_EQ(context.DocToDeviceY(1000), c.pixels);
        EXPECT_DOUBLE_EQ(context.DeviceToDocX(c.pixels), 1000);
        // Paper lengths ignore the drawing scale.
        EXPECT_DOUBLE_EQ(context.GetDeviceScale() * 1000, c.pixels * c.scale);
        const POINT device = context.DocToDevicePoint({1000, -1000});
        EXPECT_EQ(device.x, RoundToInt(c.pixels));
        // Rounding is symmetric about zero: 12.5 gives 13 and -12.5 gives -13.
        EXPECT_EQ(device.y, -RoundToInt(c.pixels));
    }
}

TEST(DrawContextMappingTest, SwappingTheViewStateExchangesTheScreenMapping)
{
    CDrawContext context;
    context.GetOrigin() = CDPoint(-30, -40);
    context.GetScrollOffset() = CDPoint(5, 6);
    context.SetZoom(2);
    context.RecalcScale();
    context.SaveViewState();

    // A printout puts its own mapping in place.
    context.GetOrigin() = CDPoint();
    context.GetScrollOffset() = CDPoint();
    context.SetPixelsPerUnitX(2.4);
    context.SetPixelsPerUnitY(2.4);
    context.SetZoom(1);
    // The swap puts the printout's values where the screen's were saved, so nothing is lost and a
    // second swap brings them back.
    context.SwapViewState();
    EXPECT_EQ(context.GetOrigin(), CDPoint(-30, -40));
    EXPECT_EQ(context.GetScrollOffset(), CDPoint(5, 6));
    EXPECT_DOUBLE_EQ(context.GetPixelsPerUnitX(), 0.4);
    EXPECT_DOUBLE_EQ(context.GetZoom(), 2);

    context.SwapViewState(); // and back again
    EXPECT_EQ(context.GetOrigin(), CDPoint());
    EXPECT_DOUBLE_EQ(context.GetPixelsPerUnitY(), 2.4);
    EXPECT_DOUBLE_EQ(context.GetZoom(), 1);
}

TEST(DrawContextMappingTest, DrawingAndPageComeOutTogether)
{
    CDrawing drawing;
    CPage page;
    CDrawContext context;
    // Both start out non-null, so the test sees that a context without drawing and page overwrites
    // them with null.
    CDrawing* gotDrawing = &drawing;
    CPage* gotPage = &page;
    context.GetDrawingAndPage(gotDrawing, gotPage);
    EXPECT_EQ(gotDrawing, nullptr);
    EXPECT_EQ(gotPage, nullptr);
    EXPECT_EQ(context.GetPageCenter(), CDPoint());

    context.SetDrawing(&drawing);
    context.SetPage(&page);
    context.GetDrawingAndPage(gotDrawing, gotPage);
    EXPECT_EQ(gotDrawing, &drawing);
    EXPECT_EQ(gotPage, &page);
    drawing.SetScaleFactor(10);
    // The page's centre at scale 1 is (1050, 1485), half of 2100 x 2970 units; scale 10 multiplies
    // it.
    EXPECT_EQ(context.GetPageCenter(), CDPoint(10500, 14850));
}

} // namespace
