/*
 * Two end-to-end tests run the built program under a virtual X server and judge it by what reaches
 * the screen. Each writes a shell script into a scratch folder; the script starts the program in
 * the background, waits for a sign that it is up, stores the window tree and a dump of the root
 * window, then kills the program. The checks read those files afterwards, so they depend on the
 * script having ended well. One test compares pixels with the program's own picture, the other
 * checks window positions and looks for dark pixels in the menu band.
 */
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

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

/// The title of the start dialog.
constexpr const char* kStartDialogTitle = "Welcome to Schemograph";

/// A profile that switches the start dialog off, in a configuration folder for the program.
void WriteProfile(const CScratchFolder& folder, const std::string& text)
{
    // An output stream creates no folders and fails silently without them. The path must agree
    // with the XDG_CONFIG_HOME that the script sets to the "config" folder.
    std::filesystem::create_directories(folder.File("config/Schemograph"));
    // The temporary stream closes at the end of this statement, so the profile is complete on disk
    // before the program starts.
    std::ofstream(folder.File("config/Schemograph/Schemograph.ini")) << text;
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
    // The script polls up to 300 times, 0.1 s apart, for a non-empty text file beside the picture,
    // and goes on even if none appears. It saves xwd's status at once, because kill and wait would
    // overwrite it.
    folder.WriteFile("capture.sh", script);
    const std::string command =
        XvfbCommand("sh '" + folder.File("capture.sh") + "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_FALSE(HasWindowNamed(treePath, kStartDialogTitle));

    CScreenImage page;
    CScreenImage screen;
    ASSERT_TRUE(ReadPpm(picturePath, page));
    ASSERT_TRUE(ReadXwd(shotPath, screen));
    // Six numbers: the page area in picture coordinates, then the screen position of the picture's
    // pixel (0, 0).
    std::ifstream info(picturePath.string() + ".txt");
    int left = 0, top = 0, right = 0, bottom = 0, originX = 0, originY = 0;
    ASSERT_TRUE(info >> left >> top >> right >> bottom >> originX >> originY);

    // Clip the page area to the picture; right and bottom are exclusive. An area from -30 to 900
    // in a picture 800 wide becomes 0 to 800.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, page.width);
    bottom = std::min(bottom, page.height);
    // An empty area would let the loops below run zero times and the comparison pass without
    // looking at a pixel.
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    ASSERT_LE(originX + right, screen.width);
    ASSERT_LE(originY + bottom, screen.height);
    int differences = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // The counter rises only on a mismatch, as && stops early otherwise. Every mismatch
            // counts, but only the first five are reported.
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
    // No profile is written here, so the program starts without saved settings and the start
    // dialog is expected.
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
        XvfbCommand("sh '" + folder.File("capture.sh") + "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Both windows must exist before their details are read, since the script asks xwininfo for
    // each by name.
    ASSERT_TRUE(HasWindowNamed(treePath, "Schemograph"));
    ASSERT_TRUE(HasWindowNamed(treePath, kStartDialogTitle));

    // Absolute positions are relative to the root window, so they serve directly as pixel
    // positions in the root dump.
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
    // The window tree lists unmapped windows too, so a matching title does not prove that the
    // dialog is shown; the map state does.
    for (const std::string& line : ReadLines(dialogPath))
        viewable = viewable || line.find("IsViewable") != std::string::npos;
    EXPECT_TRUE(viewable);
    // Only the dialog's upper-left corner has to lie within the main window; its other edges may
    // reach beyond.
    EXPECT_GE(dialogX, mainX);
    EXPECT_GE(dialogY, mainY);
    EXPECT_LT(dialogX, mainX + mainWidth);
    EXPECT_LT(dialogY, mainY + mainHeight);

    // The menu band at the top of the main window holds text: dark pixels on the light bar,
    // left of where the dialog could cover it.
    CScreenImage screen;
    ASSERT_TRUE(ReadXwd(shotPath, screen));
    int dark = 0;
    // The band ends at the nearest of three limits. With mainX 100 and dialogX 250 on a wide
    // screen it ends at 250, not 300. A dialog that starts no further right than the main window
    // leaves no strip beside it, so the huge value takes it out of the minimum.
    const int bandRight =
        std::min({mainX + 200, screen.width, dialogX > mainX ? dialogX : 1 << 30});
    for (int y = mainY; y < std::min(mainY + 22, screen.height); ++y) {
        for (int x = mainX; x < bandRight; ++x) {
            const std::uint32_t rgb = screen.At(x, y);
            const int luminance =
                static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
            // The plain average of the three channels decides: 0x202020 gives 32 and counts as
            // dark, 0xF0F0F0 gives 240 and does not.
            dark += luminance < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20) << "no text in the menu band";
}
