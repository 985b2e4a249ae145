/*
 * Checks grid, page rectangle, background and border drawing by rendering into an in-memory
 * surface and reading the pixels back. For the grid, a fixture draws with one set of steps, then
 * each column or row is classed as empty, solid, dotted or something else, and the positions of
 * one class are compared with a computed set. The page tests set zoom, offset and origin on a
 * context and compare rectangles, or count pixels by colour. In both fixtures the drawing must be
 * attached to the context before the scale is recalculated.
 */
#include "document/drawing.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"
#include "view/draw_context.h"
#include "view/view_display.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(192, 192, 192);
constexpr COLORREF kApp = RGB(128, 128, 128);
// One more than a multiple of 40, so that a line on the far edge, at x = 240 or y = 80, still
// falls on the surface and can be found.
constexpr int kWidth = 241;
constexpr int kHeight = 81;

enum class LineKind { None, Solid, Dotted, Other };

/// What one column (or row) of the picture holds over the whole length of the area.
LineKind Classify(const std::vector<COLORREF>& pixels, int at, bool column)
{
    // The last pixel along the line is left out: Draw passes 240 x 80 as the area, so a column is
    // judged on rows 0 to 79 and a row on columns 0 to 239.
    const int length = column ? kHeight - 1 : kWidth - 1;
    int grid = 0;
    bool dotted = true;
    for (int i = 0; i < length; ++i) {
        const int x = column ? at : i;
        const int y = column ? i : at;
        const bool on = pixels[static_cast<std::size_t>(y * kWidth + x)] == kGrid;
        grid += on ? 1 : 0;
        // A dotted line must show two pixels on and two off, starting with on at the area's edge:
        // 0, 1, 4, 5, 8 and so on. One pixel out of phase clears the flag for good.
        dotted = dotted && on == (i % 4 < 2);
    }
    if (grid == 0)
        return LineKind::None;
    if (grid == length)
        return LineKind::Solid;
    // A column crossed by horizontal lines also ends up as Other, since it has some grid pixels
    // but not in the dotted rhythm. The tests therefore draw one axis at a time when they look for
    // dotted lines.
    return dotted ? LineKind::Dotted : LineKind::Other;
}

std::set<int> Lines(const CTestSurface& surface, LineKind kind, bool columns)
{
    const std::vector<COLORREF> pixels = surface.GetPixels();
    std::set<int> found;
    for (int at = 0; at < (columns ? kWidth : kHeight); ++at) {
        if (Classify(pixels, at, columns) == kind)
            found.insert(at);
    }
    return found;
}

// Builds the expected positions, with last included. A non-zero skipEvery drops its multiples:
// Every(8, 8, 80, 40) gives 8, 16, 24, 32, 48, 56, 64, 72 and leaves out 40 and 80, where solid
// lines are expected.
std::set<int> Every(int first, int step, int last, int skipEvery = 0)
{
    std::set<int> positions;
    for (int at = first; at <= last; at += step) {
        if (skipEvery == 0 || at % skipEvery != 0)
            positions.insert(at);
    }
    return positions;
}

class ViewGridTest : public ::testing::Test {
protected:
    // m_Gdi takes the device context of m_Surface, so m_Surface has to stay declared before it;
    // members are built in declaration order, whatever the order in this list.
    ViewGridTest() : m_Surface(kWidth, kHeight, kWhite), m_Gdi(&m_Surface.GetDC())
    {
        m_Context.SetDrawing(&m_Drawing);
        m_Context.RecalcScale();
    }

    void Draw(const view_display::GridSteps& steps)
    {
        view_display::DrawGrid(m_Gdi, m_Context, RECT{0, 0, kWidth - 1, kHeight - 1}, steps, kGrid);
    }

    CDrawing m_Drawing;
    CDrawContext m_Context;
    CTestSurface m_Surface;
    CGdiSurface m_Gdi;
};

struct GridCase {
    const char* name;
    double step;
    BOOL variable;
    std::set<int> solid;
    std::set<int> dotted;
};

