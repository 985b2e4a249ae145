// On a real X server (xvfb-run), as a new user would publish a drawing of three pages: File >
// Export > HTML..., "site.html" typed and Enter; in the options the three pages ticked with the
// keyboard and OK; the result dialog lists the eight files written (screenshot kept beside the
// files), and they exist. Needs xvfb-run, xwd and xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

/// Shell lines that wait for a visible window of exactly the name, keep it in $variable and
/// give it the focus; $status becomes `failure` when it does not come.
std::string WaitForHtmlWindowLines(const std::string& name, const std::string& variable,
                                   int failure)
{
    return variable + "=\nfor i in $(seq 200); do " + variable +
           "=$(xdotool search --onlyvisible --name '^" + name + "$' | head -n 1); [ -n \"$" +
           variable + "\" ] && break; sleep 0.1; done\n[ -z \"$" + variable + "\" ] && status=" +
           std::to_string(failure) + "\nsleep 1\nxdotool windowfocus --sync \"$" + variable +
           "\" 2>/dev/null\n";
}

} // namespace

TEST(HtmlExportScreen, ThreeTickedPagesBecomeEightFilesListedInTheResult)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    CScreenDrawing drawing;
    drawing.rectangles = {{100, 100, 500, 250, 0xF0C000}};
    drawing.pages = 3;
    program.WriteDrawing("drawing.sgd", drawing);
    const std::string site = program.File("site.html");
    const std::string result = program.File("result.xwd");

    const std::string lines =
        "xdotool key alt+f; sleep 0.5; xdotool key r; sleep 0.5; xdotool key h\n" +
        WaitForHtmlWindowLines("Save As", "dialog", 2) +
        "xdotool key ctrl+a; xdotool type --delay 20 '" + site +
        "'; sleep 0.3; xdotool key Return\n" +
        WaitForHtmlWindowLines("HTML Options", "options", 3) +
        "xdotool key space; sleep 0.2; xdotool key Down space; sleep 0.2; xdotool key Down space\n"
        "sleep 0.5; xdotool key Return\n" +
        WaitForHtmlWindowLines("HTML Export", "result", 4) +
        "sleep 1\nxwd -id \"$result\" -silent -out '" + result + "' || status=1\n"
        "xdotool key Escape; sleep 0.5\n";
    ASSERT_TRUE(program.Play(lines, 3.0));

    CScreenImage image;
    EXPECT_TRUE(ReadXwd(result, image)) << "the result dialog did not open";
    for (const char* name : {"site.html", "site.gif", "site2.html", "site2.gif", "site3.html",
                             "site3.gif", "back.gif", "next.gif"})
        EXPECT_TRUE(std::filesystem::exists(program.File(name))) << name;
}
