/*
 * Sends mouse messages and commands to the view's handlers and checks the state they leave: drag
 * action, capture, undo step, selection, scroll timer and tip. A press takes the capture and opens
 * a step, which last until a release, a move without the button or a deactivation ends the drag,
 * so the drag tests keep to that order. MouseWindow supplies a laid-out view with snapping off.
 * The application settings, the capture and the count of cursor pushes outlive a single window, so
 * tests restore them or compare differences.
 */
#include "app/app_settings.h"
#include "figure/figure_rows.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/cursor_push.h"
#include "platform/framework/popup_window.h"
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A key held for the life of the object.
struct HeldKey {
    explicit HeldKey(int key) : m_Key(key) { RecordKeyState(key, true); }
    ~HeldKey() { RecordKeyState(m_Key, false); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    int m_Key;
};

/// A laid-out view (400 x 300 client pixels) with a rectangle at (100, 100), 200 x 100 units.
struct MouseWindow : DisplayWindow {
    MouseWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        // The press handler does nothing while the ruler step is 0, so a value above zero stands
        // for a finished layout.
        view.m_dRulerStepX = 10.0;
        // Without snapping the points follow the pointer, so the tests can compare them with plain
        // offsets.
        view.m_bSnap = FALSE;
        box = &AddRectangle({100, 100}, {200, 100}, display_colors::kBlue);
        Context().SetToolCode(ToolSelect);
    }
    // A failed ASSERT leaves a test in the middle of a drag. Letting go here keeps the capture
    // from pointing at a destroyed view; a capture held by another window is left alone.
    ~MouseWindow()
    {
        if (CWnd::GetCapture() == &view)
            CWnd::ReleaseCapture();
        view.StopScrollTimer();
    }

    // Gives the client pixel of a document point, which is the form the mouse handlers take.
    CPoint Device(CDPoint at) { return ToCPoint(Context().DocToDevicePoint(at)); }
    static CPoint ToCPoint(POINT p) { return CPoint(p.x, p.y); }
    // True between the press that opens an undo step and the end of the drag that closes it.
    bool StepOpen() { return document.GetDrawing().GetUndoHistory().IsRecording() != FALSE; }

    // Points at the rectangle that AddRectangle returned; this struct does not delete it.
    CFigure* box = nullptr;
};

// A client pixel that misses the box, so a press here with the select tool starts a rubber band
// and not a figure press.
const CPoint kPaperPoint(350, 250);

} // namespace

TEST(MouseHandlers, DeadZoneDropsJitterAndAClickFinishesAtThePressPoint)
{
    MouseWindow window;
    window.view.OnLButtonDown(MK_LBUTTON, kPaperPoint);
    ASSERT_EQ(window.Context().GetDragAction(), DragRubberBand);
    ASSERT_TRUE(window.StepOpen());
    // Copied now, because the later checks compare the finishing point with the press point in
    // document coordinates.
    const CDPoint press = window.view.m_ptPress;

    // (2, 2) away: a squared distance of 8 is dropped.
    window.view.OnMouseMove(MK_LBUTTON, kPaperPoint + CPoint(2, 2));
    // A dropped move does not even update the stored device point, which stays at the press.
    EXPECT_EQ(window.view.m_ptMouseDevice.x, kPaperPoint.x);
    EXPECT_FALSE(window.view.m_bLeftDeadZone);
    // A release within the zone finishes exactly at the press point and closes the step.
    window.view.OnLButtonUp(0, kPaperPoint + CPoint(1, -2));
    EXPECT_NEAR(window.view.m_ptCurrentRaw.x, press.x, 1e-6);
    EXPECT_NEAR(window.view.m_ptCurrentRaw.y, press.y, 1e-6);
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_FALSE(window.StepOpen());

    // (3, 0) away passes.
    window.view.OnLButtonDown(MK_LBUTTON, kPaperPoint);
    // The squared distance is 9 here against the dropped 8, so the two moves bracket the limit
    // from both sides.
    window.view.OnMouseMove(MK_LBUTTON, kPaperPoint + CPoint(-3, 0));
    EXPECT_EQ(window.view.m_ptMouseDevice.x, kPaperPoint.x - 3);
    EXPECT_TRUE(window.view.m_bLeftDeadZone);
    window.view.OnLButtonUp(0, kPaperPoint + CPoint(-3, 0));
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);

    // A release without the capture, outside a move, is ignored.
    window.Context().SetDragAction(DragRubberBand);
    // The drag action was set by hand and no press took the capture, so this release must leave
    // the action alone.
    window.view.OnLButtonUp(0, kPaperPoint);
    EXPECT_EQ(window.Context().GetDragAction(), DragRubberBand);
    // The ignored release ended nothing, so the action is put back by hand.
    window.Context().SetDragAction(DragNone);
}

