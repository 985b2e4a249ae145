// Rendering a page, its figures or the selection into a picture: sizes, areas, what is drawn
// and in which order, the preview at a bit count.

#include "export/export_fixture.h"
#include "figures/guide_figure.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using display_colors::kGreen;

// Pixels here hold red in the high byte, so a blue of 200 is 0x0000C8. A COLORREF holds red in the
// low byte, so its value cannot be compared with these directly unless red and blue are equal.
const DWORD kWhite = 0xFFFFFF;
const DWORD kRed = 0xDC0000;
const DWORD kBlue = 0x0000C8;
const DWORD kGreenPixel = 0x00A000;

// The window comes with a red rectangle at the top left of the page and a blue one at the bottom
// right. Each test gets its own, so figures it adds or selects do not reach the next.
class RenderToDibTest : public ::testing::Test {
protected:
    ExportWindow m_Window;
};

TEST_F(RenderToDibTest, TheSizeFollowsTheZoomWithOnePixelAddedOrIsTheFixedSize)
{
    // With a zoom, each side is its length times the zoom plus one: 100 * 2 + 1 = 201 and 50 * 2 +
    // 1 = 101. A fixed size is taken as it is, and a request made without one is expected to give
    // 200 by 200.
    struct Case {
        int range;
        int useZoom;
        double zoom;
        int expectedWidth;
        int expectedHeight;
    };
    // The page is 100 x 50 pixels at 100 %; the two rectangles span all of it.
    const Case cases[] = {
        {ExportRangePage, 1, 1.0, 101, 51},
        {ExportRangePage, 1, 2.0, 201, 101},
        {ExportRangeFigures, 1, 1.0, 101, 51},
        {ExportRangePage, 0, 1.0, 200, 200},
        {ExportRangeFigures, 0, 1.0, 200, 200},
    };
    for (const Case& c : cases) {
        ImageExportRequest request = m_Window.Request(c.range, c.useZoom);
        request.m_Zoom = c.zoom;
        std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(request, nullptr);
        ASSERT_TRUE(bitmap) << c.range << " " << c.useZoom;
        const BitmapPicture picture = ReadPicture(*bitmap);
        EXPECT_EQ(picture.width, c.expectedWidth) << c.range << " " << c.useZoom << " " << c.zoom;
        EXPECT_EQ(picture.height, c.expectedHeight) << c.range << " " << c.useZoom << " " << c.zoom;
    }
}

TEST_F(RenderToDibTest, AFixedSizeStretchesTheWidePageOntoTheSquare)
{
    // Across, 100 page pixels become 200, a factor of 2; down, 50 become 200, a factor of 4. The
    // red rectangle of 20 by 10 therefore fills a square of 40 by 40.
    ImageExportRequest request = m_Window.Request(ExportRangePage, 0, 200, 200);
    std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(request, nullptr);
    ASSERT_TRUE(bitmap);
    const BitmapPicture picture = ReadPicture(*bitmap);
    // The red rectangle is the page's top-left fifth across and fifth down; the blue one
    // the bottom-right fifth.
    EXPECT_EQ(picture.At(10, 10), kRed);
    EXPECT_EQ(picture.At(30, 30), kRed);
    EXPECT_EQ(picture.At(30, 50), kWhite); // below a red of 10 of 50 rows: 40 of 200
    EXPECT_EQ(picture.At(190, 190), kBlue);
    EXPECT_EQ(picture.At(170, 170), kBlue);
    EXPECT_EQ(picture.At(100, 100), kWhite);
    // RenderToDib leaves the scale it used in the request. Here it is 2 across and 4 down, so the
    // quotient is 0.5, with a little room for rounding.
    EXPECT_NEAR(request.m_DocToDeviceX / request.m_DocToDeviceY, 0.5, 0.01);
}

