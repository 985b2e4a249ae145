// The commands on the selection on a real X server (xvfb-run), as a new user tries them: two
// rectangles, Ctrl+A, Ctrl+G, Ctrl+H, Ctrl+U, then three Ctrl+Z. After each step the drawing
// is saved (Ctrl+S): the page on the screen, selection frames and handles included, is the page
// a drawing view paints off the screen for the saved state with the same figures selected.
// Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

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
#include <vector>

namespace {

constexpr std::uint32_t kRedFill = 0xC80000;
constexpr std::uint32_t kBlueFill = 0x0000C8;
constexpr int kSteps = 6; // the start, Ctrl+A, Ctrl+G, Ctrl+H, Ctrl+U, three Ctrl+Z

/// A page of 1600 x 1000 (shown whole in the window's view) with a red rectangle at its top
/// left and a blue one lower right.
const CScreenDrawing kTwoRectangles{.rectangles = {{300, 250, 400, 250, kRedFill},
                                                   {900, 500, 400, 250, kBlueFill}},
                                    .pageWidth = 1600,
                                    .pageHeight = 1000};

/// The figures a drawing view selects before it paints.
enum class Selected { None, InOrder, Reversed };

/// Selects the members of the page shown, in their stacking order or the other way round.
void SelectMembers(CSchematView& view, Selected selected)
{
    std::vector<CFigure*> members;
    for (const auto& child : view.GetShownFigure()->GetChildren())
        members.push_back(child.get());
    if (selected == Selected::Reversed)
        std::reverse(members.begin(), members.end());
    if (selected == Selected::None)
        members.clear();
    for (CFigure* member : members)
        view.SelectFigure(member, FALSE);
}

/// How many pixels of the screen's part differ from the picture shifted by (dx, dy).
long PixelsApart(const CScreenImage& screen, const RECT& part, const CScreenImage& picture,
                 int dx, int dy)
{
    long count = 0;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
            count += screen.At(x, y) != picture.At(x + dx, y + dy) ? 1 : 0;
    return count;
}

/// The members of a saved state's page: how many, a group's flip, and the pins of the filled
/// rectangles wherever they stand in the tree (a group's members' on the group).
struct SavedState {
    std::size_t members = 0;
    int groupFlipX = -1; // -1: the page holds no group
    std::vector<double> pins;
};

void CollectPins(const CFigure& figure, std::vector<double>& pins)
{
    if (const auto* group = dynamic_cast<const CGroupFigure*>(&figure)) {
        for (const auto& child : group->GetChildren())
            CollectPins(*child, pins);
        return;
    }
    pins.push_back(figure.OriginX.GetValue());
    pins.push_back(figure.OriginY.GetValue());
}

SavedState ReadState(const std::string& path)
{
    SavedState state;
    CSchematDoc document;
    EXPECT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    state.members = root->GetChildCount();
    for (const auto& child : root->GetChildren()) {
        if (dynamic_cast<const CGroupFigure*>(child.get()))
            state.groupFlipX = child->FlipX.GetByte();
    }
    CollectPins(*root, state.pins);
    return state;
}

} // namespace