TEST(MouseHandlers, AMoveWithoutTheButtonFinishesTheFiguresMove)
{
    MouseWindow window;
    const CDPoint origin(window.box->OriginX.GetValue(), window.box->OriginY.GetValue());
    // The box spans 100 to 300 across and 100 to 200 down, so this is its centre, away from the
    // handles on its border.
    const CPoint inside = window.Device(CDPoint(200, 150));
    window.view.OnLButtonDown(MK_LBUTTON, inside);
    ASSERT_EQ(window.Context().GetDragAction(), PressFigure);
    // The press alone only marks the figure. This first move lies (20, 10) away, a squared
    // distance of 500, so it leaves the dead zone and turns PressFigure into DragMove.
    window.view.OnMouseMove(MK_LBUTTON, inside + CPoint(20, 10));
    ASSERT_EQ(window.Context().GetDragAction(), DragMove);
    window.view.OnMouseMove(MK_LBUTTON, inside + CPoint(40, 20));
    // The release happened where the view could not see it: the next move has no button.
    window.view.OnMouseMove(0, inside + CPoint(40, 20));
    // The move with no button flag acts as the missed release: it ends the drag and closes the
    // step, and the checks below show that the figure keeps its new place.
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    EXPECT_FALSE(window.StepOpen());
    const CDPoint moved(window.box->OriginX.GetValue(), window.box->OriginY.GetValue());
    EXPECT_GT(moved.x, origin.x);
    EXPECT_GT(moved.y, origin.y);
    // A further move without the button changes nothing more.
    window.view.OnMouseMove(0, inside + CPoint(80, 80));
    EXPECT_EQ(window.box->OriginX.GetValue(), moved.x);
}

// Each case presses in the middle, moves once to its point and looks at whether the scroll timer
// runs. The band points lie 5 pixels from the left and right edges and 9 from the top and bottom
// of the 400 x 300 client area; a point beyond the window counts as well. The setting at 0 or the
// scroll hand keeps the timer off even in a band.
TEST(MouseHandlers, EdgeAutoScroll)
{
    struct Case {
        std::string name;
        CPoint point;
        int tool;
        int autoScrolling;
        // Whether the timer must be running after the move.
        bool timer;
    };
    const Case cases[] = {
        {"left band", {5, 150}, ToolSelect, 1, true},
        {"top band", {200, 9}, ToolSelect, 1, true},
        {"right band", {395, 150}, ToolSelect, 1, true},
        {"bottom band", {200, 291}, ToolSelect, 1, true},
        {"middle", {200, 150}, ToolSelect, 1, false},
        {"setting off", {5, 150}, ToolSelect, 0, false},
        {"scroll hand", {5, 150}, ToolScrollHand, 1, false},
        {"outside the window", {-30, 150}, ToolSelect, 1, true},
    };
    CAppSettings& settings = GetAppSettings();
    // The settings object is shared with other tests, so its value is put back after the loop. The
    // loop uses EXPECT only, as a failed ASSERT would return before that.
    const int kept = settings.m_nAutoScrolling;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case starts without a timer or a drag from the case before.
        MouseWindow window;
        settings.m_nAutoScrolling = c.autoScrolling;
        window.Context().SetToolCode(c.tool);
        window.view.OnLButtonDown(MK_LBUTTON, CPoint(200, 150));
        window.view.OnMouseMove(MK_LBUTTON, c.point);
        EXPECT_EQ(window.view.HasTimer(CSchematView::kAutoScrollTimer), c.timer);
        if (c.timer) {
            // The point that armed the timer is kept as it came, even when it lies outside the
            // client area as (-30, 150) does.
            EXPECT_EQ(window.view.m_ptAutoScroll.x, c.point.x);
            EXPECT_EQ(window.view.m_ptAutoScroll.y, c.point.y);
            // Back inside (the client grown by 2 pixels), away from the bands, it stops.
            window.view.OnMouseMove(MK_LBUTTON, CPoint(200, 150));
            EXPECT_FALSE(window.view.HasTimer(CSchematView::kAutoScrollTimer));
        }
        window.view.OnLButtonUp(0, CPoint(200, 150));
    }
    settings.m_nAutoScrolling = kept;
}

