// The library bar on a real X server (xvfb-run), as a new user meets it: a workspace, or the
// Open Library dialog, opens two libraries, the bar shows docked on the left with the second
// one's items, F4 hides and shows it, a click on a tab shows that library's items, View As Text
// lists their names, and a double click on the bar away from its items, or a drag from there
// into the drawing, floats it off the main window. Needs xvfb-run, xwd, xwininfo and xdotool
// (scripts/deps); fails without them.

#include "document/flat_file_fixtures.h"
#include "document/rich_document.h"
#include "library/library.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The colour of the bar's items area.
constexpr std::uint32_t kItemsPixel = 0x408080;
/// The white of the default item picture.
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

long CountPixels(const CScreenImage& screen, std::uint32_t pixel, const CPixelBox& box)
{
    long count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x)
            count += screen.At(x, y) == pixel ? 1 : 0;
    }
    return count;
}

std::string WriteLibrary(const CScreenProgram& program, const std::string& name, int items)
{
    CShapeLibrary library;
    library.SetName(name);
    for (int i = 0; i < items; ++i)
        library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
    const std::string path = program.File(name + ".sgl");
    EXPECT_TRUE(library.SaveToFile(path));
    return path;
}

/// Plays the lines on the program started on the workspace; true when the script ends with 0.
bool PlayOnWorkspace(const CScreenProgram& program, const std::string& workspace,
                     const std::string& lines, int settle)
{
    const std::string script = program.File("play.sh");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << StartProgramLines(program.File("config"), "'" + workspace + "'",
                             program.File("tree.txt"), settle)
        << lines << EndProgramLines();
    return RunUnderXvfb(script);
}

} // namespace

TEST(LibraryBarScreen, AWorkspacesLibrariesShowInTheBarATabSwitchesAndADoubleClickFloatsIt)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    const std::string first = WriteLibrary(program, "First", 3);
    const std::string second = WriteLibrary(program, "Second", 5);
    CByteWriter workspace;
    workspace.Int(1).Byte(0).String(folder.GetPath()).Int(0).Int(2).String(first).String(second);
    workspace.Byte(0); // no bar state
    const std::string path = program.File("two.sgw");
    std::ofstream(path, std::ios::binary) << workspace.Get();

    const std::string opened = program.File("opened.xwd");
    const std::string switched = program.File("switched.xwd");
    const std::string floated = program.File("floated.xwd");
    CScreenImage before;
    CPixelBox items;
    bool shown = false;
    // A loaded machine may take a while: the run is repeated with longer waits.
    for (const int wait : {2, 4, 8}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // The first run finds the bar; the second plays on it. The workspace is named on the
        // command line: the main frame's Open Library command is not there yet.
        ASSERT_TRUE(PlayOnWorkspace(program, path, ScreenDumpLine(opened), wait));
        ASSERT_TRUE(ReadXwd(opened, before));
        items = FindColor(before, kItemsPixel);
        shown = items.count > 1000;
        if (!shown)
            continue;
        // The first tab lies 2 tabs of 18 pixels above the items area's frame and gap.
        const int tabY = items.top - 8 - 2 * 18 + 9;
        const int emptyY = items.bottom - 6;
        ASSERT_TRUE(PlayOnWorkspace(
            program, path,
            "xdotool mousemove " + std::to_string(items.CentreX()) + " " +
                std::to_string(tabY) + " click 1\n" + pause + ScreenDumpLine(switched) +
                "xdotool mousemove " + std::to_string(items.CentreX()) + " " +
                std::to_string(emptyY) + " click --repeat 2 --delay 80 1\n" + pause +
                ScreenDumpLine(floated),
            wait));
        break;
    }
    ASSERT_TRUE(shown) << "no library bar on the screen";
    EXPECT_LT(items.left, 300) << "the bar is docked on the left";
    // Five default pictures, then three.
    const long secondWhite = CountPixels(before, kWhitePixel, items);
    CScreenImage afterSwitch;
    ASSERT_TRUE(ReadXwd(switched, afterSwitch));
    const long firstWhite = CountPixels(afterSwitch, kWhitePixel, items);
    EXPECT_GT(secondWhite, 0);
    EXPECT_EQ(firstWhite * 5, secondWhite * 3) << "the first tab's three items are not shown";

    CScreenImage afterFloat;
    ASSERT_TRUE(ReadXwd(floated, afterFloat));
    // A toolkit window standing over another dumps black in a dump of the whole screen, so the
    // floating bar is seen by its items area leaving the dock.
    const CPixelBox moved = FindColor(afterFloat, kItemsPixel);
    EXPECT_TRUE(moved.left != items.left || moved.top != items.top || moved.count != items.count)
        << "the double click left the bar where it was docked";
}

