// A drawing opened from the command line on a real X server (xvfb-run): its filled rectangle
// shows in its colour with the drawn proportions, and Ctrl+N typed with xdotool opens a window
// on a blank page over it. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails
// without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure_draw_fixtures.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr COLORREF kFillColor = RGB(0, 200, 0);
constexpr std::uint32_t kFillPixel = 0x00C800;

/// A drawing of two pages whose first holds a 3000 x 2000 rectangle filled with kFillColor.
void WriteDrawing(const std::string& path)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CDrawing& drawing = document.GetDrawing();
    drawing.SetColor(2, kFillColor);
    auto second = std::make_unique<CPage>();
    second->SetRoot(std::make_unique<CGroupFigure>());
    second->SetId(1);
    drawing.AddPage(std::move(second));
    document.RenumberPages();

    CGroupFigure& root = *drawing.GetPage(0)->GetRoot();
    auto owned = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
    CProbeGeometryFigure& figure = *owned;
    root.AddChild(std::move(owned));
    figure.ClearSections();
    Place(figure, {.width = 3000, .height = 2000, .originX = 1000, .originY = 1000});
    figure.SetParentTransform(root.GetChildTransform());
    figure.SetTrackMode(-1);
    figure.AddRectangle(0, 0, 3000, 2000);
    figure.SetFillPattern(1);
    figure.SetFillForegnd(2);
    figure.Refresh();
    ASSERT_TRUE(document.OnSaveDocument(path.c_str()));
}

/// The box of the pixels of the colour and how many there are.
struct ColorBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
};

ColorBox FindColor(const CScreenImage& screen, std::uint32_t pixel)
{
    ColorBox box;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            if (screen.At(x, y) != pixel)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
        }
    }
    return box;
}

} // namespace

TEST(DocumentWindowScreen, AnOpenedDrawingShowsItsRectangleAndCtrlNCoversItWithABlankPage)
{
    RequireXTools();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is needed: the package xdotool (scripts/deps)";
    const CScratchFolder folder;
    const std::string drawing = folder.File("plan.sgd");
    WriteDrawing(drawing);
    std::filesystem::create_directories(folder.File("config/Schemograph"));
    folder.WriteFile("config/Schemograph/Schemograph.ini",
                     "[Default values]\nShowStartDlg=0\nStartUsingTemplate=0\n");
    const std::string before = folder.File("before.xwd");
    const std::string after = folder.File("after.xwd");
    const std::string tree = folder.File("tree.txt");

    const auto capture = [&](int waitSeconds) {
        const std::string script =
            "XDG_CONFIG_HOME='" + folder.File("config") + "' QT_QPA_PLATFORM=xcb '" +
            SCHEMOGRAPH_PROGRAM + "' '" + drawing +
            "' &\n"
            "program=$!\n"
            "id=\n"
            "for i in $(seq 300); do xwininfo -root -tree > '" +
            tree + "'; id=$(grep '\"Schemograph' '" + tree +
            "' | head -n 1 | awk '{print $1}'); [ -n \"$id\" ] && break; sleep 0.1; done\n"
            "sleep " +
            std::to_string(waitSeconds) + "\nxwd -root -silent -out '" + before +
            "'\n"
            "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus --sync \"$id\"\n"
            "xdotool key --window \"$id\" ctrl+n\n"
            "sleep " +
            std::to_string(waitSeconds) + "\nxwd -root -silent -out '" + after +
            "'\n"
            "status=$?\n"
            "kill $program\n"
            "wait $program\n"
            "exit $status\n";
        folder.WriteFile("capture.sh", script);
        const std::string command =
            "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + folder.File("capture.sh") + "'";
        return std::system(command.c_str()) == 0;
    };

    CScreenImage first;
    CScreenImage second;
    ColorBox shown;
    ColorBox left;
    // A loaded machine may take a while to paint: the capture is repeated with longer waits.
    for (const int wait : {3, 6, 12}) {
        ASSERT_TRUE(capture(wait)) << "the capture under xvfb-run failed";
        first = CScreenImage{};
        second = CScreenImage{};
        if (!ReadXwd(before, first) || !ReadXwd(after, second))
            continue;
        shown = FindColor(first, kFillPixel);
        left = FindColor(second, kFillPixel);
        if (shown.count > 0 && left.count < shown.count)
            break;
    }
    // The rectangle shows filled, 3 wide to 2 high (to a pixel of rounding at each edge).
    ASSERT_GT(shown.count, 100) << "the rectangle's colour is not on the screen";
    const int width = shown.right - shown.left;
    const int height = shown.bottom - shown.top;
    EXPECT_NEAR(width * 2.0, height * 3.0, 6.0) << width << " x " << height;
    EXPECT_GT(shown.count, static_cast<long>(0.9 * width * height)) << "filled";
    // The new window's blank page lies over it.
    EXPECT_LT(left.count, shown.count) << "Ctrl+N opened no window over the drawing";
}
