// The program as a new user meets it under a window manager (openbox on xvfb-run): the
// Hyperlink dialog stands titled over the main window with its fields, and Escape closes it;
// the Figure menu opened with Alt+G writes its rotations' degree sign as itself; Window > Tile
// Vertically leaves both document windows titled and painted side by side. Needs xvfb-run, xwd,
// xwininfo, xprop, xdotool and openbox (scripts/deps); fails without them.
//
// Toolkit windows are dumped as their own windows (xwd -id): a dump of the whole screen shows
// black where a toolkit window lies. The window manager's frame around the dialog is dumped
// as the frame window, the top-level parent of the dialog; the open menu is the viewable
// top-level window that names itself a menu.

#include "app/screen_font.h"
#include "platform/gdi/bitmap.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kFillPixel = 0x00C800;

/// How far apart two colours are: the sum of the differences of their components.
int ColourDistance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (const int shift : {16, 8, 0})
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

/// The most frequent colour of the row y over [left, right) and how many pixels have it.
std::pair<std::uint32_t, int> RowColour(const CScreenImage& image, int y, int left, int right)
{
    std::map<std::uint32_t, int> counts;
    for (int x = left; x < right; ++x)
        ++counts[image.At(x, y)];
    std::pair<std::uint32_t, int> best{0, 0};
    for (const auto& [colour, count] : counts) {
        if (count > best.second)
            best = {colour, count};
    }
    return best;
}

/// The pixels of rows [top, bottom) x [left, right) that stand out from their row's colour:
/// the ink of a text written on a bar.
long TextInk(const CScreenImage& image, int left, int top, int right, int bottom)
{
    long ink = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t background = RowColour(image, y, left, right).first;
        for (int x = left; x < right; ++x)
            ink += ColourDistance(image.At(x, y), background) > 150 ? 1 : 0;
    }
    return ink;
}

/// Whether the row y of [left, right) looks like a title bar's: mostly one colour, with text.
bool TitleRow(const CScreenImage& image, int y, int left, int right)
{
    const auto [colour, count] = RowColour(image, y, left, right);
    if (count * 10 < (right - left) * 6)
        return false;
    int ink = 0;
    for (int x = left; x < right; ++x)
        ink += ColourDistance(image.At(x, y), colour) > 150 ? 1 : 0;
    return ink >= 3;
}

/// The runs [top, bottom) of rows of [left, right) that hold ink, runs fewer than `join` rows
/// apart taken as one, and at least `join` rows tall: the lines of text of a menu, with their
/// shortcut underlines, not its separators.
std::vector<std::pair<int, int>> InkLines(const CScreenImage& image, int left, int right, int join)
{
    std::vector<std::pair<int, int>> lines;
    for (int y = 0; y < image.height; ++y) {
        if (TextInk(image, left, y, right, y + 1) == 0)
            continue;
        if (!lines.empty() && y - lines.back().second < join)
            lines.back().second = y + 1;
        else
            lines.emplace_back(y, y + 1);
    }
    std::erase_if(lines,
                  [&](const std::pair<int, int>& line) { return line.second - line.first < join; });
    return lines;
}

/// The width of the first run of ink of the rows [top, bottom) x [left, right), a run ending
/// where `gap` columns in a row hold no ink: a menu item's label, apart from its shortcut.
int LabelInkWidth(const CScreenImage& image, int left, int top, int right, int bottom, int gap)
{
    std::vector<std::uint32_t> backgrounds;
    for (int y = top; y < bottom; ++y)
        backgrounds.push_back(RowColour(image, y, left, right).first);
    int first = -1;
    int last = -1;
    for (int x = left; x < right; ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y)
            ink = ColourDistance(image.At(x, y), backgrounds[static_cast<std::size_t>(y - top)]) >
                  150;
        if (!ink) {
            if (first >= 0 && x - last > gap)
                break;
            continue;
        }
        if (first < 0)
            first = x;
        last = x;
    }
    return first < 0 ? 0 : last - first + 1;
}

