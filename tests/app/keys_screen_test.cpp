// The arrow keys on a real X server (xvfb-run), tried as a new user would: a click selects the
// drawing's rectangle, Right pressed three times moves it a pixel or two at a time with nothing
// left behind, and Ctrl+Z puts the last step back exactly as it was on the screen. After each
// step the drawing is saved (Ctrl+S): the page on the screen, handles and grid included, is
// the page a drawing view paints off the screen for the saved state with the rectangle
// selected. Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::uint32_t kFillPixel = 0xC80000;
constexpr int kStates = 5; // selected, three Right presses, Ctrl+Z

/// A page of 1600 x 1000 (smaller than the window's view, so shown whole in its middle) holding
/// a 900 x 600 rectangle over the page's middle.
const CScreenDrawing kDrawing{
    .rectangles = {{350, 200, 900, 600, kFillPixel}}, .pageWidth = 1600, .pageHeight = 1000};

/// The pixels of the rectangle (x0, y0) - (x1, y1) that are not of the colour.
long NotOfColor(const CScreenImage& screen, std::uint32_t pixel, int x0, int y0, int x1, int y1)
{
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += screen.At(x, y) != pixel ? 1 : 0;
    return count;
}

/// How the screen's part [left, right) x [top, bottom) and the picture shifted by (dx, dy)
/// differ: the pixels that differ and the box around them.
struct Difference {
    long count = 0;
    CPixelBox box;
};

Difference Compare(const CScreenImage& screen, const RECT& part, const CScreenImage& picture,
                   int dx, int dy)
{
    Difference difference;
    CPixelBox& box = difference.box;
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            if (screen.At(x, y) == picture.At(x + dx, y + dy))
                continue;
            ++difference.count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return difference;
}

/// Selects every figure of the page shown, as the click on the screen selected the rectangle.
void SelectAll(CSchematView& view)
{
    for (const auto& child : view.GetShownFigure()->GetChildren())
        view.SelectFigure(child.get(), FALSE);
}

} // namespace

