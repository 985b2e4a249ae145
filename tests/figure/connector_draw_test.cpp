/*
 * Draws connectors through the device context of an in-memory surface and checks the pixels that
 * come out. The fixture scales the context and lends it the surface's DC, and the tests then probe
 * points, compare a golden image or compare whole pixel snapshots. A page coordinate times 0.4
 * gives its pixel.
 */
#include "connector_fixtures.h"
#include "geometry/golden_image.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class ConnectorDrawTest : public ConnectorTest {
protected:
    ConnectorDrawTest()
    {
        // 0.4 pixels per unit at zoom 1, as a 96-dpi screen.
        m_Context.SetPixelsPerUnitX(0.4);
        m_Context.SetPixelsPerUnitY(0.4);
        m_Context.SetZoom(1.0);
        m_Context.RecalcScale();
        m_Context.SetDC(&m_Surface.GetDC());
    }
    // The context belongs to a base class and outlives m_Surface, so it must let go of the DC
    // here.
    ~ConnectorDrawTest() override { m_Context.SetDC(nullptr); }

    int Draw(CConnectorFigure& connector)
    {
        connector.Refresh();
        connector.GetDisplayRect();
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        return connector.Draw();
    }

    CTestSurface m_Surface{100, 60, kWhite};
};

TEST_F(ConnectorDrawTest, ARoutedConnectorDrawsItsSegments)
{
    // (20,20) down to y 70, across to x 220, down to (220,120): in pixels (8,8) (8,28) (88,28)
    // (88,48).
    CConnectorFigure& connector = Connector({20, 20}, {220, 120});
    ASSERT_EQ(Draw(connector), 1);
    // The last two white probes lie below the middle segment and one pixel right of the first one,
    // so a line that is too thick fails too.
    const struct {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {8, 8, kBlack},   {8, 18, kBlack},  {8, 28, kBlack},  {48, 28, kBlack}, {87, 28, kBlack},
        {88, 38, kBlack}, {88, 47, kBlack}, {48, 18, kWhite}, {20, 40, kWhite}, {9, 20, kWhite},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.x << "," << probe.y);
        EXPECT_EQ(m_Surface.GetPixel(probe.x, probe.y), probe.colour) << m_Surface.Picture(kBlack);
    }
    golden::ExpectMatchesGolden(m_Surface, "connector_routed.png");
}

TEST_F(ConnectorDrawTest, TrackingAnEndDrawsTheRouteAndDrawingItAgainErasesIt)
{
    CConnectorFigure& connector = Connector({20, 20}, {220, 120});
    const std::vector<COLORREF> before = m_Surface.GetPixels();
    // R2_NOT inverts what is already there, so an identical second drawing restores the surface.
    const int previousRop = m_Surface.GetDC().SetROP2(R2_NOT);
    m_Context.BeginChange();
    connector.SetTrackMode(14);
    connector.SetActiveHandle(1);
    connector.BeginTracking(nullptr);
    connector.ApplyTracking({200, 100}, FALSE);
    connector.DrawTracking(nullptr);
    EXPECT_FALSE(m_Surface.IsFilledWith(kWhite)); // the route's feedback shows
    // The feedback runs along the route to the pointer: its turn at y 60 (24 pixels).
    int shownOnTurn = 0;
    // The turn runs from x 20 to 200, pixels 8 to 80. Asking for more than 20 of the 71 inner
    // pixels leaves room for a broken line.
    for (int x = 9; x < 80; ++x)
        shownOnTurn += m_Surface.GetPixel(x, 24) != kWhite ? 1 : 0;
    EXPECT_GT(shownOnTurn, 20);
    connector.DrawTracking(nullptr);
    EXPECT_EQ(m_Surface.GetPixels(), before); // drawn twice, it is gone
    connector.EndTracking(0);
    m_Context.EndChange();
    m_Surface.GetDC().SetROP2(previousRop);
}

} // namespace
