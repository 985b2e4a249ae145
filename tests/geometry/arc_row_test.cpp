#include "curve_fixtures.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "geometry/figure/geometry_figure.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ArcRowTest : public CurveTest {};

TEST_F(ArcRowTest, FlatteningGivesOnePointPerStepWithAMinimumOfTen)
{
    struct Case {
        const char* what;
        int kind;
        double sweep;
        std::size_t points;
    };
    const Case cases[] = {
        {"quarter circle", RowKind::ArcTo, kStoredPi / 2, 30},
        {"half circle", RowKind::ArcTo, kStoredPi, 60},
        {"whole circle", RowKind::ArcTo, 2 * kStoredPi, 120},
        {"backward half circle", RowKind::ArcTo, -kStoredPi, 60},
        {"small arc", RowKind::ArcTo, 0.1, 10},
        {"quarter ellipse", RowKind::EllipseTo, kStoredPi / 2, 45},
        {"half ellipse", RowKind::EllipseTo, kStoredPi, 90},
        {"whole ellipse", RowKind::EllipseTo, 2 * kStoredPi, 180},
        {"small elliptical arc", RowKind::EllipseTo, -0.1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, c.kind);
        row.SetCells({40, 0}, {20, 20});
        row.m_Center = {20, 0};
        row.m_Radius = 20;
        row.m_Radius2 = c.kind == RowKind::ArcTo ? 0 : 10;
        row.m_StartAngle = kStoredPi;
        row.m_Sweep = c.sweep;
        row.RecalcPoints();
        ASSERT_EQ(row.m_Points.size(), c.points);
        if (c.kind == RowKind::ArcTo) { // the last point is the end point itself
            EXPECT_EQ(row.m_Points.back(), CDPoint(40, 0));
        }
        // Evenly spread: point 1 lies one step from the start.
        const double t = kStoredPi + c.sweep / static_cast<double>(c.points);
        const double b = c.kind == RowKind::ArcTo ? 20 : 10;
        ExpectNear(row.m_Points.front(), {20 + 20 * std::cos(t), b * std::sin(t)}, 1e-9);
    }
}

TEST_F(ArcRowTest, StraightAndEmptyRowsCacheOneOrNoPoint)
{
    struct Case {
        const char* what;
        double radius;
        double radius2;
        double sweep;
        std::size_t points;
    };
    const Case cases[] = {
        {"no sweep", 10, 0, 0, 1},
        {"straight marker", 10, -1, 1, 1},
        {"no radius", 0, 0, 1, 1},
        {"ends together", -1, -1, 1, 0},
        {"damaged sweep", 10, 0, INFINITY, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
        row.SetCells({40, 0}, {20, 20});
        row.m_Radius = c.radius;
        row.m_Radius2 = c.radius2;
        row.m_Sweep = c.sweep;
        row.RecalcPoints();
        ASSERT_EQ(row.m_Points.size(), c.points);
        if (c.points == 1) {
            EXPECT_EQ(row.m_Points[0], CDPoint(40, 0));
        }
    }
}

TEST_F(ArcRowTest, HalfTurnFromZeroToTwoPassesAboveTheChord)
{
    // Fitted through its control point, and rebuilt on its chord by an end drag.
    for (const int mode : {-1, 5}) {
        SCOPED_TRACE(mode);
        CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
        row.SetCells({2, 0}, {1, -1});
        row.m_Sweep = kStoredPi;
        row.m_CtrlAngle = kStoredPi / 2;
        row.GetFigure()->SetTrackMode(mode);
        row.Update();
        ExpectNear(row.m_Center, {1, 0}, 1e-9);
        EXPECT_NEAR(row.m_Radius, 1, 1e-9);
        EXPECT_NEAR(row.m_StartAngle, M_PI, 1e-9);
        EXPECT_NEAR(row.m_Sweep, kStoredPi, 1e-8);
        EXPECT_EQ(row.m_Radius2, 0);
        ExpectNear(row.Control(), {1, -1}, 1e-8);
        // A fitted half turn falls a little short of the stored pi: one point fewer.
        ASSERT_EQ(row.m_Points.size(), mode == 5 ? 60u : 59u);
        EXPECT_EQ(row.m_Points.back(), CDPoint(2, 0));
        double top = 0;
        for (const CDPoint& p : row.m_Points) {
            EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);
            top = std::min(top, p.y);
        }
        EXPECT_NEAR(top, -1, 1e-3);
    }
}

