// The colour palette of the text bar on a real X server (xvfb-run), as a new user meets it:
// with the drawing's text figure selected, a click on Text Color opens the palette under the
// button and a click on a colour cell gives the text that colour. Then F4 hides and shows the
// library bar, and the Line Width menu shows its items exactly as they are drawn off the
// screen. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "app/palette_menus.h"
#include "app/toolbar.h"
#include "document/drawing.h"
#include "document/flat_file_fixtures.h"
#include "document/page.h"
#include "document/rich_document.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "library/library.h"
#include "platform/framework/frame_wnd.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The colour the drawing keeps at index 6 of its table: nothing else on the screen has it.
constexpr std::uint32_t kChosenPixel = 0xC91185;
constexpr int kChosenIndex = 6;
constexpr UINT kTextColor = 1175;
/// The library bar's items area.
constexpr std::uint32_t kItemsPixel = 0x408080;

/// The Text Color button as the text bar paints it, read from a bar of the same buttons off the
/// screen: 22 × 22 pixels, 0x00RRGGBB.
std::vector<std::uint32_t> TextColorButtonPixels()
{
    CFrameWnd frame;
    EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 900, 200}, nullptr, false));
    CToolBarEx bar;
    EXPECT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59394));
    EXPECT_TRUE(bar.LoadBitmap(198));
    const std::array<UINT, 20> ids{0, 0,    0,    1173, 1174, 1175, 1249, 1176, 1177, 1178,
                                   0, 1179, 1180, 1181, 0,    1183, 1184, 1185, 0,    33236};
    EXPECT_TRUE(bar.SetButtons(ids.data(), static_cast<int>(ids.size())));
    bar.SetPopupButton(kTextColor);
    frame.RecalcLayout();
    bar.EnableWindowImage();
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    CRect rect;
    bar.GetItemRect(bar.CommandToIndex(kTextColor), &rect);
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

/// Where the 22 × 22 block shows on the screen (its top-left corner); (-1, -1) when nowhere.
std::pair<int, int> FindBlock(const CScreenImage& screen, const std::vector<std::uint32_t>& block)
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

/// The drawing: a white rectangle with a large black text, and the chosen colour at index 6.
void WriteTextDrawing(CScreenProgram& program)
{
    program.WriteDrawing("text.sgd", {.rectangles = {{300, 200, 1000, 500, 0xFFFFFF}}});
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(program.Drawing().c_str()));
    CDrawing& drawing = document.GetDrawing();
    drawing.SetColor(kChosenIndex, RGB(0xC9, 0x11, 0x85));
    CGroupFigure* root = drawing.GetPage(0)->GetRoot();
    ASSERT_EQ(root->GetChildCount(), 1u);
    CTextBlock* block = root->GetChildren().front()->GetTextBlock(0);
    ASSERT_NE(block, nullptr);
    CharRun format;
    format.Size.SetValue(48);
    block->SetPlainText("WMWM", nullptr, &format);
    ASSERT_TRUE(document.OnSaveDocument(program.Drawing().c_str()));
}

long CountPixels(const CScreenImage& screen, std::uint32_t pixel)
{
    return FindColor(screen, pixel).count;
}

std::string Click(int x, int y)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
           "\nsleep 0.3\nxdotool click 1\nsleep 0.5\n";
}

} // namespace

