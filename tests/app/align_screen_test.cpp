// Align Left as a new user tries it on a real X server (xvfb-run): three rectangles selected by
// a rubber band dragged with xdotool, Figure > Align > Left chosen from the keyboard (the Align
// pop-up has no mnemonic: the arrow keys reach it, its Left item by its mnemonic), then Ctrl+Z,
// which puts the rectangles back where the first screenshot shows them. Needs xvfb-run, xwd,
// xwininfo and xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kRedPixel = 0xC80000;
constexpr std::uint32_t kBluePixel = 0x0000C8;
constexpr std::uint32_t kGreenPixel = 0x00A000;
/// The selection frames: the first selected figure's and the others'.
constexpr std::uint32_t kFirstFramePixel = 0x00C800;
constexpr std::uint32_t kOtherFramePixel = 0x0EADC9;

/// The rubber band, in screen pixels of the 800 x 600 main window at the screen's corner: from
/// empty paper at the view's top left to its bottom right.
constexpr int kBandLeft = 40;
constexpr int kBandTop = 150;
constexpr int kBandRight = 560;
constexpr int kBandBottom = 560;

/// The Figure menu's items above Align, counted from Group, which the menu opens on: Group,
/// Ungroup (disabled for three rectangles, passed over by the arrow keys), Substitute (the
/// second selected figure stands in for the first), the four stacking commands, the two flips
/// and the two rotations.
constexpr int kDownsToAlign = 10;

} // namespace

TEST(AlignScreen, ABandSelectsThreeRectanglesAlignLeftLinesThemUpAndCtrlZGivesThemBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // Three rectangles of different sizes, each further right, in the middle of the view.
    program.WriteDrawing("three.sgd", {.rectangles = {{300, 760, 250, 110, kRedPixel},
                                                      {650, 920, 200, 110, kBluePixel},
                                                      {480, 1060, 300, 110, kGreenPixel}}});
    const std::string shots[] = {folder.File("0.xwd"), folder.File("1.xwd"), folder.File("2.xwd"),
                                 folder.File("3.xwd")};

    // The pointer rests outside the main window for every screen dump.
    const auto run = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
        };
        std::string script = dump(shots[0]);
        script += "xdotool mousemove " + std::to_string(kBandLeft) + " " +
                  std::to_string(kBandTop) + " mousedown 1\n";
        for (int step = 1; step <= 8; ++step) {
            script += "sleep 0.1; xdotool mousemove " +
                      std::to_string(kBandLeft + (kBandRight - kBandLeft) * step / 8) + " " +
                      std::to_string(kBandTop + (kBandBottom - kBandTop) * step / 8) + "\n";
        }
        script += "sleep 0.1; xdotool mouseup 1\n" + dump(shots[1]);
        script += "xdotool key alt+g\n" + pause;
        for (int down = 0; down < kDownsToAlign; ++down)
            script += "xdotool key Down\nsleep 0.1\n";
        script += "xdotool key Right\n" + pause + "xdotool key l\n" + dump(shots[2]);
        script += "xdotool key ctrl+z\n" + dump(shots[3]);
        return program.Play(script, 2 * wait);
    };

    const std::uint32_t fills[] = {kRedPixel, kBluePixel, kGreenPixel};
    const auto lefts = [&](const CScreenImage& screen) {
        std::vector<int> edges;
        for (const std::uint32_t fill : fills)
            edges.push_back(
                FindColor(screen, fill, kBandLeft, kBandTop, kBandRight, kBandBottom).left);
        return edges;
    };
    const auto lined = [&](const CScreenImage& screen) {
        const std::vector<int> edges = lefts(screen);
        return *std::max_element(edges.begin(), edges.end()) -
                   *std::min_element(edges.begin(), edges.end()) <=
               1;
    };
    // Where each rectangle's fill shows.
    const auto boxes = [&](const CScreenImage& screen) {
        std::vector<int> sides;
        for (const std::uint32_t fill : fills) {
            const CPixelBox box =
                FindColor(screen, fill, kBandLeft, kBandTop, kBandRight, kBandBottom);
            sides.insert(sides.end(), {box.left, box.top, box.right, box.bottom});
        }
        return sides;
    };
    CScreenImage screens[4];
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < 4; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && lined(screens[2]) && boxes(screens[3]) == boxes(screens[0]))
            break;
    }

    // The three show inside the band, their left edges apart, before Align.
    for (const std::uint32_t fill : fills) {
        const CPixelBox box = FindColor(screens[0], fill);
        ASSERT_GT(box.count, 100) << std::hex << fill << " is not on the screen";
        ASSERT_TRUE(box.left > kBandLeft + 10 && box.top > kBandTop + 10 &&
                    box.right < kBandRight - 10 && box.bottom < kBandBottom - 10)
            << std::hex << fill << " lies outside the band";
    }
    const std::vector<int> before = lefts(screens[1]);
    EXPECT_GT(*std::max_element(before.begin(), before.end()) -
                  *std::min_element(before.begin(), before.end()),
              20);
    // The band selected all three: a first figure's frame and others'.
    EXPECT_GT(
        FindColor(screens[1], kFirstFramePixel, kBandLeft, kBandTop, kBandRight, kBandBottom).count,
        0)
        << "the band selected nothing";
    EXPECT_GT(
        FindColor(screens[1], kOtherFramePixel, kBandLeft, kBandTop, kBandRight, kBandBottom).count,
        0)
        << "the band selected one figure only";

    // After Align Left their left edges stand in one column, at one of the edges before.
    const std::vector<int> after = lefts(screens[2]);
    EXPECT_TRUE(lined(screens[2]))
        << "left edges at " << after[0] << ", " << after[1] << ", " << after[2];
    EXPECT_NE(std::find(before.begin(), before.end(), after[0]), before.end());

    // Ctrl+Z puts the rectangles back where the first screenshot shows them; the two that
    // moved are selected again, their frames and handles drawn over them.
    EXPECT_EQ(boxes(screens[3]), boxes(screens[0]))
        << "the rectangles after Ctrl+Z are not where they were";
    EXPECT_GT(FindColor(screens[3], kOtherFramePixel).count +
                  FindColor(screens[3], kFirstFramePixel).count,
              0)
        << "the moved rectangles are not selected again";
}
