// Substitute as a new user tries it on a real X server (xvfb-run): a red rectangle joined by a
// connector to a blue ellipse; a click on the rectangle, a Shift-click on the ellipse, Ctrl+Space:
// the ellipse's shape stands at the rectangle's place in the rectangle's colours, the connector
// still attached; Ctrl+Z gives the first picture back. Needs xvfb-run, xwd, xwininfo and xdotool
// (scripts/deps); fails without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/frame_wnd.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kRectanglePixel = 0xC80000;
constexpr std::uint32_t kEllipsePixel = 0x0000C8;
constexpr std::uint32_t kLinePixel = 0x000000;

/// The drawing: a rectangle and an ellipse drawn as the tools draw them (pinned at their
/// centres), filled red and blue, and a connector glued to both.
void AddFigures(const std::string& path)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    CFrameWnd frame;
    const int bar = CFrameWnd::kScrollBarSize;
    frame.CreateFrame(RECT{0, 0, 800 + bar, 600 + bar}, nullptr, true);
    CSchematView view;
    view.Create(0, RECT{0, 0, 800, 600}, &frame, 1, &document);
    view.OnInitialUpdate();
    CDrawing& drawing = document.GetDrawing();
    drawing.SetColor(7, RGB(0, 0, 0xC8));
    drawing.SetColor(8, RGB(0xC8, 0, 0));
    CGroupFigure& root = *drawing.GetPage(0)->GetRoot();
    std::unique_ptr<CFigure> box = view.CreateShapeFromDrag({300, 740}, {580, 900});
    CFigure* rectangle = box.get();
    document.InsertFigure(std::move(box), root, -1);
    rectangle->SetFillPattern(1);
    rectangle->SetFillForegnd(8);
    std::unique_ptr<CFigure> drawn = view.CreateEllipseFromDrag({800, 720}, {1000, 920});
    CFigure* ellipse = drawn.get();
    document.InsertFigure(std::move(drawn), root, -1);
    ellipse->SetFillPattern(1);
    ellipse->SetFillForegnd(7);
    view.ConnectFigures({rectangle, ellipse}, TRUE, FALSE);
    ASSERT_EQ(root.GetChildCount(), 3U) << "no connector was made";
    ASSERT_TRUE(document.OnSaveDocument(path.c_str())) << path;
}

} // namespace

TEST(SubstituteScreen, CtrlSpacePutsTheSecondShapeAtTheFirstsPlaceAndCtrlZGivesItBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("two.sgd");
    AddFigures(program.Drawing());
    const std::string shots[] = {folder.File("0.xwd"), folder.File("1.xwd"), folder.File("2.xwd")};

    CScreenImage screens[3];
    CPixelBox rectangle;
    CPixelBox ellipse;
    // A loaded machine may take a while to answer: the plays are repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
        };
        // Where the two figures show, from a first start.
        ASSERT_TRUE(program.Play(dump(shots[0]), 2 * wait)) << "the play under xvfb-run failed";
        screens[0] = CScreenImage{};
        if (!ReadXwd(shots[0], screens[0]))
            continue;
        rectangle = FindColor(screens[0], kRectanglePixel);
        ellipse = FindColor(screens[0], kEllipsePixel);
        if (rectangle.count < 100 || ellipse.count < 100)
            continue;
        const auto at = [](const CPixelBox& box) {
            return std::to_string(box.CentreX()) + " " + std::to_string(box.CentreY());
        };
        std::string script = "xdotool mousemove " + at(rectangle) + " click 1\n" + pause;
        script += "xdotool mousemove " + at(ellipse) + " keydown shift click 1 keyup shift\n" +
                  pause;
        script += "xdotool key ctrl+space\n" + dump(shots[1]);
        script += "xdotool key ctrl+z\n" + dump(shots[2]);
        ASSERT_TRUE(program.Play(script, 2 * wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 1; i < 3; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && FindColor(screens[1], kRectanglePixel).count < rectangle.count * 9 / 10)
            break;
    }
    ASSERT_GT(rectangle.count, 100) << "the rectangle is not on the screen";
    ASSERT_GT(ellipse.count, 100) << "the ellipse is not on the screen";
    ASSERT_LT(ellipse.count, ellipse.Width() * ellipse.Height()) << "the ellipse is a box";

    // After Ctrl+Space an ellipse in the rectangle's colour fills the rectangle's box: fewer red
    // pixels in the same box, none in its corners.
    const CPixelBox after = FindColor(screens[1], kRectanglePixel);
    EXPECT_LT(after.count, rectangle.count * 9 / 10) << "the rectangle was not replaced";
    EXPECT_GT(after.count, rectangle.count / 2) << "the new shape does not fill the old place";
    EXPECT_NEAR(after.left, rectangle.left, 3);
    EXPECT_NEAR(after.right, rectangle.right, 3);
    EXPECT_NEAR(after.top, rectangle.top, 3);
    EXPECT_NEAR(after.bottom, rectangle.bottom, 3);
    EXPECT_EQ(FindColor(screens[1], kRectanglePixel, rectangle.left, rectangle.top,
                        rectangle.left + 6, rectangle.top + 6)
                  .count,
              0)
        << "the old corner is still filled";
    // The master stays where it was.
    EXPECT_GT(FindColor(screens[1], kEllipsePixel).count, ellipse.count * 9 / 10);
    // The connector still runs between the two figures.
    const int middle = (rectangle.CentreY() + ellipse.CentreY()) / 2;
    EXPECT_GT(FindColor(screens[1], kLinePixel, rectangle.right + 2, middle - 40,
                        ellipse.left - 2, middle + 40)
                  .count,
              10)
        << "no connector between the figures";

    // Ctrl+Z gives the rectangle back.
    const CPixelBox undone = FindColor(screens[2], kRectanglePixel);
    EXPECT_NEAR(undone.count, rectangle.count, rectangle.count / 20 + 50)
        << "Ctrl+Z did not give the rectangle back";
    EXPECT_NEAR(undone.left, rectangle.left, 1);
    EXPECT_NEAR(undone.top, rectangle.top, 1);
}