TEST(PalettesScreen, ATextColorCellGivesTheSelectedTextThatColor)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    WriteTextDrawing(program);
    const std::vector<std::uint32_t> button = TextColorButtonPixels();
    // Select the text's figure: a click on empty paper gives the view the keys, Ctrl+A selects.
    const std::string select = Click(900, 700) + "xdotool key ctrl+a\nsleep 0.5\n";

    const std::string before = program.File("before.xwd");
    ASSERT_TRUE(program.Play(select + ScreenDumpLine(before), 3));
    CScreenImage first;
    ASSERT_TRUE(ReadXwd(before, first));
    EXPECT_EQ(CountPixels(first, kChosenPixel), 0);
    const auto [bx, by] = FindBlock(first, button);
    ASSERT_GE(bx, 0) << "no Text Color button on the screen";

    // The palette opens under the button. A window of its own standing over the main window
    // dumps black in a dump of the whole screen: its box shows where it is, and the cells lie
    // where the palette lays them out (4 × 4 of 18 pixels centred in the grid item, inside the
    // 2-pixel frame).
    const std::string open = program.File("open.xwd");
    ASSERT_TRUE(program.Play(select + Click(bx + 11, by + 11) + ScreenDumpLine(open), 3));
    CScreenImage opened;
    ASSERT_TRUE(ReadXwd(open, opened));
    // The black box from its top-left corner: the page's black text lies further down.
    CPixelBox palette;
    palette.left = bx;
    palette.top = by + 22;
    palette.right = bx;
    palette.bottom = by + 22;
    while (opened.At(palette.right, palette.top + 5) == 0x000000 && palette.right < bx + 400)
        ++palette.right;
    while (opened.At(palette.left + 5, palette.bottom) == 0x000000 && palette.bottom < by + 400)
        ++palette.bottom;
    ASSERT_GT(palette.Width(), 0) << "no palette under the button";
    EXPECT_EQ(opened.At(bx - 1, palette.top + 5) == 0x000000, false)
        << "the palette opens at the button's left edge";
    EXPECT_NE(opened.At(bx + 5, palette.top - 1), 0x000000u)
        << "the palette opens below the button";
    EXPECT_EQ(palette.Height(), 76 + 4 + 25 + 2 + 4) << "grid, separator, More Text Colors";
    EXPECT_GE(palette.Width(), 96 + 2 + 4);
    const int gridLeft = palette.left + 2 + 2 + (palette.Width() - 4 - 4 - 72) / 2;
    const int cellX = gridLeft + 18 * (kChosenIndex % 4) + 9;
    const int cellY = palette.top + 2 + 2 + 18 * (kChosenIndex / 4) + 9;

    const std::string chosen = program.File("chosen.xwd");
    ASSERT_TRUE(program.Play(select + Click(bx + 11, by + 11) + Click(cellX, cellY) +
                                 "xdotool mousemove 900 700\nsleep 0.5\n" + ScreenDumpLine(chosen),
                             3));
    CScreenImage after;
    ASSERT_TRUE(ReadXwd(chosen, after));
    const CPixelBox text = FindColor(after, kChosenPixel);
    EXPECT_GT(text.count, 100) << "the text did not take the colour";
    EXPECT_GT(text.top, palette.bottom) << "the colour lies in the text, below the palette";
    // Below the ruler the palette's box shows the page again.
    EXPECT_LT(
        FindColor(after, 0x000000, palette.left, palette.top + 30, palette.right, palette.bottom)
            .count,
        palette.Width() * 4)
        << "the palette is still open";
}

TEST(PalettesScreen, F4HidesAndShowsTheLibraryBar)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    CShapeLibrary library;
    library.SetName("Shapes");
    for (int i = 0; i < 3; ++i)
        library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, nullptr);
    const std::string path = program.File("Shapes.sgl");
    ASSERT_TRUE(library.SaveToFile(path));
    CByteWriter workspace;
    workspace.Int(1).Byte(0).String(folder.GetPath()).Int(0).Int(1).String(path);
    workspace.Byte(0); // no bar state
    const std::string workspacePath = program.File("one.sgw");
    std::ofstream(workspacePath, std::ios::binary) << workspace.Get();

    const std::string shown = program.File("shown.xwd");
    const std::string hidden = program.File("hidden.xwd");
    const std::string again = program.File("again.xwd");
    const std::string script = program.File("play.sh");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << StartProgramLines(program.File("config"), "'" + workspacePath + "'",
                             program.File("tree.txt"), 3)
        << ScreenDumpLine(shown) << Click(600, 400) << "xdotool key F4\nsleep 1\n"
        << ScreenDumpLine(hidden) << "xdotool key F4\nsleep 1\n"
        << ScreenDumpLine(again) << EndProgramLines();
    ASSERT_TRUE(RunUnderXvfb(script));
    CScreenImage first;
    CScreenImage second;
    CScreenImage third;
    ASSERT_TRUE(ReadXwd(shown, first));
    ASSERT_TRUE(ReadXwd(hidden, second));
    ASSERT_TRUE(ReadXwd(again, third));
    EXPECT_GT(CountPixels(first, kItemsPixel), 1000) << "the workspace's library is not shown";
    EXPECT_EQ(CountPixels(second, kItemsPixel), 0) << "F4 did not hide the bar";
    EXPECT_EQ(CountPixels(third, kItemsPixel), CountPixels(first, kItemsPixel))
        << "F4 did not show the bar again";
}

