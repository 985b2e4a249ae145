#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB

    std::uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

std::vector<unsigned char> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A binary PPM as the program writes it.
bool ReadPpm(const std::filesystem::path& path, Picture& picture)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    std::istringstream head(
        std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64)));
    std::string magic;
    int maximum = 0;
    head >> magic >> picture.width >> picture.height >> maximum;
    if (magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0)
        return false;
    const auto start = static_cast<std::size_t>(head.tellg()) + 1;
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    if (bytes.size() < start + count * 3)
        return false;
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* rgb = &bytes[start + i * 3];
        picture.pixels[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return true;
}

std::uint32_t BigEndian(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

int Shift(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

/// An X window dump (xwd) of a true-colour screen in Z format.
bool ReadXwd(const std::filesystem::path& path, Picture& picture)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    if (bytes.size() < 100)
        return false;
    const std::uint32_t headerSize = BigEndian(bytes, 0);
    const std::uint32_t format = BigEndian(bytes, 8);
    picture.width = static_cast<int>(BigEndian(bytes, 16));
    picture.height = static_cast<int>(BigEndian(bytes, 20));
    const std::uint32_t byteOrder = BigEndian(bytes, 28);
    const std::uint32_t bitsPerPixel = BigEndian(bytes, 44);
    const std::uint32_t bytesPerLine = BigEndian(bytes, 48);
    const std::uint32_t redMask = BigEndian(bytes, 56);
    const std::uint32_t greenMask = BigEndian(bytes, 60);
    const std::uint32_t blueMask = BigEndian(bytes, 64);
    const std::uint32_t colours = BigEndian(bytes, 76);
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || picture.width <= 0 ||
        picture.height <= 0 || picture.width > 10000 || picture.height > 10000 || colours > 65536)
        return false;
    const std::size_t start = headerSize + std::size_t{colours} * 12;
    if (bytes.size() < start + std::size_t{bytesPerLine} * static_cast<std::size_t>(picture.height))
        return false;
    picture.pixels.clear();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p =
                &bytes[start + std::size_t{bytesPerLine} * static_cast<std::size_t>(y) +
                       static_cast<std::size_t>(x) * bytesPerPixel];
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < bytesPerPixel; ++i) {
                const std::uint32_t byte = byteOrder == 0 ? p[i] : p[bytesPerPixel - 1 - i];
                value |= byte << (8 * i);
            }
            const std::uint32_t red = (value & redMask) >> Shift(redMask);
            const std::uint32_t green = (value & greenMask) >> Shift(greenMask);
            const std::uint32_t blue = (value & blueMask) >> Shift(blueMask);
            picture.pixels.push_back((red << 16) | (green << 8) | blue);
        }
    }
    return true;
}

/// The title of the start dialog.
constexpr const char* kStartDialogTitle = "Welcome to Schemograph";

/// The lines of a file.
std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// Whether the window tree (xwininfo -root -tree) holds a window of exactly this name.
bool HasWindowNamed(const std::filesystem::path& tree, const std::string& name)
{
    const std::string quoted = "\"" + name + "\"";
    for (const std::string& line : ReadLines(tree)) {
        if (line.find(quoted) != std::string::npos)
            return true;
    }
    return false;
}

/// A number of xwininfo's answer for one window ("  Width: 1024").
int WindowInfo(const std::filesystem::path& info, const std::string& label)
{
    for (const std::string& line : ReadLines(info)) {
        const std::size_t at = line.find(label + ":");
        if (at != std::string::npos)
            return std::atoi(line.c_str() + at + label.size() + 1);
    }
    return -1;
}

/// A profile that switches the start dialog off, in a configuration folder for the program.
void WriteProfile(const CScratchFolder& folder, const std::string& text)
{
    std::filesystem::create_directories(folder.File("config/Schemograph"));
    std::ofstream(folder.File("config/Schemograph/Schemograph.ini")) << text;
}

void RequireXTools()
{
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null && command -v xwd >/dev/null && "
                          "command -v xwininfo >/dev/null"),
              0)
        << "xvfb-run, xwd and xwininfo are needed: the packages xvfb, x11-apps and x11-utils "
           "(scripts/deps)";
}

} // namespace

