// The picture a resting move shows holds exactly the pixels that the moved figures give when a
// plain view draws them where the move puts them.

#include "interaction/drag_window_fixture.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Placed {
    CDPoint at;
    CDPoint size;
    BYTE color;
};

const Placed kFigures[] = {
    {{100, 100}, {200, 100}, display_colors::kRed},
    {{400, 250}, {100, 100}, display_colors::kBlue},
    {{250, 150}, {100, 150}, display_colors::kGreen},
};

} // namespace

// Figures moved by a drag: the picture made when the pointer rests, put where the preview shows
// it, equals a plain view's drawing of the figures moved by the drag.
TEST(DragImagePixels, PictureEqualsTheFiguresDrawnMovedInAPlainView)
{
    const CDPoint step(50, 40);

    DragWindow dragging;
    std::vector<CFigure*> moved;
    for (const Placed& p : kFigures) {
        moved.push_back(&dragging.AddRectangle(p.at, p.size, p.color));
        dragging.view.SelectFigure(moved.back(), TRUE);
    }
    const CDPoint press(150, 150);
    dragging.Press(press, PressFigure, ToolSelect);
    dragging.view.m_pPressedFigure = moved.front();
    dragging.MoveTo(CDPoint(press.x + step.x / 2, press.y + step.y / 2));
    dragging.MoveTo(CDPoint(press.x + step.x, press.y + step.y));
    ASSERT_EQ(dragging.Context().GetDragAction(), DragMove);
    ASSERT_TRUE(dragging.view.m_pDragImage || dragging.view.RenderDragImage());
    const int cx = dragging.view.m_cxDragImage;
    const int cy = dragging.view.m_cyDragImage;
    std::vector<DWORD> image(static_cast<std::size_t>(cx) * cy);
    ASSERT_EQ(dragging.view.m_pDragImage->GetBitmapBits(static_cast<LONG>(image.size() * 4),
                                                        image.data()),
              static_cast<LONG>(image.size() * 4));
    // Where the preview puts the picture: its origin moved by the drag on the device.
    const POINT pressed = dragging.Context().DocToDevicePoint(press);
    const POINT current = dragging.Context().DocToDevicePoint(dragging.view.m_ptCurrent);
    const POINT origin = dragging.Context().DocToDevicePoint(dragging.view.m_ptDragImageOrigin);
    const POINT corner{origin.x + current.x - pressed.x, origin.y + current.y - pressed.y};
    dragging.Release(dragging.view.m_ptCurrent);

    // The same figures, moved, in a plain view of the same size and zoom.
    DragWindow plain;
    for (const Placed& p : kFigures)
        plain.AddRectangle(CDPoint(p.at.x + step.x, p.at.y + step.y), p.size, p.color);
    plain.Paint();
    const std::vector<COLORREF> picture = plain.Picture()->GetPixels();
    RECT client;
    plain.view.GetClientRect(&client);
    ASSERT_GE(corner.x, 0);
    ASSERT_GE(corner.y, 0);
    ASSERT_LE(corner.x + cx, client.right);
    ASSERT_LE(corner.y + cy, client.bottom);

    int differing = 0;
    int coloured = 0;
    for (int y = 0; y < cy; ++y) {
        for (int x = 0; x < cx; ++x) {
            const COLORREF want =
                picture[static_cast<std::size_t>(corner.y + y) * client.right + corner.x + x];
            const COLORREF got =
                PixelToColorRef(image[static_cast<std::size_t>(y) * cx + x] & 0x00FFFFFF);
            if (want != RGB(255, 255, 255))
                ++coloured;
            if (got != want && ++differing <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << got
                              << " instead of " << want;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, cx * cy / 4); // the figures are in the picture, not just paper
}
