/*
 * Plays the pull of a guide out of a ruler. AddGuideFromRuler opens the edit step, selects the
 * guide, captures the mouse and starts the guide drag; FinishGuide then completes it. The tests
 * call these directly, so they set the track mode, drag action and capture back themselves and
 * close the step with Release before they look at undo.
 */
#include "figures/guide_figure.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

// A guide pulled out of the top ruler lies across at the pointer's snapped y, one out of the
// left ruler upright at its x; one undo removes it.
TEST(FinishGuides, RulersMakeGuidesAtTheSnappedPointAndUndoRemovesThem)
{
    for (BOOL horizontal : {TRUE, FALSE}) {
        for (BOOL snap : {FALSE, TRUE}) {
            FinishWindow window;
            window.view.m_bSnap = snap;
            const std::size_t children = window.Root().GetChildren().size();
            CFigure* guide = window.view.AddGuideFromRuler(123, 87, horizontal, 0);
            ASSERT_NE(guide, nullptr);
            EXPECT_EQ(guide->GetType(), FigureType::Guide);
            EXPECT_EQ(guide->IsHorizontalGuide(), horizontal);
            EXPECT_EQ(window.Context().GetDragAction(), DragGuide);
            EXPECT_EQ(CWnd::GetCapture(), &window.view);
            EXPECT_EQ(window.view.m_pTarget, guide);
            EXPECT_EQ(window.view.m_pPressedFigure, guide);
            EXPECT_TRUE(window.view.IsFigureSelected(guide));
            CDPoint raw(123, 87);
            window.Context().DeviceToDocPoint(raw);
            const CDPoint at = window.view.m_ptCurrent;
            // With snapping on, the current point may differ from the pointer, so it is compared
            // with the raw point only when snapping is off. The guide is held against the current
            // point in both cases.
            if (!snap) {
                EXPECT_NEAR(at.x, raw.x, 1e-9);
                EXPECT_NEAR(at.y, raw.y, 1e-9);
            }
            const double position =
                horizontal ? guide->OriginY.GetValue() : guide->OriginX.GetValue();
            EXPECT_NEAR(position, horizontal ? at.y : at.x, 1e-6);
            EXPECT_EQ(window.view.FinishGuide(), TRUE);
            // The record is named for what undo has to do, so making a guide is stored as
            // RemoveFigure.
            EXPECT_EQ(window.OpenKindsWithoutCells(), std::vector<int>{EditKind::RemoveFigure});
            guide->SetTrackMode(-1);
            window.Context().SetDragAction(DragNone);
            // Capture belongs to the thread and not to this window object; left set, it would
            // reach later windows, and the hidden guides test expects none.
            CWnd::ReleaseCapture();
            ASSERT_TRUE(window.Release());
            EXPECT_EQ(window.Root().GetChildren().size(), children + 1);
            window.document.Undo();
            EXPECT_EQ(window.Root().GetChildren().size(), children);
        }
    }
}

TEST(FinishGuides, HiddenGuidesMakeNoGuideAndLeaveTheViewIdle)
{
    FinishWindow window;
    window.document.GetDrawing().SetShowGuides(FALSE);
    const std::size_t children = window.Root().GetChildren().size();
    EXPECT_EQ(window.view.AddGuideFromRuler(50, 50, TRUE, 0), nullptr);
    EXPECT_EQ(window.Context().GetDragAction(), DragNone);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(window.Root().GetChildren().size(), children);
    // No recording step means the call gave up before opening an edit, so there is nothing to
    // release here.
    EXPECT_FALSE(window.document.GetDrawing().GetUndoHistory().GetRecordingStep());
}

TEST(FinishGuides, ShiftKeepsTheSelection)
{
    for (UINT flags : {0u, static_cast<UINT>(MK_SHIFT)}) {
        FinishWindow window;
        CFigure& box = window.AddRectangle({100, 100}, {50, 30}, display_colors::kRed);
        window.Select({&box});
        CFigure* guide = window.view.AddGuideFromRuler(60, 60, FALSE, flags);
        ASSERT_NE(guide, nullptr);
        // Without Shift the new guide replaces the selection; with it the guide joins the box, so
        // the box stays selected just when the flags are not 0.
        EXPECT_EQ(window.view.IsFigureSelected(&box), flags != 0) << flags;
        EXPECT_TRUE(window.view.IsFigureSelected(guide));
        window.view.FinishGuide();
        guide->SetTrackMode(-1);
        window.Context().SetDragAction(DragNone);
        CWnd::ReleaseCapture();
        window.Release();
    }
}