/// The width of the ink of the text (Windows-1252) written black on white in the screen font.
int ScreenFontInkWidth(const std::string& text)
{
    const int width = ScreenFontTextWidth(text) + 20;
    const int height = ScreenFontLineHeight() + 4;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(width, height, 1, 32, nullptr);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    const LOGFONT screenFont = GetScreenFont();
    CFont font;
    font.CreateFontIndirect(&screenFont);
    CFont* oldFont = dc.SelectObject(&font);
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(10, 2, text);
    CScreenImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF pixel = dc.GetPixel(x, y);
            image.pixels.push_back((static_cast<std::uint32_t>(GetRValue(pixel)) << 16) |
                                   (static_cast<std::uint32_t>(GetGValue(pixel)) << 8) |
                                   GetBValue(pixel));
        }
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
    return LabelInkWidth(image, 0, 0, width, height, width);
}

/// The top-level frame of the window $1 (its parent below the root), left in $frame.
constexpr const char* kFrameLines =
    "root=$(xwininfo -root | awk '/Window id:/{print $4}')\n"
    "frame=$dialog\n"
    "for i in 1 2 3 4 5 6; do parent=$(xwininfo -children -id $frame | "
    "awk '/Parent window id:/{print $4}'); [ \"$parent\" = \"$root\" ] && break; "
    "frame=$parent; done\n";

} // namespace

