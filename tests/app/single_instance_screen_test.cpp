// One running program on a real X server (xvfb-run): a second start with a drawing hands it to
// the program already running, which opens it in its window, and ends with status 0. Needs
// xvfb-run, xwininfo and xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

TEST(SingleInstanceScreen, ASecondStartWithADrawingOpensItInTheFirstProgramAndEndsWithZero)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("handed.sgd");
    const std::string runtime = folder.File("runtime");
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const std::string windows = folder.File("windows.txt");
    const std::string second = folder.File("second.txt");
    const std::string script = folder.File("play.sh");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << "export XDG_RUNTIME_DIR='" << runtime << "'\n"
        << StartProgramLines(program.File("config"), "", program.File("tree.txt"), 3)
        << "ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" << program.File("config")
        << "' QT_QPA_PLATFORM=xcb '" << SCHEMOGRAPH_PROGRAM << "' '" << program.Drawing()
        << "' > /dev/null 2>&1\n"
        << "echo $? > '" << second << "'\n"
        << "for i in $(seq 100); do xwininfo -root -tree > '" << windows
        // The main window's title names the drawing only once the open is complete.
        << "'; grep -Fq '\"Schemograph - [handed - Page-1]\"' '" << windows
        << "' && break; sleep 0.1; done\n"
        << EndProgramLines();
    ASSERT_EQ(std::system(XvfbCommand("sh '" + script + "'").c_str()), 0);
    std::ifstream in(windows);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"Schemograph - [handed - Page-1]\""), std::string::npos)
        << text.str();
    std::ifstream status(second);
    std::string code;
    status >> code;
    EXPECT_EQ(code, "0");
}