TEST(SelectionCommandsScreen, GroupFlipUngroupAndThreeUndosShowThePagePaintedOffTheScreen)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("two.sgd", kTwoRectangles);
    const auto shot = [&](int i) { return folder.File("shot" + std::to_string(i) + ".xwd"); };
    const auto saved = [&](int i) { return folder.File("state" + std::to_string(i) + ".sgd"); };
    const char* const names[kSteps] = {"the start", "Ctrl+A", "Ctrl+G",
                                       "Ctrl+H",    "Ctrl+U", "three Ctrl+Z"};

    const auto play = [&](double wait) {
        const std::string pause = "sleep " + std::to_string(wait) + "\n";
        // Each state is dumped with the pointer away from the window, then saved over the
        // drawing's file (Ctrl+S) and kept in a copy.
        const auto state = [&](int i) {
            return "xdotool mousemove 1000 740\n" + pause + ScreenDumpLine(shot(i)) +
                   "xdotool key ctrl+s\n" + pause + "cp '" + program.Drawing() + "' '" +
                   saved(i) + "' || status=1\n";
        };
        std::string lines = state(0);
        const char* const keys[] = {"ctrl+a", "ctrl+g", "ctrl+h", "ctrl+u"};
        for (int i = 1; i <= 4; ++i)
            lines += std::string("xdotool key ") + keys[i - 1] + "\n" + state(i);
        lines += "xdotool key ctrl+z\n" + pause + "xdotool key ctrl+z\n" + pause +
                 "xdotool key ctrl+z\n" + state(5);
        return program.Play(lines, 2 * wait);
    };

    std::array<CScreenImage, kSteps> shots;
    std::array<SavedState, kSteps> states;
    // A loaded machine may take a while to answer: the play is repeated with longer pauses.
    for (const double wait : {1.0, 2.0, 4.0}) {
        ASSERT_TRUE(play(wait)) << "the play under xvfb-run failed";
        bool read = true;
        for (int i = 0; i < kSteps; ++i) {
            const auto at = static_cast<std::size_t>(i);
            shots[at] = CScreenImage{};
            read = read && ReadXwd(shot(i), shots[at]);
        }
        if (!read)
            continue;
        for (int i = 0; i < kSteps; ++i)
            states[static_cast<std::size_t>(i)] = ReadState(saved(i));
        if (states[2].members == 1 && states[3].groupFlipX == 1 && states[4].members == 2 &&
            states[5].pins == states[1].pins)
            break;
    }

    // The saved states: Ctrl+G made one group, Ctrl+H flipped it, Ctrl+U gave back two
    // rectangles, mirrored, and the three Ctrl+Z the rectangles as they were.
    ASSERT_EQ(states[0].members, 2u);
    EXPECT_EQ(states[1].pins, states[0].pins) << "Ctrl+A changed the drawing";
    EXPECT_EQ(states[2].members, 1u) << "Ctrl+G made no group";
    EXPECT_EQ(states[3].groupFlipX, 1) << "Ctrl+H did not flip the group";
    EXPECT_EQ(states[4].members, 2u) << "Ctrl+U did not ungroup";
    EXPECT_EQ(states[4].groupFlipX, -1);
    EXPECT_NE(states[4].pins, states[0].pins) << "the flip did not move the rectangles";
    EXPECT_EQ(states[5].members, 2u);
    EXPECT_EQ(states[5].pins, states[0].pins) << "three Ctrl+Z did not give the page back";
    // The flip shows: the pictures below are compared with screens that differ.
    EXPECT_GT(CountDifferences(shots[2], shots[3], 0, 0, shots[2].width, shots[2].height), 1000)
        << "the screen did not change with Ctrl+H";

    // Each state's page on the screen is the saved state painted off the screen: the red
    // rectangle tells where the page lies in each picture, and the page with a few pixels around
    // it is compared pixel for pixel, with the members selected as the program had them (none,
    // in their order, or the other way round: the best of the three).
    constexpr int kAroundPage = 3;
    constexpr int kSlack = 2;
    for (int i = 0; i < kSteps; ++i) {
        SCOPED_TRACE(names[i]);
        const auto at = static_cast<std::size_t>(i);
        const CScreenImage& screen = shots[at];
        const CPixelBox red = FindColor(screen, kRedFill);
        ASSERT_GT(red.count, 1000) << "the red rectangle is not on the screen";
        EXPECT_GT(FindColor(screen, kBlueFill).count, 1000)
            << "the blue rectangle is not on the screen";
        long best = -1;
        for (const Selected selected : {Selected::None, Selected::InOrder, Selected::Reversed}) {
            RECT page{};
            const CScreenImage painted = PaintedDrawing(saved(i), [&](CSchematView& view) {
                SelectMembers(view, selected);
                page = view.GetPageRect();
            });
            const CPixelBox there = FindColor(painted, kRedFill);
            ASSERT_GT(there.count, 1000) << "the red rectangle is not in the picture";
            const int dx = there.left - red.left;
            const int dy = there.top - red.top;
            const RECT part{page.left - kAroundPage - dx, page.top - kAroundPage - dy,
                            page.right + kAroundPage - dx, page.bottom + kAroundPage - dy};
            ASSERT_TRUE(part.left >= 0 && part.top >= 0 && part.right <= screen.width &&
                        part.bottom <= screen.height)
                << "the page is not whole on the screen";
            for (int v = -kSlack; v <= kSlack; ++v) {
                for (int u = -kSlack; u <= kSlack; ++u) {
                    const long apart = PixelsApart(screen, part, painted, dx + u, dy + v);
                    if (best < 0 || apart < best)
                        best = apart;
                }
            }
        }
        EXPECT_EQ(best, 0) << "the page on the screen differs from the page painted off the "
                              "screen in "
                           << best << " pixels";
    }
}