TEST_F(RenderToDibTest, TheAreaOriginIsThePageCornerOrTheBoundsMinimum)
{
    // The request is also an output: RenderToDib stores in it the document point that falls on the
    // picture's top-left corner.
    ImageExportRequest page = m_Window.Request(ExportRangePage, 1);
    ASSERT_TRUE(m_Window.document.RenderToDib(page, nullptr));
    EXPECT_DOUBLE_EQ(page.m_AreaOrigin.x, 0.0);
    EXPECT_DOUBLE_EQ(page.m_AreaOrigin.y, 0.0);

    m_Window.view.SelectFigure(m_Window.m_pBlue);
    ImageExportRequest selection = m_Window.Request(ExportRangeSelection, 1);
    std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(selection, nullptr);
    ASSERT_TRUE(bitmap);
    EXPECT_NEAR(selection.m_AreaOrigin.x, m_Window.m_pBlue->GetBoundsMin().x, 1e-9);
    EXPECT_NEAR(selection.m_AreaOrigin.y, m_Window.m_pBlue->GetBoundsMin().y, 1e-9);
    // Blue does not start at the page corner, so an origin left at 0 cannot pass for the right
    // one.
    EXPECT_GT(selection.m_AreaOrigin.x, 0.0);
    // Only the blue rectangle, at the picture's corner.
    const BitmapPicture picture = ReadPicture(*bitmap);
    // Two pixels in from the corner, clear of the rectangle's edge.
    EXPECT_EQ(picture.At(2, 2), kBlue);
    EXPECT_FALSE(picture.Colors().contains(kRed));
}

TEST_F(RenderToDibTest, AnEmptySelectionGivesTheBackgroundOnly)
{
    struct Case {
        int useZoom;
        int expectedWidth;
        int expectedHeight;
    };
    // An empty selection has no extent, so with a zoom only the added pixel is left, 1 by 1. A
    // fixed size does not depend on the extent and stays 200 by 200.
    for (const Case& c : {Case{0, 200, 200}, Case{1, 1, 1}}) {
        ImageExportRequest request = m_Window.Request(ExportRangeSelection, c.useZoom);
        // A colour other than white, so the test sees that the request's own background was used.
        request.m_Background = RGB(0, 160, 0);
        std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(request, nullptr);
        ASSERT_TRUE(bitmap) << c.useZoom;
        const BitmapPicture picture = ReadPicture(*bitmap);
        EXPECT_EQ(picture.width, c.expectedWidth);
        EXPECT_EQ(picture.height, c.expectedHeight);
        // One colour in the whole set means that no figure was drawn.
        EXPECT_EQ(picture.Colors(), std::set<DWORD>{kGreenPixel}) << c.useZoom;
    }
}

TEST_F(RenderToDibTest, SelectedFiguresAreDrawnInPageOrderNotSelectionOrder)
{
    // A green rectangle added last lies over the red one; selecting it first must not put the
    // red one on top.
    CProbeGeometryFigure& green =
        m_Window.AddRectangle({ExportWindow::Units(10), ExportWindow::Units(5)},
                              {ExportWindow::Units(20), ExportWindow::Units(10)}, kGreen);
    m_Window.view.SelectFigure(&green);
    m_Window.view.SelectFigure(m_Window.m_pRed);
    ImageExportRequest request = m_Window.Request(ExportRangeSelection, 1);
    std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(request, nullptr);
    ASSERT_TRUE(bitmap);
    const BitmapPicture picture = ReadPicture(*bitmap);
    // The second pair given to AddRectangle is a size: green runs from 10 to 30 across and from 5
    // to 15 down. Together with red, from 0 to 20, the selection is 30 wide, and one pixel is
    // added.
    EXPECT_EQ(picture.width, 31);
    // Red and green share columns 10 to 20 and rows 5 to 10, so the colour here tells which was
    // drawn last.
    EXPECT_EQ(picture.At(15, 7), kGreenPixel); // where both lie
    EXPECT_EQ(picture.At(3, 3), kRed);
    EXPECT_FALSE(picture.Colors().contains(kBlue));
}

