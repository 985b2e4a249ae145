// The mouse on a real X server (xvfb-run), driven with xdotool as a person drives it: a
// rectangle drawn with Ctrl+7, moved by two grid steps, copied with Ctrl held at the release,
// the steps undone and redone, the drawing saved, the program left by File > Exit and started
// again; then the page dragged with Space held. Screenshots are compared in the page area only.
// Needs xvfb-run, xwd, xwininfo and xdotool (scripts/deps); fails without them.

#include "support/scratch_folder.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kGridPixel = 0xC0C0C0;   // the solid grid lines
constexpr std::uint32_t kHandlePixel = 0x00FF00; // the selection handles' squares
constexpr std::uint32_t kDashPixel = 0x00C800;   // the dashes over a selected outline
constexpr std::uint32_t kBlackPixel = 0x000000;
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

// Where the pointer presses, in screen pixels of the 800 x 600 main window at (0, 0).
constexpr int kDrawFromX = 200;
constexpr int kDrawFromY = 200;
constexpr int kDrawToX = 400;
constexpr int kDrawToY = 264;
constexpr int kGrabX = 300; // inside the drawn rectangle
constexpr int kGrabY = 228;
constexpr int kCopyStepsX = 4; // the copy's offset in grid steps
constexpr int kCopyStepsY = 6;
constexpr int kPaperX = 700; // empty paper
constexpr int kPaperY = 500;
constexpr int kPanX = -40;
constexpr int kPanY = -30;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom inclusive

    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    Box Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    Box Shifted(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "[" << box.left << "," << box.top << " - " << box.right << "," << box.bottom
               << "]";
}

/// The page area of a screenshot: from the first to the last solid grid line each way (the
/// columns and rows holding nearly as many grid pixels as the fullest; a dotted line holds
/// half as many), and the distance between neighbouring lines.
struct PageArea {
    Box box;
    int period = 0;
    bool found = false;
};

PageArea FindPageArea(const CScreenImage& screen)
{
    std::vector<int> perColumn(static_cast<std::size_t>(screen.width));
    std::vector<int> perRow(static_cast<std::size_t>(screen.height));
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            if (screen.At(x, y) == kGridPixel) {
                ++perColumn[static_cast<std::size_t>(x)];
                ++perRow[static_cast<std::size_t>(y)];
            }
        }
    }
    const auto lines = [](const std::vector<int>& counts) {
        const int fullest = *std::max_element(counts.begin(), counts.end());
        std::vector<int> at;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (fullest >= 100 && counts[i] * 10 >= fullest * 8)
                at.push_back(static_cast<int>(i));
        }
        return at;
    };
    const std::vector<int> columns = lines(perColumn);
    const std::vector<int> rows = lines(perRow);
    PageArea area;
    if (columns.size() < 3 || rows.size() < 3)
        return area;
    area.box = {columns.front(), rows.front(), columns.back(), rows.back()};
    // Figures hide parts of some lines: the period is the smallest distance between two.
    area.period = 1 << 30;
    for (const std::vector<int>* found : {&columns, &rows}) {
        for (std::size_t i = 1; i < found->size(); ++i)
            area.period = std::min(area.period, (*found)[i] - (*found)[i - 1]);
    }
    area.found = area.period > 1;
    return area;
}

/// Whether a pixel lies within `reach` pixels of a handle square in either picture.
class HandleMask {
public:
    HandleMask(const CScreenImage& a, const CScreenImage& b, int reach)
        : m_Width(a.width), m_Marked(static_cast<std::size_t>(a.width) * a.height, false)
    {
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                if (a.At(x, y) != kHandlePixel && b.At(x, y) != kHandlePixel)
                    continue;
                for (int dy = -reach; dy <= reach; ++dy) {
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int mx = x + dx;
                        const int my = y + dy;
                        if (mx >= 0 && my >= 0 && mx < a.width && my < a.height)
                            m_Marked[static_cast<std::size_t>(my) * m_Width + mx] = true;
                    }
                }
            }
        }
    }
    bool operator()(int x, int y) const
    {
        return m_Marked[static_cast<std::size_t>(y) * m_Width + x];
    }

private:
    int m_Width;
    std::vector<bool> m_Marked;
};

/// The pixels of the area where the pictures differ, outside handle squares when asked.
struct Difference {
    long count = 0;
    Box box{1 << 30, 1 << 30, -1, -1};
};

