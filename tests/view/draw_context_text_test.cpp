/*
 * Checks the two values used for sizing text: a zoom that snaps to exactly 1 when it is close to
 * it, and font heights converted from points to whole pixels.
 */
#include "view/draw_context.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawContextTextTest, ZoomSnapsToOneWithinOnePercent)
{
    struct Case {
        double zoom;
        double snapped;
    };
    // Both limits belong to the snapping range: 0.99 and 1.01 become 1, while 0.989 and 1.011 stay
    // as they are.
    const Case cases[] = {
        {0.5, 0.5}, {0.989, 0.989}, {0.99, 1.0},    {0.995, 1.0},
        {1.0, 1.0}, {1.01, 1.0},    {1.011, 1.011}, {2.0, 2.0},
    };
    CDrawContext context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        context.SetZoom(c.zoom);
        EXPECT_EQ(context.GetSnappedZoom(), c.snapped);
    }
}

TEST(DrawContextTextTest, PointsBecomePixelsAtTheResolutionAndZoom)
{
    struct Case {
        double pixelsPerUnit;
        double zoom;
        double points;
        int pixels;
    };
    // A point is 25.4 / 72 mm, or 3.528 units: 10 points x 3.528 x 0.4 = 14.11 pixels. Negative
    // heights keep their sign.
    const Case cases[] = {
        {0.4, 1.0, 10, 14},                                         // 14.11
        {0.4, 1.0, 12, 17},                                         // 16.93
        {0.4, 1.0, 0, 0},     {0.4, 2.0, 10, 28}, {0.4, 0.5, 9, 6}, // 6.35
        {2.4, 1.0, 10, 85},                                         // the 600-dpi printer: 84.67
        {0.4, 1.0, -10, -14},
    };
    CDrawContext context;
    const double screen = context.GetScreenPixelsPerUnitY();
    EXPECT_EQ(screen, 0.4);
    EXPECT_EQ(context.GetScreenDpiY(), 96);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelsPerUnit << " " << c.zoom << " " << c.points);
        context.SetPixelsPerUnitY(c.pixelsPerUnit);
        context.SetZoom(c.zoom);
        // No RecalcScale comes before this, so the result has to follow the resolution and zoom
        // just set.
        EXPECT_EQ(context.PointsToPixels(c.points), c.pixels);
        // Printing changes the current resolution, never the screen's.
        EXPECT_EQ(context.GetScreenPixelsPerUnitY(), screen);
    }
}

} // namespace
