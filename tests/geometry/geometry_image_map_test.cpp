/*
 * Checks how a linked figure becomes AREA lines of an HTML image map. RemoveContainedPolygons is
 * tested alone on plain polygons; the other tests go through one figure, which gets its shape from
 * AddOutline and SetText, is written by WriteImageMapArea and is read back by Areas as bare
 * coordinate lists. A test may change the figure between calls of Areas, and those changes last
 * until it undoes them. The answer of the call is checked apart from the text, because a figure
 * may succeed without writing an area.
 */
#include "app/hyperlink.h"
#include "document/drawing.h"
#include "geometry/figure/geometry_image_map.h"
#include "geometry_figure_fixtures.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Polygon = std::vector<POINT>;

// The corner order is part of the result, since the tests compare polygons point by point.
Polygon Rect(int left, int top, int right, int bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TEST(RemoveContainedPolygons, DropsEveryPolygonInsideAnother)
{
    const Polygon big = Rect(0, 0, 100, 100);
    const Polygon small = Rect(10, 10, 20, 20);
    const Polygon apart = Rect(200, 0, 300, 100);
    const Polygon crossing = Rect(50, 50, 150, 150);
    // A U shape whose notch holds the notch polygon: its vertices lie inside the U's outline,
    // its edges cross it.
    const Polygon u = {{0, 0},  {30, 0},  {30, 80},   {70, 80},
                       {70, 0}, {100, 0}, {100, 100}, {0, 100}};
    // All four corners lie in the arms or the base of the U, but the top edge runs at y 70 from x
    // 20 to 80 and crosses the gap between x 30 and 70. Testing the corners alone would wrongly
    // call it contained.
    const Polygon notch = {{20, 70}, {80, 70}, {80, 90}, {20, 90}};
    const Polygon touching = Rect(0, 0, 50, 100); // shares edges with big
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        std::vector<Polygon> kept;
    };
    const Case cases[] = {
        {"inner after outer", {big, small}, {big}},
        {"inner before outer", {small, apart, big}, {apart, big}},
        {"apart", {big, apart}, {big, apart}},
        {"crossing", {big, crossing}, {big, crossing}},
        {"edges cross the outline", {u, notch}, {u, notch}},
        {"touching inside", {touching, big}, {big}},
        {"equal: the earlier goes", {big, apart, big}, {apart, big}},
        {"empty stays", {Polygon{}, big, small}, {Polygon{}, big}},
    };
    for (const Case& c : cases) {
        // Works on a copy because the function changes the list in place; the polygons that remain
        // keep their order.
        std::vector<Polygon> polygons = c.polygons;
        RemoveContainedPolygons(polygons);
        EXPECT_EQ(polygons, c.kept) << c.name;
    }
}

/// A linked geometry figure 100 by 50 at (100, 100) on the page; the area lines it writes are
/// read as their coordinate lists.
class GeometryImageMapTest : public GeometryFigureTest {
protected:
    // The members below are initialised before this body runs, so the figure already exists here.
    // The default root transform leaves page positions plain: local (0, 0) of the figure is page
    // (100, 100).
    GeometryImageMapTest()
    {
        auto link = std::make_unique<CHyperlink>();
        link->SetKind(CHyperlink::Address);
        link->SetTarget("http://example.com/");
        m_Figure.SetHyperlink(std::move(link));
        Root().SetParentTransform(FigureTransform());
    }

    /// A closed section through the local points.
    void AddOutline(const std::vector<CDPoint>& points)
    {
        // Needs at least one point. The first one is added again at the end to close the outline,
        // which is why the expected coordinate lists end with the pair they began with.
        CGeometrySection& section = AddSection(m_Figure);
        AddRow(m_Figure, section, RowKind::Start, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            AddRow(m_Figure, section, RowKind::LineTo, points[i]);
        AddRow(m_Figure, section, RowKind::LineTo, points.front());
        Recalc(m_Figure);
    }

    /// Text whose laid-out box spans the local rectangle.
    void SetText(const std::string& text, CDRect box)
    {
        CTextBlock& block = *m_Figure.GetTextBlock();
        block.SetText(text);
        block.TextWidth.SetValue(box.right - box.left);
        block.TextHeight.SetValue(box.bottom - box.top);
        // With the text pin at (0, 0) the text origin is the left top corner of the box, so a box
        // of {10, 10, 40, 30} spans page (110, 110) to (140, 130).
        block.TextPinX.SetValue(0);
        block.TextPinY.SetValue(0);
        block.TextAngle.SetValue(0);
        block.TextOriginX.SetValue(box.left);
        block.TextOriginY.SetValue(box.top);
        block.UpdateNegPin();
        block.SetOwnerPlacement(m_Figure.GetChildTransform());
        // The bounds are set by hand, relative to the text box, so no font has to be measured.
        block.SetLaidOutBounds(CDPoint(0, 0), CDPoint(box.right - box.left, box.bottom - box.top));
    }

    /// The COORDS of every area written, and the answer.
    std::vector<std::string> Areas(BOOL* answer = nullptr, CDPoint origin = {}, double scale = 1)
    {
        std::string text;
        const BOOL written =
            m_Figure.WriteImageMapArea(text, "drawing", 0, m_Exported, 1, origin, scale, scale);
        if (answer)
            *answer = written;
        std::vector<std::string> coords;
        const std::string head = "<AREA SHAPE=POLY COORDS=\"";
        const std::string tail = "\" HREF=\"http://example.com/\">\r\n";
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            // The two extra characters keep the line break in the line, since the expected tail
            // ends with it.
            const std::string line = text.substr(at, end + 2 - at);
            EXPECT_EQ(line.substr(0, head.size()), head);
            EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
            coords.push_back(line.substr(head.size(), line.size() - head.size() - tail.size()));
            at = end + 2;
        }
        return coords;
    }

