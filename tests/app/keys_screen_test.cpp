// The arrow keys on a real X server (xvfb-run), tried as a new user would: a click selects the
// drawing's rectangle, Right pressed three times moves it a pixel or two at a time with nothing
// left behind, and Ctrl+Z puts the last step back exactly as it was on the screen. The page
// after the moves and after Ctrl+Z is also compared with the page the program paints afresh
// for the same drawing: each state is saved (Ctrl+S), opened again in a new run and selected
// by the same click. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without
// them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure_draw_fixtures.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr COLORREF kFillColor = RGB(0, 200, 0);
constexpr std::uint32_t kFillPixel = 0x00C800;
constexpr int kShots = 7; // selected, three Right presses, Ctrl+Z; the two states opened anew
constexpr int kMovedAnew = 5;
constexpr int kUndoneAnew = 6;

/// A drawing whose page of 2000 x 1200 (smaller than the window, so shown whole in its middle)
/// holds a 1200 x 800 rectangle filled with kFillColor over the page's middle.
void WriteDrawing(const std::string& path)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CDrawing& drawing = document.GetDrawing();
    drawing.SetPageWidth(2000);
    drawing.SetPageHeight(1200);
    drawing.SetColor(2, kFillColor);
    CGroupFigure& root = *drawing.GetPage(0)->GetRoot();
    auto owned = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
    CProbeGeometryFigure& figure = *owned;
    root.AddChild(std::move(owned));
    figure.ClearSections();
    Place(figure, {.width = 1200, .height = 800, .originX = 400, .originY = 200});
    figure.SetParentTransform(root.GetChildTransform());
    figure.SetTrackMode(-1);
    figure.AddRectangle(0, 0, 1200, 800);
    figure.SetFillPattern(1);
    figure.SetFillForegnd(2);
    figure.Refresh();
    ASSERT_TRUE(document.OnSaveDocument(path.c_str()));
}

using ColorBox = CPixelBox;

/// The pixels of the rectangle (x0, y0) - (x1, y1) that differ between the two pictures.
long Differences(const CScreenImage& a, const CScreenImage& b, int x0, int y0, int x1, int y1)
{
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return count;
}

/// The pixels of the rectangle that are not of the colour.
long NotOfColor(const CScreenImage& screen, std::uint32_t pixel, int x0, int y0, int x1, int y1)
{
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += screen.At(x, y) != pixel ? 1 : 0;
    return count;
}

} // namespace

