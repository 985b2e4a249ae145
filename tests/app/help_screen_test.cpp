// On a real X server (xvfb-run), as a new user would try it: F1 opens the help window with the
// contents' text, and Help > About (typed Alt+H, A) shows the About box over the main window,
// painted as the box paints itself off the screen. Needs xvfb-run, xwd, xwininfo and xdotool
// (scripts/deps); fails without them.
//
// The About box is dumped as its own window (xwd -name): a dump of the whole screen (xwd -root)
// shows black where a toolkit window lies wholly inside another one (the About box, an open
// menu), although the server's screen holds its pixels, as Xvfb's frame-buffer file shows; a
// plain toolkit program shows the same.

#include "app/about_dlg.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

/// The dark pixels (text) and the light ones (paper) inside a window's rectangle.
struct Ink {
    long dark = 0;
    long light = 0;
};

Ink CountInk(const CScreenImage& screen, int left, int top, int width, int height)
{
    Ink ink;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const std::uint32_t p = screen.At(x, y);
            if (p == 0xFF000000u)
                continue;
            const int sum = static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF) +
                            static_cast<int>(p & 0xFF);
            if (sum < 200)
                ++ink.dark;
            else if (sum > 700)
                ++ink.light;
        }
    }
    return ink;
}

} // namespace

TEST(HelpScreen, F1OpensTheHelpWindowWithTextAndAboutShowsOverTheMainWindow)
{
    RequireXdotool();
    const CScratchFolder folder;
    std::filesystem::create_directories(folder.File("config/Schemograph"));
    folder.WriteFile("config/Schemograph/Schemograph.ini",
                     "[Default values]\nShowStartDlg=0\nStartUsingTemplate=0\n");
    const std::string help = folder.File("help.xwd");
    const std::string tree = folder.File("tree.txt");
    const std::string helpTree = folder.File("help-tree.txt");
    const std::string helpInfo = folder.File("help-info.txt");
    const std::string aboutTree = folder.File("about-tree.txt");
    const std::string aboutInfo = folder.File("about-info.txt");
    const std::string aboutShot = folder.File("about.xwd");
    const std::string mainInfo = folder.File("main-info.txt");

    const auto capture = [&](int waitSeconds) {
        const std::string wait = std::to_string(waitSeconds);
        const std::string script =
            "XDG_CONFIG_HOME='" + folder.File("config") + "' QT_QPA_PLATFORM=xcb '" +
            SCHEMOGRAPH_PROGRAM +
            "' &\n"
            "program=$!\n"
            "id=\n"
            "for i in $(seq 300); do xwininfo -root -tree > '" +
            tree + "'; id=$(grep '\"Schemograph' '" + tree +
            "' | head -n 1 | awk '{print $1}'); [ -n \"$id\" ] && break; sleep 0.1; done\n"
            "sleep " +
            wait + "\n" + "xwininfo -id \"$id\" > '" + mainInfo + "'\n" +
            "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus --sync "
            "\"$id\"\n"
            "xdotool key --window \"$id\" F1\n"
            "sleep " +
            wait + "\n" + "xwininfo -root -tree > '" + helpTree + "'\n" +
            "xwininfo -name 'Schemograph Help' > '" + helpInfo + "'\n" +
            "xwd -root -silent -out '" + help + "'\n" +
            "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus --sync "
            "\"$id\"\n"
            "xdotool key --window \"$id\" alt+h\n"
            "sleep 1\n"
            "xdotool key a\n"
            "sleep " +
            wait + "\n" + "xwininfo -root -tree > '" + aboutTree + "'\n" +
            "xwininfo -name 'About Schemograph' > '" + aboutInfo + "'\n" +
            "xwd -name 'About Schemograph' -silent -out '" + aboutShot + "'\n" +
            "kill $program\n"
            "wait $program\n"
            "exit 0\n";
        folder.WriteFile("capture.sh", script);
        const std::string command = XvfbCommand("sh '" + folder.File("capture.sh") + "'");
        return std::system(command.c_str()) == 0;
    };

    bool helpShown = false;
    bool aboutShown = false;
    // A loaded machine may take a while: the run is repeated with longer waits.
    for (const int wait : {3, 6, 12}) {
        ASSERT_TRUE(capture(wait)) << "the capture under xvfb-run failed";
        helpShown = HasWindowNamed(helpTree, "Schemograph Help");
        aboutShown = HasWindowNamed(aboutTree, "About Schemograph");
        if (helpShown && aboutShown)
            break;
    }
    ASSERT_TRUE(helpShown) << "F1 opened no help window";
    CScreenImage screen;
    ASSERT_TRUE(ReadXwd(help, screen));
    const int x = WindowInfo(helpInfo, "Absolute upper-left X");
    const int y = WindowInfo(helpInfo, "Absolute upper-left Y");
    const int width = WindowInfo(helpInfo, "Width");
    const int height = WindowInfo(helpInfo, "Height");
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    const Ink ink = CountInk(screen, x, y, width, height);
    EXPECT_GT(ink.dark, 200) << "the help window shows no text";
    EXPECT_GT(ink.light, width * height / 4) << "the help window shows no page";

    ASSERT_TRUE(aboutShown) << "Help > About showed no About box";
    const int aboutX = WindowInfo(aboutInfo, "Absolute upper-left X");
    const int aboutY = WindowInfo(aboutInfo, "Absolute upper-left Y");
    const int mainX = WindowInfo(mainInfo, "Absolute upper-left X");
    const int mainY = WindowInfo(mainInfo, "Absolute upper-left Y");
    const int mainWidth = WindowInfo(mainInfo, "Width");
    const int mainHeight = WindowInfo(mainInfo, "Height");
    const int centreX = aboutX + WindowInfo(aboutInfo, "Width") / 2;
    const int centreY = aboutY + WindowInfo(aboutInfo, "Height") / 2;
    EXPECT_GE(centreX, mainX);
    EXPECT_LT(centreX, mainX + mainWidth);
    EXPECT_GE(centreY, mainY);
    EXPECT_LT(centreY, mainY + mainHeight);

    // The box shows its picture, texts and OK button, pixel for pixel as it paints itself off
    // the screen.
    CScreenImage shown;
    ASSERT_TRUE(ReadXwd(aboutShot, shown)) << "no dump of the About box";
    const Ink aboutInk = CountInk(shown, 0, 0, shown.width, shown.height);
    EXPECT_GT(aboutInk.dark, 200) << "the About box shows no text";
    EXPECT_GT(aboutInk.light, shown.width * shown.height / 4) << "the About box shows no picture";
    CAboutDlg about;
    ASSERT_TRUE(about.Create(CAboutDlg::kTemplateId, nullptr));
    about.Invalidate(); // all of it, as when it is shown
    about.UpdateWindow();
    RECT client;
    about.GetClientRect(&client);
    ASSERT_EQ(shown.width, client.right);
    ASSERT_EQ(shown.height, client.bottom);
    long differences = 0;
    for (int row = 0; row < shown.height; ++row) {
        for (int column = 0; column < shown.width; ++column) {
            const COLORREF painted = about.GetWindowPixel(column, row);
            const std::uint32_t pixel = (std::uint32_t{GetRValue(painted)} << 16) |
                                        (std::uint32_t{GetGValue(painted)} << 8) |
                                        GetBValue(painted);
            differences += shown.At(column, row) != pixel ? 1 : 0;
        }
    }
    EXPECT_EQ(differences, 0) << "the About box on the screen differs from its own painting";
    about.DestroyWindow();
}
