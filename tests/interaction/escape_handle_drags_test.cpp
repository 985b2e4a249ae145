// Esc during the drags of handles, guides, text and paths: the drawing is exactly as it was
// before the press, nothing new can be undone, and the engine is idle with its tool unchanged.
// Each drag starts in the state the press classification leaves (as the handle drag tests
// do), except where the press itself is played.

#include "document/document_snapshot.h"
#include "document/drawing.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/mouse_states.h"
#include "platform/framework/wnd.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/// A rectangle with a text block, a control and a connection point, a second rectangle and a
/// line drawn with the line tool.
struct HandleEscapeWindow : DragWindow {
    // Sets up three members in a fixed order: box from {600, 600} to {800, 700}, other from {1400,
    // 600} to {1600, 700}, and the line from {600, 1500} to {1400, 1900}.
    HandleEscapeWindow()
    {
        document.GetDrawing().SetShowGuides(TRUE);
        view.m_dRulerStepX = 10.0; // a view that was shown: its mouse handlers work
        box = &AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
        // The text block's cells hold their values, as in a drawing that was shown.
        box->EvaluateTextCells();
        other = &AddRectangle({1400, 600}, {200, 100}, display_colors::kBlue);
        // The line: drawn and released as the line tool makes it.
        DragWindow::Press({600, 1500}, PressNewFigure, ToolLine);
        // The line goes through a real press, two moves and a release, so it has the path and the
        // end cells that the line tool gives it. The history may therefore hold a step already,
        // which is why the tests compare with an earlier count and not with zero.
        MoveTo({1000, 1700});
        MoveTo({1400, 1900});
        Release({1400, 1900});
        // New figures go to the end of the drawing order, so the last member is the line just
        // drawn.
        line = Members().back();
        // The setup ends with nothing selected and the select tool active; each case then chooses
        // its own selection and tool.
        view.DeselectByLayer(-1);
        Context().SetToolCode(ToolSelect);
    }
    ~HandleEscapeWindow()
    {
        // A case that stops in mid-drag may still hold the capture or a running scroll timer, and
        // neither may outlive the view.
        if (CWnd::GetCapture() == &view)
            CWnd::ReleaseCapture();
        view.StopScrollTimer();
    }

    /// A press in the state given on the figure's handle, as the press classification leaves it.
    void PressHandle(CDPoint page, int action, int tool, CFigure& target, SelectedHandle handle)
    {
        // The base press comes first, as it opens the edit and sets the action. The target and the
        // handle are filled in after it, standing in for the hit test that is skipped here.
        DragWindow::Press(page, action, tool);
        view.m_pTarget = &target;
        view.m_PressedHandle = handle;
    }

    BOOL Escape()
    {
        return view.OnCmdMsg(CSchematView::kEscapeCommand, CN_COMMAND, nullptr, nullptr);
    }

    // Takes a point in the box's own coordinates, where the box is 200 by 100 and {100, 50} is its
    // centre.
    CDPoint BoxPoint(CDPoint local) { return box->LocalToPage(local); }
    CDPoint LineEnd()
    {
        // The end cells are given in the coordinates of the line's parent, so it is the parent and
        // not the line that converts them to the page.
        return line->GetParent()->LocalToPage(
            CDPoint(line->EndX().GetValue(), line->EndY().GetValue()));
    }

    CProbeGeometryFigure* box = nullptr;
    CFigure* other = nullptr;
    CFigure* line = nullptr;
};

/// The pixels that differ between the image shown and a full repaint.
std::size_t CountRepaintedPixels(const std::vector<COLORREF>& shown,
                                 const std::vector<COLORREF>& repainted)
{
    // The size is checked first and the loop is bounded by both images, so unequal sizes fail the
    // test without a read past the end.
    EXPECT_EQ(shown.size(), repainted.size());
    std::size_t other = 0;
    for (std::size_t i = 0; i < shown.size() && i < repainted.size(); ++i)
        other += shown[i] != repainted[i] ? 1 : 0;
    return other;
}

// One scripted handle drag in two parts. What prepare does counts as the state before the press
// and must survive Esc; what play does must be taken back completely.
struct HandleOperation {
    const char* name;
    int tool;
    int expectedAction;                               // the drag action the press and moves reach
    std::function<void(HandleEscapeWindow&)> prepare; // before the snapshot
    std::function<void(HandleEscapeWindow&)> play;
};

} // namespace

