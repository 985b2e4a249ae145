// Insert > Picture on a real X server (xvfb-run), as a new user tries it: the Insert menu by
// its mnemonics, the path of a green PNG typed into the file dialog, Enter; then Ctrl+Z. Each
// state is saved (Ctrl+S) and read back. The picture shows in the middle of the window, and
// Ctrl+Z gives back the screen from before. Needs xvfb-run, xwd, xwininfo and xdotool
// (scripts/deps); fails without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "render/dib_file.h"
#include "render/png_file.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPictureGreen = 0x00C000;
constexpr std::uint32_t kOffPageGrey = 0xABABAB; // the view around the page
constexpr int kInsertSteps = 3;                  // the start, the inserted picture, Ctrl+Z

/// A PNG of 120 x 80 pixels all of the green.
void WriteGreenPng(const std::string& path)
{
    const HGLOBAL dib = CreateDib(24, 120, 80);
    ASSERT_NE(dib, HGLOBAL{0});
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    BYTE* rows = reinterpret_cast<BYTE*>(header) + header->biSize;
    const int stride = (120 * 3 + 3) / 4 * 4;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            BYTE* pixel = rows + y * stride + x * 3;
            pixel[0] = kPictureGreen & 0xFF;         // blue
            pixel[1] = (kPictureGreen >> 8) & 0xFF;  // green
            pixel[2] = (kPictureGreen >> 16) & 0xFF; // red
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WritePngFile(header, file));
    std::fclose(file);
    GlobalUnlock(dib);
    GlobalFree(dib);
}

/// The box of the rows and columns that hold at least `least` pixels of the colour: wide runs
/// of a background, without the few pixels of that colour in the icons.
CPixelBox FindBackground(const CScreenImage& screen, std::uint32_t pixel, int least)
{
    CPixelBox box;
    std::vector<int> columns(static_cast<std::size_t>(screen.width), 0);
    for (int y = 0; y < screen.height; ++y) {
        int row = 0;
        for (int x = 0; x < screen.width; ++x) {
            if (screen.At(x, y) == pixel) {
                ++row;
                ++columns[static_cast<std::size_t>(x)];
            }
        }
        if (row >= least) {
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
            box.count += row;
        }
    }
    for (int x = 0; x < screen.width; ++x) {
        if (columns[static_cast<std::size_t>(x)] >= least) {
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
        }
    }
    return box;
}

std::vector<FigureType> ReadFigureTypes(const std::string& path)
{
    std::vector<FigureType> types;
    CSchematDoc document;
    if (!document.OnOpenDocument(path.c_str()))
        return {FigureType::Guide}; // unreadable: never what a check expects
    for (const auto& child : document.GetDrawing().GetPage(0)->GetRoot()->GetChildren())
        types.push_back(child->GetType());
    return types;
}

} // namespace

TEST(InsertPictureScreen, APictureChosenInTheDialogLandsInTheMiddleOfTheWindowAndCtrlZTakesItBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing(
        "empty.sgd",
        CScreenDrawing{.rectangles = {}, .pages = 1, .pageWidth = 1600, .pageHeight = 1000});
    const std::string picture = folder.File("green.png");
    WriteGreenPng(picture);
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };
    const auto saved = [&](int i) { return folder.File("state" + std::to_string(i) + ".sgd"); };

    const auto play = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto state = [&](int i) {
            return "xdotool mousemove 1000 740\n" + pause + ScreenDumpLine(shot(i)) +
                   "xdotool key ctrl+s\n" + pause + "cp '" + program.Drawing() + "' '" + saved(i) +
                   "' || status=1\n";
        };
        std::string lines = state(0);
        // Insert > Picture... by the menu's mnemonics; the path typed where the file name goes.
        // The keys go to the drawing window again once the dialog is gone (no window manager
        // gives it the focus back here).
        const std::string refocus = "xdotool windowactivate --sync \"$id\" 2>/dev/null; "
                                    "xdotool windowfocus --sync \"$id\"\n";
        lines += "xdotool key alt+i\n" + pause + "xdotool key p\n" + pause + pause +
                 "xdotool type --delay 30 '" + picture + "'\n" + pause + "xdotool key Return\n" +
                 pause + pause + refocus + state(1);
        lines += "xdotool key ctrl+z\n" + state(2);
        return program.Play(lines, 2 * wait);
    };

    std::array<CScreenImage, kInsertSteps> shots;
    std::array<std::vector<FigureType>, kInsertSteps> states;
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(play(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < kInsertSteps; ++i) {
            shots[static_cast<std::size_t>(i)] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[static_cast<std::size_t>(i)]);
            states[static_cast<std::size_t>(i)] = ReadFigureTypes(saved(i));
        }
        if (read && states[1] == std::vector{FigureType::Picture} && states[2].empty())
            break;
    }

    EXPECT_TRUE(states[0].empty());
    ASSERT_EQ(states[1], std::vector{FigureType::Picture}) << "no picture was inserted";
    EXPECT_TRUE(states[2].empty()) << "Ctrl+Z left the picture";

    // The green shows in the middle of the drawing window, whose background is grey around
    // the page.
    const CPixelBox view = FindBackground(shots[0], kOffPageGrey, 40);
    ASSERT_GT(view.count, 1000) << "no drawing window on the screen";
    const CPixelBox green = FindColor(shots[1], kPictureGreen);
    ASSERT_GT(green.count, 500) << "the picture is not on the screen";
    EXPECT_NEAR(green.CentreX(), view.CentreX(), 20);
    EXPECT_NEAR(green.CentreY(), view.CentreY(), 20);
    EXPECT_EQ(FindColor(shots[0], kPictureGreen).count, 0);
    // Ctrl+Z gives back the drawing area as it was before.
    EXPECT_EQ(FindColor(shots[2], kPictureGreen).count, 0);
    EXPECT_EQ(CountDifferences(shots[0], shots[2], green.left - 20, green.top - 20,
                               green.right + 20, green.bottom + 20),
              0);
}
