// Finishing drags at the release: rectangles drawn from two corners, moves and Ctrl copies with
// their undo steps, the rubber band, and the frame that always leaves the view idle.

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "interaction/drag_window_fixture.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// The page points of the rows of a figure's first section after its Start row.
std::vector<CDPoint> RowPoints(CFigure& figure)
{
    // The points come back in row order, so a caller can check the direction a figure was drawn in
    // as well as its shape.
    std::vector<CDPoint> points;
    // The cast is to a reference, so a figure of another class throws std::bad_cast and fails the
    // test instead of giving an empty list.
    auto& geometry = dynamic_cast<CGeometryFigure&>(figure);
    CGeometrySection* section = geometry.GetGeometrySection(0);
    // A missing section gives no points, which the size check in ExpectPoints then reports. Row
    // ends are stored in the figure's own coordinates and are turned into page points here, so
    // they compare directly with mouse positions.
    for (std::size_t i = 1; section && i < section->m_Rows.size(); ++i)
        points.push_back(figure.LocalToPage(section->m_Rows[i]->GetEndPoint()));
    return points;
}

// Compares the points one by one in order, so the same corners in another order fail. The size is
// asserted first because the loop indexes both lists; that assertion leaves only this helper, and
// the calling test goes on.
void ExpectPoints(const std::vector<CDPoint>& actual, const std::vector<CDPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // RowPoints leaves out row 0, so point i belongs to row i + 1 of the section.
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6) << "row " << i + 1;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6) << "row " << i + 1;
    }
}

// Lists the kinds in record order, so one comparison with an expected list checks the number of
// records, their kinds and their order.
std::vector<int> KindsOf(const CEditStep& step)
{
    std::vector<int> kinds;
    for (std::size_t i = 0; i < step.GetSize(); ++i)
        kinds.push_back(step.GetAt(i)->GetKind());
    return kinds;
}

// ---- Rectangles.

TEST(DragRelease, RectangleFromPressToReleaseHasItsFourCornersClosedFilledAndOneRecord)
{
    DragWindow window;
    window.Press({1000, 2000}, DragRectangle, ToolRectangle);
    // No MoveTo runs in this test, so the tracked point is put at the release position by hand.
    window.view.m_ptCurrent = {4000, 500};
    EXPECT_TRUE(window.Release({4000, 500}));

    ASSERT_EQ(window.Members().size(), 1U);
    CFigure& made = *window.Members().front();
    // The last row ends on the press point (1000, 2000). The first goes to the press x and the
    // release y, (1000, 500), and the release corner (4000, 500) follows.
    ExpectPoints(RowPoints(made), {{1000, 500}, {4000, 500}, {4000, 2000}, {1000, 2000}});
    auto& geometry = dynamic_cast<CGeometryFigure&>(made);
    EXPECT_TRUE(geometry.IsClosedSection(0));
    EXPECT_EQ(geometry.GetGeometrySection(0)->m_Filled.GetByte(), 1);
    EXPECT_EQ(made.GetTrackMode(), -1);
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{&made});

    ASSERT_EQ(window.History().GetStepCount(), 1);
    // A record is named for what undo will do: a drawn figure is taken back by removing it, so the
    // step holds RemoveFigure.
    EXPECT_EQ(KindsOf(*window.History().GetStep(0)), std::vector<int>{EditKind::RemoveFigure});
    // The release leaves no drag behind.
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    EXPECT_EQ(window.view.m_pTarget, nullptr);
    // Recording has to be off again as well, or changes made after the drag would still be
    // recorded for undo.
    EXPECT_FALSE(CDrawContext::IsRecordingUndo(&window.Context()));
}

