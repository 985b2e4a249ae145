// The Line dialog as a new user tries it on a real X server (xvfb-run): a rectangle selected
// with Ctrl+A, Ctrl+K, a width typed into the field that has the focus, Enter; the outline is
// drawn wider, and Ctrl+Z gives back the first screenshot. Needs xvfb-run, xwd, xwininfo and
// xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint32_t kFillPixel = 0xC80000;
constexpr std::uint32_t kOutlinePixel = 0x000000;
constexpr int kMargin = 40;

/// The outline's pixels around the rectangle's fill.
int CountOutline(const CScreenImage& screen, const CPixelBox& fill)
{
    return FindColor(screen, kOutlinePixel, fill.left - kMargin, fill.top - kMargin,
                     fill.right + kMargin, fill.bottom + kMargin)
        .count;
}

/// The outline of `wide` has more than twice the pixels of the one of `thin`.
bool IsWider(const CScreenImage& wide, const CScreenImage& thin, const CPixelBox& fill)
{
    return CountOutline(wide, fill) > 2 * CountOutline(thin, fill);
}

} // namespace

TEST(LineWidthScreen, CtrlKAndATypedWidthDrawAWiderOutlineAndCtrlZGivesItBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("box.sgd", {.rectangles = {{400, 800, 400, 200, kFillPixel}}});
    const std::string shots[] = {folder.File("0.xwd"), folder.File("1.xwd"), folder.File("2.xwd")};
    const auto run = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
        };
        std::string script = "xdotool key ctrl+a\n" + dump(shots[0]);
        script += "xdotool key ctrl+k\n" + pause;
        script += "xdotool type 300\n" + pause + "xdotool key Return\n" + dump(shots[1]);
        // The main window takes the keys again, as after a click on it.
        script += "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus "
                  "--sync \"$id\"\n";
        script += "xdotool key ctrl+z\n" + dump(shots[2]);
        return program.Play(script, 2 * wait);
    };
    CScreenImage screens[3];
    CPixelBox fill;
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < 3; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (!read)
            continue;
        fill = FindColor(screens[0], kFillPixel);
        if (fill.count > 100 && IsWider(screens[1], screens[0], fill) &&
            IsWider(screens[1], screens[2], fill))
            break;
    }
    ASSERT_GT(fill.count, 100) << "the rectangle is not on the screen";
    const int before = CountOutline(screens[0], fill);
    EXPECT_GT(before, 0) << "no outline before";
    EXPECT_GT(CountOutline(screens[1], fill), 2 * before) << "the outline did not grow";
    // Ctrl+Z gives back the thin outline (the selection's handles may differ by a few pixels).
    const int after = CountOutline(screens[2], fill);
    EXPECT_TRUE(IsWider(screens[1], screens[2], fill)) << "Ctrl+Z left the wide outline";
    EXPECT_NEAR(after, before, before / 4 + 20) << "Ctrl+Z did not give the outline back";
}
