/*
 * Checks a drawing context that covers an area with its own origin and page size, set apart from
 * the view's context. Document points are shifted by the area origin, scaled and moved by the
 * scroll offset, and the way back reverses this; including a figure moves the origin. The fixture
 * gives the context its drawing and page before any test maps a point.
 */
#include "figure/figure_fixtures.h"
#include "view/area_draw_context.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class AreaDrawContextTest : public FigureTreeTest {
protected:
    // The scale is recalculated last, once drawing and page are in place; the mapping expectations
    // rest on the 0.4 pixels per unit it gives.
    AreaDrawContextTest()
    {
        m_Area.SetDrawing(&Drawing());
        m_Area.SetPage(m_Page);
        m_Area.RecalcScale();
    }

    CAreaDrawContext m_Area;
};

TEST_F(AreaDrawContextTest, AreaOriginMapsToTheOffsetsAndBack)
{
    m_Area.SetAreaOrigin({1000, 500});
    EXPECT_EQ(m_Area.GetAreaOrigin(), CDPoint(1000, 500));
    EXPECT_EQ(m_Area.DocToDevicePoint({1000, 500}), (POINT{0, 0}));
    // The offset is changed through the returned reference and is in pixels, so it is added after
    // scaling.
    m_Area.GetScrollOffset() = CDPoint(7, 9);
    EXPECT_EQ(m_Area.DocToDevicePoint({1000, 500}), (POINT{7, 9}));
    // 10 and 20 units from the origin become 4 and 8 pixels, plus the offset (7, 9).
    EXPECT_EQ(m_Area.DocToDevicePoint({1010, 520}), (POINT{11, 17})); // 0.4 px per unit
    ExpectNear(m_Area.DocToDevicePointD({1001, 500}), CDPoint(7.4, 9));

    // The conversion writes its result into the argument as well as returning it, so a caller that
    // still needs the device point must keep a copy.
    CDPoint device(7, 9);
    EXPECT_EQ(m_Area.DeviceToDocPoint(device), CDPoint(1000, 500));
    EXPECT_EQ(device, CDPoint(1000, 500));

    const RECT rect = m_Area.DocToDeviceRect(CDRect(1000, 500, 1100, 600));
    EXPECT_EQ(rect, (RECT{7, 9, 47, 49}));
    EXPECT_EQ(m_Area.DeviceToDocRect(rect), CDRect(1000, 500, 1100, 600));

    // Vectors and lengths carry no origin.
    CDPoint vector(10, 20);
    EXPECT_EQ(m_Area.DocToDeviceSize(vector), CDPoint(4, 8));
    EXPECT_DOUBLE_EQ(m_Area.DocToDeviceX(1000), 400);
}

// The origin moves to the corner of the rotated outline, and the change rectangle grows right and
// down by that move.
TEST_F(AreaDrawContextTest, IncludeFigureTakesTheTopLeftOfTheTurnedBox)
{
    CBoxFigure& box = AddBox(Root());
    Place(box, {100, 50, 1000, 1000, 45, false, false, 50, 25});
    m_Area.SetChangeRect(CDRect(0, 0, 100, 100));

    m_Area.IncludeFigure(&box);
    // 75 times 0.7071 is about 53.03, so the corner lies near (946.97, 946.97) and the rectangle's
    // right edge near 1046.97.
    const double reach = (50 + 25) * std::sqrt(0.5); // half-diagonal projections at 45 degrees
    const CDPoint topLeft(1000 - reach, 1000 - reach);
    ExpectNear(m_Area.GetAreaOrigin(), topLeft);
    const CDRect changed = m_Area.GetChangeRect();
    EXPECT_DOUBLE_EQ(changed.left, 0);
    EXPECT_DOUBLE_EQ(changed.top, 0);
    EXPECT_NEAR(changed.right, 100 + topLeft.x, 1e-9);
    EXPECT_NEAR(changed.bottom, 100 + topLeft.y, 1e-9);

    // The second call finds no shift left to add, so repeating it must not enlarge the rectangle
    // again.
    m_Area.IncludeFigure(&box); // already there: nothing changes
    EXPECT_EQ(m_Area.GetChangeRect(), changed);
    ExpectNear(m_Area.GetAreaOrigin(), topLeft);

    CDrawContext plain; // the base context ignores figures
    plain.SetChangeRect(CDRect(0, 0, 100, 100));
    plain.IncludeFigure(&box);
    EXPECT_EQ(plain.GetChangeRect(), CDRect(0, 0, 100, 100));
    EXPECT_EQ(plain.GetAreaOrigin(), CDPoint());
}

TEST_F(AreaDrawContextTest, PageSizeIsTheAreasOwn)
{
    EXPECT_DOUBLE_EQ(m_Area.GetPageWidth(), 0.0);
    EXPECT_DOUBLE_EQ(m_Area.GetPageHeight(), 0.0);
    m_Area.SetPageWidth(300);
    m_Area.SetPageHeight(200);
    EXPECT_DOUBLE_EQ(m_Area.GetPageWidth(), 300);
    EXPECT_DOUBLE_EQ(m_Area.GetPageHeight(), 200);
    EXPECT_DOUBLE_EQ(Drawing().GetPageWidth(), 2100);

    Drawing().SetScaleFactor(2);
    m_Area.SetAreaOrigin({1000, 500});
    // Half of 300 by 200 at scale factor 2 is (300, 200), added to the area origin.
    EXPECT_EQ(m_Area.GetPageCenter(), CDPoint(1300, 700));

    m_Context.SetPageWidth(300); // the view's context answers the drawing's size
    EXPECT_DOUBLE_EQ(m_Context.GetPageWidth(), 2100);
}

} // namespace
