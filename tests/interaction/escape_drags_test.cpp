// Esc during a mouse operation: the drawing is exactly as it was before the press, nothing new
// can be undone, and the engine is idle with its tool unchanged.

#include "document/document_snapshot.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "interaction/mouse_states.h"
#include "platform/framework/wnd.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A view with seven rectangles that is driven through its real mouse handlers, so hit testing, the
// start of the edit and the mouse capture are the view's own work. A case selects figures, presses
// and moves, and then Escape must bring everything back. No release is ever played.
struct EscapeWindow : DisplayWindow {
    EscapeWindow() : DisplayWindow(400, 300, 5000, 3000)
    {
        document.SetGridShown(FALSE);
        // The mouse handlers run as in a view that has been shown, which has a ruler step; this
        // window sets one by hand.
        view.m_dRulerStepX = 10.0;
        view.m_bSnap = FALSE;
        for (int i = 0; i < 7; ++i) {
            // The boxes lie in a row from y 200 to 400. Box 0 spans x 200 to 500, box 1 starts at
            // 700, and box 6 spans 3200 to 3500.
            auto& box = AddRectangle({200.0 + 500.0 * i, 200}, {300, 200}, display_colors::kBlue);
            // The text block's cells hold their values, as in a drawing that was shown.
            box.EvaluateTextCells();
            boxes.push_back(&box);
        }
    }
    ~EscapeWindow()
    {
        // A check that fails in mid-drag can leave the capture and the scroll timer behind. Both
        // are given up here, before the view they refer to is destroyed.
        if (CWnd::GetCapture() == &view)
            CWnd::ReleaseCapture();
        view.StopScrollTimer();
    }

    CPoint Device(CDPoint page)
    {
        // The message handlers take whole pixels, so a page point is rounded to the device grid on
        // its way in.
        const POINT p = Context().DocToDevicePoint(page);
        return CPoint(p.x, p.y);
    }
    void Press(CDPoint page) { view.OnLButtonDown(MK_LBUTTON, Device(page)); }
    void MoveTo(CDPoint page) { view.OnMouseMove(MK_LBUTTON, Device(page)); }
    // Selects the first count boxes, starting at the left; count must not exceed the seven that
    // exist.
    void Select(int count)
    {
        for (int i = 0; i < count; ++i)
            view.SelectFigure(boxes[static_cast<std::size_t>(i)], TRUE);
    }
    // Esc arrives as a command through the view's command routing, not as a key message.
    BOOL Escape() { return view.OnCmdMsg(CSchematView::kEscapeCommand, CN_COMMAND, nullptr, nullptr); }
    CUndoHistory& History() { return document.GetDrawing().GetUndoHistory(); }

    std::vector<CFigure*> boxes;
};

/// The pixels that differ between the image shown and a full repaint.
std::size_t CountOtherPixels(const std::vector<COLORREF>& shown,
                             const std::vector<COLORREF>& repainted)
{
    // Images of different size are reported here, and the loop then stops at the shorter one, so
    // it cannot read past an end.
    EXPECT_EQ(shown.size(), repainted.size());
    std::size_t other = 0;
    for (std::size_t i = 0; i < shown.size() && i < repainted.size(); ++i)
        other += shown[i] != repainted[i] ? 1 : 0;
    return other;
}

// One scripted drag, together with the state it must have reached before Esc. Checking that state
// first shows that Esc really had something to take back.
struct Operation {
    const char* name;
    int tool;
    int expectedAction; // the drag action the scripted press and moves reach
    bool movesFirstBox;  // whether the drag has already moved the first rectangle
    std::size_t made;    // figures the drag has already put on the page
    std::function<void(EscapeWindow&)> play;
};

} // namespace

