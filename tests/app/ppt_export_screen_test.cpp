// A drawing sent to PowerPoint and read back, as a new user does it on a real X server
// (xvfb-run): File > Export > Power Point chosen from the keyboard, a file name typed into the
// save dialog and Enter; then File > Import > Power Point of that file, which opens it as a new
// drawing whose first page shows the rectangles where the original showed them. Needs xvfb-run,
// xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "ppt_screen_play.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPptRedPixel = 0xC80000;
constexpr std::uint32_t kPptBluePixel = 0x0000C8;
constexpr std::uint32_t kPptGreenPixel = 0x00A000;

/// Where each colour's fill shows: left, top, right and bottom per colour.
std::vector<int> PptFillEdges(const CScreenImage& screen)
{
    std::vector<int> edges;
    for (const std::uint32_t fill : {kPptRedPixel, kPptBluePixel, kPptGreenPixel}) {
        const CPixelBox box = FindColor(screen, fill);
        edges.insert(edges.end(), {box.left, box.top, box.right, box.bottom});
    }
    return edges;
}

/// Every edge of `second` lies within two pixels of the same edge of `first`.
bool PptEdgesMatch(const std::vector<int>& first, const std::vector<int>& second)
{
    if (first.size() != second.size())
        return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (std::abs(first[i] - second[i]) > 2)
            return false;
    }
    return true;
}

} // namespace

TEST(PptExportScreen, ExportedRectanglesImportAsANewDrawingShowingThemInPlace)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("boxes.sgd", {.rectangles = {{300, 500, 400, 200, kPptRedPixel},
                                                      {900, 700, 250, 300, kPptBluePixel},
                                                      {500, 1100, 500, 150, kPptGreenPixel}}});
    const std::string deck = program.File("boxes-out.ppt");
    const std::string shots[] = {program.File("0.xwd"), program.File("1.xwd")};

    const auto run = [&](double wait) {
        std::filesystem::remove(deck);
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto dump = [&](const std::string& shot) {
            return "xdotool mousemove 900 700\n" + pause + ScreenDumpLine(shot);
        };
        std::string script = dump(shots[0]);
        // File > Export (its mnemonic r) > Power Point (p).
        script += "xdotool key alt+f; sleep 0.5; xdotool key r; sleep 0.5; xdotool key p\n" +
                  WaitForDialogFocusLines("^Save", 2) +
                  "xdotool key ctrl+a; xdotool type --delay 20 '" + deck +
                  "'; sleep 0.3; xdotool key Return\n";
        // The export writes beside the target and renames at the end: wait up to a minute.
        script += "for i in $(seq 600); do [ -s '" + deck +
                  "' ] && break; sleep 0.1; done\n[ -s '" + deck + "' ] || status=3\n" + pause;
        // File > Import (m) > Power Point (p).
        script += "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus "
                  "--sync \"$id\"\n";
        script += ImportPowerPointLines(deck) + pause + dump(shots[1]);
        script += "xwininfo -root -tree > '" + program.File("tree.txt") + "'\n";
        return program.Play(script, 2 * wait);
    };

    CScreenImage screens[2];
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(run(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < 2; ++i) {
            screens[i] = CScreenImage{};
            read = ReadXwd(shots[i], screens[i]) && read;
        }
        if (read && ShowsFirstPage(program.File("tree.txt"), "boxes-out") &&
            PptEdgesMatch(PptFillEdges(screens[0]), PptFillEdges(screens[1])))
            break;
    }

    ASSERT_TRUE(std::filesystem::exists(deck)) << "the export wrote no presentation";
    for (const std::uint32_t fill : {kPptRedPixel, kPptBluePixel, kPptGreenPixel}) {
        ASSERT_GT(FindColor(screens[0], fill).count, 100)
            << std::hex << fill << " is not on the screen";
    }
    EXPECT_TRUE(ShowsFirstPage(program.File("tree.txt"), "boxes-out"))
        << "the presentation did not open as a new drawing";
    const std::vector<int> before = PptFillEdges(screens[0]);
    const std::vector<int> after = PptFillEdges(screens[1]);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 2) << "edge " << i % 4 << " of rectangle " << i / 4;
}
