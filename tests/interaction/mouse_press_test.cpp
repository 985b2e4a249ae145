/*
 * Presses at chosen page points and checks which drag action comes out for each tool, modifier key
 * and selection. PressWindow::Press converts the point, runs OnLButtonDownBody, reads the action
 * and cancels the edit, so the next press finds no open step. The pressed handle, the target and
 * the figure's track mode can still be read after that, and the tests clear the track mode by
 * hand. The last test goes through OnLButtonDown instead, to cover the guards and the capture
 * around the body.
 */
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

/// A key held for the life of the object.
struct HeldKey {
    // The key state is recorded outside the object, so releasing it in the destructor also covers
    // a test that returns early from a failed ASSERT.
    explicit HeldKey(int key) : m_Key(key) { RecordKeyState(key, true); }
    ~HeldKey() { RecordKeyState(m_Key, false); }
    // A copy would record the key as up when it is destroyed, while the first holder still counts
    // on it being down.
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    int m_Key;
};

/// A drawing view with one rectangle at (100, 100), 200 x 100 units, and a second one at
/// (600, 400), 100 x 100.
struct PressWindow : DisplayWindow {
    PressWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        first = &AddRectangle({100, 100}, {200, 100}, display_colors::kBlue);
        second = &AddRectangle({600, 400}, {100, 100}, display_colors::kRed);
    }

    /// Presses at the page point with the flags, closing the press's step again.
    int Press(CDPoint at, UINT flags = 0)
    {
        // Calling the body directly leaves out the handler's guards and the capture, so nothing
        // has to be released afterwards.
        view.OnLButtonDownBody(flags, Context().DocToDevicePointD(at));
        // Read before the cancel, so the result is the action chosen by the press.
        const int action = Context().GetDragAction();
        document.CancelEdit();
        return action;
    }
    /// The page position of a box handle (0..7) of the figure.
    static CDPoint Handle(CFigure& figure, int index)
    {
        // The handle's point is local to the figure, while Press takes page coordinates.
        return figure.LocalToPage(figure.HandleRecordPoint(index));
    }

    CFigure* first = nullptr;
    CFigure* second = nullptr;
};

// Clear of both rectangles, which end at (300, 200) and (700, 500), but still within the 2000 x
// 1500 page.
const CDPoint kPaper(1500, 1200);
const CDPoint kInsideFirst(200, 150);

} // namespace

// One window serves the whole table, so each press also has to replace the action and points left
// by the tool before it.
TEST(MousePress, EmptyPaperByTool)
{
    struct Case {
        int tool;
        int action;
    };
    const Case cases[] = {
        {ToolSelect, DragRubberBand},
        {ToolRotate, DragRubberBand},
        {ToolZoomBox, DragRubberBand},
        {ToolConnectionPoint, DragRubberBand},
        {ToolInsertVertex, DragRubberBand},
        {4, DragRubberBand},
        {15, DragRubberBand},
        {16, DragRubberBand},
        {ToolText, PressNewFigure},
        {ToolTextBox, PressNewFigure},
        {ToolSector, PressNewFigure},
        {ToolLine, PressNewFigure},
        {ToolArc, PressNewFigure},
        {ToolRectangle, PressNewFigure},
        {ToolSpline, PressNewFigure},
        {ToolEllipse, PressNewFigure},
        {ToolConnector, PressNewFigure},
        {ToolDirectConnector, PressNewFigure},
        {ToolScrollHand, DragScroll},
        {ToolStamp, DragRubberBand}, // no stamp: as select
    };
    PressWindow window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        window.Context().SetToolCode(c.tool);
        EXPECT_EQ(window.Press(kPaper), c.action);
        // A fresh press has not moved yet: the dead zone is still in force, and the press,
        // previous and current points are all the same.
        EXPECT_FALSE(window.view.m_bLeftDeadZone);
        EXPECT_EQ(window.view.m_ptPress, window.view.m_ptCurrent);
        EXPECT_EQ(window.view.m_ptPrevious, window.view.m_ptCurrent);
    }
}

