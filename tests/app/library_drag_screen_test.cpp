// Library items and drawings on a real X server (xvfb-run), as a new user would: a library
// opened through Library > Open; its first item dragged onto the page lands where the mouse
// was released; the new figure dragged onto the bar becomes a second item with a picture of
// its own; a double click on an item places a copy in the middle of the window. The screen is
// read after each step. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails
// without them.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The colour of the bar's items area.
constexpr std::uint32_t kLibraryItemsPixel = 0x408080;

/// The box of the pixels that differ between two screens inside the area, leaving out those
/// within 8 pixels of the box `skip`.
CPixelBox ChangedBox(const CScreenImage& before, const CScreenImage& after, int left, int top,
                     int right, int bottom, const CPixelBox& skip = {})
{
    CPixelBox box;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (before.At(x, y) == after.At(x, y))
                continue;
            if (x >= skip.left - 8 && x < skip.right + 8 && y >= skip.top - 8 &&
                y < skip.bottom + 8)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
        }
    return box;
}

/// Pressed at (x, y), moved a little and then straight out of its window to (toX, toY), moved
/// a little there and released: the pointer does not rest near the window's edge, where the
/// drawing would scroll.
std::string MouseJumpLines(int x, int y, int toX, int toY)
{
    std::string lines = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " mousedown 1\nsleep 0.4\n";
    for (int step = 1; step <= 3; ++step)
        lines += "xdotool mousemove " + std::to_string(x - 8 * step) + " " + std::to_string(y) +
                 "\nsleep 0.15\n";
    for (int step = 0; step <= 3; ++step)
        lines += "xdotool mousemove " + std::to_string(toX + 2 * step) + " " +
                 std::to_string(toY + step) + "\nsleep 0.2\n";
    return lines + "sleep 0.5\nxdotool mouseup 1\n";
}

/// Pressed at (x, y), carried in small steps to (toX, toY) and released there.
std::string MouseDragLines(int x, int y, int toX, int toY)
{
    std::string lines = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " mousedown 1\nsleep 0.4\n";
    for (int step = 1; step <= 10; ++step)
        lines += "xdotool mousemove " + std::to_string(x + (toX - x) * step / 10) + " " +
                 std::to_string(y + (toY - y) * step / 10) + "\nsleep 0.15\n";
    return lines + "sleep 0.5\nxdotool mouseup 1\n";
}

} // namespace

