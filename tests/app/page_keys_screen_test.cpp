// Pages and Tab on a real X server (xvfb-run), tried as a new user would: on a two-page drawing
// the page tabs' menu adds a page ("Add...", Enter) whose tab "Page-3" shows, Ctrl+PgUp shows
// page 2, the menu's Delete takes that page away and Ctrl+Z brings the tabs back as they were;
// on a page of three rectangles Tab twice shows the handles of the second one. Needs xvfb-run,
// xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "figures/group_figure.h"
#include "page_tabs_picture.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

/// Where the painted tabs show on the screen; (-1 << 30, …) when they do not.
std::pair<int, int> FindTabs(const CScreenImage& tabs, const CScreenImage& screen)
{
    return FindInPicture(tabs, 0, 0, tabs.width, tabs.height, screen, 1024);
}

bool ShowsTabs(const CScreenImage& screen, const std::vector<std::string>& names, int current)
{
    return FindTabs(PaintedPageTabs(names, current), screen).first >= 0;
}

/// Whether the tabs show with any one of them current.
bool ShowsAnyTabs(const CScreenImage& screen, const std::vector<std::string>& names)
{
    for (int current = 0; current < static_cast<int>(names.size()); ++current) {
        if (ShowsTabs(screen, names, current))
            return true;
    }
    return false;
}

} // namespace

TEST(PageKeysScreen, AddFromTheTabMenuCtrlPageUpDeleteAndCtrlZShowInTheTabs)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("pages.sgd", {.rectangles = {}, .pages = 2});
    const std::vector<std::string> two{"Page-1", "Page-2"};
    const std::vector<std::string> three{"Page-1", "Page-2", "Page-3"};
    std::vector<RECT> tabRects;
    const CScreenImage twoTabs = PaintedPageTabs(two, 0, &tabRects);

    // First where the tabs lie on the screen.
    const std::string start = folder.File("start.xwd");
    std::pair<int, int> at{-1 << 30, -1 << 30};
    for (const double wait : {3.0, 6.0}) {
        ASSERT_TRUE(program.Play(ScreenDumpLine(start), wait)) << "the play failed";
        CScreenImage shot;
        if (ReadXwd(start, shot) && (at = FindTabs(twoTabs, shot)).first >= 0)
            break;
    }
    ASSERT_GE(at.first, 0) << "the tabs Page-1 and Page-2 are not on the screen";
    // The menu opens over the first tab.
    const int menuX = at.first + (tabRects[0].left + tabRects[0].right) / 2;
    const int menuY = at.second + (tabRects[0].top + tabRects[0].bottom) / 2;
    const std::string tabMenu = "xdotool mousemove " + std::to_string(menuX) + " " +
                                std::to_string(menuY) + " click 3\n";

    const std::string clickPage = "eval $(xdotool getwindowgeometry --shell \"$id\")\n"
                                  "xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "
                                  "click 1\nsleep 0.5\n";
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };
    std::vector<CScreenImage> shots(4);
    bool read = false;
    for (const double wait : {1.5, 3.0, 6.0}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // After the dialog and the menu a click on the empty page gives the window the keys
        // again (the X server runs without a window manager to give it back).
        const std::string lines = tabMenu + pause + "xdotool key a\n" + pause +
                                  "xdotool key Return\n" + pause + ScreenDumpLine(shot(0)) +
                                  clickPage + "xdotool key ctrl+Prior\n" + pause +
                                  ScreenDumpLine(shot(1)) + tabMenu + pause + "xdotool key d\n" +
                                  pause + ScreenDumpLine(shot(2)) + clickPage +
                                  "xdotool key ctrl+z\n" + pause + ScreenDumpLine(shot(3));
        ASSERT_TRUE(program.Play(lines, 2 * wait)) << "the play failed";
        read = true;
        for (int i = 0; i < 4; ++i) {
            shots[static_cast<std::size_t>(i)] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[static_cast<std::size_t>(i)]);
        }
        if (read && ShowsTabs(shots[0], three, 2) && ShowsTabs(shots[1], three, 1) &&
            ShowsAnyTabs(shots[3], three))
            break;
    }
    ASSERT_TRUE(read) << "the screen dumps could not be read";
    EXPECT_TRUE(ShowsTabs(shots[0], three, 2)) << "Add..., Enter: a third tab Page-3, current";
    EXPECT_TRUE(ShowsTabs(shots[1], three, 1)) << "Ctrl+PgUp: page 2 shown";
    EXPECT_TRUE(ShowsAnyTabs(shots[2], two)) << "Delete: two tabs left";
    EXPECT_TRUE(ShowsAnyTabs(shots[3], three)) << "Ctrl+Z: the three tabs again";
}

TEST(PageKeysScreen, TabTwiceShowsTheSecondRectanglesHandles)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    constexpr std::uint32_t kFill = 0x0000C8;
    const CScreenDrawing drawing{.rectangles = {{200, 300, 300, 300, kFill},
                                                {650, 300, 300, 300, kFill},
                                                {1100, 300, 300, 300, kFill}},
                                 .pageWidth = 1600,
                                 .pageHeight = 1000};
    program.WriteDrawing("three.sgd", drawing);
    // The page painted off the screen with the second rectangle selected.
    const CScreenImage expected = PaintedDrawing(program.Drawing(), [](CSchematView& view) {
        view.SelectFigure(view.GetShownFigure()->GetChildren()[1].get(), FALSE);
    });
    const CScreenImage plain = PaintedDrawing(program.Drawing());
    const std::string after = folder.File("after.xwd");
    CScreenImage screen;
    CPixelBox box;
    for (const double wait : {1.5, 3.0, 6.0}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // A click on the page below the rectangles (the page's middle shows in the window's
        // middle) gives the window the keys and selects nothing.
        const std::string lines = "eval $(xdotool getwindowgeometry --shell \"$id\")\n"
                                  "xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2 + 120)) "
                                  "click 1\n" +
                                  pause + "xdotool key Tab\n" + pause + "xdotool key Tab\n" +
                                  pause + ScreenDumpLine(after);
        ASSERT_TRUE(program.Play(lines, 2 * wait)) << "the play failed";
        screen = CScreenImage{};
        if (!ReadXwd(after, screen))
            continue;
        box = FindColor(screen, kFill);
        if (box.count > 0)
            break;
    }
    ASSERT_GT(box.count, 1000) << "the rectangles are not on the screen";
    // The rectangles' row as the screen shows it is the painted page with the second one
    // selected, and not the page without a selection.
    const int margin = 12;
    const auto [dx, dy] = FindInPicture(screen, box.left - margin, box.top - margin,
                                        box.right + margin, box.bottom + margin, expected, 1000);
    EXPECT_NE(dx, -1 << 30) << "the second rectangle's handles are not on the screen";
    const auto [px, py] = FindInPicture(screen, box.left - margin, box.top - margin,
                                        box.right + margin, box.bottom + margin, plain, 1000);
    EXPECT_EQ(px, -1 << 30) << "the screen shows no selection";
}
