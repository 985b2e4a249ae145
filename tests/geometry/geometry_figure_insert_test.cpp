// Inserting vertices into paths and splitting paths.

#include "geometry/figure_snapshot.h"
#include "geometry/geometry_figure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPiValue = 3.14159265358979323846;

class GeometryInsertTest : public GeometryFigureTest {
protected:
    // A figure placed at (300, 200) with its pin at the local origin, holding one section.
    CGeometryFigure& Figure()
    {
        if (!m_Figure) {
            m_Figure =
                &AddGeometryFigure({.width = 200, .height = 100, .originX = 300, .originY = 200});
            m_Figure->SetParentTransform(Root().GetChildTransform());
            m_Section = &AddSection(*m_Figure);
        }
        return *m_Figure;
    }
    CGeometryRow& Row(int kind, CDPoint point, std::initializer_list<double> cells = {})
    {
        return AddRow(Figure(), *m_Section, kind, point, cells);
    }

    std::vector<CDPoint> PagePoints(int section)
    {
        std::vector<CDPoint> points;
        for (const auto& row : Figure().GetGeometrySection(section)->m_Rows)
            points.push_back(Figure().LocalToPage(row->GetEndPoint()));
        return points;
    }

    std::vector<int> Kinds(int section)
    {
        std::vector<int> kinds;
        for (const auto& row : Figure().GetGeometrySection(section)->m_Rows)
            kinds.push_back(row->GetKind());
        return kinds;
    }

    CDPoint Page(CDPoint local) { return Figure().LocalToPage(local); }

    CGeometryFigure* m_Figure = nullptr;
    CGeometrySection* m_Section = nullptr;
};

void ExpectPoints(const std::vector<CDPoint>& actual, const std::vector<CDPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual[i], expected[i], 1e-9);
    }
}

TEST_F(GeometryInsertTest, PointOnTheRowsEndInsertsNothing)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 100});
    Recalc(Figure());
    const FigureSnapshot before = TakeSnapshot(Figure());
    for (const CDPoint offset : {CDPoint(0, 0), CDPoint(0.0009, 0), CDPoint(0, -0.001)}) {
        EXPECT_FALSE(Figure().InsertVertex(0, 1, Page({100 + offset.x, offset.y})));
        EXPECT_EQ(TakeSnapshot(Figure()), before);
    }
}

TEST_F(GeometryInsertTest, InsertsALineToAndMakesItCurrent)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::LineTo, {100, 0});
    Row(RowKind::LineTo, {100, 100});
    Recalc(Figure());
    const std::vector<CDPoint> before = PagePoints(0);

    ASSERT_TRUE(Figure().InsertVertex(0, 2, Page({100, 40})));

    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 1, 1}));
    ExpectPoints(PagePoints(0), {before[0], before[1], Page({100, 40}), before[2]});
    const CGeometrySection& section = *Figure().GetGeometrySection(0);
    for (int i = 0; i < section.GetRowCount(); ++i)
        EXPECT_EQ(section.GetRow(i)->GetRowIndex(), i);
    EXPECT_EQ(Figure().GetCurRow(), section.GetRow(2));
    EXPECT_EQ(Figure().GetTrackMode(), -1);
    EXPECT_TRUE(section.GetRow(2)->X.IsScaled());
}

TEST_F(GeometryInsertTest, AtTheStartPointOfAnArcTheNewRowIsALine)
{
    Row(RowKind::Start, {0, 0});
    Row(RowKind::ArcTo, {100, 0}, {50, 50});
    Recalc(Figure());
    ASSERT_TRUE(Figure().InsertVertex(0, 1, Page({0, 0})));
    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 2}));
}

TEST_F(GeometryInsertTest, SplitArcsKeepTheirCurve)
{
    // A half circle about (50, 0) of radius 50, and a half ellipse about (100, 0) with
    // half-axes 100 and 50, each split at the parameter of 60 degrees.
    struct Case {
        const char* name;
        int kind;
        CDPoint end;
        std::vector<double> cells;
        CDPoint centre;
        CDPoint radii;
    };
    const Case cases[] = {
        {"arc", RowKind::ArcTo, {100, 0}, {50, 50}, {50, 0}, {50, 50}},
        {"ellipse", RowKind::EllipseTo, {200, 0}, {100, 50, 2, 0}, {100, 0}, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Figure = nullptr;
        Row(RowKind::Start, {0, 0});
        CGeometryRow& arc = Row(c.kind, c.end);
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            arc.GetCell(RowPart::A + static_cast<int>(i))->SetValue(c.cells[i]);
        arc.UpdateFactors();
        Recalc(Figure());
        const CDPoint centre = Page(c.centre);
        const double t = 60 * kPiValue / 180;
        const CDPoint at =
            Page({c.centre.x + c.radii.x * std::cos(t), c.centre.y + c.radii.y * std::sin(t)});

        ASSERT_TRUE(Figure().InsertVertex(0, 1, at));
        Recalc(Figure());

        EXPECT_EQ(Kinds(0), (std::vector<int>{0, c.kind, c.kind}));
        // The new vertex lies on the curve, and so does every point of both pieces.
        const auto offCurve = [&](CDPoint page) {
            const CDPoint d{page.x - centre.x, page.y - centre.y};
            return std::hypot(d.x / c.radii.x, d.y / c.radii.y) - 1;
        };
        EXPECT_NEAR(offCurve(PagePoints(0)[1]), 0, 1e-9);
        const CGeometrySection& section = *Figure().GetGeometrySection(0);
        for (int r = 1; r <= 2; ++r) {
            ASSERT_GT(section.GetRow(r)->GetPoints().size(), 2u);
            for (const CDPoint& point : section.GetRow(r)->GetPoints())
                EXPECT_NEAR(offCurve(point), 0, 1e-9) << r;
        }
        ExpectNear(PagePoints(0).back(), Page(c.end), 1e-9);
    }
}

TEST_F(GeometryInsertTest, InsertsAKnotIntoASpline)
{
    m_Figure = &AddGeometryFigure({.width = 200, .height = 100, .originX = 300, .originY = 200});
    m_Section = &AddSpline(*m_Figure, {{0, 50}, {100, 0}, {200, 50}});
    Recalc(Figure());
    const CGeometryRow& knot = *m_Section->GetRow(3);
    ASSERT_FALSE(knot.GetPoints().empty());
    const CDPoint on = knot.GetPoints()[knot.GetPoints().size() / 2];

    ASSERT_TRUE(Figure().InsertVertex(0, 3, on));

    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 5, 4, 4, 4}));
    ExpectNear(PagePoints(0)[3], on, 1e-6);
    EXPECT_EQ(Figure().GetCurRow(), m_Section->GetRow(3));
    EXPECT_EQ(Figure().GetDragIndex(), 0);
}

} // namespace