TEST(LibraryDragScreen, AnItemGoesOntoThePageTheFigureBackIntoTheBarAndADoubleClickCentresACopy)
{
    RequireXdotool();
    const CScratchFolder folder;
    const std::string libraries = folder.File("libs");
    std::filesystem::create_directories(libraries);
    CScreenProgram program(folder.GetPath(), std::string(kQuietStartSettings) +
                                                 "PathLibrary=" + libraries + "\n");
    {
        // One item: a filled rectangle as a drawing holds it.
        CSchematDoc document;
        BuildScreenDrawing(document, {.rectangles = {{0, 0, 300, 200, 0xC80000}},
                                      .pages = 1,
                                      .pageWidth = 0,
                                      .pageHeight = 0});
        CFigure& rectangle = *document.GetDrawing().GetPage(0)->GetRoot()->GetChildren()[0];
        std::unique_ptr<CFigure> item = rectangle.Clone();
        // Its pin at its centre, as Put Into Library leaves it.
        item->OriginX.SetValue(0.0);
        item->OriginY.SetValue(0.0);
        item->LocPinX.SetValue(150.0);
        item->LocPinY.SetValue(100.0);
        CShapeLibrary library;
        library.SetName("Parts");
        library.AddItem(std::move(item), -1, nullptr);
        library.SetItemName(0, "Box");
        ASSERT_TRUE(library.SaveToFile(libraries + "/Parts.sgl"));
    }
    program.WriteDrawing("drawing.sgd",
                         {.rectangles = {}, .pages = 1, .pageWidth = 2000, .pageHeight = 2000});

    const auto shot = [&](const std::string& name) { return program.File(name + ".xwd"); };
    const std::vector<std::string> steps = {"opened", "placed", "put", "centred"};
    const auto openLines = [&](double wait) {
        return "xdotool key ctrl+shift+o\n" + WaitForDialogFocusLines("^Open$", 2) +
               "xdotool type --delay 20 'Parts.sgl'; sleep 0.3; xdotool key Return\nsleep " +
               std::to_string(wait) + "\n" + ScreenDumpLine(shot("opened"));
    };

    CPixelBox items;
    std::vector<CScreenImage> screens(steps.size());
    const int dropX = 640;
    const int dropY = 330;
    bool played = false;
    for (const double wait : {1.5, 3.0, 6.0}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // The first run finds the bar with the library; the second plays on it.
        ASSERT_TRUE(program.Play(openLines(wait), wait)) << "the play under xvfb-run failed";
        screens[0] = CScreenImage{};
        ASSERT_TRUE(ReadXwd(shot("opened"), screens[0]));
        items = FindColor(screens[0], kLibraryItemsPixel);
        if (items.count < 1000)
            continue;
        // The first item's cell starts 4 pixels into the items area; a cell is 33 pixels.
        const int itemX = items.left + 4 + 16;
        const int itemY = items.top + 4 + 16;
        std::string lines = openLines(wait);
        lines += MouseDragLines(itemX, itemY, dropX, dropY) + pause +
                 "xdotool mousemove 1000 760\nsleep 0.5\n" + ScreenDumpLine(shot("placed"));
        // The new figure, pressed at its middle, carried onto the bar below the first item.
        lines += MouseJumpLines(dropX, dropY, itemX, itemY + 60) + pause +
                 "xdotool mousemove 1000 760\nsleep 0.5\n" + ScreenDumpLine(shot("put"));
        lines += "xdotool mousemove " + std::to_string(itemX) + " " + std::to_string(itemY) +
                 " click --repeat 2 --delay 80 1\n" + pause +
                 "xdotool mousemove 1000 760\nsleep 0.5\n" + ScreenDumpLine(shot("centred"));
        ASSERT_TRUE(program.Play(lines, wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            screens[i] = CScreenImage{};
            read = read && ReadXwd(shot(steps[i]), screens[i]);
        }
        played = read;
        if (read && ChangedBox(screens[0], screens[1], items.right + 20, 0, screens[0].width,
                               screens[0].height)
                            .count > 100)
            break;
    }
    ASSERT_TRUE(played) << "the library was not opened into the bar";
    // The program's window: the screen is black around it.
    int width = screens[0].width;
    while (width > 1 && screens[0].At(width - 1, 300) == 0)
        --width;
    int height = screens[0].height;
    while (height > 1 && screens[0].At(400, height - 1) == 0)
        --height;

    // 1. The item's figure stands on the page where the mouse was released. Only the inside of
    // the drawing window is compared: the rulers and the toolbars change with the selection.
    const int viewLeft = items.right + 40;
    const int viewTop = 130;
    const int viewRight = width - 30;
    const int viewBottom = height - 50;
    const CPixelBox placed = ChangedBox(screens[0], screens[1], viewLeft, viewTop, viewRight,
                                        viewBottom);
    ASSERT_GT(placed.count, 100) << "nothing was placed on the page";
    EXPECT_LT(std::abs(placed.CentreX() - dropX), 30) << "placed at " << placed.CentreX();
    EXPECT_LT(std::abs(placed.CentreY() - dropY), 30) << "placed at " << placed.CentreY();

    // 2. A second item with a picture of its own appears after the first.
    const CPixelBox itemsAfter = FindColor(screens[2], kLibraryItemsPixel);
    const CPixelBox secondCell = ChangedBox(screens[1], screens[2], items.left + 4 + 33,
                                            items.top + 4, items.left + 4 + 66, items.top + 37);
    EXPECT_GT(secondCell.count, 200) << "no second item in the bar";
    // Its picture is a thumbnail of the figure, not the picture of an item without one (the
    // first item's).
    long unlike = 0;
    for (int y = items.top + 6; y < items.top + 33; ++y)
        for (int x = items.left + 6; x < items.left + 33; ++x)
            unlike += screens[2].At(x, y) != screens[2].At(x + 33, y) ? 1 : 0;
    EXPECT_GT(unlike, 50) << "the new item shows the default picture";
    EXPECT_LT(itemsAfter.count, items.count) << "the items area shows no more pictures";
    // The figure stayed on the page (a put into a library copies).
    EXPECT_LT(ChangedBox(screens[1], screens[2], viewLeft, viewTop, viewRight, viewBottom).count,
              placed.count / 2)
        << "the page changed with the put";

    // 3. A copy in the middle of the window (the first figure loses its handles meanwhile).
    const CPixelBox copy =
        ChangedBox(screens[2], screens[3], viewLeft, viewTop, viewRight, viewBottom, placed);
    ASSERT_GT(copy.count, 100) << "the double click placed nothing";
    EXPECT_LT(std::abs(copy.CentreX() - (items.right + width) / 2), 60)
        << "the copy stands at " << copy.CentreX();
    EXPECT_LT(std::abs(copy.CentreY() - (viewTop + viewBottom) / 2), 60)
        << "the copy stands at " << copy.CentreY();
    EXPECT_GT(std::abs(copy.CentreX() - dropX) + std::abs(copy.CentreY() - dropY), 20)
        << "the copy stands on the first figure";
}
