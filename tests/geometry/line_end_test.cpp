/*
 * Tests the heads drawn at the ends of lines, from their tables of lengths up to their pixels. The
 * table tests call the free functions directly, while the fixture tests build a LineEnd through
 * Make and ask it for bounds, hits or drawing. LineEndDrawingTest adds a surface that records its
 * GDI calls, so a test can check both the calls and the resulting pixels. The last test draws
 * every type on one sheet and compares it with a golden picture. Drawing needs a device context
 * attached to m_Context first, and it is detached again before the surface goes away.
 */
#include "geometry/line_end.h"
#include "geometry_fixtures.h"
#include "golden_image.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The lengths of the 61 types at size factor 1, and the types that leave the path uncut.
constexpr std::array<int, 61> kLengths{
    0,  20, 20, 40, 40, 35, 45, 40, 35, 15, 3,  15, 15, 15, 15, 15, 50, 50, 50, 20, 40,
    35, 45, 35, 22, 24, 60, 60, 40, 40, 20, 20, 20, 20, 30, 40, 30, 30, 60, 60, 30, 40,
    70, 30, 30, 30, 30, 60, 60, 65, 65, 45, 45, 30, 30, 45, 45, 60, 60, 45, 45};
// Every type missing from this set is expected to trim the path, type 0 included, whose length of
// 0 makes the trim do nothing.
const std::set<int> kUncut{1, 3, 7, 16, 28, 43, 44};
constexpr std::array<double, 5> kFactors{0.5, 0.75, 1.0, 1.5, 2.0};

TEST(LineEndTableTest, LengthsAndTrimsOfEveryType)
{
    // The expected length is the table entry times the size factor: type 4 has 40, so size 0 gives
    // 20 and size 4 gives 80.
    for (int type = 0; type < 61; ++type) {
        SCOPED_TRACE(type);
        for (int size = 0; size < 5; ++size)
            EXPECT_DOUBLE_EQ(GetLineEndLength(type, size),
                             kLengths[static_cast<std::size_t>(type)] *
                                 kFactors[static_cast<std::size_t>(size)]);
        EXPECT_EQ(LineEndTrimsPath(type) != 0, kUncut.count(type) == 0);
    }
}

