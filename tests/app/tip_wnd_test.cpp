// The tip window: line-break runs cut to two, kept inside the screen, shown after its timer and
// left alone when asked again for the same tip.

#include "app/tip_wnd.h"
#include "platform/framework/app.h"
#include "platform/framework/frame_wnd.h"

#include <gtest/gtest.h>

TEST(TipWnd, RunsOfLineBreaksAreCutToTwo)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"a\r\n\r\n\r\n\r\nb", "a\r\n\r\nb"},
        {"a\r\nb\r\n\r\nc", "a\r\nb\r\n\r\nc"},
        {"\r\n\r\n\r\n", "\r\n\r\n"},
        {"a\n\n\n\nb", "a\n\n\n\nb"}, // bare line feeds are no CR LF pairs
        {"a\r", "a\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTipWnd::CutLineBreakRuns(c.text), c.shown) << c.text;
}

TEST(TipWnd, NearTheBottomRightCornerTheTipEndsAtTheScreensEdges)
{
    const SIZE screen{1920, 1080};
    const SIZE tip{100, 30};
    // Shown 10 pixels right of and below its position, it ends exactly at the edges.
    const POINT corner = CTipWnd::KeepOnScreen(POINT{1900, 1070}, tip, screen);
    EXPECT_EQ(corner.x + 10 + tip.cx, screen.cx);
    EXPECT_EQ(corner.y + 10 + tip.cy, screen.cy);
    // Away from the edges it stays; a tip wider than the screen starts at 0.
    const POINT middle = CTipWnd::KeepOnScreen(POINT{500, 400}, tip, screen);
    EXPECT_EQ(middle.x, 500);
    EXPECT_EQ(middle.y, 400);
    const POINT wide = CTipWnd::KeepOnScreen(POINT{50, 50}, SIZE{4000, 30}, screen);
    EXPECT_EQ(wide.x, 0);
    EXPECT_EQ(wide.y, 50);
}

TEST(TipWnd, TheSameTipAskedAgainKeepsItsDelayAndAnotherRestartsIt)
{
    CWinApp app;
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame(RECT{0, 0, 400, 300}, nullptr, false));
    CTipWnd tip;
    ASSERT_TRUE(tip.Create(&frame));
    tip.ShowTip("Inlet", POINT{40, 40});
    EXPECT_TRUE(tip.IsTimerRunning());
    EXPECT_FALSE(tip.IsWindowVisible()); // not before the delay
    tip.OnTimer(1);
    EXPECT_TRUE(tip.IsWindowVisible());
    // The same text at the same point: nothing is hidden or restarted.
    tip.ShowTip("Inlet", POINT{40, 40});
    EXPECT_TRUE(tip.IsWindowVisible());
    // Another point: hidden until the delay has passed again.
    tip.ShowTip("Inlet", POINT{60, 40});
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_TRUE(tip.IsTimerRunning());
    // A key press hides it and stops the timer.
    MSG key;
    key.message = WM_KEYDOWN;
    tip.RelayEvent(&key);
    EXPECT_FALSE(tip.IsTimerRunning());
    EXPECT_EQ(tip.GetText(), "");
    frame.DestroyWindow();
}