Difference Compare(const CScreenImage& a, const CScreenImage& b, const Box& area, bool skipHandles)
{
    Difference difference;
    const HandleMask handles(a, b, skipHandles ? 1 : -1);
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            if (a.At(x, y) == b.At(x, y) || (skipHandles && handles(x, y)))
                continue;
            ++difference.count;
            difference.box.left = std::min(difference.box.left, x);
            difference.box.top = std::min(difference.box.top, y);
            difference.box.right = std::max(difference.box.right, x);
            difference.box.bottom = std::max(difference.box.bottom, y);
        }
    }
    return difference;
}

/// How many pixels of `region` in `a` differ from those of `region` shifted by (dx, dy) in `b`.
long CompareShifted(const CScreenImage& a, const Box& region, const CScreenImage& b, int dx, int dy)
{
    long count = 0;
    for (int y = region.top; y <= region.bottom; ++y) {
        for (int x = region.left; x <= region.right; ++x)
            count += a.At(x, y) != b.At(x + dx, y + dy) ? 1 : 0;
    }
    return count;
}

long CountPixel(const CScreenImage& screen, const Box& region, std::uint32_t pixel)
{
    long count = 0;
    for (int y = region.top; y <= region.bottom; ++y) {
        for (int x = region.left; x <= region.right; ++x)
            count += screen.At(x, y) == pixel ? 1 : 0;
    }
    return count;
}

bool IsOutlinePixel(std::uint32_t pixel)
{
    return pixel == kBlackPixel || pixel == kDashPixel || pixel == kHandlePixel;
}

/// The outline of the rectangle `corners` lies exactly on its edges: every pixel of each edge
/// is black (or a selection dash or handle), and two pixels off each edge, between the
/// handles, nothing of it is.
void ExpectOutlineAt(const CScreenImage& screen, const Box& corners, const char* what)
{
    SCOPED_TRACE(what);
    long onEdges = 0;
    long black = 0;
    long total = 0;
    for (int x = corners.left; x <= corners.right; ++x) {
        for (const int y : {corners.top, corners.bottom}) {
            onEdges += IsOutlinePixel(screen.At(x, y)) ? 1 : 0;
            black += screen.At(x, y) == kBlackPixel ? 1 : 0;
            ++total;
        }
    }
    for (int y = corners.top; y <= corners.bottom; ++y) {
        for (const int x : {corners.left, corners.right}) {
            onEdges += IsOutlinePixel(screen.At(x, y)) ? 1 : 0;
            black += screen.At(x, y) == kBlackPixel ? 1 : 0;
            ++total;
        }
    }
    EXPECT_EQ(onEdges, total) << "the outline is not on the edges of " << corners;
    EXPECT_GT(black * 3, total) << "the outline is not black";
    const int quarterX = corners.left + (corners.right - corners.left) / 4;
    const int quarterY = corners.top + (corners.bottom - corners.top) / 4;
    for (const int off : {-2, 2}) {
        EXPECT_FALSE(IsOutlinePixel(screen.At(quarterX, corners.top + off))) << off;
        EXPECT_FALSE(IsOutlinePixel(screen.At(quarterX, corners.bottom + off))) << off;
        EXPECT_FALSE(IsOutlinePixel(screen.At(corners.left + off, quarterY))) << off;
        EXPECT_FALSE(IsOutlinePixel(screen.At(corners.right + off, quarterY))) << off;
    }
    // Filled: no grid line shows through inside.
    EXPECT_EQ(CountPixel(screen, corners.Grown(-2), kGridPixel), 0) << "not filled";
}

/// The lattice point of the grid (lines every `step` pixels through `phase`) nearest to `at`.
int Snapped(int at, int phase, int step)
{
    const int offset = at - phase;
    const int down = offset >= 0 ? offset / step : -((-offset + step - 1) / step);
    const int below = phase + down * step;
    return at - below <= below + step - at ? below : below + step;
}

