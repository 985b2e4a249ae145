/*
 * Checks how a drawing view scrolls: its bar ranges, steps and positions, the origin of the
 * drawing context and the pixels left on the window. A test opens a ViewWindow with a client size
 * in pixels and a page size in 0.1 mm, moves the view through scroll codes, the wheel, the timer
 * or direct calls, and reads the outcome back from the bars and the context. Where pixels matter,
 * they are compared with the same window's earlier image or with a second window that was scrolled
 * to the same place before its first paint.
 */
#include "core/numeric_conversion.h"
#include "figure/figure_fixtures.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "view/view_window_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct BarState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

// Returns a copy, so a test has to call this again after scrolling to see new numbers. The page is
// unsigned in SCROLLINFO and is cast so that it compares with plain int literals.
BarState StateOf(CScrollBar& bar)
{
    SCROLLINFO info;
    bar.GetScrollInfo(&info, SIF_ALL);
    return {info.nMin, info.nMax, static_cast<int>(info.nPage), info.nPos};
}

} // namespace

TEST(SchematViewScroll, PageSmallerThanTheWindowGetsEqualMarginsAndRangesFromZero)
{
    // 500 x 400 (0.1 mm) at 0.4 pixels per 0.1 mm: 200 x 160 pixels in a 400 x 300 client.
    ViewWindow window(400, 300, 500, 400);
    // Each margin is half of what the page leaves free: (400 - 200) / 2 = 100 across and (300 -
    // 160) / 2 = 70 down.
    const CDPoint& offset = window.Context().GetScrollOffset();
    EXPECT_EQ(offset.x, 100.0);
    EXPECT_EQ(offset.y, 70.0);
    EXPECT_EQ(window.view.GetTotalSize().cx, 400);
    EXPECT_EQ(window.view.GetTotalSize().cy, 300);

    const BarState horizontal = StateOf(window.Bar(SB_HORZ));
    const BarState vertical = StateOf(window.Bar(SB_VERT));
    EXPECT_EQ(horizontal.minimum, 0);
    EXPECT_EQ(horizontal.maximum, 400);
    EXPECT_EQ(horizontal.page, 400);
    EXPECT_EQ(vertical.minimum, 0);
    EXPECT_EQ(vertical.maximum, 300);
    EXPECT_EQ(vertical.page, 300);
    // Steps from the client grown by a pixel on each side: 402 x 302.
    EXPECT_EQ(window.view.GetPageStep().cx, 361);
    // The expected page steps are nine tenths of the grown client and the line steps one tenth,
    // fractions dropped: 361.8 gives 361 and 40.2 gives 40 across, 271.8 gives 271 and 30.2 gives
    // 30 down.
    EXPECT_EQ(window.view.GetLineStep().cx, 40);
    EXPECT_EQ(window.view.GetPageStep().cy, 271);
    EXPECT_EQ(window.view.GetLineStep().cy, 30);

    // The page starts at the scroll offset and spans its own pixels: 100 + 200 = 300 and 70 + 160
    // = 230.
    RECT page = window.view.GetPageRect();
    EXPECT_EQ(page, (RECT{100, 70, 300, 230}));
}

TEST(SchematViewScroll, FigureLeftOfThePageLowersTheMinimum)
{
    ViewWindow window(400, 300, 2000, 1500);
    CGroupFigure* root = window.document.GetDrawing().GetPage(0)->GetRoot();
    auto box = std::make_unique<CBoxFigure>();
    Place(*box, {.width = 100, .height = 100, .originX = -250, .originY = 100});
    root->AddChild(std::move(box));
    // The box pointer is empty after the move, so the figure is reached through the root, which
    // owns it now. Its bounds are updated before the root is asked for the combined ones.
    root->GetChildren().back()->UpdateBounds();
    CDPoint minimum;
    CDPoint maximum;
    ASSERT_TRUE(root->GetBounds(minimum, maximum));
    ASSERT_LT(minimum.x, 0.0);

    window.view.UpdateScrollPositions();
    // Taken from the measured bounds instead of the box's origin, and truncated toward zero. A
    // minimum of -250, for example, would give -100 pixels, and the total width would be 800 + 100
    // = 900.
    const int left = TruncateToInt(minimum.x * 0.4);
    const BarState horizontal = StateOf(window.Bar(SB_HORZ));
    EXPECT_EQ(horizontal.minimum, left);
    EXPECT_EQ(horizontal.maximum, 800);
    EXPECT_EQ(window.view.GetTotalSize().cx, 800 - left);
    // The position may now go below 0.
    window.view.OnScroll(SB_TOP | 0xFF00, 0);
    // The low byte of the code drives the horizontal bar and the high byte the vertical one; 0xFF
    // there matches no scroll code, so only the horizontal bar moves. The origin is the negated
    // position, hence positive here.
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), left);
    EXPECT_EQ(window.Context().GetOrigin().x, -left);
}