TEST_F(ArcRowTest, ControlOnTheChordLeavesTheRowStraight)
{
    struct Case {
        const char* what;
        CDPoint end;
        CDPoint control;
    };
    const Case cases[] = {
        {"level", {10, 0}, {4, 0.0000005}},
        {"upright", {0, 10}, {0.0000009, 3}},
        {"slanted, equal slopes", {8, 4}, {2, 1}},
        {"control on the start", {8, 4}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
        row.SetCells(c.end, c.control);
        row.Update();
        EXPECT_EQ(row.m_Radius2, -1);
        EXPECT_EQ(row.m_Sweep, 0);
        ASSERT_EQ(row.m_Points.size(), 1u);
        EXPECT_EQ(row.m_Points[0], c.end);
        ExpectNear(row.Control(), c.control, 0); // the control point stays where it was
    }
}

TEST_F(ArcRowTest, EndDragsRebuildTheArcOnTheNewChord)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({20, 0}, {10, -10});
    row.Update(); // a half circle above the chord
    ASSERT_NEAR(row.m_Sweep, kStoredPi, 1e-8);
    row.GetFigure()->SetTrackMode(5);

    struct Case {
        const char* what;
        CDPoint end;
        CDPoint centre;
        double radius;
        std::size_t points;
    };
    const Case cases[] = {
        {"longer chord keeps the half turn", {40, 0}, {20, 0}, 20, 59},
        {"turned chord", {0, 40}, {0, 20}, 20, 59},
        // Ends within a squared distance of 0.001: no length, no points.
        {"ends together", {0.01, 0.02}, {0, 20}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.X.SetDouble(c.end.x);
        row.Y.SetDouble(c.end.y);
        row.Update();
        EXPECT_NEAR(row.m_Radius, c.radius, 1e-8);
        ASSERT_EQ(row.m_Points.size(), c.points);
        if (c.points == 0)
            continue;
        ExpectNear(row.m_Center, c.centre, 1e-8);
        EXPECT_NEAR(row.m_Sweep, kStoredPi, 1e-8);
        // The control point stays at its angle along the arc, half way.
        const double half = row.m_StartAngle + row.m_Sweep / 2;
        ExpectNear(row.Control(),
                   {c.centre.x + c.radius * std::cos(half), c.centre.y + c.radius * std::sin(half)},
                   1e-6);
    }
    EXPECT_TRUE(row.CellsAreFinite());
}

TEST_F(ArcRowTest, AStraightArcGetsAQuarterTurnWhenAnEndFirstMoves)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({30, 0}, {15, 0}); // the control on the chord's middle
    row.Update();
    ASSERT_EQ(row.m_Radius2, -1);
    row.GetFigure()->SetTrackMode(5);
    row.Update();
    EXPECT_NEAR(row.m_Sweep, kStoredPi / 2, 1e-12);
    EXPECT_NEAR(row.m_Radius, 15 / std::sin(kStoredPi / 4), 1e-9);
    EXPECT_EQ(row.m_Points.size(), 30u);
}

TEST_F(ArcRowTest, AStraightArcWithItsControlOffTheMiddleStaysStraightOnAnEndDrag)
{
    // Sweep 0 with the control point elsewhere gives no circle to rebuild (the radius would
    // divide by sin 0): the row stays straight with its control point on the middle.
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({20, 0}, {5, 3});
    row.m_Sweep = 0;
    row.m_Radius2 = 0;
    row.GetFigure()->SetTrackMode(5);
    row.X.SetDouble(30);
    row.Update();
    EXPECT_EQ(row.m_Sweep, 0);
    EXPECT_EQ(row.m_Radius2, -1);
    ExpectNear(row.Control(), {15, 0}, 0);
    ASSERT_EQ(row.m_Points.size(), 1u);
    EXPECT_EQ(row.m_Points[0], CDPoint(30, 0));
    EXPECT_TRUE(row.CellsAreFinite());
    EXPECT_TRUE(std::isfinite(row.m_Radius));
}