TEST(LineEndTableTest, ValuesFromFilesOutsideTheTablesCountAsNoneAndMiddleSize)
{
    // 61 is the first type past the table. The last value is the smallest int, written as a
    // subtraction because 2147483648 does not fit an int.
    for (const int type : {-1, 61, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(GetLineEndLength(type, 2), 0);
        EXPECT_TRUE(LineEndTrimsPath(type));
        EXPECT_EQ(GetLineEndShape(type).kind, LineEndKind::None);
    }
    // Size indexes run from 0 to 4; others use the middle factor 1.0, so type 4 keeps its length
    // of 40.
    for (const int size : {-1, 5, 99})
        EXPECT_DOUBLE_EQ(GetLineEndLength(4, size), 40) << size;
}

class LineEndTest : public GeometryTest {
protected:
    LineEndTest() : m_Figure(AddFigure()) {}

    // The defaults put the tip at the origin with angle 0, where the head extends from the tip
    // towards positive x.
    LineEnd Make(int type, int size, CDPoint tip = {}, double angle = 0) const
    {
        LineEnd end(&m_Figure);
        end.SetType(type);
        end.SetSizeIndex(size);
        end.SetTip(tip, angle);
        end.SetColor(RGB(200, 0, 0));
        return end;
    }

    // Starts inside out, so the first point taken in sets both corners, and a head that adds
    // nothing leaves 1e9 in place for the test to recognise.
    struct Bounds {
        CDPoint min{1e9, 1e9};
        CDPoint max{-1e9, -1e9};
    };
    static Bounds BoundsOf(const LineEnd& end)
    {
        Bounds bounds;
        end.GetLineEndBounds(bounds.min, bounds.max);
        return bounds;
    }

    CSectionBoxFigure& m_Figure;
};

TEST_F(LineEndTest, ReachesAndCutsAsTheTableSays)
{
    struct Case {
        int type;
        int size;
        double cut;
        CDPoint min;
        CDPoint max;
    };
    // The cut and the extent are separate values: type 40 cuts 30 but reaches 60, type 24 cuts 22
    // and reaches 24, and the circle of type 12 lies around the tip, reaching 15 to both sides.
    const Case cases[] = {
        {4, 2, 40, {0, -20}, {40, 20}},  {4, 4, 80, {0, -40}, {80, 40}},
        {4, 0, 20, {0, -10}, {20, 10}},  {24, 2, 22, {0, -12}, {24, 12}},
        {40, 2, 30, {0, -15}, {60, 15}}, {12, 2, 15, {-15, -15}, {15, 15}},
        {47, 2, 60, {0, -15}, {60, 15}}, {9, 2, 15, {-15, -15}, {15, 15}},
    };
    for (const Case& c : cases) {
        // Sizes have one digit, so the trace number identifies the case: 242 is type 24 at size 2.
        SCOPED_TRACE(c.type * 10 + c.size);
        EXPECT_DOUBLE_EQ(GetLineEndLength(c.type, c.size), c.cut);
        const Bounds bounds = BoundsOf(Make(c.type, c.size));
        ExpectNear(bounds.min, c.min, 1e-9);
        ExpectNear(bounds.max, c.max, 1e-9);
    }
    // Turned and moved: type 4 at a quarter turn reaches 40 down from the tip.
    const Bounds turned = BoundsOf(Make(4, 2, {100, 50}, 3.14159265358979 / 2));
    // A quarter turn takes (x, y) to (-y, x), so the far corners (40, -20) and (40, 20) land at
    // (120, 90) and (80, 90) once the tip is added.
    ExpectNear(turned.min, {80, 50}, 1e-9);
    ExpectNear(turned.max, {120, 90}, 1e-9);
    // Type 0 and types from outside the table leave the bounds alone.
    for (const int type : {0, 61}) {
        const Bounds none = BoundsOf(Make(type, 2));
        EXPECT_EQ(none.min.x, 1e9);
    }
}

TEST_F(LineEndTest, HitsByKind)
{
    struct Case {
        const char* what;
        int type;
        CDPoint point;
        bool hit;
    };
    const CDPoint tip{100, 100};
    // The type 2 triangle widens by one unit per unit from the tip: at x = 110 it spans y from 90
    // to 110, so 115 is beside it. The type 12 circle has radius 15, so (108, 95), about 9.4 from
    // its centre, is inside and (120, 100) is not.
    const Case cases[] = {
        {"no line end", 0, {100, 100}, false},
        {"type outside the table", 99, {100, 100}, false},
        {"filled triangle inside", 2, {115, 100}, true},
        {"filled triangle beside", 2, {110, 115}, false},
        {"filled triangle behind the tip", 2, {99, 100}, false},
        {"hollow triangle edge", 19, {121, 110}, true},
        {"hollow triangle far", 19, {145, 100}, false},
        {"open arrow barb", 1, {110, 111}, true},
        {"open arrow between the barbs", 1, {119, 100}, false},
        {"filled circle inside", 12, {108, 95}, true},
        {"filled circle outside", 12, {120, 100}, false},
        {"hollow circle ring", 13, {115, 101}, true},
        {"hollow circle centre", 13, {100, 100}, false},
        {"circle and fork: the fork", 48, {110, 100}, true},
        {"circle and fork: the circle", 48, {150, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Make(c.type, 2, tip).HitTestLineEnd(c.point) != 0, c.hit);
    }
}

TEST_F(LineEndTest, FilledPolygonHitsInTruncatedPaperUnits)
{
    // The head keeps its size on paper, so its 20 paper units now cover 200 document units, from x
    // = 1000 to 1200.
    Drawing().SetScaleFactor(10); // 10 document units per paper unit
    m_Context.RecalcScale();
    // The triangle of type 2 at (1000, 1000) is (100, 100) (120, 120) (120, 80) on paper.
    const LineEnd end = Make(2, 2, {1000, 1000});
    EXPECT_TRUE(end.HitTestLineEnd({1150, 1000}));
    EXPECT_TRUE(end.HitTestLineEnd({1159.9, 1000})); // truncates to 115
    // 99.5 truncates to 99, left of the tip; rounding to 100 would put the point on the tip.
    EXPECT_FALSE(end.HitTestLineEnd({995, 1000}));
}

/// Line ends drawn on a pixel surface at zoom 2 (0.8 pixels per document unit).
class LineEndDrawingTest : public LineEndTest {
protected:
    LineEndDrawingTest()
    {
        m_Context.SetZoom(2);
        m_Context.RecalcScale();
        m_Context.SetDC(&m_Surface.GetDC());
    }
    // This body runs before m_Surface is destroyed, so the context lets go of the device context
    // while it still exists.
    ~LineEndDrawingTest() override { m_Context.SetDC(nullptr); }

    CGdiSurface& Surface() { return *m_Context.GetSurface(); }

    CTestSurface m_Surface{120, 80, RGB(255, 255, 255)};
};

TEST_F(LineEndDrawingTest, HeadsAreSolidOnADashedLineAndTheStyleComesBack)
{
    Surface().SetLineStyle(5);
    // Forgets the calls made while setting up, so the lists below hold only what the head itself
    // does.
    m_Surface.GetDC().ClearCalls();
    const LineEnd arrow = Make(1, 2, {25, 50}); // device (20, 40)
    // The barbs run 20 units along and 20 across, which is 16 pixels at 0.8: x goes from 20 to 36
    // and y from 40 to 56 or 24.
    EXPECT_EQ(arrow.DrawLineEnd(&Surface()), 1);
    EXPECT_EQ(m_Surface.GetDC().GetCallTexts({"MoveTo", "LineTo"}),
              (std::vector<std::string>{"MoveTo(20, 40)", "LineTo(36, 56)", "MoveTo(20, 40)",
                                        "LineTo(36, 24)"}));
    // SetLineStyle returns the style it replaces, so getting 5 back shows that drawing the head
    // restored the dashed style.
    EXPECT_EQ(Surface().SetLineStyle(1), 5);
    // The drawing objects are put back.
    const std::vector<std::string> selections = m_Surface.GetDC().GetCallTexts({"SelectObject"});
    ASSERT_EQ(selections.size(), 4u);
    EXPECT_NE(selections[0].find("PS_SOLID"), std::string::npos) << selections[0];
}

TEST_F(LineEndDrawingTest, FilledShapesAndPenWidths)
{
    // A filled triangle has no outline: the polygon is drawn with a null pen.
    m_Surface.GetDC().ClearCalls();
    Make(2, 2, {25, 50}).DrawLineEnd(&Surface());
    const std::vector<std::string> polygon = m_Surface.GetDC().GetCallTexts();
    ASSERT_GE(polygon.size(), 4u);
    EXPECT_NE(polygon[2].find("PS_NULL"), std::string::npos) << polygon[2];
    // rfind with position 0 matches only at the start, so this checks that the call text begins
    // with Polygon.
    EXPECT_EQ(polygon[3].rfind("Polygon", 0), 0u) << polygon[3];
    // The tip is at device (20, 40) and the triangle is 16 pixels long, so a point 10 pixels along
    // its axis is filled.
    EXPECT_EQ(m_Surface.GetPixel(30, 40), RGB(200, 0, 0));

    struct Case {
        const char* what;
        std::uint32_t width;
        SurfaceKind kind;
        std::string pen;
    };
    // 0.8 pixels per unit: width 3 gives ceil(2.4) = 3; a printed hairline ceil(0.8) = 1 at
    // zoom 2 and ceil(2.4) = 3 at zoom 6.
    const Case cases[] = {
        {"width 3 on screen", 3, SurfaceKind::Screen, "pen(PS_SOLID, 3,"},
        {"hairline on screen", 0, SurfaceKind::Screen, "pen(PS_SOLID, 0,"},
        {"hairline printed", 0, SurfaceKind::Printer, "pen(PS_SOLID, 1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 13 is a hollow circle, so its outline uses the pen whose width is checked here.
        LineEnd end = Make(13, 2, {50, 50});
        end.SetLineWidth(c.width);
        Surface().SetDeviceKind(c.kind);
        m_Surface.GetDC().ClearCalls();
        end.DrawLineEnd(&Surface());
        const std::vector<std::string> calls = m_Surface.GetDC().GetCallTexts({"SelectObject"});
        ASSERT_FALSE(calls.empty());
        EXPECT_NE(calls[0].find(c.pen), std::string::npos) << calls[0];
    }
    // The last case leaves the surface set as a printer, and this part relies on that; the kind is
    // put back to screen at the end.
    m_Context.SetZoom(6);
    m_Context.RecalcScale();
    m_Surface.GetDC().ClearCalls();
    Make(13, 2, {10, 10}).DrawLineEnd(&Surface());
    EXPECT_NE(m_Surface.GetDC().GetCallTexts({"SelectObject"})[0].find("pen(PS_SOLID, 3,"),
              std::string::npos);
    Surface().SetDeviceKind(SurfaceKind::Screen);
}

TEST_F(LineEndDrawingTest, CircleGivenUpsideDownIsDrawnAsGdiOrdersIt)
{
    m_Surface.GetDC().ClearCalls();
    Make(12, 2, {75, 50}).DrawLineEnd(&Surface()); // centre (60, 40), radius 12 pixels
    const std::vector<std::string> ellipse = m_Surface.GetDC().GetCallTexts({"Ellipse"});
    ASSERT_EQ(ellipse.size(), 1u);
    EXPECT_EQ(ellipse[0], "Ellipse(48, 52, 72, 28)"); // top lies below bottom
    EXPECT_EQ(m_Surface.GetPixel(60, 40), RGB(200, 0, 0));
    EXPECT_EQ(m_Surface.GetPixel(60, 30), RGB(200, 0, 0));
    // This point is 14 pixels below the centre, outside the radius of 12, while the one above it
    // is 10 pixels away and inside.
    EXPECT_EQ(m_Surface.GetPixel(60, 54), RGB(255, 255, 255));
}

// ---- Golden images

constexpr int kCellWidth = 100;
constexpr int kCellHeight = 72;
constexpr int kColumns = 8;

struct GoldenCell {
    int type;
    int size;
    double degrees;
};

// Gives 61 * 2 + 4 * 2 * 2 = 138 cells. A cell's index decides its place on the sheet, so
// inserting one moves all later cells and the golden picture has to be written again.
std::vector<GoldenCell> GoldenCells()
{
    std::vector<GoldenCell> cells;
    for (int type = 0; type < 61; ++type) {
        cells.push_back({type, 2, 0});
        cells.push_back({type, 2, 30});
    }
    for (const int type : {2, 12, 20, 47}) {
        for (const int size : {0, 4}) {
            cells.push_back({type, size, 0});
            cells.push_back({type, size, 30});
        }
    }
    return cells;
}

TEST_F(LineEndTest, EveryTypeMatchesItsGoldenImage)
{
    const std::vector<GoldenCell> cells = GoldenCells();
    // Rounds up so that a partly filled last row fits: (138 + 7) / 8 = 18 rows, a sheet of 800 by
    // 1296 pixels.
    const int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
    CTestSurface sheet(kColumns * kCellWidth, rows * kCellHeight, RGB(255, 255, 255));
    m_Context.SetZoom(2);
    m_Context.RecalcScale();
    m_Context.SetDC(&sheet.GetDC());
    CGdiSurface& surface = *m_Context.GetSurface();
    const double perUnit = m_Context.GetDocToDeviceX(); // 0.8
    CPen linePen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* previousPen = surface.SelectPen(&linePen);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const GoldenCell& cell = cells[i];
        const int column = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        const double radians = cell.degrees * 3.14159265358979 / 180;
        // Places the tip 20 pixels inside its cell and converts to document units: cell 8 is in
        // column 0, row 1, so its tip is at device (20, 92), or (25, 115) in the document.
        const CDPoint tip{(column * kCellWidth + 20) / perUnit, (row * kCellHeight + 20) / perUnit};
        // Types that leave the path uncut get 0, so their dashed line starts at the tip itself.
        const double cut = LineEndTrimsPath(cell.type) ? GetLineEndLength(cell.type, cell.size) : 0;
        const double reach = 95 / perUnit;
        // The dashed path from the cut back to its far end, then the solid head.
        surface.SetLineStyle(5);
        const POINT from = m_Context.DocToDevicePoint(
            {tip.x + cut * std::cos(radians), tip.y + cut * std::sin(radians)});
        const POINT to = m_Context.DocToDevicePoint(
            {tip.x + reach * std::cos(radians), tip.y + reach * std::sin(radians)});
        surface.MoveToXY(from.x, from.y);
        surface.LineToXY(to.x, to.y);
        Make(cell.type, cell.size, tip, radians).DrawLineEnd(&surface);
        // Setting style 5 again changes nothing but returns the current style, which has to be 5
        // still after each head.
        EXPECT_EQ(surface.SetLineStyle(5), 5) << cell.type;
    }
    // linePen is destroyed at the end of this test, so the previous pen has to be selected again
    // first.
    surface.SelectPen(previousPen);
    m_Context.SetDC(nullptr);

    // The comparison reads the sheet's own pixels and no longer needs the context, which was
    // detached above.
    golden::ExpectMatchesGolden(sheet, "line_ends.png");
}

} // namespace