namespace {

/// The format bar's button as the bar paints it (see TextColorButtonPixels).
std::vector<std::uint32_t> FormatButtonPixels(UINT id)
{
    CFrameWnd frame;
    EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 1000, 200}, nullptr, false));
    CToolBarEx bar;
    EXPECT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59392));
    EXPECT_TRUE(bar.LoadBitmap(133));
    const std::array<UINT, 5> ids{0, 32899, 32900, 32901, 32896};
    EXPECT_TRUE(bar.SetButtons(ids.data(), static_cast<int>(ids.size())));
    for (const UINT popup : {32899u, 32900u, 32901u, 32896u})
        bar.SetPopupButton(popup);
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

/// The line-width menu's item drawn as the program draws it (100 × 21).
CScreenImage DrawnLineWidthItem(UINT id)
{
    CLineWidthMenu menu;
    EXPECT_TRUE(menu.LoadOwnerDrawMenu(CLineWidthMenu::kMenuId));
    CTestSurface surface(100, 21, COwnerDrawMenu::GetMenuColor());
    OwnerDrawItem item;
    item.itemID = id;
    item.pDC = &surface.GetDC();
    item.rcItem = RECT{0, 0, 100, 21};
    item.itemData = menu.FindRecord(id);
    menu.DrawItem(&item);
    CScreenImage image;
    image.width = 100;
    image.height = 21;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 100; ++x) {
            const COLORREF color = surface.GetPixel(x, y);
            image.pixels.push_back((GetRValue(color) << 16) | (GetGValue(color) << 8) |
                                   GetBValue(color));
        }
    }
    return image;
}

/// Whether the picture shows the item somewhere, pixel for pixel.
bool Shows(const CScreenImage& picture, const CScreenImage& item)
{
    for (int y = 0; y + item.height <= picture.height; ++y) {
        for (int x = 0; x + item.width <= picture.width; ++x) {
            bool same = true;
            for (int i = 0; same && i < item.width * item.height; ++i)
                same = picture.At(x + i % item.width, y + i / item.width) ==
                       item.pixels[static_cast<std::size_t>(i)];
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(PalettesScreen, TheLineWidthMenuShowsTheItemsAsDrawnWithTheFixedMetrics)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("blank.sgd");
    const std::string before = program.File("before.xwd");
    ASSERT_TRUE(program.Play(Click(900, 700) + ScreenDumpLine(before), 3));
    CScreenImage first;
    ASSERT_TRUE(ReadXwd(before, first));
    const auto [bx, by] = FindBlock(first, FormatButtonPixels(32900));
    ASSERT_GE(bx, 0) << "no Line Width button on the screen";

    // The menu is a window of its own: every top-level window is dumped by itself.
    const std::string windows = program.File("windows");
    std::filesystem::create_directories(windows);
    ASSERT_TRUE(program.Play(
        Click(900, 700) + Click(bx + 11, by + 11) + "sleep 1\n" +
            "for w in $(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*'); do xwd -id $w "
            "-silent -out '" +
            windows + "'/$w.xwd 2>/dev/null; done\n" + "xdotool key Escape\nsleep 0.3\n",
        3));
    int dumps = 0;
    int shown = 0;
    for (const UINT id : {32932u, 32935u, 32982u}) {
        const CScreenImage item = DrawnLineWidthItem(id);
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(windows)) {
            CScreenImage window;
            if (!ReadXwd(entry.path(), window))
                continue;
            ++dumps;
            found = found || Shows(window, item);
        }
        shown += found ? 1 : 0;
        EXPECT_TRUE(found) << "item " << id << " is not shown as drawn";
    }
    EXPECT_GT(dumps, 0);
    EXPECT_EQ(shown, 3);
}
