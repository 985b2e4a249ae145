/*
 * Checks how connection points attach to a routed connector's segments, which handle a press
 * finds, and how dragging a control pins a segment. Edits run inside a change batch, and their
 * results are read from the cells and turned into page coordinates with LocalToPage. A point close
 * to the route gets formulas over the geometry rows, so it follows later routings, while a dragged
 * control leaves a pin that later routings keep.
 */
#include "connector_fixtures.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ---- Connection points kept on the route

TEST_F(ConnectorTest, AConnectionPointOnTheRouteFollowsItsSegmentByFormulas)
{
    // Rows (0,0) x3, (50,0), (50,300), (100,300): row 2 to row 3 runs from (0,0) to (50,0).
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    struct Case {
        const char* what;
        CDPoint page;
        const char* x;
        const char* y;
        CDPoint placed;
    };
    // The formula is (A + t*B)/(1 + t), where t is the distance to A divided by the distance to B.
    // At x 16.67 that is 16.67/33.33 = 0.5, and (0 + 0.5*50)/1.5 gives 16.67 again. Cell numbers
    // are one higher than the row index, so row 2 is X3. A point past a segment's end takes the
    // vertex alone, and 3 units of distance is already too far to attach.
    const Case cases[] = {
        {"a third of the way from row 2 to row 3",
         {50.0 / 3, 1},
         "(Geometry1.X3+0.500000*Geometry1.X4)/1.500000",
         "(Geometry1.Y3+0.500000*Geometry1.Y4)/1.500000",
         {50.0 / 3, 0}},
        {"on the vertex of row 4", {50, 300}, "Geometry1.X5", "Geometry1.Y5", {50, 300}},
        {"beyond the end of row 3's segment", {52, -1}, "Geometry1.X4", "Geometry1.Y4", {50, 0}},
        {"3 units away", {20, 3}, "", "", {20, 3}},
        {"far away", {300, 100}, "", "", {300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Context.BeginChange();
        connector.AddConnectionPoint(c.page);
        m_Context.EndChange();
        const CConnectRow& row = *connector.GetConnectionPoints().back();
        EXPECT_EQ(row.X.GetFormula(), c.x);
        EXPECT_EQ(row.Y.GetFormula(), c.y);
        if (std::string(c.x).empty()) {
            // Either kind of constant will do here; a formula would tie the point to the rows.
            EXPECT_TRUE(row.X.IsScaled() || row.X.IsPlainValue());
            EXPECT_FALSE(row.X.IsFormula());
        }
        ExpectNear(connector.LocalToPage({row.X.GetValue(), row.Y.GetValue()}), c.placed, 1e-6);
    }

    // The attached point moves with its segment when the route changes.
    SetEnds(connector, {0, 0}, {200, 600}); // rows (0,0) x3, (100,0), (100,600), (200,600)
    // The cases appended their points in order, so index 0 is the point a third of the way along.
    // Row 3 now lies at x 100, and (0 + 0.5*100)/1.5 = 33.3.
    const CConnectRow& third = *connector.GetConnectionPoints()[0];
    ExpectNear(connector.LocalToPage({third.X.GetValue(), third.Y.GetValue()}), {100.0 / 3, 0},
               1e-6);
    const CConnectRow& vertex = *connector.GetConnectionPoints()[1];
    ExpectNear(connector.LocalToPage({vertex.X.GetValue(), vertex.Y.GetValue()}), {100, 600}, 1e-6);
}

TEST_F(ConnectorTest, MovingAConnectionPointOffTheRouteLeavesPlainValues)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    m_Context.BeginChange();
    connector.AddConnectionPoint({50, 150});
    m_Context.EndChange();
    ASSERT_TRUE(connector.GetConnectionPoints()[0]->X.IsFormula());
    m_Context.BeginChange();
    connector.MoveConnectionPoint({80, 20}, 0);
    m_Context.EndChange();
    const CConnectRow& row = *connector.GetConnectionPoints()[0];
    EXPECT_FALSE(row.X.IsFormula());
    EXPECT_FALSE(row.Y.IsFormula());
    ExpectNear(connector.LocalToPage({row.X.GetValue(), row.Y.GetValue()}), {80, 20}, 1e-6);
    m_Context.BeginChange();
    // One unit beside the vertical segment is near enough to attach again. y 100 is 100 from row 3
    // and 200 from row 4, hence the weight 0.5.
    connector.MoveConnectionPoint({51, 100}, 0);
    m_Context.EndChange();
    EXPECT_EQ(connector.GetConnectionPoints()[0]->X.GetFormula(),
              "(Geometry1.X4+0.500000*Geometry1.X5)/1.500000");
}

// ---- Handles

TEST_F(ConnectorTest, HandleOrderOnThinAndThickStraightConnectors)
{
    // A short straight connector: its begin (0,0) and its upper height handle (5, -h/2) lie
    // within 10 units of the press point (2,0).
    struct Case {
        const char* what;
        double height;
        bool lockHeight;
        int kind;
        int index;
    };
    // The begin is 2 units from the press point and the height handle about 3.2 at height 2, so
    // the thin case is decided by priority and not by distance. The change of order lies between
    // heights 2 and 3, and locking the height gives the end back its turn.
    const Case cases[] = {
        {"thin: the height handle wins", 2, false, HandleHitKind::Size, 7},
        {"thin with LockHeight: the end", 2, true, HandleHitKind::End, 0},
        {"thick: the end first", 3, false, HandleHitKind::End, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConnectorFigure& connector = Connector({0, 0}, {10, 0});
        connector.SetRouted(0);
        connector.Height.SetValue(c.height);
        // Height was set directly, so the local pin and its negated copy are brought up to date by
        // hand before the hit test.
        connector.LocPinY.ForceRecalc();
        connector.UpdateNegLocPin();
        connector.SetLockFlags(c.lockHeight ? LockFlag::Height : 0);
        HandleHit hit;
        ASSERT_TRUE(connector.GetHandleAt({2, 0}, hit, 0, TRUE));
        EXPECT_EQ(hit.kind, c.kind);
        EXPECT_EQ(hit.index, c.index);
        // The hit test also leaves the found handle active.
        EXPECT_EQ(connector.GetActiveHandle(), c.index);
    }
}

TEST_F(ConnectorTest, HandlesOfARoutedConnector)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300}); // control 0 at (50,150)
    struct Case {
        const char* what;
        int tool;
        CDPoint point;
        bool found;
        int kind;
        int index;
    };
    // Hits need not be exact: (98,305) is about 5.4 units from the end at (100,300). The corner
    // (50,0) offers no handle at all, and under the rotate tool the begin answers as a rotation
    // handle.
    const Case cases[] = {
        {"the shown control", FigureToolCode::Select, {52, 148}, true, HandleHitKind::Control, 0},
        {"the end", FigureToolCode::Select, {98, 305}, true, HandleHitKind::End, 1},
        {"no height handles", FigureToolCode::Select, {50, 0}, false, 0, 0},
        {"an end under the rotate tool",
         FigureToolCode::Rotate,
         {0, 3},
         true,
         HandleHitKind::Rotation,
         0},
        {"nothing under the text tool", FigureToolCode::Text, {0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Context.SetToolCode(c.tool);
        HandleHit hit;
        ASSERT_EQ(connector.GetHandleAt(c.point, hit, 0, FALSE) != FALSE, c.found);
        // Kind and index have no meaning without a hit, so the zeros in those cases go unchecked.
        if (!c.found)
            continue;
        EXPECT_EQ(hit.kind, c.kind);
        EXPECT_EQ(hit.index, c.index);
    }
    m_Context.SetToolCode(FigureToolCode::Select);
}

TEST_F(ConnectorTest, DraggingTheControlOfAVerticalSegmentPinsItsX)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    m_Context.BeginChange();
    connector.MoveControl({80, 10}, 0);
    m_Context.EndChange();
    EXPECT_EQ(connector.GetPinState(0), 1);
    // The pin keeps the whole pointer position, but the vertical segment takes just its x. The
    // control itself goes back to the middle of the segment, (80,150).
    ExpectNear(connector.GetPin(0).position, {80, 10});
    ExpectRows(connector, {{0, 0}, {0, 0}, {0, 0}, {80, 0}, {80, 300}, {100, 300}});
    ExpectNear(ControlOnPage(connector, 0), {80, 150}, 1e-6);

    // The next routing keeps it; moving the connector carries the pin along.
    SetEnds(connector, {0, 0}, {100, 320});
    ExpectRows(connector, {{0, 0}, {0, 0}, {0, 0}, {80, 0}, {80, 320}, {100, 320}});
    m_Context.BeginChange();
    connector.MoveBy({10, 20});
    m_Context.EndChange();
    ExpectNear(connector.GetPin(0).position, {90, 30});
}

} // namespace