/// The shell commands of one session: the program started on the drawing and driven.
std::string SessionScript(const CScratchFolder& folder, const CScreenProgram& program,
                          double slowness)
{
    std::ostringstream script;
    const auto pause = [&](double seconds) { return std::to_string(seconds * slowness); };
    script << "out='" << folder.GetPath() << "'\n"
           << "start() {\n"
           << program.StartLines(3 * slowness) << "}\n"
           << "shot() {\n"
           << "  xdotool mousemove 900 700\n"
           << "  sleep " << pause(1) << "\n"
           << "  xwd -root -silent -out \"$out/$1.xwd\"\n"
           << "}\n"
           // drag X Y DX DY [ctrl]: pressed at (X, Y), moved in eight steps, released at
           // (X + DX, Y + DY), with Ctrl going down before the release when asked.
           << "drag() {\n"
           << "  xdotool mousemove $1 $2; sleep " << pause(0.2) << "\n"
           << "  xdotool mousedown 1\n"
           << "  for s in 1 2 3 4 5 6 7 8; do xdotool mousemove $(($1 + $3 * s / 8)) "
              "$(($2 + $4 * s / 8)); sleep "
           << pause(0.05) << "; done\n"
           << "  if [ -n \"${5:-}\" ]; then xdotool keydown ctrl; sleep " << pause(0.2) << "; fi\n"
           << "  xdotool mouseup 1\n"
           << "  if [ -n \"${5:-}\" ]; then sleep " << pause(0.1) << "; xdotool keyup ctrl; fi\n"
           << "}\n"
           << "key() { xdotool key $1; sleep " << pause(0.5) << "; }\n"
           << "start\n"
           << "shot start\n"
           << "key ctrl+7\n"
           << "drag " << kDrawFromX << " " << kDrawFromY << " " << kDrawToX - kDrawFromX << " "
           << kDrawToY - kDrawFromY << "\n"
           << "shot drawn\n"
           << "key ctrl+1\n"
           << "drag " << kGrabX << " " << kGrabY << " $1 $1\n"
           << "shot moved\n"
           << "drag $((" << kGrabX << " + $1)) $((" << kGrabY << " + $1)) $2 $3 ctrl\n"
           << "shot copied\n"
           << "key ctrl+z; shot undone1\n"
           << "key ctrl+z; shot undone2\n"
           << "key ctrl+y; shot redone1\n"
           << "key ctrl+y; shot redone2\n"
           << "xdotool mousemove " << kPaperX << " " << kPaperY << " click 1\n"
           << "shot saved\n"
           << "key ctrl+s\n"
           << "sleep " << pause(1) << "\n"
           << "key alt+f; key x\n"
           << "for i in $(seq " << static_cast<int>(150 * slowness)
           << "); do kill -0 $program 2>/dev/null || break; sleep 0.1; done\n"
           << "if kill -0 $program 2>/dev/null; then echo running > \"$out/exit.txt\"; kill "
              "$program; fi\n"
           << "wait $program\n"
           << "start\n"
           << "shot reopened\n"
           << "key ctrl+KP_Add\n"
           << "shot zoomed\n"
           << "xdotool mousemove 400 350 keydown space; sleep " << pause(0.3) << "\n"
           << "drag 400 350 " << kPanX << " " << kPanY << "\n"
           << "sleep " << pause(0.2) << "; xdotool keyup space\n"
           << "shot panned\n"
           << "kill $program\n"
           << "wait $program\n"
           << "exit 0\n";
    return script.str();
}

} // namespace