TEST(EscapeDrags, HandleGuideTextAndPathDragsAreTakenBackExactly)
{
    // For cases that need nothing selected or added before the snapshot.
    const auto none = [](HandleEscapeWindow&) {};
    const HandleOperation operations[] = {
        {"a guide dragged out of the horizontal ruler", ToolSelect, DragGuide, none,
         [](HandleEscapeWindow& w) {
             const CDPoint device = w.Device({800, 300});
             // No Press is played here: the call itself makes the guide and starts its drag. A
             // failed assertion leaves just this lambda, and the check of the drag action in the
             // loop below then stops the test.
             ASSERT_NE(w.view.AddGuideFromRuler(static_cast<int>(device.x),
                                                static_cast<int>(device.y), TRUE, MK_LBUTTON),
                       nullptr);
             w.MoveTo({800, 900});
             w.MoveTo({800, 1200});
         }},
        {"the selection turned about its centre", ToolRotate, DragRotateSelection,
         [](HandleEscapeWindow& w) {
             w.view.SelectFigure(w.box, TRUE);
             w.view.SelectFigure(w.other, TRUE);
         },
         [](HandleEscapeWindow& w) {
             w.PressHandle(w.BoxPoint({200, 100}), PressRotateSelection, ToolRotate, *w.box,
                           SelectedHandle{-1, -1, 2});
             // The centre is set by hand, as no hit test has worked it out. The two boxes together
             // span x 600 to 1600 and y 600 to 700, which gives {1100, 650}.
             w.view.m_ptRotationCentre = CDPoint(1100, 650);
             w.MoveTo({1000, 1000});
             w.MoveTo({900, 1300});
         }},
        {"the text block turned", ToolTextBox, DragTextRotate,
         [](HandleEscapeWindow& w) { w.view.SelectFigure(w.box, TRUE); },
         [](HandleEscapeWindow& w) {
             w.PressHandle(w.BoxPoint({200, 100}), PressTextRotation, ToolTextBox, *w.box,
                           SelectedHandle{-1, -1, 2});
             // The figure must be told that it is being tracked, which a real press would have
             // done. Esc has to bring this mode back to -1.
             w.box->SetTrackMode(2);
             // The text is turned about the middle of the box: half of 200 by 100 is {100, 50}.
             w.view.m_ptRotationCentre = w.BoxPoint({100, 50});
             w.MoveTo({800, 900});
             w.MoveTo({700, 1100});
         }},
        {"a path point moved", ToolSelect, DragPathPoints,
         [](HandleEscapeWindow& w) { w.view.SelectFigure(w.box, TRUE); },
         [](HandleEscapeWindow& w) {
             // A path point is named by the first two numbers of the handle, 0 and 1 here, which
             // stay at -1 for the handles of the box or the text block.
             w.PressHandle(w.BoxPoint({200, 0}), PressPathPoint, ToolSelect, *w.box,
                           SelectedHandle{0, 1, 0});
             w.MoveTo(w.BoxPoint({240, 30}));
             w.MoveTo(w.BoxPoint({300, 80}));
         }},
        {"a text block handle dragged", ToolSelect, DragTextHandle,
         [](HandleEscapeWindow& w) { w.view.SelectFigure(w.box, TRUE); },
         [](HandleEscapeWindow& w) {
             CTextBlock& block = *w.box->GetTextBlock(0);
             // The place of handle 5 is asked from the text block and converted from text to page
             // coordinates, so the press hits it wherever the block lies. The same number 5 then
             // goes into the pressed handle.
             const HandlePoint handle = block.GetHandles()[5];
             const CDPoint from = block.TextToPage(CDPoint(handle.x, handle.y));
             w.PressHandle(from, PressTextHandle, ToolSelect, *w.box, SelectedHandle{-1, -1, 5});
             w.MoveTo({from.x + 20, from.y + 20});
             w.MoveTo({from.x + 60, from.y + 60});
         }},
        {"a path continued from the line's end", ToolLine, DragContinuePath,
         [](HandleEscapeWindow& w) { w.view.SelectFigure(w.line, TRUE); },
         [](HandleEscapeWindow& w) {
             const CDPoint end = w.LineEnd();
             // The press is at the very end of the existing line, so the drag adds to that path
             // and no new figure is made.
             w.PressHandle(end, PressPathEnd, ToolLine, *w.line, SelectedHandle{0, 1, 0});
             w.MoveTo({end.x + 200, end.y});
             w.MoveTo({end.x + 400, end.y - 300});
         }},
        {"a new section of the selected figure (Ctrl with the line tool)", ToolLine,
         DragContinuePath, [](HandleEscapeWindow& w) { w.view.SelectFigure(w.box, TRUE); },
         [](HandleEscapeWindow& w) {
             // With Ctrl held and the box selected, the line tool adds a section to the box. The
             // flag is passed with the press and with both moves, as a mouse message would carry
             // it.
             w.Press({2000, 1000}, PressNewFigure, ToolLine, MK_CONTROL);
             w.MoveTo({2300, 1200}, MK_CONTROL);
             w.MoveTo({2600, 1500}, MK_CONTROL);
         }},
        {"a control point dragged", ToolSelect, DragControlPoint,
         [](HandleEscapeWindow& w) {
             // The control is added before the snapshot, so Esc must keep it and undo just the
             // drag.
             w.box->AddControl();
             w.view.SelectFigure(w.box, TRUE);
         },
         [](HandleEscapeWindow& w) {
             const CControlRow& control = *w.box->GetControls()[0];
             // X and Y of the control row are in the box's own coordinates and are converted to
             // find where to press.
             const CDPoint from = w.BoxPoint({control.X.GetValue(), control.Y.GetValue()});
             w.PressHandle(from, PressControlPoint, ToolSelect, *w.box, SelectedHandle{-1, -1, 0});
             w.MoveTo({from.x + 50, from.y + 30});
             w.MoveTo({from.x + 150, from.y + 90});
         }},
        {"a connection point dragged", ToolConnectionPoint, DragConnectionPoint,
         [](HandleEscapeWindow& w) {
             // The new point is given in page coordinates, so the local place {50, 50} is
             // converted first. The play part presses at the same place.
             w.box->AddConnectionPoint(w.BoxPoint({50, 50}));
             w.view.SelectFigure(w.box, TRUE);
         },
         [](HandleEscapeWindow& w) {
             const CDPoint from = w.BoxPoint({50, 50});
             w.PressHandle(from, PressConnectionPoint, ToolConnectionPoint, *w.box,
                           SelectedHandle{-1, -1, 0});
             // The active handle matches the index 0 of the pressed connection point. It is set
             // together with the track mode, since PressHandle touches neither.
             w.box->SetActiveHandle(0);
             w.box->SetTrackMode(13);
             w.MoveTo({from.x + 40, from.y + 10});
             w.MoveTo({from.x + 90, from.y + 20});
         }},
        {"a new connection point placed and dragged (the press played)", ToolConnectionPoint,
         DragNewConnectionPoint, none,
         [](HandleEscapeWindow& w) {
             // The real handlers take whole device pixels, so the page point is converted and its
             // fraction cut off.
             const auto at = [&](CDPoint page) {
                 const CDPoint device = w.Device(page);
                 return CPoint(static_cast<int>(device.x), static_cast<int>(device.y));
             };
             const CDPoint from = w.BoxPoint({150, 30});
             w.view.OnMouseMove(0, at(from)); // the pointer over the figure names it
             // Nothing is selected in this case; the press finds its figure through the move just
             // before it. That move therefore has to come first, and with no button down.
             w.view.OnLButtonDown(MK_LBUTTON, at(from));
             w.view.OnMouseMove(MK_LBUTTON, at({from.x + 60, from.y + 40}));
             w.view.OnMouseMove(MK_LBUTTON, at({from.x + 120, from.y + 80}));
         }},
        {"a line end dragged", ToolSelect, DragLineEnd,
         [](HandleEscapeWindow& w) { w.view.SelectFigure(w.line, TRUE); },
         [](HandleEscapeWindow& w) {
             const CDPoint end = w.LineEnd();
             // The end of the line is handle 1, at the point just read from its end cells.
             w.PressHandle(end, PressLineEnd, ToolSelect, *w.line, SelectedHandle{-1, -1, 1});
             w.line->SetTrackMode(14);
             w.MoveTo({end.x + 300, end.y + 100});
             w.MoveTo({end.x + 600, end.y + 400});
         }},
        {"a text block moved", ToolTextBox, DragTextBlock,
         [](HandleEscapeWindow& w) { w.view.SelectFigure(w.box, TRUE); },
         [](HandleEscapeWindow& w) {
             // The press is in the middle of the box and on no handle, so an empty SelectedHandle
             // is passed and the block moves as a whole.
             const CDPoint from = w.BoxPoint({100, 50});
             w.PressHandle(from, PressTextBlock, ToolTextBox, *w.box, SelectedHandle{});
             w.box->SetTrackMode(4);
             w.MoveTo({from.x + 100, from.y + 50});
             w.MoveTo({from.x + 300, from.y + 200});
         }},
    };
    for (const HandleOperation& operation : operations) {
        SCOPED_TRACE(operation.name);
        HandleEscapeWindow window;
        // The order matters: prepare comes before the snapshot, the step count and the member
        // count, so that what it adds is part of the state Esc must return to.
        operation.prepare(window);
        // The tool is set after prepare and must still be the same after Esc, although some drags
        // put a figure on the page or change a path.
        window.Context().SetToolCode(operation.tool);
        const auto before = TakeDocumentSnapshot(window.document);
        const int stepsBefore = window.History().GetStepCount();
        const std::size_t members = window.Root().GetChildCount();
        window.Paint(); // the window as shown before the press
        operation.play(window);
        // Stops the test if the drag never reached its action, because the checks after Esc would
        // then pass without showing anything.
        ASSERT_EQ(window.Context().GetDragAction(), operation.expectedAction);

        EXPECT_TRUE(window.Escape());
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after Esc", 1e-6);
        EXPECT_EQ(window.History().GetStepCount(), stepsBefore);
        EXPECT_FALSE(window.History().IsRecording());
        EXPECT_EQ(window.History().GetRecordingStep(), nullptr);
        EXPECT_EQ(window.Context().GetDragAction(), DragNone);
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        EXPECT_EQ(window.Context().GetToolCode(), operation.tool);
        // The guide case has put a figure on the page by now, so an equal count means that Esc
        // removed it again.
        EXPECT_EQ(window.Root().GetChildCount(), members);
        // Several cases set a track mode by hand, such as 2, 4, 13 or 14. A figure that kept one
        // would go on behaving as if it were dragged.
        for (CFigure* member : window.Members())
            EXPECT_EQ(member->GetTrackMode(), -1) << "a figure still tracks";
        // No feedback is left on the window: its image equals a full repaint.
        window.view.UpdateWindow(); // the paint Esc asked for
        // The image must be saved between the two paints: first the partial one that Esc asked
        // for, then the full one it is compared with.
        const std::vector<COLORREF> shown = window.Pixels();
        window.Paint();
        EXPECT_EQ(CountRepaintedPixels(shown, window.Pixels()), 0u);
        // The engine is idle: a second Esc changes nothing.
        EXPECT_TRUE(window.Escape());
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after a second Esc",
                           1e-6);
    }
}

