/*
 * Checks how CGdiSurface cuts lines into dashes, by the MoveTo and LineTo calls recorded in the
 * picture's DC and partly by the pixels drawn. A test chooses a line style, sometimes a dash scale
 * or pen, and then draws with MoveTo and LineTo. The surface remembers its place in the pattern
 * from one LineTo to the next, so the order of the calls decides what is expected, and a MoveTo
 * starts the pattern afresh.
 */
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class SurfaceDashTest : public ::testing::Test {
protected:
    SurfaceDashTest()
    {
        m_Surface.SetPen(&m_Pen);
        m_Surface.GetDC()->SetBkMode(TRANSPARENT);
        // Cleared last, so that the calls made while setting up do not show in a test's list.
        m_Image.GetDC().ClearCalls();
    }
    // Members are destroyed in reverse order, m_Pen before m_Image, so the DC must let go of the
    // pen first.
    ~SurfaceDashTest() override { m_Image.GetDC().SelectStockObject(BLACK_PEN); }

    Calls LineCalls() const { return m_Image.GetDC().GetCallTexts({"MoveTo", "LineTo"}); }
    void ClearCalls() { m_Image.GetDC().ClearCalls(); }

    CTestSurface m_Image{320, 120, kWhite};
    CGdiSurface m_Surface{&m_Image.GetDC()};
    CPen m_Pen{PS_SOLID, 0, kBlack};
};

TEST_F(SurfaceDashTest, DashesRunAlongTheLineAndTheGapCarriesOnToTheNextSegment)
{
    EXPECT_EQ(m_Surface.SetLineStyle(2), 1);
    m_Surface.MoveTo(0, 0);
    EXPECT_TRUE(m_Surface.LineTo(300, 0));
    // Style 2 is 80 on and 30 off: 80 + 30 + 80 + 30 + 80 = 300, so the line ends together with
    // its third dash.
    EXPECT_EQ(LineCalls(), (Calls{"MoveTo(0, 0)", "LineTo(80, 0)", "MoveTo(110, 0)",
                                  "LineTo(190, 0)", "MoveTo(220, 0)", "LineTo(300, 0)"}));
    for (int x = 0; x < 310; ++x) {
        // LineTo leaves out its end point, so a dash from 0 to 80 colours x = 0 to 79.
        const bool dash = x < 80 || (x >= 110 && x < 190) || (x >= 220 && x < 300);
        ASSERT_EQ(m_Image.GetPixel(x, 0) == kBlack, dash) << x;
    }

    // The third dash was used up exactly at the corner: the next segment starts with a line of
    // length 0 to its own start and then the gap of 30.
    ClearCalls();
    m_Surface.LineTo(300, 100);
    EXPECT_EQ(LineCalls(), (Calls{"LineTo(300, 0)", "MoveTo(300, 30)", "LineTo(300, 100)"}));
    EXPECT_EQ(m_Image.GetPixel(300, 29), kWhite);
    EXPECT_EQ(m_Image.GetPixel(300, 30), kBlack);
    EXPECT_EQ(m_Image.GetPixel(300, 99), kBlack);
}

TEST_F(SurfaceDashTest, MoveToStartsTheNextPatternWithAFullDash)
{
    m_Surface.SetLineStyle(2);
    m_Surface.MoveTo(0, 10);
    m_Surface.LineTo(100, 10); // ends 20 into the first gap
    ClearCalls();
    m_Surface.MoveTo(0, 20);
    m_Surface.LineTo(100, 20);
    // The gap is cut off at the line's end, and the last MoveTo still brings the current position
    // there for the next segment.
    EXPECT_EQ(LineCalls(), (Calls{"MoveTo(0, 20)", "LineTo(80, 20)", "MoveTo(100, 20)"}));

    // Without the MoveTo the pattern runs on: 10 more of the gap, then a dash.
    ClearCalls();
    m_Surface.LineTo(100, 60);
    EXPECT_EQ(LineCalls(), (Calls{"MoveTo(100, 30)", "LineTo(100, 60)"}));
}

