// Every drawing, move and copy made with the mouse is one step: undo brings back the model as
// it was before the press, redo the model as the release left it.

#include "document/document_snapshot.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A view with two rectangles in which a gesture is played below the level of mouse messages. Press
// puts the engine into a chosen state, MoveTo and Release hand device points to the handler
// bodies. They must be called in that order, since Press opens the edit that the release closes as
// one undo step.
struct UndoWindow : DisplayWindow {
    UndoWindow() : DisplayWindow(400, 300, 5000, 3000)
    {
        // With the grid and snapping off, the points of a gesture are used as given and are not
        // pulled to nearby lines.
        document.SetGridShown(FALSE);
        view.m_bSnap = FALSE;
        a = &AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
        b = &AddRectangle({600, 100}, {300, 200}, display_colors::kRed);
    }

    CDPoint Device(CDPoint page) { return Context().DocToDevicePointD(page); }

    // The press point is written into the raw and the snapped fields alike, and the dead zone is
    // marked as not yet left, so the first move starts a drag as it would after a real press.
    void Press(CDPoint page, int action, int tool, UINT flags = 0)
    {
        document.BeginEdit();
        Context().SetToolCode(tool);
        Context().SetDragAction(action);
        view.m_ptPress = view.m_ptPressRaw = view.m_ptCurrent = view.m_ptCurrentRaw = page;
        view.m_ptPrevious = view.m_ptPrevRaw = page;
        view.m_ptMoveOffset = CDPoint();
        view.m_bLeftDeadZone = FALSE;
        view.m_bFirstTrackingMove = TRUE;
        view.m_nMouseFlags = flags;
    }
    void MoveTo(CDPoint page, UINT flags = 0)
    {
        // The last point becomes the previous one before the handler runs, because the handler
        // then stores the new point as the current one.
        view.m_ptPrevious = view.m_ptCurrent;
        view.m_ptPrevRaw = view.m_ptCurrentRaw;
        view.OnMouseMoveBody(flags, Device(page), TRUE);
    }
    BOOL Release(CDPoint page, UINT flags = 0) { return view.OnLButtonUpBody(flags, Device(page)); }

    // Both rectangles are owned by the page; these pointers serve the gestures for selecting and
    // pressing them.
    CFigure* a = nullptr;
    CFigure* b = nullptr;
};

// A named way to play one edit from press to release, which must leave exactly one step in the
// history.
struct Gesture {
    const char* name;
    std::function<void(UndoWindow&)> play;
};

// Three states are compared: before the press, after the release, and what undo and redo make of
// them. The tolerance of 1e-6 allows for rounding in stored coordinates.
TEST(DragUndo, UndoAndRedoReplayEveryMouseEditExactly)
{
    const Gesture gestures[] = {
        {"rectangle",
         [](UndoWindow& w) {
             // The box is drawn against the y direction, from 2000 to 500, and the release lies
             // beyond the last move at {2500, 1000}.
             w.Press({1000, 2000}, PressNewFigure, ToolRectangle);
             w.MoveTo({2500, 1000});
             w.Release({4000, 500});
         }},
        {"ellipse",
         [](UndoWindow& w) {
             w.Press({1000, 1000}, PressNewFigure, ToolEllipse);
             w.MoveTo({3000, 2000});
             w.Release({3000, 2000});
         }},
        {"line",
         [](UndoWindow& w) {
             w.Press({1000, 1000}, PressNewFigure, ToolLine);
             w.MoveTo({1500, 1200});
             // A second move takes the path through the tracking code once more, after the first
             // move has already started the drag.
             w.MoveTo({2000, 1800});
             w.Release({2000, 1800});
         }},
        {"move",
         [](UndoWindow& w) {
             w.view.SelectFigure(w.a, TRUE);
             w.view.SelectFigure(w.b, TRUE);
             w.Press({150, 150}, PressFigure, ToolSelect);
             w.view.m_pPressedFigure = w.a;
             w.MoveTo({250, 250});
             w.MoveTo({350, 450});
             w.Release({350, 450});
         }},
        {"copy",
         [](UndoWindow& w) {
             w.view.SelectFigure(w.b, TRUE);
             w.Press({700, 150}, PressFigure, ToolSelect);
             w.view.m_pPressedFigure = w.b;
             w.MoveTo({900, 650});
             // Ctrl is down for the release alone: the move before it runs as a plain move, and
             // the release makes the copy.
             RecordKeyState(VK_CONTROL, true);
             w.Release({900, 650});
             RecordKeyState(VK_CONTROL, false);
         }},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        // A fresh window has an empty history, so the count of 1 below belongs to this gesture and
        // to nothing done in the constructor.
        UndoWindow window;
        const auto before = TakeDocumentSnapshot(window.document);
        gesture.play(window);
        const auto after = TakeDocumentSnapshot(window.document);
        ASSERT_EQ(window.document.GetDrawing().GetUndoHistory().GetStepCount(), 1);
        window.view.OnEditUndo();
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after undo", 1e-6);
        window.view.OnEditRedo();
        ExpectSameDocument(TakeDocumentSnapshot(window.document), after, "after redo", 1e-6);
        // The second undo checks that redo has put back a step that can itself be undone, not just
        // a model that looks right.
        window.view.OnEditUndo();
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after undo again", 1e-6);
    }
}

} // namespace
