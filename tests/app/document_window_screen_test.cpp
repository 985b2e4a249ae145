// A drawing opened from the command line on a real X server (xvfb-run): its filled rectangle
// shows in its colour with the drawn proportions, its two pages' tabs show, and Ctrl+N typed with
// xdotool opens a window on a blank page over it. Needs xvfb-run, xwd, xwininfo and xdotool
// (scripts/deps); fails without them.

#include "app/layer_bar.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure_draw_fixtures.h"
#include "platform/framework/frame_wnd.h"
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

/// The page-tab bar as a drawing window of two pages shows it, page 1 current, painted off
/// the screen: the part from its left end to just past the second tab.
CScreenImage PaintedTabs()
{
    CFrameWnd frame;
    CLayerBar bar;
    EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 600, 200}, nullptr, false));
    EXPECT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, 100));
    bar.SetCommandId(CLayerBar::kSetActivePageCommand);
    frame.RecalcLayout();
    bar.AddTab("Page-1", 0);
    bar.AddTab("Page-2", 1);
    bar.SelectTab(0);
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    RECT client;
    bar.GetClientRect(&client);
    CScreenImage image;
    image.width = static_cast<int>(bar.GetTab(1).rect.right) + 2;
    image.height = static_cast<int>(client.bottom);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const COLORREF color = bar.GetWindowPixel(x, y);
            image.pixels.push_back((std::uint32_t{GetRValue(color)} << 16) |
                                   (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color));
        }
    }
    return image;
}

} // namespace

TEST(DocumentWindowScreen, AnOpenedDrawingShowsItsRectangleAndCtrlNCoversItWithABlankPage)
{
    RequireXdotool();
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
            "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus --sync "
            "\"$id\"\n"
            "xdotool key --window \"$id\" ctrl+n\n"
            "sleep " +
            std::to_string(waitSeconds) + "\nxwd -root -silent -out '" + after +
            "'\n"
            "status=$?\n"
            "kill $program\n"
            "wait $program\n"
            "exit $status\n";
        folder.WriteFile("capture.sh", script);
        const std::string command = XvfbCommand("sh '" + folder.File("capture.sh") + "'");
        return std::system(command.c_str()) == 0;
    };

    CScreenImage first;
    CScreenImage second;
    CPixelBox shown;
    CPixelBox left;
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
    // The tabs "Page-1" (current) and "Page-2" show as the tab bar paints them off the screen.
    const CScreenImage tabs = PaintedTabs();
    ASSERT_GT(tabs.width, CLayerBar::kFirstTabLeft);
    const auto [dx, dy] = FindInPicture(tabs, 0, 0, tabs.width, tabs.height, first, 1024);
    EXPECT_GE(dx, 0) << "the tabs Page-1 and Page-2 are not on the screen";
    EXPECT_GT(dy, first.height / 2) << "the tab bar lies at the bottom of the window";
}
