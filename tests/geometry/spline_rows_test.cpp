/*
 * Checks the rows that make up a spline, a SplineStart followed by its knots, against values the
 * tests work out themselves. Most tests add rows to a figure, with the SplineStart at row 1 and
 * the knots from row 2, and then compare handles, flattened points, bounds or line-end cuts.
 * Handles depend on the neighbouring rows, and flattened points depend on the handles, so Recalc
 * has to run before cached points are read, and RecomputeHandles makes them invalid again. Cells
 * hold positions in the figure while cached points lie on the page, which is why LocalToPage
 * stands between the two in the comparisons.
 */
#include "geometry/spline_rows.h"
#include "geometry_figure_fixtures.h"
#include "table/shape_sheet_section.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Zero when a and b are parallel, whichever way they point, so the tests pair it with Dot to
// settle the direction.
double Cross(CDPoint a, CDPoint b)
{
    return a.x * b.y - a.y * b.x;
}

// Positive when the angle between a and b is less than 90 degrees; with a Cross near zero this
// means they point the same way.
double Dot(CDPoint a, CDPoint b)
{
    return a.x * b.x + a.y * b.y;
}

double Length(CDPoint v)
{
    return std::hypot(v.x, v.y);
}

CDPoint Minus(CDPoint a, CDPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

// Evaluates the cubic Bezier curve directly from its four weights, as a reference for
// FlattenBezier. The weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
CDPoint Bernstein(const std::array<CDPoint, 4>& p, double t)
{
    const double u = 1 - t;
    const double b0 = u * u * u;
    const double b1 = 3 * u * u * t;
    const double b2 = 3 * u * t * t;
    const double b3 = t * t * t;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
            b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
}

// The cast is unchecked: the caller must pass the index of an existing row that really is a
// SplineKnot.
CSplineKnotRow& Knot(CGeometrySection& section, int row)
{
    return static_cast<CSplineKnotRow&>(*section.GetRow(row));
}

// Unchecked like Knot: the row must exist and be a SplineStart.
CSplineStartRow& Start(CGeometrySection& section, int row)
{
    return static_cast<CSplineStartRow&>(*section.GetRow(row));
}

// A and B hold the handle as a position in the figure, not as an offset from the knot; subtract
// the knot to get its direction and length.
CDPoint Incoming(const CSplineKnotRow& knot)
{
    return {knot.A.GetValue(), knot.B.GetValue()};
}

// C and D, likewise a position: the control point through which the following piece leaves this
// knot.
CDPoint Outgoing(const CSplineKnotRow& knot)
{
    return {knot.C.GetValue(), knot.D.GetValue()};
}

TEST(SplineFlatteningTest, ThirtyFourPointsAtTheParametersOfThirtySeconds)
{
    struct Case {
        const char* name;
        std::array<CDPoint, 4> control;
    };
    const Case cases[] = {
        {"curve", {{{0, 0}, {10, 30}, {40, -20}, {50, 10}}}},
        {"loop", {{{5, 5}, {-40, 60}, {60, 60}, {5, 5}}}},
        {"one point", {{{7, -3}, {7, -3}, {7, -3}, {7, -3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplinePoints points;
        // Fills the array with a value far from the curves, so an entry that FlattenBezier leaves
        // unwritten fails the checks.
        points.fill({1e300, 1e300});
        FlattenBezier(c.control, points);
        // The start point twice, the end point last, exactly.
        EXPECT_EQ(points[0], c.control[0]);
        EXPECT_EQ(points[1], c.control[0]);
        EXPECT_EQ(points[33], c.control[3]);
        // Parameter s / 32 sits at index s + 1 because the start point takes up indices 0 and 1.
        // For the first case s = 16 gives t = 0.5, so points[17] must be (25, 5). The inner points
        // may differ by rounding, while the ends above must match exactly.
        for (int s = 0; s <= 32; ++s) {
            const CDPoint expected = Bernstein(c.control, s / 32.0);
            const CDPoint actual = points[static_cast<std::size_t>(s + 1)];
            EXPECT_NEAR(actual.x, expected.x, 1e-9) << s;
            EXPECT_NEAR(actual.y, expected.y, 1e-9) << s;
        }
    }
}

class SplineRowTest : public GeometryFigureTest {};

TEST_F(SplineRowTest, KnotHandlesFollowTheirNeighbours)
{
    CGeometryFigure& figure = AddGeometryFigure();
    // The distances from K1 are 50 to S and about 72.8 to K2, so S is the nearer neighbour and
    // sets the handle length.
    const CDPoint s{0, 0};
    const CDPoint k1{30, 40};
    const CDPoint k2{100, 20};
    CGeometrySection& section = AddSpline(figure, {s, k1, k2});
    const CSplineKnotRow& first = Knot(section, 2);
    const CSplineKnotRow& last = Knot(section, 3);

    // K1: parallel to K2 - S, pointing back toward S, 0.4 x the nearer neighbour (|K1 - S| = 50).
    const CDPoint in1 = Minus(Incoming(first), k1);
    // The tolerance is loose because the angle is rounded to single precision: an error of about
    // 1e-7 is multiplied by the two lengths, 20 and about 102.
    EXPECT_NEAR(Cross(in1, Minus(k2, s)), 0, 1e-3);
    EXPECT_GT(Dot(in1, Minus(s, k2)), 0);
    EXPECT_NEAR(Length(in1), 20, 1e-5);
    // Computed in single precision, as stored shapes were made.
    const float angle = static_cast<float>(std::atan2(s.y - k2.y, s.x - k2.x));
    // The exact comparisons below need the same roundings in the same places: square root and
    // factor in float, then cosine and sine in double. The result is A at about 10.39 and B at
    // about 36.08.
    const double r = std::sqrt(static_cast<float>(2500.0)) * 0.4F;
    EXPECT_EQ(first.A.GetValue(), k1.x + std::cos(static_cast<double>(angle)) * r);
    EXPECT_EQ(first.B.GetValue(), k1.y + std::sin(static_cast<double>(angle)) * r);
    // The outgoing handle is the incoming one mirrored through the knot, which keeps the curve
    // smooth there; here it lies at about (49.61, 43.92).
    EXPECT_EQ(Outgoing(first),
              CDPoint(2 * k1.x - first.A.GetValue(), 2 * k1.y - first.B.GetValue()));

    // K2, the last knot: its incoming handle points at K1's outgoing one, |K2 - K1| / 2 long.
    const CDPoint in2 = Minus(Incoming(last), k2);
    // The last knot has no following neighbour to form a chord with, so its direction is taken
    // from K1's outgoing handle. Dividing the cross product by this length turns it into the
    // distance from the line.
    const CDPoint toward = Minus(Outgoing(first), k2);
    EXPECT_NEAR(Cross(in2, toward) / Length(toward), 0, 1e-4);
    EXPECT_GT(Dot(in2, toward), 0);
    EXPECT_NEAR(Length(in2), Length(Minus(k2, k1)) / 2, 1e-9);
    EXPECT_EQ(Outgoing(last), CDPoint(2 * k2.x - last.A.GetValue(), 2 * k2.y - last.B.GetValue()));

    // The start's handle points at K1's incoming handle, half the way to K1.
    const CSplineStartRow& start = Start(section, 1);
    // K1 is 50 away from S, so the handle must be 25 long.
    const CDPoint handle = Minus(CDPoint(start.A.GetValue(), start.B.GetValue()), s);
    EXPECT_NEAR(Cross(handle, Minus(Incoming(first), s)), 0, 1e-9);
    EXPECT_GT(Dot(handle, Minus(Incoming(first), s)), 0);
    EXPECT_NEAR(Length(handle), 25, 1e-9);
}

TEST_F(SplineRowTest, HandleCasesWithoutAChordOrAPreviousKnot)
{
    struct Case {
        const char* name;
        std::vector<CDPoint> points; // S, then the knots
        int row;                     // the knot recomputed
        bool keeps;                  // handles unchanged
    };
    // In the first case both neighbours lie at (10, 10) and the knot is sqrt(2000), about 44.72,
    // from each, so its handles reach about 17.89 to either side: A near 67.89 and C near 32.11,
    // with B and D staying at Y = 30.
    const Case cases[] = {
        // Coinciding neighbours give atan2(0, 0) = 0: horizontal handles.
        {"coinciding neighbours", {{10, 10}, {50, 30}, {10, 10}}, 2, false},
        // A last knot right after the SplineStart has no previous knot to point at.
        {"single knot", {{0, 0}, {40, 25}}, 2, true},
        // A last knot on the previous knot's outgoing handle has no direction.
        {"on the previous handle", {{0, 0}, {40, 0}, {60, 0}}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        CGeometrySection& section = AddSection(figure);
        AddRow(figure, section, RowKind::Start, c.points[0]);
        AddRow(figure, section, RowKind::SplineStart, c.points[0], {c.points[0].x, c.points[0].y});
        // The knots start with the arbitrary handles 1, 2, 3, 4, so a case that must keep its
        // handles can be told from one that computes new ones.
        for (std::size_t i = 1; i < c.points.size(); ++i)
            AddRow(figure, section, RowKind::SplineKnot, c.points[i], {1, 2, 3, 4});
        if (std::string(c.name) == "on the previous handle") {
            // Puts the outgoing handle of the first knot exactly on the second knot at (60, 0).
            // The vector between them is then zero, and the recomputed knot has no direction to
            // take.
            Knot(section, 2).C.SetDouble(60);
            Knot(section, 2).D.SetDouble(0);
        }
        CSplineKnotRow& knot = Knot(section, c.row);
        const std::array<double, 4> before{knot.A.GetValue(), knot.B.GetValue(), knot.C.GetValue(),
                                           knot.D.GetValue()};
        knot.RecomputeHandles();
        const std::array<double, 4> after{knot.A.GetValue(), knot.B.GetValue(), knot.C.GetValue(),
                                          knot.D.GetValue()};
        // Keeping the handles means leaving all four cells exactly as they were, with no rounding
        // allowed.
        if (c.keeps) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(knot.B.GetValue(), knot.Y.GetValue());
        EXPECT_EQ(knot.D.GetValue(), knot.Y.GetValue());
        EXPECT_NEAR(knot.A.GetValue() - knot.X.GetValue(), 0.4 * std::sqrt(2000.0), 1e-5);
        EXPECT_EQ(knot.C.GetValue(), 2 * knot.X.GetValue() - knot.A.GetValue());
    }
}

TEST_F(SplineRowTest, KnotPointsAreTheFlattenedPieceOnThePage)
{
    CGeometryFigure& figure =
        AddGeometryFigure({.originX = 300, .originY = 200, .angleDegrees = 30});
    CGeometrySection& section = AddSpline(figure, {{0, 0}, {40, 30}, {90, 10}});
    Recalc(figure);
    for (int row = 2; row <= 3; ++row) {
        SCOPED_TRACE(row);
        CSplineKnotRow& knot = Knot(section, row);
        EXPECT_TRUE(knot.ArePointsValid());
        // The control points are mapped to the page first and flattened afterwards. Flattening
        // first and mapping the 34 points would give the same curve but different rounding, and
        // the comparison below is exact.
        std::array<CDPoint, 4> control = knot.GetControlPoints();
        for (CDPoint& p : control)
            p = figure.LocalToPage(p);
        SplinePoints expected;
        FlattenBezier(control, expected);
        ASSERT_EQ(knot.GetPoints().size(), 34U);
        for (std::size_t i = 0; i < 34; ++i)
            EXPECT_EQ(knot.GetPoints()[i], expected[i]) << i;
        // New handles make the flattened points stale. This runs for row 2 before row 3 is
        // checked, and row 3's piece leaves through row 2's outgoing handle, so recomputing with
        // unmoved neighbours must give the same values for row 3 to match.
        knot.RecomputeHandles();
        EXPECT_FALSE(knot.ArePointsValid());
    }
    // The second piece starts where the first ends, through the first knot's outgoing handle.
    const std::array<CDPoint, 4> second = Knot(section, 3).GetControlPoints();
    EXPECT_EQ(second[0], CDPoint(40, 30));
    EXPECT_EQ(second[1], Outgoing(Knot(section, 2)));
    // A SplineStart caches only its own point, on the page, since the piece that leaves it belongs
    // to the following knot.
    ASSERT_EQ(Start(section, 1).GetPoints().size(), 1U);
    EXPECT_EQ(Start(section, 1).GetPoints()[0], figure.LocalToPage({0, 0}));
}

TEST_F(SplineRowTest, AMovedRowKeepsItsPagePosition)
{
    CGeometryFigure& from = AddGeometryFigure({.width = 120,
                                               .height = 80,
                                               .originX = 200,
                                               .originY = 100,
                                               .angleDegrees = 30,
                                               .pinX = 60,
                                               .pinY = 40});
    // Size, origin, angle and flip all differ from the first figure, so keeping the page position
    // forces the cell values to change.
    CGeometryFigure& to = AddGeometryFigure({.width = 50,
                                             .height = 90,
                                             .originX = -40,
                                             .originY = 70,
                                             .angleDegrees = -45,
                                             .flipX = true});
    CGeometrySection& section = AddSpline(from, {{10, 20}, {60, 70}, {110, 5}});
    CGeometrySection& target = AddSection(to);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        CGeometryRow& moving = *section.GetRow(row);
        std::vector<CDPoint> before;
        // Walks the cells as x and y pairs, the point first and then its handles, and stops when
        // GetCell finds no y cell for the next pair. The page positions are taken before the move
        // because the cells are rewritten by it.
        for (int part = RowPart::X; moving.GetCell(part + 1); part += 2)
            before.push_back(from.LocalToPage(
                {moving.GetCell(part)->GetValue(), moving.GetCell(part + 1)->GetValue()}));
        moving.MoveToFigure(&to);
        EXPECT_EQ(moving.GetFigure(), &to);
        std::size_t i = 0;
        for (int part = RowPart::X; moving.GetCell(part + 1); part += 2, ++i) {
            CCell& x = *moving.GetCell(part);
            CCell& y = *moving.GetCell(part + 1);
            ExpectNear(to.LocalToPage({x.GetValue(), y.GetValue()}), before[i], 1e-9);
            // A SplineStart reads as Width or Height times a ratio at once; a knot's cells
            // are scaled cells whose factors the next update derives.
            EXPECT_TRUE(x.IsScaled());
            EXPECT_TRUE(y.IsScaled());
        }
        // Proves that every pair was compared: point and two handles for a knot, point and one
        // handle for a SplineStart.
        EXPECT_EQ(i, moving.GetRowType() == RowType::SplineKnot ? 3U : 2U);
    }
    // Hand the rows to the target's section so that each figure frees only its own rows.
    for (int row = 3; row >= 1; --row)
        target.m_Rows.insert(target.m_Rows.begin(), std::move(section.m_Rows[row]));
    // Drops the entries whose rows were moved out and keeps row 0, which still belongs to the
    // first figure.
    section.m_Rows.resize(1);
}

TEST_F(SplineRowTest, BrokenSplinesStayInsideTheirSectionAndAnswerFiniteValues)
{
    struct Case {
        const char* name;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"SplineStart in row 0", {RowKind::SplineStart, RowKind::SplineKnot}},
        {"SplineStart without a knot", {RowKind::Start, RowKind::SplineStart}},
        {"knot after a LineTo", {RowKind::Start, RowKind::LineTo, RowKind::SplineKnot}},
        {"knot in row 0", {RowKind::SplineKnot, RowKind::SplineKnot}},
        {"SplineStart before a LineTo", {RowKind::Start, RowKind::SplineStart, RowKind::LineTo}},
    };
    const auto finite = [](CDPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddGeometryFigure();
        CGeometrySection& section = AddSection(figure);
        double x = 10;
        for (const int kind : c.kinds) {
            // The rows lie at (10, 5), (30, 15) and (50, 25), each with handles 5 to either side,
            // so no two rows coincide by accident.
            AddRow(figure, section, kind, {x, x / 2}, {x + 5, x, x - 5, x});
            x += 20;
        }
        const int last = section.GetLastIndex();
        for (int i = 0; i <= last; ++i) {
            CGeometryRow& row = *section.GetRow(i);
            SCOPED_TRACE(i);
            // Handles come first and points last, because the points are flattened from the
            // handles. Each step must cope with neighbours that are absent or of another kind.
            row.RecomputeHandles();
            row.UpdateAuxCells();
            row.RecalcPoints();
            for (int part = RowPart::X; part <= RowPart::D; ++part) {
                // GetCell gives null for a part that the row does not have, such as C and D of a
                // SplineStart.
                if (const CCell* cell = row.GetCell(part)) {
                    EXPECT_TRUE(std::isfinite(cell->GetValue())) << part;
                }
            }
            for (const CDPoint& p : row.GetPoints())
                EXPECT_TRUE(finite(p));
            CDPoint nearest;
            if (row.GetNearestPoint({3, 4}, nearest)) {
                EXPECT_TRUE(finite(nearest));
            }
            for (const BOOL exact : {FALSE, TRUE}) {
                CDPoint min{1e9, 1e9};
                CDPoint max{-1e9, -1e9};
                row.ExtendBounds(figure.GetParentTransform(), min, max, exact);
            }
            // No length, a short one, and one far longer than the shape, which sends the walk past
            // the first or last row.
            for (const double length : {0.0, 1.0, 1e6}) {
                for (const BOOL trims : {FALSE, TRUE}) {
                    LineEndCut start;
                    row.TrimAtStart(length, start, trims);
                    LineEndCut end;
                    row.TrimAtEnd(length, end, trims);
                    for (const LineEndCut& cut : {start, end}) {
                        EXPECT_TRUE(finite(cut.tip) && finite(cut.cutPoint));
                        EXPECT_TRUE(std::isfinite(cut.angle));
                        // Whatever the length, the cut must name an existing row, and its index is
                        // either -1 for no cut or a position within the 34 flattened points.
                        EXPECT_GE(cut.row, 0);
                        EXPECT_LE(cut.row, last);
                        EXPECT_GE(cut.cut, -1);
                        EXPECT_LE(cut.cut, 33);
                    }
                }
                for (const int direction : {-1, 1}) {
                    LineEndCut cut;
                    row.FindLineEndCut({0, 0}, length, direction, cut);
                    EXPECT_TRUE(finite(cut.cutPoint) && std::isfinite(cut.angle));
                    EXPECT_GE(cut.row, 0);
                    EXPECT_LE(cut.row, last);
                }
            }
        }
    }
}

TEST_F(SplineRowTest, LineEndsWalkAlongTheCurve)
{
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = AddSection(figure);
    // A straight spline along the x axis from 0 to 100.
    AddRow(figure, section, RowKind::Start, {0, 0});
    // With control points at x = 0, 30, 70 and 100 the curve runs at x = 90t + 30t^2 - 20t^3,
    // symmetric about 50.
    AddRow(figure, section, RowKind::SplineStart, {0, 0}, {30, 0});
    AddRow(figure, section, RowKind::SplineKnot, {100, 0}, {70, 0, 130, 0});
    Recalc(figure);
    CGeometryRow& start = *section.GetRow(1);
    CGeometryRow& knot = *section.GetRow(2);
    const CRowPoints& points = knot.GetPoints();

    struct Case {
        const char* name;
        bool atEnd;
        double length;
        BOOL trims;
        CDPoint tip;
        double angle;
        int row;
        int cut;
        CDPoint cutPoint;
    };
    // The first flattened point more than 10 from the end, walking back from point 32.
    int back = 32;
    // Point 29 is the first one beyond the distance, at about 88.32, so the loop ends with back =
    // 29 and the expected cut is 30, the last point still within 10 of the end.
    while (std::hypot(points[static_cast<std::size_t>(back)].x - 100, 0) <= 10)
        --back;
    // Starts at 1 because points 0 and 1 are both the start point. Point 4 is at about 8.69 and
    // point 5 at about 11.68, so forward becomes 5 and the expected cut is 4.
    int forward = 1;
    while (points[static_cast<std::size_t>(forward)].x <= 10)
        ++forward;
    const double pi = std::atan2(0.0, -1.0);
    // Angles point from the tip into the line: pi at the right end, 0 at the left. A cut from the
    // start is reported on row 2, since the flattened points belong to the knot, while without a
    // cut the SplineStart names itself.
    const Case cases[] = {
        {"end, cut", true, 10, TRUE, {100, 0}, pi, 2, back + 1, {90, 0}},
        {"end, not cut", true, 10, FALSE, {100, 0}, pi, 2, -1, {}},
        {"end, no length", true, 0, TRUE, {}, 0, 2, -1, {}},
        {"start, cut", false, 10, TRUE, {0, 0}, 0, 2, forward - 1, {10, 0}},
        {"start, not cut", false, 10, FALSE, {0, 0}, 0, 1, -1, {}},
        // Longer than the spline: the walk back stops at the spline's start point.
        {"end, beyond the start", true, 500, TRUE, {100, 0}, pi, 1, 0, {100, 0}},
        // Forward it runs out of rows: the last point, cut 33.
        {"start, beyond the end", false, 500, TRUE, {0, 0}, 0, 2, 33, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEndCut cut;
        if (c.atEnd)
            knot.TrimAtEnd(c.length, cut, c.trims);
        else
            start.TrimAtStart(c.length, cut, c.trims);
        EXPECT_EQ(cut.row, c.row);
        EXPECT_EQ(cut.cut, c.cut);
        ExpectNear(cut.tip, c.tip, 1e-12);
        // With no length only the row, cut and tip are compared, not the angle.
        if (c.length == 0)
            continue;
        // Comparing cosine and sine accepts pi and -pi as the same direction.
        EXPECT_NEAR(std::cos(cut.angle), std::cos(c.angle), 1e-12);
        EXPECT_NEAR(std::sin(cut.angle), std::sin(c.angle), 1e-9);
        if (c.cut != -1)
            ExpectNear(cut.cutPoint, c.cutPoint, 1e-9);
    }
}

TEST_F(SplineRowTest, ShapeTableRowsShowXYAB)
{
    CGeometryFigure& figure = AddGeometryFigure();
    CGeometrySection& section = AddSpline(figure, {{0, 0}, {40, 30}});
    for (const auto& [row, label] : {std::pair{1, "2.SplineStart"}, std::pair{2, "3.SplineKnot"}}) {
        SCOPED_TRACE(label);
        CGeometryRow& geometryRow = *section.GetRow(row);
        CShapeSheetRow shapeRow;
        geometryRow.BuildShapeSheetRow(shapeRow);
        // The label and the four cells X, Y, A and B; a knot's C and D are not shown. The number
        // in the label counts from 1, so row 1 reads as 2, and the label in entry 0 shifts each
        // cell to part + 1.
        ASSERT_EQ(shapeRow.GetEntryCount(), 5U);
        EXPECT_EQ(shapeRow.GetEntry(0)->displayText, label);
        for (int part = RowPart::X; part <= RowPart::B; ++part)
            EXPECT_EQ(shapeRow.GetEntry(static_cast<std::size_t>(part + 1))->cell,
                      geometryRow.GetCell(part));
    }
}

TEST_F(SplineRowTest, BoundsFromCachedOrRecomputedPoints)
{
    CGeometryFigure& figure =
        AddGeometryFigure({.originX = 50, .originY = 20, .angleDegrees = 60, .flipY = true});
    CGeometrySection& section = AddSpline(figure, {{0, 0}, {40, 60}, {90, -10}});
    Recalc(figure);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        CGeometryRow& geometryRow = *section.GetRow(row);
        // The box starts inside out, so the first point added sets both corners and an untouched
        // box can be recognised by its 1e9.
        CDPoint cachedMin{1e9, 1e9};
        CDPoint cachedMax{-1e9, -1e9};
        geometryRow.ExtendBounds(figure.GetParentTransform(), cachedMin, cachedMax, FALSE);
        CDPoint exactMin{1e9, 1e9};
        CDPoint exactMax{-1e9, -1e9};
        geometryRow.ExtendBounds(figure.GetParentTransform(), exactMin, exactMax, TRUE);
        if (row == 1) {
            // The SplineStart adds its point only to the drawn bounds.
            ExpectNear(cachedMin, figure.LocalToPage({0, 0}), 1e-9);
            EXPECT_EQ(exactMin, CDPoint(1e9, 1e9));
            continue;
        }
        ExpectNear(exactMin, cachedMin, 1e-9);
        ExpectNear(exactMax, cachedMax, 1e-9);
    }
    // The nearest point of a knot's piece is one of its flattened points, on the page.
    CDPoint nearest;
    // The point asked for lies just past the last knot at (90, -10), so the end of the curve is
    // the answer.
    ASSERT_TRUE(section.GetRow(3)->GetNearestPoint(figure.LocalToPage({95, -12}), nearest));
    ExpectNear(nearest, figure.LocalToPage({90, -10}), 1e-9);
}

TEST_F(SplineRowTest, FactorsFollowTheSizeAndASizeOfZeroLeavesPlainValues)
{
    CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 0});
    CGeometrySection& section = AddSection(figure);
    AddRow(figure, section, RowKind::Start, {0, 0});
    AddRow(figure, section, RowKind::SplineStart, {0, 0}, {30, 0});
    AddRow(figure, section, RowKind::SplineKnot, {100, 40}, {70, 20, 130, 60});
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        CGeometryRow& geometryRow = *section.GetRow(row);
        geometryRow.RebindCells();
        std::vector<double> values;
        // Stops at the first part the row lacks, after four cells for the SplineStart and six for
        // the knot.
        for (int part = RowPart::X; CCell* cell = geometryRow.GetCell(part); ++part) {
            values.push_back(cell->GetValue());
            // x-like cells follow Width; over a Height of 0 the y-like cells are plain values.
            EXPECT_EQ(cell->IsScaled() != 0, part % 2 == 0) << part;
        }
        // Doubling the width must double each x-like cell once it is recalculated: the knot's X
        // goes from 100 to 200, A from 70 to 140 and C from 130 to 260.
        figure.Width.SetValue(400);
        for (int part = RowPart::X; CCell* cell = geometryRow.GetCell(part); part += 2) {
            cell->ForceRecalc();
            EXPECT_DOUBLE_EQ(cell->GetValue(), 2 * values[static_cast<std::size_t>(part)]) << part;
        }
        // Puts the width and the cells back, so that the next row is bound and its values recorded
        // at a width of 200 again.
        figure.Width.SetValue(200);
        for (int part = RowPart::X; CCell* cell = geometryRow.GetCell(part); part += 2)
            cell->ForceRecalc();
    }
}

} // namespace
