/*
 * Runs longer editing sequences on a connector glued between two boxes and checks that undo
 * restores the whole scene. The fixture builds and glues the connector, State takes a snapshot,
 * and ExpectState compares a fresh snapshot with an earlier one. Each edit goes through Step, so
 * one Undo reverses the edit and the rerouting it causes. Snapshots taken between the edits are
 * therefore checked in reverse order.
 */
#include "connector_fixtures.h"
#include "figure/link_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// Everything of a connector that undo must bring back.
struct ConnectorState {
    std::vector<CDPoint> rows;
    int style = 0;
    std::vector<CDPoint> pinPositions;
    // Targets and cells are plain pointers compared by identity: undo has to bring back the same
    // objects and not equal copies. The snapshot does not own them.
    CFigure* beginTarget = nullptr;
    CFigure* endTarget = nullptr;
    CCell* beginRef = nullptr;
    CCell* endRef = nullptr;
    // The formula text is kept because a cell may show the right number after an undo and still
    // have lost its tie to the target.
    std::vector<std::string> formulas;
    std::vector<int> shown;
};

class ConnectorScenarioTest : public ConnectorTest {
protected:
    // Members are built in the order of their declaration, so left and right exist before
    // connector. The connector is first routed free; its ends find their targets once the
    // connection points are added and GlueByPosition runs.
    ConnectorScenarioTest()
        : left(Box({100, 100})), right(Box({400, 110})),
          connector(Connector({150, 100}, {350, 110}))
    {
        left.AddConnectionPoint({150, 100});
        right.AddConnectionPoint({350, 110});
        GlueByPosition(connector);
    }

    ConnectorState State()
    {
        ConnectorState state;
        state.rows = Rows(connector);
        state.style = connector.GetRouteStyle();
        for (int i = 0; i < 3; ++i)
            state.pinPositions.push_back(connector.GetPin(i).position);
        state.beginTarget = connector.GetBeginConnect();
        state.endTarget = connector.GetEndConnect();
        state.beginRef = connector.BeginXRef().GetTarget();
        state.endRef = connector.EndXRef().GetTarget();
        for (CCell* cell :
             {static_cast<CCell*>(&connector.Width), static_cast<CCell*>(&connector.Height),
              static_cast<CCell*>(&connector.OriginX), static_cast<CCell*>(&connector.OriginY),
              static_cast<CCell*>(&connector.BeginX()), static_cast<CCell*>(&connector.BeginY()),
              static_cast<CCell*>(&connector.EndX()), static_cast<CCell*>(&connector.EndY())})
            state.formulas.push_back(cell->GetFormula());
        state.shown = ShownControls(connector);
        return state;
    }

    void ExpectState(const ConnectorState& expected)
    {
        const ConnectorState actual = State();
        // This has to stop the check on a mismatch, as the loop below indexes both lists.
        ASSERT_EQ(actual.rows.size(), expected.rows.size());
        for (std::size_t i = 0; i < actual.rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            ExpectNear(actual.rows[i], expected.rows[i], 1e-6);
        }
        EXPECT_EQ(actual.style, expected.style);
        for (std::size_t i = 0; i < 3; ++i)
            ExpectNear(actual.pinPositions[i], expected.pinPositions[i], 1e-6);
        EXPECT_EQ(actual.beginTarget, expected.beginTarget);
        EXPECT_EQ(actual.endTarget, expected.endTarget);
        EXPECT_EQ(actual.beginRef, expected.beginRef);
        EXPECT_EQ(actual.endRef, expected.endRef);
        EXPECT_EQ(actual.formulas, expected.formulas);
        EXPECT_EQ(actual.shown, expected.shown);
    }

    // Asks the page's registry from the target's side. It must agree with the connector's own end
    // targets, so the tests check both directions.
    bool IsGlued(CFigure& target)
    {
        CFigureList glued;
        m_Page->GetLinkRegistry().GetGluedConnectors(&target, glued);
        return std::find(glued.begin(), glued.end(), &connector) != glued.end();
    }

    CBoxFigure& left;
    CBoxFigure& right;
    CConnectorFigure& connector;
};