    std::vector<int> m_Exported{0};
    CGeometryFigure& m_Figure =
        AddGeometryFigure({.width = 100, .height = 50, .originX = 100, .originY = 100});
};

TEST_F(GeometryImageMapTest, OutlinesAndTextWriteOneAreaEachUnlessNested)
{
    AddOutline({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    // Text inside the closed outline is dropped as nested.
    SetText("abc", {10, 10, 40, 30});
    EXPECT_EQ(Areas(), (std::vector<std::string>{"100,100,200,100,200,150,100,150,100,100"}));

    // Without line and fill only the text area remains.
    m_Figure.SetLineStyle(0);
    m_Figure.SetFillPattern(0);
    EXPECT_EQ(Areas(), (std::vector<std::string>{"110,110,140,110,140,130,110,130,110,110"}));

    // Nothing shown: TRUE without areas.
    SetText("", {10, 10, 40, 30});
    // Starts as FALSE so that the TRUE below can only come from the call.
    BOOL answer = FALSE;
    EXPECT_TRUE(Areas(&answer).empty());
    EXPECT_TRUE(answer);
}

TEST_F(GeometryImageMapTest, NestedSectionsWriteTheOuterAndHiddenOnesNothing)
{
    AddOutline({{10, 10}, {20, 10}, {20, 20}}); // inside the next one
    AddOutline({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    // Lies apart from the other two and would write an area of its own if it were visible.
    AddOutline({{200, 0}, {300, 0}, {300, 50}});
    m_Figure.GetGeometrySection(2)->m_Visible.SetValue(0);
    EXPECT_EQ(Areas(), (std::vector<std::string>{"100,100,200,100,200,150,100,150,100,100"}));
}

TEST_F(GeometryImageMapTest, CoordinatesTruncateTowardZeroAndStayInTheDeviceRange)
{
    AddOutline({{0, 0}, {100, 0}, {100, 50}});
    struct Case {
        CDPoint origin;
        double scale;
        std::string coords;
    };
    // A coordinate is the page position minus the origin, times the scale, cut toward zero and
    // then limited. From 89.1, page 100, 200 and 150 give 10, 110 and 60. At scale 1000 every
    // corner reaches the limit, so the equal neighbours shrink to one pair. At 0.01 page 150 gives
    // 0.5, cut to 0, so the second and third corners are both 1,0 and are written once, while the
    // closing 0,0 stays because its neighbour differs.
    const Case cases[] = {
        // 10.9 pixels right of the origin gives 10; 10.9 left of it gives -10.
        {{89.1, 89.1}, 1.0, "10,10,110,10,110,60,10,10"},
        {{110.9, 110.9}, 1.0, "-10,-10,89,-10,89,39,-10,-10"},
        // Far outside the picture: limited to +-32000.
        {{0, 0}, 1000.0, "32000,32000"},
        {{100000, 100000}, 1.0, "-32000,-32000"},
        // A small scale makes neighbours equal: each appears once.
        {{100, 100}, 0.01, "0,0,1,0,0,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Areas(nullptr, c.origin, c.scale), (std::vector<std::string>{c.coords}))
            << c.scale;
}

TEST_F(GeometryImageMapTest, BlockedOrNonPrintingFiguresWriteNothing)
{
    AddOutline({{0, 0}, {100, 0}, {100, 50}});
    BOOL answer = FALSE;
    // Shows first that the figure does write an area, so each empty result below comes from the
    // one change made before it. Each change is undone before the next.
    EXPECT_EQ(Areas(&answer).size(), 1u);
    EXPECT_TRUE(answer);

    m_Figure.SetNonPrinting(TRUE);
    EXPECT_TRUE(Areas(&answer).empty());
    EXPECT_FALSE(answer);
    m_Figure.SetNonPrinting(FALSE);

    m_Figure.SetLayer(2);
    Drawing().GetLayer(2).bVisible = 0;
    EXPECT_TRUE(Areas(&answer).empty());
    EXPECT_FALSE(answer);
    Drawing().GetLayer(2).bVisible = 1;

    m_Figure.SetHyperlink(nullptr);
    EXPECT_TRUE(Areas(&answer).empty());
    EXPECT_FALSE(answer);
}

} // namespace
