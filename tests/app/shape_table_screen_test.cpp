// The shape table window on a real X server (xvfb-run), as a new user tries it: a rectangle
// with one variable, Ctrl+A and F3 open its "Object Properties" window, the arrow keys walk to
// the Variables section, Edit > Add Row and Edit > Delete Row change the rectangle's variables
// and Ctrl+Z takes the deletion back. After each step the drawing is saved (Ctrl+S). And with
// the drawing's window and the table tiled side by side, a click on Width, "20 mm" and Enter
// make the rectangle half as wide on the screen, and Ctrl+Z makes it whole again.
// Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "table/grid_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint32_t kRedFill = 0xC80000;
constexpr int kSteps = 4; // the start, Add Row, Delete Row, Ctrl+Z

const CScreenDrawing kOneRectangle{
    .rectangles = {{300, 250, 400, 250, kRedFill}}, .pageWidth = 1600, .pageHeight = 1000};

/// The drawing's only figure, or none.
CFigure* OnlyFigure(CSchematDoc& document)
{
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    return root->GetChildCount() == 1 ? root->GetChildren()[0].get() : nullptr;
}

/// Gives the drawing's rectangle one variable.
void AddVariableTo(const std::string& path)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    CFigure* figure = OnlyFigure(document);
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(figure->AddVariable(), 0);
    ASSERT_TRUE(document.OnSaveDocument(path.c_str())) << path;
}

/// How many Down keys take a new table of the drawing's figure from its first entry into the
/// Variables section.
int DownsToVariables(const std::string& path)
{
    CSchematDoc document;
    EXPECT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    CGridView table;
    table.AttachDocument(&document);
    table.SetFigure(OnlyFigure(document));
    int downs = 0;
    while (downs < 100) {
        const CShapeSheetSection* current = table.GetCurrentSection();
        if (current && current->GetKind() == SectionKind::Variables)
            break;
        table.MoveDown();
        ++downs;
    }
    return downs;
}

int VariablesIn(const std::string& path)
{
    CSchematDoc document;
    EXPECT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    CFigure* figure = OnlyFigure(document);
    return figure ? figure->GetVariableCount() : -1;
}

} // namespace

TEST(ShapeTableScreen, F3OpensTheTableWhoseEditMenuAddsAndDeletesRowsWithUndo)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("table.sgd", kOneRectangle);
    AddVariableTo(program.Drawing());
    const int downs = DownsToVariables(program.Drawing());
    ASSERT_LT(downs, 100) << "the table has no Variables section";
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };
    const auto saved = [&](int i) { return folder.File("state" + std::to_string(i) + ".sgd"); };
    const std::string before = folder.File("before.xwd");

    const auto play = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto state = [&](int i) {
            return pause + ScreenDumpLine(shot(i)) + "xdotool key ctrl+s\n" + pause + "cp '" +
                   program.Drawing() + "' '" + saved(i) + "' || status=1\n";
        };
        std::string lines =
            "xdotool key ctrl+a\n" + pause + ScreenDumpLine(before) + "xdotool key F3\n" + pause;
        for (int i = 0; i < downs; ++i)
            lines += "xdotool key Down\n";
        lines += state(0);
        // The Edit menu by its mnemonics: Add Row, then Delete Row on the row just added.
        lines += "xdotool key alt+e\nsleep 0.5\nxdotool key a\n" + state(1);
        lines += "xdotool key alt+e\nsleep 0.5\nxdotool key d\n" + state(2);
        lines += "xdotool key ctrl+z\n" + state(3);
        return program.Play(lines, 2 * wait);
    };

    std::array<int, kSteps> variables{};
    std::array<CScreenImage, kSteps> shots;
    CScreenImage drawingShot;
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(play(wait)) << "the play under xvfb-run failed";
        drawingShot = CScreenImage{};
        bool read = ReadXwd(before, drawingShot);
        for (int i = 0; i < kSteps; ++i) {
            shots[static_cast<std::size_t>(i)] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[static_cast<std::size_t>(i)]);
        }
        if (!read)
            continue;
        for (int i = 0; i < kSteps; ++i)
            variables[static_cast<std::size_t>(i)] = VariablesIn(saved(i));
        if (variables == std::array<int, kSteps>{1, 2, 1, 2})
            break;
    }
    EXPECT_EQ(variables[0], 1) << "the walk to the table changed the drawing";
    EXPECT_EQ(variables[1], 2) << "Edit > Add Row added no variable";
    EXPECT_EQ(variables[2], 1) << "Edit > Delete Row deleted no variable";
    EXPECT_EQ(variables[3], 2) << "Ctrl+Z did not give the deleted variable back";
    // F3 opened a window over the drawing.
    EXPECT_GT(CountDifferences(drawingShot, shots[0], 0, 0, drawingShot.width, drawingShot.height),
              10000)
        << "F3 did not open the table window";
}

