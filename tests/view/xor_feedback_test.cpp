// The inverted drag feedback leaves nothing behind: drags played through the view's mouse
// handlers (press, tracked moves, release) show their outlines while they last, and after the
// release the window image equals a full repaint of the view, for moves, rubber bands and the
// boxes of new figures, also when the pointer comes back onto the press point.

#include "platform/framework/wnd.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FeedbackWindow : DisplayWindow {
    FeedbackWindow() : DisplayWindow(400, 300, 2000, 1500)
    {
        AddRectangle({100, 100}, {200, 100}, display_colors::kBlue);
        AddRectangle({600, 400}, {100, 100}, display_colors::kRed);
        view.m_dRulerStepX = 10.0; // laid out
        Paint();
    }

    CPoint Device(CDPoint page)
    {
        const POINT point = Context().DocToDevicePoint(page);
        return CPoint(point.x, point.y);
    }
};

/// The number of pixels that differ and the first of them.
struct PixelDifference {
    long count = 0;
    int x = -1;
    int y = -1;
};

PixelDifference Differ(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int width)
{
    PixelDifference difference;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i])
            continue;
        if (difference.count++ == 0) {
            difference.x = static_cast<int>(i) % width;
            difference.y = static_cast<int>(i) / width;
        }
    }
    return difference;
}

} // namespace

TEST(XorFeedback, EveryDragLeavesTheWindowAsAFullRepaintShowsIt)
{
    struct Case {
        const char* name;
        int tool;
        CDPoint press;
        std::vector<CDPoint> moves; // the last is the release point
        int shownAction;            // the drag state while the feedback shows
    };
    const Case cases[] = {
        {"move outline", ToolSelect, {200, 150}, {{260, 190}, {330, 240}, {420, 250}}, DragMove},
        {"move outline back onto the press point",
         ToolSelect,
         {200, 150},
         {{300, 250}, {450, 300}, {200, 150}},
         DragMove},
        {"move outline with a Shift axis change",
         ToolSelect,
         {200, 150},
         {{400, 170}, {210, 400}, {220, 420}},
         DragMove},
        {"rubber band around a figure",
         ToolSelect,
         {550, 350},
         {{650, 450}, {760, 560}, {750, 550}},
         DragRubberBand},
        {"rubber band over empty paper and back",
         ToolSelect,
         {800, 600},
         {{900, 700}, {850, 640}, {800, 600}},
         DragRubberBand},
        {"rectangle box",
         ToolRectangle,
         {300, 500},
         {{350, 540}, {420, 600}, {500, 650}},
         DragRectangle},
        {"rectangle box back onto the press point",
         ToolRectangle,
         {300, 500},
         {{400, 600}, {350, 560}, {300, 500}},
         DragRectangle},
        {"ellipse box", ToolEllipse, {800, 150}, {{850, 200}, {900, 260}, {950, 300}}, DragEllipse},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FeedbackWindow window;
        RECT client;
        window.view.GetClientRect(&client);
        window.Context().SetToolCode(test.tool);
        const std::vector<COLORREF> before = window.Pixels();
        const bool shift = std::string(test.name).find("Shift") != std::string::npos;
        if (shift)
            RecordKeyState(VK_SHIFT, true);
        const UINT held = MK_LBUTTON | (shift ? MK_SHIFT : 0);
        window.view.OnLButtonDown(held, window.Device(test.press));
        for (std::size_t i = 0; i < test.moves.size(); ++i) {
            window.view.OnMouseMove(held, window.Device(test.moves[i]));
            if (i == 0) {
                EXPECT_EQ(window.Context().GetDragAction(), test.shownAction);
                EXPECT_GT(Differ(before, window.Pixels(), client.right).count, 0)
                    << "no feedback shows";
            }
        }
        window.view.OnLButtonUp(shift ? MK_SHIFT : 0, window.Device(test.moves.back()));
        if (shift)
            RecordKeyState(VK_SHIFT, false);
        EXPECT_EQ(window.Context().GetDragAction(), DragNone);
        window.view.UpdateWindow();
        const std::vector<COLORREF> shown = window.Pixels();
        window.Paint();
        const PixelDifference left = Differ(shown, window.Pixels(), client.right);
        EXPECT_EQ(left.count, 0) << "first at " << left.x << "," << left.y;
    }
}
