/*
 * Checks connectors in their two forms: routed, where three controls steer a path of six geometry
 * rows inside an upright frame, and straight, where the frame turns along the line from begin to
 * end. Most tests build a figure through the fixture, record its row points or frame formulas,
 * switch it by a setter, a drag, an undo or an edit record, and compare. The comparisons are made
 * on the page, because the two frames give the same point different local coordinates. Pins,
 * reversal, cloning and the refusal to become two-dimensional are covered as well.
 */
#include "connector_fixtures.h"
#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figures/figure_factory.h"
#include "platform/framework/message_box.h"
#include "support/message_box_script.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the frame as formula text rather than values, since a right value alone would not show
// which rule will move the frame later.
struct FrameTexts {
    std::string originX, originY, width, height, angle;
};

FrameTexts FrameOf(CFigure& figure)
{
    // All five members are strings, so the order here must match the declaration; the compiler
    // would accept a swapped pair.
    return {figure.OriginX.GetFormula(), figure.OriginY.GetFormula(), figure.Width.GetFormula(),
            figure.Height.GetFormula(), figure.Angle.GetFormula()};
}

TEST_F(ConnectorTest, ANewRoutedConnectorHasSixRowsThreeControlsAndTheRoutedFrame)
{
    auto connector = CConnectorFigure::CreateOrthogonal(&Root(), {120, 80});
    EXPECT_EQ(connector->GetType(), FigureType::Connector);
    EXPECT_TRUE(connector->IsRouted());
    EXPECT_FALSE(connector->Is2D());
    const CGeometrySection* section = connector->GetGeometrySection(0);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->GetRowCount(), 6);
    EXPECT_EQ(section->GetRow(0)->GetRowType(), RowType::Start);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_EQ(section->GetRow(i)->GetRowType(), RowType::Path);
            EXPECT_EQ(section->GetRow(i)->GetKind(), RowKind::LineTo);
        }
        // Rows are stored in local coordinates. On a new connector all six fall on the creation
        // point until the ends are pulled apart.
        ExpectNear(connector->LocalToPage(section->GetRow(i)->GetEndPoint()), {120, 80});
    }
    ASSERT_EQ(connector->GetControls().size(), 3u);
    for (const auto& control : connector->GetControls()) {
        EXPECT_TRUE(control->X.IsScaled());
        // A share of one half keeps each control in the middle of the frame as it grows.
        EXPECT_EQ(control->X.GetFormulaText("Width*"), "Width*0.500000");
        EXPECT_EQ(control->Y.GetFormulaText("Height*"), "Height*0.500000");
        EXPECT_EQ(control->XBehaviour.GetByte(), 0);
        EXPECT_EQ(control->YBehaviour.GetByte(), 0);
    }
    const FrameTexts frame = FrameOf(*connector);
    EXPECT_EQ(frame.originX, "(BeginX+EndX)/2");
    EXPECT_EQ(frame.originY, "(BeginY+EndY)/2");
    EXPECT_EQ(frame.width, "_FABS(BeginX-EndX)");
    EXPECT_EQ(frame.height, "_FABS(BeginY-EndY)");
    // The routed Width and Height are plain differences along the axes, so the frame stays upright
    // and Angle needs no formula.
    EXPECT_TRUE(connector->Angle.IsPlainValue());
    EXPECT_EQ(connector->Angle.GetValue(), 0.0);
    EXPECT_EQ(connector->LocPinX.GetFormulaText("Width*"), "Width*0.500000");
    EXPECT_TRUE(connector->GetLockHeight());
    EXPECT_FALSE(connector->GetAlignBox());
    EXPECT_EQ(connector->GetTextBlock()->TextBkgnd.GetByte(), 16);
    EXPECT_EQ(connector->GetTextBlock()->TextOriginX.GetFormula(), "_CenterX()");
    EXPECT_EQ(connector->GetRouteStyle(), 0);
}