TEST(MouseScreen, ARectangleDrawnMovedCopiedUndoneSavedAndReopenedAndThePageDraggedWithSpace)
{
    RequireXdotool();
    const CScratchFolder folder;
    CScreenProgram program(folder.GetPath());
    program.WriteDrawing("plan.sgd");
    const std::string original = folder.ReadFile("plan.sgd");

    std::map<std::string, CScreenImage> shots;
    PageArea area;
    bool complete = false;
    // A loaded machine may take a while to paint: the session is repeated, slower.
    for (const double slowness : {1.0, 2.5, 4.0}) {
        folder.WriteFile("plan.sgd", original);
        std::filesystem::remove(folder.File("exit.txt"));
        // The grid step at 100% is 20 pixels (5 mm at 0.4 pixels per 0.1 mm).
        const int step = 20;
        folder.WriteFile("session.sh", SessionScript(folder, program, slowness));
        const std::string command = XvfbCommand(
            "sh '" + folder.File("session.sh") + "' " + std::to_string(2 * step) + " " +
            std::to_string(kCopyStepsX * step) + " " + std::to_string(kCopyStepsY * step));
        ASSERT_EQ(std::system(command.c_str()), 0) << "the session under xvfb-run failed";
        shots.clear();
        complete = true;
        for (const char* name : {"start", "drawn", "moved", "copied", "undone1", "undone2",
                                 "redone1", "redone2", "saved", "reopened", "zoomed", "panned"})
            complete = ReadXwd(folder.File(std::string(name) + ".xwd"), shots[name]) && complete;
        if (!complete)
            continue;
        area = FindPageArea(shots["start"]);
        if (area.found && Compare(shots["start"], shots["drawn"], area.box, false).count > 0 &&
            Compare(shots["reopened"], shots["zoomed"], area.box, false).count > 0 &&
            !std::filesystem::exists(folder.File("exit.txt")))
            break;
    }
    ASSERT_TRUE(complete) << "a screenshot is missing";
    ASSERT_TRUE(area.found) << "no grid on the first screenshot";
    EXPECT_FALSE(std::filesystem::exists(folder.File("exit.txt"))) << "File > Exit left it running";
    const Box page = area.box;
    const int step = area.period / 2; // a dotted line halves each solid period
    ASSERT_EQ(step, 20) << "unexpected grid at 100%";
    ASSERT_TRUE(page.Holds(kDrawFromX, kDrawFromY) && page.Holds(kPaperX, kPaperY) &&
                page.Holds(kGrabX + kCopyStepsX * step, kGrabY + kCopyStepsY * step))
        << "the presses fall outside the page area " << page;

    // Drawn: the rectangle's corners are the grid points nearest the press and the release;
    // nothing else on the page changed.
    const Box drawn{Snapped(kDrawFromX, page.left, step), Snapped(kDrawFromY, page.top, step),
                    Snapped(kDrawToX, page.left, step), Snapped(kDrawToY, page.top, step)};
    const Box reach = drawn.Grown(5); // the handles stand out of the outline
    const Difference drawing1 = Compare(shots["start"], shots["drawn"], page, false);
    ASSERT_GT(drawing1.count, 0) << "nothing was drawn";
    EXPECT_TRUE(reach.Holds(drawing1.box.left, drawing1.box.top) &&
                reach.Holds(drawing1.box.right, drawing1.box.bottom))
        << "changed " << drawing1.box << ", the rectangle is " << drawn;
    ExpectOutlineAt(shots["drawn"], drawn, "drawn");
    EXPECT_GT(CountPixel(shots["drawn"], reach, kHandlePixel), 0) << "not selected";

    // Moved by two grid steps: the same picture, shifted by exactly that.
    const int move = 2 * step;
    const Box moved = drawn.Shifted(move, move);
    EXPECT_EQ(CompareShifted(shots["drawn"], reach, shots["moved"], move, move), 0);
    const Difference moving = Compare(shots["drawn"], shots["moved"], page, false);
    EXPECT_TRUE(moving.box.left >= reach.left && moving.box.top >= reach.top &&
                moving.box.right <= moved.Grown(5).right &&
                moving.box.bottom <= moved.Grown(5).bottom)
        << "changed " << moving.box;
    ExpectOutlineAt(shots["moved"], moved, "moved");

    // Copied with Ctrl at the release: the moved one stays, unselected; the copy is selected.
    const Box copy = moved.Shifted(kCopyStepsX * step, kCopyStepsY * step);
    EXPECT_EQ(CompareShifted(shots["moved"], moved.Grown(5), shots["copied"], kCopyStepsX * step,
                             kCopyStepsY * step),
              0);
    ExpectOutlineAt(shots["copied"], moved, "the original after the copy");
    ExpectOutlineAt(shots["copied"], copy, "the copy");
    EXPECT_EQ(CountPixel(shots["copied"], moved.Grown(5), kHandlePixel), 0)
        << "the original stayed selected";

    // Undo twice and redo twice: each state as it was shown before.
    const struct {
        const char* shown;
        const char* earlier;
    } states[] = {
        {"undone1", "moved"}, {"undone2", "drawn"}, {"redone1", "moved"}, {"redone2", "copied"}};
    for (const auto& state : states) {
        const Difference difference = Compare(shots[state.shown], shots[state.earlier], page, true);
        EXPECT_EQ(difference.count, 0)
            << state.shown << " differs from " << state.earlier << " in " << difference.box;
    }

    // Deselected, saved, left by File > Exit and opened again: the same page.
    EXPECT_EQ(CountPixel(shots["saved"], page, kHandlePixel), 0);
    ExpectOutlineAt(shots["saved"], moved, "saved");
    ExpectOutlineAt(shots["saved"], copy, "saved copy");
    const Difference reopened = Compare(shots["saved"], shots["reopened"], page, false);
    EXPECT_EQ(reopened.count, 0) << "the reopened page differs in " << reopened.box;

    // Space held: the page follows the pointer by exactly its move where both show it.
    const PageArea zoomed = FindPageArea(shots["zoomed"]);
    ASSERT_TRUE(zoomed.found) << "no grid after zooming in";
    EXPECT_GT(Compare(shots["reopened"], shots["zoomed"], page, false).count, 0)
        << "Ctrl with the keypad's + did not zoom in";
    const Box both{zoomed.box.left, zoomed.box.top, zoomed.box.right + kPanX,
                   zoomed.box.bottom + kPanY};
    EXPECT_GT(Compare(shots["zoomed"], shots["panned"], zoomed.box, false).count, 0)
        << "the page did not move";
    EXPECT_EQ(CompareShifted(shots["panned"], both, shots["zoomed"], -kPanX, -kPanY), 0);
}