TEST(KeysScreen, RightThreeTimesMovesTheSelectedRectangleAndCtrlZPutsItBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    const std::string drawing = folder.File("plan.sgd");
    WriteDrawing(drawing);
    std::filesystem::create_directories(folder.File("config/Schemograph"));
    folder.WriteFile("config/Schemograph/Schemograph.ini",
                     "[Default values]\nShowStartDlg=0\nStartUsingTemplate=0\n");
    const std::string tree = folder.File("tree.txt");
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };

    const std::string movedFile = folder.File("moved.sgd");
    const std::string undoneFile = folder.File("undone.sgd");
    const auto capture = [&](int waitSeconds) {
        const std::string wait = "sleep " + std::to_string(waitSeconds) + "\n";
        const auto dump = [&](int i) { return "xwd -root -silent -out '" + shot(i) + "'\n"; };
        // Starts the program on a drawing and selects the rectangle with a click: the rectangle
        // covers the middle of the page, which the window shows in its middle.
        const auto start = [&](const std::string& path) {
            return StartProgramLines(folder.File("config"), "'" + path + "'", tree, waitSeconds) +
                   "eval $(xdotool getwindowgeometry --shell \"$id\")\n"
                   "xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2 + 20)) click 1\n" +
                   wait;
        };
        const std::string stop = "kill $program\nwait $program\n";
        // Ctrl+S writes the drawing's state over its file; a copy keeps it.
        const auto keep = [&](const std::string& copy) {
            return "xdotool key ctrl+s\n" + wait + "cp '" + drawing + "' '" + copy + "'\n";
        };
        std::string script =
            "rm -f '" + movedFile + "' '" + undoneFile + "'\n" + start(drawing) + dump(0);
        for (int i = 1; i <= 3; ++i)
            script += "xdotool key Right\n" + wait + dump(i);
        script +=
            keep(movedFile) + "xdotool key ctrl+z\n" + wait + dump(4) + keep(undoneFile) + stop;
        script += start(movedFile) + dump(kMovedAnew) + stop;
        script += start(undoneFile) + dump(kUndoneAnew) + "status=$?\n" + stop + "exit $status\n";
        folder.WriteFile("capture.sh", script);
        const std::string command = XvfbCommand("sh '" + folder.File("capture.sh") + "'");
        return std::system(command.c_str()) == 0;
    };

    std::array<CScreenImage, kShots> shots;
    std::array<ColorBox, kShots> boxes;
    bool moved = false;
    // A loaded machine may take a while to paint: the capture is repeated with longer waits.
    for (const int wait : {2, 4, 8}) {
        ASSERT_TRUE(capture(wait)) << "the capture under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < kShots; ++i) {
            shots[static_cast<std::size_t>(i)] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[static_cast<std::size_t>(i)]);
            if (read)
                boxes[static_cast<std::size_t>(i)] =
                    FindColor(shots[static_cast<std::size_t>(i)], kFillPixel);
        }
        moved = read && boxes[0].count > 0 && boxes[3].left > boxes[0].left;
        if (moved)
            break;
    }
    ASSERT_GT(boxes[0].count, 1000) << "the rectangle's colour is not on the screen";
    ASSERT_TRUE(moved) << "Right did not move the selected rectangle";

    // Each press moves the rectangle right by a pixel or two (the first onto the lattice), its
    // size kept, filled where it now lies and with nothing of it left where it was.
    const int width = boxes[0].right - boxes[0].left;
    const int height = boxes[0].bottom - boxes[0].top;
    constexpr int kMargin = 8; // the selection handles lie over the outline
    for (int i = 1; i <= 3; ++i) {
        const ColorBox& now = boxes[static_cast<std::size_t>(i)];
        const ColorBox& before = boxes[static_cast<std::size_t>(i - 1)];
        const int shift = now.left - before.left;
        EXPECT_GE(shift, 1) << "press " << i;
        EXPECT_LE(shift, 2) << "press " << i;
        EXPECT_EQ(now.right - now.left, width) << "press " << i;
        EXPECT_EQ(now.bottom - now.top, height) << "press " << i;
        EXPECT_EQ(now.top, boxes[0].top) << "press " << i;
        const CScreenImage& screen = shots[static_cast<std::size_t>(i)];
        EXPECT_EQ(NotOfColor(screen, kFillPixel, now.left + kMargin, now.top + kMargin,
                             now.right - kMargin, now.bottom - kMargin),
                  0)
            << "press " << i << ": the moved rectangle is not filled";
        long left = 0;
        for (int y = now.top + kMargin; y < now.bottom - kMargin; ++y)
            for (int x = before.left; x < now.left; ++x)
                left += screen.At(x, y) == kFillPixel ? 1 : 0;
        EXPECT_EQ(left, 0) << "press " << i << ": the rectangle left a trail";
    }

    // Ctrl+Z takes back the last press: the area around the rectangle is as it was before it.
    const ColorBox& area = boxes[2];
    EXPECT_EQ(boxes[4].left, boxes[2].left);
    EXPECT_EQ(Differences(shots[4], shots[2], std::max(0, area.left - 30),
                          std::max(0, area.top - 30), area.right + 30, area.bottom + 30),
              0)
        << "the screen after Ctrl+Z differs from the screen before the last press";

    // The page after the three presses, and after Ctrl+Z, is the page the program paints afresh
    // for the same drawing. Opened anew, the view may show the page scrolled by a few pixels
    // (it places the drawing's content): the part of the page around the rectangle, with its
    // handles and the grid, is found there whole, pixel for pixel, a little shifted.
    constexpr int kAround = 40;
    constexpr int kReach = 40;
    const struct {
        const char* state;
        int reached;
        int anew;
    } states[] = {{"three Right presses", 3, kMovedAnew}, {"Ctrl+Z", 4, kUndoneAnew}};
    for (const auto& state : states) {
        const ColorBox& at = boxes[static_cast<std::size_t>(state.reached)];
        const auto [dx, dy] =
            FindInPicture(shots[static_cast<std::size_t>(state.reached)], at.left - kAround,
                          at.top - kAround, at.right + kAround, at.bottom + kAround,
                          shots[static_cast<std::size_t>(state.anew)], kReach);
        EXPECT_LE(std::abs(dx), kReach)
            << state.state
            << ": the page differs from the page painted afresh for the same drawing";
        EXPECT_LE(std::abs(dy), kReach) << state.state;
    }
}
