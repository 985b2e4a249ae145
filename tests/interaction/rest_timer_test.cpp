// Which drags rest long enough for a full picture of what they drag: the rest timer runs for
// moves, turns, box handles, stamps and text blocks with text, never for an empty text block or
// the drags that show no figures.

#include "interaction/drag_window_fixture.h"
#include "interaction/mouse_states.h"
#include "text/text_block.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(RestTimer, RunsForDragsOfFiguresAndNeverForAnEmptyTextBlock)
{
    struct Case {
        const char* name;
        int action;
        const char* text; // the target's text, for the text-block drags
        bool timer;
    };
    const Case cases[] = {
        {"turn", DragRotate, nullptr, true},
        {"box handle", DragBoxHandle, nullptr, true},
        {"text block with text", DragTextBlock, "Pump", true},
        {"empty text block", DragTextBlock, "", false},
        {"rubber band", DragRubberBand, nullptr, false},
        {"scroll hand", DragScroll, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragWindow window;
        CProbeGeometryFigure& box =
            window.AddRectangle({100, 100}, {300, 200}, display_colors::kBlue);
        if (c.text) {
            ASSERT_NE(box.GetTextBlock(0), nullptr);
            box.GetTextBlock(0)->SetText(c.text);
        }
        window.view.SelectFigure(&box, FALSE);
        window.Press({200, 200}, c.action, ToolSelect);
        window.view.m_pTarget = &box;
        window.view.StartRestTimer();
        EXPECT_EQ(window.view.m_nPreviewTimer != 0U, c.timer);
        if (window.view.m_nPreviewTimer != 0U)
            window.view.OnRestTimer(); // a whole tick at rest
        EXPECT_EQ(window.view.m_bPreviewShown != 0, c.timer);
        window.view.StopRestTimer();
        EXPECT_EQ(window.view.m_nPreviewTimer, 0U);
        EXPECT_FALSE(window.view.m_bPreviewShown);
        window.view.m_pTarget = nullptr;
        window.document.CancelEdit();
    }
}

} // namespace