TEST(DragRelease, RectangleKeepsItsDirectionAndGrowsToOneUnit)
{
    struct Case {
        CDPoint press;
        CDPoint release;
        CDPoint corner; // the opposite corner the figure ends with
    };
    // The drawing scale is 1: one unit is one document unit.
    const Case cases[] = {
        {{4000, 2000}, {1000, 500}, {1000, 500}},     // right to left, bottom to top
        {{1000, 1000}, {1000.4, 1500}, {1001, 1500}}, // narrower than a unit: one unit
        {{1000, 1000}, {999.7, 1500}, {999, 1500}},   // the same towards -x
        {{1000, 1000}, {1000, 1500}, {1001, 1500}},   // zero width: towards +x
        {{1000, 1000}, {2000, 1000}, {2000, 1001}},   // zero height: towards +y
    };
    // Each case gets a window of its own, so the one member found after the release is the
    // rectangle that this case drew.
    for (const Case& c : cases) {
        DragWindow window;
        // The one-unit sizes in the table hold only at this scale, so the case stops here if the
        // fixture is set up differently.
        ASSERT_EQ(window.Context().GetDrawingScale(), 1.0);
        window.Press(c.press, DragRectangle, ToolRectangle);
        window.Release(c.release);
        ASSERT_EQ(window.Members().size(), 1U);
        const CDPoint p = c.press;
        const CDPoint q = c.corner;
        // The corners are not sorted into left, top, right and bottom. For the first case, pressed
        // at (4000, 2000), the rows must be (4000, 500), (1000, 500), (1000, 2000), (4000, 2000):
        // the path still ends at the press.
        ExpectPoints(RowPoints(*window.Members().front()),
                     {{p.x, q.y}, {q.x, q.y}, {q.x, p.y}, {p.x, p.y}});
    }
}

// Zero size in both directions makes no figure, whereas zero in only one direction grows to a
// unit. The earlier selection must also survive, since there is no new figure to take its place.
TEST(DragRelease, RectangleReleasedOnItsPressPointCreatesAndRecordsNothing)
{
    DragWindow window;
    CFigure& kept = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    window.view.SelectFigure(&kept, TRUE);
    window.Press({1000, 1000}, DragRectangle, ToolRectangle);
    window.Release({1000, 1000});
    EXPECT_EQ(window.Members().size(), 1U);
    EXPECT_EQ(window.History().GetStepCount(), 0);
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{&kept});
}

TEST(DragRelease, RectangleScaledCellsReadBackTheirValuesAndFollowTheWidth)
{
    DragWindow window;
    window.Press({1000, 2000}, DragRectangle, ToolRectangle);
    window.Release({4000, 500});
    CFigure& made = *window.Members().front();
    auto& geometry = dynamic_cast<CGeometryFigure&>(made);
    // Both sizes are read before the change, because the checks below need the old width to work
    // out the new box and the old height to show that it stayed.
    const double width = made.Width.GetValue();
    const double height = made.Height.GetValue();
    EXPECT_NEAR(width, 3000, 1e-6);
    EXPECT_NEAR(height, 1500, 1e-6);
    // Doubling the width keeps every corner on the box.
    window.Context().BeginChange();
    made.Width.SetDouble(2 * width);
    // The new width is announced to the context and to the figure before EndChange closes the
    // change; the rows are read only after that.
    window.Context().CellChanged(&made.Width, &made);
    made.OnCellChanged(&made.Width);
    window.Context().EndChange();
    CGeometrySection* section = geometry.GetGeometrySection(0);
    // This loop starts at row 0, unlike RowPoints, because the Start row must follow the width
    // too.
    for (std::size_t i = 0; i < section->m_Rows.size(); ++i) {
        const CDPoint local = section->m_Rows[i]->GetEndPoint();
        // In the figure's own coordinates every corner lies at x 0 or 6000 and y 0 or 1500. A row
        // that kept its old value of 3000 instead of following Width would fail here.
        EXPECT_TRUE(std::fabs(local.x) < 1e-6 || std::fabs(local.x - 2 * width) < 1e-6)
            << "row " << i << " x " << local.x;
        EXPECT_TRUE(std::fabs(local.y) < 1e-6 || std::fabs(local.y - height) < 1e-6)
            << "row " << i << " y " << local.y;
    }
}

TEST(DragRelease, UndoRemovesTheDrawnRectangleAndRedoBringsItBack)
{
    DragWindow window;
    window.Press({1000, 2000}, DragRectangle, ToolRectangle);
    window.Release({4000, 500});
    CFigure* made = window.Members().front();
    // The id is kept before the undo, and after the redo the figure is fetched again from the
    // members. The old pointer is not used once the figure has been removed.
    const int id = made->GetId();
    window.view.OnEditUndo();
    EXPECT_TRUE(window.Members().empty());
    window.view.OnEditRedo();
    ASSERT_EQ(window.Members().size(), 1U);
    EXPECT_EQ(window.Members().front()->GetId(), id);
    ExpectPoints(RowPoints(*window.Members().front()),
                 {{1000, 500}, {4000, 500}, {4000, 2000}, {1000, 2000}});
}

