// The Fill and Shadow dialog as a new user tries it on a real X server (xvfb-run), after the
// Line dialog: a red rectangle selected with Ctrl+A, Ctrl+K and a width typed, Enter; then
// Ctrl+M, the Pattern tab (Alt+P), the next pattern (Tab, Down), Enter: the solid fill becomes a
// pattern of red and another colour; Ctrl+Z twice gives back the solid fill and thin outline:
// around the rectangle the screen is again, pixel for pixel, the one before it was selected.
// Each dialog gets its keys once it has the keyboard focus. Needs xvfb-run, xwd, xwininfo and
// xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr std::uint32_t kPatternRed = 0xC80000;

/// The pixels of the fill's box, shrunk by a few pixels so that the outline and the handles
/// are left out, that are not the solid red.
long CountNotRed(const CScreenImage& screen, const CPixelBox& fill)
{
    constexpr int kInset = 16;
    long count = 0;
    for (int y = fill.top + kInset; y < fill.bottom - kInset; ++y) {
        for (int x = fill.left + kInset; x < fill.right - kInset; ++x) {
            if (screen.At(x, y) != kPatternRed)
                ++count;
        }
    }
    return count;
}

/// The black outline's pixels around the fill.
long CountFillOutline(const CScreenImage& screen, const CPixelBox& fill)
{
    constexpr int kMargin = 40;
    return FindColor(screen, 0x000000, fill.left - kMargin, fill.top - kMargin,
                     fill.right + kMargin, fill.bottom + kMargin)
        .count;
}

/// The shell functions `focused NAME`, which waits until the window of exactly that name is
/// shown and has the keyboard focus, and `closed NAME`, which waits until no such window is
/// shown; each gives up after 30 s and then adds a line to the file.
std::string KeyboardWaitLines(const std::string& missed)
{
    std::string lines =
        R"sh(shown() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
focused() {
  for i in $(seq 300); do
    w=$(shown "$1")
    [ -n "$w" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ] && return 0
    sleep 0.1
  done
  echo "$1 never had the focus" >> MISSED
}
closed() {
  for i in $(seq 300); do
    [ -z "$(shown "$1")" ] && return 0
    sleep 0.1
  done
  echo "$1 did not close" >> MISSED
}
)sh";
    for (std::size_t at = lines.find("MISSED"); at != std::string::npos;
         at = lines.find("MISSED", at))
        lines.replace(at, 6, "'" + missed + "'");
    return lines;
}

} // namespace

TEST(FillPatternScreen, CtrlMAndAPatternFillTheRectangleAndCtrlZTwiceGivesTheFirstScreenBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("fill.sgd", {.rectangles = {{400, 600, 400, 300, kPatternRed}}});
    const std::string shots[] = {folder.File("0.xwd"), folder.File("1.xwd"), folder.File("2.xwd"),
                                 folder.File("3.xwd")};
    // The screen before anything is selected, to compare with the screen after the undos,
    // which leave nothing selected.
    const std::string start = folder.File("start.xwd");
    const std::string missed = folder.File("missed.txt");
    const auto run = [&](double wait) {
        std::filesystem::remove(missed);
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
        };
        // The main window takes the keys again, as after a click on it.
        const std::string activate = "xdotool windowactivate --sync \"$id\" 2>/dev/null; "
                                     "xdotool windowfocus --sync \"$id\"\n";
        // Keys go to the dialog only once it is shown and has the keyboard focus (a busy
        // machine may take seconds); the next step waits until it has closed. A wait that
        // runs out is noted in `missed`.
        std::string script = KeyboardWaitLines(missed) + dump(start);
        script += "xdotool key ctrl+a\n" + dump(shots[0]);
        script += "xdotool key ctrl+k\nfocused 'Line'\n";
        script +=
            "xdotool type 20\nsleep 0.3\nxdotool key Return\nclosed 'Line'\n" + dump(shots[1]);
        script += activate + "xdotool key ctrl+m\nfocused 'Fill and Shadow'\n";
        script += "xdotool key alt+p\nsleep 0.5\nxdotool key Tab\nsleep 0.5\nxdotool key Down\n"
                  "sleep 0.3\nxdotool key Return\nclosed 'Fill and Shadow'\n" +
                  dump(shots[2]);
        script +=
            activate + "xdotool key ctrl+z\n" + pause + "xdotool key ctrl+z\n" + dump(shots[3]);
        return program.Play(script, 2 * wait);
    };
    CScreenImage screens[4];
    CScreenImage first;
    CPixelBox fill;
    // The drawing around the rectangle, far enough out for the widest outline.
    const auto aroundFill = [&](const CScreenImage& a, const CScreenImage& b) {
        constexpr int kAround = 60;
        return CountDifferences(a, b, fill.left - kAround, fill.top - kAround, fill.right + kAround,
                                fill.bottom + kAround);
    };
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        first = CScreenImage{};
        bool read = ReadXwd(start, first);
        for (int i = 0; i < 4; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (!read)
            continue;
        fill = FindColor(screens[0], kPatternRed);
        if (fill.count > 100 && CountNotRed(screens[2], fill) > 100 &&
            aroundFill(first, screens[3]) == 0)
            break;
    }
    std::string late;
    for (const std::string& line : ReadLines(missed))
        late += line + "; ";
    EXPECT_EQ(late, "") << "a dialog did not take the keys in time";
    ASSERT_GT(fill.count, 1000) << "the rectangle is not on the screen";
    EXPECT_EQ(CountNotRed(screens[0], fill), 0) << "the rectangle is not filled solid at first";
    EXPECT_EQ(CountNotRed(screens[1], fill), 0) << "the Line dialog changed the fill";
    // The pattern shows the background between its red: a good part of the box.
    EXPECT_GT(CountNotRed(screens[2], fill), fill.count / 10) << "no pattern in the fill";
    EXPECT_GT(FindColor(screens[2], kPatternRed).count, fill.count / 10)
        << "the pattern lost the red";
    // Ctrl+Z twice gives back the solid fill in the same box and the thin outline (the
    // selection's handles are gone, which changes a few pixels on the outline).
    const CPixelBox restored = FindColor(screens[3], kPatternRed);
    EXPECT_EQ(CountNotRed(screens[3], fill), 0) << "Ctrl+Z twice left the pattern";
    EXPECT_NEAR(restored.left, fill.left, 1);
    EXPECT_NEAR(restored.top, fill.top, 1);
    EXPECT_NEAR(restored.right, fill.right, 1);
    EXPECT_NEAR(restored.bottom, fill.bottom, 1);
    const long before = CountFillOutline(screens[0], fill);
    EXPECT_GT(CountFillOutline(screens[1], fill), 2 * before) << "Ctrl+K did not widen the outline";
    EXPECT_NEAR(CountFillOutline(screens[3], fill), before, before / 4 + 20)
        << "Ctrl+Z twice did not give the thin outline back";
    // The drawing looks exactly as before the rectangle was selected.
    EXPECT_GT(FindColor(first, kPatternRed).count, 1000) << "no rectangle on the first screen";
    EXPECT_EQ(aroundFill(first, screens[3]), 0)
        << "Ctrl+Z twice did not give back the first screen's drawing";
}