TEST_F(ArcRowTest, DrawingFollowsTheSecondPointAndKeepsItsOffsetForEndDrags)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({20, 0}, {0, 0}, 10, -10); // the second point (C, D) above the chord
    row.GetFigure()->SetTrackMode(8);
    row.Update();
    ExpectNear(row.m_Center, {10, 0}, 1e-9);
    EXPECT_NEAR(row.m_Sweep, kStoredPi, 1e-8);
    ExpectNear(row.Control(), {10, -10}, 1e-8);
    // Not the current row: the offset of (C, D) from the far end, and a flag.
    EXPECT_NEAR(row.m_AuxPoint.x, 2.5 * M_PI, 1e-8); // a quarter turn, plus a whole one
    EXPECT_EQ(row.m_AuxPoint.y, 1.0);

    // A move of the end keeps (C, D) at that offset from the fixed end.
    row.GetFigure()->SetTrackMode(5);
    row.X.SetDouble(0);
    row.Y.SetDouble(20);
    row.Update();
    ExpectNear(row.m_Center, {0, 10}, 1e-8);
    ExpectNear({row.C().GetValue(), row.D().GetValue()}, {10, 10}, 1e-8);

    // Ends together while drawing: straight, the control on the middle.
    row.GetFigure()->SetTrackMode(8);
    row.X.SetDouble(0.01);
    row.Y.SetDouble(0);
    row.Update();
    EXPECT_EQ(row.m_Sweep, 0);
    EXPECT_EQ(row.m_Radius2, -1);
    ExpectNear(row.Control(), {0.005, 0}, 1e-12);
}

TEST_F(ArcRowTest, TheFiguresCurrentRowDecidesWhereTheSecondPointFollows)
{
    CCurveRow& row = AddGeometryCurve({0, 0}, RowKind::ArcTo);
    auto& figure = static_cast<CGeometryFigure&>(*row.GetFigure());
    CGeometryRow& start = *row.GetSection()->GetRow(0);
    figure.SetTrackMode(8);
    struct Case {
        const char* what;
        CGeometryRow* current;
        CDPoint q;
        CDPoint expectedQ;
        bool straight;
        double offset;
    };
    const Case cases[] = {
        // A second point still on the fixed end takes the other end: no circle yet.
        {"drawn row, second point on its start", &row, {0, 0}, {20, 0}, true, 0},
        {"start dragged, second point on the end", &start, {20, 0}, {0, 0}, true, 0},
        // The offset of the second point is kept from the end that stays.
        {"drawn row", &row, {10, -10}, {10, -10}, false, -1.5 * M_PI},
        {"start dragged", &start, {10, -10}, {10, -10}, false, 2.5 * M_PI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        figure.SetCurRow(c.current);
        row.SetCells({20, 0}, {}, c.q.x, c.q.y);
        row.m_Radius2 = 0;
        row.Update();
        ExpectNear({row.C().GetValue(), row.D().GetValue()}, c.expectedQ, 0);
        EXPECT_EQ(row.m_Radius2 == -1, c.straight);
        if (c.straight)
            continue;
        EXPECT_NEAR(row.m_AuxPoint.x, c.offset, 1e-8);
        EXPECT_EQ(row.m_AuxPoint.y, 1.0);
    }

    // A taken handle tells the figure which part the drag moves.
    row.SetKind(RowKind::EllipseTo);
    row.SetCells({100, 0}, {50, 20}, 5, 0); // handle 3 at (10, 20)
    row.m_Sweep = 1;
    m_Context.SetToolCode(FigureToolCode::Arc);
    HandleHit hit;
    ASSERT_TRUE(row.HitTestVertex({10, 20}, hit, FALSE));
    EXPECT_EQ(figure.GetDragIndex(), 1); // untouched without the take flag
    ASSERT_TRUE(row.HitTestVertex({10, 20}, hit, TRUE));
    EXPECT_EQ(hit.index, 3);
    EXPECT_EQ(figure.GetDragIndex(), 3);
}

TEST_F(ArcRowTest, MovedRowsKeepTheirCircleAndDirection)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({20, 0}, {10, 10}); // a half circle below the chord: a negative sweep
    row.Update();
    ASSERT_NEAR(row.m_Sweep, -kStoredPi, 1e-8);
    row.GetFigure()->SetTrackMode(16);
    row.X.SetDouble(10);
    row.Y.SetDouble(-10); // a quarter further on the same circle, the long way round
    row.Update();
    ExpectNear(row.m_Center, {10, 0}, 0);
    EXPECT_NEAR(row.m_Sweep, -3 * M_PI / 2, 1e-8);
    ExpectNear(row.Control(), {10 + 10 * std::cos(M_PI / 4), 10 * std::sin(M_PI / 4)}, 1e-8);
}

