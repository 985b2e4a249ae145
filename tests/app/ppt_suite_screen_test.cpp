// A presentation saved by the office suite, imported as a new user does it on a real X server
// (xvfb-run): the suite converts the flat presentation written for the tests
// (tests/data/ppt/suite/shapes.fodp) to a PowerPoint 97 file and to PDF; the program, started on
// a drawing of the same page size with two marks at the page's corners, runs File > Import >
// Power Point on the file (its path typed into the open dialog, Enter). The first slide's
// shapes show where pdftoppm's render of the suite's PDF, scaled to the view (the marks give
// the page's place and scale on the screen), has them, within 3 pixels; a double click on a
// shape's text opens the text editor, where what is typed arrives. Needs the suite, xvfb-run,
// xwd, xwininfo, xdotool and pdftoppm (scripts/deps); fails without them.

#include "ppt/office_suite.h"
#include "ppt_screen_play.h"
#include "ppt/painted_page.h"
#include "support/pdf_raster.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using painted_page::MmBox;

/// The box of the screen's pixels mostly of the colour within the area (left, top, right,
/// bottom; the whole screen when empty), in pixels of the screen.
MmBox ScreenColorBox(const CScreenImage& screen, std::uint32_t color, const MmBox& area = {})
{
    const int left = area.found ? static_cast<int>(area.left) : 0;
    const int top = area.found ? static_cast<int>(area.top) : 0;
    const int right = area.found ? static_cast<int>(area.right) : screen.width;
    const int bottom = area.found ? static_cast<int>(area.bottom) : screen.height;
    MmBox box = painted_page::PixelBox(right - left, bottom - top, color, [&](int x, int y) {
        return screen.At(left + x, top + y);
    });
    box.left += left;
    box.right += left;
    box.top += top;
    box.bottom += top;
    return box;
}

} // namespace

