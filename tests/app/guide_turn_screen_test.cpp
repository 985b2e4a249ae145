// A guide dragged out of the top ruler and a rectangle turned by its rotation handle, played
// with xdotool on a real X server (xvfb-run): the page shows what the saved drawing paints off
// the screen, and two Ctrl+Z give back the page as it was. Needs xvfb-run, xwd, xwininfo and
// xdotool (scripts/deps); fails without them.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kRedPixel = 0xC80000;

/// The part of the drawing view compared, in screen pixels of the 800 x 600 main window at the
/// screen's corner: inside the view, away from its rulers, scroll bar and tabs.
constexpr int kLeft = 40;
constexpr int kTop = 150;
constexpr int kRight = 560;
constexpr int kBottom = 560;
/// The guide is dragged from the top ruler down to this line, below the rectangle.
constexpr int kGuideX = 300;
constexpr int kRulerY = 110;
constexpr int kGuideY = 500;
/// A click here clears the selection: empty paper.
constexpr int kPaperX = 60;
constexpr int kPaperY = 170;

std::string Point(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

} // namespace

TEST(GuideTurnScreen, AGuideFromTheRulerAndATurnShowAsPaintedAndTwoUndosGiveThePageBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // A red rectangle in the middle of the view.
    program.WriteDrawing("turn.sgd", {.rectangles = {{700, 900, 400, 300, kRedPixel}}});
    const std::string& drawing = program.Drawing();
    const std::string shots[] = {folder.File("0.xwd"), folder.File("1.xwd"), folder.File("2.xwd")};
    CScreenImage screens[3];

    // The pointer rests outside the main window for every screen dump.
    const auto dump = [](const std::string& shot, const std::string& pause) {
        return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
    };
    const auto run = [&](const std::string& actions, double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        return program.Play(dump(shots[0], pause) + actions, 2 * wait);
    };

    // Where the rectangle shows: its top right corner holds a rotation handle.
    ASSERT_TRUE(run("", 1.0)) << "the play under xvfb-run failed";
    ASSERT_TRUE(ReadXwd(shots[0], screens[0]));
    const CPixelBox red = FindColor(screens[0], kRedPixel, kLeft, kTop, kRight, kBottom);
    ASSERT_GT(red.count, 100) << "the rectangle is not on the screen";
    ASSERT_LT(red.bottom + 20, kGuideY) << "the rectangle lies where the guide goes";

    const auto actions = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // The guide: pressed on the top ruler, dragged down onto the page.
        std::string play = "xdotool mousemove " + Point(kGuideX, kRulerY) + " mousedown 1\n";
        for (int step = 1; step <= 8; ++step)
            play += "sleep 0.1; xdotool mousemove " +
                    Point(kGuideX, kRulerY + (kGuideY - kRulerY) * step / 8) + "\n";
        play += "sleep 0.1; xdotool mouseup 1\n" + pause;
        // The rectangle: selected, the Rotate tool (Ctrl+2), its top right handle turned 30
        // degrees about its centre.
        play += "xdotool mousemove " + Point(red.CentreX(), red.CentreY()) + " click 1\n" + pause +
                "xdotool key ctrl+2\n" + pause;
        const double cx = red.CentreX();
        const double cy = red.CentreY();
        const double dx = red.right - 1 - cx;
        const double dy = red.top - cy;
        play += "xdotool mousemove " + Point(red.right - 1, red.top) + " mousedown 1\n";
        for (int step = 1; step <= 6; ++step) {
            const double angle = -step * 5 * 3.14159265358979 / 180;
            const double x = cx + dx * std::cos(angle) - dy * std::sin(angle);
            const double y = cy + dx * std::sin(angle) + dy * std::cos(angle);
            play += "sleep 0.1; xdotool mousemove " +
                    Point(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))) +
                    "\n";
        }
        play += "sleep 0.1; xdotool mouseup 1\n" + pause;
        // The select tool, a click on empty paper, Ctrl+S: the page without a selection.
        play += "xdotool key ctrl+1\n" + pause + "xdotool mousemove " + Point(kPaperX, kPaperY) +
                " click 1\n" + pause + "xdotool key ctrl+s\n" + dump(shots[1], pause);
        play += "xdotool key ctrl+z\n" + pause + "xdotool key ctrl+z\n" + pause +
                "xdotool mousemove " + Point(kPaperX, kPaperY) + " click 1\n" +
                dump(shots[2], pause);
        return play;
    };

    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(actions(wait), wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < 3; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && CountDifferences(screens[0], screens[2], kLeft, kTop, kRight, kBottom) == 0)
            break;
    }

    // The saved drawing holds the guide and the turned rectangle.
    {
        CSchematDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(drawing.c_str()));
        int guides = 0;
        double angle = 0;
        for (const auto& child : saved.GetDrawing().GetPage(0)->GetRoot()->GetChildren()) {
            if (dynamic_cast<CGuideFigure*>(child.get()))
                ++guides;
            else
                angle = child->Angle.GetValue();
        }
        EXPECT_EQ(guides, 1) << "no guide was dragged out of the ruler";
        EXPECT_GT(std::abs(angle), 0.2) << "the rectangle was not turned";
    }

    // The page shows what the saved drawing paints off the screen.
    const CScreenImage painted = PaintedDrawing(drawing);
    const std::pair<int, int> found =
        FindInPicture(screens[1], kLeft, kTop, kRight, kBottom, painted, 1000);
    EXPECT_GT(found.first, -1000)
        << "the page on the screen differs from the saved drawing painted";

    // Two Ctrl+Z give back the first page.
    EXPECT_EQ(CountDifferences(screens[0], screens[2], kLeft, kTop, kRight, kBottom), 0);
}