TEST_F(ConnectorTest, AStraightConnectorHasTheStraightFrameAtEveryDrawingScale)
{
    for (const double scale : {1.0, 4.0}) {
        SCOPED_TRACE(scale);
        m_Context.SetDrawingScale(scale);
        CConnectorFigure& connector = Connector({0, 0}, {300, 400});
        connector.SetRouted(0);
        EXPECT_FALSE(connector.IsRouted());
        const FrameTexts frame = FrameOf(connector);
        EXPECT_EQ(frame.width, "_HIP(EndX-BeginX;EndY-BeginY)");
        EXPECT_EQ(frame.angle, "FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
        EXPECT_EQ(frame.originX, "(BeginX+EndX)/2");
        EXPECT_TRUE(connector.Height.IsPlainValue());
        // Height has no formula in the straight frame and takes the drawing scale: 100 at scale 1,
        // 400 at scale 4. Width stays the distance between the ends, the root of 300² + 400²,
        // which is 500 at both scales.
        EXPECT_DOUBLE_EQ(connector.Height.GetValue(), 100 * scale);
        EXPECT_DOUBLE_EQ(connector.Width.GetValue(), 500);
        EXPECT_FALSE(connector.GetLockHeight());
        EXPECT_TRUE(connector.GetAlignBox());
        // Back to routed: Angle 0 and the routed Height again.
        connector.SetRouted(1);
        EXPECT_EQ(connector.Height.GetFormula(), "_FABS(BeginY-EndY)");
        EXPECT_TRUE(connector.Angle.IsPlainValue());
        EXPECT_EQ(connector.Angle.GetValue(), 0.0);
    }
}

TEST_F(ConnectorTest, SwitchingRoutingKeepsTheShapeWhereItIsOnThePage)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    const std::vector<CDPoint> routed = Rows(connector);
    connector.SetRouted(0);
    // Guards the comparison below: if the frame had not turned, unchanged local rows would pass
    // without any conversion having been done.
    ASSERT_NE(connector.Angle.GetValue(), 0.0); // the frame turned along the line
    const std::vector<CDPoint> straight = Rows(connector);
    connector.SetRouted(1);
    const std::vector<CDPoint> again = Rows(connector);
    for (std::size_t i = 0; i < routed.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(straight[i], routed[i], 1e-6);
        ExpectNear(again[i], routed[i], 1e-6);
    }
}

// The style is a three-digit decimal number with pin 0 in the hundreds, pin 1 in the tens and pin
// 2 in the units. So 345 gives 3, 4, 5, and 7 gives 0, 0, 7 because the missing leading digits
// count as zero.
TEST_F(ConnectorTest, RouteStyleDigitsAreThePinStates)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    struct Case {
        int style;
        int pins[3];
        int answered;
    };
    const Case cases[] = {{121, {1, 2, 1}, 121},
                          {7, {0, 0, 7}, 7},
                          {0, {0, 0, 0}, 0},
                          {222, {2, 2, 2}, 222},
                          {345, {3, 4, 5}, 345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        connector.SetRouteStyle(c.style);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(connector.GetPinState(i), c.pins[i]);
        EXPECT_EQ(connector.GetRouteStyle(), c.answered);
    }
}

