/*
 * Draws lines, outlines and paths on a small white surface and counts or reads the pixels to pin
 * down the exact GDI line rules. The tests cover end points, XOR drawing, dot patterns, pen
 * widths, caps, joins and clipping. Every test draws through the fixture's context and selects a
 * stock pen before its own pen is destroyed. On failure, many checks print a picture of the
 * surface.
 */
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Each test gets a fresh 24 x 24 surface. The surface is declared first because m_DC refers to the
// context inside it.
class DCLineTest : public ::testing::Test {
protected:
    CTestSurface m_Surface{24, 24, kWhite};
    CDC& m_DC = m_Surface.GetDC();
};

struct LineCase {
    POINT from;
    POINT to;
};

// Covers both directions along each axis, a diagonal and a shallow slope. The pixel count is the
// longer of the two distances: from (20, 3) to (3, 9) it is max(17, 6) = 17, with the start drawn
// and the end left white.
TEST_F(DCLineTest, LineToLeavesOutItsLastPixel)
{
    const LineCase cases[] = {
        {{2, 5}, {12, 5}}, {{12, 5}, {2, 5}},  {{5, 2}, {5, 20}},
        {{5, 20}, {5, 2}}, {{2, 2}, {12, 12}}, {{20, 3}, {3, 9}},
    };
    CPen pen(PS_SOLID, 1, kBlack);
    m_DC.SelectObject(&pen);
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        m_DC.FillSolidRect(0, 0, 24, 24, kWhite);
        m_DC.MoveTo(c.from);
        m_DC.LineTo(c.to);
        const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        EXPECT_EQ(m_Surface.CountPixels(kBlack), steps) << m_Surface.Picture(kBlack);
        EXPECT_EQ(m_Surface.GetPixel(c.from.x, c.from.y), kBlack);
        EXPECT_EQ(m_Surface.GetPixel(c.to.x, c.to.y), kWhite);
        // The position moves to the end point although that pixel is not drawn, so the next LineTo
        // starts there and fills it.
        EXPECT_EQ(m_DC.GetCurrentPosition(), c.to);
    }
    m_DC.SelectStockObject(BLACK_PEN);
}

// Each side starts on the pixel the previous side left out, and the last one stops short of the
// start. So every corner is drawn once, and XOR can erase the outline by repeating it.
TEST_F(DCLineTest, ClosedXorOutlineTouchesEachCornerOnceAndVanishesWhenRepeated)
{
    CPen pen(PS_SOLID, 1, kWhite);
    m_DC.SelectObject(&pen);
    m_DC.SetROP2(R2_XORPEN);
    const auto outline = [&] {
        m_DC.MoveTo(3, 4);
        m_DC.LineTo(15, 4);
        m_DC.LineTo(15, 18);
        m_DC.LineTo(3, 18);
        m_DC.LineTo(3, 4);
    };
    outline();
    // XOR with white turns white into black; a corner hit twice would be white again.
    for (const POINT corner : {POINT{3, 4}, POINT{15, 4}, POINT{15, 18}, POINT{3, 18}})
        EXPECT_EQ(m_Surface.GetPixel(corner.x, corner.y), kBlack) << corner;
    // The horizontal sides are 15 - 3 = 12 pixels and the vertical ones 18 - 4 = 14, which makes
    // 52 in all.
    EXPECT_EQ(m_Surface.CountPixels(kBlack), 2 * 12 + 2 * 14);
    outline();
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite)) << m_Surface.Picture(kBlack);
    m_DC.SelectStockObject(BLACK_PEN);
}

