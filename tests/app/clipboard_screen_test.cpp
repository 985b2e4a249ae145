// The clipboard between the program and other programs on a real X server (xvfb-run): after
// Ctrl+A and Ctrl+C, xclip lists the program's own type and the enhanced metafile; a PNG, an
// EMF and text that xclip puts on the clipboard paste (Ctrl+V) as a picture, a metafile figure
// and a text, and a second instance of the program pastes the copied figures. Each state is
// saved (Ctrl+S) and read back. Needs xvfb-run, xdotool and xclip
// (scripts/deps); fails without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const CScreenDrawing kTwoRectangles{.rectangles = {{300, 250, 400, 250, 0xC80000},
                                                   {900, 500, 400, 250, 0x0000C8}},
                                    .pageWidth = 1600,
                                    .pageHeight = 1000};

/// The types of the page's members, in order, and every member's text joined.
struct PageState {
    std::vector<FigureType> types;
    std::vector<double> sizes; // Width and Height of each member
    std::string text;
};

PageState ReadPage(const std::string& path)
{
    PageState state;
    CSchematDoc document;
    if (!document.OnOpenDocument(path.c_str()))
        return state;
    for (const auto& child : document.GetDrawing().GetPage(0)->GetRoot()->GetChildren()) {
        state.types.push_back(child->GetType());
        state.sizes.push_back(child->Width.GetValue());
        state.sizes.push_back(child->Height.GetValue());
        state.text += child->GetText();
    }
    return state;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

TEST(ClipboardScreen, OtherProgramsSeeOurDataAndWePasteTheirs)
{
    RequireXdotool();
    ASSERT_EQ(std::system("command -v xclip > /dev/null"), 0) << "xclip is missing (scripts/deps)";
    const std::filesystem::path corpus(SCHEMOGRAPH_CORPUS);
    const std::string png = (corpus / "png" / "basn2c08.png").string();
    const std::string emf = (corpus / "emf" / "libemf2svg" / "emf" / "test-004.emf").string();
    ASSERT_TRUE(std::filesystem::exists(png) && std::filesystem::exists(emf));

    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    const std::string empty = folder.File("empty.sgd");
    program.WriteDrawing("empty.sgd", CScreenDrawing{.rectangles = {}, .pages = 1, .pageWidth = 1600, .pageHeight = 1000});
    program.WriteDrawing("two.sgd", kTwoRectangles);
    const std::string targets = folder.File("targets.txt");
    const auto saved = [&](int i) { return folder.File("state" + std::to_string(i) + ".sgd"); };

    const auto play = [&](double wait) {
        // Each play starts on the drawings as written.
        program.WriteDrawing("empty.sgd", CScreenDrawing{.rectangles = {}, .pages = 1,
                                                         .pageWidth = 1600, .pageHeight = 1000});
        program.WriteDrawing("two.sgd", kTwoRectangles);
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto pasteAndSave = [&](int i) {
            return pause + "xdotool key ctrl+v\n" + pause + "xdotool key ctrl+s\n" + pause +
                   "cp " + Quoted(program.Drawing()) + " " + Quoted(saved(i)) + " || status=1\n";
        };
        std::string lines = "xdotool key ctrl+a\n" + pause + "xdotool key ctrl+c\n" + pause +
                            "xclip -selection clipboard -t TARGETS -o > " + Quoted(targets) +
                            " || status=1\n";
        // A second instance of the program on an empty drawing pastes the copies.
        lines += "ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME=" + Quoted(folder.File("config")) +
                 " QT_QPA_PLATFORM=xcb " + Quoted(SCHEMOGRAPH_PROGRAM) + " " + Quoted(empty) +
                 " &\nsecond=$!\n"
                 "sid=\n"
                 "for i in $(seq 600); do sid=$(xwininfo -root -tree | "
                 "grep -F '\"Schemograph - [empty - Page-1]\"' "
                 "| head -n 1 | awk '{print $1}'); [ -n \"$sid\" ] && break; sleep 0.1; done\n"
                 "[ -n \"$sid\" ] || status=1\n" +
                 pause + pause +
                 "xdotool windowactivate --sync \"$sid\" 2>/dev/null; xdotool windowfocus --sync "
                 "\"$sid\"\n" +
                 pause + "xdotool key ctrl+v\n" + pause + "xdotool key ctrl+s\n" + pause +
                 "cp " + Quoted(empty) + " " + Quoted(saved(4)) + " || status=1\n"
                 "kill $second; wait $second\n"
                 "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus --sync "
                 "\"$id\"\n" +
                 pause;
        lines += "xclip -selection clipboard -t image/png -i " + Quoted(png) + "\n" +
                 pasteAndSave(1);
        lines += "xclip -selection clipboard -t image/emf -i " + Quoted(emf) + "\n" +
                 pasteAndSave(2);
        lines += "printf 'Hello from xclip' | xclip -selection clipboard -i\n" + pasteAndSave(3);
        return program.Play(lines, 2 * wait);
    };

    std::vector<std::string> listed;
    PageState states[5];
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(play(wait)) << "the play under xvfb-run failed";
        listed = ReadLines(targets);
        for (int i = 1; i <= 4; ++i)
            states[i] = ReadPage(saved(i));
        if (states[4].types.size() == 2 &&
            (states[3].types.size() == 5 || states[3].text.find("Hello") != std::string::npos))
            break;
    }

    const auto lists = [&](const std::string& part) {
        for (const std::string& line : listed) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(lists("Schemograph Drawing")) << "our own type is not offered";
    EXPECT_TRUE(lists("image/emf")) << "the enhanced metafile is not offered";

    // The second instance got the same two rectangles.
    EXPECT_EQ(states[4].types.size(), 2u) << "the second program pasted nothing";
    EXPECT_EQ(states[4].sizes, (std::vector<double>{400, 250, 400, 250}));

    ASSERT_EQ(states[1].types.size(), 3u) << "the PNG was not pasted";
    EXPECT_EQ(states[1].types[2], FigureType::Picture);
    ASSERT_EQ(states[2].types.size(), 4u) << "the EMF was not pasted";
    EXPECT_EQ(states[2].types[3], FigureType::Metafile);
    EXPECT_NE(states[3].text.find("Hello from xclip"), std::string::npos)
        << "the text was not pasted";
}
