#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

/// A page of a few hundred overlapping rectangles, enough for a change to repaint only the
/// members it meets: after every committed change the window must look exactly as after a
/// whole repaint.
class ViewChangeManyFiguresTest : public ::testing::Test {
protected:
    ViewChangeManyFiguresTest()
    {
        const BYTE colours[] = {display_colors::kRed, display_colors::kBlue, display_colors::kGreen,
                                display_colors::kYellow};
        for (int i = 0; i < 300; ++i) {
            const double x = 20 + (i % 20) * 38.0 + (i / 20 % 2) * 15;
            const double y = 20 + (i / 20) * 36.0;
            m_Boxes.push_back(&m_Window.AddRectangle({x, y}, {50, 40}, colours[i % 4]));
        }
        m_Window.Paint();
    }

    void MoveBox(std::size_t index, CDPoint offset)
    {
        CDrawContext& context = m_Window.Context();
        m_Window.Root().SetContext(&context);
        context.BeginChange();
        m_Boxes[index]->MoveByUndoable(offset, nullptr);
        context.EndChange();
        m_Window.view.CommitChange();
    }

    DisplayWindow m_Window{kClientWidth, kClientHeight, 1000, 750};
    std::vector<CProbeGeometryFigure*> m_Boxes;
};

TEST_F(ViewChangeManyFiguresTest, CommittedChangesLookLikeAWholeRepaint)
{
    struct Move {
        std::size_t box;
        CDPoint offset;
    };
    const std::vector<Move> moves{
        {0, {30, 25}},       // onto later boxes, which stay on top of it
        {45, {-40, -30}},    // under earlier boxes' neighbours
        {299, {-500, -400}}, // the topmost box far over the others
        {120, {2000, 0}},    // off the page and out of the grid's first extent
        {120, {-1990, 5}},   // back again
        {0, {-30, -25}},     // home
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.box);
        MoveBox(move.box, move.offset);
        const std::vector<COLORREF> changed = m_Window.Pixels();
        m_Window.Paint();
        ASSERT_EQ(changed, m_Window.Pixels());
    }
}

} // namespace