TEST_F(ViewGridTest, VerticalLinesFollowTheStepAndTheVariableGrid)
{
    // The y step stays 0 here, so no horizontal line disturbs the columns. With the variable grid
    // a step of 20 is doubled to 40 for the solid lines, and a negative step of -8 makes each
    // fifth line solid, at 40, 80 and so on.
    const std::vector<GridCase> cases = {
        {"fixed 10", 10, FALSE, Every(0, 10, 240), {}},
        {"variable 20: solid every 40, dotted halfway", 20, TRUE, Every(0, 40, 240),
         Every(20, 40, 240)},
        {"variable -8: solid every 40, dotted every 8 but on the solid ones", -8, TRUE,
         Every(0, 40, 240), Every(8, 8, 240, 40)},
        {"variable 45: beyond 30 pixels, no doubling and no dotted lines",
         45,
         TRUE,
         Every(0, 45, 240),
         {}},
        {"fixed -12: the absolute step", -12, FALSE, Every(0, 12, 240), {}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the lines of the previous case, which would otherwise be counted with the new
        // ones.
        m_Surface.GetDC().FillSolidRect(0, 0, kWidth, kHeight, kWhite);
        Draw({c.step, 0.0, c.variable, {}});
        EXPECT_EQ(Lines(m_Surface, LineKind::Solid, true), c.solid);
        EXPECT_EQ(Lines(m_Surface, LineKind::Dotted, true), c.dotted);
        EXPECT_TRUE(Lines(m_Surface, LineKind::Other, true).empty());
    }
}

TEST_F(ViewGridTest, HorizontalLinesMirrorTheVerticalOnes)
{
    Draw({0.0, -8, TRUE, {}});
    EXPECT_EQ(Lines(m_Surface, LineKind::Solid, false), Every(0, 40, 80));
    EXPECT_EQ(Lines(m_Surface, LineKind::Dotted, false), Every(8, 8, 80, 40));
    // The columns are not empty here, because the horizontal lines cross them, but none may be
    // grid-coloured over its whole length.
    EXPECT_TRUE(Lines(m_Surface, LineKind::Solid, true).empty());
}

TEST_F(ViewGridTest, GridOriginShiftsTheLines)
{
    // 25 units at 0.4 pixels per unit: the lines move 10 pixels to the right.
    Draw({40, 0.0, FALSE, CDPoint(25, 0)});
    EXPECT_EQ(Lines(m_Surface, LineKind::Solid, true), Every(10, 40, 240));
}

TEST_F(ViewGridTest, ScrollingMovesTheLinesWithThePage)
{
    // Offset and origin add up to -17, so the line for k = 0 lies left of the area and the first
    // visible one is at -17 + 40 = 23.
    m_Context.GetScrollOffset() = CDPoint(3, 0);
    m_Context.GetOrigin() = CDPoint(-20, 0);
    Draw({40, 0.0, FALSE, {}});
    // The grid lies at 3 - 20 + 40k.
    EXPECT_EQ(Lines(m_Surface, LineKind::Solid, true), Every(23, 40, 240));
}

TEST_F(ViewGridTest, StepsBelowOnePixelDrawNothingAndEnd)
{
    // A loop that advances by 0 would not reach the far edge, so coming back from Draw at all is
    // part of the check. Negative steps count by their size: -0.5 is still under one pixel.
    for (const double step : {0.0, 0.4, -0.5, -0.0}) {
        SCOPED_TRACE(step);
        Draw({step, step, TRUE, {}});
        EXPECT_TRUE(m_Surface.IsFilledWith(kWhite));
    }
    // One axis with a usable step still draws.
    Draw({0.0, 20, FALSE, {}});
    EXPECT_EQ(Lines(m_Surface, LineKind::Solid, false), Every(0, 20, 80));
}

// ---- The page and what lies around it.

class ViewPageTest : public ::testing::Test {
protected:
    ViewPageTest()
    {
        m_Drawing.SetPageWidth(250);  // 100 pixels at 96 dpi
        m_Drawing.SetPageHeight(125); // 50 pixels
        m_Context.SetDrawing(&m_Drawing);
        m_Context.RecalcScale();
    }

    CDrawing m_Drawing;
    CDrawContext m_Context;
};

TEST_F(ViewPageTest, PageRectangleFollowsZoomOffsetAndScroll)
{
    struct Case {
        double zoom;
        CDPoint offset;
        CDPoint origin;
        RECT expected;
    };
    // Offset and origin lose their fractions separately, toward zero, before they are added. In
    // the third case 20 and -15.9 give 20 - 15 = 5, while truncating the sum 4.1 would give 4. The
    // size follows the zoom: 100 x 50 at 0.5 is 50 x 25, hence 55 and 59.
    const Case cases[] = {
        {1.0, {0, 0}, {0, 0}, {0, 0, 100, 50}},
        {2.0, {10.7, 5.2}, {0, 0}, {10, 5, 210, 105}},
        {0.5, {20, 30}, {-15.9, 4.5}, {5, 34, 55, 59}},
        // The drawing scale does not change the size of the paper.
        {1.0, {0, 0}, {-100, -60}, {-100, -60, 0, -10}},
    };
    for (const Case& c : cases) {
        m_Context.SetZoom(c.zoom);
        m_Context.RecalcScale();
        m_Context.GetScrollOffset() = c.offset;
        m_Context.GetOrigin() = c.origin;
        const RECT page = view_display::GetPageRect(m_Context);
        EXPECT_EQ(page.left, c.expected.left) << c.zoom;
        EXPECT_EQ(page.top, c.expected.top) << c.zoom;
        EXPECT_EQ(page.right, c.expected.right) << c.zoom;
        EXPECT_EQ(page.bottom, c.expected.bottom) << c.zoom;
    }
    // Relies on the last case above, which leaves zoom 1.0 and an origin of -100: a right edge of
    // 0 means -100 + 100. Adding a case after it changes this expectation.
    m_Drawing.SetScaleFactor(50);
    m_Context.RecalcScale();
    EXPECT_EQ(view_display::GetPageRect(m_Context).right, 0); // still 100 pixels wide
}

TEST_F(ViewPageTest, BackgroundFillsPageAndBandsAround)
{
    // The starting colour is neither page nor application colour, so a pixel that the painting
    // misses lowers one of the counts. Together the two counts must cover all 1200 pixels.
    CTestSurface surface(40, 30, RGB(1, 2, 3));
    CGdiSurface gdi(&surface.GetDC());
    const RECT page{10, 5, 30, 20};
    view_display::PaintBackground(gdi, RECT{0, 0, 40, 30}, page, kWhite, kApp);
    EXPECT_EQ(surface.CountPixels(kWhite), 20 * 15);
    EXPECT_EQ(surface.CountPixels(kApp), 40 * 30 - 20 * 15);
    // Right and bottom of the page are exclusive: (29, 19) is the last page pixel, and x = 30 or y
    // = 20 already belongs to the bands.
    EXPECT_EQ(surface.GetPixel(10, 5), kWhite);
    EXPECT_EQ(surface.GetPixel(29, 19), kWhite);
    EXPECT_EQ(surface.GetPixel(30, 19), kApp);
    EXPECT_EQ(surface.GetPixel(29, 20), kApp);

    // An area beside the page, and one that only touches it, are all application colour.
    for (const RECT area : {RECT{31, 0, 40, 30}, RECT{30, 0, 40, 30}}) {
        surface.GetDC().FillSolidRect(0, 0, 40, 30, RGB(1, 2, 3));
        view_display::PaintBackground(gdi, area, page, kWhite, kApp);
        // The count also shows that nothing is painted outside the area: the first one is 9
        // columns wide and must give exactly 270 pixels.
        EXPECT_EQ(surface.CountPixels(kApp), (area.right - area.left) * 30);
        EXPECT_EQ(surface.CountPixels(kWhite), 0);
    }
}

TEST_F(ViewPageTest, BorderRunsOnlyBesideTheArea)
{
    CTestSurface surface(40, 30, kWhite);
    CGdiSurface gdi(&surface.GetDC());
    const RECT page{10, 5, 30, 20};
    view_display::DrawPageBorder(gdi, page, RECT{0, 0, 20, 30});
    // Top and bottom edges from the page's left to the area's right, the left edge whole, the
    // right edge at x = 30 from top to bottom of the page (no clip region here); the top-left
    // corner is shared.
    EXPECT_EQ(surface.GetPixel(10, 5), RGB(0, 0, 0));
    EXPECT_EQ(surface.GetPixel(19, 5), RGB(0, 0, 0));
    EXPECT_EQ(surface.GetPixel(20, 5), kWhite);
    EXPECT_EQ(surface.GetPixel(19, 20), RGB(0, 0, 0));
    EXPECT_EQ(surface.GetPixel(10, 19), RGB(0, 0, 0));
    EXPECT_EQ(surface.GetPixel(30, 12), RGB(0, 0, 0));
    // Top and bottom cover x = 10 to 19, left and right cover y = 5 to 19, which makes 50; pixel
    // (10, 5) is in both top and left, so 49 remain. The lower left corner (10, 20) belongs to the
    // bottom edge alone.
    EXPECT_EQ(surface.CountPixels(RGB(0, 0, 0)), 10 + 10 + 15 + 15 - 1);
}

} // namespace
