// A presentation named on the command line on a real X server (xvfb-run): the program shows a
// drawing window titled with the file's title and the first page. Needs xvfb-run, xwininfo and xdotool
// (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

TEST(PresentationScreen, APresentationOnTheCommandLineOpensInAWindowTitledWithItsName)
{
    RequireXdotool();
    const CScratchFolder folder;
    const CScreenProgram program(folder.GetPath());
    const std::string deck = folder.File("talk.ppt");
    std::filesystem::copy_file(std::string(SCHEMOGRAPH_CORPUS) +
                                   "/ppt/poi/test-data/slideshow/basic_test_ppt_file.ppt",
                               deck);
    const std::string windows = folder.File("windows.txt");
    const std::string script = folder.File("play.sh");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << StartProgramLines(program.File("config"), "'" + deck + "'", program.File("tree.txt"), 4)
        << "xwininfo -root -tree > '" << windows << "'\n"
        << EndProgramLines();
    ASSERT_EQ(std::system(XvfbCommand("sh '" + script + "'").c_str()), 0);
    std::ifstream in(windows);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"Schemograph - [talk - Page-1]\""), std::string::npos)
        << text.str();
}
