/*
 * Tests how a stamp gesture ends: a click places a copy of the stamp figure, and a drag sizes a
 * copy to the dragged rectangle. The tests take the stamp from the selection, open a step with
 * Press, write the mouse state straight into the view's members, call the view's method themselves
 * and close the step with Release. No mouse messages are sent, so a test must set whatever state
 * the called method reads. The checks cover the copy's size, centre and angle, the selection, the
 * remembered stamp and undo.
 */
#include "figure/figure_fixtures.h"
#include "figures/group_figure.h"
#include "platform/framework/message_box.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Starts a test with a stamp remembered, the stamp tool chosen and the selection dropped.
struct StampWindow : FinishWindow {
    StampWindow()
    {
        stamp = &AddRectangle({200, 200}, {80, 40}, display_colors::kRed);
        Select({stamp});
        // Has to follow Select, because the stamp is taken from what is selected at this moment.
        view.TakeStampFromSelection();
        view.SetTool(ToolStamp);
        // Drops the stamp from the selection, so that a single selected figure found later can
        // only be the placed copy.
        view.DeselectByLayer(-1);
    }
    /// A click's release at the page point with the press's figures.
    BOOL Click(CDPoint at, CFigure* pressed, CFigure* target, UINT flags = 0)
    {
        // Press and current points are the same, raw ones included, so the gesture has no travel.
        view.m_ptPress = view.m_ptCurrent = at;
        view.m_ptPressRaw = view.m_ptCurrentRaw = at;
        view.m_pPressedFigure = pressed;
        view.m_pTarget = target;
        view.m_nMouseFlags = flags;
        // PressStamp is the state of a press that has not become a drag; the drag tests set
        // DragStamp instead.
        Context().SetDragAction(PressStamp);
        return view.FinishStampClick();
    }
    // Not owned here: the page's root holds the rectangle.
    CFigure* stamp = nullptr;
};

} // namespace

// A click on paper places one copy centred on the point, selected, with one record; on a figure
// it places nothing unless Ctrl is held.
TEST(FinishStamps, ClickPlacesOneCopyOnPaperAndOnAFigureOnlyWithCtrl)
{
    // Each row changes one thing from the row before: moving from paper to a figure stops the
    // placing, and adding Ctrl on that figure allows it again.
    const struct {
        bool onFigure;
        UINT flags;
        bool places;
    } cases[] = {{false, 0, true}, {true, 0, false}, {true, MK_CONTROL, true}};
    for (const auto& c : cases) {
        // Each case needs a new window, because a successful click uses up the stamp.
        StampWindow window;
        CFigure& other = window.AddRectangle({800, 800}, {100, 100}, display_colors::kBlue);
        // Counted after both rectangles are in, so any growth comes from the click alone.
        const std::size_t children = window.Root().GetChildren().size();
        const CDPoint at = c.onFigure ? CDPoint(850, 850) : CDPoint(1200, 300);
        window.Press();
        const BOOL changed = window.Click(at, c.onFigure ? &other : nullptr, nullptr, c.flags);
        EXPECT_EQ(changed != FALSE, c.places);
        EXPECT_EQ(window.Root().GetChildren().size(), children + (c.places ? 1 : 0));
        if (c.places) {
            // The copy is expected as the root's last child.
            CFigure* copy = window.Root().GetChildren().back().get();
            ExpectNear(BoxCentre(*copy), at, 1e-6);
            ASSERT_EQ(window.view.GetSelection().size(), 1u);
            EXPECT_EQ(window.view.GetSelection().front()->pFigure, copy);
            std::vector<int> kinds = window.OpenKindsWithoutCells();
            // The record is named after what undo does: a figure that was added is undone by
            // removing it.
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), EditKind::RemoveFigure), 1);
            EXPECT_EQ(window.view.GetStampFigure(), nullptr);
        } else {
            // A refused click keeps the stamp, so the user can try again elsewhere.
            EXPECT_EQ(window.view.GetStampFigure(), window.stamp);
        }
        // Closes the step first, so that the single Undo below takes back the whole click.
        window.Release();
        if (c.places) {
            window.document.Undo();
            EXPECT_EQ(window.Root().GetChildren().size(), children);
        }
    }
}

// A copy that cannot be made shows the memory message and leaves the document as it was:
// unmodified, without a step.
TEST(FinishStamps, AFailedCopyLeavesTheDocumentUnmodified)
{
    // Uses the plain window, because the stamp here must be a figure whose cloning can be made to
    // fail.
    FinishWindow window;
    auto box = std::make_unique<CBoxFigure>();
    Place(*box, {.width = 40, .height = 30, .originX = 100, .originY = 100});
    // Keeps a plain pointer before ownership moves to the root; box is null after the move.
    CBoxFigure* failing = box.get();
    window.Root().AddChild(std::move(box));
    failing->SetContext(&window.Context());
    failing->m_FailClone = true;
    window.Select({failing});
    window.view.TakeStampFromSelection();
    window.view.DeselectByLayer(-1);
    window.view.SetTool(ToolStamp);
    // Cleared after the set-up, so that the later check speaks of the click alone.
    window.document.SetModifiedFlag(FALSE);
    const std::size_t steps = window.document.CanUndo();

    CMessageBoxHook& hook = CMessageBoxHook::Get();
    hook.Reset();
    // The answer is scripted before the click, so that the message box is answered by the hook and
    // not left waiting for a user.
    hook.ScriptAnswer(IDOK, 33197);
    window.Press();
    window.view.m_pPressedFigure = nullptr;
    window.view.m_pTarget = nullptr;
    window.view.m_ptCurrent = window.view.m_ptCurrentRaw = CDPoint(600, 600);
    window.Context().SetDragAction(PressStamp);
    EXPECT_FALSE(window.view.FinishStampClick());
    EXPECT_EQ(hook.GetAnsweredBoxes().size(), 1u);
    // Release returns false here because the step has nothing to keep; the turn tests expect true
    // from it.
    EXPECT_FALSE(window.Release());
    EXPECT_FALSE(window.document.IsModified());
    EXPECT_EQ(static_cast<std::size_t>(window.document.CanUndo()), steps);
    // The hook is one shared object, so it is reset to leave nothing behind for the next test.
    hook.Reset();
}

