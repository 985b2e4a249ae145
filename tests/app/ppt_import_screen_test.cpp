// A presentation imported as a new user does it on a real X server (xvfb-run): the program shows
// a drawing of the same rectangles; File > Import > Power Point chosen from the keyboard, the
// presentation's path typed into the open dialog and Enter. The new window is titled with the
// file's title and its first page shows the presentation's rectangles where the drawing showed
// them. The presentation is put together from the published record layout: three slides of
// rectangle shapes filled with colours of their own. The page tabs of the new window show the
// three slides, and a double click on the text of one opens the text editor on it, where what
// is typed arrives. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps);
// fails without them.

#include "page_tabs_picture.h"
#include "ppt/ppt_fixture.h"
#include "ppt_screen_play.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ppt_fixture;

/// A rectangle shape (Office shape type 1) of the box in master units, filled with the colour
/// (0x00RRGGBB as the screen shows it) and without a line.
ByteVec ImportScreenRectangle(std::uint32_t id, const CFilledRectangle& box,
                              const std::string& text = {})
{
    const auto master = [](double value) { return static_cast<std::uint16_t>(value * 2.26); };
    ByteVec anchor;
    for (const std::uint16_t value : {master(box.top), master(box.left),
                                      master(box.left + box.width), master(box.top + box.height)})
        Put16(anchor, value);
    // fillColor as red, green, blue in the low bytes; fNoLineDrawDash off: no line.
    const std::uint32_t fill = (box.color >> 16 & 0xFF) | (box.color & 0xFF00) |
                               (box.color & 0xFF) << 16;
    ByteVec properties;
    Put16(properties, 0x0181);
    Put32(properties, fill);
    Put16(properties, 0x01FF);
    Put32(properties, 0x00080000);
    // A text of the "other" kind (24 points), as bytes.
    const ByteVec textbox =
        text.empty() ? ByteVec{}
                     : ContainerOf(0xF00D, Cat({Atom(3999, U32s({4})),
                                                Atom(4008, ByteVec(text.begin(), text.end()))}));
    return Container(0xF004, {Record(0xF00A, 1, 2, U32s({id, 0xA00})),
                              Record(0xF00B, 2, 3, properties), Atom(0xF010, anchor), textbox});
}

bool ShowsImportedTabs(const CScreenImage& screen, int pages)
{
    std::vector<std::string> names;
    for (int i = 1; i <= pages; ++i)
        names.push_back("Page-" + std::to_string(i));
    const CScreenImage tabs = PaintedPageTabs(names, 0);
    return FindInPicture(tabs, 0, 0, tabs.width, tabs.height, screen, 1024).first >= 0;
}

/// The box of the dark pixels (a text) in the area: darker than the fills of the check.
CPixelBox DarkPixels(const CScreenImage& screen, int left, int top, int right, int bottom)
{
    CPixelBox box;
    for (int y = std::max(0, top); y < std::min(bottom, screen.height); ++y)
        for (int x = std::max(0, left); x < std::min(right, screen.width); ++x) {
            const std::uint32_t p = screen.At(x, y);
            if ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) >= 120)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
        }
    return box;
}

} // namespace

