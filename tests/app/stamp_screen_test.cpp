// The stamp tool on a real X server (xvfb-run), as a new user meets it: the program opens a
// workspace with a drawing and a library; a click selects the library's item, a click on the
// tool bar's Stamp button takes the stamp tool, and two clicks on the page place two copies
// there. A rectangle dragged with the select tool and Esc pressed before the button goes up
// stays where it was; F3 then opens the rectangle's table window over the drawing. Needs
// xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "app/toolbar.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/workspace_records.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "platform/framework/frame_wnd.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kRectanglePixel = 0x2060C0;
constexpr std::uint32_t kItemPixel = 0xC91185;
/// The library bar's items area.
constexpr std::uint32_t kItemsPixel = 0x408080;
constexpr UINT kStampTool = 33224;

/// The standard bar's button as the bar paints it off the screen: 22 x 22 pixels, 0x00RRGGBB.
std::vector<std::uint32_t> StandardButtonPixels(UINT id)
{
    CFrameWnd frame;
    EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 1000, 200}, nullptr, false));
    CToolBarEx bar;
    EXPECT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59392));
    EXPECT_TRUE(bar.LoadBitmap(125));
    const std::array<UINT, 30> ids{57600, 57601, 57603, 0,     57607, 57609, 0,     57635,
                                   57634, 57637, 0,     57643, 57644, 0,     32852, 0,
                                   32774, 32778, 0,     32777, 32787, 32788, 32789, 32790,
                                   32791, 0,     32823, 33214, 32824, 33224};
    EXPECT_TRUE(bar.SetButtons(ids.data(), static_cast<int>(ids.size())));
    frame.RecalcLayout();
    bar.EnableWindowImage();
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    CRect rect;
    bar.GetItemRect(bar.CommandToIndex(id), &rect);
    std::vector<std::uint32_t> pixels;
    for (int y = rect.top; y < rect.top + 22; ++y) {
        for (int x = rect.left; x < rect.left + 22; ++x) {
            const COLORREF color = bar.GetWindowPixel(x, y);
            pixels.push_back((GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color));
        }
    }
    bar.DestroyWindow();
    frame.DestroyWindow();
    return pixels;
}

/// Where the 22 x 22 block shows on the screen (its top-left corner); (-1, -1) when nowhere.
std::pair<int, int> FindButton(const CScreenImage& screen, const std::vector<std::uint32_t>& block)
{
    for (int y = 0; y + 22 <= screen.height; ++y) {
        for (int x = 0; x + 22 <= screen.width; ++x) {
            bool same = true;
            for (int i = 0; same && i < 22 * 22; ++i)
                same = screen.At(x + i % 22, y + i / 22) == block[static_cast<std::size_t>(i)];
            if (same)
                return {x, y};
        }
    }
    return {-1, -1};
}

std::string Click(int x, int y)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
           "\nsleep 0.3\nxdotool click 1\nsleep 0.5\n";
}

/// The drawing holds the blue rectangle; the library one item, a magenta rectangle made in the
/// same drawing, so that its colour index shows magenta there too.
void WriteFixtures(CScreenProgram& program, const std::string& libraryPath,
                   const std::string& workspacePath)
{
    program.WriteDrawing("stamps.sgd", {.rectangles = {{400, 1200, 600, 400, kRectanglePixel},
                                                       {0, 0, 200, 120, kItemPixel}}});
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(program.Drawing().c_str()));
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    ASSERT_EQ(root->GetChildCount(), 2u);
    CShapeLibrary library;
    library.SetName("Stamps");
    std::unique_ptr<CFigure> item = root->GetChildren()[1]->Clone();
    ASSERT_NE(item, nullptr);
    item->SetContext(nullptr);
    library.AddItem(std::move(item), -1, nullptr);
    ASSERT_TRUE(library.SaveToFile(libraryPath));
    std::unique_ptr<CFigure> gone = root->TakeChild(1);
    ASSERT_TRUE(document.OnSaveDocument(program.Drawing().c_str()));

    WorkspaceContent workspace;
    workspace.folder = FolderOfPath(workspacePath);
    WorkspaceDocumentRecord drawing;
    drawing.path = program.Drawing();
    WorkspaceWindowRecord window;
    window.hasPlacement = TRUE;
    window.placement.length = sizeof(WINDOWPLACEMENT);
    window.placement.showCmd = SW_SHOWMAXIMIZED;
    window.placement.rcNormalPosition = RECT{0, 0, 600, 420};
    drawing.views.push_back(window);
    workspace.documents.push_back(drawing);
    workspace.libraries.push_back(libraryPath);
    ASSERT_TRUE(WriteWorkspaceContent(workspacePath, workspace));
}

