// The real main window on an X server (xvfb-run): the three toolbars under the menu band and,
// with "ViewStatusBar=1", the status bar with its pane borders along the bottom. Needs xvfb-run
// (xvfb), xwd (x11-apps) and xwininfo (x11-utils); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

/// The tops of the toolbar grippers in the column at x: 19 rows of two raised lines (white
/// then grey, twice, 3 pixels apart), found from the top down.
std::vector<int> GripperTops(const CScreenImage& screen, int x, int top, int bottom)
{
    auto gripperRow = [&](int y) {
        return screen.At(x, y) == 0xFFFFFF && screen.At(x + 1, y) == 0x808080 &&
               screen.At(x + 3, y) == 0xFFFFFF && screen.At(x + 4, y) == 0x808080;
    };
    std::vector<int> tops;
    for (int y = top; y + 19 <= bottom; ++y) {
        int run = 0;
        while (run < 19 && gripperRow(y + run))
            ++run;
        if (run == 19) {
            tops.push_back(y);
            y += 19;
        }
    }
    return tops;
}

} // namespace

TEST(MainWindowScreen, ThreeToolbarsUnderTheMenuAndTheStatusBarAtTheBottom)
{
    RequireXTools();
    const CScratchFolder folder;
    const CScreenProgram program(folder.GetPath(), "ShowStartDlg=0\nViewStatusBar=1\n");
    const std::filesystem::path shot = folder.File("screen.xwd");
    const std::filesystem::path main = folder.File("main.txt");
    // The main window's id from the tree: the top-level window whose name starts with the
    // program's. A loaded machine may take a while to paint it: the capture is repeated with a
    // longer wait until the three bars show.
    const auto capture = [&](int waitSeconds) {
        return program.Play("xwininfo -id \"$id\" > '" + main.string() + "'\n" +
                                ScreenDumpLine(shot.string()),
                            waitSeconds);
    };
    CScreenImage screen;
    int mainX = 0;
    int mainY = 0;
    int mainWidth = 0;
    int mainHeight = 0;
    std::vector<int> tops;
    for (const int wait : {2, 4, 8, 16}) {
        ASSERT_TRUE(capture(wait)) << "the capture under xvfb-run failed";
        mainX = WindowInfo(main, "Absolute upper-left X");
        mainY = WindowInfo(main, "Absolute upper-left Y");
        mainWidth = WindowInfo(main, "Width");
        mainHeight = WindowInfo(main, "Height");
        screen = CScreenImage{};
        if (mainWidth > 400 && mainHeight > 200 && ReadXwd(shot, screen)) {
            tops = GripperTops(screen, mainX + 4, mainY, mainY + mainHeight / 2);
            if (tops.size() == 3u)
                break;
        }
    }
    ASSERT_GE(mainX, 0);
    ASSERT_GE(mainY, 0);
    ASSERT_GT(mainWidth, 400);
    ASSERT_GT(mainHeight, 200);

    // Each toolbar draws its gripper 4 pixels from its left and top edges; the three bars are
    // stacked 27 pixels apart right below the menu band.
    ASSERT_EQ(tops.size(), 3u) << "gripper tops found: " << tops.size();
    EXPECT_EQ(tops[1] - tops[0], 27);
    EXPECT_EQ(tops[2] - tops[1], 27);
    const int menuBand = tops[0] - 4 - mainY;
    EXPECT_GT(menuBand, 10) << "the bars lie below the menu band";
    EXPECT_LT(menuBand, 40);

    // The status bar: its panes' sunken borders give vertical lines in the bottom strip; the
    // five fixed panes (255, 180, 22, 24, 19 wide) end at the window's right side.
    const int y = mainY + mainHeight - 10;
    std::map<std::uint32_t, int> counts;
    for (int x = mainX; x < mainX + mainWidth; ++x)
        ++counts[screen.At(x, y)];
    const std::uint32_t face =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    std::vector<int> edges;
    for (int x = mainX; x < mainX + mainWidth; ++x) {
        bool line = true;
        for (int dy = -5; dy <= 5 && line; ++dy)
            line = screen.At(x, y + dy) != face && screen.At(x, y + dy) == screen.At(x, y);
        if (line)
            edges.push_back(x - mainX);
    }
    // Two borders per pane, at least for the six panes.
    EXPECT_GE(edges.size(), 10u);
    // The narrowest panes (19 + 4 wide) lie at the right end.
    ASSERT_FALSE(edges.empty());
    EXPECT_GT(edges.back(), mainWidth - 12);
}
