/*
 * Fixes the routing rules in three stages: the router's geometry helpers alone, the routes written
 * into a connector's rows, and the pins that hold a segment in place. Connector routes freely
 * between two points; GlueByPosition then attaches the ends to connection points lying there and
 * routes again with the targets as obstacles, so those points have to be added first. The expected
 * routes have six rows, and shorter ones repeat the begin point at the front.
 */
#include "connector_fixtures.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/connector_router.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ---- The router's rules on their own

TEST(ConnectorRouterTest, SideOfBoxIsTheNearestSideAndNoneAtTheCentre)
{
    const CDRect box(0, 0, 100, 50);
    struct Case {
        CDPoint point;
        int side;
    };
    // Sides count 0 top, 1 left, 2 bottom, 3 right. (95,40) is 5 from the right side and 10 from
    // the bottom, so it gives 3. (10,10) is 10 from both the top and the left side, and the left
    // one wins. The centre belongs to no side, although the top and bottom are its nearest.
    const Case cases[] = {
        {{50, 0}, 0},   {{50, 50}, 2}, {{0, 25}, 1},  {{100, 25}, 3},
        {{50, 25}, -1}, {{10, 10}, 1}, {{95, 40}, 3}, {{50, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(CConnectorRouter::GetSideOfBox(box, c.point), c.side);
    }
    // A box without height is all side 0, one without width all side 1.
    EXPECT_EQ(CConnectorRouter::GetSideOfBox(CDRect(0, 5, 100, 5), {50, 5}), 0);
    // Both points are also the centres of their boxes, yet the flat shape decides before the
    // centre's -1 can apply.
    EXPECT_EQ(CConnectorRouter::GetSideOfBox(CDRect(5, 0, 5, 100), {5, 50}), 1);
}

TEST(ConnectorRouterTest, ClippingRemovesThePartStrictlyInsideTheBox)
{
    const CDRect box(10, 20, 30, 40);
    struct Case {
        const char* what;
        RouteLine line;
        int split;
        RouteLine kept;
        RouteLine rest;
    };
    // The answer is 1 when two pieces remain: the line keeps the first and rest takes the second.
    // At x 20 the box covers y 20 to 40, so 0 to 100 becomes 0 to 20 and 40 to 100. A line covered
    // whole comes back unchanged and not empty, so the caller cannot read that case from the
    // result.
    const Case cases[] = {
        {"through: split", {{20, 0}, {20, 100}}, 1, {{20, 0}, {20, 20}}, {{20, 40}, {20, 100}}},
        {"from inside down", {{20, 30}, {20, 100}}, 0, {{20, 40}, {20, 100}}, {}},
        {"from above into it", {{20, 0}, {20, 30}}, 0, {{20, 0}, {20, 20}}, {}},
        {"covered whole", {{20, 25}, {20, 35}}, 0, {{20, 25}, {20, 35}}, {}},
        {"on the edge", {{10, 0}, {10, 100}}, 0, {{10, 0}, {10, 100}}, {}},
        {"beside it", {{50, 0}, {50, 100}}, 0, {{50, 0}, {50, 100}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteLine line = c.line;
        RouteLine rest;
        EXPECT_EQ(CConnectorRouter::ClipVerticalLine(line, box, &rest), c.split);
        ExpectNear(line.p1, c.kept.p1);
        ExpectNear(line.p2, c.kept.p2);
        // Without a split the content of rest is not part of the contract checked here.
        if (c.split)
            ExpectNear(rest.p1, c.rest.p1), ExpectNear(rest.p2, c.rest.p2);
        // The horizontal clip is the same with x and y exchanged.
        RouteLine across{{c.line.p1.y, c.line.p1.x}, {c.line.p2.y, c.line.p2.x}};
        // The rectangle takes left, top, right, bottom, so exchanging the axes turns (10,20,30,40)
        // into (20,10,40,30).
        const CDRect turned(box.top, box.left, box.bottom, box.right);
        EXPECT_EQ(CConnectorRouter::ClipHorizontalLine(across, turned, &rest), c.split);
        ExpectNear(across.p1, {c.kept.p1.y, c.kept.p1.x});
        ExpectNear(across.p2, {c.kept.p2.y, c.kept.p2.x});
    }
}

TEST(ConnectorRouterTest, SegmentsThroughOrAlongABoxAreRefused)
{
    CConnectorRouter router;
    router.SetMargin(50);
    const CDRect box(0, 0, 100, 50);
    struct Case {
        const char* what;
        CDPoint from;
        CDPoint to;
        BOOL vertical;
        bool clear;
    };
    // Starting on a side and leaving the box is allowed, but running along a side is not. The
    // tolerance beside a side ends between half a unit and one unit. The margin of 50 plays no
    // part with a single box, as the clear segment one unit away shows.
    const Case cases[] = {
        {"down through it", {50, -20}, {50, 80}, TRUE, false},
        {"out of its top", {50, 0}, {50, -40}, TRUE, true},
        {"along its left side", {0, 10}, {0, 40}, TRUE, false},
        {"half a unit beside the side", {-0.5, 10}, {-0.5, 40}, TRUE, false},
        {"one unit beside the side", {-1, 10}, {-1, 40}, TRUE, true},
        {"across it", {-20, 25}, {120, 25}, FALSE, false},
        {"out of its right side", {100, 25}, {150, 25}, FALSE, true},
        {"along its bottom", {10, 50}, {90, 50}, FALSE, false},
        {"far away", {500, -100}, {500, 100}, TRUE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(router.IsSegmentClear(c.from, c.to, c.vertical, &box, nullptr), c.clear);
        EXPECT_TRUE(router.IsSegmentClear(c.from, c.to, c.vertical, nullptr, nullptr));
    }
    // Between two boxes a segment keeps the margin from a box it runs beside.
    const CDRect other(200, 0, 300, 50);
    // At x -30 the segment is 30 units from the first box and is refused; at -50 it is exactly the
    // margin away and passes. On the far side, 330 is 30 units from the right edge at 300. In the
    // gap, 150 is 50 from both boxes and so just fits.
    EXPECT_FALSE(router.IsSegmentClear({-30, -10}, {-30, 60}, TRUE, &box, &other));
    EXPECT_TRUE(router.IsSegmentClear({-50, -10}, {-50, 60}, TRUE, &box, &other));
    EXPECT_FALSE(router.IsSegmentClear({330, -10}, {330, 60}, TRUE, &box, &other));
    EXPECT_TRUE(router.IsSegmentClear({150, -10}, {150, 60}, TRUE, &box, &other));
}

TEST(ConnectorRouterTest, AnUnreachedEndGivesAPathOfOneNode)
{
    CConnectorRouter router;
    router.RouteFree({0, 0}, {100, 300});
    // BuildPath has no search result to follow back from the end, so the path holds the end node
    // alone. A caller must not take a path that isn't empty for a finished route.
    router.BuildPath(); // nothing searched yet
    ASSERT_EQ(router.GetPath().size(), 1u);
    ExpectNear(router.GetPath()[0], {100, 300});

    CConnectorRouter empty;
    empty.SearchRoute(nullptr, nullptr); // no nodes: nothing to search
    empty.BuildPath();
    EXPECT_TRUE(empty.GetPath().empty());
}

// ---- Routes written into a connector's rows

TEST_F(ConnectorTest, AFreeConnectorTurnsHalfwayAcrossTheLongerDistance)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    // The height of 300 exceeds the width of 100, so the middle segment is vertical and stands at
    // half the width, x 50. Three segments need four points, and the two spare rows repeat the
    // begin.
    ExpectRows(connector, {{0, 0}, {0, 0}, {0, 0}, {50, 0}, {50, 300}, {100, 300}});
    EXPECT_EQ(connector.GetSegmentCount(), 3);
    EXPECT_EQ(ShownControls(connector), std::vector<int>{0});
    ExpectNear(ControlOnPage(connector, 0), {50, 150}, 1e-6);
    const CControlRow& control = *connector.GetControls()[0];
    EXPECT_EQ(control.XBehaviour.GetByte(), 0); // a vertical segment
    EXPECT_EQ(control.YBehaviour.GetByte(), 1);

    // Wider than high, it turns halfway down instead.
    SetEnds(connector, {0, 0}, {300, 100});
    ExpectRows(connector, {{0, 0}, {0, 0}, {0, 0}, {0, 50}, {300, 50}, {300, 100}});
}

TEST_F(ConnectorTest, EndsOnOneVerticalLineGiveOneSegment)
{
    CConnectorFigure& connector = Connector({40, 10}, {40, 210});
    // A single segment needs two points, so five rows share the begin. There is no middle segment
    // to drag, hence no control, and the centre lies halfway between y 10 and 210.
    ExpectRows(connector, {{40, 10}, {40, 10}, {40, 10}, {40, 10}, {40, 10}, {40, 210}});
    EXPECT_EQ(connector.GetSegmentCount(), 1);
    EXPECT_TRUE(ShownControls(connector).empty());
    CDPoint centre;
    connector.GetCenter(centre);
    ExpectNear(connector.LocalToPage(centre), {40, 110}, 1e-6);
}

TEST_F(ConnectorTest, BetweenTwoBoxesTheRouteCrossesAtTheMiddleOfTheGap)
{
    CBoxFigure& left = Box({100, 100});  // x 50..150
    CBoxFigure& right = Box({400, 110}); // x 350..450
    // The connection points lie exactly where the connector's ends will be, since gluing goes by
    // position.
    left.AddConnectionPoint({150, 100});
    right.AddConnectionPoint({350, 110});
    CConnectorFigure& connector = Connector({150, 100}, {350, 110});
    GlueByPosition(connector);
    ASSERT_EQ(connector.GetBeginConnect(), &left);
    ASSERT_EQ(connector.GetEndConnect(), &right);
    // Out of the right side of the left box, across at x = 250, into the right box's left side.
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {250, 100}, {250, 110}, {350, 110}});
    EXPECT_EQ(ShownControls(connector), std::vector<int>{0});
    CDPoint centre;
    connector.GetCenter(centre);
    // The centre is the middle of the vertical segment at x 250, between y 100 and 110.
    ExpectNear(connector.LocalToPage(centre), {250, 105}, 1e-6);
}

TEST_F(ConnectorTest, BothEndsOnOneSideDetourAtTheMargin)
{
    CBoxFigure& box = Box({100, 100}); // x 50..150, y 75..125
    box.AddConnectionPoint({150, 90});
    box.AddConnectionPoint({150, 110});
    CConnectorFigure& connector = Connector({150, 90}, {150, 110});
    GlueByPosition(connector);
    ASSERT_EQ(connector.GetBeginConnect(), &box);
    ASSERT_EQ(connector.GetEndConnect(), &box);
    // Along the side is refused, so the route goes out 50 units and back.
    ExpectRows(connector, {{150, 90}, {150, 90}, {150, 90}, {200, 90}, {200, 110}, {150, 110}});
}

TEST_F(ConnectorTest, AnEndAtTheCentreOfItsTargetIsRoutedAsFree)
{
    CBoxFigure& box = Box({100, 100});
    CConnectorFigure& connector = Connector({100, 100}, {300, 300});
    // The target is set directly, because the box has no connection point that gluing by position
    // could find. The centre has no side to leave from, so the result equals that of a free end.
    // Width and height are both 200, and this tie gives a vertical middle segment at x 200.
    connector.SetBeginConnect(&box); // glued at the very centre
    m_Context.BeginChange();
    // The flag and the entry in the changed list together make the closing batch route the
    // connector again.
    connector.AddChangeFlags(ChangeBit::EndpointsMoved);
    m_Context.AddChangedFigure(&connector);
    m_Context.EndChange();
    ExpectRows(connector, {{100, 100}, {100, 100}, {100, 100}, {200, 100}, {200, 300}, {300, 300}});
}

TEST_F(ConnectorTest, ARouteTheObstaclesLeaveNoWayForIsFoundWithoutThem)
{
    // The end lies where the two boxes touch: every way into it runs through or along a box,
    // so the search around them finds nothing, and the one without them finds four segments.
    CBoxFigure& lower = Box({100, 100}); // x 50..150, y 75..125
    CBoxFigure& upper = Box({200, 100}); // x 150..250
    lower.AddConnectionPoint({100, 75});
    upper.AddConnectionPoint({150, 115});
    CConnectorFigure& connector = Connector({100, 75}, {150, 115});
    GlueByPosition(connector);
    ASSERT_EQ(connector.GetBeginConnect(), &lower);
    ASSERT_EQ(connector.GetEndConnect(), &upper);
    // The route leaves the top at y 75 by the margin to y 25, goes left to x 0, which is 50 beyond
    // the lower box's side at 50, then down to y 115 and right to the end. Four segments use five
    // points, so one row is spare, and the two inner segments each show a control.
    ExpectRows(connector, {{100, 75}, {100, 75}, {100, 25}, {0, 25}, {0, 115}, {150, 115}});
    EXPECT_EQ(connector.GetSegmentCount(), 4);
    EXPECT_EQ(ShownControls(connector), (std::vector<int>{0, 1}));
}

TEST_F(ConnectorTest, AConnectorGluedOntoARoutedConnectorAvoidsOnlyItsSegment)
{
    CConnectorFigure& trunk = Connector({0, 0}, {400, 200});
    ExpectRows(trunk, {{0, 0}, {0, 0}, {0, 0}, {0, 100}, {400, 100}, {400, 200}});
    m_Context.BeginChange();
    trunk.AddConnectionPoint({200, 100}); // on the horizontal middle segment
    m_Context.EndChange();
    CConnectorFigure& branch = Connector({200, 100}, {260, 400});
    GlueByPosition(branch);
    ASSERT_EQ(branch.GetBeginConnect(), &trunk);
    // Its obstacle is the middle segment alone, a box without height; the branch leaves it
    // downwards, through where the trunk's whole box lies.
    const CDRect box = branch.GetObstacleBox(&trunk);
    ExpectNear(branch.LocalToPage({box.left, box.top}), {0, 100}, 1e-6);
    ExpectNear(branch.LocalToPage({box.right, box.bottom}), {400, 100}, 1e-6);
    // Leaving downwards, the branch needs one turn at (200,400), so two segments suffice.
    ExpectRows(branch, {{200, 100}, {200, 100}, {200, 100}, {200, 100}, {200, 400}, {260, 400}});
}

// ---- Pins

TEST_F(ConnectorTest, APinnedSegmentKeepsItsPlaceWhereItStaysClear)
{
    CBoxFigure& left = Box({100, 100});
    CBoxFigure& right = Box({400, 110});
    left.AddConnectionPoint({150, 100});
    right.AddConnectionPoint({350, 110});
    CConnectorFigure& connector = Connector({150, 100}, {350, 110});
    GlueByPosition(connector);

    // Dragging the control of the vertical middle segment pins its x and moves both rows.
    Step([&] { connector.MoveControl({300, 140}, 0); });
    EXPECT_EQ(connector.GetPinState(0), 1);
    ExpectNear(connector.GetPin(0).position, {300, 140}, 1e-6);
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {300, 100}, {300, 110}, {350, 110}});

    // Routing again keeps the pinned x.
    GlueByPosition(connector);
    // The style holds the three pin states as decimal digits, with pin 0 as the hundreds. State 1
    // for pin 0 and 0 for the others makes 100.
    EXPECT_EQ(connector.GetRouteStyle(), 100);
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {300, 100}, {300, 110}, {350, 110}});
}