TEST_F(SurfaceDashTest, ElementsGrowWithTheDashScaleAndThePenWidth)
{
    CPen wide(PS_SOLID, 10, kBlack);
    m_Surface.SetPen(&wide);
    m_Surface.SetLineStyle(2);
    m_Surface.SetDashScale(0.5);
    m_Surface.MoveTo(0, 50);
    m_Surface.LineTo(200, 50);
    // Dashes of 80 x 0.5 + 10 = 50, gaps of 30 x 0.5 + 10 = 25.
    EXPECT_EQ(LineCalls(), (Calls{"MoveTo(0, 50)", "LineTo(50, 50)", "MoveTo(75, 50)",
                                  "LineTo(125, 50)", "MoveTo(150, 50)", "LineTo(200, 50)"}));
    // The pen made here is destroyed when the test ends, before the fixture, so the surface gets
    // its own pen back.
    m_Surface.SetPen(&m_Pen);
}

TEST_F(SurfaceDashTest, DiagonalDashEndsAreRoundedToTheNearestPixel)
{
    m_Surface.SetLineStyle(10); // 5 on, 5 off
    m_Surface.MoveTo(0, 0);
    m_Surface.LineTo(30, 40); // length 50: five dashes and five gaps of 5
    const Calls calls = LineCalls();
    // The first MoveTo, five LineTo for the dashes and five MoveTo for the gaps make 11. Each
    // element covers 5/50 of the way, a step of (3, 4).
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[1], "LineTo(3, 4)");
    EXPECT_EQ(calls[2], "MoveTo(6, 8)");
    EXPECT_EQ(calls[10], "MoveTo(30, 40)");
}

TEST_F(SurfaceDashTest, PlainStylesDrawOneLineAndZeroLengthLinesKeepThePattern)
{
    // Styles 0 and 1 are solid, and so are numbers outside the range of styles, such as -3 and 17.
    for (const int style : {0, 1, -3, 17}) {
        SCOPED_TRACE(style);
        ClearCalls();
        m_Surface.SetLineStyle(style);
        m_Surface.MoveTo(0, 0);
        m_Surface.LineTo(300, 0);
        EXPECT_EQ(LineCalls(), (Calls{"MoveTo(0, 0)", "LineTo(300, 0)"}));
    }

    ClearCalls();
    m_Surface.SetLineStyle(2);
    m_Surface.MoveTo(10, 5);
    m_Surface.LineTo(10, 5);
    m_Surface.LineTo(200, 5);
    EXPECT_EQ(LineCalls()[1], "LineTo(10, 5)");
    EXPECT_EQ(LineCalls()[2], "LineTo(90, 5)"); // the whole first dash is still to come
}

TEST_F(SurfaceDashTest, ElementsTooShortToAdvanceDrawASolidLine)
{
    m_Surface.SetLineStyle(2);
    // With a pen width of 0 a dash is 80 x scale long. At scale 0 the pattern would never move
    // forward, and at 1e-12 it would have to repeat about 2.7e14 times to cover 30000; NaN and
    // infinity give no usable length either.
    for (const double scale :
         {0.0, -1.0, 1e-12, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(scale);
        ClearCalls();
        m_Surface.SetDashScale(scale);
        m_Surface.MoveTo(0, 0);
        EXPECT_TRUE(m_Surface.LineTo(30000, 0));
        EXPECT_EQ(LineCalls(), (Calls{"MoveTo(0, 0)", "LineTo(30000, 0)"}));
    }
}

TEST_F(SurfaceDashTest, CoordinatesAreClampedBeforeAnythingElse)
{
    m_Surface.MoveTo(-40000, 40000);
    m_Surface.LineTo(50000, -25000);
    // The limits are not symmetrical: y = 40000 becomes 30000, but y = -25000 becomes -20000,
    // while x stops at 30000 on both sides.
    EXPECT_EQ(LineCalls(), (Calls{"MoveTo(-30000, 30000)", "LineTo(30000, -20000)"}));
}

} // namespace