TEST_F(ArcRowTest, ExactBoundsFollowTheArcOneDegreeAtATime)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({20, 0}, {10, -10});
    row.Update();
    CFigure& figure = *row.GetFigure();
    const FigureTransform placement = figure.GetParentTransform();
    CDPoint min{1e9, 1e9};
    CDPoint max{-1e9, -1e9};
    row.ExtendBounds(placement, min, max, TRUE);
    ExpectNear(min, figure.LocalToParent(placement, {0, -10}), 1e-3);
    ExpectNear(max, figure.LocalToParent(placement, {20, 0}), 1e-6);

    // Below one degree only the end point counts, not the start.
    row.m_Sweep = 0.01;
    min = {1e9, 1e9};
    max = {-1e9, -1e9};
    row.ExtendBounds(placement, min, max, TRUE);
    const CDPoint end =
        figure.LocalToParent(placement, {10 + 10 * std::cos(row.m_StartAngle + 0.01),
                                         10 * std::sin(row.m_StartAngle + 0.01)});
    ExpectNear(min, end, 1e-12);
    ExpectNear(max, end, 1e-12);

    // Without the exact flag the cached points count; an empty row adds nothing.
    row.m_Radius = -1;
    row.RecalcPoints();
    min = {1e9, 1e9};
    row.ExtendBounds(placement, min, max, FALSE);
    EXPECT_EQ(min, CDPoint(1e9, 1e9));
}

TEST_F(ArcRowTest, HitTestsAndNearestPointWalkTheSegmentsFromThePreviousRow)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({200, 0}, {100, -100});
    row.Update();
    EXPECT_TRUE(row.HitTestRow(nullptr, {100, -100}));
    EXPECT_TRUE(row.HitTestRow(nullptr, {0.5, -2})); // the first segment starts at P0
    EXPECT_FALSE(row.HitTestRow(nullptr, {100, 0}));

    CDPoint nearest;
    ASSERT_TRUE(row.GetNearestPoint({100, -150}, nearest));
    ExpectNear(nearest, {100, -100}, 0.5);

    m_Context.SetLimitRect({90, -120, 110, -90});
    EXPECT_TRUE(row.HitTestRow(nullptr, {}));
    m_Context.SetLimitRect({90, -20, 110, 10}); // inside the circle, away from the arc
    EXPECT_FALSE(row.HitTestRow(nullptr, {}));
    m_Context.SetLimitRect({});

    // Device points are clamped.
    row.SetCells({2e6, 0}, {1e6, -1e6});
    row.Update();
    std::vector<POINT> points;
    EXPECT_FALSE(row.HitTestRow(&points, {}));
    ASSERT_EQ(points.size(), row.m_Points.size());
    for (const POINT& p : points) {
        EXPECT_LE(std::abs(p.x), kRowDeviceLimit);
        EXPECT_LE(std::abs(p.y), kRowDeviceLimit);
    }

    // No cached points: the nearest point is the given point.
    row.m_Points.clear();
    ASSERT_TRUE(row.GetNearestPoint({3, 4}, nearest));
    EXPECT_EQ(nearest, CDPoint(3, 4));
}

class ArcDrawingTest : public CurveTest {
protected:
    ArcDrawingTest() { m_Context.SetDC(&m_Surface.GetDC()); }
    ~ArcDrawingTest() override { m_Context.SetDC(nullptr); }

