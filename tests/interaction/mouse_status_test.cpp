/*
 * Checks the status texts for size and pointer position that a view builds from its press point,
 * current point, target, selection and drag action. Most tests set these fields directly and
 * compare the formatted string. The last one sends a press, moves and a release through the mouse
 * handlers, and compares the text shown during the drag with the one after it. Lengths are in
 * document units, ten to the millimetre, so 250 prints as 25.
 */
#include "core/formula_names.h"
#include "figures/guide_figure.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A view on a drawing measured in millimetres (10 document units each).
struct StatusWindow : DisplayWindow {
    StatusWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        document.GetDrawing().SetUnits(kUnitMillimeters);
    }

    /// A straight 1-D line from begin to end (page units).
    CProbeGeometryFigure& AddLine(CDPoint begin, CDPoint end)
    {
        // The rectangle's own place and size do not matter: the figure becomes a line and the four
        // end cells place it.
        CProbeGeometryFigure& line = AddRectangle({0, 0}, {10, 10}, display_colors::kRed);
        line.Set2DFlag(FALSE);
        line.BeginX().SetValue(begin.x);
        line.BeginY().SetValue(begin.y);
        line.EndX().SetValue(end.x);
        line.EndY().SetValue(end.y);
        return line;
    }
};

} // namespace

TEST(MouseStatus, NothingSelectedShowsBlanksAndThePointer)
{
    StatusWindow window;
    // The raw point divided by ten gives the expected text: 1234.5 becomes 123.4500 and 567
    // becomes 56.7000.
    window.view.m_ptCurrentRaw = CDPoint(1234.5, 567);
    window.view.m_ptCurrent = CDPoint(1240, 570); // snapped: the pointer pane shows the raw one
    EXPECT_EQ(window.view.GetStatusSizeText(), "    ");
    EXPECT_EQ(window.view.GetStatusPositionText(), " Mouse: [ 123.4500, 56.7000 ]");
}