// The drawing window on a real X server shows, in the page area, exactly the off-screen picture
// the view painted (the program's "--write-page-picture" window); no start dialog comes with it.
// Needs xvfb-run (xvfb), xwd (x11-apps) and xwininfo (x11-utils); fails without them.
TEST(ProgramWindow, ScreenShowsTheOffscreenPictureInThePageArea)
{
    RequireXTools();
    const CScratchFolder folder;
    WriteProfile(folder, "[Default values]\nShowStartDlg=0\n");
    const std::filesystem::path picturePath = std::filesystem::path(folder.File("page.ppm"));
    const std::filesystem::path shotPath = std::filesystem::path(folder.File("screen.xwd"));
    const std::filesystem::path treePath = std::filesystem::path(folder.File("tree.txt"));
    // The program writes its picture once its window is up; then the screen is dumped.
    const std::string script = "XDG_CONFIG_HOME='" + folder.File("config") +
                               "' QT_QPA_PLATFORM=xcb '" + SCHEMOGRAPH_PROGRAM +
                               "' --write-page-picture '" +
                               picturePath.string() +
                               "' &\n"
                               "program=$!\n"
                               "for i in $(seq 300); do [ -s '" +
                               picturePath.string() +
                               ".txt' ] && break; sleep 0.1; done\n"
                               "sleep 0.5\n"
                               "xwininfo -root -tree > '" +
                               treePath.string() +
                               "'\n"
                               "xwd -root -silent -out '" +
                               shotPath.string() +
                               "'\n"
                               "status=$?\n"
                               "kill $program\n"
                               "wait $program\n"
                               "exit $status\n";
    folder.WriteFile("capture.sh", script);
    const std::string command =
        "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + folder.File("capture.sh") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_FALSE(HasWindowNamed(treePath, kStartDialogTitle));

    Picture page;
    Picture screen;
    ASSERT_TRUE(ReadPpm(picturePath, page));
    ASSERT_TRUE(ReadXwd(shotPath, screen));
    std::ifstream info(picturePath.string() + ".txt");
    int left = 0, top = 0, right = 0, bottom = 0, originX = 0, originY = 0;
    ASSERT_TRUE(info >> left >> top >> right >> bottom >> originX >> originY);

    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, page.width);
    bottom = std::min(bottom, page.height);
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    ASSERT_LE(originX + right, screen.width);
    ASSERT_LE(originY + bottom, screen.height);
    int differences = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (page.At(x, y) != screen.At(originX + x, originY + y) && ++differences <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): picture " << std::hex
                              << page.At(x, y) << ", screen "
                              << screen.At(originX + x, originY + y);
        }
    }
    EXPECT_EQ(differences, 0);
}

// With a fresh profile the program shows its main window, titled with its name and with text in
// its menu band, and the start dialog over it.
TEST(ProgramWindow, AFreshProfileShowsTheMainWindowWithItsMenuAndTheStartDialog)
{
    RequireXTools();
    const CScratchFolder folder;
    const std::filesystem::path shotPath = std::filesystem::path(folder.File("screen.xwd"));
    const std::filesystem::path treePath = std::filesystem::path(folder.File("tree.txt"));
    const std::filesystem::path mainPath = std::filesystem::path(folder.File("main.txt"));
    const std::filesystem::path dialogPath = std::filesystem::path(folder.File("dialog.txt"));
    const std::string script = "XDG_CONFIG_HOME='" + folder.File("config") +
                               "' QT_QPA_PLATFORM=xcb '" + SCHEMOGRAPH_PROGRAM + "' &\n"
                               "program=$!\n"
                               "for i in $(seq 300); do xwininfo -root -tree > '" +
                               treePath.string() + "'; grep -q '\"" +
                               std::string(kStartDialogTitle) + "\"' '" + treePath.string() +
                               "' && break; sleep 0.1; done\n"
                               "sleep 1\n"
                               "xwininfo -root -tree > '" +
                               treePath.string() +
                               "'\n"
                               "xwininfo -name 'Schemograph' > '" +
                               mainPath.string() +
                               "'\n"
                               "xwininfo -name '" +
                               std::string(kStartDialogTitle) + "' > '" + dialogPath.string() +
                               "'\n"
                               "xwd -root -silent -out '" +
                               shotPath.string() +
                               "'\n"
                               "status=$?\n"
                               "kill $program\n"
                               "wait $program\n"
                               "exit $status\n";
    folder.WriteFile("capture.sh", script);
    const std::string command =
        "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + folder.File("capture.sh") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(HasWindowNamed(treePath, "Schemograph"));
    ASSERT_TRUE(HasWindowNamed(treePath, kStartDialogTitle));

    const int mainX = WindowInfo(mainPath, "Absolute upper-left X");
    const int mainY = WindowInfo(mainPath, "Absolute upper-left Y");
    const int mainWidth = WindowInfo(mainPath, "Width");
    const int mainHeight = WindowInfo(mainPath, "Height");
    ASSERT_GE(mainX, 0);
    ASSERT_GE(mainY, 0);
    ASSERT_GT(mainWidth, 200);
    ASSERT_GT(mainHeight, 100);
    // The dialog is shown and lies over the main window.
    const int dialogX = WindowInfo(dialogPath, "Absolute upper-left X");
    const int dialogY = WindowInfo(dialogPath, "Absolute upper-left Y");
    bool viewable = false;
    for (const std::string& line : ReadLines(dialogPath))
        viewable = viewable || line.find("IsViewable") != std::string::npos;
    EXPECT_TRUE(viewable);
    EXPECT_GE(dialogX, mainX);
    EXPECT_GE(dialogY, mainY);
    EXPECT_LT(dialogX, mainX + mainWidth);
    EXPECT_LT(dialogY, mainY + mainHeight);

    // The menu band at the top of the main window holds text: dark pixels on the light bar,
    // left of where the dialog could cover it.
    Picture screen;
    ASSERT_TRUE(ReadXwd(shotPath, screen));
    int dark = 0;
    const int bandRight =
        std::min({mainX + 200, screen.width, dialogX > mainX ? dialogX : 1 << 30});
    for (int y = mainY; y < std::min(mainY + 22, screen.height); ++y) {
        for (int x = mainX; x < bandRight; ++x) {
            const std::uint32_t rgb = screen.At(x, y);
            const int luminance =
                static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
            dark += luminance < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20) << "no text in the menu band";
}
