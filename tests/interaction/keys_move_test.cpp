// Arrow-key moves of the selection: pixel and grid steps with the first step on the lattice, one
// undo step per held key, the keys that end a move, the glued connector that follows, and the
// scroll that keeps the leading edge in view.

#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "interaction/keys_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using keys_test::HeldKey;

TEST(KeyMove, HeldRightKeyGoesToTheLatticeThenByStepsAndUndoesInOneStep)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({1.3, 500}, {100, 200}, display_colors::kRed);
    ASSERT_NEAR(KeyWindow::Bounds(box).right, 101.3, 1e-9);
    ASSERT_NEAR(window.view.GetKeyStep(2).x, 2.5, 1e-9); // one pixel
    const FigureCells before = FigureCells::Of(box);
    window.Select({&box});

    window.Down(VK_RIGHT);
    EXPECT_NEAR(KeyWindow::Bounds(box).right, 102.5, 1e-9);
    for (double expected : {105.0, 107.5, 110.0}) {
        window.Down(VK_RIGHT, true);
        EXPECT_NEAR(KeyWindow::Bounds(box).right, expected, 1e-9);
    }
    EXPECT_NEAR(box.OriginY.GetValue(), 500.0, 1e-9); // only the axis of travel
    EXPECT_EQ(window.Steps(), 0);                     // the step stays open while the key is held
    window.Up(VK_RIGHT);
    EXPECT_EQ(window.Steps(), 1);
    EXPECT_EQ(window.view.m_nKeyMode, 0);
    EXPECT_TRUE(window.view.m_KeyMoveList.empty());

    window.document.Undo();
    ExpectSameCells(FigureCells::Of(box), before, "after undo");
    EXPECT_FALSE(window.document.CanUndo());
}

// The first step goes to the next lattice point beyond the leading edge in the direction of
// travel; an edge on a lattice point, or less than half a unit short of one, goes a step further.
TEST(KeyMove, FirstStepLandsOnTheNextLatticePointBeyondTheEdge)
{
    const struct {
        double left; // the box's left edge (its width is 100)
        int key;
        double edge; // the leading edge after the first step
    } cases[] = {
        {0.0, VK_RIGHT, 102.5},  // right edge 100 on the lattice: a full step
        {2.3, VK_RIGHT, 105.0},  // 102.3: 0.2 short of 102.5, on to 105
        {1.0, VK_RIGHT, 102.5},  // 101: 1.5 short of 102.5
        {100.0, VK_LEFT, 97.5},  // left edge 100 on the lattice: a full step
        {101.3, VK_LEFT, 100.0}, // 101.3 down to 100
        {100.2, VK_LEFT, 97.5},  // 0.2 above 100, on to 97.5
    };
    for (const auto& c : cases) {
        KeyWindow window;
        CFigure& box = window.AddRectangle({c.left, 500}, {100, 200}, display_colors::kRed);
        window.Select({&box});
        window.Down(c.key);
        const CDRect bounds = KeyWindow::Bounds(box);
        EXPECT_NEAR(c.key == VK_RIGHT ? bounds.right : bounds.left, c.edge, 1e-9)
            << "left edge " << c.left;
        window.Up(c.key);
    }
}

TEST(KeyMove, UpDownMoveVerticallyTowardsSmallerAndLargerY)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({500, 400}, {100, 200}, display_colors::kRed);
    window.Select({&box});
    window.Hold(VK_DOWN, 2); // bottom 600 on the lattice: 602.5, 605
    EXPECT_NEAR(KeyWindow::Bounds(box).bottom, 605.0, 1e-9);
    window.Hold(VK_UP, 1); // top 405 on the lattice: 402.5
    EXPECT_NEAR(KeyWindow::Bounds(box).top, 402.5, 1e-9);
    EXPECT_NEAR(box.OriginX.GetValue(), 500.0, 1e-9);
    EXPECT_EQ(window.Steps(), 2);
}