TEST(MouseStatus, DraggedBoxesShowPositiveWholeUnits)
{
    struct Case {
        int action;
        CDPoint press;
        CDPoint current;
        const char* text;
    };
    // The sizes are absolute differences cut to whole document units before the conversion. From
    // 500 to 377.3 is 122.7, cut to 122 and shown as 12.2000; from 500 to 650.9 is 150.9, cut to
    // 150 and shown as 15 without decimals.
    const Case cases[] = {
        {DragRectangle, {500, 500}, {377.3, 650.9}, " Width: 12.2000, Height: 15 "},
        {DragEllipse, {0, 0}, {0.9, -0.6}, " Width: 0, Height: 0 "},
        {DragRubberBand, {100, 100}, {0, 0}, " Width: 10, Height: 10 "},
        {DragConnector, {0, 0}, {123.7, 0}, " Width: 12.3000, Height: 0 "},
        {DragPath, {0, 0}, {10, 20}, " Width: 1, Height: 2 "},
        {DragContinuePath, {0, 0}, {10, 20}, " Width: 1, Height: 2 "},
        {DragStamp, {0, 0}, {-10, -20}, " Width: 1, Height: 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        StatusWindow window;
        window.Context().SetDragAction(c.action);
        window.view.m_ptPress = c.press;
        window.view.m_ptCurrent = c.current;
        EXPECT_EQ(window.view.GetStatusSizeText(), c.text);
    }
}

TEST(MouseStatus, AnglesOfLinesFiguresAndTurns)
{
    StatusWindow window;
    CFigure& line = window.AddLine({500, 100}, {100, 100}); // drawn right to left
    window.view.SelectFigure(&line, FALSE);
    // Only the part from the angle on is compared, so the length text in front of it is not fixed
    // here.
    EXPECT_EQ(
        window.view.GetStatusSizeText().substr(window.view.GetStatusSizeText().find(" Angle")),
        " Angle: 180.0\xB0 ");
    // Mirroring the line in x turns its direction from 180 degrees to 0.
    line.FlipX.SetValue(1);
    EXPECT_NE(window.view.GetStatusSizeText().find(" Angle: 0.0\xB0 "), std::string::npos);

    // A figure's turn is normalised; the selection's turn is not.
    window.Context().SetDragAction(DragRotate);
    // During this drag the angle comes from the target, not from the selected line. Its 270
    // degrees are shown as -90.
    window.view.m_pTarget = &window.AddRectangle({0, 0}, {10, 10}, 2);
    window.view.m_pTarget->Angle.SetValue(3.1415926535 * 1.5);
    EXPECT_EQ(window.view.GetStatusSizeText(), " Angle: -90.0\xB0 ");
    window.Context().SetDragAction(DragRotateSelection);
    window.view.m_dDragAngle = -3.1415926535 * 1.5;
    EXPECT_EQ(window.view.GetStatusSizeText(), " Angle: -270.0\xB0 ");
}

TEST(MouseStatus, SelectedFiguresAndGuides)
{
    StatusWindow window;
    CFigure& box = window.AddRectangle({100, 100}, {250, 125}, 2);
    window.view.SelectFigure(&box, FALSE);
    EXPECT_EQ(window.view.GetStatusSizeText(), " Width: 25, Height: 12.5000, Angle: 0.0\xB0 ");

    // The box must leave the selection first, since the guide texts belong to a guide selected
    // alone.
    window.view.DeselectByLayer(-1);
    for (BOOL horizontal : {TRUE, FALSE}) {
        auto guide = std::make_unique<CGuideFigure>(
            &window.Root(), horizontal ? CDPoint(0, 300) : CDPoint(300, 0), horizontal);
        CGuideFigure& added = *guide;
        window.Root().AddChild(std::move(guide));
        added.SetContext(&window.Context());
        if (horizontal)
            added.OriginY.SetDouble(300);
        else
            added.OriginX.SetDouble(300);
        window.view.DeselectByLayer(-1);
        window.view.SelectFigure(&added, FALSE);
        // A horizontal guide is described by its Y and a vertical one by its X: 300 units print as
        // 30.
        EXPECT_EQ(window.view.GetStatusSizeText(), horizontal ? " Y: 30 " : " X: 30 ");
    }
}

TEST(MouseStatus, ABoxHandleDragShowsTheTrackedSizeThatTheReleaseKeeps)
{
    struct Case {
        int handle;
        CDPoint to; // local units of the box, 250 x 125
        const char* text;
    };
    // The corner case scales both sides by 350 / 250 = 1.4, so the height becomes 125 * 1.4 = 175.
    // The two side handles change one measure and leave the other at 25 or 12.5.
    const Case cases[] = {
        {4, {350, 175}, " Width: 35, Height: 17.5000 "}, // the corner keeps the proportions
        {5, {350, 62.5}, " Width: 35, Height: 12.5000 "},
        {3, {125, 200}, " Width: 25, Height: 20 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        StatusWindow window;
        // Without grid and snapping, the tracked size follows the exact pointer positions.
        window.document.SetGridShown(FALSE);
        window.view.m_bSnap = FALSE;
        CFigure& box = window.AddRectangle({100, 100}, {250, 125}, 2);
        window.view.SelectFigure(&box, FALSE);
        window.Context().SetToolCode(ToolSelect);
        // Both points start in the box's local units and go through page units to device points,
        // which the mouse handlers take.
        const CDPoint handle = box.LocalToPage(box.HandleRecordPoint(c.handle));
        const CDPoint to = box.LocalToPage(c.to);
        window.view.OnLButtonDownBody(0, window.Context().DocToDevicePointD(handle));
        ASSERT_EQ(window.Context().GetDragAction(), PressBoxHandle);
        // The first move starts the drag, the next ones track the box.
        for (const CDPoint at : {CDPoint((handle.x + to.x) / 2, (handle.y + to.y) / 2), to}) {
            // The handlers are called directly, so the test itself moves the current points to the
            // previous ones before each move.
            window.view.m_ptPrevious = window.view.m_ptCurrent;
            window.view.m_ptPrevRaw = window.view.m_ptCurrentRaw;
            window.view.OnMouseMoveBody(MK_LBUTTON, window.Context().DocToDevicePointD(at), TRUE);
        }
        ASSERT_EQ(window.Context().GetDragAction(), DragBoxHandle);
        EXPECT_EQ(window.view.GetStatusSizeText(), c.text);
        EXPECT_EQ(box.Width.GetValue(), 250); // the figure itself waits for the release

        window.view.OnLButtonUpBody(0, window.Context().DocToDevicePointD(to));
        // Ends the drag state, so that the next text describes the selection.
        window.Context().SetDragAction(DragNone);
        const std::string selected = window.view.GetStatusSizeText();
        // The selection's text also has an angle. The search for the comma starts at "Height",
        // which skips the comma after the width and cuts the angle off.
        EXPECT_EQ(selected.substr(0, selected.find(",", selected.find("Height"))) + " ", c.text);
    }
}
