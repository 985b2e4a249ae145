// A drawing opened from the command line on a real X server (xvfb-run): its filled rectangle
// shows in its colour with the drawn proportions, its two pages' tabs show, and Ctrl+N typed with
// xdotool opens a window on a blank page over it. Needs xvfb-run, xwd, xwininfo and xdotool
// (scripts/deps); fails without them.

#include "page_tabs_picture.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint32_t kFillPixel = 0x00C800;

} // namespace

TEST(DocumentWindowScreen, AnOpenedDrawingShowsItsRectangleAndCtrlNCoversItWithABlankPage)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // Two pages, the first holding a 3000 x 2000 rectangle filled with kFillPixel.
    program.WriteDrawing("plan.sgd",
                         {.rectangles = {{1000, 1000, 3000, 2000, kFillPixel}}, .pages = 2});
    const std::string before = folder.File("before.xwd");
    const std::string after = folder.File("after.xwd");

    const auto capture = [&](int waitSeconds) {
        const std::string wait = "sleep " + std::to_string(waitSeconds) + "\n";
        return program.Play(ScreenDumpLine(before) + "xdotool key --window \"$id\" ctrl+n\n" +
                                wait + ScreenDumpLine(after),
                            waitSeconds);
    };

    CScreenImage first;
    CScreenImage second;
    CPixelBox shown;
    CPixelBox left;
    // A loaded machine may take a while to paint: the capture is repeated with longer waits.
    for (const int wait : {3, 6, 12}) {
        ASSERT_TRUE(capture(wait)) << "the capture under xvfb-run failed";
        first = CScreenImage{};
        second = CScreenImage{};
        if (!ReadXwd(before, first) || !ReadXwd(after, second))
            continue;
        shown = FindColor(first, kFillPixel);
        left = FindColor(second, kFillPixel);
        if (shown.count > 0 && left.count < shown.count)
            break;
    }
    // The rectangle shows filled, 3 wide to 2 high (to a pixel of rounding at each edge).
    ASSERT_GT(shown.count, 100) << "the rectangle's colour is not on the screen";
    const int width = shown.right - shown.left;
    const int height = shown.bottom - shown.top;
    EXPECT_NEAR(width * 2.0, height * 3.0, 6.0) << width << " x " << height;
    EXPECT_GT(shown.count, static_cast<long>(0.9 * width * height)) << "filled";
    // The new window's blank page lies over it.
    EXPECT_LT(left.count, shown.count) << "Ctrl+N opened no window over the drawing";
    // The tabs "Page-1" (current) and "Page-2" show as the tab bar paints them off the screen.
    const CScreenImage tabs = PaintedPageTabs({"Page-1", "Page-2"}, 0);
    ASSERT_GT(tabs.width, CLayerBar::kFirstTabLeft);
    const auto [dx, dy] = FindInPicture(tabs, 0, 0, tabs.width, tabs.height, first, 1024);
    EXPECT_GE(dx, 0) << "the tabs Page-1 and Page-2 are not on the screen";
    EXPECT_GT(dy, first.height / 2) << "the tab bar lies at the bottom of the window";
}
