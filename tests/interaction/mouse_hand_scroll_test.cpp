/*
 * Checks hand scrolling and the painting of exposed strips in a 400 x 300 window. Two tests paint
 * one strip through PaintExposedStrip and read the window's pixels back. The others move the
 * pointer, either by setting the two device points and calling ScrollByHand or by sending press,
 * move and release, and compare the bar positions with those read beforehand.
 */
#include "platform/controls/scroll_bar.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// The right and bottom edges do not belong to the rectangle, so the column x == page.right counts
// as outside.
bool Inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

TEST(MouseHandScroll, StripBesideThePageIsAppColour)
{
    // A small page: the window shows it whole, with space around it.
    DisplayWindow window(400, 300, 200, 150);
    const RECT page = window.view.GetPageRect();
    // The strip reaches to page.right + 15, so this keeps it within the 400 pixels that can be
    // read back.
    ASSERT_LT(page.right + 20, 400);
    // Starting 5 pixels past the edge skips the black line that lies at page.right.
    const RECT strip{page.right + 5, 10, page.right + 15, 200};
    window.view.PaintExposedStrip(strip);
    const COLORREF app = CSchematView::GetAppColor();
    for (int y = strip.top; y < strip.bottom; ++y)
        for (int x = strip.left; x < strip.right; ++x)
            ASSERT_EQ(window.view.GetWindowPixel(x, y), app) << x << "," << y;
}

TEST(MouseHandScroll, StripAcrossThePageEdge)
{
    DisplayWindow window(400, 300, 200, 150);
    window.document.SetPageColor(RGB(250, 250, 200));
    const RECT page = window.view.GetPageRect();
    // The strip takes rows top + 5 to top + 14; a page higher than 20 keeps them clear of its
    // lower edge, so only the right edge matters.
    ASSERT_GT(page.bottom - page.top, 20);
    // Of the 20 columns, ten lie on the page, one is the edge line and nine are beyond it.
    const RECT strip{page.right - 10, page.top + 5, page.right + 10, page.top + 15};
    window.view.PaintExposedStrip(strip);
    const COLORREF app = CSchematView::GetAppColor();
    for (int y = strip.top; y < strip.bottom; ++y) {
        for (int x = strip.left; x < strip.right; ++x) {
            // The edge column has to be asked first: Inside rejects it, so it would otherwise be
            // expected in the app colour.
            const COLORREF expected =
                x == page.right ? kBlack : (Inside(page, x, y) ? RGB(250, 250, 200) : app);
            ASSERT_EQ(window.view.GetWindowPixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(MouseHandScroll, TheDrawingMovesWithThePointerUntilTheRangeEnds)
{
    DisplayWindow window(400, 300, 2000, 1500);
    window.view.m_bFreeScroll = 0;
    CScrollBar& horizontal = window.Bar(SB_HORZ);
    CScrollBar& vertical = window.Bar(SB_VERT);
    // Both bars must be in use, since a disabled one keeps its position.
    ASSERT_TRUE(window.view.GetUsableBar(SB_HORZ) && window.view.GetUsableBar(SB_VERT));
    const int x = horizontal.GetScrollPos();
    const int y = vertical.GetScrollPos();
    const CDPoint origin = window.Context().GetOrigin();
    // The pointer moved by (-40, -30): the drawing follows, the positions grow.
    window.view.m_ptPrevMouseDevice = POINT{200, 150};
    window.view.m_ptMouseDevice = POINT{160, 120};
    window.view.ScrollByHand(CDPoint());
    EXPECT_EQ(horizontal.GetScrollPos(), x + 40);
    EXPECT_EQ(vertical.GetScrollPos(), y + 30);
    EXPECT_EQ(window.Context().GetOrigin().x, origin.x - 40);
    EXPECT_EQ(window.Context().GetOrigin().y, origin.y - 30);

    // At the end of the ranges nothing more moves.
    const int limitX = horizontal.GetScrollLimit();
    const int limitY = vertical.GetScrollLimit();
    // The origin is read after this jump, so the last checks see only what the second ScrollByHand
    // does.
    window.view.ScrollToPosition(limitX, limitY, FALSE);
    const CDPoint atEnd = window.Context().GetOrigin();
    window.view.ScrollByHand(CDPoint());
    EXPECT_EQ(horizontal.GetScrollPos(), limitX);
    EXPECT_EQ(vertical.GetScrollPos(), limitY);
    EXPECT_EQ(window.Context().GetOrigin().x, atEnd.x);
}

TEST(MouseHandScroll, OnlyVerticallyWithTheHorizontalBarDisabled)
{
    DisplayWindow window(400, 300, 2000, 1500);
    CScrollBar& horizontal = window.Bar(SB_HORZ);
    CScrollBar& vertical = window.Bar(SB_VERT);
    horizontal.EnableWindow(FALSE);
    const int x = horizontal.GetScrollPos();
    const int y = vertical.GetScrollPos();
    window.view.m_ptPrevMouseDevice = POINT{200, 150};
    window.view.m_ptMouseDevice = POINT{160, 120};
    window.view.ScrollByHand(CDPoint());
    EXPECT_EQ(horizontal.GetScrollPos(), x);
    EXPECT_EQ(vertical.GetScrollPos(), y + 30);
}

TEST(MouseHandScroll, ADragWithSpaceHeldMovesThePageByThePointersWholeMove)
{
    // The page follows the pointer, so the document point under it does not change from one
    // move to the next; every move still scrolls by its own step.
    DisplayWindow window(400, 300, 2000, 1500);
    window.view.m_bFreeScroll = 0;
    CScrollBar& horizontal = window.Bar(SB_HORZ);
    CScrollBar& vertical = window.Bar(SB_VERT);
    ASSERT_TRUE(window.view.GetUsableBar(SB_HORZ) && window.view.GetUsableBar(SB_VERT));
    const int x = horizontal.GetScrollPos();
    const int y = vertical.GetScrollPos();
    window.view.m_dRulerStepX = 10.0; // laid out
    // The key must be down before the press, because the press is what chooses DragScroll.
    RecordKeyState(VK_SPACE, true);
    window.view.OnLButtonDown(MK_LBUTTON, CPoint(200, 150));
    ASSERT_EQ(window.Context().GetDragAction(), DragScroll);
    // The integer division gives y offsets 3, 7, 11, 15, 18, 22, 26 and 30, so the steps are
    // uneven but add up to exactly (40, 30).
    for (int step = 1; step <= 8; ++step)
        window.view.OnMouseMove(MK_LBUTTON, CPoint(200 - 5 * step, 150 - 30 * step / 8));
    window.view.OnLButtonUp(0, CPoint(160, 120));
    RecordKeyState(VK_SPACE, false);
    EXPECT_EQ(horizontal.GetScrollPos(), x + 40);
    EXPECT_EQ(vertical.GetScrollPos(), y + 30);
}
