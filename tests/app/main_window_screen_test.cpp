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

/// What one capture of the main window showed.
struct CMainWindowShot {
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    std::vector<int> gripperTops;
    std::vector<int> statusEdges; // x of the status bar's vertical lines, from the window's left

    /// Whether the window was up, its three bars painted and its status bar drawn to the right
    /// end: a loaded machine may capture the window before its last paint.
    bool Complete() const
    {
        return x >= 0 && y >= 0 && width > 400 && height > 200 && gripperTops.size() == 3u &&
               statusEdges.size() >= 10u && statusEdges.back() > width - 12;
    }
};

/// The status bar: its panes' sunken borders give vertical lines in the bottom strip.
std::vector<int> StatusBarEdges(const CScreenImage& screen, const CMainWindowShot& shot)
{
    const int y = shot.y + shot.height - 10;
    std::map<std::uint32_t, int> counts;
    for (int x = shot.x; x < shot.x + shot.width; ++x)
        ++counts[screen.At(x, y)];
    if (counts.empty())
        return {};
    const std::uint32_t face =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    std::vector<int> edges;
    for (int x = shot.x; x < shot.x + shot.width; ++x) {
        bool line = true;
        for (int dy = -5; dy <= 5 && line; ++dy)
            line = screen.At(x, y + dy) != face && screen.At(x, y + dy) == screen.At(x, y);
        if (line)
            edges.push_back(x - shot.x);
    }
    return edges;
}

} // namespace

TEST(MainWindowScreen, ThreeToolbarsUnderTheMenuAndTheStatusBarAtTheBottom)
{
    RequireXTools();
    const CScratchFolder folder;
    const CScreenProgram program(folder.GetPath(), "ShowStartDlg=0\nViewStatusBar=1\n");
    const std::filesystem::path dump = folder.File("screen.xwd");
    const std::filesystem::path main = folder.File("main.txt");
    // The main window's id from the tree: the top-level window whose name starts with the
    // program's. A loaded machine may take a while to paint it: the capture is repeated with a
    // longer wait until the bars and the status bar show.
    CMainWindowShot shot;
    for (const int wait : {2, 4, 8, 16}) {
        ASSERT_TRUE(program.Play("xwininfo -id \"$id\" > '" + main.string() + "'\n" +
                                     ScreenDumpLine(dump.string()),
                                 wait))
            << "the capture under xvfb-run failed";
        shot = CMainWindowShot{};
        shot.x = WindowInfo(main, "Absolute upper-left X");
        shot.y = WindowInfo(main, "Absolute upper-left Y");
        shot.width = WindowInfo(main, "Width");
        shot.height = WindowInfo(main, "Height");
        CScreenImage screen;
        if (shot.width > 400 && shot.height > 200 && ReadXwd(dump, screen)) {
            shot.gripperTops = GripperTops(screen, shot.x + 4, shot.y, shot.y + shot.height / 2);
            shot.statusEdges = StatusBarEdges(screen, shot);
        }
        if (shot.Complete())
            break;
    }
    ASSERT_GE(shot.x, 0);
    ASSERT_GE(shot.y, 0);
    ASSERT_GT(shot.width, 400);
    ASSERT_GT(shot.height, 200);

    // Each toolbar draws its gripper 4 pixels from its left and top edges; the three bars are
    // stacked 27 pixels apart right below the menu band.
    const std::vector<int>& tops = shot.gripperTops;
    ASSERT_EQ(tops.size(), 3u) << "gripper tops found: " << tops.size();
    EXPECT_EQ(tops[1] - tops[0], 27);
    EXPECT_EQ(tops[2] - tops[1], 27);
    const int menuBand = tops[0] - 4 - shot.y;
    EXPECT_GT(menuBand, 10) << "the bars lie below the menu band";
    EXPECT_LT(menuBand, 40);

    // Two borders per pane, at least for the six panes; the five fixed panes (255, 180, 22,
    // 24, 19 wide) end at the window's right side, the narrowest (19 + 4 wide) at the right end.
    const std::vector<int>& edges = shot.statusEdges;
    EXPECT_GE(edges.size(), 10u);
    ASSERT_FALSE(edges.empty());
    EXPECT_GT(edges.back(), shot.width - 12) << "window width " << shot.width;
}
