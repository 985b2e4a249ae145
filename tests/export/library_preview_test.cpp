// The picture of a library item: the figure in a 20-pixel square over the item frame.

#include "export/export_fixture.h"
#include "export/library_preview.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// The box of the pixels where the picture differs from the frame: left, top, right, bottom
/// (exclusive); all -1 when none differs.
std::array<int, 4> ChangedBox(const BitmapPicture& picture, const BitmapPicture& frame)
{
    // A left side of -1 marks an empty box; a real x is never negative, so the sentinel can't be
    // mistaken for a found pixel.
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The frame is read at the picture's own coordinates, so both must have the same size;
            // the test asserts 29 x 29 for each before it calls this.
            if (picture.At(x, y) == frame.At(x, y))
                continue;
            // The first differing pixel has to seed all four sides, because std::min against the
            // -1 sentinel would keep left and top at -1.
            if (box[0] < 0) {
                box = {x, y, x + 1, y + 1};
                continue;
            }
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                   std::max(box[3], y + 1)};
        }
    }
    return box;
}

TEST(LibraryPreviewTest, TheFigureFillsItsSquareInProportionOverTheFrame)
{
    struct Case {
        const char* what;
        double width;
        double height;
        std::array<int, 4> box; // left, top, right, bottom
    };
    // For 200 x 100 the longer side becomes 20 pixels and the height 10. The 10 rows left over are
    // halved, so the box starts at 4 + 5 = 9 and ends at 19. With no width the column stands at 4
    // + 10 = 14 and is one pixel wide.
    const Case cases[] = {
        {"wide: 20 x 10, five pixels lower", 200, 100, {4, 9, 24, 19}},
        {"tall: 10 x 20, five pixels to the right", 100, 200, {9, 4, 19, 24}},
        {"square", 100, 100, {4, 4, 24, 24}},
        {"no width: one column in the middle", 0, 100, {14, 4, 15, 24}},
        {"no height: one row in the middle", 100, 0, {4, 14, 24, 15}},
    };
    CBitmap frameBitmap;
    ASSERT_TRUE(frameBitmap.LoadBitmap(IDB_LIBRARY_ITEM_FRAME));
    const BitmapPicture frame = ReadPicture(frameBitmap);
    ASSERT_EQ(frame.width, 29);
    ASSERT_EQ(frame.height, 29);
    for (const Case& c : cases) {
        ExportWindow window;
        CProbeGeometryFigure& figure =
            window.AddRectangle({50, 50}, {c.width, c.height}, display_colors::kRed);
        // Read before rendering, so the last check can tell that the preview leaves the drawing's
        // scale as it was.
        const double scale = window.document.GetDrawing().GetScaleFactor();
        std::unique_ptr<CBitmap> bitmap = window.document.RenderLibraryPreview(&figure);
        ASSERT_TRUE(bitmap) << c.what;
        const BitmapPicture picture = ReadPicture(*bitmap);
        ASSERT_EQ(picture.width, 29) << c.what;
        ASSERT_EQ(picture.height, 29) << c.what;
        const std::array<int, 4> box = ChangedBox(picture, frame);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1) << c.what << " side " << i;
        EXPECT_EQ(figure.GetContext(), &window.Context()) << c.what;
        EXPECT_DOUBLE_EQ(window.document.GetDrawing().GetScaleFactor(), scale) << c.what;
    }
}

} // namespace
