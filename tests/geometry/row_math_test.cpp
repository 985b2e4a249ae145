/*
 * Checks the arithmetic behind the rows: cosine and sine against the standard library, nearest
 * points and circle crossings, conversion of rows to integer polylines, and the search for the
 * place where a line end cuts the path. The first groups call plain or static functions and need
 * no fixture. The RowMathTest cases build a section, call one of its rows and read the LineEndCut
 * it fills in. That search can pass from the called row to its neighbours, so the row and cut it
 * reports matter as much as the cut point and angle.
 */
#include "geometry_fixtures.h"

#include "geometry/curve_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct NearestCase {
    const char* what;
    CDPoint a;
    CDPoint b;
    CDPoint p;
    CDPoint expected;
};

// How many doubles lie between two of the same sign (0 for equal values).
std::uint64_t UlpsApart(double a, double b)
{
    // Also makes +0.0 and -0.0 equal, whose sign bits differ and would fail the next check.
    if (a == b)
        return 0;
    if (std::signbit(a) != std::signbit(b))
        return std::numeric_limits<std::uint64_t>::max();
    // Without the sign, a larger double has a larger bit pattern and neighbours differ by one, so
    // the difference counts steps: 1.0 and the next double up are 1 apart. The smaller is taken
    // from the larger because unsigned subtraction would wrap.
    const auto x = std::bit_cast<std::uint64_t>(std::fabs(a));
    const auto y = std::bit_cast<std::uint64_t>(std::fabs(b));
    return x > y ? x - y : y - x;
}

TEST(CurveCosSinTest, StaysWithinOneUnitOfTheLibraryOverEveryQuarterTurn)
{
    std::vector<double> angles;
    // A dense sweep over four turns each way, the doubles around every multiple of an eighth
    // turn (where the reduction cancels most), and random angles up to a thousand radians.
    for (double t = -8 * M_PI; t <= 8 * M_PI; t += 1.0 / 4096)
        angles.push_back(t);
    for (int k = -64; k <= 64; ++k) {
        double t = k * (M_PI / 4);
        // Takes eight neighbouring doubles upward from each multiple; pushing -t as well covers
        // the lower side, since k runs through both signs.
        for (int step = 0; step < 8; ++step) {
            angles.push_back(t);
            angles.push_back(-t);
            t = std::nextafter(t, 1e9);
        }
        angles.push_back(k * (kPi / 4)); // the stored pi of the figure code
    }
    // The fixed seed makes a failing angle come up again on the next run.
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> wide(-1000.0, 1000.0);
    std::uniform_real_distribution<double> small(-1e-6, 1e-6);
    for (int i = 0; i < 200000; ++i) {
        angles.push_back(wide(random));
        angles.push_back(small(random));
    }
    std::uint64_t worstCosine = 0;
    std::uint64_t worstSine = 0;
    for (const double t : angles) {
        const CosineSine at = CurveCosSin(t);
        const std::uint64_t cosine = UlpsApart(at.cosine, std::cos(t));
        const std::uint64_t sine = UlpsApart(at.sine, std::sin(t));
        if (cosine > 1 || sine > 1)
            ADD_FAILURE() << "t = " << t << ": cosine " << cosine << " sine " << sine << " apart";
        worstCosine = std::max(worstCosine, cosine);
        worstSine = std::max(worstSine, sine);
    }
    EXPECT_LE(worstCosine, 1u);
    EXPECT_LE(worstSine, 1u);
}