TEST(KeysScreen, RightThreeTimesAndCtrlZShowThePagePaintedOffTheScreen)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("plan.sgd", kDrawing);
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };
    const auto saved = [&](int i) { return folder.File("state" + std::to_string(i) + ".sgd"); };

    const auto play = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // Each state is dumped, then saved over the drawing's file (Ctrl+S) and kept in a copy.
        const auto state = [&](int i) {
            return pause + ScreenDumpLine(shot(i)) + "xdotool key ctrl+s\n" + pause + "cp '" +
                   program.Drawing() + "' '" + saved(i) + "' || status=1\n";
        };
        // The rectangle covers the middle of the page, which the window shows in its middle.
        std::string lines = "eval $(xdotool getwindowgeometry --shell \"$id\")\n"
                            "xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2 + 20)) "
                            "click 1\n" +
                            state(0);
        for (int i = 1; i <= 3; ++i)
            lines += "xdotool key Right\n" + state(i);
        lines += "xdotool key ctrl+z\n" + state(4);
        return program.Play(lines, 2 * wait);
    };

    std::array<CScreenImage, kStates> shots;
    std::array<CPixelBox, kStates> boxes;
    bool moved = false;
    // A loaded machine may take a while to paint: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(play(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < kStates; ++i) {
            const auto at = static_cast<std::size_t>(i);
            shots[at] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[at]);
            if (read)
                boxes[at] = FindColor(shots[at], kFillPixel);
        }
        moved = read && boxes[0].count > 0 && boxes[3].left > boxes[0].left &&
                boxes[4].left == boxes[2].left;
        if (moved)
            break;
    }
    ASSERT_GT(boxes[0].count, 1000) << "the rectangle's colour is not on the screen";
    ASSERT_TRUE(moved) << "Right did not move the selected rectangle, or Ctrl+Z did not undo";

    // Each press moves the rectangle right by a pixel or two (the first onto the lattice), its
    // size kept, filled where it now lies and with nothing of it left where it was.
    constexpr int kMargin = 8; // the selection handles lie over the outline
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("press " + std::to_string(i));
        const CPixelBox& now = boxes[static_cast<std::size_t>(i)];
        const CPixelBox& before = boxes[static_cast<std::size_t>(i - 1)];
        const int shift = now.left - before.left;
        EXPECT_GE(shift, 1);
        EXPECT_LE(shift, 2);
        EXPECT_EQ(now.Width(), boxes[0].Width());
        EXPECT_EQ(now.Height(), boxes[0].Height());
        EXPECT_EQ(now.top, boxes[0].top);
        const CScreenImage& screen = shots[static_cast<std::size_t>(i)];
        EXPECT_EQ(NotOfColor(screen, kFillPixel, now.left + kMargin, now.top + kMargin,
                             now.right - kMargin, now.bottom - kMargin),
                  0)
            << "the moved rectangle is not filled";
        long left = 0;
        for (int y = now.top + kMargin; y < now.bottom - kMargin; ++y)
            for (int x = before.left; x < now.left; ++x)
                left += screen.At(x, y) == kFillPixel ? 1 : 0;
        EXPECT_EQ(left, 0) << "the rectangle left a trail";
    }

    // Ctrl+Z takes back the last press: the area around the rectangle is as it was before it.
    const CPixelBox& area = boxes[2];
    EXPECT_EQ(CountDifferences(shots[4], shots[2], std::max(0, area.left - 30),
                               std::max(0, area.top - 30), area.right + 30, area.bottom + 30),
              0)
        << "the screen after Ctrl+Z differs from the screen before the last press";

    const char* const names[kStates] = {"selected", "Right once", "Right twice",
                                        "Right three times", "Ctrl+Z"};
    // The saved states: each press moves the rectangle right and nothing else, and Ctrl+Z
    // gives back the state before the last press exactly.
    double originX[kStates] = {};
    for (int i = 0; i < kStates; ++i) {
        SCOPED_TRACE(names[i]);
        CSchematDoc document;
        ASSERT_TRUE(document.OnOpenDocument(saved(i).c_str()));
        const auto children = document.GetDrawing().GetPage(0)->GetRoot()->GetChildren();
        ASSERT_EQ(children.size(), 1u);
        const CFigure& rectangle = *children.front();
        originX[i] = rectangle.OriginX.GetValue();
        EXPECT_DOUBLE_EQ(rectangle.OriginY.GetValue(), 200);
        EXPECT_DOUBLE_EQ(rectangle.Width.GetValue(), 900);
        EXPECT_DOUBLE_EQ(rectangle.Height.GetValue(), 600);
        if (i >= 1 && i <= 3) {
            EXPECT_GT(originX[i], originX[i - 1]);
        }
    }
    EXPECT_DOUBLE_EQ(originX[0], 350);
    EXPECT_EQ(originX[4], originX[2]) << "Ctrl+Z did not give back the state before the press";

    // Each state's page on the screen is the saved state painted off the screen with the
    // rectangle selected: the rectangle's colour tells where the page lies in each picture,
    // and the whole page with a few pixels around it is compared, pixel for pixel.
    constexpr int kAroundPage = 3;
    constexpr int kSlack = 2;
    for (int i = 0; i < kStates; ++i) {
        SCOPED_TRACE(names[i]);
        const auto at = static_cast<std::size_t>(i);
        RECT page{};
        const CScreenImage painted = PaintedDrawing(saved(i), [&page](CSchematView& view) {
            SelectAll(view);
            page = view.GetPageRect();
        });
        const CPixelBox there = FindColor(painted, kFillPixel);
        ASSERT_GT(there.count, 1000) << "the rectangle is not in the picture";
        ASSERT_EQ(there.Width(), boxes[at].Width()) << "the rectangle's size differs";
        ASSERT_EQ(there.Height(), boxes[at].Height()) << "the rectangle's size differs";
        const int dx = there.left - boxes[at].left;
        const int dy = there.top - boxes[at].top;
        const RECT part{page.left - kAroundPage - dx, page.top - kAroundPage - dy,
                        page.right + kAroundPage - dx, page.bottom + kAroundPage - dy};
        ASSERT_TRUE(part.left >= 0 && part.top >= 0 && part.right <= shots[at].width &&
                    part.bottom <= shots[at].height)
            << "the page is not whole on the screen";
        // The best of the offsets near the one the rectangle gives.
        Difference best{.count = -1, .box = {}};
        for (int v = -kSlack; v <= kSlack; ++v) {
            for (int u = -kSlack; u <= kSlack; ++u) {
                const Difference found = Compare(shots[at], part, painted, dx + u, dy + v);
                if (best.count < 0 || found.count < best.count)
                    best = found;
            }
        }
        EXPECT_EQ(best.count, 0) << "the page on the screen differs from the page painted off "
                                    "the screen, within ("
                                 << best.box.left << ", " << best.box.top << ") - ("
                                 << best.box.right << ", " << best.box.bottom << ")";
    }
}