// The push is 2 pixels outward along one axis only. At (-5, -5) both the left and the top edge are
// passed and left wins; at (400, 300) right wins over bottom. A cursor exactly on 0 or on the
// client size already counts as having left.
TEST(MouseHandlers, LeavingDuringAMovePushesTheCursorOutInEdgeOrder)
{
    struct Case {
        CPoint cursor; // client coordinates
        POINT push;
    };
    const Case cases[] = {
        {{0, 150}, {-2, 0}},  {{-5, -5}, {-2, 0}},  {{200, 0}, {0, -2}},
        {{400, 150}, {2, 0}}, {{200, 300}, {0, 2}}, {{400, 300}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y));
        MouseWindow window;
        const CPoint inside = window.Device(CDPoint(200, 150));
        window.view.OnLButtonDown(MK_LBUTTON, inside);
        window.view.OnMouseMove(MK_LBUTTON, inside + CPoint(20, 10));
        ASSERT_EQ(window.Context().GetDragAction(), DragMove);
        // Outside the window a move of a selected figure arms no edge scroll.
        window.view.OnMouseMove(MK_LBUTTON, CPoint(-30, 150));
        EXPECT_FALSE(window.view.HasTimer(CSchematView::kAutoScrollTimer));
        // ClientToScreen converts in place, so it works on a copy and the case keeps its client
        // coordinates.
        POINT screen = c.cursor;
        window.view.ClientToScreen(&screen);
        // OnMouseLeave is given no position, so the cursor itself has to be placed before the
        // call.
        SetCursorPos(screen.x, screen.y);
        // The count runs on from case to case, so only its growth by one is checked.
        const int pushes = GetCursorPushCount();
        window.view.OnMouseLeave();
        // This has to hold before the push is read: without a new one, the last push would still
        // be that of an earlier case.
        ASSERT_EQ(GetCursorPushCount(), pushes + 1);
        EXPECT_EQ(GetLastCursorPush().x, c.push.x);
        EXPECT_EQ(GetLastCursorPush().y, c.push.y);
        window.view.OnLButtonUp(0, inside + CPoint(20, 10));
    }
}

TEST(MouseHandlers, LeavingWithOnlyGuidesOrNoMovePushesNothing)
{
    MouseWindow window;
    const int pushes = GetCursorPushCount();
    window.view.OnMouseLeave(); // no drag
    EXPECT_EQ(GetCursorPushCount(), pushes);
    EXPECT_FALSE(window.view.m_bLeaveTracking);
}

