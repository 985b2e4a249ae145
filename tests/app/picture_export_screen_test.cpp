// On a real X server (xvfb-run), as a new user would export a picture: File > Export > Graphic
// File..., "out.png" typed and Enter; the options dialog previews the figures in colour; black
// and white chosen in its colour list turns the preview black and white; Enter writes out.png,
// which Pillow reads at one bit and the size of the figures at 100 %. Needs xvfb-run, xwd,
// xdotool and python3-pil (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::uint32_t kYellow = 0xF0C000;
constexpr std::uint32_t kBlue = 0x2060D0;

/// How many pixels of the image have exactly the colour.
long CountColor(const CScreenImage& image, std::uint32_t color)
{
    long count = 0;
    for (std::uint32_t pixel : image.pixels)
        count += (pixel & 0xFFFFFF) == color ? 1 : 0;
    return count;
}

/// Shell lines that wait for a visible window of exactly the name, keep it in $variable and
/// give it the focus; $status becomes `failure` when it does not come.
std::string WaitForWindowLines(const std::string& name, const std::string& variable, int failure)
{
    return variable + "=\nfor i in $(seq 200); do " + variable +
           "=$(xdotool search --onlyvisible --name '^" + name + "$' | head -n 1); [ -n \"$" +
           variable + "\" ] && break; sleep 0.1; done\n[ -z \"$" + variable + "\" ] && status=" +
           std::to_string(failure) + "\nsleep 1\nxdotool windowfocus --sync \"$" + variable +
           "\" 2>/dev/null\n";
}

std::string PillowOf(const std::string& path)
{
    std::string output;
    const std::string command =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.format, im.mode, im.size[0], im.size[1])\" '" +
        path + "' 2>&1";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

} // namespace

TEST(PictureExportScreen, TheOptionsDialogPreviewsTheDepthAndWritesThePicture)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    CScreenDrawing drawing;
    // The figures span 900 x 500 units: 360 x 200 pixels at 100 % on a 96-dpi screen.
    drawing.rectangles = {{100, 100, 500, 250, kYellow}, {700, 400, 300, 200, kBlue}};
    program.WriteDrawing("drawing.sgd", drawing);
    const std::string out = program.File("out.png");
    const std::string colour = program.File("colour.xwd");
    const std::string blackWhite = program.File("black-white.xwd");

    const std::string lines =
        "xdotool key alt+f; sleep 0.5; xdotool key r; sleep 0.5; xdotool key g\n" +
        WaitForWindowLines("Save As", "dialog", 2) +
        "xdotool key ctrl+a; xdotool type --delay 20 '" + out +
        "'; sleep 0.3; xdotool key Return\n" + WaitForWindowLines("Picture Options", "options", 3) +
        "sleep 1.5\n"
        "xwd -id \"$options\" -silent -out '" + colour + "' || status=1\n"
        "xdotool key alt+c; sleep 0.3; xdotool key Home; sleep 1.5\n"
        "xwd -id \"$options\" -silent -out '" + blackWhite + "' || status=1\n"
        "xdotool key Return\n"
        "for i in $(seq 100); do [ -s '" + out + "' ] && break; sleep 0.1; done\nsleep 0.5\n";
    ASSERT_TRUE(program.Play(lines, 3.0));

    CScreenImage before;
    ASSERT_TRUE(ReadXwd(colour, before)) << "the options dialog did not open";
    EXPECT_GT(CountColor(before, kYellow), 100) << "the preview shows the figures in colour";
    EXPECT_GT(CountColor(before, kBlue), 50);
    CScreenImage after;
    ASSERT_TRUE(ReadXwd(blackWhite, after));
    EXPECT_EQ(CountColor(after, kYellow), 0) << "one bit leaves black and white";
    EXPECT_EQ(CountColor(after, kBlue), 0);
    EXPECT_GT(CountColor(after, 0x000000), 1000);

    ASSERT_TRUE(std::filesystem::exists(out)) << "OK wrote no picture";
    const std::string read = PillowOf(out);
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(read.c_str(), "PNG 1 %d %d", &width, &height), 2) << read;
    EXPECT_NEAR(width, 361, 3);
    EXPECT_NEAR(height, 201, 3);
}