// Runs three raster modes that undo themselves, with a thin and a wide pen and a filled interior.
TEST_F(DCLineTest, XorShapesDrawnTwiceRestoreEveryPixel)
{
    // A background of many colours, so that any pixel changed twice differently shows.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x)
            m_DC.SetPixel(x, y, RGB(x * 10, y * 10, (x * y) % 256));
    }
    const std::vector<COLORREF> before = m_Surface.GetPixels();
    CPen thin(PS_SOLID, 1, RGB(0, 255, 255));
    CPen wide(PS_SOLID, 3, RGB(90, 30, 200));
    CBrush brush(RGB(200, 100, 50));
    m_DC.SelectObject(&brush);
    for (const int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN}) {
        for (CPen* pen : {&thin, &wide}) {
            SCOPED_TRACE(testing::Message()
                         << "rop " << rop << " pen width " << (pen == &thin ? 1 : 3));
            m_DC.SetROP2(rop);
            m_DC.SelectObject(pen);
            m_DC.Rectangle(2, 3, 19, 17);
            // Without this check, a Rectangle that drew nothing would pass the comparison with the
            // old pixels below.
            EXPECT_NE(m_Surface.GetPixels(), before);
            m_DC.Rectangle(2, 3, 19, 17);
            EXPECT_EQ(m_Surface.GetPixels(), before);
        }
    }
    m_DC.SetROP2(R2_COPYPEN);
    m_DC.SelectStockObject(BLACK_PEN);
    m_DC.SelectStockObject(WHITE_BRUSH);
}

// The pattern has a period of six pixels and belongs to the current figure, not to a single
// LineTo. MoveTo restarts it, even when it moves to the point where the pen already is.
TEST_F(DCLineTest, DottedPenRunsThreeOnThreeOffAcrossLineToAndRestartsAtMoveTo)
{
    CPen pen(PS_DOT, 1, kBlack);
    m_DC.SelectObject(&pen);
    m_DC.SetBkMode(TRANSPARENT);
    m_DC.MoveTo(0, 1);
    m_DC.LineTo(4, 1);
    m_DC.LineTo(20, 1); // the pattern goes on from the fifth pixel
    m_DC.MoveTo(0, 3);
    m_DC.LineTo(4, 3);
    m_DC.MoveTo(4, 3); // a new pattern starts with dots
    m_DC.LineTo(20, 3);
    std::string row1;
    std::string row3;
    for (int x = 0; x < 20; ++x) {
        row1 += m_Surface.GetPixel(x, 1) == kBlack ? '#' : '.';
        row3 += m_Surface.GetPixel(x, 3) == kBlack ? '#' : '.';
    }
    // The first line takes pixels 0 to 3, "###.", and the second goes on with the two gaps still
    // due. In row 3 the pattern starts afresh at pixel 4, so the dots follow a gap of one.
    EXPECT_EQ(row1, "###...###...###...##");
    EXPECT_EQ(row3, "###.###...###...###.");

    // In OPAQUE mode the gaps take the background colour.
    m_DC.SetBkMode(OPAQUE);
    m_DC.SetBkColor(kRed);
    m_DC.MoveTo(0, 5);
    m_DC.LineTo(12, 5);
    EXPECT_EQ(m_Surface.GetPixel(2, 5), kBlack);
    EXPECT_EQ(m_Surface.GetPixel(3, 5), kRed);
    EXPECT_EQ(m_Surface.GetPixel(12, 5), kWhite);
    m_DC.SelectStockObject(BLACK_PEN);
}

// Column 11 lies well inside the line, so the caps play no part. Three pixels about y = 10 are
// rows 9 to 11, and rows 8 and 12 must stay white.
TEST_F(DCLineTest, WidePensCoverTheirWidthAcrossTheLine)
{
    CPen pen(PS_SOLID, 3, kBlue);
    m_DC.SelectObject(&pen);
    m_DC.MoveTo(5, 10);
    m_DC.LineTo(18, 10);
    for (int y = 8; y <= 12; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(m_Surface.GetPixel(11, y) == kBlue, y >= 9 && y <= 11)
            << m_Surface.Picture(kBlue);
    }
    m_DC.SelectStockObject(BLACK_PEN);
}