TEST(WindowManagerScreen, HyperlinkDialogAndFigureMenuShowAsWrittenAndTiledWindowsKeepTitles)
{
    RequireXdotool();
    ASSERT_EQ(std::system("command -v openbox >/dev/null && command -v xprop >/dev/null"), 0)
        << "openbox and xprop are needed: the packages openbox and x11-utils (scripts/deps)";
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // One page covered by a filled rectangle: a click anywhere on the page selects it.
    program.WriteDrawing("plan.sgd", {.rectangles = {{0, 0, 20000, 20000, kFillPixel}},
                                      .pageWidth = 20000,
                                      .pageHeight = 20000});
    const auto file = [&](const char* name) { return "'" + folder.File(name) + "'"; };

    const auto capture = [&](int wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const std::string script =
            "openbox --sm-disable >" + file("openbox.log") + " 2>&1 &\n"
            "wm=$!\n"
            "for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | "
            "grep -q 'window id' && break; sleep 0.1; done\n" +
            StartProgramLines(program.File("config"), "'" + program.Drawing() + "'",
                              program.File("tree.txt"), wait) +
            "xwininfo -id \"$id\" >" + file("main.txt") + "\n" +
            // Insert > Hyperlink... on the rectangle clicked in the middle of the screen.
            "xdotool mousemove 500 450 click 1\nsleep 1\nxdotool key alt+i\nsleep 1\n"
            "xdotool key h\n"
            "for i in $(seq 100); do xwininfo -name Hyperlink >" + file("dialog.txt") +
            " 2>/dev/null && break; sleep 0.1; done\n" + pause +
            "xwininfo -root -tree >" + file("dialog-tree.txt") + "\n"
            "xprop -name Hyperlink _NET_WM_NAME >" + file("dialog-name.txt") + "\n"
            "dialog=$(awk '/Window id:/{print $4}' " + file("dialog.txt") + ")\n" + kFrameLines +
            "xwininfo -id $frame >" + file("frame.txt") + "\n"
            "xwd -id $frame -silent -out " + file("frame.xwd") + "\n"
            "xwd -id $dialog -silent -out " + file("dialog.xwd") + "\n"
            "xdotool key Escape\n" + pause +
            "xwininfo -root -tree >" + file("escaped-tree.txt") + "\n" +
            // The Figure menu from the keyboard: its window is dumped, then Escape closes it and
            // leaves the menu bar.
            "xdotool key alt+g\nmenu=\n"
            "for i in $(seq 100); do for w in $(xwininfo -root -children | "
            "awk '$1 ~ /^0x/{print $1}'); do xprop -id $w _NET_WM_WINDOW_TYPE 2>/dev/null | "
            "grep -q _MENU && xwininfo -id $w | grep -q IsViewable && menu=$w && break; done; "
            "[ -n \"$menu\" ] && break; sleep 0.1; done\n" + pause +
            "xwd -id \"$menu\" -silent -out " + file("menu.xwd") + "\n"
            "xdotool key Escape\nsleep 1\nxdotool key Escape\n" + pause +
            // A blank window over the drawing, then Window > Tile Vertically.
            "xdotool key ctrl+n\n" + pause + "xdotool key alt+w\nsleep 1\nxdotool key v\n" +
            pause + "xwd -id \"$id\" -silent -out " + file("tiled.xwd") + " || status=1\n" +
            "kill $wm\n" + EndProgramLines();
        folder.WriteFile("play.sh", script);
        return std::system(XvfbCommand("sh " + file("play.sh")).c_str()) == 0;
    };

    bool shown = false;
    CScreenImage tiled;
    CPixelBox fill;
    // A loaded machine may take a while: the run is repeated with longer waits.
    // Every step's evidence counts: a dialog not yet framed or a menu not yet open is a slow
    // machine as much as a missing dialog is.
    for (const int wait : {3, 6, 12}) {
        for (const char* name : {"dialog.txt", "frame.txt", "frame.xwd", "dialog.xwd", "menu.xwd",
                                 "tiled.xwd"})
            std::filesystem::remove(folder.File(name));
        ASSERT_TRUE(capture(wait)) << "the capture under xvfb-run failed";
        shown = HasWindowNamed(folder.File("dialog-tree.txt"), "Hyperlink");
        tiled = CScreenImage{};
        fill = CPixelBox{};
        if (ReadXwd(folder.File("tiled.xwd"), tiled))
            fill = FindColor(tiled, kFillPixel);
        const int framed = WindowInfo(folder.File("dialog.txt"), "Absolute upper-left Y") -
                           WindowInfo(folder.File("frame.txt"), "Absolute upper-left Y");
        CScreenImage menuShown;
        const bool menuDumped = ReadXwd(folder.File("menu.xwd"), menuShown);
        if (shown && fill.Width() > tiled.width / 3 && framed >= 10 && menuDumped)
            break;
    }

    // The dialog: named "Hyperlink", framed by the window manager with the title written on
    // the frame's bar, centred on the main window, its fields painted.
    ASSERT_TRUE(shown) << "Insert > Hyperlink showed no dialog";
    EXPECT_NE(folder.ReadFile("dialog-name.txt").find("= \"Hyperlink\""), std::string::npos)
        << folder.ReadFile("dialog-name.txt");
    const int dialogX = WindowInfo(folder.File("dialog.txt"), "Absolute upper-left X");
    const int dialogY = WindowInfo(folder.File("dialog.txt"), "Absolute upper-left Y");
    const int dialogWidth = WindowInfo(folder.File("dialog.txt"), "Width");
    const int dialogHeight = WindowInfo(folder.File("dialog.txt"), "Height");
    const int frameY = WindowInfo(folder.File("frame.txt"), "Absolute upper-left Y");
    const int titleBar = dialogY - frameY;
    EXPECT_GE(titleBar, 10) << "the dialog has no title bar";
    CScreenImage frame;
    ASSERT_TRUE(ReadXwd(folder.File("frame.xwd"), frame)) << "no dump of the dialog's frame";
    // Between the frame's icon and its buttons.
    EXPECT_GT(TextInk(frame, 24, 0, frame.width - 60, titleBar), 40)
        << "no title written on the dialog's title bar";
    const int mainX = WindowInfo(folder.File("main.txt"), "Absolute upper-left X");
    const int mainY = WindowInfo(folder.File("main.txt"), "Absolute upper-left Y");
    const int mainWidth = WindowInfo(folder.File("main.txt"), "Width");
    const int mainHeight = WindowInfo(folder.File("main.txt"), "Height");
    EXPECT_NEAR(dialogX + dialogWidth / 2, mainX + mainWidth / 2, 40);
    EXPECT_NEAR(dialogY + dialogHeight / 2, mainY + mainHeight / 2, 40);
    CScreenImage dialog;
    ASSERT_TRUE(ReadXwd(folder.File("dialog.xwd"), dialog)) << "no dump of the dialog";
    // The five kinds of link and the field labels are text; the kinds' round buttons are white.
    long dark = 0;
    long white = 0;
    for (const std::uint32_t pixel : dialog.pixels) {
        dark += ColourDistance(pixel, 0) < 200 ? 1 : 0;
        white += pixel == 0xFFFFFFu ? 1 : 0;
    }
    EXPECT_GT(dark, 300) << "the dialog shows no text";
    EXPECT_GT(white, 200) << "the dialog shows no buttons";
    EXPECT_FALSE(HasWindowNamed(folder.File("escaped-tree.txt"), "Hyperlink"))
        << "Escape left the dialog open";

    // The Figure menu: the rotations are its seventh and sixth lines of text from the bottom,
    // above Align, Distribute, Make Same, Operations and HyperLink. Each label's ink is as wide
    // as its text written in the screen font, not as the text misread as UTF-8 ("90\u00C2\u00B0").
    CScreenImage menu;
    ASSERT_TRUE(ReadXwd(folder.File("menu.xwd"), menu)) << "no dump of the Figure menu";
    const std::vector<std::pair<int, int>> lines =
        InkLines(menu, 4, menu.width - 4, ScreenFontLineHeight() / 3);
    ASSERT_GE(lines.size(), 7u) << "the Figure menu shows too few lines";
    // Words are a space apart; the shortcut column begins further off.
    const int gap = ScreenFontTextWidth("  ");
    struct Rotation {
        const char* name;
        std::size_t fromBottom;
        const char* label;   // Windows-1252
        const char* misread; // the label's UTF-8 bytes read as Windows-1252
    };
    for (const Rotation rotation :
         {Rotation{"Rotate Left", 7, "Rotate Left (90\xB0)", "Rotate Left (90\xC2\xB0)"},
          Rotation{"Rotate Right", 6, "Rotate Right (90\xB0)", "Rotate Right (90\xC2\xB0)"}}) {
        const auto [top, bottom] = lines[lines.size() - rotation.fromBottom];
        const int ink = LabelInkWidth(menu, 4, top, menu.width - 4, bottom, gap);
        const int right = ScreenFontInkWidth(rotation.label);
        const int wrong = ScreenFontInkWidth(rotation.misread);
        ASSERT_GE(wrong - right, 5) << "the screen font does not tell the two labels apart";
        EXPECT_NEAR(ink, right, 2) << rotation.name << " at rows " << top << " to " << bottom
                                   << ": the misread label is " << wrong << " pixels wide";
    }

    // Tiled: the drawing's window shows its rectangle in one half of the main window, the new
    // window its blank page in the other, and each has its title bar above, written on, the
    // active one's in another colour than the other's.
    ASSERT_GT(fill.Width(), tiled.width / 3) << "the drawing's window is not painted";
    const int middle = tiled.width / 2;
    const bool drawingRight = fill.CentreX() > middle;
    EXPECT_TRUE(drawingRight ? fill.left >= middle - 10 : fill.right <= middle + 10)
        << "the drawing's window does not keep to its half: " << fill.left << " to "
        << fill.right;
    const CPixelBox page = FindColor(tiled, 0xFFFFFF, drawingRight ? 0 : middle, fill.top,
                                     drawingRight ? middle : tiled.width, fill.bottom);
    EXPECT_GT(page.count, static_cast<long>(fill.Height()) * tiled.width / 8)
        << "the blank window is not painted";
    int titleRows = 0;
    for (int y = 0; y < fill.top; ++y) {
        const int halves[2][2] = {{30, middle - 80}, {middle + 30, tiled.width - 80}};
        if (TitleRow(tiled, y, halves[0][0], halves[0][1]) &&
            TitleRow(tiled, y, halves[1][0], halves[1][1]) &&
            RowColour(tiled, y, halves[0][0], halves[0][1]).first !=
                RowColour(tiled, y, halves[1][0], halves[1][1]).first)
            ++titleRows;
    }
    EXPECT_GE(titleRows, 5) << "the tiled windows show no titles";
}