/// The id of the first figure on the drawing's first page; 0 when there is none.
int FirstFigureId(const std::string& path)
{
    CSchematDoc document;
    if (!document.OnOpenDocument(path.c_str()))
        return 0;
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    return root->GetChildCount() > 0 ? root->GetChildren()[0]->GetId() : 0;
}

} // namespace

TEST(StampScreen, ALibraryItemIsStampedTwiceAndEscTakesADragBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    const std::string libraryPath = program.File("Stamps.sgl");
    const std::string workspacePath = program.File("stamps.sgw");
    WriteFixtures(program, libraryPath, workspacePath);
    const std::vector<std::uint32_t> stampButton = StandardButtonPixels(kStampTool);

    const auto play = [&](const std::string& lines) {
        const std::string script = program.File("play.sh");
        std::ofstream(script, std::ios::binary | std::ios::trunc)
            << StartProgramLines(program.File("config"), "'" + workspacePath + "'",
                                 program.File("tree.txt"), 3)
            << lines << EndProgramLines();
        return RunUnderXvfb(script);
    };

    // Where things are when the program has started.
    const std::string start = program.File("start.xwd");
    ASSERT_TRUE(play(ScreenDumpLine(start)));
    CScreenImage first;
    ASSERT_TRUE(ReadXwd(start, first));
    const CPixelBox items = FindColor(first, kItemsPixel);
    ASSERT_GT(items.count, 1000) << "the workspace's library is not shown";
    const CPixelBox rectangle = FindColor(first, kRectanglePixel);
    ASSERT_GT(rectangle.count, 1000) << "the drawing's rectangle is not shown";
    EXPECT_EQ(FindColor(first, kItemPixel).count, 0);
    const auto [bx, by] = FindButton(first, stampButton);
    ASSERT_GE(bx, 0) << "no Stamp button on the screen";

    // Two copies to the right of the rectangle, one above the other.
    const int x1 = rectangle.right + 60;
    const int y1 = rectangle.top + 35;
    const int x2 = x1;
    const int y2 = rectangle.bottom - 35;
    const std::string stamped = program.File("stamped.xwd");
    const std::string escaped = program.File("escaped.xwd");
    const std::string table = program.File("table.xwd");
    const std::string stamping = Click(items.left + 16, items.top + 16) + Click(bx + 11, by + 11) +
                                 Click(x1, y1) + Click(x2, y2) +
                                 "xdotool mousemove 1000 760\nsleep 0.5\n";
    const std::string dragging =
        "xdotool key ctrl+1\nsleep 0.3\n"
        "xdotool mousemove " + std::to_string(rectangle.CentreX()) + " " +
        std::to_string(rectangle.CentreY()) +
        "\nsleep 0.3\nxdotool mousedown 1\nsleep 0.3\n"
        "xdotool mousemove " + std::to_string(rectangle.CentreX() + 40) + " " +
        std::to_string(rectangle.CentreY() + 30) + "\nsleep 0.3\n"
        "xdotool mousemove " + std::to_string(rectangle.CentreX() + 90) + " " +
        std::to_string(rectangle.CentreY() + 70) + "\nsleep 0.5\n"
        "xdotool key Escape\nsleep 0.5\nxdotool mouseup 1\nsleep 0.5\n"
        "xdotool mousemove 1000 760\nsleep 0.5\n";
    const std::string tableTree = program.File("table-tree.txt");
    const int rectangleId = FirstFigureId(program.Drawing());
    ASSERT_GT(rectangleId, 0);
    const std::string tableTitle = "Item Properties - ObjID" + std::to_string(rectangleId);
    // F3, then the table's title in the main window's (up to 30 s on a busy machine) and its
    // first paint.
    const std::string showing = Click(rectangle.CentreX(), rectangle.CentreY()) +
                                "xdotool key F3\nfor i in $(seq 300); do xdotool search --name '" +
                                tableTitle +
                                "([^0-9]|$)' >/dev/null 2>&1 && break; sleep 0.1; done\n"
                                "sleep 1.5\n";
    ASSERT_TRUE(play(stamping + ScreenDumpLine(stamped) + dragging + ScreenDumpLine(escaped) +
                     showing + ScreenDumpLine(table) + "xwininfo -root -tree > '" + tableTree +
                     "'\n"));

    CScreenImage afterStamps;
    ASSERT_TRUE(ReadXwd(stamped, afterStamps));
    // Each copy is centred on its click: magenta on both sides of each point.
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        const CPixelBox copy = FindColor(afterStamps, kItemPixel, x - 30, y - 30, x + 30, y + 30);
        EXPECT_GT(copy.count, 200) << "no copy at " << x << ", " << y;
        EXPECT_LT(copy.left, x);
        EXPECT_GT(copy.right, x);
        EXPECT_LT(copy.top, y);
        EXPECT_GT(copy.bottom, y);
    }
    EXPECT_EQ(FindColor(afterStamps, kRectanglePixel).count, rectangle.count);

    CScreenImage afterEsc;
    ASSERT_TRUE(ReadXwd(escaped, afterEsc));
    const CPixelBox back = FindColor(afterEsc, kRectanglePixel);
    EXPECT_EQ(back.left, rectangle.left) << "Esc left the rectangle moved";
    EXPECT_EQ(back.top, rectangle.top);
    EXPECT_EQ(back.right, rectangle.right);
    EXPECT_EQ(back.bottom, rectangle.bottom);
    // Whole again but for the selection marks on its corners and sides.
    EXPECT_GT(back.count, rectangle.count - 200) << "the rectangle is not whole again";
    // The copies stay as they were (the selection marks of the last one have gone with the
    // selection, so only their extent is compared).
    const CPixelBox copiesBefore = FindColor(afterStamps, kItemPixel);
    const CPixelBox copiesAfter = FindColor(afterEsc, kItemPixel);
    EXPECT_EQ(copiesAfter.left, copiesBefore.left) << "the copies changed";
    EXPECT_EQ(copiesAfter.top, copiesBefore.top);
    EXPECT_EQ(copiesAfter.right, copiesBefore.right);
    EXPECT_EQ(copiesAfter.bottom, copiesBefore.bottom);

    CScreenImage withTable;
    ASSERT_TRUE(ReadXwd(table, withTable));
    // The table window stands over the drawing: much of the drawing's area changed.
    EXPECT_GT(CountDifferences(afterEsc, withTable, items.right + 10, rectangle.top - 100,
                               afterEsc.width - 10, afterEsc.height - 60),
              20000L)
        << "F3 opened no table window";
    // It is the rectangle's table: the main window's title names the active window, the
    // table's, whose title ends with the figure's id.
    bool named = false;
    std::string names; // the program's windows, for the message
    for (const std::string& line : ReadLines(tableTree)) {
        if (line.find("\"Schemograph") == std::string::npos)
            continue;
        names += line + "\n";
        const std::size_t at = line.find(tableTitle);
        named =
            named || (at != std::string::npos &&
                      std::isdigit(static_cast<unsigned char>(line[at + tableTitle.size()])) == 0);
    }
    EXPECT_TRUE(named) << "no window is titled with the rectangle's table (..." << tableTitle
                       << "); the program's windows:\n"
                       << names;
}
