/*
 * Exercises middle-button panning: a press opens a small window centred on the pointer, which
 * captures the mouse and scrolls its owner on a timer until some event ends it. Panning is
 * possible along an axis only while that axis's scroll bar is enabled. At most one pan is active,
 * reached through GetActive, so each case ends its own before the next begins. The pointer is
 * shifted by half the window's size at the start and shifted back at the end. The last test moves
 * the pointer on a real X server by running this same program again.
 */
#include "platform/framework/popup_window.h"
#include "support/x_screen.h"
#include "view/auto_scroll_wnd.h"
#include "view/view_window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

/// A view larger than its page in both directions, scrolled away from the edges; the cursor
/// put at (200, 150) on the screen (the view's client origin is the screen's origin).
struct PanningWindow {
    // Disabling a scroll bar is how a case takes an axis away. Scrolling to (200, 300) first
    // leaves room to pan both ways.
    PanningWindow(bool horizontal = true, bool vertical = true)
    {
        window.view.ScrollToPosition(200, 300, TRUE);
        if (!horizontal)
            window.Bar(SB_HORZ).EnableWindow(FALSE);
        if (!vertical)
            window.Bar(SB_VERT).EnableWindow(FALSE);
        SetCursorPos(200, 150);
    }
    // Runs before the members are destroyed, so calls put off by the pan still find the view
    // window alive.
    ~PanningWindow() { RunDeferredCalls(); }

    POINT Position()
    {
        return POINT{window.Bar(SB_HORZ).GetScrollPos(), window.Bar(SB_VERT).GetScrollPos()};
    }

    ViewWindow window{400, 300, 2100, 2970};
};

POINT CursorPos()
{
    POINT point{};
    GetCursorPos(&point);
    return point;
}

} // namespace

// With both bars disabled, neither the press nor a direct start creates a window, and the pointer
// must stay where it was.
TEST(PanningWindow, StartsOnlyWithAnAxisToPan)
{
    PanningWindow panning(false, false);
    panning.window.view.OnMButtonDown(MK_MBUTTON, CPoint(200, 150));
    EXPECT_EQ(CAutoScrollWnd::GetActive(), nullptr);
    EXPECT_FALSE(CAutoScrollWnd::StartAutoScroll(&panning.window.view, FALSE, FALSE));
    EXPECT_EQ(CursorPos(), (POINT{200, 150}));
}

TEST(PanningWindow, StartsCentredOnThePressWithThePictureOfItsAxes)
{
    const struct {
        bool horizontal;
        bool vertical;
        int pictureOffset;
        UINT resting;
    } cases[] = {{true, true, 0, 398}, {true, false, 26, 396}, {false, true, 52, 397}};
    for (const auto& c : cases) {
        PanningWindow panning(c.horizontal, c.vertical);
        panning.window.view.OnMButtonDown(MK_MBUTTON, CPoint(200, 150));
        CAutoScrollWnd* pan = CAutoScrollWnd::GetActive();
        ASSERT_NE(pan, nullptr);
        EXPECT_EQ(pan->GetPictureOffset(), c.pictureOffset);
        EXPECT_EQ(GetCursor(), c.resting);
        // The window is 30 by 30 and centred on the press, so its corner is 15 less each way:
        // (200, 150) becomes (185, 135). The pointer is moved to that corner, which is the origin
        // the distances are measured from.
        EXPECT_EQ(CursorPos(), (POINT{185, 135}));
        EXPECT_EQ(pan->GetOrigin(), (POINT{185, 135}));
        RECT rect;
        pan->GetWindowRect(&rect);
        EXPECT_EQ(rect, (RECT{185, 135, 215, 165}));
        EXPECT_TRUE(HasWindowRegion(pan));
        EXPECT_EQ(CWnd::GetCapture(), pan);
        EXPECT_EQ(pan->GetTimerElapse(CAutoScrollWnd::kTimerId), 10u);
        // Ends the pan, so the next case doesn't meet an active one.
        pan->OnMButtonUp(0, CPoint(0, 0));
    }
}

// The step is the distance divided by 8 and cut towards zero: 7 gives 0, 9 gives 1, -9 gives -1
// and -20 gives -2. Within 8 pixels the pointer keeps its resting shape, and a distance along a
// disabled axis changes neither the position nor the shape.
TEST(PanningWindow, TicksScrollAnEighthOfTheDistance)
{
    const struct {
        bool horizontal;
        bool vertical;
        POINT offset; // of the cursor from the origin point
        POINT moved;  // of the scroll position per tick
        UINT cursor;
    } cases[] = {
        {true, true, {4, -4}, {0, 0}, 398},    {true, true, {7, 0}, {0, 0}, 398},
        {true, true, {16, 0}, {2, 0}, 388},    {true, true, {0, -8}, {0, -1}, 390},
        {true, true, {-20, 30}, {-2, 3}, 393}, {true, true, {9, 9}, {1, 1}, 394},
        {true, true, {-9, -9}, {-1, -1}, 392}, {true, true, {9, -9}, {1, -1}, 395},
        {true, true, {-16, 0}, {-2, 0}, 389},  {true, true, {0, 16}, {0, 2}, 391},
        {true, false, {0, 40}, {0, 0}, 396},   {true, false, {24, 40}, {3, 0}, 388},
        {false, true, {24, 40}, {0, 5}, 391},
    };
    for (const auto& c : cases) {
        PanningWindow panning(c.horizontal, c.vertical);
        // The vertical flag comes before the horizontal one, the reverse of the fixture's
        // constructor.
        ASSERT_TRUE(
            CAutoScrollWnd::StartAutoScroll(&panning.window.view, c.vertical, c.horizontal));
        CAutoScrollWnd* pan = CAutoScrollWnd::GetActive();
        SetCursorPos(185 + c.offset.x, 135 + c.offset.y);
        const POINT before = panning.Position();
        for (int tick = 1; tick <= 3; ++tick) {
            ASSERT_TRUE(pan->FireTimer(CAutoScrollWnd::kTimerId));
            const POINT now = panning.Position();
            // Compared with the position before the first tick, so the step must stay the same
            // while the pointer rests.
            EXPECT_EQ(now.x - before.x, tick * (c.horizontal ? c.moved.x : 0))
                << c.offset.x << "," << c.offset.y;
            EXPECT_EQ(now.y - before.y, tick * (c.vertical ? c.moved.y : 0))
                << c.offset.x << "," << c.offset.y;
        }
        EXPECT_EQ(GetCursor(), c.cursor) << c.offset.x << "," << c.offset.y;
        pan->OnMButtonUp(0, CPoint(0, 0));
    }
}