TEST(PptImportScreen, ImportedRectanglesShowWhereTheSameDrawingShowsThem)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // Boxes in 0.1 mm on a page of 2540 x 1905, which the slide of 5760 x 4320 master units
    // becomes.
    // The presentation's colours differ from the drawing's, so that the imported shapes are
    // told apart from the drawing's window behind them.
    const std::vector<CFilledRectangle> boxes = {{300, 500, 400, 200, 0xB40000},
                                                 {900, 700, 250, 300, 0x0000B4},
                                                 {500, 1100, 500, 150, 0x00B400}};
    std::vector<CFilledRectangle> drawn = boxes;
    for (CFilledRectangle& box : drawn)
        box.color = box.color / 0xB4 * 0xC8;
    program.WriteDrawing("boxes.sgd",
                         {.rectangles = drawn, .pageWidth = 2540, .pageHeight = 1905});
    Presentation presentation;
    presentation.sizeType = 6;
    for (int i = 0; i < 3; ++i) {
        ByteVec shapes;
        if (i == 0)
            for (std::size_t b = 0; b < boxes.size(); ++b) {
                const ByteVec shape = ImportScreenRectangle(static_cast<std::uint32_t>(2049 + b),
                                                            boxes[b], b == 0 ? "xx" : "");
                shapes.insert(shapes.end(), shape.begin(), shape.end());
            }
        presentation.slides.push_back(Page{static_cast<std::uint32_t>(256 + i), 0x80000000u, 0,
                                           std::nullopt, true,
                                           static_cast<std::uint16_t>(2 + i), shapes, {}});
    }
    const std::string deck = program.File("shapes.ppt");
    ASSERT_TRUE(WriteCompoundFile(deck, presentation.Build()));
    const std::string shots[] = {program.File("0.xwd"), program.File("1.xwd"),
                                 program.File("2.xwd"), program.File("3.xwd"),
                                 program.File("4.xwd")};

    // Then, with the first rectangle's place known: a click on it, a double click, "yy" typed
    // and a click beside it.
    CPixelBox textBox;
    const auto run = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
        };
        // File > Import (its mnemonic m) > Power Point (p).
        std::string script = dump(shots[0]);
        script += ImportPowerPointLines(deck) + pause + dump(shots[1]);
        if (textBox.count > 0)
            script += EditShapeTextLines(textBox.CentreX(), textBox.CentreY(), textBox.left, pause,
                                         dump, shots + 2);
        script += "xwininfo -root -tree > '" + program.File("tree.txt") + "'\n";
        return program.Play(script, 2 * wait);
    };
    const auto edges = [](const CScreenImage& screen, const std::vector<CFilledRectangle>& in) {
        std::vector<int> found;
        for (const CFilledRectangle& box : in) {
            const CPixelBox seen = FindColor(screen, box.color);
            found.insert(found.end(), {seen.left, seen.top, seen.right, seen.bottom});
        }
        return found;
    };
    const auto near = [](const std::vector<int>& first, const std::vector<int>& second) {
        for (std::size_t i = 0; i < first.size(); ++i)
            if (std::abs(first[i] - second[i]) > 3)
                return false;
        return true;
    };

    CScreenImage screens[5];
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < 2; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && ShowsFirstPage(program.File("tree.txt"), "shapes") &&
            near(edges(screens[0], drawn), edges(screens[1], boxes)))
            break;
    }

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_GT(FindColor(screens[0], drawn[i].color).count, 100)
            << std::hex << drawn[i].color << " is not on the screen";
        ASSERT_GT(FindColor(screens[1], boxes[i].color).count, 100)
            << std::hex << boxes[i].color << " was not imported";
    }
    EXPECT_TRUE(ShowsFirstPage(program.File("tree.txt"), "shapes"))
        << "the presentation did not open as a new drawing";
    const std::vector<int> before = edges(screens[0], drawn);
    const std::vector<int> after = edges(screens[1], boxes);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 3) << "edge " << i % 4 << " of rectangle " << i / 4;

    // The new window's tabs: the three slides' pages, no more.
    EXPECT_TRUE(ShowsImportedTabs(screens[1], 3)) << "the tabs Page-1 to Page-3 are not shown";
    EXPECT_FALSE(ShowsImportedTabs(screens[1], 4)) << "more than three page tabs";

    // The double click opens the editor over the selected rectangle's text: the screen there
    // changes beyond the selection's marks; what is typed then replaces or extends the text,
    // the rectangle staying where it was.
    textBox = FindColor(screens[1], boxes[0].color);
    ASSERT_GT(DarkPixels(screens[1], textBox.left, textBox.top, textBox.right, textBox.bottom)
                  .count,
              20)
        << "the imported text is not on the screen";
    const auto changedIn = [&](const CScreenImage& first, const CScreenImage& second) {
        return CountDifferences(first, second, textBox.left - 10, textBox.top - 10,
                                textBox.right + 10, textBox.bottom + 10);
    };
    const auto edited = [&] {
        const CPixelBox moved = FindColor(screens[4], boxes[0].color);
        return changedIn(screens[2], screens[3]) > 30 && changedIn(screens[1], screens[4]) > 30 &&
               moved.left == textBox.left && moved.top == textBox.top;
    };
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 2; i < 5; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && edited())
            break;
    }
    EXPECT_GT(changedIn(screens[2], screens[3]), 30) << "the double click opened no editor";
    EXPECT_GT(changedIn(screens[1], screens[4]), 30) << "the typed text did not arrive";
    const CPixelBox kept = FindColor(screens[4], boxes[0].color);
    EXPECT_EQ(kept.left, textBox.left);
    EXPECT_EQ(kept.top, textBox.top);
}