TEST_F(ConnectorTest, ReverseLinkSwapsTheOuterPinsAndRoutesBackwards)
{
    CBoxFigure& left = Box({100, 100});
    CBoxFigure& right = Box({400, 100});
    left.AddConnectionPoint({50, 100});   // facing away from the other box
    right.AddConnectionPoint({450, 100}); // likewise
    CConnectorFigure& connector = Connector({50, 100}, {450, 100});
    GlueByPosition(connector);
    // The path leaves leftwards to x 0, crosses above both boxes at y 25, and comes back from x
    // 500 to the right-hand point.
    ExpectRows(connector, {{50, 100}, {0, 100}, {0, 25}, {500, 25}, {500, 100}, {450, 100}});
    EXPECT_EQ(ShownControls(connector), (std::vector<int>{0, 1, 2}));

    Step([&] {
        // Control 0 belongs to the segment at x 500, so the drag moves that segment to x 520. The
        // y of 60 does not show in the path but is kept in the pin's position.
        connector.MoveControl({520, 60}, 0); // the last inner segment, vertical: x pinned
        connector.MoveControl({250, 10}, 1); // the horizontal one: y pinned
    });
    GlueByPosition(connector);
    // Pin 0 holds 1 for a pinned x, pin 1 holds 2 for a pinned y, and pin 2 is still free: 1, 2,
    // 0.
    EXPECT_EQ(connector.GetRouteStyle(), 120);
    ExpectRows(connector, {{50, 100}, {0, 100}, {0, 10}, {520, 10}, {520, 100}, {450, 100}});

    Step([&] { connector.ReverseEnds(); });
    EXPECT_EQ(connector.GetBeginConnect(), &right);
    // The states are now 0, 2, 1, and the leading zero drops out of the number.
    EXPECT_EQ(connector.GetRouteStyle(), 21); // pin 0 and pin 2 exchanged, pin 1 kept
    ExpectNear(connector.GetPin(2).position, {520, 60}, 1e-6);
    // These are the same six points in the opposite order, so the pinned segments stay at x 520
    // and y 10.
    ExpectRows(connector, {{450, 100}, {520, 100}, {520, 10}, {0, 10}, {0, 100}, {50, 100}});
}

TEST_F(ConnectorTest, ARoutedConnectorRefusesToBecomeTwoDimensional)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    const std::vector<CDPoint> before = Rows(connector);
    CUndoHistory& history = Drawing().GetUndoHistory();
    bool lockedWhileShown = false;
    CMessageBoxHook& hook = CMessageBoxHook::Get();
    hook.Reset();
    // The handler answers in place of a real box and runs inside the Set1D call. The lock has to
    // be read here, because it is released again by the time the call returns.
    auto previous = hook.SetProblemHandler([&](const CMessageBoxRequest& box, std::string_view) {
        lockedWhileShown = history.IsLocked() != FALSE;
        EXPECT_EQ(box.text, "The Connector could not be converted into 2-Dimensional.");
        EXPECT_EQ(box.caption, "Format Behaviour");
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
        return IDOK;
    });
    // Despite the name, TRUE asks for the two-dimensional form; the next test gets Is2D from the
    // same call.
    EXPECT_FALSE(connector.Set1D(TRUE));
    // The handler refers to locals of this test, so it must be taken off the shared hook before
    // they go out of scope.
    hook.SetProblemHandler(previous);
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_FALSE(history.IsLocked());
    EXPECT_EQ(hook.GetAnsweredBoxes().size(), 1u);
    hook.Reset();
    EXPECT_FALSE(connector.Is2D());
    EXPECT_TRUE(connector.IsRouted());
    const std::vector<CDPoint> after = Rows(connector);
    for (std::size_t i = 0; i < before.size(); ++i)
        ExpectNear(after[i], before[i]);
}

TEST_F(ConnectorTest, AStraightConnectorMadeTwoDimensionalIsNeverRouted)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    connector.SetRouted(0);
    EXPECT_TRUE(connector.Set1D(TRUE));
    ASSERT_TRUE(connector.Is2D());
    connector.SetRoutedFlag(1); // as a reader might leave it
    const std::vector<CDPoint> before = Rows(connector);
    // The flag alone must not be enough for these two calls to lay a route: on a two-dimensional
    // figure they leave the rows as they are.
    connector.RecalcRoute();
    connector.WriteRouteRows();
    const std::vector<CDPoint> after = Rows(connector);
    for (std::size_t i = 0; i < before.size(); ++i)
        ExpectNear(after[i], before[i]);
}