TEST_F(RenderToDibTest, EveryFigureHasItsOwnContextBackAfterTheRendering)
{
    CDrawContext* before = m_Window.m_pRed->GetContext();
    // The premise of the test: the figures start with the window's context, so finding it again
    // afterwards means something.
    ASSERT_EQ(before, &m_Window.Context());
    for (int range : {ExportRangePage, ExportRangeFigures, ExportRangeSelection}) {
        // Only the selection range needs a selected figure; without one it would have nothing to
        // draw and the check would prove little.
        m_Window.view.SelectFigure(m_Window.m_pRed);
        ImageExportRequest request = m_Window.Request(range, 1);
        ASSERT_TRUE(m_Window.document.RenderToDib(request, nullptr)) << range;
        EXPECT_EQ(m_Window.m_pRed->GetContext(), before) << range;
        // Blue is not selected, yet its context and the root's must be unchanged in each range
        // too.
        EXPECT_EQ(m_Window.m_pBlue->GetContext(), before) << range;
        EXPECT_EQ(m_Window.Root().GetContext(), before) << range;
    }
}

TEST_F(RenderToDibTest, GuidesAreNeverDrawnInFiguresOrSelectionMode)
{
    CGroupFigure& root = m_Window.Root();
    auto guide = std::make_unique<CGuideFigure>(
        &root, CDPoint(0, ExportWindow::Units(5)), TRUE);
    // Taken before the move, because AddChild receives the ownership and guide is null afterwards.
    CGuideFigure* added = guide.get();
    root.AddChild(std::move(guide));
    added->SetContext(&m_Window.Context());
    m_Window.view.SelectFigure(m_Window.m_pRed);
    // The guide is selected as well, so in the selection range it is left out for being a guide
    // and not for being unselected.
    m_Window.view.SelectFigure(added);
    const DWORD guideColor = Rgb(CGuideFigure::kGuideColor);
    for (int range : {ExportRangeFigures, ExportRangeSelection}) {
        ImageExportRequest request = m_Window.Request(range, 1);
        std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(request, nullptr);
        ASSERT_TRUE(bitmap) << range;
        EXPECT_FALSE(ReadPicture(*bitmap).Colors().contains(guideColor)) << range;
    }
}

TEST_F(RenderToDibTest, ARequestItCannotDrawGivesNoBitmap)
{
    struct Case {
        const char* what;
        int range;
        int useZoom;
        double zoom;
        int width;
    };
    // The height is 512 in every case. The wide fixed size is 2^20 * 2^9 = 2^29 pixels, twice the
    // limit, while zoom 1000 would make 100001 by 50001. The width of 200 in the first three is
    // harmless, so they fail for their range or zoom alone.
    const Case cases[] = {
        {"range below 0", -1, 1, 1.0, 200},
        {"range above 2", 3, 1, 1.0, 200},
        {"zoom beyond 2^28 pixels", ExportRangePage, 1, 1000.0, 200},
        {"fixed size beyond 2^28 pixels", ExportRangePage, 0, 1.0, 1 << 20},
        {"fixed size of no pixels", ExportRangePage, 0, 1.0, 0},
    };
    for (const Case& c : cases) {
        ImageExportRequest request = m_Window.Request(c.range, c.useZoom, c.width, 1 << 9);
        request.m_Zoom = c.zoom;
        EXPECT_FALSE(m_Window.document.RenderToDib(request, nullptr)) << c.what;
    }
    ImageExportRequest noPage = m_Window.Request(ExportRangePage, 1);
    // The rest of the request is valid, so the null page by itself must be what stops the
    // rendering.
    noPage.m_Page = nullptr;
    EXPECT_FALSE(m_Window.document.RenderToDib(noPage, nullptr));
}