    std::vector<std::string> LineCalls()
    {
        return m_Surface.GetDC().GetCallTexts({"MoveTo", "LineTo"});
    }
    std::string LineTo(CDPoint page)
    {
        const POINT p = m_Context.DocToDevicePoint(page);
        return "LineTo(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    }

    CTestSurface m_Surface{200, 150, RGB(255, 255, 255)};
};

TEST_F(ArcDrawingTest, PolylineStepsByAboutFourSegmentsPerPixelOfRadius)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    const double perUnit = m_Context.DocToDeviceX(1.0);
    struct Case {
        const char* what;
        double radiusPixels;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"radius 2 pixels: every third point and the last",
         2,
         {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 29}},
        {"a tiny radius steps over all but the first and last", 1e-300, {0, 29}},
        {"a large radius draws every point", 100, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                   10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                   20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.m_Radius = c.radiusPixels / perUnit;
        row.m_Radius2 = 0;
        row.m_Center = {0, 0};
        row.m_StartAngle = 0;
        row.m_Sweep = kStoredPi / 2;
        row.SetCells({0, row.m_Radius}, {});
        row.RecalcPoints();
        ASSERT_EQ(row.m_Points.size(), 30u);
        std::vector<std::string> expected;
        for (const int i : c.drawn)
            expected.push_back(LineTo(row.m_Points[static_cast<std::size_t>(i)]));
        m_Surface.GetDC().ClearCalls();
        row.DrawRow({}, -1, {}, -1);
        EXPECT_EQ(LineCalls(), expected);
    }

    // Cuts: from the point after the from cut, up to the to cut, then the to point.
    row.m_Radius = 100 / perUnit;
    row.SetCells({0, row.m_Radius}, {});
    row.RecalcPoints();
    m_Surface.GetDC().ClearCalls();
    row.DrawRow({10, 10}, 26, {50, 50}, 29);
    const POINT from = m_Context.DocToDevicePoint({10, 10});
    EXPECT_EQ(LineCalls(),
              (std::vector<std::string>{
                  "MoveTo(" + std::to_string(from.x) + ", " + std::to_string(from.y) + ")",
                  LineTo(row.m_Points[27]), LineTo(row.m_Points[28]), LineTo({50, 50})}));
}

TEST_F(ArcDrawingTest, ControlHandleHitsOnlyUnderTheArcTools)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::ArcTo);
    row.SetCells({200, 0}, {100, -100});
    row.Update();
    const double t = 10 * m_Context.GetScaleByZoom();
    struct Case {
        int tool;
        CDPoint point;
        bool hit;
    };
    const Case cases[] = {
        {FigureToolCode::Sector, {100 + t, -100 - t}, true},
        {FigureToolCode::Arc, {100, -100}, true},
        {FigureToolCode::Arc, {100 + t + 0.01, -100}, false},
        {FigureToolCode::Select, {100, -100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        m_Context.SetToolCode(c.tool);
        HandleHit hit;
        ASSERT_EQ(row.HitTestVertex(c.point, hit, FALSE) != 0, c.hit);
        if (!c.hit)
            continue;
        EXPECT_EQ(hit.kind, RowHandleKind::ControlPoint);
        EXPECT_EQ(hit.index, 1);
        ExpectNear(hit.point, {100, -100});
    }
}

TEST_F(ArcDrawingTest, FactorsOfEveryPathKindFollowTheirValues)
{
    for (const int kind : {RowKind::LineTo, RowKind::ArcTo, RowKind::EllipseTo}) {
        SCOPED_TRACE(kind);
        CCurveRow& row = AddCurve({0, 0}, kind, {.width = 200, .height = 0});
        row.SetCells({50, 20}, {100, 10}, 40, 7);
        row.UpdateFactors();
        EXPECT_EQ(row.X.GetFormulaText("Width*"), "Width*0.250000");
        EXPECT_EQ(row.A.GetFormulaText("Width*"), "Width*0.500000");
        if (kind != RowKind::LineTo) { // a straight row's C and D are plain numbers
            EXPECT_EQ(row.C().GetFormulaText("Width*"), "Width*0.200000");
        }
        // Over a Height of 0 the cells keep their values as numbers.
        row.GetFigure()->Height.SetValue(10);
        for (CDoubleCell* cell : {&row.Y, &row.B, &row.D()})
            cell->ForceRecalc();
        EXPECT_EQ(row.Y.GetValue(), 20);
        EXPECT_EQ(row.B.GetValue(), 10);
        EXPECT_EQ(row.D().GetValue(), 7);
    }
}

} // namespace
