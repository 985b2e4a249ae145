// Ungroup of a metafile picture on a real X server (xvfb-run), as a new user tries it: a
// picture of filled polygons and lines in the drawing's colours, Ctrl+A, Ctrl+U, then Ctrl+Z.
// After each step the drawing is saved (Ctrl+S). The shapes show what the picture showed but
// for the pixels along their edges, and Ctrl+Z gives the picture back.
// Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "exchange/emf_fixture.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPictureRed = 0xFF0000; // a colour of the drawing's table
constexpr int kPictureSteps = 4;                    // the start, Ctrl+A, Ctrl+U, Ctrl+Z

/// A page of 1600 x 1000 with a metafile picture of two red polygons outlined in black and a
/// black polyline, 80 x 50 mm, its pin at the page's middle.
void WritePictureDrawing(const std::string& path)
{
    CSchematDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CDrawing& drawing = document.GetDrawing();
    drawing.SetPageWidth(1600);
    drawing.SetPageHeight(1000);
    CEmfBytes bytes(8000, 5000);
    bytes.Record(EMR_SELECTOBJECT, {static_cast<std::int32_t>(ENHMETA_STOCK_OBJECT | 7)})
        .Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0})
        .Record(EMR_SELECTOBJECT, {1})
        .Points16(EMR_POLYGON16, {{50, 50}, {350, 50}, {350, 250}, {50, 250}})
        .Points16(EMR_POLYGON16, {{450, 100}, {750, 150}, {600, 450}})
        .Points16(EMR_POLYLINE16, {{50, 350}, {200, 450}, {400, 350}});
    CGroupFigure& root = *drawing.GetPage(0)->GetRoot();
    auto picture = std::make_unique<CMetafileFigure>();
    picture->SetContext(root.GetContext());
    ASSERT_TRUE(picture->SetMetafile(bytes.Handle()));
    picture->SetPinPosition(800, 500);
    picture->SetParent(&root);
    picture->SetParentTransform(root.GetChildTransform());
    picture->SetId(1);
    root.AddChild(std::move(picture));
    ASSERT_TRUE(document.OnSaveDocument(path.c_str())) << path;
}

struct PictureState {
    std::size_t members = 0;
    bool picture = false;
};

PictureState ReadPictureState(const std::string& path)
{
    PictureState state;
    CSchematDoc document;
    EXPECT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    state.members = root->GetChildCount();
    for (const auto& child : root->GetChildren())
        state.picture = state.picture || child->GetType() == FigureType::Metafile;
    return state;
}

/// The pixels of the first picture that no pixel of the second within `reach` has.
long PixelsWithoutMatch(const CScreenImage& first, const CScreenImage& second, int reach)
{
    long count = 0;
    for (int y = reach; y < first.height - reach; ++y) {
        for (int x = reach; x < first.width - reach; ++x) {
            if (first.At(x, y) == second.At(x, y))
                continue;
            bool near = false;
            for (int v = -reach; v <= reach && !near; ++v)
                for (int u = -reach; u <= reach && !near; ++u)
                    near = second.At(x + u, y + v) == first.At(x, y);
            count += near ? 0 : 1;
        }
    }
    return count;
}

} // namespace

TEST(MetafileUngroupScreen, CtrlUBreaksThePictureIntoTheShapesItShowedAndCtrlZGivesItBack)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("picture.sgd", CScreenDrawing{.rectangles = {}, .pages = 1, .pageWidth = 1600, .pageHeight = 1000});
    WritePictureDrawing(program.Drawing());
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };
    const auto saved = [&](int i) { return folder.File("state" + std::to_string(i) + ".sgd"); };

    const auto play = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        const auto state = [&](int i) {
            return "xdotool mousemove 1000 740\n" + pause + ScreenDumpLine(shot(i)) +
                   "xdotool key ctrl+s\n" + pause + "cp '" + program.Drawing() + "' '" +
                   saved(i) + "' || status=1\n";
        };
        std::string lines = state(0);
        const char* const keys[] = {"ctrl+a", "ctrl+u", "ctrl+z"};
        for (int i = 1; i < kPictureSteps; ++i)
            lines += std::string("xdotool key ") + keys[i - 1] + "\n" + state(i);
        return program.Play(lines, 2 * wait);
    };

    std::array<CScreenImage, kPictureSteps> shots;
    std::array<PictureState, kPictureSteps> states;
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(play(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < kPictureSteps; ++i) {
            shots[static_cast<std::size_t>(i)] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[static_cast<std::size_t>(i)]);
        }
        if (!read)
            continue;
        for (int i = 0; i < kPictureSteps; ++i)
            states[static_cast<std::size_t>(i)] = ReadPictureState(saved(i));
        if (!states[2].picture && states[3].picture)
            break;
    }

    ASSERT_EQ(states[0].members, 1u);
    ASSERT_TRUE(states[0].picture);
    EXPECT_FALSE(states[2].picture) << "Ctrl+U left the picture";
    EXPECT_GE(states[2].members, 3u) << "Ctrl+U made no shapes";
    EXPECT_TRUE(states[3].picture) << "Ctrl+Z did not give the picture back";
    EXPECT_EQ(states[3].members, 1u);

    // The screen shows the red of the picture, and the shapes show it where it was.
    ASSERT_GT(FindColor(shots[0], kPictureRed).count, 1000) << "the picture is not on the screen";
    const CScreenImage before = PaintedDrawing(saved(0));
    const CScreenImage after = PaintedDrawing(saved(2));
    const CPixelBox red = FindColor(before, kPictureRed);
    const CPixelBox redAfter = FindColor(after, kPictureRed);
    EXPECT_NEAR(red.left, redAfter.left, 2);
    EXPECT_NEAR(red.top, redAfter.top, 2);
    EXPECT_NEAR(red.right, redAfter.right, 2);
    EXPECT_NEAR(red.bottom, redAfter.bottom, 2);
    EXPECT_EQ(PixelsWithoutMatch(after, before, 2), 0)
        << "the shapes differ from the picture away from its edges";
    EXPECT_EQ(PixelsWithoutMatch(before, after, 2), 0)
        << "the picture shows what the shapes do not, away from their edges";
    // Ctrl+Z: the page around the picture is the one before Ctrl+U (the toolbar's Redo button
    // has changed).
    const CPixelBox shown = FindColor(shots[1], kPictureRed);
    constexpr int kAround = 100;
    EXPECT_EQ(CountDifferences(shots[3], shots[1], std::max(shown.left - kAround, 0),
                               std::max(shown.top - kAround, 0), shown.right + kAround,
                               shown.bottom + kAround),
              0)
        << "Ctrl+Z did not give the page of the picture back";
}