TEST(LibraryBarScreen, ABarDraggedByItsEmptyAreaIntoTheDrawingFloats)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    const std::string first = WriteLibrary(program, "First", 3);
    CByteWriter workspace;
    workspace.Int(1).Byte(0).String(folder.GetPath()).Int(0).Int(1).String(first);
    workspace.Byte(0); // no bar state
    const std::string path = program.File("one.sgw");
    std::ofstream(path, std::ios::binary) << workspace.Get();

    const std::string opened = program.File("opened.xwd");
    const std::string dragged = program.File("dragged.xwd");
    CScreenImage before;
    CPixelBox items;
    bool shown = false;
    for (const int wait : {2, 4, 8}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        ASSERT_TRUE(PlayOnWorkspace(program, path, ScreenDumpLine(opened), wait));
        ASSERT_TRUE(ReadXwd(opened, before));
        items = FindColor(before, kItemsPixel);
        shown = items.count > 1000;
        if (!shown)
            continue;
        // Pressed below the items, carried in steps into the middle of the drawing area.
        const int x = items.CentreX();
        const int y = items.bottom - 6;
        std::string moves = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                            " mousedown 1\nsleep 0.3\n";
        for (int step = 1; step <= 6; ++step) {
            moves += "xdotool mousemove " + std::to_string(x + step * 50) + " " +
                     std::to_string(y - step * 15) + "\nsleep 0.1\n";
        }
        moves += "xdotool mouseup 1\n" + pause + ScreenDumpLine(dragged);
        ASSERT_TRUE(PlayOnWorkspace(program, path, moves, wait));
        break;
    }
    ASSERT_TRUE(shown) << "no library bar on the screen";
    CScreenImage afterDrag;
    ASSERT_TRUE(ReadXwd(dragged, afterDrag));
    const CPixelBox moved = FindColor(afterDrag, kItemsPixel);
    EXPECT_TRUE(moved.left != items.left || moved.top != items.top || moved.count != items.count)
        << "the drag left the bar where it was docked";
}

namespace {

/// The white pixels of the items area: the default item pictures in icon view, the small
/// icons and the names in text view.
long WhiteIn(const CScreenImage& screen, const CPixelBox& items)
{
    return CountPixels(screen, kWhitePixel, items);
}

} // namespace