TEST_F(RenderToDibTest, ASectionHoldsTheSamePixelsBottomUp)
{
    // The same request serves both calls, so the only difference is the second argument, which
    // asks for a section and receives its size and bits.
    ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
    const BitmapPicture screen = ReadPicture(*m_Window.document.RenderToDib(request, nullptr));
    DibSectionInfo info;
    std::unique_ptr<CBitmap> section = m_Window.document.RenderToDib(request, &info);
    ASSERT_TRUE(section);
    // These are ASSERT because the loop reads through the pointer and uses both sizes as its
    // bounds.
    ASSERT_NE(info.m_pBits, nullptr);
    ASSERT_EQ(info.m_Width, screen.width);
    ASSERT_EQ(info.m_Height, screen.height);
    // The memory belongs to the section, so section must stay alive for as long as bits is read.
    const auto* bits = static_cast<const DWORD*>(info.m_pBits);
    for (int y = 0; y < info.m_Height; ++y) {
        for (int x = 0; x < info.m_Width; ++x) {
            // The last row of the picture is stored first: with a height of 51, row 0 is found in
            // stored row 50 and row 50 in stored row 0. At four bytes a pixel the rows need no
            // padding, so the width alone is the step. The mask drops the top byte, which is no
            // part of the colour.
            const DWORD pixel =
                bits[static_cast<std::size_t>(info.m_Height - 1 - y) * info.m_Width + x] &
                0xFFFFFF;
            // Stops at the first difference instead of reporting up to 101 * 51 of them.
            ASSERT_EQ(pixel, screen.At(x, y)) << x << "," << y;
        }
    }
}

/// The view's answer to the picture options dialog's registered preview request.
std::unique_ptr<CBitmap> AskPreview(CSchematView& view, const ImageExportRequest* request)
{
    // The bitmap's address comes back as the message result and the caller becomes its owner.
    // SendMessage returns only when the view has answered, so the request may be a local of the
    // caller.
    return std::unique_ptr<CBitmap>(reinterpret_cast<CBitmap*>(
        view.SendMessage(CSchematView::GetImageExportPreviewMessage(), 0,
                         reinterpret_cast<LPARAM>(request))));
}

TEST_F(RenderToDibTest, ThePreviewShowsTheColoursOfTheBitCount)
{
    // A preview request without data is answered with no bitmap.
    EXPECT_FALSE(AskPreview(m_Window.view, nullptr));
    ImageExportRequest asRendered = m_Window.Request(ExportRangePage, 1);
    asRendered.m_Zoom = 3.0;
    std::unique_ptr<CBitmap> rendered = m_Window.document.RenderToDib(asRendered, nullptr);
    ASSERT_TRUE(rendered);
    const BitmapPicture full = ReadPicture(*rendered);
    // The limit is two to the power of the bit count: 2, 16 and 256. For a bit count of 0 it is
    // not used, as that case leaves the loop body before the colours are counted.
    struct Case {
        std::int16_t bitCount;
        std::size_t mostColors;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{4, 16}, Case{8, 256}}) {
        ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
        request.m_BitCount = c.bitCount;
        request.m_Zoom = 3.0;
        std::unique_ptr<CBitmap> preview = AskPreview(m_Window.view, &request);
        ASSERT_TRUE(preview) << c.bitCount;
        const BitmapPicture picture = ReadPicture(*preview);
        // Reducing the colours must not change the size, which is 301 by 151 at this zoom.
        EXPECT_EQ(picture.width, full.width) << c.bitCount;
        EXPECT_EQ(picture.height, full.height) << c.bitCount;
        if (c.bitCount == 0) {
            EXPECT_EQ(picture.pixels, full.pixels); // the rendering as it was
            continue;
        }
        const std::set<DWORD> colors = picture.Colors();
        EXPECT_LE(colors.size(), c.mostColors) << c.bitCount;
        if (c.bitCount == 1) {
            for (DWORD color : colors)
                EXPECT_TRUE(color == 0 || color == kWhite) << std::hex << color;
            // Without this a preview that is white all over would pass the check above.
            EXPECT_TRUE(colors.contains(0)); // the rectangles turn black
        }
    }
}

} // namespace
