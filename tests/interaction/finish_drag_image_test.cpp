/*
 * Exercises RenderDragImage, which makes the picture shown while figures are dragged. No mouse
 * messages are played: a test fills in the drag action and the target or move list by hand, calls
 * the method, and reads the picture's size, origin and pointer from the view. Figures put into a
 * move carry its track mode, so the tests set it back to -1 before the window goes.
 */
#include "figure/figure_records.h"
#include "figures/guide_figure.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Puts the figures into the view's move list in the move's track mode.
void Move(FinishWindow& window, std::initializer_list<CFigure*> figures, int mode = 3)
{
    // Any earlier list is dropped. A figure meant to be in the list without the track mode has to
    // be pushed after this call.
    window.view.m_MoveList.clear();
    for (CFigure* f : figures) {
        auto snapshot = std::make_unique<PlacementSnapshot>();
        snapshot->figure = f;
        f->SetTrackMode(mode);
        window.view.m_MoveList.push_back(std::move(snapshot));
    }
    window.Context().SetDragAction(DragMove);
}

} // namespace

TEST(FinishDragImage, NoPictureForAnEmptyTextBlock)
{
    FinishWindow window;
    CFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    window.view.m_pTarget = &box;
    window.Context().SetDragAction(DragTextBlock);
    EXPECT_FALSE(window.view.RenderDragImage());
    EXPECT_EQ(window.view.m_pDragImage, nullptr);
    window.view.m_pTarget = nullptr;
}

// 2,000 x 1,000 pixels or more give no picture; one pixel less across gives one.
TEST(FinishDragImage, PicturesOfTwoMillionPixelsAreNotMade)
{
    for (double across : {1999.2, 1998.2}) {
        FinishWindow window;
        const double perUnit = window.Context().DocToDeviceX(1.0);
        // Dividing by pixels per unit makes the box 1999.2 or 1998.2 pixels wide and 999.2 high.
        // Rounded and with one added, that is 2000 or 1999 by 1000.
        CFigure& box = window.AddRectangle({0, 0}, {across / perUnit, 999.2 / perUnit}, 2);
        Move(window, {&box});
        const BOOL made = window.view.RenderDragImage();
        // The size is set even when no picture is made, so it is checked in both cases.
        EXPECT_EQ(window.view.m_cyDragImage, 1000);
        EXPECT_EQ(window.view.m_cxDragImage, across > 1999 ? 2000 : 1999);
        EXPECT_EQ(made != FALSE, across < 1999);
        box.SetTrackMode(-1);
    }
}

// Guides and figures moved along without tracking are left out; every figure is back in place
// and in the move's track mode afterwards.
TEST(FinishDragImage, GuidesAndUntrackedFiguresAreLeftOutAndEverythingGoesBack)
{
    FinishWindow window;
    CFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
    CFigure& untracked = window.AddRectangle({900, 900}, {200, 100}, display_colors::kBlue);
    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 1200), TRUE);
    CFigure* g = guide.get();
    window.Root().AddChild(std::move(guide));
    g->SetContext(&window.Context());
    g->UpdateBounds();
    Move(window, {&box, g});
    // Pushed by hand instead of through Move, so this figure never gets track mode 3.
    auto snapshot = std::make_unique<PlacementSnapshot>();
    snapshot->figure = &untracked;
    window.view.m_MoveList.push_back(std::move(snapshot));
    // The offset is not zero, so the checks below would show it if it stayed in the origin or the
    // cells.
    window.view.m_ptMoveOffset = CDPoint(50, 40);
    const FigureCells before = FigureCells::Of(box);
    ASSERT_TRUE(window.view.RenderDragImage());
    ASSERT_NE(window.view.m_pDragImage, nullptr);
    // The picture covers the tracked box only.
    ExpectNear(window.view.m_ptDragImageOrigin, box.GetBoundsMin(), 1e-9);
    const double perUnit = window.Context().DocToDeviceX(1.0);
    EXPECT_EQ(window.view.m_cxDragImage, static_cast<int>(200 * perUnit + 0.5) + 1);
    ExpectSameCells(FigureCells::Of(box), before, "box");
    EXPECT_EQ(box.GetTrackMode(), 3);
    EXPECT_EQ(g->GetTrackMode(), 3);
    EXPECT_EQ(box.GetContext(), &window.Context());
    box.SetTrackMode(-1);
    g->SetTrackMode(-1);
}