// As a new user: Library > Open (Ctrl+Shift+O) picks two libraries at once in the file dialog,
// F4 hides and shows the bar, a click on each tab shows its items, Library > View As Text lists
// names, and a drag from below the items floats the bar.
TEST(LibraryBarScreen, TwoLibrariesOpenedThroughTheDialogShowAsTabsIconsTextAndFloat)
{
    RequireXdotool();
    const CScratchFolder folder;
    const std::string libraries = folder.File("libs");
    std::filesystem::create_directories(libraries);
    CScreenProgram program(folder.GetPath(), std::string(kQuietStartSettings) +
                                                 "PathLibrary=" + libraries + "\n");
    for (const auto& [name, items] : {std::pair<std::string, int>{"First", 3}, {"Second", 5}}) {
        CShapeLibrary library;
        library.SetName(name);
        for (int i = 0; i < items; ++i)
            library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
        ASSERT_TRUE(library.SaveToFile(libraries + "/" + name + ".sgl"));
    }
    program.WriteDrawing("drawing.sgd");

    const auto shot = [&](const std::string& name) { return program.File(name + ".xwd"); };
    const std::vector<std::string> steps = {"opened", "hidden", "shown", "first",
                                            "second", "text",   "floated"};
    const auto openLines = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        return "xdotool key ctrl+shift+o\n" + WaitForDialogFocusLines("^Open$", 2) +
               "xdotool type --delay 20 '\"First.sgl\" \"Second.sgl\"'; sleep 0.3; "
               "xdotool key Return\n" +
               pause + ScreenDumpLine(shot("opened"));
    };

    CPixelBox items;
    bool shown = false;
    std::vector<CScreenImage> screens(steps.size());
    for (const double wait : {1.5, 3.0, 6.0}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // The first run finds the bar the dialog opened; the second plays on it.
        ASSERT_TRUE(program.Play(openLines(wait), wait)) << "the play under xvfb-run failed";
        ASSERT_TRUE(ReadXwd(shot("opened"), screens[0]));
        items = FindColor(screens[0], kItemsPixel);
        shown = items.count > 1000;
        if (!shown)
            continue;
        // The tabs stand above the items area's frame and gap, 18 pixels each.
        const int firstTabY = items.top - 8 - 2 * 18 + 9;
        const int secondTabY = firstTabY + 18;
        const int x = items.CentreX();
        const int emptyY = items.bottom - 6;
        const auto click = [&](int y) {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   " click 1\n" + pause;
        };
        std::string lines = openLines(wait);
        lines += "xdotool key F4\n" + pause + ScreenDumpLine(shot("hidden"));
        lines += "xdotool key F4\n" + pause + ScreenDumpLine(shot("shown"));
        lines += click(firstTabY) + ScreenDumpLine(shot("first"));
        lines += click(secondTabY) + ScreenDumpLine(shot("second"));
        lines += "xdotool key alt+l\nsleep 0.5\nxdotool key t\n" + pause +
                 ScreenDumpLine(shot("text"));
        lines += "xdotool mousemove " + std::to_string(x) + " " + std::to_string(emptyY) +
                 " mousedown 1\nsleep 0.3\n";
        for (int step = 1; step <= 6; ++step) {
            lines += "xdotool mousemove " + std::to_string(x + step * 50) + " " +
                     std::to_string(emptyY - step * 15) + "\nsleep 0.1\n";
        }
        lines += "xdotool mouseup 1\n" + pause + ScreenDumpLine(shot("floated"));
        ASSERT_TRUE(program.Play(lines, wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            screens[i] = CScreenImage{};
            read = read && ReadXwd(shot(steps[i]), screens[i]);
        }
        if (read && FindColor(screens[2], kItemsPixel).count > 1000)
            break;
    }
    ASSERT_TRUE(shown) << "the dialog opened no library into the bar";
    // The last library opened is current: the second one's five default pictures.
    const long secondWhite = WhiteIn(screens[0], items);
    EXPECT_GT(secondWhite, 0);
    EXPECT_LT(FindColor(screens[1], kItemsPixel).count, 100) << "F4 did not hide the bar";
    const CPixelBox again = FindColor(screens[2], kItemsPixel);
    EXPECT_EQ(again.left, items.left) << "F4 did not show the bar where it was";
    EXPECT_EQ(again.top, items.top);
    EXPECT_EQ(WhiteIn(screens[3], items) * 5, secondWhite * 3)
        << "the first tab's three items are not shown";
    EXPECT_EQ(WhiteIn(screens[4], items), secondWhite)
        << "the second tab's five items are not shown again";
    // Names and small icons in place of the pictures: the items area painted anew.
    const long textWhite = WhiteIn(screens[5], items);
    EXPECT_GT(textWhite, 0) << "View As Text shows no names";
    EXPECT_NE(textWhite, secondWhite) << "View As Text still shows the pictures";
    EXPECT_GT(CountDifferences(screens[4], screens[5], items.left, items.top, items.right,
                               items.bottom),
              300)
        << "View As Text changed nothing in the items area";
    // The floating bar is seen by its items area leaving the dock.
    const CPixelBox moved = FindColor(screens[6], kItemsPixel);
    EXPECT_TRUE(moved.left != items.left || moved.top != items.top || moved.count != items.count)
        << "the drag left the bar where it was docked";
}
