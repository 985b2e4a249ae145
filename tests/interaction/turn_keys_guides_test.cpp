// The repaint of each step of a keyboard turn draws no guides; the drawing still shows them
// afterwards.

#include "figures/guide_figure.h"
#include "interaction/keys_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using keys_test::HeldKey;

namespace {

/// The pixels of the guide's colour on a device row between two columns.
int GuidePixels(KeyWindow& window, int row, int from, int to)
{
    const std::vector<COLORREF> pixels = window.Picture()->GetPixels();
    RECT client;
    window.view.GetClientRect(&client);
    int count = 0;
    for (int x = from; x < to; ++x)
        if (pixels[static_cast<std::size_t>(row) * client.right + x] == CGuideFigure::kGuideColor)
            ++count;
    return count;
}

} // namespace

TEST(TurnKeysGuides, KeyboardTurnRepaintsWithoutGuides)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({400, 400}, {200, 100}, display_colors::kYellow);
    box.SetFillPattern(0); // the guide would show through the box
    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 450), TRUE);
    CFigure* g = guide.get();
    window.Root().AddChild(std::move(guide));
    g->SetContext(&window.Context());
    g->SetTrackMode(-1);
    g->UpdateBounds();
    window.document.GetDrawing().SetShowGuides(TRUE);
    window.Paint();

    const POINT left = window.Context().DocToDevicePoint(CDPoint(420, 450));
    const POINT right = window.Context().DocToDevicePoint(CDPoint(580, 450));
    RECT client;
    window.view.GetClientRect(&client);
    ASSERT_GT(left.x, 0);
    ASSERT_LT(right.x, client.right);
    ASSERT_GT(left.y, 0);
    ASSERT_LT(left.y, client.bottom);
    // The guide crosses the box before the turn (a dotted line).
    const int shown = GuidePixels(window, left.y, left.x, right.x);
    ASSERT_GE(shown, (right.x - left.x) / 4);

    window.Select({&box});
    {
        HeldKey ctrl(VK_CONTROL);
        for (int i = 0; i < 3; ++i) {
            window.Down(VK_RIGHT, i > 0);
            EXPECT_EQ(GuidePixels(window, left.y, left.x, right.x), 0) << "step " << i;
            EXPECT_TRUE(window.document.GetDrawing().GetShowGuides()) << "step " << i;
        }
        window.Up(VK_RIGHT);
    }
    window.Paint();
    EXPECT_EQ(GuidePixels(window, left.y, left.x, right.x), shown);
}