TEST(CurveCosSinTest, ExactWhereTheCurveStartsAndLibraryBeyond)
{
    EXPECT_EQ(CurveCosSin(0.0).cosine, 1.0);
    EXPECT_EQ(CurveCosSin(0.0).sine, 0.0);
    // -0.0 compares equal to 0.0, so the sign of the zero needs its own check.
    EXPECT_TRUE(std::signbit(CurveCosSin(-0.0).sine));
    // Beyond a thousand radians, the infinities and NaN: the library's answers themselves.
    for (const double t : {1000.5, -4.0e7, 1e300}) {
        EXPECT_EQ(CurveCosSin(t).cosine, std::cos(t)) << t;
        EXPECT_EQ(CurveCosSin(t).sine, std::sin(t)) << t;
    }
    for (const double t : {std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        // NaN is not equal to itself, so EXPECT_EQ would fail even on the right answer.
        EXPECT_TRUE(std::isnan(CurveCosSin(t).cosine));
        EXPECT_TRUE(std::isnan(CurveCosSin(t).sine));
    }
}

TEST(NearestPointOnSegmentTest, FindsTheFootOrTheNearerEnd)
{
    // In the first case the exact foot has x near 10.00002, so the 1e-6 tolerance proves that A.x
    // itself is returned for a nearly upright segment. In the slanted case (100, 0) projects onto
    // the diagonal at (50, 50), halfway along.
    const NearestCase cases[] = {
        {"upright within 1e-4 gives (A.x, P.y)", {10, 0}, {10.00005, 100}, {30, 40}, {10, 40}},
        {"upright beyond B", {10, 0}, {10, 100}, {30, 140}, {10, 100}},
        {"level gives (P.x, A.y)", {0, 5}, {100, 5.00009}, {40, -20}, {40, 5}},
        {"slanted foot", {0, 0}, {100, 100}, {100, 0}, {50, 50}},
        {"slanted beyond A", {0, 0}, {100, 100}, {-50, -10}, {0, 0}},
        {"upright inside", {0, 0}, {0, 10}, {5, 5}, {0, 5}},
        {"equal distances off a level segment's ends", {0, 0}, {10, 0}, {5, 3}, {5, 0}},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(CGeometryRow::NearestPointOnSegment(c.a, c.b, c.p), c.expected, 1e-6);
    }
}

TEST(NearestPointOnSegmentTest, ATieBeyondTheEndsAnswersA)
{
    // Nearly upright: the candidate (A.x, P.y) lies beyond both ends, and P is as far from A
    // as from B.
    const CDPoint a{0, 0};
    // The ends share their y, so this segment is level as well. The answers hold only if the
    // upright rule is tried first, with a gap of 0.0001 still counting; the level rule would give
    // (0.00005, 0).
    const CDPoint b{0.0001, 0};
    ExpectNear(CGeometryRow::NearestPointOnSegment(a, b, {0.00005, 7}), a, 1e-12);
    ExpectNear(CGeometryRow::NearestPointOnSegment(a, b, {0.00009, 7}), b, 1e-12);
}

struct CrossingCase {
    const char* what;
    CDPoint p1;
    CDPoint p2;
    CDPoint centre;
    double radius;
    CDPoint expected;
};

TEST(CircleCrossingTest, AnswersTheCrossingNearestTheChordMiddle)
{
    // The chord's middle picks between two crossings: the line x = 6 meets the circle at y = -8
    // and y = 8, and the middle (6, -10) is nearer to -8. With equal ends the circle plays no
    // part, although (30, 40) is 50 from its centre.
    const CrossingCase cases[] = {
        {"P1 equal to P2 gives that point", {30, 40}, {30, 40}, {0, 0}, 10, {30, 40}},
        {"level chord through the circle", {0, 0}, {20, 0}, {0, 0}, 10, {10, 0}},
        {"chord running inward", {50, 0}, {0, 0}, {0, 0}, 10, {10, 0}},
        {"upright chord off the centre", {6, -20}, {6, 0}, {0, 0}, 10, {6, -8}},
        // The line y = 20 misses the circle of radius 10: both crossings coincide at (0, 10),
        // so the answer runs from the nearer end (0, 20) toward (40, 20) by 10 - 20 = -10.
        {"a missed circle follows the chord", {0, 20}, {40, 20}, {0, 0}, 10, {-10, 20}},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(CGeometryRow::CircleCrossing(c.p1, c.p2, c.centre, c.radius), c.expected, 1e-6);
    }
}

class RowMathTest : public GeometryTest {};

struct EmitCase {
    const char* what;
    std::vector<CDPoint> path; // local = page units
    CDPoint origin;
    CDPoint scale;
    // The point emitted before the path, updated as rows are emitted. {99, 99} matches no expected
    // first point, so nothing is dropped by chance.
    POINT last;
    std::vector<POINT> expected;
};

TEST_F(RowMathTest, EmitPolylineTruncatesClampsAndDropsRepeats)
{
    // Each coordinate is (local - origin) * scale, then cut toward zero: (30 - 10) * 0.5 = 10, and
    // -1.9 gives -1, where rounding down would give -2. (0.5, 0.2) and (0.9, 0.9) both become (0,
    // 0) and so repeat the point before them.
    const EmitCase cases[] = {
        {"truncation toward zero",
         {{1.9, -1.9}, {-2.7, 3.2}},
         {0, 0},
         {1, 1},
         {99, 99},
         {{1, -1}, {-2, 3}}},
        {"origin and scale",
         {{10, 20}, {30, 20}},
         {10, 10},
         {0.5, 2},
         {99, 99},
         {{0, 20}, {10, 20}}},
        {"far points clamp to +-32000",
         {{0, 0}, {1e9, -1e9}},
         {0, 0},
         {1, 1},
         {99, 99},
         {{0, 0}, {32000, -32000}}},
        {"repeats dropped",
         {{0, 0}, {0.5, 0.2}, {0.9, 0.9}, {5, 0}},
         {0, 0},
         {1, 1},
         {99, 99},
         {{0, 0}, {5, 0}}},
        {"the start point kept although it equals last",
         {{4, 4}, {4.5, 4}, {8, 4}},
         {0, 0},
         {1, 1},
         {4, 4},
         {{4, 4}, {8, 4}}},
    };
    for (const EmitCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSectionBoxFigure& figure = AddFigure({.width = 100, .height = 50});
        CGeometrySection& section = figure.AddPath({});
        int index = 0;
        for (const CDPoint point : c.path) {
            std::unique_ptr<CGeometryRow> row;
            if (index == 0)
                row = std::make_unique<CStartRow>(&figure, &section, 0);
            else
                row = std::make_unique<CPathRow>(&figure, index, &section, 0, RowKind::LineTo);
            // The formulas go first, so the rows hold the table's coordinates and not fractions of
            // the figure's size. RecalcPoints follows once both values are set, and all of it
            // comes before the move, which leaves the pointer null.
            row->X.ClearFormula();
            row->Y.ClearFormula();
            row->X.SetDouble(point.x);
            row->Y.SetDouble(point.y);
            row->RecalcPoints();
            section.AppendRow(std::move(row));
            ++index;
        }
        std::vector<POINT> points;
        POINT last = c.last;
        // One last point runs through all the rows, so a repeat is found even across two rows.
        for (const auto& row : section.m_Rows)
            row->EmitPolyline(points, last, c.origin, c.scale);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, c.expected[i].x) << i;
            EXPECT_EQ(points[i].y, c.expected[i].y) << i;
        }
        EXPECT_EQ(last.x, c.expected.back().x);
        EXPECT_EQ(last.y, c.expected.back().y);
    }
}

