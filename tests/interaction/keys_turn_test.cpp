// Ctrl with Left or Right turns the selection (with the text tools the first figure's text
// block): the first step to a whole degree, then a degree (a tenth with Shift) per key-down, one
// undo step per held key.

#include "interaction/keys_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using keys_test::Degrees;
using keys_test::HeldKey;

// Each row starts a fresh rectangle at the given angle, sends one press and two repeats, and
// compares the angle after every key-down. A start of 12.7 gives 14 to the right and 12 to the
// left, which is 13 plus or minus one. With Shift the fraction stays: 12.7 goes straight to 12.8.
TEST(KeyTurn, CtrlArrowTurnsToWholeDegreesAndUndoesInOneStep)
{
    const struct {
        int key;
        bool shift;
        double start;
        double angles[3]; // after the press and two repeats
    } cases[] = {
        {VK_RIGHT, false, 12.7, {14, 15, 16}},     {VK_LEFT, false, 12.7, {12, 11, 10}},
        {VK_RIGHT, false, 13.0, {14, 15, 16}},     {VK_RIGHT, true, 12.7, {12.8, 12.9, 13.0}},
        {VK_LEFT, true, 12.7, {12.6, 12.5, 12.4}},
    };
    for (const auto& c : cases) {
        KeyWindow window;
        CFigure& box = window.AddTurnedRectangle({400, 400}, {200, 100}, c.start);
        window.Select({&box});
        const FigureCells before = FigureCells::Of(box);
        {
            HeldKey ctrl(VK_CONTROL);
            // Optional, so that a Shift pressed inside the if stays held until the block ends,
            // through all three key-downs.
            std::optional<HeldKey> shift;
            if (c.shift)
                shift.emplace(VK_SHIFT);
            for (int i = 0; i < 3; ++i) {
                // The second argument marks a repeat: false for the first key-down, true for the
                // next two, so the view sees one held key.
                window.Down(c.key, i > 0);
                EXPECT_NEAR(Degrees(box.Angle.GetValue()), c.angles[i], 1e-6)
                    << c.start << " press " << i;
            }
            // Read before the key goes up, while the rotation is still in progress.
            EXPECT_EQ(window.view.m_nKeyMode, CSchematView::KeyRotate);
            window.Up(c.key);
        }
        // Three key-downs make a single step, so one Undo has to bring back the cells as they were
        // before the press.
        EXPECT_EQ(window.Steps(), 1);
        window.document.Undo();
        ExpectSameCells(FigureCells::Of(box), before, "after undo");
    }
}

TEST(KeyTurn, TurnsAboutTheSelectionsPinCentre)
{
    KeyWindow window;
    CFigure& a = window.AddTurnedRectangle({200, 400}, {100, 100}, 0);
    CFigure& b = window.AddTurnedRectangle({600, 400}, {100, 100}, 0);
    window.Select({&a, &b});
    {
        HeldKey ctrl(VK_CONTROL);
        window.Down(VK_RIGHT); // 0 -> 1 degree about (400, 400), the mean of the pins
        window.Up(VK_RIGHT);
    }
    const double turn = keys_test::kPi / 180.0;
    // Both pins lie 200 from the centre. One degree takes a's x from 200 to 400 - 200 * cos(1°),
    // about 200.03, and moves its y by about 3.49.
    EXPECT_NEAR(a.OriginX.GetValue(), 400 - 200 * std::cos(turn), 1e-6);
    EXPECT_NEAR(b.OriginX.GetValue(), 400 + 200 * std::cos(turn), 1e-6);
    // The absolute value leaves the sense of the turn open; the sum of 800 below shows that the
    // two pins move to opposite sides of y = 400.
    EXPECT_NEAR(std::fabs(a.OriginY.GetValue() - 400), 200 * std::sin(turn), 1e-6);
    EXPECT_NEAR(a.OriginY.GetValue() + b.OriginY.GetValue(), 800, 1e-6);
    window.document.Undo();
    EXPECT_NEAR(a.OriginX.GetValue(), 200, 1e-6);
    EXPECT_NEAR(b.OriginY.GetValue(), 400, 1e-6);
}

TEST(KeyTurn, TextToolTurnsOnlyTheFirstFiguresTextBlock)
{
    KeyWindow window;
    CFigure& first = window.AddRectangle({100, 500}, {200, 100}, display_colors::kRed);
    CFigure& second = window.AddRectangle({500, 500}, {200, 100}, display_colors::kBlue);
    CTextBlock& block = KeyWindow::GiveTextBlock(first);
    CTextBlock& other = KeyWindow::GiveTextBlock(second);
    window.Select({&first, &second});
    window.Context().SetToolCode(ToolText);
    // Taken before the turn, so that a change to the figure's own cells is told apart from a
    // change to its text block.
    const FigureCells firstBefore = FigureCells::Of(first);
    {
        HeldKey ctrl(VK_CONTROL);
        window.Down(VK_RIGHT);
        EXPECT_NEAR(std::fabs(Degrees(block.GetTextAngle())), 1.0, 1e-6);
        window.Down(VK_RIGHT, true);
        EXPECT_NEAR(std::fabs(Degrees(block.GetTextAngle())), 2.0, 1e-6);
        window.Up(VK_RIGHT);
    }
    // The second figure is selected too, yet its text block has to stay at zero.
    EXPECT_NEAR(other.GetTextAngle(), 0.0, 1e-12);
    ExpectSameCells(FigureCells::Of(first), firstBefore, "the figure itself");
    EXPECT_EQ(window.Steps(), 1);
    window.document.Undo();
    EXPECT_NEAR(block.GetTextAngle(), 0.0, 1e-9);
}