// Another key pressed while an arrow is held ends the move as one step and moves nothing; the
// next press of it starts a new move.
TEST(KeyMove, AnotherKeyEndsTheMoveAndMovesNothing)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({100, 500}, {100, 200}, display_colors::kRed);
    window.Select({&box});
    window.Down(VK_RIGHT);
    window.Down(VK_RIGHT, true);
    const FigureCells moved = FigureCells::Of(box);

    window.Down(VK_UP); // while Right is held
    EXPECT_EQ(window.Steps(), 1);
    ExpectSameCells(FigureCells::Of(box), moved, "the ending key");
    window.Down(VK_UP, true); // its repeat starts a move upwards
    EXPECT_EQ(window.view.m_nKeyMode, CSchematView::KeyMoveFigures);
    EXPECT_EQ(window.view.m_nKeyDirection, 1);
    EXPECT_NEAR(KeyWindow::Bounds(box).top, 497.5, 1e-9);
    window.Up(VK_RIGHT); // the release of any key ends it
    EXPECT_EQ(window.Steps(), 2);
    window.Up(VK_UP);
    EXPECT_EQ(window.Steps(), 2);

    // Shift pressed mid-move ends it and moves nothing; Right with Shift then moves by the grid.
    window.SetGrid(20, 20, TRUE);
    window.Down(VK_RIGHT);
    const FigureCells beforeShift = FigureCells::Of(box);
    {
        HeldKey shift(VK_SHIFT);
        window.Down(VK_SHIFT);
        EXPECT_TRUE(window.view.m_bLeftShiftDown);
        EXPECT_EQ(window.Steps(), 3);
        ExpectSameCells(FigureCells::Of(box), beforeShift, "the Shift key-down");
        window.Down(VK_RIGHT);
        EXPECT_EQ(window.view.m_nKeyDirection, 2 + 4);
        // 20 pixels are 50 units a step: the right edge 207.5 goes to 250, then 300.
        EXPECT_NEAR(KeyWindow::Bounds(box).right, 250.0, 1e-9);
        window.Down(VK_RIGHT, true);
        EXPECT_NEAR(KeyWindow::Bounds(box).right, 300.0, 1e-9);
        window.Up(VK_SHIFT);
        EXPECT_FALSE(window.view.m_bLeftShiftDown);
    }
    EXPECT_EQ(window.Steps(), 4);
    window.Up(VK_RIGHT);
    EXPECT_EQ(window.Steps(), 4);
}

// Keys that start nothing: Ctrl with Up or Down, a key during a mouse drag, any key with nothing
// selected, and keys other than the arrows.
TEST(KeyMove, KeysThatOpenNoStep)
{
    enum class Case { CtrlUp, CtrlDown, DuringDrag, NothingSelected, OtherKey };
    for (Case c :
         {Case::CtrlUp, Case::CtrlDown, Case::DuringDrag, Case::NothingSelected, Case::OtherKey}) {
        KeyWindow window;
        CFigure& box = window.AddRectangle({100, 500}, {100, 200}, display_colors::kRed);
        if (c != Case::NothingSelected)
            window.Select({&box});
        const FigureCells before = FigureCells::Of(box);
        int key = VK_RIGHT;
        {
            std::optional<HeldKey> ctrl;
            if (c == Case::CtrlUp || c == Case::CtrlDown)
                ctrl.emplace(VK_CONTROL);
            if (c == Case::CtrlUp)
                key = VK_UP;
            if (c == Case::CtrlDown)
                key = VK_DOWN;
            if (c == Case::OtherKey)
                key = 'A';
            if (c == Case::DuringDrag)
                window.Context().SetDragAction(DragMove);
            window.Down(key);
            window.Down(key, true);
            EXPECT_EQ(window.view.m_nKeyMode, 0) << static_cast<int>(c);
            window.Up(key);
            window.Context().SetDragAction(DragNone);
        }
        EXPECT_EQ(window.Steps(), 0) << static_cast<int>(c);
        ExpectSameCells(FigureCells::Of(box), before, "unmoved");
    }
}

TEST(KeyMove, GridStepsComeNearTwentyPixels)
{
    const struct {
        double spacing;
        double step;
    } cases[] = {{7, 21}, {20, 20}, {23, 23}, {45, 22.5}, {130, 130.0 / 7}, {-45, 22.5}};
    for (const auto& c : cases)
        EXPECT_NEAR(CSchematView::KeyGridStepPixels(c.spacing), c.step, 1e-9) << c.spacing;

    // With Shift the grid step in each axis, converted to units, from the grid origin.
    KeyWindow window;
    window.SetGrid(45, 7, TRUE);
    window.view.m_ptGridOrigin = CDPoint(10, 0);
    CFigure& box = window.AddRectangle({100, 500}, {100, 200}, display_colors::kRed);
    window.Select({&box});
    const CDPoint step = window.view.GetKeyStep(4);
    EXPECT_NEAR(step.x, 22.5 * 2.5, 1e-9);
    EXPECT_NEAR(step.y, 21 * 2.5, 1e-9);
    HeldKey shift(VK_SHIFT);
    window.Down(VK_RIGHT); // right edge 200 to 10 + 4 x 56.25 = 235
    EXPECT_NEAR(KeyWindow::Bounds(box).right, 235.0, 1e-9);
    window.Down(VK_RIGHT, true);
    EXPECT_NEAR(KeyWindow::Bounds(box).right, 291.25, 1e-9);
    window.Up(VK_RIGHT);
}