TEST_F(ConnectorTest, APinInsideATargetClearsAllPinsAsOneUndoableStep)
{
    CBoxFigure& left = Box({100, 100});
    CBoxFigure& right = Box({400, 110});
    left.AddConnectionPoint({150, 100});
    right.AddConnectionPoint({350, 110});
    CConnectorFigure& connector = Connector({150, 100}, {350, 110});
    GlueByPosition(connector);
    connector.SetRouteStyle(100);
    // The end box spans x 350 to 450, so a segment at x 400 would run through it.
    connector.SetPinPosition(0, {400, 0}); // x inside the end box

    // While dragging the pins stay.
    connector.SetTrackMode(14);
    connector.RecalcRoute();
    EXPECT_EQ(connector.GetRouteStyle(), 100);
    connector.SetTrackMode(-1);

    Step([&] {
        connector.AddChangeFlags(ChangeBit::EndpointsMoved);
        m_Context.AddChangedFigure(&connector);
    });
    EXPECT_EQ(connector.GetRouteStyle(), 0);
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {250, 100}, {250, 110}, {350, 110}});
    const CEditStep* step = Drawing().GetUndoHistory().GetCurrentStep();
    ASSERT_NE(step, nullptr);
    // One record in the step has to carry the clearing both ways: Undo brings back 100 and Redo
    // brings back 0.
    int styleRecords = 0;
    for (std::size_t i = 0; i < step->GetSize(); ++i)
        styleRecords += step->GetAt(i)->GetKind() == 46 ? 1 : 0;
    EXPECT_EQ(styleRecords, 1);
    m_Document.Undo();
    EXPECT_EQ(connector.GetRouteStyle(), 100);
    m_Document.Redo();
    EXPECT_EQ(connector.GetRouteStyle(), 0);
}

TEST_F(ConnectorTest, AnInvalidPinStateClearsAllPinsAtTheNextRouting)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    // As decimal digits 7 reads 0, 0, 7, so pin 2 gets the invalid state. Setting the style does
    // not check it; the next routing does, and then it clears the whole style.
    connector.SetRouteStyle(7);
    EXPECT_EQ(connector.GetPinState(0), 0);
    EXPECT_EQ(connector.GetPinState(1), 0);
    EXPECT_EQ(connector.GetPinState(2), 7);
    EXPECT_EQ(connector.GetRouteStyle(), 7);
    SetEnds(connector, {0, 0}, {100, 310});
    EXPECT_EQ(connector.GetRouteStyle(), 0);
}

} // namespace