TEST_F(ConnectorScenarioTest, TheRouteFollowsItsTargetsAndEveryUndoRestoresIt)
{
    const ConnectorState glued = State();
    EXPECT_TRUE(IsGlued(left));
    EXPECT_TRUE(IsGlued(right));

    // The end box moves down: the end follows and the route crosses over lower down.
    Step([&] { right.MoveByUndoable({0, 60}, nullptr); });
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {250, 100}, {250, 170}, {350, 170}});
    const ConnectorState moved = State();

    // The begin box turns a quarter: its right side, with the begin, goes to the bottom.
    Step([&] { left.RotateByUndoable(90 * kDegree); });
    ExpectRows(connector, {{100, 150}, {100, 150}, {100, 150}, {100, 150}, {100, 170}, {350, 170}});
    const ConnectorState rotated = State();

    // The end box goes: the end comes free where it was.
    Step([&] { right.Unlink(TRUE); });
    EXPECT_EQ(connector.GetEndConnect(), nullptr);
    EXPECT_EQ(connector.EndXRef().GetTarget(), nullptr);
    EXPECT_EQ(connector.GetBeginConnect(), &left);
    EXPECT_FALSE(IsGlued(right));
    ExpectNear(Rows(connector).back(), {350, 170}, 1e-6);

    m_Document.Undo();
    ExpectState(rotated);
    EXPECT_TRUE(IsGlued(right));
    m_Document.Undo();
    ExpectState(moved);
    m_Document.Undo();
    ExpectState(glued);

    m_Document.Redo();
    ExpectState(moved);
}

TEST_F(ConnectorScenarioTest, APinnedSegmentMovesBackWithUndo)
{
    Step([&] {
        connector.MoveControl({300, 0}, 0);
        // The flag makes the connector route again within the same step, which shows that the new
        // pin survives a routing.
        connector.AddChangeFlags(ChangeBit::EndpointsMoved);
    });
    EXPECT_EQ(connector.GetPinState(0), 1);
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {300, 100}, {300, 110}, {350, 110}});
    // Moving the end box into the pinned x clears the pins as part of the move.
    Step([&] { right.MoveByUndoable({-60, 0}, nullptr); });
    EXPECT_EQ(connector.GetRouteStyle(), 0);
    m_Document.Undo();
    EXPECT_EQ(connector.GetRouteStyle(), 100);
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {300, 100}, {300, 110}, {350, 110}});
}

} // namespace

namespace {

TEST_F(ConnectorScenarioTest, APastedCopyGluesByPositionAndFollowsItsTargets)
{
    // The copy lands 400 units lower, between two boxes there, and glues where it lies.
    CBoxFigure& lowerLeft = Box({100, 500});
    CBoxFigure& lowerRight = Box({400, 510});
    lowerLeft.AddConnectionPoint({150, 500});
    lowerRight.AddConnectionPoint({350, 510});
    // A clone has not passed through the Connector helper, so the lines below give it its own id,
    // context, parent transform and track mode before its ends are set.
    std::unique_ptr<CFigure> copy = connector.Clone();
    ASSERT_NE(copy, nullptr);
    // The reference is taken before ownership passes to the root; it stays valid because the
    // pointer moves and not the figure.
    auto& pasted = static_cast<CConnectorFigure&>(*copy);
    Root().AddChild(std::move(copy));
    pasted.SetId(++m_NextId);
    pasted.AttachToContext(&m_Context, nullptr);
    pasted.SetParentTransform(Root().GetChildTransform());
    pasted.SetTrackMode(-1);
    SetEnds(pasted, {150, 500}, {350, 510});
    // Gluing goes by where the ends lie now, so the copy has to be moved first; otherwise it would
    // meet the original's boxes.
    GlueByPosition(pasted);
    ASSERT_EQ(pasted.GetBeginConnect(), &lowerLeft);
    ASSERT_EQ(pasted.GetEndConnect(), &lowerRight);
    ExpectRows(pasted, {{150, 500}, {150, 500}, {150, 500}, {250, 500}, {250, 510}, {350, 510}});
    const std::vector<CDPoint> before = Rows(pasted);

    Step([&] { lowerRight.MoveByUndoable({0, 60}, nullptr); });
    ExpectRows(pasted, {{150, 500}, {150, 500}, {150, 500}, {250, 500}, {250, 570}, {350, 570}});
    // The original is not disturbed.
    ExpectRows(connector, {{150, 100}, {150, 100}, {150, 100}, {250, 100}, {250, 110}, {350, 110}});
    m_Document.Undo();
    ExpectRows(pasted, before);
    // Undoing the move must leave the glue in place, not just the old rows.
    EXPECT_EQ(pasted.GetEndConnect(), &lowerRight);
}

} // namespace
