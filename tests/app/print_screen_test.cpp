// On a real X server (xvfb-run), as a new user on a machine without a printer would try it:
// File > Print (Ctrl+P) offers the PDF file beside the drawing and Enter writes it; then Print
// Preview (Ctrl+Alt+P) shows its bar of buttons and the sheet exactly as the PDF page shows at
// the same size; Escape closes it. Needs xvfb-run, xwd, xwininfo, xdotool and pdftoppm
// (scripts/deps); fails without them.
//
// No printer: the printing system is pointed at a server that does not exist (CUPS_SERVER), so
// the check sees no printer whatever the machine has.

#include "support/pdf_raster.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool IsDark(std::uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 200;
}

COLORREF ToColorRef(std::uint32_t pixel)
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

} // namespace

TEST(PrintScreen, WithoutAPrinterPrintWritesAPdfThatThePreviewShowsPixelForPixel)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    // Boxes with their edges, and bars thinner than a shown pixel of the shrunken sheet.
    CScreenDrawing drawing;
    drawing.rectangles = {{300, 300, 600, 400, 0xF0C000}, {1000, 300, 500, 900, 0x2060D0}};
    for (int i = 0; i < 10; ++i)
        drawing.rectangles.push_back({300.0 + 120 * i, 1400, 3.0 + i, 800, 0xC02020});
    program.WriteDrawing("drawing.sgd", drawing);
    const std::string pdf = program.File("drawing.pdf");
    const std::string preview = program.File("preview.xwd");
    const std::string closed = program.File("closed.xwd");

    const std::string lines =
        "xdotool key ctrl+p\n"
        "dialog=\n"
        "for i in $(seq 200); do dialog=$(xdotool search --onlyvisible --name '^Print$' | "
        "head -n 1); [ -n \"$dialog\" ] && break; sleep 0.1; done\n"
        "[ -z \"$dialog\" ] && status=2\n"
        "sleep 1\n"
        "xdotool windowfocus --sync \"$dialog\" 2>/dev/null; xdotool key Return\n"
        "for i in $(seq 300); do [ -s '" +
        pdf +
        "' ] && break; sleep 0.1; done\n"
        "sleep 1\n"
        "xwd -id \"$id\" -silent -out '" +
        preview + ".before' || status=1\n"
        "xdotool windowfocus --sync \"$id\" 2>/dev/null; xdotool key ctrl+alt+p\n"
        "sleep 2\n"
        // The preview is dumped once the window has changed from the drawing and shows the same
        // in two dumps a second apart: a loaded machine may take seconds to open it. A key press
        // the server lost while the PDF was still being written is pressed again.
        "for i in $(seq 40); do xwd -id \"$id\" -silent -out '" +
        preview + "' || status=1; if [ $i = 10 -o $i = 20 ] && cmp -s '" + preview + "' '" +
        preview + ".before'; then xdotool windowfocus --sync \"$id\" 2>/dev/null; "
        "xdotool key ctrl+alt+p; fi; sleep 1; xwd -id \"$id\" -silent -out '" + preview +
        ".again' || status=1; cmp -s '" + preview + "' '" + preview + ".again' && ! cmp -s '" +
        preview + "' '" + preview + ".before' && break; done\n"
        "xdotool key Escape\n"
        "sleep 2\n"
        "xwd -id \"$id\" -silent -out '" +
        closed + "' || status=1\n";
    const std::string script = program.File("print.sh");
    {
        std::ofstream out(script, std::ios::binary);
        out << "export CUPS_SERVER='" << program.File("no-printing-server") << "'\n"
            << program.StartLines(3.0) << lines << EndProgramLines();
    }
    ASSERT_TRUE(RunUnderXvfb(script));
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "Print wrote no PDF file";

    CScreenImage shown;
    ASSERT_TRUE(ReadXwd(preview, shown));
    // The paper: the white box below the bar; its top is found upwards from the middle.
    const CPixelBox paper = FindColor(shown, 0xFFFFFF, 0, 80);
    ASSERT_GT(paper.Width(), 200);
    int top = 80;
    while (top > 0 && shown.At(paper.CentreX(), top - 1) == 0xFFFFFF)
        --top;
    const int width = paper.Width();
    const int height = paper.bottom - top;
    const CRasterPage printed = RasterisePdfPage(pdf, width, height);
    ASSERT_EQ(printed.width, width);
    long ink = 0;
    for (const COLORREF pixel : printed.pixels)
        ink += IsNearColor(pixel, RGB(255, 255, 255), 40) ? 0 : 1;
    EXPECT_GT(ink, 1000) << "the drawing was printed";
    // A shown pixel matches the printed one within the rounding of two rasterisers' averages
    // (CountUnmatchedPixels): 8 levels a channel.
    EXPECT_EQ(CountUnmatchedPixels(
                  printed,
                  [&](int x, int y) { return ToColorRef(shown.At(paper.left + x, top + y)); }, 8),
              0);

    // The bar above the sheet shows its buttons: their light edges and dark texts.
    long dark = 0;
    long light = 0;
    for (int y = std::max(top - 36, 0); y < top - 8; ++y) {
        for (int x = 0; x < shown.width / 2; ++x) {
            dark += IsDark(shown.At(x, y)) ? 1 : 0;
            light += shown.At(x, y) == 0xFFFFFF ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 200) << "the bar's texts and edges";
    EXPECT_GT(light, 200) << "the buttons' light edges";

    // Escape closed the preview: the document window is back where the bar and sheet were.
    CScreenImage after;
    ASSERT_TRUE(ReadXwd(closed, after));
    EXPECT_GT(CountDifferences(shown, after, 0, std::max(top - 36, 0), shown.width, top + 100),
              shown.width * 20);
}