TEST_F(RowMathTest, BaseCutIsAQuarterTurnForAnyUprightDirection)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{20, 10}});
    CGeometryRow& start = *section.GetRow(0);
    // These anchors lie above, on and below the point (20, 10) in y. With no difference in x, the
    // sign of the difference in y plays no part.
    for (const double anchorY : {-30.0, 10.0, 60.0}) {
        SCOPED_TRACE(anchorY);
        LineEndCut out;
        start.FindLineEndCut({20, anchorY}, 5, -1, out);
        EXPECT_DOUBLE_EQ(out.angle, 3.1415926535 / 2);
        EXPECT_EQ(out.row, 0);
        EXPECT_EQ(out.cut, 0);
        ExpectNear(out.cutPoint, {20, 10});
    }
    LineEndCut out;
    start.FindLineEndCut({0, 30}, 5, 1, out);
    // The direction runs from the anchor to the start point: (20 - 0, 10 - 30) = (20, -20).
    EXPECT_DOUBLE_EQ(out.angle, std::atan2(-20.0, 20.0));
}

TEST_F(RowMathTest, StartAndLastPointsReachBack)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{10, 20}, {30, 40}, {50, 20}});
    ExpectNear(section.GetRow(0)->GetStartPoint(), {10, 20});
    ExpectNear(section.GetRow(2)->GetStartPoint(), {30, 40});
    section.GetRow(2)->ClearPoints();
    section.GetRow(1)->ClearPoints();
    ExpectNear(section.GetRow(2)->GetLastPoint(), {10, 20});
}

TEST_F(RowMathTest, LineToCutBackwardOnAShortSegmentLeavesThePathWhole)
{
    CSectionBoxFigure& figure = AddFigure();
    // The last segment (1 unit) is shorter than the line end; the row before it lies 2.5
    // units off in x only after truncation gives 2, so the one before that gives the angle.
    CGeometrySection& section = figure.AddPath({{0, 0}, {97.5, 50}, {99, 50}, {100, 50}});
    LineEndCut out;
    section.GetRow(3)->TrimAtEnd(20, out, TRUE);
    ExpectNear(out.tip, {100, 50});
    EXPECT_EQ(out.cut, -1);
    EXPECT_EQ(out.row, 3);
    // Measured from the tip to (0, 0), so the angle leads back into the path: (0 - 100, 0 - 50).
    EXPECT_DOUBLE_EQ(out.angle, std::atan2(-50.0, -100.0));
}

TEST_F(RowMathTest, LineToCutBackwardCrossesALongSegment)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 0}});
    LineEndCut out;
    section.GetRow(1)->TrimAtEnd(40, out, TRUE);
    // This is 40 back from the tip (100, 0). Cut 0 in row 1 means that drawing stops before that
    // row's first point.
    ExpectNear(out.cutPoint, {60, 0}, 1e-9);
    EXPECT_EQ(out.row, 1);
    EXPECT_EQ(out.cut, 0);
    EXPECT_NEAR(out.angle, 3.14159265358979, 1e-9);
}

