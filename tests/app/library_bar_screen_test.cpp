// The library bar on a real X server (xvfb-run), as a new user meets it: a workspace opens two
// libraries, the bar shows docked on the left with the second one's items, a click on the first
// tab shows the first one's items, and a double click on the bar away from its items floats it
// off the main window. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without
// them.

#include "document/flat_file_fixtures.h"
#include "document/rich_document.h"
#include "library/library.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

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
