// Dragging figures from one program window into another on a real X server (xvfb-run), as a new
// user would: two windows side by side on two drawings; a red rectangle dragged from the first
// into the second moves there, a blue one dragged with Ctrl held is copied, and Ctrl+Z in the
// first window brings the red one back. The screen is read after each step. Needs xvfb-run,
// xdotool and the X tools (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kRed = 0xC80000;
constexpr std::uint32_t kBlue = 0x0000C8;
constexpr int kHalf = 512; // the screen's width split between the two windows

const CScreenDrawing kSource{.rectangles = {{200, 200, 300, 200, kRed}, {200, 600, 300, 200, kBlue}},
                             .pageWidth = 1000,
                             .pageHeight = 1000};
// The target holds the same two colours (small rectangles in a corner): the figures carry their
// colours as numbers in the drawing's colour table.
const CScreenDrawing kTarget{.rectangles = {{850, 880, 100, 40, kRed}, {850, 940, 100, 40, kBlue}},
                             .pageWidth = 1000,
                             .pageHeight = 1000};

/// The lines that start the second program on the target drawing ($second, $sid) and put the
/// two windows side by side, the source's on the left.
std::string LayoutLines(const CScratchFolder& folder, const std::string& target, double slowness)
{
    std::ostringstream lines;
    lines << "ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" << folder.File("config")
          << "' QT_QPA_PLATFORM=xcb '" << SCHEMOGRAPH_PROGRAM << "' '" << target << "' &\n"
          << "second=$!\n"
          << "sid=\n"
          << "for i in $(seq 600); do sid=$(xwininfo -root -tree | "
             "grep -F '\"Schemograph - [target - Page-1]\"' "
             "| head -n 1 | awk '{print $1}'); [ -n \"$sid\" ] && break; sleep 0.1; done\n"
          << "[ -n \"$sid\" ] || status=1\n"
          << "sleep " << 2 * slowness << "\n"
          << "xdotool windowsize $id " << kHalf << " 740 windowmove $id 0 0\n"
          << "xdotool windowsize $sid " << kHalf << " 740 windowmove $sid " << kHalf << " 0\n"
          << "sleep " << slowness << "\n";
    return lines.str();
}

std::string ShotLine(const CScratchFolder& folder, const std::string& name, double slowness)
{
    return "xdotool mousemove 1000 760; sleep " + std::to_string(slowness) +
           "; xwd -root -silent -out '" + folder.File(name + ".xwd") + "' || status=1\n";
}

/// Pressed at (x, y), moved in small steps to (toX, toY), released; Ctrl held when asked.
std::string DragLines(int x, int y, int toX, int toY, bool ctrl, double slowness)
{
    std::ostringstream lines;
    lines << "xdotool mousemove " << x << " " << y << "; sleep " << 0.3 * slowness << "\n";
    if (ctrl)
        lines << "xdotool keydown ctrl; sleep " << 0.2 * slowness << "\n";
    lines << "xdotool mousedown 1; sleep " << 0.2 * slowness << "\n";
    for (int s = 1; s <= 20; ++s)
        lines << "xdotool mousemove " << x + (toX - x) * s / 20 << " " << y + (toY - y) * s / 20
              << "; sleep " << 0.08 * slowness << "\n";
    lines << "sleep " << 0.5 * slowness << "\n"
          << "xdotool mousemove " << toX + 2 << " " << toY + 1 << "; sleep " << 0.5 * slowness
          << "\n"
          << "xdotool mouseup 1; sleep " << 0.5 * slowness << "\n";
    if (ctrl)
        lines << "xdotool keyup ctrl\n";
    lines << "sleep " << slowness << "\n";
    return lines.str();
}

CPixelBox Find(const CScreenImage& screen, std::uint32_t color, bool left)
{
    return left ? FindColor(screen, color, 0, 0, kHalf, screen.height)
                : FindColor(screen, color, kHalf, 0, screen.width, screen.height);
}

} // namespace

TEST(DropScreen, ARectangleDraggedIntoAnotherWindowMovesWithCtrlItIsCopiedAndUndoRestores)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("source.sgd", kSource);
    const std::string target = folder.File("target.sgd");
    WriteScreenDrawing(target, kTarget);

    bool done = false;
    for (const double slowness : {1.0, 2.0}) {
        // The layout alone: where the rectangles and the other window's paper are.
        ASSERT_TRUE(program.Play(LayoutLines(folder, target, slowness) +
                                     ShotLine(folder, "layout", slowness) +
                                     "kill $second; wait $second\n",
                                 2 * slowness))
            << "the play under xvfb-run failed";
        CScreenImage layout;
        ASSERT_TRUE(ReadXwd(folder.File("layout.xwd"), layout));
        const CPixelBox red = Find(layout, kRed, true);
        const CPixelBox blue = Find(layout, kBlue, true);
        ASSERT_GT(red.count, 100) << "the red rectangle is not in the left window";
        ASSERT_GT(blue.count, 100) << "the blue rectangle is not in the left window";
        const long redThere = Find(layout, kRed, false).count;
        const long blueThere = Find(layout, kBlue, false).count;
        const long arrived = red.count / 2; // clearly more than the corner's own
        const int dropX = kHalf + kHalf / 2;
        const int dropY = 300;

        // The drags, each judged on the screen.
        std::string lines = LayoutLines(folder, target, slowness);
        lines += DragLines(red.CentreX(), red.CentreY(), dropX, dropY, false, slowness);
        lines += ShotLine(folder, "moved", slowness);
        lines += DragLines(blue.CentreX(), blue.CentreY(), dropX, dropY + 150, true, slowness);
        lines += ShotLine(folder, "copied", slowness);
        lines += "xdotool mousemove 100 700 click 1; sleep " + std::to_string(slowness) + "\n";
        lines += "xdotool windowactivate --sync $id 2>/dev/null; xdotool windowfocus --sync $id\n";
        lines += "xdotool key ctrl+z; sleep " + std::to_string(slowness) + "\n";
        lines += ShotLine(folder, "undone", slowness);
        lines += "kill $second; wait $second\n";
        ASSERT_TRUE(program.Play(lines, 2 * slowness)) << "the play under xvfb-run failed";
        CScreenImage moved;
        CScreenImage copied;
        CScreenImage undone;
        ASSERT_TRUE(ReadXwd(folder.File("moved.xwd"), moved));
        ASSERT_TRUE(ReadXwd(folder.File("copied.xwd"), copied));
        ASSERT_TRUE(ReadXwd(folder.File("undone.xwd"), undone));
        done = Find(moved, kRed, false).count > redThere + arrived &&
               Find(copied, kBlue, false).count > blueThere + arrived;
        if (!done && slowness < 2.0)
            continue;
        EXPECT_EQ(Find(moved, kRed, true).count, 0) << "the red rectangle stayed in the source";
        EXPECT_GT(Find(moved, kRed, false).count, redThere + arrived)
            << "the red rectangle did not arrive";
        EXPECT_GT(Find(copied, kBlue, true).count, 100) << "the copied rectangle left the source";
        EXPECT_GT(Find(copied, kBlue, false).count, blueThere + arrived)
            << "the copy did not arrive";
        EXPECT_GT(Find(undone, kRed, true).count, 100) << "Ctrl+Z did not bring the red one back";
        break;
    }
}