TEST(SchematViewScroll, ScrollCodesFollowTheTable)
{
    // 2000 x 1500 gives 800 x 600 pixels: horizontal range 0..800, page 400, limit 401.
    struct Case {
        const char* name;
        int start;
        UINT code;
        int expected;
    };
    // The limit is the last position at which a full bar page still fits: 800 - 400 + 1 = 401. A
    // step that starts below it is cut there, as 390 + 40 gives 401, while one that starts on it
    // goes the whole way, 401 + 40 = 441. Page steps are 361, so 380 - 361 = 19.
    const Case cases[] = {
        {"line down", 100, SB_LINEDOWN, 140},
        {"line down stops at the limit", 390, SB_LINEDOWN, 401},
        {"line down beyond the limit moves a whole line", 401, SB_LINEDOWN, 441},
        {"line up stops at the minimum", 20, SB_LINEUP, 0},
        {"page down", 0, SB_PAGEDOWN, 361},
        {"page down stops at the limit", 100, SB_PAGEDOWN, 401},
        {"page up", 380, SB_PAGEUP, 19},
        {"top", 250, SB_TOP, 0},
        {"bottom scrolls to the maximum", 0, SB_BOTTOM, 800},
        {"thumb position leaves it", 250, SB_THUMBPOSITION, 250},
        {"end scroll leaves it", 250, SB_ENDSCROLL, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, because scrolling past the limit changes the ranges and would
        // carry over into the next row.
        ViewWindow window(400, 300, 2000, 1500);
        window.view.ScrollToPosition(c.start, 0, FALSE);
        // Confirms the starting point first, since a start that was cut short would make the
        // expected value meaningless.
        ASSERT_EQ(window.Bar(SB_HORZ).GetScrollPos(), c.start);
        const double originBefore = window.Context().GetOrigin().x;
        window.view.OnScroll(c.code | 0xFF00, 0);
        EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), c.expected);
        // The origin moves against the position by the same number of pixels: from 100 to 140 it
        // drops by 40.
        EXPECT_EQ(window.Context().GetOrigin().x, originBefore - (c.expected - c.start));
        EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), 0);
    }
}

TEST(SchematViewScroll, FreeScrollingWidensTheRange)
{
    ViewWindow window(400, 300, 2000, 1500);
    window.view.OnScroll(SB_BOTTOM | 0xFF00, 0);
    const BarState horizontal = StateOf(window.Bar(SB_HORZ));
    EXPECT_EQ(horizontal.position, 800);
    // The maximum grows by the distance past the old limit: 800 - 401 = 399, which makes 1199. The
    // total width follows it because the minimum is still 0.
    EXPECT_EQ(horizontal.maximum, 800 + (800 - 401));
    EXPECT_EQ(window.view.GetTotalSize().cx, 800 + (800 - 401));
    // Keeps going a whole line at a time.
    window.view.OnScroll(SB_LINEDOWN | 0xFF00, 0);
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 840);

    // Without free scrolling the request stops at the limit.
    ViewWindow fixed(400, 300, 2000, 1500);
    // Cleared before any scrolling, so the ranges are still the original ones and the limit is
    // 401.
    fixed.view.m_bFreeScroll = 0;
    EXPECT_TRUE(fixed.view.ScrollBy(1000, 0));
    EXPECT_EQ(fixed.Bar(SB_HORZ).GetScrollPos(), 401);
    // Already at the limit, so nothing moves and the call reports FALSE.
    EXPECT_FALSE(fixed.view.ScrollBy(10, 0));
}