// The steps build on each other: the selection left by one press is the starting point of the
// next. The compared lists also fix the order, with the front entry first.
TEST(MouseHandlers, RightPressSelects)
{
    MouseWindow window;
    CFigure& other = window.AddRectangle({600, 400}, {100, 100}, display_colors::kRed);
    const CPoint onBox = window.Device(CDPoint(200, 150));
    const CPoint onOther = window.Device(CDPoint(650, 450));

    window.view.OnRButtonDown(0, onBox);
    ASSERT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{window.box});
    // Without Shift another figure replaces the selection.
    window.view.OnRButtonDown(0, onOther);
    EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{&other});
    // With Shift it is added in front.
    window.view.OnRButtonDown(MK_SHIFT, onBox);
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{window.box, &other}));
    // A selected figure moves to the front.
    window.view.OnRButtonDown(0, onOther);
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{&other, window.box}));
    // With Ctrl the entry's active member becomes the figure itself.
    window.view.GetSelection().front()->pActive = nullptr;
    // The active member was set to null just before, so finding the figure there shows that this
    // press wrote it.
    window.view.OnRButtonDown(MK_CONTROL, onOther);
    EXPECT_EQ(window.view.GetSelection().front()->pActive, &other);
    // During a left drag the right press is ignored.
    window.view.OnLButtonDown(MK_LBUTTON, kPaperPoint);
    // If this press were not ignored, the box would move to the front and the order below would
    // change.
    window.view.OnRButtonDown(0, onBox);
    EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{&other, window.box}));
    window.view.OnLButtonUp(0, kPaperPoint);
    // Makes sure something is selected, so that the press on paper has a selection to clear.
    window.view.OnRButtonDown(0, onBox);
    window.view.OnRButtonDown(0, kPaperPoint); // paper clears
    EXPECT_TRUE(window.view.GetSelectedFigures().empty());
}

// Losing activation must end a drag like a click that never moved: the capture goes, the step
// closes and the current point returns to the press.
TEST(MouseHandlers, DeactivationEndsTheDragAtThePressPoint)
{
    MouseWindow window;
    window.view.OnLButtonDown(MK_LBUTTON, kPaperPoint);
    // Moving (-50, -40) leaves the dead zone, so there is a real band that the deactivation has to
    // collapse.
    window.view.OnMouseMove(MK_LBUTTON, kPaperPoint + CPoint(-50, -40));
    const CDPoint press = window.view.m_ptPress;
    window.view.OnActivateView(FALSE, nullptr, &window.view);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    EXPECT_FALSE(window.StepOpen());
    EXPECT_NEAR(window.view.m_ptCurrentRaw.x, press.x, 1e-6);
    EXPECT_NEAR(window.view.m_ptCurrentRaw.y, press.y, 1e-6);
    // Nothing in the band from the press to the last point was selected.
    EXPECT_TRUE(window.view.GetSelectedFigures().empty());
}

TEST(MouseHandlers, ToolCommandsSwitchToolsWithCheckMarks)
{
    MouseWindow window;
    struct Case {
        UINT command;
        int tool;
    };
    const Case cases[] = {
        {32774, ToolSelect},          {32778, ToolRotate},       {32777, ToolLine},
        {32787, ToolSector},          {32788, ToolArc},          {32789, ToolSpline},
        {32790, ToolRectangle},       {32791, ToolEllipse},      {32823, ToolConnector},
        {33214, ToolDirectConnector}, {33158, ToolInsertVertex}, {33224, ToolStamp},
        {33027, ToolScrollHand}};
    // Each command must reach the tool code in the drawing context, the view's GetTool and the
    // view's own member, since all three are read separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(window.view.OnCommand(c.command, 0));
        EXPECT_EQ(window.Context().GetToolCode(), c.tool);
        EXPECT_EQ(window.view.GetTool(), c.tool);
        EXPECT_EQ(window.view.m_nToolCode, c.tool);
        CCmdUI mine(c.command);
        ASSERT_TRUE(window.view.UpdateToolCommandUI(mine));
        EXPECT_EQ(mine.GetCheck(), 1);
        // Asking for the select command's mark as well shows that the mark moves with the tool: it
        // is set in the first case and clear in the others.
        CCmdUI select(32774);
        window.view.UpdateToolCommandUI(select);
        EXPECT_EQ(select.GetCheck(), c.tool == ToolSelect ? 1 : 0);
    }
}

