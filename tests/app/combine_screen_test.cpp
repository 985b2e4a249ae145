// Combine as a new user tries it on a real X server (xvfb-run): two rectangles selected by a
// rubber band dragged with xdotool, Figure > Operations > Combine chosen by its mnemonics, then
// Ctrl+Z, which gives back the view as it was before Combine. Needs xvfb-run, xwd, xwininfo and
// xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kRedPixel = 0xC80000;
constexpr std::uint32_t kBluePixel = 0x0000C8;
/// The selection frames: the first selected figure's and the others'.
constexpr std::uint32_t kFirstFramePixel = 0x00C800;
constexpr std::uint32_t kOtherFramePixel = 0x0EADC9;

/// The rubber band, in screen pixels of the 800 x 600 main window at the screen's corner: from
/// empty paper at the view's top left to its bottom right.
constexpr int kBandLeft = 40;
constexpr int kBandTop = 150;
constexpr int kBandRight = 560;
constexpr int kBandBottom = 560;

/// The pixels of [left, right) x [top, bottom) that differ between the two screens, leaving
/// out those within 6 pixels of a selection frame's colour in either (handles and frames).
long DifferencesBesideFrames(const CScreenImage& first, const CScreenImage& second)
{
    const auto nearFrame = [&](int x, int y) {
        for (int v = y - 6; v <= y + 6; ++v) {
            for (int u = x - 6; u <= x + 6; ++u) {
                for (const CScreenImage* screen : {&first, &second}) {
                    const std::uint32_t pixel = screen->At(u, v);
                    if (pixel == kFirstFramePixel || pixel == kOtherFramePixel)
                        return true;
                }
            }
        }
        return false;
    };
    long count = 0;
    for (int y = kBandTop; y < kBandBottom; ++y) {
        for (int x = kBandLeft; x < kBandRight; ++x) {
            if (first.At(x, y) != second.At(x, y) && !nearFrame(x, y))
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(CombineScreen, ABandSelectsTwoRectanglesCombineFramesBothAndCtrlZGivesThemBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // A red and a blue rectangle side by side in the middle of the view.
    program.WriteDrawing("two.sgd", {.rectangles = {{300, 800, 300, 200, kRedPixel},
                                                    {700, 950, 300, 200, kBluePixel}}});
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
        script += "xdotool key alt+g\n" + pause + "xdotool key o\n" + pause + "xdotool key c\n" +
                  dump(shots[2]);
        script += "xdotool key ctrl+z\n" + dump(shots[3]);
        return program.Play(script, 2 * wait);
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
        if (read && FindColor(screens[2], kOtherFramePixel).count == 0 &&
            CountDifferences(screens[1], screens[3], kBandLeft, kBandTop, kBandRight,
                             kBandBottom) == 0)
            break;
    }

    // Both rectangles show inside the band before it.
    const CPixelBox red = FindColor(screens[0], kRedPixel);
    const CPixelBox blue = FindColor(screens[0], kBluePixel);
    ASSERT_GT(red.count, 100) << "the red rectangle is not on the screen";
    ASSERT_GT(blue.count, 100) << "the blue rectangle is not on the screen";
    const CPixelBox both{std::min(red.left, blue.left), std::min(red.top, blue.top),
                         std::max(red.right, blue.right), std::max(red.bottom, blue.bottom)};
    ASSERT_TRUE(both.left > kBandLeft + 10 && both.top > kBandTop + 10 &&
                both.right < kBandRight - 10 && both.bottom < kBandBottom - 10)
        << "the rectangles lie at (" << both.left << ", " << both.top << ") - (" << both.right
        << ", " << both.bottom << "), not inside the band";

    // The band selected both: a first figure's frame and another's.
    EXPECT_GT(
        FindColor(screens[1], kFirstFramePixel, kBandLeft, kBandTop, kBandRight, kBandBottom).count,
        0)
        << "the band selected nothing";
    EXPECT_GT(
        FindColor(screens[1], kOtherFramePixel, kBandLeft, kBandTop, kBandRight, kBandBottom).count,
        0)
        << "the band selected one figure only";

    // After Combine one selected figure's frame encloses both rectangles.
    const CPixelBox frame =
        FindColor(screens[2], kFirstFramePixel, kBandLeft, kBandTop, kBandRight, kBandBottom);
    EXPECT_EQ(FindColor(screens[2], kOtherFramePixel).count, 0)
        << "more than one figure is selected after Combine";
    ASSERT_GT(frame.count, 0) << "nothing is selected after Combine";
    EXPECT_LE(frame.left, both.left);
    EXPECT_LE(frame.top, both.top);
    EXPECT_GE(frame.right, both.right);
    EXPECT_GE(frame.bottom, both.bottom);
    EXPECT_LE(frame.Width(), both.Width() + 20) << "the frame is wider than the two rectangles";
    EXPECT_LE(frame.Height(), both.Height() + 20) << "the frame is taller than the two rectangles";

    // Ctrl+Z shows the two rectangles as before Combine, selection frames aside; and with
    // them, as both are selected again, the view is the screenshot from before Combine.
    EXPECT_EQ(DifferencesBesideFrames(screens[1], screens[3]), 0);
    EXPECT_EQ(
        CountDifferences(screens[1], screens[3], kBandLeft, kBandTop, kBandRight, kBandBottom), 0)
        << "the view after Ctrl+Z differs from the view before Combine";
    EXPECT_GT(FindColor(screens[3], kRedPixel).count, red.count / 2);
    EXPECT_GT(FindColor(screens[3], kBluePixel).count, blue.count / 2);
}