TEST(SchematViewScroll, EndScrollFitsTheRangesAroundThePosition)
{
    ViewWindow window(400, 300, 2000, 1500);
    window.view.OnScroll(SB_BOTTOM | 0xFF00, 0);
    window.view.OnScroll(SB_ENDSCROLL | 0xFF00, 0);
    const BarState horizontal = StateOf(window.Bar(SB_HORZ));
    EXPECT_EQ(horizontal.minimum, 0);
    // The smallest maximum that still lets the bar rest at 800 with a page of 400: 1199 - 400 + 1
    // = 800.
    EXPECT_EQ(horizontal.maximum, 800 + 400 - 1);
    EXPECT_EQ(horizontal.position, 800);
    EXPECT_EQ(window.view.GetTotalSize().cx, 1199);
}

TEST(SchematViewScroll, WheelScrollsLinesPerNotchCappedAtAPage)
{
    // The table counts on three lines per notch; with another setting its numbers would not hold.
    ASSERT_EQ(GetMouseScrollLines(), 3u);
    struct Case {
        const char* name;
        UINT flags;
        short delta;
        int expected; // vertical position from 300
    };
    // Vertical line step 30, page step 271.
    const Case cases[] = {
        {"one notch down: three lines", 0, -120, 390},
        {"one notch up", 0, 120, 210},
        {"a third of a notch up is one page", 0, 40, 300 - 271},
        {"a fast turn scrolls a page at most", 0, -1200, 571},
        {"with Shift nothing", MK_SHIFT, -120, 300},
        {"with Ctrl nothing", MK_CONTROL, -120, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A page 3000 high is 1200 pixels, so the vertical limit is 1200 - 300 + 1 = 901. The fast
        // turn therefore ends at 300 + 271 = 571 because of the cap on the step, not because of
        // the range.
        ViewWindow window(400, 300, 2000, 3000);
        window.view.ScrollToPosition(0, 300, FALSE);
        const BOOL handled = window.view.OnMouseWheel(c.flags, c.delta, CPoint(10, 10));
        // With Shift or Ctrl held the view leaves the message unhandled and the position stays at
        // 300.
        EXPECT_EQ(handled, c.flags == 0 ? TRUE : FALSE);
        EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), c.expected);
        EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 0);
        EXPECT_EQ(window.Context().GetOrigin().y, -c.expected);
    }
}

TEST(SchematViewScroll, ScrollMessageRightAfterActivationIsIgnored)
{
    ViewWindow window(400, 300, 2000, 1500);
    // The flag swallows one scroll message and is cleared by it, so the second line down moves the
    // bar by its 30 pixels.
    window.view.m_bSkipScroll = 1;
    window.Bar(SB_VERT).SendScrollCode(SB_LINEDOWN);
    EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), 0);
    EXPECT_EQ(window.view.m_bSkipScroll, 0);
    window.Bar(SB_VERT).SendScrollCode(SB_LINEDOWN);
    EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), 30);
    // Thumb tracking takes the bar's 32-bit track position.
    window.Bar(SB_HORZ).SendScrollCode(SB_THUMBTRACK, 250);
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 250);
}

TEST(SchematViewScroll, UnchangedOriginRepaintsNothing)
{
    ViewWindow window(400, 300, 2000, 1500);
    window.Paint();
    const std::vector<COLORREF> before = window.Pixels();
    EXPECT_FALSE(window.view.ScrollBy(0, 0));
    // The same code in both bytes addresses both bars. Thumb position leaves each where it is, so
    // the origin does not change and no area may be marked for painting.
    window.view.OnScroll(SB_THUMBPOSITION | (SB_THUMBPOSITION << 8), 0);
    RECT update;
    EXPECT_FALSE(window.view.GetUpdateRect(&update));
    EXPECT_EQ(window.Pixels(), before);
}