TEST_F(RowMathTest, LineToCutForwardPassesAZeroLengthFirstSegment)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{10, 10}, {10, 10}, {10, 60}});
    LineEndCut out;
    // Row 1 ends where it starts, so all 20 units are taken from row 2, and out.row moves on to
    // it.
    section.GetRow(1)->TrimAtStart(20, out, TRUE);
    ExpectNear(out.tip, {10, 10});
    ExpectNear(out.cutPoint, {10, 30}, 1e-9);
    EXPECT_EQ(out.row, 2);
    EXPECT_EQ(out.cut, 0);
    EXPECT_NEAR(out.angle, 3.1415926535897 / 2, 1e-9);

    // Without trimming the first point that leaves the tip gives the direction.
    LineEndCut uncut;
    section.GetRow(1)->TrimAtStart(20, uncut, FALSE);
    // The direction comes from row 2, but nothing is cut, so the row stays 1.
    EXPECT_EQ(uncut.row, 1);
    EXPECT_EQ(uncut.cut, -1);
    EXPECT_NEAR(uncut.angle, 3.1415926535897 / 2, 1e-9);
}

TEST_F(RowMathTest, LengthZeroOnlyNamesTheRows)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{0, 0}, {50, 0}, {100, 0}});
    LineEndCut begin;
    // No atan2 result can be 7, so finding it again afterwards shows that the angle was left
    // alone.
    begin.angle = 7;
    section.GetRow(1)->TrimAtStart(0, begin, TRUE);
    EXPECT_EQ(begin.row, 1);
    EXPECT_EQ(begin.cut, -1);
    EXPECT_EQ(begin.angle, 7);
    LineEndCut end;
    section.GetRow(2)->TrimAtEnd(0, end, TRUE);
    EXPECT_EQ(end.row, 2);
    EXPECT_EQ(end.cut, -1);
}

TEST_F(RowMathTest, ArcWalkCutsBetweenCachedPoints)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{0, 0}});
    auto arc = std::make_unique<CTestPathRow>(&figure, 1, &section, 0, RowKind::ArcTo);
    CTestPathRow& row = *arc;
    section.AppendRow(std::move(arc));
    row.m_Points = {{10, 0}, {20, 0}, {30, 0}, {40, 0}};

    LineEndCut forward;
    row.FindLineEndCut({0, 0}, 25, 1, forward);
    ExpectNear(forward.cutPoint, {25, 0}, 1e-9);
    EXPECT_EQ(forward.row, 1);
    EXPECT_EQ(forward.cut, 1); // drawing starts after point 1

    LineEndCut backward;
    // The same crossing at x = 25, between points 1 and 2, gives cut 1 going forward and 2 going
    // back: each time the nearest point on the side that is dropped.
    row.FindLineEndCut({40, 0}, 15, -1, backward);
    ExpectNear(backward.cutPoint, {25, 0}, 1e-9);
    EXPECT_EQ(backward.cut, 2); // drawing stops before point 2

    // Walking back from a later row: the crossing lies past this row's last point, so the
    // whole row is drawn before the line to it.
    LineEndCut fromLater;
    // 10 back from (60, 0) is (50, 0), beyond the last point (40, 0); cut 4 equals the number of
    // points.
    row.FindLineEndCut({60, 0}, 10, -1, fromLater);
    ExpectNear(fromLater.cutPoint, {50, 0}, 1e-9);
    EXPECT_EQ(fromLater.row, 1);
    EXPECT_EQ(fromLater.cut, 4);

    // The circle holds the whole row: the walk runs out at the Start row.
    LineEndCut exhausted;
    row.FindLineEndCut({40, 0}, 100, -1, exhausted);
    EXPECT_EQ(exhausted.row, 0);
    EXPECT_EQ(exhausted.cut, 0);
}

TEST_F(RowMathTest, ArcEndWithoutTrimsOnOnePointTakesThePreviousRow)
{
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{0, 0}});
    auto arc = std::make_unique<CTestPathRow>(&figure, 1, &section, 0, RowKind::ArcTo);
    CTestPathRow& row = *arc;
    section.AppendRow(std::move(arc));
    // A single point leaves no second one in this row to give a direction, so it runs from the tip
    // (0, 30) to the start (0, 0), toward smaller y.
    row.m_Points = {{0, 30}};
    LineEndCut out;
    row.TrimAtEnd(10, out, FALSE);
    ExpectNear(out.tip, {0, 30});
    EXPECT_NEAR(out.angle, -3.1415926535897 / 2, 1e-9);
}

} // namespace
