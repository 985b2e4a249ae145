// The text sheet as a new user opens it on a real X server (xvfb-run): a rectangle selected
// with Ctrl+A, Ctrl+Shift+T, and Ctrl+Tab through its three tabs (Font, Paragraph, Text
// Block); each tab looks like its golden picture (tests/data/app/, README there). The program
// sees only the DejaVu faces of fonts-dejavu-core, so that the pictures do not depend on the
// fonts a machine happens to have. Needs xvfb-run, xwd, xwininfo, xdotool and
// fonts-dejavu-core (scripts/deps); fails without them.
// SCHEMOGRAPH_UPDATE_GOLDEN=1 writes the pictures instead of comparing.

#include "geometry/golden_image.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSheetTabs = 3;
const char* const kSheetGoldens[kSheetTabs] = {"text-sheet-font.png", "text-sheet-paragraph.png",
                                               "text-sheet-block.png"};

/// The dump of the sheet's own window: its id is found by its title in the window tree.
std::string SheetDumpLine(const std::string& path)
{
    return "sheet=$(xwininfo -root -tree | grep '\"Text Properties' | head -n 1 | awk '{print "
           "$1}')\n[ -n \"$sheet\" ] && xwd -id \"$sheet\" -silent -out '" +
           path + "' || status=1\n";
}

std::vector<COLORREF> SheetPixels(const CScreenImage& image)
{
    std::vector<COLORREF> pixels;
    pixels.reserve(image.pixels.size());
    for (const std::uint32_t p : image.pixels)
        pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    return pixels;
}

} // namespace

TEST(TextSheetScreen, CtrlShiftTShowsTheSheetsThreeTabsAsTheirGoldenPictures)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.PinFonts();
    ASSERT_FALSE(HasFailure()) << "the pinned fonts are missing";
    program.WriteDrawing("text.sgd", {.rectangles = {{400, 600, 400, 300, 0xC80000}}});
    std::vector<std::string> shots;
    for (int i = 0; i < kSheetTabs; ++i)
        shots.push_back(folder.File("tab" + std::to_string(i) + ".xwd"));
    const auto run = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        std::string script = "xdotool key ctrl+a\n" + pause + "xdotool key ctrl+shift+t\n" + pause;
        for (int i = 0; i < kSheetTabs; ++i) {
            if (i > 0)
                script += "xdotool key ctrl+Tab\n" + pause;
            // The pointer stays off the sheet, so that nothing in it is hovered.
            script +=
                "xdotool mousemove 1000 760\n" + SheetDumpLine(shots[static_cast<std::size_t>(i)]);
        }
        script += "xdotool key Escape\n" + pause;
        return program.Play(script, 2 * wait);
    };
    const bool update = std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN") != nullptr;
    CScreenImage tabs[kSheetTabs];
    // The pixels that differ from the tab's golden picture; -1 for a picture of another size
    // or none.
    const auto differencesOf = [&](int i) {
        int width = 0;
        int height = 0;
        const std::vector<COLORREF> expected =
            golden::ReadPng(golden::DataPath(kSheetGoldens[i], "app"), width, height);
        if (expected.empty() || width != tabs[i].width || height != tabs[i].height)
            return -1L;
        const std::vector<COLORREF> actual = SheetPixels(tabs[i]);
        long differences = 0;
        for (std::size_t p = 0; p < actual.size(); ++p)
            differences += actual[p] != expected[p] ? 1 : 0;
        return differences;
    };
    bool read = false;
    // A loaded machine may take a while to answer (a tab dumped before it painted): the play is
    // repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        read = run(wait);
        for (int i = 0; i < kSheetTabs && read; ++i) {
            tabs[i] = CScreenImage{};
            read = ReadXwd(shots[static_cast<std::size_t>(i)], tabs[i]);
        }
        bool same = read;
        for (int i = 0; i < kSheetTabs && same; ++i)
            same = differencesOf(i) == 0;
        if (same || (read && update))
            break;
    }
    ASSERT_TRUE(read) << "Ctrl+Shift+T showed no text sheet";
    for (int i = 0; i < kSheetTabs; ++i) {
        SCOPED_TRACE(kSheetGoldens[i]);
        ASSERT_GT(tabs[i].width, 100);
        ASSERT_GT(tabs[i].height, 100);
        if (i > 0) {
            // Each Ctrl+Tab shows another page.
            EXPECT_GT(CountDifferences(tabs[i - 1], tabs[i], 0, 0, tabs[i].width, tabs[i].height),
                      100);
        }
        if (update) {
            const std::string path = golden::DataPath(kSheetGoldens[i], "app");
            ASSERT_TRUE(golden::WritePng(path, SheetPixels(tabs[i]), tabs[i].width, tabs[i].height))
                << path;
            continue;
        }
        EXPECT_EQ(differencesOf(i), 0)
            << "the tab differs from its golden picture (-1: another size or no picture)";
    }
}