// ---- Moves.

TEST(DragRelease, MoveIsOneStepThatUndoTakesBackByTheNegatedOffset)
{
    DragWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    CFigure& b = window.AddRectangle({600, 100}, {200, 200}, display_colors::kRed);
    window.view.SelectFigure(&a, TRUE);
    window.view.SelectFigure(&b, TRUE);
    window.Press({150, 150}, PressFigure, ToolSelect);
    // Press is given the action but not the figure under the pointer, so the pressed figure is set
    // by hand.
    window.view.m_pPressedFigure = &a;
    // Two moves lead to the release, so the result shows that the figures travel the whole way
    // from the press and not just the last step.
    window.MoveTo({250, 200});
    window.MoveTo({450, 350});
    // The offset runs from the current point back to the press: 150 - 450 = -300 and 150 - 350 =
    // -200. It is the negative of the way the figures travel.
    window.view.m_ptMoveOffset = CDPoint(-300, -200);
    EXPECT_TRUE(window.Release({450, 350}));

    // Origin minus local pin gives the box's left or top edge. For a that is 100 + 300 = 400, for
    // b 100 + 200 = 300, so each figure and each axis is checked once.
    EXPECT_NEAR(a.OriginX.GetValue() - a.LocPinX.GetValue(), 400, 1e-6);
    EXPECT_NEAR(b.OriginY.GetValue() - b.LocPinY.GetValue(), 300, 1e-6);
    ASSERT_EQ(window.History().GetStepCount(), 1);
    const CEditStep& step = *window.History().GetStep(0);
    // There is one record for each moved figure, both in the same step, so a single undo brings
    // both back.
    ASSERT_EQ(KindsOf(step), (std::vector<int>{EditKind::MoveObject, EditKind::MoveObject}));
    // The records of the step share one list of the moved figures.
    const auto* first = step.GetAt(0)->GetPayloadAs<PointListPayload>();
    const auto* second = step.GetAt(1)->GetPayloadAs<PointListPayload>();
    ASSERT_TRUE(first && second && first->shared);
    EXPECT_EQ(first->shared, second->shared);
    EXPECT_EQ(first->GetFigures().size(), 2U);

    window.view.OnEditUndo();
    EXPECT_NEAR(a.OriginX.GetValue() - a.LocPinX.GetValue(), 100, 1e-6);
    EXPECT_NEAR(b.OriginY.GetValue() - b.LocPinY.GetValue(), 100, 1e-6);
    window.view.OnEditRedo();
    EXPECT_NEAR(a.OriginX.GetValue() - a.LocPinX.GetValue(), 400, 1e-6);
}

TEST(DragRelease, CtrlCopyLeavesTheOriginalsAndSelectsCopiesThatUndoRemoves)
{
    DragWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    // The origin is given by a formula so that the test can tell an untouched original from one
    // moved away and back, which could have the right value but a plain number in place of the
    // formula.
    a.OriginX.SetFormula("100+LocPinX");
    a.OriginX.Compile(&a);
    window.view.SelectFigure(&a, TRUE);
    const double x = a.OriginX.GetValue();
    window.Press({150, 150}, PressFigure, ToolSelect);
    window.view.m_pPressedFigure = &a;
    window.MoveTo({350, 250});
    window.view.m_ptMoveOffset = CDPoint(-200, -100);
    // Ctrl goes down only after the tracking, so its state at the release is what makes this a
    // copy.
    RecordKeyState(VK_CONTROL, true);
    EXPECT_TRUE(window.Release({350, 250}));
    // The key state is recorded without reference to a window, so it is put back at once;
    // otherwise Ctrl would still count as held in later tests.
    RecordKeyState(VK_CONTROL, false);

    // The original is where it was, its formula kept.
    EXPECT_NEAR(a.OriginX.GetValue(), x, 1e-6);
    EXPECT_EQ(a.OriginX.GetFormula(), "100+LocPinX");
    ASSERT_EQ(window.Members().size(), 2U);
    // The copy is added after the original in the member list, so it is the last member.
    CFigure* copy = window.Members().back();
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{copy});
    // The copy stands at the original's place minus the offset: 200 further in x and 100 further
    // in y.
    EXPECT_NEAR(copy->OriginX.GetValue(), x + 200, 1e-6);
    EXPECT_NEAR(copy->OriginY.GetValue(), a.OriginY.GetValue() + 100, 1e-6);
    EXPECT_NE(copy->GetId(), a.GetId());
    const int id = copy->GetId();

    window.view.OnEditUndo();
    EXPECT_EQ(window.Members(), std::vector<CFigure*>{&a});
    window.view.OnEditRedo();
    ASSERT_EQ(window.Members().size(), 2U);
    // Redo must bring the copy back under the same id, not a newly given one.
    EXPECT_EQ(window.Members().back()->GetId(), id);
}