TEST_F(ConnectorTest, AVertexDragMakesItStraightAndUndoMakesItRoutedAgain)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    const std::vector<CDPoint> rows = Rows(connector);
    // The shown control; hidden controls keep no meaningful place.
    const CDPoint shown = ControlOnPage(connector, 0);
    const FrameTexts frame = FrameOf(connector);

    Step([&] {
        connector.SetTrackMode(8);
        // Starting the drag is enough to make the connector straight. No movement follows, so the
        // rows can be compared directly with those from before.
        connector.BeginTracking(nullptr);
        connector.SetTrackMode(-1);
    });
    EXPECT_FALSE(connector.IsRouted());
    EXPECT_TRUE(connector.GetControls().empty());
    EXPECT_EQ(connector.Width.GetFormula(), "_HIP(EndX-BeginX;EndY-BeginY)");
    const std::vector<CDPoint> straight = Rows(connector);
    for (std::size_t i = 0; i < rows.size(); ++i)
        ExpectNear(straight[i], rows[i], 1e-6); // the shape stays where it was

    m_Document.Undo();
    EXPECT_TRUE(connector.IsRouted());
    // Going straight removed the controls, so undo has to bring back the rows of controls as well
    // as the flag and the frame.
    ASSERT_EQ(connector.GetControls().size(), 3u);
    EXPECT_EQ(ShownControls(connector), std::vector<int>{0});
    ExpectNear(ControlOnPage(connector, 0), shown, 1e-6);
    const FrameTexts back = FrameOf(connector);
    EXPECT_EQ(back.width, frame.width);
    EXPECT_EQ(back.height, frame.height);
    EXPECT_EQ(connector.Angle.GetValue(), 0.0);
    const std::vector<CDPoint> undone = Rows(connector);
    for (std::size_t i = 0; i < rows.size(); ++i)
        ExpectNear(undone[i], rows[i], 1e-6);

    m_Document.Redo();
    EXPECT_FALSE(connector.IsRouted());
    EXPECT_TRUE(connector.GetControls().empty());
}

TEST_F(ConnectorTest, TheFactoryAndCloneMakeConnectors)
{
    std::unique_ptr<CFigure> made = CreateFigureOfType(5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), FigureType::Connector);
    EXPECT_FALSE(made->IsRouted()); // a reader's connector starts straight
    EXPECT_FALSE(made->Is2D());

    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    // Sets pin 2 to 1, so that the 0 read from the clone shows the pins were left behind.
    connector.SetRouteStyle(1);
    std::unique_ptr<CFigure> copy = connector.Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = dynamic_cast<CConnectorFigure*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsRouted());
    EXPECT_EQ(clone->GetSegmentCount(), 3);
    EXPECT_EQ(clone->GetRouteStyle(), 0); // pins are not copied
    EXPECT_EQ(clone->GetGeometryRowCount(0), 6);
}

TEST_F(ConnectorTest, RoutedFlagAndRouteStyleRecordsRunAndUndo)
{
    CConnectorFigure& connector = Connector({0, 0}, {100, 300});
    struct Case {
        int kind;
        int value;
    };
    // Kind 45 carries the routed flag and kind 46 the route style. Each case ends undone, so the
    // second one starts from a routed connector again.
    for (const Case c : {Case{45, 0}, Case{46, 212}}) {
        SCOPED_TRACE(c.kind);
        const int before = c.kind == 45 ? connector.IsRouted() : connector.GetRouteStyle();
        m_Document.BeginEdit();
        CEditRecord record(c.kind, &connector, c.value);
        // The inverse takes the value the connector has now, so it must be made before the record
        // runs; made later, it would hold the new value and undo would change nothing.
        std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(record);
        ASSERT_NE(inverse, nullptr);
        EXPECT_EQ(inverse->GetValue(), before);
        EXPECT_TRUE(m_Document.RunEditRecord(record, FALSE));
        m_Document.RecordEdit(std::move(inverse));
        m_Document.EndEdit();
        EXPECT_EQ(c.kind == 45 ? connector.IsRouted() : connector.GetRouteStyle(), c.value);
        m_Document.Undo();
        EXPECT_EQ(c.kind == 45 ? connector.IsRouted() : connector.GetRouteStyle(), before);
    }
}

} // namespace