TEST(MousePress, SpaceScrollsUnderEveryTool)
{
    PressWindow window;
    // With the figure selected its handles would answer too, so Space is seen to win over them as
    // well.
    window.view.SelectFigure(window.first, FALSE);
    const HeldKey space(VK_SPACE);
    for (int tool : {ToolSelect, ToolRotate, ToolText, ToolLine, ToolRectangle, ToolConnector,
                     ToolConnectionPoint, ToolScrollHand, ToolStamp}) {
        SCOPED_TRACE(tool);
        window.Context().SetToolCode(tool);
        // The three points would otherwise lead to an empty-paper press, a figure press and a
        // handle press.
        for (const CDPoint at : {kPaper, kInsideFirst, PressWindow::Handle(*window.first, 4)})
            EXPECT_EQ(window.Press(at), DragScroll);
    }
}

// The rectangle and ellipse tools press a figure that is already selected but start a new one over
// an unselected figure. The line tool starts a new one even over a selected figure. Ctrl or Shift
// makes the text tool press the figure instead of starting a new one.
TEST(MousePress, FiguresByTool)
{
    struct Case {
        std::string name;
        int tool;
        bool selected;
        UINT flags;
        int action;
        // Also true in cases that start a new figure: the one under the pointer is remembered
        // although the action is PressNewFigure.
        bool pressedFigure; // m_pPressedFigure is the rectangle
    };
    const Case cases[] = {
        {"select", ToolSelect, false, 0, PressFigure, true},
        {"rotate", ToolRotate, false, 0, PressFigure, true},
        {"insert vertex", ToolInsertVertex, false, 0, PressFigure, true},
        {"rectangle, unselected", ToolRectangle, false, 0, PressNewFigure, true},
        {"rectangle, selected", ToolRectangle, true, 0, PressFigure, true},
        {"ellipse, unselected", ToolEllipse, false, 0, PressNewFigure, true},
        {"ellipse, selected", ToolEllipse, true, 0, PressFigure, true},
        {"line, selected", ToolLine, true, 0, PressNewFigure, true},
        {"text", ToolText, false, 0, PressNewFigure, true},
        {"text with Ctrl", ToolText, false, MK_CONTROL, PressFigure, true},
        {"text with Shift", ToolText, false, MK_SHIFT, PressFigure, true},
        {"zoom box passes figures over", ToolZoomBox, false, 0, DragRubberBand, false},
        {"scroll hand passes figures over", ToolScrollHand, false, 0, DragScroll, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window for each case keeps a selection made in one from changing the action of the
        // next.
        PressWindow window;
        window.Context().SetToolCode(c.tool);
        if (c.selected)
            window.view.SelectFigure(window.first, FALSE);
        EXPECT_EQ(window.Press(kInsideFirst, c.flags), c.action);
        EXPECT_EQ(window.view.m_pPressedFigure, c.pressedFigure ? window.first : nullptr);
    }
}

TEST(MousePress, HandlesOfSelectedFigures)
{
    PressWindow window;
    window.view.SelectFigure(window.first, FALSE);
    window.Context().SetToolCode(ToolSelect);
    const CDPoint corner = PressWindow::Handle(*window.first, 4);
    // One unit off the corner in both directions, so the handle must be found by nearness and not
    // by an exact hit.
    EXPECT_EQ(window.Press(corner + CDPoint(1, -1)), PressBoxHandle);
    EXPECT_EQ(window.view.m_pTarget, window.first);
    EXPECT_EQ(window.view.m_PressedHandle, (SelectedHandle{-1, -1, 4}));
    EXPECT_EQ(window.first->GetTrackMode(), 6);
    // The press point becomes the handle's own point.
    EXPECT_NEAR(window.view.m_ptPress.x, corner.x, 1e-9);
    EXPECT_NEAR(window.view.m_ptPress.y, corner.y, 1e-9);
    // The raw point keeps the pointer's own place, one unit from the handle. It has been through
    // device coordinates and back, hence the wider tolerance.
    EXPECT_NEAR(window.view.m_ptPressRaw.x, corner.x + 1, 1e-6);
    // Clears the track mode that the press left on the figure, so the next press does not start
    // with it.
    window.first->SetTrackMode(-1);

    // The rectangle and ellipse tools take handles as the select tool does.
    window.Context().SetToolCode(ToolRectangle);
    EXPECT_EQ(window.Press(corner), PressBoxHandle);
    window.first->SetTrackMode(-1);
}

TEST(MousePress, RotationHandleTurnsOneFigureOrWithCtrlTheSelection)
{
    PressWindow window;
    window.Context().SetToolCode(ToolRotate);
    window.view.SelectFigure(window.first, FALSE);
    // Corner 0 holds the pin; corner 4 is a plain rotation handle.
    EXPECT_EQ(window.Press(PressWindow::Handle(*window.first, 0)), PressPin);
    // The pressed handle is recorded by its index even though the action is PressPin and not a
    // plain rotation.
    EXPECT_EQ(window.view.m_PressedHandle, (SelectedHandle{-1, -1, 0}));
    const CDPoint corner = PressWindow::Handle(*window.first, 4);
    EXPECT_EQ(window.Press(corner), PressRotationHandle);
    EXPECT_EQ(window.view.m_pTarget, window.first);
    window.first->SetTrackMode(-1);
    {
        // Ctrl with one figure selected still turns that figure.
        const HeldKey ctrl(VK_CONTROL);
        // Ctrl is given both as a key state and as a message flag, which is how a real press with
        // the key held arrives.
        EXPECT_EQ(window.Press(corner, MK_CONTROL), PressRotationHandle);
        window.first->SetTrackMode(-1);
        // With a second figure selected, the same press on the same corner now turns the whole
        // selection.
        window.view.SelectFigure(window.second, FALSE);
        EXPECT_EQ(window.Press(corner, MK_CONTROL), PressRotateSelection);
        window.first->SetTrackMode(-1);
    }
}

TEST(MousePress, AboveTwentyFiveSelectedHandlesAreNotTested)
{
    PressWindow window;
    window.Context().SetToolCode(ToolSelect);
    std::vector<CFigure*> more;
    // Together with the two rectangles these make 26. They stand from x = 1000 to 1470, far from
    // the corner that is pressed.
    for (int i = 0; i < 24; ++i)
        more.push_back(&window.AddRectangle({1000.0 + i * 20, 100}, {10, 10}, 2));
    window.view.SelectFigure(window.first, FALSE);
    window.view.SelectFigure(window.second, FALSE);
    for (CFigure* figure : more)
        window.view.SelectFigure(figure, FALSE);
    ASSERT_EQ(window.view.GetSelection().size(), 26u);
    const CDPoint corner = PressWindow::Handle(*window.first, 4);
    // On the corner, inside the rectangle: a figure press, not a handle press.
    const CDPoint inside = corner + CDPoint(-1, -1);
    // The point lies both within reach of the handle and inside the rectangle, so the action tells
    // whether handles were tested at all.
    EXPECT_EQ(window.Press(inside), PressFigure);
    // With 25 selected the handle answers.
    window.view.DeselectFigure(more.back(), TRUE);
    // Same point, one figure fewer: only the size of the selection can have changed the answer.
    EXPECT_EQ(window.Press(inside), PressBoxHandle);
    window.first->SetTrackMode(-1);
}

TEST(MousePress, ConnectionPointToolAddsAPointUnlessCtrl)
{
    PressWindow window;
    window.document.GetDrawing().SetShowConnectionPoints(TRUE);
    window.Context().SetToolCode(ToolConnectionPoint);
    // No mouse move comes before the presses, so the test itself sets the figure under the cursor.
    window.view.m_pCursorFigure = window.first;
    ASSERT_TRUE(window.first->GetConnectionPoints().empty());

    // Ctrl without a point under the pointer adds none; the press goes on to the figure.
    EXPECT_EQ(window.Press(kInsideFirst, MK_CONTROL), PressFigure);
    EXPECT_TRUE(window.first->GetConnectionPoints().empty());
    // The press went on to the figure and selected it, which puts it at index 0.
    EXPECT_EQ(window.view.FindSelectionIndex(window.first), 0);

    // Without Ctrl a point is added in the press's step and becomes the active handle.
    window.view.OnLButtonDownBody(0, window.Context().DocToDevicePointD(kInsideFirst));
    // The body was called without Press here, because the cancel in Press would drop the step that
    // holds the new point.
    EXPECT_EQ(window.Context().GetDragAction(), PressNewConnectionPoint);
    ASSERT_EQ(window.first->GetConnectionPoints().size(), 1u);
    EXPECT_EQ(window.first->GetActiveHandle(), 0);
    EXPECT_EQ(window.first->GetTrackMode(), 13);
    EXPECT_EQ(window.view.m_PressedHandle, (SelectedHandle{-1, -1, 0}));
    EXPECT_TRUE(window.document.GetDrawing().GetUndoHistory().IsRecording());
    // Ending the edit instead of cancelling it keeps the point for the press below.
    window.document.EndEdit();
    window.first->SetTrackMode(-1);

    // On the new point: a press on an existing connection point.
    EXPECT_EQ(window.Press(kInsideFirst), PressConnectionPoint);
    EXPECT_EQ(window.view.m_PressedHandle, (SelectedHandle{-1, -1, 0}));
    // Still one: a press on an existing point takes hold of it and adds no second one.
    EXPECT_EQ(window.first->GetConnectionPoints().size(), 1u);
    window.first->SetTrackMode(-1);
}

TEST(MousePress, ConnectorToolTakesGlueTargets)
{
    PressWindow window;
    window.Context().SetToolCode(ToolConnector);
    // The centre of the rectangle is a glue point: the figure is the press's target.
    const CDPoint centre(200, 150);
    EXPECT_EQ(window.Press(centre), PressNewFigure);
    EXPECT_EQ(window.view.m_pTarget, window.first);
    // Elsewhere on the figure there is no target (none left from the previous press): a new
    // figure from the figure press.
    EXPECT_EQ(window.Press(CDPoint(110, 105)), PressNewFigure);
    // The action is the same as before, so only the target tells the two presses apart; a pointer
    // left over from the first would show here.
    EXPECT_EQ(window.view.m_pTarget, nullptr);
}

// Mixes tools, flags, selections and cursor figures, and requires each press to choose some
// action. The selection is carried over between rounds, so presses also meet states that the
// tables above do not set up.
TEST(MousePress, RandomPressesAlwaysEndInAState)
{
    PressWindow window;
    // A fixed seed repeats the same sequence in every run, so a failing press can be found again
    // by its number.
    std::mt19937 random(46);
    std::uniform_int_distribution<int> tool(0, 19);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    // Four equally likely values, so each test for 0 below holds in about one round out of four.
    std::uniform_int_distribution<int> coin(0, 3);
    for (int i = 0; i < 300; ++i) {
        window.Context().SetToolCode(tool(random));
        if (coin(random) == 0)
            window.view.SelectFigure(coin(random) == 0 ? window.second : window.first, FALSE);
        if (coin(random) == 0)
            window.view.m_pCursorFigure = window.first;
        UINT flags = 0;
        if (coin(random) == 0)
            flags |= MK_SHIFT;
        if (coin(random) == 0)
            flags |= MK_CONTROL;
        const int action = window.Press(CDPoint(coordinate(random), coordinate(random)), flags);
        EXPECT_NE(action, DragNone) << "press " << i;
        // The track modes and the cursor figure are reset after each round, while the selection
        // may stay for the next.
        window.first->SetTrackMode(-1);
        window.second->SetTrackMode(-1);
        window.view.m_pCursorFigure = nullptr;
        if (coin(random) == 0)
            window.view.DeselectByLayer(-1);
    }
}

TEST(MousePressHandler, GuardsEscapeAndCapture)
{
    PressWindow window;
    CUndoHistory& history = window.document.GetDrawing().GetUndoHistory();
    window.Context().SetToolCode(ToolSelect);
    const POINT device = window.Context().DocToDevicePoint(kPaper);

    // Before the first layout the mouse does nothing.
    window.view.m_dRulerStepX = 0.0;
    window.view.OnLButtonDown(0, CPoint(device.x, device.y));
    // The guard has to act before any side effect: no undo step, no capture and no drag action.
    EXPECT_FALSE(history.IsRecording());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);

    window.view.m_dRulerStepX = 10.0;
    {
        // Escape counts as held only within this block, so the press after it goes through.
        const HeldKey escape(VK_ESCAPE);
        window.view.OnLButtonDown(0, CPoint(device.x, device.y));
        EXPECT_FALSE(history.IsRecording());
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
    }
    // The same point with a finished layout and no Escape: now the step is opened, the capture
    // taken and the rubber band started.
    window.view.OnLButtonDown(MK_LBUTTON, CPoint(device.x, device.y));
    EXPECT_TRUE(history.IsRecording());
    EXPECT_EQ(CWnd::GetCapture(), &window.view);
    EXPECT_EQ(window.Context().GetDragAction(), DragRubberBand);
    // No release follows and PressWindow does not clean up on its own, so the capture and the open
    // step are given back here.
    CWnd::ReleaseCapture();
    window.document.CancelEdit();
}