// A 2-D drag sizes the copy to the rectangle, upright, centred on it.
TEST(FinishStamps, TwoDimensionalDragSizesTheCopyToTheRectangle)
{
    StampWindow window;
    window.Press();
    // Makes the copy inside the open step and passes it on as m_pTarget, the figure that
    // FinishStampDrag sizes.
    CFigure* copy = window.view.CreateStampCopy();
    ASSERT_NE(copy, nullptr);
    window.view.m_ptPress = CDPoint(100, 500);
    // The corners (100, 500) and (400, 700) give a width of 300, a height of 200 and the centre
    // (250, 600). The stamp's own 80 by 40 proportions are not kept.
    window.view.m_ptCurrent = CDPoint(400, 700);
    window.view.m_pTarget = copy;
    window.Context().SetDragAction(DragStamp);
    EXPECT_TRUE(window.view.FinishStampDrag());
    EXPECT_NEAR(copy->Width.GetValue(), 300, 1e-6);
    EXPECT_NEAR(copy->Height.GetValue(), 200, 1e-6);
    ExpectNear(BoxCentre(*copy), CDPoint(250, 600), 1e-6);
    ASSERT_EQ(window.view.GetSelection().size(), 1u);
    EXPECT_EQ(window.view.GetSelection().front()->pFigure, copy);
    EXPECT_EQ(window.view.GetStampFigure(), nullptr);
    window.Release();
}

// A rectangle narrower than the drawing scale gives the scale as the size.
TEST(FinishStamps, SizeIsAtLeastTheDrawingScale)
{
    StampWindow window;
    window.Press();
    CFigure* copy = window.view.CreateStampCopy();
    ASSERT_NE(copy, nullptr);
    window.view.m_ptPress = CDPoint(100, 500);
    // The width of 0.5 is replaced by the drawing scale while the height, 900 - 500 = 400, stays:
    // each side is limited on its own. The test relies on a scale between 0.5 and 400.
    window.view.m_ptCurrent = CDPoint(100.5, 900);
    window.view.SizeFigureToDragRect(copy);
    EXPECT_NEAR(copy->Width.GetValue(), window.Context().GetDrawingScale(), 1e-9);
    EXPECT_NEAR(copy->Height.GetValue(), 400, 1e-9);
    window.Release();
}

// In a window on a group turned 30°, a 2-D stamp turns back by the group's angle: it stands
// upright on the page, centred on the dragged rectangle.
TEST(FinishStamps, AStampInAGroupTurned30DegreesStandsUpright)
{
    StampWindow window;
    CFigure& member = window.AddRectangle({800, 800}, {200, 100}, display_colors::kBlue);
    window.Select({&member});
    ASSERT_TRUE(window.view.GroupSelection(FALSE));
    // Grouping leaves the new group as the root's last child.
    auto* group = dynamic_cast<CGroupFigure*>(window.Root().GetChildren().back().get());
    ASSERT_NE(group, nullptr);
    const double turn = std::acos(-1.0) / 6;
    group->Angle.SetDouble(turn);
    // Makes sure the angle has reached the group's transform, since the checks below depend on it.
    ASSERT_NEAR(group->GetChildTransform().angle, turn, 1e-9);
    window.view.DeselectByLayer(-1);
    // With the group shown, the new copy becomes the group's child and not the root's.
    window.view.m_pShownFigure = group;

    window.Press();
    CFigure* copy = window.view.CreateStampCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), group);
    window.view.m_ptPress = CDPoint(100, 500);
    window.view.m_ptCurrent = CDPoint(400, 700);
    window.view.m_pTarget = copy;
    window.Context().SetDragAction(DragStamp);
    EXPECT_TRUE(window.view.FinishStampDrag());
    // The copy's own angle is relative to the group: -30° inside a group at +30° adds up to 0° on
    // the page.
    EXPECT_NEAR(copy->Angle.GetValue(), -turn, 1e-9);
    EXPECT_NEAR(copy->GetChildTransform().angle, 0.0, 1e-9) << "upright on the page";
    EXPECT_NEAR(copy->Width.GetValue(), 300, 1e-6);
    EXPECT_NEAR(copy->Height.GetValue(), 200, 1e-6);
    ExpectNear(BoxCentre(*copy), CDPoint(250, 600), 1e-6);
    window.Release();
    // Puts the view back on the root, so that it no longer shows the group when the window is torn
    // down.
    window.view.m_pShownFigure = &window.Root();
}