// ---- Clicks and the rubber band.

TEST(DragRelease, RubberBandSelectsInsideReplacesOrTogglesWithShift)
{
    struct Case {
        bool shift;
        bool selectFirst; // figure 0 selected before the band
        CDPoint from;
        CDPoint to;
        std::vector<int> expected; // indexes of the selected figures, in order
    };
    // The boxes span x 100 to 300, 600 to 800 and 1100 to 1300, all at y 100 to 300. A band from x
    // 500 to 1500 therefore holds boxes 1 and 2, and one from 50 to 900 holds boxes 0 and 1.
    const Case cases[] = {
        {false, true, {500, 50}, {1500, 400}, {1, 2}},
        {true, true, {500, 50}, {1500, 400}, {0, 1, 2}},
        {true, true, {50, 50}, {900, 400}, {1}},   // Shift toggles figure 0 off, 1 on
        {false, true, {700, 700}, {700, 700}, {}}, // a zero band selects nothing
        {true, true, {700, 700}, {700, 700}, {0}}, // with Shift the selection stays
    };
    for (const Case& c : cases) {
        DragWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < 3; ++i)
            boxes.push_back(
                &window.AddRectangle({100.0 + 500 * i, 100}, {200, 200}, display_colors::kBlue));
        if (c.selectFirst)
            window.view.SelectFigure(boxes[0], TRUE);
        const UINT flags = c.shift ? MK_SHIFT : 0;
        // The same flags go to the press and the release, so Shift is held for the whole band.
        window.Press(c.from, DragRubberBand, ToolSelect, flags);
        window.view.m_ptCurrent = c.to;
        window.Release(c.to, flags);
        std::vector<CFigure*> expected;
        for (int i : c.expected)
            expected.push_back(boxes[static_cast<std::size_t>(i)]);
        // Whole lists are compared, so the order of selection counts: with Shift, figure 0 stays
        // ahead of the newly added 1 and 2.
        EXPECT_EQ(window.view.GetSelectedFigures(), expected)
            << "band from " << c.from.x << " to " << c.to.x << " shift " << c.shift;
        EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    }
}

// The band holds both figures and a comes first in the window, yet b was selected earlier and must
// keep the first place. Clearing the selection and refilling it in member order would give a, b.
TEST(DragRelease, FirstSelectedFigureStaysFirstWhenTheBandReachesItAgain)
{
    DragWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    CFigure& b = window.AddRectangle({600, 100}, {200, 200}, display_colors::kRed);
    window.view.SelectFigure(&b, TRUE);
    window.Press({50, 50}, DragRubberBand, ToolSelect);
    window.Release({900, 400});
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{&b, &a}));
}

TEST(DragRelease, ClickOnPaperClearsTheSelectionUnlessShiftIsHeld)
{
    for (const bool shift : {false, true}) {
        DragWindow window;
        CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
        window.view.SelectFigure(&a, TRUE);
        // The rectangle tool is active, but press and release are at the same point, so this
        // counts as a click: no figure is made, Release returns false and no undo step appears.
        window.Press({2000, 2000}, PressNewFigure, ToolRectangle, shift ? MK_SHIFT : 0);
        EXPECT_FALSE(window.Release({2000, 2000}, shift ? MK_SHIFT : 0));
        EXPECT_EQ(window.view.GetSelectedFigures().size(), shift ? 1U : 0U);
        EXPECT_EQ(window.History().GetStepCount(), 0);
    }
}