namespace {

/// The blue of the table's selection frame.
constexpr std::uint32_t kSelectionBlue = 0x0000FF;

} // namespace

TEST(ShapeTableScreen, TwentyMillimetresTypedIntoWidthHalveTheRectangleAndCtrlZRestoresIt)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // The rectangle is 40 mm wide.
    program.WriteDrawing("width.sgd", kOneRectangle);
    const std::string tiled = folder.File("tiled.xwd");
    const std::string typed = folder.File("typed.xwd");
    const std::string undone = folder.File("undone.xwd");

    const auto openLines = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // The table opens over the drawing; Window > Tile Vertically shows both.
        return "xdotool key ctrl+a\n" + pause + "xdotool key F3\n" + pause +
               "xdotool key alt+w\nsleep 0.5\nxdotool key v\n" + pause + ScreenDumpLine(tiled);
    };
    CScreenImage before;
    CScreenImage after;
    CScreenImage restored;
    CPixelBox fill;
    CPixelBox width;
    bool played = false;
    std::string reason;
    for (const double wait : {1.0, 2.0, 4.0}) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // The first run finds the table's selected Width entry; the second plays on it.
        ASSERT_TRUE(program.Play(openLines(wait), 2 * wait)) << "the play under xvfb-run failed";
        before = CScreenImage{};
        if (!ReadXwd(tiled, before)) {
            reason = "no screen dump";
            continue;
        }
        fill = FindColor(before, kRedFill);
        if (fill.count < 100) {
            reason = "no rectangle";
            continue;
        }
        // The table stands in the other half of the main window.
        const bool drawingLeft = fill.CentreX() < before.width / 2;
        const int left = drawingLeft ? before.width / 2 : 0;
        const int right = drawingLeft ? before.width : before.width / 2;
        width = FindColor(before, kSelectionBlue, left, 0, right, before.height);
        if (width.count < 20) {
            reason = "no selected entry";
            continue;
        }
        const std::string lines =
            openLines(wait) + "xdotool mousemove " + std::to_string(width.CentreX()) + " " +
            std::to_string(width.CentreY()) + " click 1\n" + pause +
            "xdotool type --delay 50 '20 mm'\nsleep 0.5\nxdotool key Return\n" + pause +
            ScreenDumpLine(typed) + "xdotool key ctrl+z\n" + pause + ScreenDumpLine(undone);
        ASSERT_TRUE(program.Play(lines, 2 * wait)) << "the play under xvfb-run failed";
        before = after = restored = CScreenImage{};
        if (!ReadXwd(tiled, before) || !ReadXwd(typed, after) || !ReadXwd(undone, restored))
            continue;
        played = true;
        const CPixelBox half = FindColor(after, kRedFill);
        if (std::abs(half.Width() * 2 - fill.Width()) <= 4)
            break;
    }
    ASSERT_TRUE(played) << "no table with a selected Width beside the drawing: " << reason;
    ASSERT_GT(fill.Width(), 40) << "the rectangle is too small to measure";
    // 20 mm of the 40 the rectangle had: half its pixels at the window's zoom.
    const CPixelBox half = FindColor(after, kRedFill);
    EXPECT_NEAR(half.Width() * 2, fill.Width(), 4) << "the rectangle is not 20 mm wide";
    EXPECT_NEAR(half.Height(), fill.Height(), 1);
    // The Width entry shows the new text, and Ctrl+Z brings back both.
    EXPECT_GT(CountDifferences(before, after, width.left, width.top, width.right, width.bottom),
              10)
        << "the Width entry did not change";
    const CPixelBox whole = FindColor(restored, kRedFill);
    EXPECT_EQ(whole.Width(), fill.Width()) << "Ctrl+Z did not restore the width";
    EXPECT_EQ(whole.left, fill.left);
    EXPECT_LE(
        CountDifferences(before, restored, width.left, width.top, width.right, width.bottom), 2)
        << "the Width entry does not show the old width again";
}