TEST(EscapeDrags, EveryMouseOperationIsTakenBackExactly)
{
    const Operation operations[] = {
        {"nothing in progress", ToolSelect, DragNone, false, 0, [](EscapeWindow&) {}},
        {"rubber band", ToolSelect, DragRubberBand, false, 0,
         [](EscapeWindow& w) {
             // The point lies below the boxes, which end at y 400, so the press hits no figure and
             // starts a rubber band.
             w.Press({300, 2000});
             w.MoveTo({1500, 2600});
         }},
        {"three figures moved", ToolSelect, DragMove, true, 0,
         [](EscapeWindow& w) {
             w.Select(3);
             // The point {300, 300} is inside box 0, which is selected, so the press drags the
             // whole selection.
             w.Press({300, 300});
             w.MoveTo({500, 700});
             w.MoveTo({900, 1100});
         }},
        {"seven figures moved (drawn as a band)", ToolSelect, DragMove, true, 0,
         [](EscapeWindow& w) {
             // All seven are selected here. The drag is drawn in another way than with three, yet
             // the figures are expected to have moved already.
             w.Select(7);
             w.Press({300, 300});
             w.MoveTo({400, 900});
             w.MoveTo({600, 1500});
         }},
        {"a new rectangle", ToolRectangle, DragRectangle, false, 0,
         [](EscapeWindow& w) {
             w.Press({500, 1500});
             w.MoveTo({1500, 2500});
         }},
        {"a new line", ToolLine, DragPath, false, 1,
         [](EscapeWindow& w) {
             w.Press({500, 1500});
             w.MoveTo({900, 1800});
             w.MoveTo({1500, 2500});
         }},
        {"a new connector from a figure", ToolConnector, DragConnector, false, 1,
         [](EscapeWindow& w) {
             // The press is at the middle of box 0: 200 + 150 = 350 across and 200 + 100 = 300
             // down. The connector therefore begins on a figure.
             w.Press({350, 300});
             w.MoveTo({800, 1500});
             w.MoveTo({1500, 2500});
         }},
        {"a new ellipse", ToolEllipse, DragEllipse, false, 0,
         [](EscapeWindow& w) {
             w.Press({500, 1500});
             w.MoveTo({1500, 2500});
         }},
        {"a new text box", ToolTextBox, DragTextBox, false, 0,
         [](EscapeWindow& w) {
             w.Press({500, 1500});
             w.MoveTo({1500, 2500});
         }},
        {"a stamp of the selected figure dragged out", ToolStamp, DragStamp, false, 1,
         [](EscapeWindow& w) {
             w.Select(1);
             w.Press({1500, 1500});
             w.MoveTo({1800, 1900});
             w.MoveTo({2200, 2400});
         }},
        {"a corner of the selected figure dragged", ToolSelect, DragBoxHandle, false, 0,
         [](EscapeWindow& w) {
             w.Select(1);
             // This is the corner of box 0 at its origin, pressed while the box is selected.
             w.Press({200, 200});
             w.MoveTo({100, 150});
             w.MoveTo({0, 100});
         }},
        {"the rotation pin dragged", ToolRotate, DragPin, false, 0,
         [](EscapeWindow& w) {
             w.Select(1);
             // The same point as in the corner case, but under the rotate tool it reaches the pin
             // instead of a box handle.
             w.Press({200, 200});
             w.MoveTo({600, 900});
             w.MoveTo({900, 1500});
         }},
        {"the figure turned by a corner", ToolRotate, DragRotate, false, 0,
         [](EscapeWindow& w) {
             w.Select(1);
             // The opposite corner of box 0: 200 + 300 = 500 across and 200 + 200 = 400 down. With
             // the rotate tool it turns the figure.
             w.Press({500, 400});
             w.MoveTo({700, 900});
             w.MoveTo({900, 1500});
         }},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        EscapeWindow window;
        window.Context().SetToolCode(operation.tool);
        // Taken before the play function runs, so selecting figures, pressing and moving all fall
        // between this snapshot and Esc.
        const auto before = TakeDocumentSnapshot(window.document);
        const int stepsBefore = window.History().GetStepCount();
        const double firstX = window.boxes[0]->OriginX.GetValue();
        window.Paint(); // the window as shown before the press
        operation.play(window);
        // An expectation and not an assertion, so a case that reaches the wrong action is still
        // taken through Esc and the remaining cases still run.
        EXPECT_EQ(window.Context().GetDragAction(), operation.expectedAction);
        // The drag has changed the drawing already where the case says so.
        EXPECT_EQ(window.boxes[0]->OriginX.GetValue() != firstX, operation.movesFirstBox);
        EXPECT_EQ(window.Root().GetChildCount(), window.boxes.size() + operation.made);

        EXPECT_TRUE(window.Escape());
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after Esc", 1e-6);
        EXPECT_EQ(window.History().GetStepCount(), stepsBefore);
        // The edit opened by the press has to be closed as well. A step left recording would
        // collect whatever is changed next.
        EXPECT_FALSE(window.History().IsRecording());
        EXPECT_EQ(window.History().GetRecordingStep(), nullptr);
        EXPECT_EQ(window.Context().GetDragAction(), DragNone);
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        EXPECT_EQ(window.Context().GetToolCode(), operation.tool);
        EXPECT_EQ(window.Root().GetChildCount(), window.boxes.size());
        // No feedback is left on the window: its image equals a full repaint.
        window.view.UpdateWindow(); // the paint Esc asked for
        // The pixels are copied before Paint redraws everything. UpdateWindow paints just the
        // areas marked as invalid, so a leftover of the drag outside them shows up as a
        // difference.
        const std::vector<COLORREF> shown = window.Pixels();
        window.Paint();
        EXPECT_EQ(CountOtherPixels(shown, window.Pixels()), 0u);
        // The engine is idle: a second Esc changes nothing.
        EXPECT_TRUE(window.Escape());
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after a second Esc",
                           1e-6);
    }
}

// Scrolling changes the view and not the document, so Esc ends the drag without taking the
// scrolling back.
TEST(EscapeDrags, AfterTheScrollHandTheNewScrollPositionStays)
{
    EscapeWindow window;
    window.Context().SetToolCode(ToolScrollHand);
    const auto before = TakeDocumentSnapshot(window.document);
    window.Paint();
    const CPoint start(200, 150);
    window.view.OnLButtonDown(MK_LBUTTON, start);
    // The moves are given in device pixels and not as page points, because each scroll changes how
    // page points map to the window.
    window.view.OnMouseMove(MK_LBUTTON, start + CPoint(-60, -40));
    window.view.OnMouseMove(MK_LBUTTON, start + CPoint(-120, -80));
    ASSERT_EQ(window.Context().GetDragAction(), DragScroll);
    // The positions are read while the hand is still down; Esc must keep exactly these.
    const int x = window.view.GetScrollPosition(0);
    const int y = window.view.GetScrollPosition(1);
    EXPECT_TRUE(window.Escape());
    EXPECT_EQ(window.view.GetScrollPosition(0), x);
    EXPECT_EQ(window.view.GetScrollPosition(1), y);
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    window.view.UpdateWindow();
    const std::vector<COLORREF> shown = window.Pixels();
    window.Paint();
    EXPECT_EQ(CountOtherPixels(shown, window.Pixels()), 0u);
    // The document is compared too, to show that scrolling and Esc left no change in it.
    ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after Esc", 1e-6);
}
