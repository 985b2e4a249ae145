/*
 * Checks how the view reshapes the pointer position during a drag, before a tool uses it. Each
 * test sets the drag action, the tool, the mouse flags and the points by hand, calls
 * TrackDragPoint or FinishDragPoint, and then reads the view's current point and the step that was
 * returned. The calls change the stored points, so a test either builds a new window for each case
 * or relies on the points left by the call before.
 */
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A view in which snapping acts on nothing (no grid, guides or connection points), so the
/// constraints alone shape the points.
struct ConstraintWindow : DisplayWindow {
    // With these three off, a difference between the point set and the point read can come only
    // from the constraint under test.
    ConstraintWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        view.m_bSnapToGrid = FALSE;
        view.m_bSnapToGuides = FALSE;
        view.m_bSnapToConnectionPoints = FALSE;
    }

    /// Sets the drag state with the press at `press` and the pointer at `current` (both raw and
    /// snapped), the previous point at the press.
    void Drag(int action, int tool, CDPoint press, CDPoint current, UINT flags)
    {
        // Action and tool are set together because the constraint depends on both: a new figure
        // pressed with the text tool is not squared, while one with the rectangle tool is.
        Context().SetDragAction(action);
        Context().SetToolCode(tool);
        view.m_nMouseFlags = flags;
        view.m_ptPress = view.m_ptPressRaw = press;
        view.m_ptPrevious = view.m_ptPrevRaw = press;
        view.m_ptCurrent = view.m_ptCurrentRaw = current;
    }
};