TEST(PanningWindow, NeverPastTheScrollRanges)
{
    PanningWindow panning;
    ASSERT_TRUE(CAutoScrollWnd::StartAutoScroll(&panning.window.view, TRUE, TRUE));
    CAutoScrollWnd* pan = CAutoScrollWnd::GetActive();
    // A distance of 800 asks for 100 per tick, or 10000 over the loop, so both axes run into their
    // ends.
    SetCursorPos(185 + 800, 135 - 800);
    for (int tick = 0; tick < 100; ++tick)
        pan->FireTimer(CAutoScrollWnd::kTimerId);
    CScrollBar& horizontal = panning.window.Bar(SB_HORZ);
    CScrollBar& vertical = panning.window.Bar(SB_VERT);
    int minimum = 0;
    int maximum = 0;
    vertical.GetScrollRange(&minimum, &maximum);
    EXPECT_EQ(vertical.GetScrollPos(), minimum);
    // The furthest position is the scroll limit, not the maximum that the range reports.
    EXPECT_EQ(horizontal.GetScrollPos(), horizontal.GetScrollLimit());
    pan->OnKeyDown(VK_ESCAPE, 1, 0);
}

TEST(PanningWindow, EveryEndingEventPutsTheCursorBackAndRepaintsTheOwner)
{
    // The points passed, (3, 3), play no part in where the pointer ends up. A letter key ends the
    // pan just as Escape does.
    const std::function<void(CAutoScrollWnd&)> endings[] = {
        [](CAutoScrollWnd& pan) { pan.OnMButtonUp(0, CPoint(3, 3)); },
        [](CAutoScrollWnd& pan) { pan.OnLButtonDown(MK_LBUTTON, CPoint(3, 3)); },
        [](CAutoScrollWnd& pan) { pan.OnRButtonDown(MK_RBUTTON, CPoint(3, 3)); },
        [](CAutoScrollWnd& pan) { pan.OnKeyDown('A', 1, 0); },
        [](CAutoScrollWnd& pan) { pan.OnKillFocus(nullptr); },
    };
    for (const auto& end : endings) {
        PanningWindow panning;
        ASSERT_TRUE(CAutoScrollWnd::StartAutoScroll(&panning.window.view, TRUE, TRUE));
        CAutoScrollWnd* pan = CAutoScrollWnd::GetActive();
        SetCursorPos(190, 140);
        // Clears what is waiting to be painted, so the update area found later can only come from
        // the ending.
        panning.window.view.ValidateRect(nullptr);
        end(*pan);
        // The object is still read after its end, so an ending handler must not delete it on the
        // spot.
        EXPECT_TRUE(pan->HasEnded());
        EXPECT_EQ(CAutoScrollWnd::GetActive(), nullptr);
        // The 15 pixels taken at the start are given back: (190, 140) becomes (205, 155).
        EXPECT_EQ(CursorPos(), (POINT{205, 155}));
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        EXPECT_FALSE(pan->HasTimer(CAutoScrollWnd::kTimerId));
        RECT update;
        EXPECT_TRUE(panning.window.view.GetUpdateRect(&update));
        // A second ending event changes nothing more.
        end(*pan);
        // Adding the shift twice would give (220, 170).
        EXPECT_EQ(CursorPos(), (POINT{205, 155}));
    }
}

// The pointer warp on a real X server: the test runs itself under xvfb-run on the xcb
// platform. It needs xvfb-run (the package xvfb) and fails without it.
TEST(PanningWindow, CursorWarpUnderXvfb)
{
    // Set only by the command below. It makes the inner run do the pointer checks and return;
    // without it the test would start itself again without end.
    if (std::getenv("SCHEMOGRAPH_PANNING_XVFB")) {
        // The inner run on the X server.
        SetCursorPos(300, 200);
        EXPECT_EQ(CursorPos(), (POINT{300, 200}));
        SetCursorPos(315, 215);
        EXPECT_EQ(CursorPos(), (POINT{315, 215}));
        return;
    }
    // Checked first, so a missing tool is reported by name and not as a failed pointer check.
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0)
        << "xvfb-run is needed: the package xvfb (scripts/deps)";
    // On Linux this link names the running program, so the inner run uses the same build wherever
    // it was started from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter limits the inner run to this one test, and leak detection is turned off for it.
    // Its output is discarded, so a failure shows here only as a non-zero status; run the command
    // by hand to see the details.
    const std::string command =
        "SCHEMOGRAPH_PANNING_XVFB=1 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
        XvfbCommand("'" + self + "' --gtest_filter=PanningWindow.CursorWarpUnderXvfb",
                    "640x480x24") +
        " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