TEST(SchematViewScroll, ScrollingShowsWhatAFullPaintShows)
{
    ViewWindow window(400, 300, 2000, 1500);
    ViewWindow reference(400, 300, 2000, 1500);
    window.Paint();
    // Both bars step one line, to 40 and 30. The window is not painted again afterwards, so the
    // scroll itself has to bring the pixels up to date.
    window.view.OnScroll(SB_LINEDOWN | (SB_LINEDOWN << 8), 0);
    reference.view.ScrollToPosition(40, 30, FALSE);
    reference.Paint();
    EXPECT_EQ(window.Pixels(), reference.Pixels());
}

namespace {

/// The rubber band as the drag feedback draws it: a white XOR outline.
void DrawOutline(CSchematView& view, CDRect outline)
{
    CClientDC dc(&view);
    CPen white;
    white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    CPen* oldPen = dc.SelectObject(&white);
    // The empty brush keeps the inside untouched; a filled rectangle would be XORed over its whole
    // area.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.SetROP2(R2_XORPEN);
    const RECT device = view.GetContext()->DocToDeviceRect(outline);
    dc.Rectangle(&device);
    dc.SelectObject(oldBrush);
    // The pen is declared after the DC and is destroyed before it, so it must be selected out
    // first.
    dc.SelectObject(oldPen);
}

} // namespace

TEST(SchematViewScroll, EdgeAutoScrollStepsOncePerTickAndKeepsTheOutlineWhole)
{
    ViewWindow window(400, 300, 2000, 1500);
    ViewWindow reference(400, 300, 2000, 1500);
    CSchematView& view = window.view;
    const CDRect outline(100, 100, 1200, 300); // reaches past the right edge
    // The press and current points are the outline's two corners, in document units. At 0.4 the
    // right side lies at 480 pixels, beyond the 400 pixel client, and it is still outside after a
    // step of 40.
    window.Context().SetDragAction(31);
    view.m_ptPress = CDPoint(100, 100);
    view.m_ptCurrent = CDPoint(1200, 300);
    view.SetLastMousePoint(CPoint(395, 150)); // within 10 pixels of the right edge
    view.SetCapture();
    view.StartScrollTimer();
    ASSERT_TRUE(view.HasTimer(CSchematView::kAutoScrollTimer));
    EXPECT_EQ(view.GetTimerElapse(CSchematView::kAutoScrollTimer), 150u);
    window.Paint();
    DrawOutline(view, outline);

    ASSERT_TRUE(view.FireTimer(CSchematView::kAutoScrollTimer));
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 40);
    // The mouse is at mid-height, far from the top and bottom edges, so only the horizontal bar
    // steps.
    EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), 0);

    // What a full paint at the new position with the outline drawn on it shows.
    reference.view.ScrollToPosition(40, 0, FALSE);
    reference.Paint();
    DrawOutline(reference.view, outline);
    // Equality needs the old outline gone and the new one complete, also in the strip that the
    // scroll brought into view.
    EXPECT_EQ(window.Pixels(), reference.Pixels());

    ASSERT_TRUE(view.FireTimer(CSchematView::kAutoScrollTimer));
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 80);

    // Away from the edges a tick does nothing.
    view.SetLastMousePoint(CPoint(200, 150));
    ASSERT_TRUE(view.FireTimer(CSchematView::kAutoScrollTimer));
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 80);

    // Once the mouse is released outside a move, the next tick stops the timer.
    CWnd::ReleaseCapture();
    window.Context().SetDragAction(0);
    ASSERT_TRUE(view.FireTimer(CSchematView::kAutoScrollTimer));
    EXPECT_FALSE(view.HasTimer(CSchematView::kAutoScrollTimer));
    // The tick that stops the timer still counts as fired; only after it is there no timer left to
    // fire.
    EXPECT_FALSE(view.FireTimer(CSchematView::kAutoScrollTimer));
}

TEST(SchematViewScroll, PanByScrollsWithinTheRangeOnly)
{
    ViewWindow window(400, 300, 2000, 1500);
    window.view.PanBy(1000, 50);
    // Panning stops at 401 even though free scrolling is on, and the flag is still set afterwards.
    // The vertical move of 50 fits below its own limit of 600 - 300 + 1 = 301.
    EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 401);
    EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), 50);
    EXPECT_EQ(window.view.m_bFreeScroll, 1);
    EXPECT_EQ(window.view.GetPictureOrigin().x, window.Context().GetOrigin().x);
}