// Allows for rounding, as the constrained points are results of floating-point arithmetic.
void ExpectPoint(CDPoint actual, CDPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(MouseConstraints, ShiftSquaresTheBoxInTheDirectionOfTheDrag)
{
    struct Case {
        int action;
        int tool;
        CDPoint current;
        UINT flags;
        CDPoint expected;
    };
    // The longer side sets the size and each axis keeps its own sign: (-3, 8) becomes (-8, 8), not
    // (8, 8). Without Shift the point stays, and so it does for a new text box that is only
    // pressed and not yet dragged.
    const Case cases[] = {
        {DragRectangle, ToolRectangle, {10, 4}, MK_SHIFT, {10, 10}},
        {DragRectangle, ToolRectangle, {-3, 8}, MK_SHIFT, {-8, 8}},
        {DragEllipse, ToolEllipse, {-10, -4}, MK_SHIFT, {-10, -10}},
        {DragTextBox, ToolTextBox, {4, -10}, MK_SHIFT, {10, -10}},
        {DragRectangle, ToolRectangle, {10, 4}, 0, {10, 4}},
        {PressNewFigure, ToolRectangle, {10, 4}, MK_SHIFT, {10, 10}},
        {PressNewFigure, ToolTextBox, {10, 4}, MK_SHIFT, {10, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Tracking and finishing have to agree on the point, so each case runs once through each
        // call, with a new window because the call overwrites the points.
        for (bool finish : {false, true}) {
            ConstraintWindow window;
            window.Drag(c.action, c.tool, CDPoint(), c.current, c.flags);
            const CDPoint step =
                finish ? window.view.FinishDragPoint() : window.view.TrackDragPoint();
            ExpectPoint(window.view.m_ptCurrent, c.expected);
            ExpectPoint(step, c.expected); // the previous point is the press point
        }
    }
}

TEST(MouseConstraints, OctantsForConnectorsLinesAndStamps)
{
    struct Case {
        int action;
        int tool;
        UINT flags;
        CDPoint current;
        CDPoint expected;
    };
    // With Shift the pointer moves to the nearest multiple of 45 degrees, keeping the longer
    // extent: (100, 30) lies at about 17 degrees and drops to (100, 0), while (100, 80) lies at
    // about 39 and becomes (100, 100).
    const Case cases[] = {
        {DragConnector, ToolConnector, MK_SHIFT, {100, 30}, {100, 0}},
        {DragConnector, ToolConnector, MK_SHIFT, {100, 80}, {100, 100}},
        {DragConnector, ToolConnector, 0, {100, 30}, {100, 30}},
        {DragPath, ToolLine, MK_SHIFT, {-20, 100}, {0, 100}},
        {DragPath, ToolArc, MK_SHIFT, {90, -100}, {100, -100}},
        {DragPath, ToolSpline, MK_SHIFT, {100, 30}, {100, 30}}, // splines keep the pointer
        {DragContinuePath, ToolLine, MK_SHIFT, {100, 30}, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.tool));
        ConstraintWindow window;
        window.Drag(c.action, c.tool, CDPoint(), c.current, c.flags);
        window.view.TrackDragPoint();
        ExpectPoint(window.view.m_ptCurrent, c.expected);
    }
}

TEST(MouseConstraints, ASnapOntoThePressPointFallsBackToTheRawPoint)
{
    ConstraintWindow window;
    window.Drag(DragPath, ToolLine, CDPoint(50, 50), CDPoint(52, 49), 0);
    // Only the snapped point is moved; the raw one stays at (52, 49). Without the fallback the
    // line would have no length.
    window.view.m_ptCurrent = CDPoint(50, 50); // snapped onto the press point
    window.view.TrackDragPoint();
    ExpectPoint(window.view.m_ptCurrent, CDPoint(52, 49));

    // The same has to hold for the press that starts a new figure, before it has become a path
    // drag.
    window.Drag(PressNewFigure, ToolLine, CDPoint(50, 50), CDPoint(52, 49), 0);
    window.view.m_ptCurrent = CDPoint(50, 50);
    window.view.TrackDragPoint();
    ExpectPoint(window.view.m_ptCurrent, CDPoint(52, 49));
}

TEST(MouseConstraints, TurnsAndBandsUseTheRawPoints)
{
    for (int action :
         {DragRotate, DragTextRotate, DragRubberBand, PressRotationHandle, PressTextRotation}) {
        SCOPED_TRACE(action);
        ConstraintWindow window;
        window.Drag(action, ToolSelect, CDPoint(10, 10), CDPoint(0, 0), 0);
        // Raw and snapped points are set apart here, since Drag gives both the same values and
        // would hide which of them is used.
        window.view.m_ptPressRaw = CDPoint(11, 12);
        window.view.m_ptPrevRaw = CDPoint(13, 14);
        window.view.m_ptCurrentRaw = CDPoint(15, 16);
        window.view.m_ptCurrent = CDPoint(100, 100); // a snapped point
        const CDPoint step = window.view.TrackDragPoint();
        ExpectPoint(window.view.m_ptPress, CDPoint(11, 12));
        ExpectPoint(window.view.m_ptPrevious, CDPoint(13, 14));
        ExpectPoint(window.view.m_ptCurrent, CDPoint(15, 16));
        // The step also comes from the raw points: (15, 16) less (13, 14).
        ExpectPoint(step, CDPoint(2, 2));
    }
}

TEST(MouseConstraints, AnAspectLockedStampKeepsItsProportions)
{
    struct Case {
        std::string name;
        CDPoint size;
        bool locked;
        UINT flags;
        CDPoint current;
        CDPoint expected;
    };
    // The locked rows scale the stamp's size by the larger of the two ratios. For 200 x 100 and a
    // drag to (100, 10) these are 0.5 and 0.1, giving (100, 50); for (-10, -100) they are 0.05 and
    // 1, giving (-200, -100) with the signs kept. A stamp of zero width has no proportions to
    // keep, so the point stays free.
    const Case cases[] = {
        {"locked, wide drag", {200, 100}, true, 0, {100, 10}, {100, 50}},
        {"locked, tall drag", {200, 100}, true, 0, {-10, -100}, {-200, -100}},
        {"free without Shift", {200, 100}, false, 0, {100, 10}, {100, 10}},
        {"free with Shift: square", {200, 100}, false, MK_SHIFT, {100, 10}, {100, 100}},
        {"locked, zero width: free", {0, 100}, true, 0, {100, 10}, {100, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintWindow window;
        CFigure& stamp = window.AddRectangle({1000, 1000}, c.size, display_colors::kRed);
        stamp.SetLockAspect(c.locked ? TRUE : FALSE);
        window.view.SelectFigure(&stamp, FALSE);
        // The stamp is taken from the selected figure, so the lock and the selection have to be
        // set before this call.
        window.view.TakeStampFromSelection();
        ASSERT_EQ(window.view.GetStampState(TRUE), 2);
        window.Drag(DragStamp, ToolStamp, CDPoint(), c.current, c.flags);
        window.view.TrackDragPoint();
        ExpectPoint(window.view.m_ptCurrent, c.expected);
    }
}

TEST(MouseConstraints, MovesAnswerTheirStepAndAtTheReleaseTheirTotal)
{
    ConstraintWindow window;
    window.view.m_bSnap = FALSE;
    // Drag puts the previous point at the press, so the first step is the whole way from (100,
    // 100) to (130, 90).
    window.Drag(PressFigure, ToolSelect, CDPoint(100, 100), CDPoint(130, 90), 0);
    ExpectPoint(window.view.TrackDragPoint(), CDPoint(30, -10));
    // The offset is the press point less the current one, the opposite of the step.
    ExpectPoint(window.view.m_ptMoveOffset, CDPoint(-30, 10));

    window.Context().SetDragAction(DragMove);
    // Only the raw point is moved on, as a mouse message would do; with snapping off the view
    // takes its position from there.
    window.view.m_ptCurrentRaw = CDPoint(150, 120);
    ExpectPoint(window.view.TrackDragPoint(), CDPoint(20, 30)); // the step since (130, 90)
    window.view.m_ptCurrentRaw = CDPoint(160, 125);
    ExpectPoint(window.view.TrackDragPoint(), CDPoint(10, 5));
    // The release measures from the press at (100, 100) and not from the last step, so (160, 125)
    // gives (60, 25).
    ExpectPoint(window.view.FinishDragPoint(), CDPoint(60, 25)); // the whole move
}

TEST(MouseConstraints, OneMarkedPathPointTurnsAboutItsNeighbour)
{
    ConstraintWindow window;
    auto figure = std::make_unique<CProbeGeometryFigure>(&window.Root(), CDPoint());
    CProbeGeometryFigure& path = *figure;
    window.Root().AddChild(std::move(figure));
    path.ClearSections();
    Place(path, {.width = 1000, .height = 1000, .originX = 0, .originY = 0});
    path.SetParentTransform(window.Root().GetChildTransform());
    path.SetContext(&window.Context());
    // Three points make rows 0 to 2, so row 2 is the end of the path and row 1 its only neighbour.
    path.AddPath({{0, 0}, {100, 0}, {200, 100}});
    path.Refresh();
    window.view.SelectFigure(&path, FALSE);
    window.view.MarkHandle(SelectedHandle{0, 2, 0}, &path, SelectedHandleKind::GeometryPoint);

    // Row 2's end (200, 100) dragged with Shift: 45-degree steps about row 1's end (100, 0).
    window.Drag(DragPathPoints, ToolLine, CDPoint(200, 100), CDPoint(110, 190), MK_SHIFT);
    window.view.TrackDragPoint();
    // Seen from (100, 0) the pointer is off by (10, 190), nearly vertical, so x returns to 100 and
    // y keeps 190.
    ExpectPoint(window.view.m_ptCurrent, CDPoint(100, 190));

    // Two marked points: no constraint.
    window.view.MarkHandle(SelectedHandle{0, 1, 0}, &path, SelectedHandleKind::GeometryPoint);
    window.Drag(DragPathPoints, ToolLine, CDPoint(200, 100), CDPoint(110, 190), MK_SHIFT);
    window.view.TrackDragPoint();
    ExpectPoint(window.view.m_ptCurrent, CDPoint(110, 190));
}