TEST(DragRelease, SecondClickOnTheFrameTurnsToRotateAndAThirdTurnsBack)
{
    DragWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    window.view.SetTool(ToolSelect);
    // The tool is read anew at every click, so each one starts with the tool that the click before
    // it left. A fixed ToolSelect would hide the turn back from rotate.
    const auto click = [&](CDPoint at) {
        window.Press(at, PressFigure, window.Context().GetToolCode());
        window.view.m_pPressedFigure = &a;
        window.Release(at);
    };
    // This hits the middle of the box, which spans 100 to 300 both ways. It only selects the
    // figure; the tool changes with a click on the frame of a figure already selected.
    click({200, 200});
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{&a});
    EXPECT_EQ(window.Context().GetToolCode(), ToolSelect);
    click({100, 200}); // on the frame
    EXPECT_EQ(window.Context().GetToolCode(), ToolRotate);
    click({100, 200});
    EXPECT_EQ(window.Context().GetToolCode(), ToolSelect);
}

// ---- Tracking.

TEST(DragTracking, MoveWithoutAStepChangesNothingNotEvenTheDeadZoneFlag)
{
    DragWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    window.view.SelectFigure(&a, TRUE);
    window.Press({150, 150}, PressFigure, ToolSelect);
    window.view.m_pPressedFigure = &a;
    // The pointer is reported at the press point itself, so the drag must stay a mere press, with
    // no figure listed for moving.
    window.MoveTo({150, 150});
    EXPECT_FALSE(window.view.m_bLeftDeadZone);
    EXPECT_EQ(window.Context().GetDragAction(), PressFigure);
    EXPECT_TRUE(window.view.m_MoveList.empty());
}

TEST(DragTracking, SixMovedFiguresShareOneBoxFiveKeepTheirOutlines)
{
    // Five and six lie on either side of the limit, so a limit shifted by one fails for one of the
    // two counts.
    for (const int count : {5, 6}) {
        DragWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < count; ++i) {
            boxes.push_back(
                &window.AddRectangle({100.0 + 300 * i, 100}, {200, 200}, display_colors::kBlue));
            window.view.SelectFigure(boxes.back(), TRUE);
        }
        window.Press({150, 150}, PressFigure, ToolSelect);
        window.view.m_pPressedFigure = boxes.front();
        window.MoveTo({250, 150});
        EXPECT_EQ(window.Context().GetDragAction(), DragMove);
        EXPECT_EQ(window.view.m_MoveList.size(), static_cast<std::size_t>(count));
        // A count of zero means that no common box is in use and the figures keep their own
        // outlines.
        EXPECT_EQ(window.view.m_nBoxCount, count > 5 ? count : 0);
        if (count > 5) {
            // The box spans every moved figure, moved by the step.
            EXPECT_NEAR(window.view.m_rcDragBox.left, 200, 1e-6);
            // With six figures the last one starts at 100 + 300 * 5 = 1600; its width of 200 and
            // the step of 100 put the right edge at 1900.
            EXPECT_NEAR(window.view.m_rcDragBox.right, 100 + 300 * (count - 1) + 200 + 100, 1e-6);
        }
        window.Release({250, 150});
        EXPECT_EQ(window.view.m_nBoxCount, 0);
        EXPECT_TRUE(window.view.m_MoveList.empty());
    }
}

TEST(DragTracking, RestTimerRunsOnlyForTheDragsThatShowAPicture)
{
    struct Case {
        int action;
        bool runs;
    };
    const Case cases[] = {
        {DragRotate, true}, {DragBoxHandle, true},  {DragMove, true},     {DragTextBlock, false},
        {DragPath, false},  {DragRectangle, false}, {DragLineEnd, false}, {DragRubberBand, false},
    };
    for (const Case& c : cases) {
        DragWindow window;
        // The action is set without a press or a move, so whether the timer runs depends on the
        // action alone.
        window.Context().SetDragAction(c.action);
        window.view.StartRestTimer();
        EXPECT_EQ(window.view.m_nPreviewTimer != 0, c.runs) << "action " << c.action;
        // Stopping is also done where no timer was started, and the stored id must be zero in both
        // cases.
        window.view.StopRestTimer();
        EXPECT_EQ(window.view.m_nPreviewTimer, 0U);
    }
}

} // namespace