// A guide dragged out of a ruler onto a locked layer does not move, and Esc leaves it where the
// press placed it; on an open layer it goes (the table above).
TEST(EscapeDrags, AGuideOnALockedLayerStaysWhereThePressPlacedIt)
{
    HandleEscapeWindow window;
    CDrawing& drawing = window.document.GetDrawing();
    // The guide is made on the current layer, so layer 1 is made current and locked before the
    // guide is dragged out.
    drawing.SetCurrentLayer(1);
    drawing.GetLayer(1).bLock = 1;
    const std::size_t members = window.Root().GetChildCount();
    const CDPoint device = window.Device({800, 300});
    CFigure* guide = window.view.AddGuideFromRuler(static_cast<int>(device.x),
                                                   static_cast<int>(device.y), TRUE, MK_LBUTTON);
    ASSERT_NE(guide, nullptr);
    // Confirms that the guide did land on the locked layer; otherwise the test would repeat the
    // ordinary guide case.
    ASSERT_TRUE(guide->IsLayerBlocked(3));
    // This snapshot is taken after the press and not before it, because the placed guide is the
    // state that Esc is expected to leave.
    const auto placed = TakeDocumentSnapshot(window.document);
    window.MoveTo({800, 900});
    window.MoveTo({800, 1200});
    // The drag does run, although the guide is held by its layer, so Esc meets an operation in
    // progress.
    ASSERT_EQ(window.Context().GetDragAction(), DragGuide);

    EXPECT_TRUE(window.Escape());
    // One member more than before the press: here Esc ends the drag but does not take the guide
    // away.
    EXPECT_EQ(window.Root().GetChildCount(), members + 1);
    // Indexes start at zero, so with members figures before it the guide sits at index members,
    // the last place in the drawing order.
    EXPECT_EQ(window.Root().IndexOf(guide), static_cast<int>(members));
    ExpectSameDocument(TakeDocumentSnapshot(window.document), placed, "after Esc", 1e-6);
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    // Although the guide stays, the edit must be closed, the capture released and the track mode
    // reset, as after any other Esc.
    EXPECT_FALSE(window.History().IsRecording());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(guide->GetTrackMode(), -1);
}