// A pen 4 wide reaches 2 pixels to each side. With square caps the line from 5 to 15 therefore
// covers pixels 3 to 16, and with flat caps neither of these two is touched.
TEST_F(DCLineTest, GeometricPensHaveTheirEndCapsAndJoins)
{
    const LOGBRUSH brush{BS_SOLID, kBlue, 0};
    struct Case {
        UINT style;
        bool beyondEnds;  // the caps reach 2 pixels past the end points
        bool sharpCorner; // the outer corner of the join is filled
    };
    const Case cases[] = {
        {PS_ENDCAP_SQUARE | PS_JOIN_MITER, true, true},
        {PS_ENDCAP_FLAT | PS_JOIN_BEVEL, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        m_DC.FillSolidRect(0, 0, 24, 24, kWhite);
        CPen pen;
        ASSERT_TRUE(pen.CreatePen(static_cast<int>(PS_GEOMETRIC | PS_SOLID | c.style), 4, &brush));
        m_DC.SelectObject(&pen);
        m_DC.MoveTo(5, 3);
        m_DC.LineTo(15, 3);
        EXPECT_EQ(m_Surface.GetPixel(3, 3) == kBlue, c.beyondEnds) << m_Surface.Picture(kBlue);
        EXPECT_EQ(m_Surface.GetPixel(16, 3) == kBlue, c.beyondEnds);
        EXPECT_EQ(m_Surface.GetPixel(5, 3), kBlue);

        // The two legs are collected in a path and stroked as one figure, so that they meet in a
        // join at (18, 19). Pixel (19, 20) is on the outside of that turn: a mitre fills it, a
        // bevel cuts it off.
        m_DC.BeginPath();
        m_DC.MoveTo(4, 19);
        m_DC.LineTo(18, 19);
        m_DC.LineTo(18, 9);
        m_DC.EndPath();
        m_DC.StrokePath();
        EXPECT_EQ(m_Surface.GetPixel(19, 20) == kBlue, c.sharpCorner) << m_Surface.Picture(kBlue);
        EXPECT_EQ(m_Surface.GetPixel(18, 19), kBlue);
        m_DC.SelectStockObject(BLACK_PEN);
    }
}

// Deleting a stock object reports success but leaves it usable, so code that deletes every object
// it was given does no harm.
TEST_F(DCLineTest, NullPenDrawsNothingAndStockPensSurviveDeletion)
{
    m_DC.SelectStockObject(NULL_PEN);
    m_DC.MoveTo(0, 0);
    m_DC.LineTo(20, 20);
    EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), OBJ_PEN);
    m_DC.SelectStockObject(BLACK_PEN);
}

// The ends are 4,000,000,000 apart, more than a 32-bit int can hold, and stepping over every pixel
// would take far too long. Only the 24 pixels of the surface's width are drawn, and neither end is
// among them.
TEST_F(DCLineTest, LinesFarBeyondTheBitmapDrawOnlyTheirVisiblePartQuickly)
{
    CPen pen(PS_SOLID, 1, kBlack);
    m_DC.SelectObject(&pen);
    m_DC.MoveTo(-2000000000, 12);
    m_DC.LineTo(2000000000, 12);
    EXPECT_EQ(m_Surface.CountPixels(kBlack), 24);
    m_DC.SelectStockObject(BLACK_PEN);
}

// Two segments of 8 pixels give 16. The corner (10, 2) is left out by the first segment and drawn
// as the start of the second, so only (10, 10) stays white. A single point is no line and is
// refused.
TEST_F(DCLineTest, PolylineAndPathFiguresLeaveOutOnlyTheFinalPoint)
{
    CPen pen(PS_SOLID, 1, kBlack);
    m_DC.SelectObject(&pen);
    const POINT points[] = {{2, 2}, {10, 2}, {10, 10}};
    EXPECT_TRUE(m_DC.Polyline(points, 3));
    EXPECT_EQ(m_Surface.CountPixels(kBlack), 16);
    EXPECT_EQ(m_Surface.GetPixel(10, 2), kBlack);
    EXPECT_EQ(m_Surface.GetPixel(10, 10), kWhite);
    EXPECT_FALSE(m_DC.Polyline(points, 1));
    m_DC.SelectStockObject(BLACK_PEN);
}

} // namespace