TEST(KeyMove, ConnectorGluedToTwoMovedBoxesFollowsThem)
{
    KeyWindow window;
    CFigure& a = window.AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
    CFigure& b = window.AddRectangle({900, 100}, {200, 200}, display_colors::kRed);
    window.document.BeginEdit();
    window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
    window.document.CancelEdit();
    CFigure& line = *window.Root().GetChildren().back();
    ASSERT_EQ(line.GetBeginConnect(), &a);
    ASSERT_EQ(line.GetEndConnect(), &b);
    window.Select({&a, &b, &line});
    const FigureCells lineBefore = FigureCells::Of(line);

    window.Down(VK_DOWN); // bottoms at 300: a step of 2.5
    ASSERT_EQ(window.view.m_KeyMoveList.size(), 2U);
    for (CFigure* moved : window.view.m_KeyMoveList)
        EXPECT_NE(moved, &line);
    window.Down(VK_DOWN, true);
    window.Up(VK_DOWN);
    EXPECT_NEAR(line.BeginY().GetValue(), lineBefore.beginY + 5.0, 1e-9);
    EXPECT_NEAR(line.EndY().GetValue(), lineBefore.endY + 5.0, 1e-9);
    EXPECT_EQ(line.GetBeginConnect(), &a);
    EXPECT_EQ(line.GetEndConnect(), &b);

    // The records of the step share one list of the moved figures.
    const CEditStep* step = window.History().GetStep(window.History().GetCurrentIndex());
    ASSERT_NE(step, nullptr);
    std::vector<const PointListPayload*> moves;
    for (std::size_t i = 0; i < step->GetSize(); ++i)
        if (step->GetAt(i)->GetKind() == EditKind::MoveObject)
            moves.push_back(step->GetAt(i)->GetPayloadAs<PointListPayload>());
    ASSERT_EQ(moves.size(), 2U);
    ASSERT_NE(moves[0]->shared, nullptr);
    EXPECT_EQ(moves[0]->shared, moves[1]->shared);
    EXPECT_TRUE(moves[0]->figures.empty());

    window.document.Undo();
    ExpectSameCells(FigureCells::Of(line), lineBefore, "the connector after undo");
    EXPECT_NEAR(a.OriginY.GetValue(), 100.0, 1e-9);
    EXPECT_NEAR(b.OriginY.GetValue(), 100.0, 1e-9);
}

TEST(KeyMove, MovingPastTheRightEdgeScrollsTheEdgeTenPixelsInside)
{
    KeyWindow window;
    RECT client{};
    window.view.GetClientRect(&client);
    // The box's right edge one pixel inside the window's right edge.
    CDPoint edge(client.right - 1, 100);
    window.Context().DeviceToDocPoint(edge);
    CFigure& box = window.AddRectangle({edge.x - 100, 500}, {100, 100}, display_colors::kRed);
    window.Select({&box});
    const int before = window.view.GetScrollPosition(SB_HORZ);
    HeldKey shift(VK_SHIFT);
    window.SetGrid(20, 20, TRUE);
    window.Down(VK_RIGHT);
    window.Down(VK_RIGHT, true);
    window.Up(VK_RIGHT);
    EXPECT_GT(window.view.GetScrollPosition(SB_HORZ), before);
    const CDPoint device =
        window.Context().DocToDevicePointD(CDPoint(KeyWindow::Bounds(box).right, 500));
    EXPECT_NEAR(device.x, client.right - 10, 1.0);
}

// With the text tools only the first selected figure's text block moves.
TEST(KeyMove, TextToolMovesOnlyTheFirstFiguresTextBlock)
{
    for (int tool : {ToolText, ToolTextBox}) {
        KeyWindow window;
        CFigure& first = window.AddRectangle({100, 500}, {200, 100}, display_colors::kRed);
        CFigure& second = window.AddRectangle({500, 500}, {200, 100}, display_colors::kBlue);
        CTextBlock& block = KeyWindow::GiveTextBlock(first);
        CTextBlock& other = KeyWindow::GiveTextBlock(second);
        window.Select({&first, &second});
        window.Context().SetToolCode(tool);
        const double textX = block.GetTextOriginX();
        const double otherX = other.GetTextOriginX();
        const FigureCells firstBefore = FigureCells::Of(first);
        const FigureCells secondBefore = FigureCells::Of(second);

        window.Hold(VK_RIGHT, 3); // text box right edge 300: 302.5, 305, 307.5
        EXPECT_NEAR(block.GetTextOriginX(), textX + 7.5, 1e-9) << tool;
        EXPECT_NEAR(other.GetTextOriginX(), otherX, 1e-9);
        ExpectSameCells(FigureCells::Of(first), firstBefore, "the first figure");
        ExpectSameCells(FigureCells::Of(second), secondBefore, "the second figure");
        EXPECT_EQ(window.Steps(), 1);
        window.document.Undo();
        EXPECT_NEAR(block.GetTextOriginX(), textX, 1e-9) << tool;
    }
}

// The release of a key held while the focus goes elsewhere never reaches the view: the focus
// leaving ends the action as one step.
TEST(KeyMove, FocusLeavingEndsTheAction)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({100, 500}, {100, 200}, display_colors::kRed);
    window.Select({&box});
    window.Down(VK_RIGHT);
    window.Down(VK_SHIFT, false, key_data::kLeftShiftScanCode);
    window.Down(VK_RIGHT);
    window.view.OnKillFocus(nullptr);
    EXPECT_EQ(window.view.m_nKeyMode, 0);
    EXPECT_FALSE(window.view.m_bLeftShiftDown);
    EXPECT_EQ(window.Steps(), 2);
    window.document.Undo();
    window.document.Undo();
    EXPECT_NEAR(box.OriginX.GetValue(), 100.0, 1e-9);
}