TEST(MouseHandlers, ConnectionPointToolShowsPointsAndHidingThemReturnsToSelect)
{
    MouseWindow window;
    // Hidden to begin with, so that the check after the tool command shows that the command turned
    // them on.
    window.document.GetDrawing().SetShowConnectionPoints(FALSE);
    window.view.SelectFigure(window.box, FALSE);
    // Marks one handle, so that the later checks can tell a tool change that keeps the marks from
    // one that clears them.
    window.view.MarkHandle(SelectedHandle{-1, -1, 2}, window.box, SelectedHandleKind::BoxHandle);
    // The scroll hand and the zoom box keep the marks.
    window.view.ChangeTool(ToolScrollHand);
    EXPECT_FALSE(window.view.GetSelection().front()->handles.empty());
    window.view.ChangeTool(ToolZoomBox);
    EXPECT_FALSE(window.view.GetSelection().front()->handles.empty());
    // Unlike the two changes above, this command clears the marked handles and also makes the
    // connection points visible.
    window.view.OnToolCommand(32824);
    EXPECT_TRUE(window.document.GetDrawing().GetShowConnectionPoints());
    EXPECT_EQ(window.Context().GetToolCode(), ToolConnectionPoint);
    EXPECT_TRUE(window.view.GetSelection().front()->handles.empty());
    // Hiding the points (the document's command) returns the view to the select tool.
    window.document.OnViewConnectionPoints();
    EXPECT_EQ(window.Context().GetToolCode(), ToolSelect);
}

TEST(MouseHandlers, ControlPromptShowsAtTheControlUnderListedTools)
{
    MouseWindow window;
    // The new row belongs to this pointer until AppendControl takes it over, so it is filled in
    // first and not touched afterwards.
    std::unique_ptr<CControlRow> row = window.box->NewControlRow();
    row->X.SetValue(50);
    row->Y.SetValue(40);
    row->m_Comment = "Drag to bend";
    window.box->AppendControl(std::move(row));
    window.view.SelectFigure(window.box, FALSE);
    // The row holds a position local to the figure. It goes through page coordinates to device
    // pixels for the call, and on to screen pixels for the tip's place.
    const POINT device =
        window.Context().DocToDevicePoint(window.box->LocalToPage(CDPoint(50, 40)));
    POINT screen = device;
    window.view.ClientToScreen(&screen);
    struct Case {
        int tool;
        bool shown;
    };
    const Case cases[] = {
        {ToolSelect, true},      {ToolRotate, true},    {ToolRectangle, true},
        {ToolEllipse, true},     {ToolConnector, true}, {ToolDirectConnector, true},
        {ToolStamp, true},       {ToolLine, false},     {ToolText, false},
        {ToolScrollHand, false}, {ToolZoomBox, false}};
    // The tools that show the tip come first in the table, so the line tool also has to remove a
    // tip that is already showing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        window.Context().SetToolCode(c.tool);
        window.view.ShowControlPrompt(CDPoint(device.x, device.y));
        EXPECT_EQ(window.view.m_TipWnd.GetText(), c.shown ? "Drag to bend" : "");
        if (c.shown) {
            EXPECT_EQ(window.view.m_TipWnd.GetScreenPoint().x, screen.x);
            EXPECT_EQ(window.view.m_TipWnd.GetScreenPoint().y, screen.y);
        }
    }
    // Away from the control the tip hides.
    window.Context().SetToolCode(ToolSelect);
    // The select tool would show the tip at the control itself, so here only the distance of (60,
    // 30) pixels can hide it.
    window.view.ShowControlPrompt(CDPoint(device.x + 60, device.y + 30));
    EXPECT_EQ(window.view.m_TipWnd.GetText(), "");
}