TEST(PptSuiteScreen, TheSuitesShapesShowWhereItsPdfHasThemAndTheirTextsOpenTheEditor)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    const std::vector<std::string> decks =
        office_suite::Convert({office_suite::Source("shapes.fodp")}, "ppt", folder.GetPath());
    const std::vector<std::string> pdfs =
        office_suite::Convert({office_suite::Source("shapes.fodp")}, "pdf", folder.GetPath());
    ASSERT_EQ(decks.size(), 1u);
    ASSERT_EQ(pdfs.size(), 1u);

    // The drawing the program starts on: the slide's page (254 mm x 190.5 mm) with a mark of
    // 10 mm in its top left and bottom right corners, in colours the presentation lacks.
    constexpr std::uint32_t kFirstMark = 0x9000E0;
    constexpr std::uint32_t kLastMark = 0x00E090;
    program.WriteDrawing("marks.sgd", {.rectangles = {{0, 0, 100, 100, kFirstMark},
                                                      {2440, 1805, 100, 100, kLastMark}},
                                       .pageWidth = 2540,
                                       .pageHeight = 1905});
    const std::string shots[] = {program.File("0.xwd"), program.File("1.xwd"),
                                 program.File("2.xwd"), program.File("3.xwd"),
                                 program.File("4.xwd")};

    // The first slide's shapes by their fills; the red box holds "Red box".
    const struct {
        const char* name;
        std::uint32_t color;
    } shapes[] = {{"rectangle", 0xFF0000},
                  {"ellipse", 0xFFCC00},
                  {"circle", 0x008000},
                  {"block arrow", 0x3366CC}};

    MmBox textBox;
    const auto run = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 1000 740\n" + pause + ScreenDumpLine(shot);
        };
        // File > Import (its mnemonic m) > Power Point (p).
        std::string script = dump(shots[0]);
        script += ImportPowerPointLines(decks[0]) + pause + dump(shots[1]);
        if (textBox.found)
            script += EditShapeTextLines(
                static_cast<int>(std::lround((textBox.left + textBox.right) / 2)),
                static_cast<int>(std::lround((textBox.top + textBox.bottom) / 2)),
                static_cast<int>(textBox.left), pause, dump, shots + 2);
        script += "xwininfo -root -tree > '" + program.File("tree.txt") + "'\n";
        return program.Play(script, 2 * wait);
    };

    CScreenImage screens[5];
    // The page on the screen, between the marks of the drawing shown first (the new window
    // shows its page of the same size in the same place).
    const auto pageArea = [&] {
        const MmBox first = ScreenColorBox(screens[0], kFirstMark);
        const MmBox last = ScreenColorBox(screens[0], kLastMark);
        return MmBox{first.left, first.top, last.right, last.bottom, first.found && last.found};
    };
    const auto shown = [&] {
        for (const auto& shape : shapes)
            if (!ScreenColorBox(screens[1], shape.color, pageArea()).found)
                return false;
        return ShowsFirstPage(program.File("tree.txt"), "shapes");
    };
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < 2; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && shown())
            break;
    }
    EXPECT_TRUE(ShowsFirstPage(program.File("tree.txt"), "shapes"))
        << "the presentation did not open as a new drawing";

    // The page's place and scale on the screen.
    const MmBox page = pageArea();
    ASSERT_TRUE(page.found) << "the marks are not on the screen";
    const double pageLeft = page.left;
    const double pageTop = page.top;
    const int pageWidth = static_cast<int>(std::lround(page.right - page.left));
    const int pageHeight = static_cast<int>(std::lround(page.bottom - page.top));
    ASSERT_GT(pageWidth, 200);
    const CRasterPage suite = RasterisePdfPage(pdfs[0], pageWidth, pageHeight);
    ASSERT_EQ(suite.width, pageWidth);
    for (const auto& shape : shapes) {
        const MmBox seen = ScreenColorBox(screens[1], shape.color, page);
        MmBox expected = painted_page::PixelBox(suite.width, suite.height, shape.color,
                                                [&](int x, int y) {
                                                    const COLORREF c = suite.At(x, y);
                                                    return static_cast<std::uint32_t>(
                                                        GetRValue(c) << 16 | GetGValue(c) << 8 |
                                                        GetBValue(c));
                                                });
        expected.left += pageLeft;
        expected.right += pageLeft;
        expected.top += pageTop;
        expected.bottom += pageTop;
        EXPECT_TRUE(painted_page::BoxesNear(seen, expected, 3.0))
            << shape.name << ": on the screen " << painted_page::Describe(seen)
            << ", in the suite's PDF " << painted_page::Describe(expected);
    }

    // The double click opens the editor over the rectangle's text: the screen there changes
    // beyond the selection's marks; what is typed then arrives, the rectangle staying put.
    textBox = ScreenColorBox(screens[1], shapes[0].color, page);
    ASSERT_TRUE(textBox.found);
    const int left = static_cast<int>(textBox.left);
    const int top = static_cast<int>(textBox.top);
    const int right = static_cast<int>(textBox.right);
    const int bottom = static_cast<int>(textBox.bottom);
    const auto changedIn = [&](const CScreenImage& a, const CScreenImage& b) {
        return CountDifferences(a, b, left - 10, top - 10, right + 10, bottom + 10);
    };
    const auto edited = [&] {
        const MmBox moved = ScreenColorBox(screens[4], shapes[0].color, page);
        return changedIn(screens[2], screens[3]) > 30 && changedIn(screens[1], screens[4]) > 30 &&
               moved.left == textBox.left && moved.top == textBox.top;
    };
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 1; i < 5; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && edited())
            break;
    }
    EXPECT_GT(changedIn(screens[2], screens[3]), 30) << "the double click opened no editor";
    EXPECT_GT(changedIn(screens[1], screens[4]), 30) << "the typed text did not arrive";
    const MmBox kept = ScreenColorBox(screens[4], shapes[0].color, page);
    EXPECT_EQ(kept.left, textBox.left);
    EXPECT_EQ(kept.top, textBox.top);
}
