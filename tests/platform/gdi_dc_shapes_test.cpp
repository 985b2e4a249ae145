/*
 * Draws shapes, fills, paths and clipped areas through a device context on a white 32 by 32
 * surface and checks the pixels that result. The tests share one fixture, which owns the surface
 * and keeps a reference to its device context. A test typically selects a pen or brush, draws, and
 * then reads back a bounding box, a count of pixels of one colour, or single pixels. Modes,
 * selected objects and the clip stay on the context from call to call, so the order of statements
 * in a test matters; a white FillSolidRect clears the surface between steps.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

class DCShapeTest : public ::testing::Test {
protected:
    // Runs after the test body and before m_Surface is destroyed, so the reference m_DC is still
    // valid here.
    ~DCShapeTest() override
    {
        m_DC.SelectStockObject(BLACK_PEN);
        m_DC.SelectStockObject(WHITE_BRUSH);
    }

    // The bounding box of the pixels of a colour; empty when there are none.
    RECT BoundsOf(COLORREF color) const
    {
        // The box starts inside out, with left and top at the surface's size and right and bottom
        // at 0, so the first match replaces all four sides. Right and bottom are exclusive: a lone
        // pixel at (4, 5) gives {4, 5, 5, 6}.
        RECT box{m_Surface.GetWidth(), m_Surface.GetHeight(), 0, 0};
        const std::vector<COLORREF> pixels = m_Surface.GetPixels();
        for (int y = 0; y < m_Surface.GetHeight(); ++y) {
            for (int x = 0; x < m_Surface.GetWidth(); ++x) {
                if (pixels[static_cast<std::size_t>(y * m_Surface.GetWidth() + x)] != color)
                    continue;
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                       std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
            }
        }
        // A match makes right at least 1, so 0 means that no pixel had the colour.
        return box.right == 0 ? RECT{} : box;
    }

    CTestSurface m_Surface{32, 32, kWhite};
    // Bound from m_Surface, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    CDC& m_DC = m_Surface.GetDC();
};

TEST_F(DCShapeTest, RectangleCoversLeftTopToRightBottomExclusive)
{
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kBlue);
    m_DC.SelectObject(&pen);
    m_DC.SelectObject(&brush);
    m_DC.Rectangle(4, 5, 14, 12);
    EXPECT_EQ(BoundsOf(kRed), (RECT{4, 5, 14, 12}));
    EXPECT_EQ(BoundsOf(kBlue), (RECT{5, 6, 13, 11}));
    // The shape is 10 wide and 7 high: two full rows of 10, and two side columns of 5 once the
    // corner rows are taken off.
    EXPECT_EQ(m_Surface.CountPixels(kRed), 2 * 10 + 2 * 5);

    // Corners given in any order mean the same rectangle.
    m_DC.FillSolidRect(0, 0, 32, 32, kWhite);
    m_DC.Rectangle(14, 12, 4, 5);
    EXPECT_EQ(BoundsOf(kRed), (RECT{4, 5, 14, 12}));

    // Without a pen the interior loses its right column and bottom row.
    m_DC.FillSolidRect(0, 0, 32, 32, kWhite);
    m_DC.SelectStockObject(NULL_PEN);
    m_DC.Rectangle(4, 5, 14, 12);
    EXPECT_EQ(BoundsOf(kBlue), (RECT{4, 5, 13, 11}));
}

TEST_F(DCShapeTest, FillRectCoversTheRectangleAndIgnoresTheMixMode)
{
    CBrush brush(kGreen);
    const RECT rect{3, 4, 9, 7};
    m_DC.SetROP2(R2_XORPEN);
    // Combined by XOR with the white surface this green would come out as (255, 95, 255), so
    // finding plain kGreen shows that the mode had no part in the fill.
    m_DC.FillRect(&rect, &brush);
    EXPECT_EQ(BoundsOf(kGreen), rect);
    EXPECT_EQ(m_Surface.CountPixels(kGreen), 18);
    const RECT inverted{9, 7, 3, 4};
    m_DC.FillRect(&inverted, &brush); // an upside-down rectangle is empty
    EXPECT_EQ(m_Surface.CountPixels(kGreen), 18);
    m_DC.SetROP2(R2_COPYPEN);
}

TEST_F(DCShapeTest, EllipseStaysInsideItsRectangleAndIsSymmetric)
{
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kBlue);
    m_DC.SelectObject(&pen);
    m_DC.SelectObject(&brush);
    m_DC.Ellipse(3, 4, 28, 21);
    RECT all = BoundsOf(kRed);
    EXPECT_EQ(all, (RECT{3, 4, 28, 21}));
    const std::vector<COLORREF> pixels = m_Surface.GetPixels();
    for (int y = 4; y < 21; ++y) {
        for (int x = 3; x < 28; ++x) {
            // Outline and interior both count as drawn, so the comparison covers the whole
            // silhouette.
            const bool drawn = pixels[static_cast<std::size_t>(y * 32 + x)] != kWhite;
            // The columns run from 3 to 27, so x and its mirror add up to 30: 3 pairs with 27, and
            // the middle column 15 with itself.
            const int mirrorX = 3 + 27 - x;
            const bool mirrored = pixels[static_cast<std::size_t>(y * 32 + mirrorX)] != kWhite;
            ASSERT_EQ(drawn, mirrored) << "at " << x << ", " << y << "\n"
                                       << m_Surface.Picture(kWhite);
        }
    }
    EXPECT_EQ(m_Surface.GetPixel(15, 12), kBlue); // the centre is filled
    EXPECT_EQ(m_Surface.GetPixel(3, 4), kWhite);  // the corners are not
}

TEST_F(DCShapeTest, PolygonFillFollowsThePolygonFillMode)
{
    // A star whose middle is enclosed twice: a hole under ALTERNATE, filled under WINDING.
    const POINT star[] = {{16, 2}, {25, 29}, {2, 12}, {30, 12}, {7, 29}};
    CBrush brush(kBlue);
    m_DC.SelectObject(&brush);
    m_DC.SelectStockObject(NULL_PEN);
    EXPECT_EQ(m_DC.GetPolyFillMode(), ALTERNATE);
    // The point (16, 17) lies in the twice enclosed middle; (16, 6) lies in the upper arm, which
    // is enclosed once and so is filled in either mode.
    m_DC.Polygon(star, 5);
    EXPECT_EQ(m_Surface.GetPixel(16, 17), kWhite);
    EXPECT_EQ(m_Surface.GetPixel(16, 6), kBlue);
    EXPECT_EQ(m_DC.SetPolyFillMode(WINDING), ALTERNATE);
    m_DC.Polygon(star, 5);
    EXPECT_EQ(m_Surface.GetPixel(16, 17), kBlue);

    // The fill is the region of the polygon, pixel for pixel.
    m_DC.FillSolidRect(0, 0, 32, 32, kWhite);
    // The null pen is still selected, so no outline adds pixels outside the region, and the region
    // is built with WINDING because that is the mode the context is in by now.
    CRgn region;
    ASSERT_TRUE(region.CreatePolygonRgn(star, 5, WINDING));
    m_DC.Polygon(star, 5);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(m_Surface.GetPixel(x, y) == kBlue, bool(region.PtInRegion(x, y)))
                << x << ", " << y;
    }
    m_DC.SetPolyFillMode(ALTERNATE);
}

TEST_F(DCShapeTest, MonochromePatternBrushPaintsTextAndBackgroundColoursFromTheOrigin)
{
    // One set bit in the corner of the tile; set bits take the background colour.
    const std::array<BYTE, 16> rows{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Rows given to CreateBitmap are padded to 16 bits, so eight rows of one byte each take 16
    // bytes. The high bit is the leftmost pixel, which makes 0x80 the top left corner of the tile.
    CBitmap tile;
    ASSERT_TRUE(tile.CreateBitmap(8, 8, 1, 1, rows.data()));
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&tile));
    m_DC.SetTextColor(kRed);
    m_DC.SetBkColor(kBlue);
    m_DC.SetBkMode(TRANSPARENT); // pattern brushes paint both colours whatever the mode
    const RECT all{0, 0, 32, 32};

    const POINT origins[] = {{0, 0}, {3, 2}, {-1, 9}};
    for (const POINT origin : origins) {
        SCOPED_TRACE(testing::Message() << "origin " << origin);
        m_DC.SetBrushOrg(origin);
        m_DC.FillRect(&all, &brush);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The mask keeps the low three bits, which gives the position in the 8-pixel tile
                // for negative differences too. With origin (-1, 9) the corners fall in columns 7,
                // 15, 23, 31 and rows 1, 9, 17, 25.
                const bool corner = ((x - origin.x) & 7) == 0 && ((y - origin.y) & 7) == 0;
                ASSERT_EQ(m_Surface.GetPixel(x, y), corner ? kBlue : kRed) << x << ", " << y;
            }
        }
    }
    // The colours are the ones current when the brush fills.
    m_DC.SetTextColor(kGreen);
    m_DC.FillRect(&all, &brush);
    EXPECT_EQ(m_Surface.GetPixel(5, 5), kGreen);
    m_DC.SetBrushOrg(0, 0);
    m_DC.SetBkMode(OPAQUE);
}

TEST_F(DCShapeTest, HatchedBrushLeavesItsGapsAloneInTransparentMode)
{
    CBrush brush;
    ASSERT_TRUE(brush.CreateHatchBrush(HS_HORIZONTAL, kBlack));
    const RECT all{0, 0, 32, 32};
    m_DC.SetBkColor(kRed);
    m_DC.SetBkMode(TRANSPARENT);
    m_DC.FillRect(&all, &brush);
    // The hatch has one line in eight rows, so 32 rows hold 4 black lines and 28 rows of gaps.
    EXPECT_EQ(m_Surface.CountPixels(kBlack), 4 * 32);
    EXPECT_EQ(m_Surface.CountPixels(kRed), 0);
    m_DC.SetBkMode(OPAQUE);
    m_DC.FillRect(&all, &brush);
    EXPECT_EQ(m_Surface.CountPixels(kRed), 28 * 32);
}

TEST_F(DCShapeTest, ClipRegionLimitsDrawingAndIsReportedAsItsBox)
{
    CRgn clip;
    ASSERT_TRUE(clip.CreateRectRgn(10, 10, 20, 20));
    EXPECT_EQ(m_DC.SelectClipRgn(&clip), SIMPLEREGION);
    RECT box{};
    EXPECT_EQ(m_DC.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{10, 10, 20, 20}));
    m_DC.FillSolidRect(0, 0, 32, 32, kBlue);
    EXPECT_EQ(BoundsOf(kBlue), (RECT{10, 10, 20, 20}));
    // The context's own GetPixel obeys the clip and gives CLR_INVALID outside it, while the
    // surface's helpers read pixels anywhere.
    EXPECT_EQ(m_DC.GetPixel(5, 5), CLR_INVALID);
    EXPECT_EQ(m_DC.GetPixel(15, 15), kBlue);

    EXPECT_EQ(m_DC.ExcludeClipRect(12, 12, 14, 14), COMPLEXREGION);
    m_DC.FillSolidRect(0, 0, 32, 32, kRed);
    // The clip holds 10 by 10 pixels less the 2 by 2 hole, whose pixels keep the blue of the
    // earlier fill.
    EXPECT_EQ(m_Surface.CountPixels(kRed), 100 - 4);

    CRgn extra;
    ASSERT_TRUE(extra.CreateRectRgn(0, 0, 4, 4));
    EXPECT_EQ(m_DC.SelectClipRgn(&extra, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(m_DC.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
    // A null region is accepted with the default mode, where it removes the clip, but not with a
    // combining mode.
    EXPECT_EQ(m_DC.SelectClipRgn(nullptr, RGN_AND), ERROR);

    EXPECT_EQ(m_DC.SelectClipRgn(nullptr), SIMPLEREGION);
    EXPECT_EQ(m_DC.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 32, 32}));
}

TEST_F(DCShapeTest, PathFiguresDrawNothingUntilTheyAreFilledOrStroked)
{
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kBlue);
    m_DC.SelectObject(&pen);
    m_DC.SelectObject(&brush);
    const POINT triangle[] = {{20, 2}, {30, 12}, {20, 12}};
    ASSERT_TRUE(m_DC.BeginPath());
    m_DC.MoveTo(2, 2);
    m_DC.LineTo(12, 2);
    m_DC.LineTo(12, 12);
    m_DC.LineTo(2, 12);
    m_DC.CloseFigure();
    m_DC.Polygon(triangle, 3);
    m_DC.Rectangle(2, 20, 10, 28);
    ASSERT_TRUE(m_DC.EndPath());
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));

    ASSERT_TRUE(m_DC.FillPath());
    EXPECT_EQ(m_Surface.GetPixel(5, 5), kBlue);
    EXPECT_EQ(m_Surface.GetPixel(21, 10), kBlue);
    // The filled figure spans columns 2 to 11.
    EXPECT_EQ(m_Surface.GetPixel(12, 5), kWhite); // right edge outside, as for regions
    EXPECT_EQ(m_Surface.GetPixel(5, 22), kBlue);
    EXPECT_EQ(m_Surface.CountPixels(kRed), 0);
    EXPECT_FALSE(m_DC.FillPath()); // the path is used up

    m_DC.BeginPath();
    m_DC.MoveTo(2, 2);
    m_DC.LineTo(12, 2);
    m_DC.LineTo(12, 12);
    m_DC.CloseFigure();
    m_DC.EndPath();
    // The surface still shows the blue fill, and (7, 7) is on neither drawn side of the triangle,
    // so red there can come only from the line that CloseFigure adds from (12, 12) back to (2, 2).
    ASSERT_TRUE(m_DC.StrokePath());
    EXPECT_EQ(m_Surface.GetPixel(2, 2), kRed);
    EXPECT_EQ(m_Surface.GetPixel(12, 12), kRed);
    EXPECT_EQ(m_Surface.GetPixel(7, 7), kRed); // the closing diagonal
}

TEST_F(DCShapeTest, ClipPathCombinesWithTheClipRegion)
{
    m_DC.BeginPath();
    m_DC.Rectangle(4, 4, 13, 13);
    m_DC.EndPath();
    ASSERT_TRUE(m_DC.SelectClipPath(RGN_AND));
    m_DC.FillSolidRect(0, 0, 32, 32, kGreen);
    // The outline of Rectangle(4, 4, 13, 13) runs through columns and rows 4 to 12. As a path its
    // edges lie on 4 and 12, and the region made from it leaves out the right and bottom edge.
    EXPECT_EQ(BoundsOf(kGreen), (RECT{4, 4, 12, 12}));
    EXPECT_FALSE(m_DC.SelectClipPath(RGN_AND)); // no path left
    m_DC.SelectClipRgn(nullptr);
}

TEST_F(DCShapeTest, FillRegionAndPaintRegionUseTheBrushAndMixMode)
{
    CRgn region;
    ASSERT_TRUE(region.CreateEllipticRgn(2, 2, 22, 12));
    RECT box{};
    EXPECT_EQ(region.GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{2, 2, 22, 12}));
    CBrush brush(kBlue);
    ASSERT_TRUE(m_DC.FillRgn(&region, &brush));
    // The first and last pixel of each span must be painted and the one to its left must not,
    // which pins the fill to the region's edges. The guard avoids reading column -1.
    for (const RECT& rect : GetRegionRects(region)) {
        EXPECT_EQ(m_Surface.GetPixel(rect.left, rect.top), kBlue);
        EXPECT_EQ(m_Surface.GetPixel(rect.right - 1, rect.bottom - 1), kBlue);
        if (rect.left > 0) {
            EXPECT_EQ(m_Surface.GetPixel(rect.left - 1, rect.top), kWhite);
        }
    }
    m_DC.FillSolidRect(0, 0, 32, 32, kWhite);
    m_DC.SetROP2(R2_XORPEN);
    m_DC.SelectObject(&brush);
    ASSERT_TRUE(m_DC.PaintRgn(&region));
    EXPECT_EQ(m_Surface.GetPixel(12, 7), RGB(255, 255, 0)); // white XOR blue
    // XOR undoes itself: painting the same region a second time turns yellow back into white.
    m_DC.PaintRgn(&region);
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));
    m_DC.SetROP2(R2_COPYPEN);
}

} // namespace
