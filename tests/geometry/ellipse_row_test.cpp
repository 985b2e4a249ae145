/*
 * Checks how a curve row turns its cells (end point, control point, aspect C and axis angle D)
 * into an ellipse, and how it draws and hit-tests the result. A typical test adds a row, writes
 * cells, sets a track mode or drag action, and calls Update, UpdateAuxCells or a narrower step. It
 * then compares the derived centre, radii, sweep and points with an ellipse worked out by hand.
 * The track mode must be set before the update, because the same cells give different results
 * under different modes. The later tests need a drawing surface as well, since they read the
 * recorded drawing calls.
 */
#include "curve_fixtures.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "figure/figure_types.h"
#include "geometry/curve_math.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Passed to the context as its drag action by the ellipse tool test; the fixture's destructor sets
// the action back to 0.
constexpr int kDragEllipse = 6;

// Turns the offset from the centre by -d into the ellipse's own axes, then checks x²/a² + y²/b² =
// 1. The tolerance applies to that ratio and is not a distance: with a = 10, a point 5e-8 beyond
// the end of that axis is already off by about 1e-8.
bool OnEllipse(const Ellipse& e, CDPoint p, double tolerance)
{
    const double dx = p.x - e.centre.x;
    const double dy = p.y - e.centre.y;
    const double x = dx * std::cos(e.d) + dy * std::sin(e.d);
    const double y = dy * std::cos(e.d) - dx * std::sin(e.d);
    return std::fabs(x * x / (e.a * e.a) + y * y / (e.b * e.b) - 1) < tolerance;
}

class EllipseRowTest : public CurveTest {
protected:
    // Runs even when a failed ASSERT leaves the test body early, so the drag action is reset in
    // that case too.
    ~EllipseRowTest() override { m_Context.SetDragAction(0); }
};

// The start and the end lie on one horizontal line and the pointer marks the top of the half
// ellipse. Pointer (10, 5) gives centre (10, 0), end (20, 0) and half axes 10 and 5, so C = 10 / 5
// = 2. Pointer (5, 10) has the same ratio but its long axis is upright, so D is a quarter turn.
TEST_F(EllipseRowTest, EllipseToolDrawsAHalfEllipseThroughThePointer)
{
    struct Case {
        const char* what;
        CDPoint pointer;
        CDPoint end;
        double c;
        double d;
        CDPoint centre;
        std::size_t points;
        int kind;
    };
    const Case cases[] = {
        {"wide", {10, 5}, {20, 0}, 2, 0, {10, 0}, 90, RowKind::EllipseTo},
        {"tall", {5, 10}, {10, 0}, 2, kStoredPi / 2, {5, 0}, 90, RowKind::EllipseTo},
        {"round becomes an arc", {10, 10}, {20, 0}, 1, 0, {10, 0}, 0, RowKind::ArcTo},
        // Level with the start, or on it: no ellipse yet, a finite aspect and only the end.
        {"level", {10, 0}, {20, 0}, 1, 0, {10, 0}, 1, RowKind::EllipseTo},
        {"on the start", {0, 0}, {0, 0}, 1, 0, {0, 0}, 1, RowKind::EllipseTo},
    };
    m_Context.SetDragAction(kDragEllipse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
        // The pointer goes in through the end point cells. UpdateAuxCells reads it there and
        // overwrites them with the real end, so the end can't be compared before that call.
        row.X.SetDouble(c.pointer.x);
        row.Y.SetDouble(c.pointer.y);
        row.UpdateAuxCells();
        EXPECT_EQ(row.GetKind(), c.kind);
        EXPECT_TRUE(row.CellsAreFinite());
        EXPECT_EQ(row.GetEndPoint(), c.end);
        EXPECT_DOUBLE_EQ(row.C().GetValue(), c.c);
        EXPECT_DOUBLE_EQ(row.D().GetValue(), c.d);
        EXPECT_EQ(row.m_Center, c.centre);
        // A count of 0 marks the case that has become a circular arc; the checks on ellipse points
        // below don't apply to it.
        if (c.points == 0)
            continue;
        row.RecalcPoints();
        ASSERT_EQ(row.m_Points.size(), c.points);
        if (c.points == 1) {
            EXPECT_EQ(row.m_Points[0], c.end);
            continue;
        }
        // Negative because the curve runs from the left end over the top to the right end: in the
        // wide case the angle falls from pi through pi / 2 to 0.
        EXPECT_EQ(row.m_Sweep, -kStoredPi);
        ExpectNear(row.Control(), c.pointer, 1e-8); // half way round
        ExpectNear(row.m_Points.back(), c.end, 1e-8);
    }
}

// The larger extent of the first move decides where the centre goes. End (10, 5) is mostly level,
// so the centre is straight above the start at (0, 5); end (5, 10) is mostly upright, so it is
// level with the start at (5, 0). C is 2 in size both times, but it is negative in mode 8 and
// positive in mode 5.
TEST_F(EllipseRowTest, ArcToolDrawsAQuarterEllipseFromTheFirstMove)
{
    struct Case {
        const char* what;
        int mode;
        CDPoint end;
        CDPoint centre;
        double c;
        double d;
        double cornerFlag;
    };
    const Case cases[] = {
        {"mostly level", 8, {10, 5}, {0, 5}, -2, 0, 1},
        {"mostly upright", 8, {5, 10}, {5, 0}, -2, kStoredPi / 2, 0},
        {"end dragged", 5, {10, 5}, {0, 5}, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
        row.GetFigure()->SetTrackMode(c.mode);
        row.X.SetDouble(c.end.x);
        row.Y.SetDouble(c.end.y);
        row.Update();
        EXPECT_EQ(row.m_AuxPoint, CDPoint(1.0, c.cornerFlag));
        ExpectNear(row.m_Center, c.centre, 1e-8);
        EXPECT_DOUBLE_EQ(row.C().GetValue(), c.c);
        EXPECT_DOUBLE_EQ(row.D().GetValue(), c.d);
        // The direction depends on the corner, so only the size is compared: about (0, 5) the
        // angle rises from -pi / 2 to 0, while about (5, 0) it falls from pi to pi / 2.
        EXPECT_NEAR(std::fabs(row.m_Sweep), kStoredPi / 2, 1e-8);
        // Describes the upright case by swapping the half axes instead of turning the ellipse, so
        // the expected shape doesn't depend on the D under test.
        const Ellipse drawn{c.centre, c.d == 0 ? 10.0 : 5.0, c.d == 0 ? 5.0 : 10.0, 0};
        EXPECT_TRUE(OnEllipse(drawn, row.Control(), 1e-8));
        // A fitted quarter may fall a little short of the stored pi / 2: one point fewer.
        EXPECT_GE(row.m_Points.size(), 44u);
        EXPECT_LE(row.m_Points.size(), 45u);
        ExpectNear(row.m_Points.back(), c.end, 1e-7);
    }
}

// One row is kept through all the moves, since the choice of corner lives in the row. A fresh row
// dragged to (6, 12) would put its centre at (6, 0); here the first move to (10, 5) was mostly
// level, so the centre stays above the start at (0, 12) and C is -12 / 6 = -2.
TEST_F(EllipseRowTest, TheFirstMoveChoosesTheCornerForTheWholeDrag)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
    row.GetFigure()->SetTrackMode(8);
    for (const CDPoint end : {CDPoint(10, 5), CDPoint(6, 12), CDPoint(-8, 3)}) {
        row.X.SetDouble(end.x);
        row.Y.SetDouble(end.y);
        row.Update();
        SCOPED_TRACE(end.x);
        ExpectNear(row.m_Center, {0, end.y}, 1e-8);
        EXPECT_DOUBLE_EQ(row.C().GetValue(), -std::max(std::fabs(end.x), std::fabs(end.y)) /
                                               std::min(std::fabs(end.x), std::fabs(end.y)));
    }
}

// With no width or no height there is no quarter to draw, so the aspect, angle and sweep take
// fixed values and the control point goes to the middle of the chord. While the row is being drawn
// (mode 8) it stays an ellipse row, so a later move can still open it; an end drag (mode 5) makes
// it a line. A height of 9e-7 already counts as none.
TEST_F(EllipseRowTest, ALevelOrUprightQuarterCollapsesToALine)
{
    struct Case {
        const char* what;
        int mode;
        CDPoint end;
        int kind;
    };
    const Case cases[] = {
        {"level while drawn", 8, {10, 0}, RowKind::EllipseTo},
        {"upright while drawn", 8, {0, 10}, RowKind::EllipseTo},
        {"nearly level while drawn", 8, {10, 0.0000009}, RowKind::EllipseTo},
        {"level end drag", 5, {10, 0}, RowKind::LineTo},
        {"upright end drag", 5, {0, -10}, RowKind::LineTo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
        row.GetFigure()->SetTrackMode(c.mode);
        row.X.SetDouble(c.end.x);
        row.Y.SetDouble(c.end.y);
        row.UpdateAuxCells();
        EXPECT_EQ(row.GetKind(), c.kind);
        EXPECT_EQ(row.C().GetValue(), -1);
        EXPECT_EQ(row.D().GetValue(), 0);
        EXPECT_EQ(row.m_Sweep, 0);
        // A tolerance of 0 asks for the exact midpoint.
        ExpectNear(row.Control(), {c.end.x / 2, c.end.y / 2}, 0);
    }
}

// The three angles place the start, control and end points on a known ellipse, and the fit has to
// find that ellipse again. The radii come back in the order given, even when the second is larger.
// EllipseAspectAngle instead measures from the longer axis: for half axes 10 and 20 at 0.4 it
// answers aspect 20 / 10 = 2 and angle 0.4 + pi / 2.
TEST_F(EllipseRowTest, SolverFindsTheEllipseThroughThreePointsAndTheAspectAngleRoundTrips)
{
    struct Case {
        const char* what;
        Ellipse e;
        double t0;
        double tm;
        double t1;
        CDPoint expected; // aspect and angle
    };
    const Case cases[] = {
        {"level", {{50, 40}, 40, 20, 0}, 3.5, 4.2, 5.0, {2, 0}},
        {"upright", {{50, 40}, 40, 20, kStoredPi / 2}, 3.5, 4.2, 5.0, {2, kStoredPi / 2}},
        {"thirty degrees", {{50, 40}, 40, 20, kStoredPi / 6}, 0.5, 1.5, 2.0, {2, kStoredPi / 6}},
        {"steep", {{30, 60}, 45, 15, 2.5}, 0.2, 1.1, 2.9, {3, 2.5}},
        {"wider across", {{50, 50}, 10, 20, 0.4}, 1.0, 2.0, 3.0, {2, 0.4 + kStoredPi / 2}},
        {"level, wider across", {{50, 50}, 10, 20, 0}, 1.0, 2.0, 3.0, {2, kStoredPi / 2}},
        {"backward", {{50, 40}, 40, 20, 0.8}, 5.0, 4.2, 3.5, {2, 0.8}},
        {"half", {{50, 40}, 40, 20, 0.7}, 0.3, 0.3 + kStoredPi / 2, 0.3 + kStoredPi, {2, 0.7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddFitted(c.e, c.t0, c.tm, c.t1);
        ExpectNear(row.m_Center, c.e.centre, 1e-6);
        EXPECT_NEAR(row.m_Radius, c.e.a, 1e-6);
        EXPECT_NEAR(row.m_Radius2, c.e.b, 1e-6);
        EXPECT_NEAR(row.m_Sweep, c.t1 - c.t0, 1e-6);
        // The remainder folds the difference into -pi to pi, so a start angle stored a whole turn
        // away, such as -2.783 for 3.5, still matches.
        EXPECT_NEAR(std::remainder(row.m_StartAngle - c.t0, 2 * M_PI), 0, 1e-6);
        // The control angle is measured from the start angle and kept in 0 to 2 pi, even for a
        // backward curve: there 4.2 - 5.0 = -0.8 is stored as about 5.483, while the sweep keeps
        // its sign.
        EXPECT_NEAR(std::remainder(row.m_CtrlAngle - (c.tm - c.t0), 2 * M_PI), 0, 1e-6);
        EXPECT_GE(row.m_CtrlAngle, 0);
        EXPECT_LT(row.m_CtrlAngle, 2 * kStoredPi);
        ExpectNear(row.m_RelCenter, {c.e.centre.x / 100, c.e.centre.y / 100}, 1e-8);
        ExpectNear(row.m_Points.back(), c.e.At(c.t1), 1e-6);

        const CDPoint found = row.EllipseAspectAngle(row.m_RelCenter);
        EXPECT_NEAR(found.x, c.expected.x, 1e-6);
        EXPECT_NEAR(found.y, c.expected.y, 1e-6);
        EXPECT_GE(found.x, 1);
        EXPECT_GE(found.y, 0);
        EXPECT_LE(found.y, kStoredPi);
    }
}

// There are two outcomes. Points that lie nearly on one line leave a second radius of 1, and the
// centre is not compared. A missing aspect or a start and end that coincide leave a second radius
// of 0 and put the centre on the end point. Either way the sweep and first radius are 0, the row
// draws a single point at its end, and the aspect solver gives a default point.
TEST_F(EllipseRowTest, PointsThatFixNoEllipseLeaveTheRowStraight)
{
    struct Case {
        const char* what;
        CDPoint end;
        CDPoint control;
        double c;
        double radius2;
        CDPoint centre;
    };
    const Case cases[] = {
        {"control on the chord", {20, 10}, {10, 5.000001}, 2, 1.0, {}},
        {"level within 0.001", {20, 0.0005}, {10, 0.0009}, 2, 1.0, {}},
        {"no aspect", {20, 10}, {5, 15}, 0, 0, {20, 10}},
        {"ends together", {0.00005, 0}, {5, 15}, 2, 0, {0.00005, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
        row.SetCells(c.end, c.control, c.c, 0.5);
        row.Update();
        EXPECT_EQ(row.m_Sweep, 0);
        EXPECT_EQ(row.m_Radius, 0);
        EXPECT_EQ(row.m_Radius2, c.radius2);
        if (c.radius2 == 0) {
            EXPECT_EQ(row.m_Center, c.centre);
        }
        ASSERT_EQ(row.m_Points.size(), 1u);
        EXPECT_EQ(row.m_Points[0], c.end);
        EXPECT_EQ(row.EllipseAspectAngle(row.m_RelCenter), CDPoint());
    }
}

TEST_F(EllipseRowTest, TheAspectSolverAnswersNoEllipseInsteadOfDividingByZero)
{
    // Every point on the start: the ratios and the pairs of the solver have zero denominators.
    for (const double d : {0.5, 0.0, kStoredPi / 2}) {
        SCOPED_TRACE(d);
        // The row is fitted first so that it has a sweep before its points collapse. Update is not
        // called after the cells change, so the solver itself meets the coinciding points.
        CCurveRow& row = AddFitted({{50, 40}, 40, 20, d}, 3.5, 4.2, 5.0);
        ASSERT_NE(row.m_Sweep, 0);
        const CDPoint start = row.GetStartPoint();
        row.SetCells(start, start, 2, d);
        row.m_AuxPoint = {start.x / 100, start.y / 100};
        EXPECT_EQ(row.EllipseAspectAngle(row.m_RelCenter), CDPoint());
    }
}

// The chord is turned by 0.4 and stretched by 1.5. The sweep and control angle must come through
// bit for bit, and the half axes grow from 40 and 20 to 60 and 30. A generated angle follows the
// chord to 0.3 + 0.4 = 0.7, but an angle with the user's own formula stays at 0.3.
TEST_F(EllipseRowTest, EndDragsKeepTheShapeAndTurnTheAxisWithTheChord)
{
    const Ellipse e{{50, 40}, 40, 20, 0.3};
    const double turn = 0.4;
    const double scale = 1.5;
    struct Case {
        const char* what;
        bool ownAngleFormula;
        double expectedD;
    };
    const Case cases[] = {
        {"generated angle turns", false, 0.3 + turn},
        {"the user's angle stays", true, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddFitted(e, 3.5, 4.2, 5.0);
        CFigure& figure = *row.GetFigure();
        row.WriteDefaultFormulas();
        ASSERT_TRUE(row.D().IsEllipseFormula());
        if (c.ownAngleFormula) {
            figure.ReleaseCellLinks(&row.D());
            row.D().SetFormula("0.3");
            // Setting the kind to Formula alone drops the ellipse formula flag, which is how the
            // row tells the user's angle from a generated one.
            row.D().SetKind(CellKind::Formula);
            ASSERT_TRUE(row.D().Compile(&figure));
            ASSERT_FALSE(row.D().IsEllipseFormula());
        }
        const double sweep = row.m_Sweep;
        const double ctrl = row.m_CtrlAngle;
        // The end turned about the start and moved out.
        const CDPoint p0 = row.GetStartPoint();
        const CDPoint v{row.X.GetValue() - p0.x, row.Y.GetValue() - p0.y};
        // With the axis angle fixed, the same part of the ellipse can only be kept if the chord
        // keeps its direction, so this case stretches the chord without turning it.
        const double angle = c.ownAngleFormula ? 0 : turn;
        row.X.SetDouble(p0.x + scale * (v.x * std::cos(angle) - v.y * std::sin(angle)));
        row.Y.SetDouble(p0.y + scale * (v.x * std::sin(angle) + v.y * std::cos(angle)));
        figure.SetTrackMode(5);
        row.Update();
        EXPECT_DOUBLE_EQ(row.C().GetValue(), 2);
        EXPECT_EQ(row.m_Sweep, sweep);
        EXPECT_EQ(row.m_CtrlAngle, ctrl);
        EXPECT_NEAR(row.D().GetValue(), c.expectedD, 1e-9);
        EXPECT_EQ(row.D().IsEllipseFormula() != 0, !c.ownAngleFormula);
        EXPECT_NEAR(row.m_Radius, scale * e.a, 1e-6);
        EXPECT_NEAR(row.m_Radius2, scale * e.b, 1e-6);
        ExpectNear(row.m_Points.back(), row.GetEndPoint(), 1e-6);
        // Built around the row's own centre but with independently known half axes, so the start
        // and control points only fit if the centre is right as well.
        const Ellipse moved{row.m_Center, scale * e.a, scale * e.b, row.D().GetValue()};
        EXPECT_TRUE(OnEllipse(moved, row.Control(), 1e-9));
        EXPECT_TRUE(OnEllipse(moved, p0, 1e-9));
    }
}

// The angle starts as a scaled cell. The end drag must replace that with the ellipse formula kind;
// if the cell were still scaled by Height, the change from 100 to 150 would multiply the angle by
// 1.5.
TEST_F(EllipseRowTest, AnEndDragTiesAScaledAxisAngleToTheEllipseNotToTheHeight)
{
    const Ellipse e{{50, 40}, 40, 20, 0.3};
    CCurveRow& row = AddFitted(e, 3.5, 4.2, 5.0, {.width = 100, .height = 100}, true);
    auto& figure = static_cast<CGeometryFigure&>(*row.GetFigure());
    ASSERT_TRUE(row.D().IsScaled());
    figure.SetTrackMode(5);
    row.X.SetDouble(row.X.GetValue() + 10);
    row.Update();
    // The drag ends before the height changes, so the resize below is not handled as part of an
    // end drag.
    figure.SetTrackMode(-1);
    EXPECT_EQ(int{row.D().GetKind()}, CellKind::Formula | CellKind::EllipseFormula);

    // A Height change before the next pass writes the ellipse formula leaves the axis alone.
    const double d = row.D().GetValue();
    figure.Height.SetValue(150);
    figure.OnHeightChanged();
    EXPECT_EQ(row.D().GetValue(), d);
    row.D().ForceRecalc();
    EXPECT_EQ(row.D().GetValue(), d);
}

// In mode 16 the end slides along the existing ellipse instead of reshaping it. Moving it from
// angle 5.0 to 5.5 makes the sweep 5.5 - 3.5 = 2.0, and the control point moves to the middle of
// the new curve, at 3.5 + 1.0 = 4.5 rather than its old 4.2.
TEST_F(EllipseRowTest, MovedRowsKeepTheirEllipse)
{
    const Ellipse e{{50, 40}, 40, 20, 0.3};
    CCurveRow& row = AddFitted(e, 3.5, 4.2, 5.0);
    row.GetFigure()->SetTrackMode(16);
    const CDPoint end = e.At(5.5);
    row.X.SetDouble(end.x);
    row.Y.SetDouble(end.y);
    row.Update();
    ExpectNear(row.m_Center, e.centre, 1e-9);
    EXPECT_NEAR(row.m_Sweep, 2.0, 1e-9);
    EXPECT_NEAR(row.m_CtrlAngle, 1.0, 1e-9);
    ExpectNear(row.Control(), e.At(4.5), 1e-6);
    ExpectNear(row.m_Points.back(), end, 1e-6);
}

// Angles within about 1e-5 of level or upright are drawn as if exact. The derived fields are
// written by hand and only RecalcPoints runs, so the result depends on the flattening alone and
// not on a fit.
TEST_F(EllipseRowTest, FlatteningIsAxisParallelAtZeroAndAQuarterTurn)
{
    struct Case {
        const char* what;
        double d;
        bool shortcut;
    };
    const Case cases[] = {
        {"level", 0, true},
        {"nearly level", 0.000009, true},
        {"upright", kStoredPi / 2, true},
        {"nearly upright", kStoredPi / 2 - 0.000009, true},
        {"thirty degrees", kStoredPi / 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
        row.SetCells({40, 0}, {20, 20}, 2, c.d);
        row.m_Center = {20, 0};
        row.m_Radius = 20;
        row.m_Radius2 = 10;
        row.m_StartAngle = 0.25;
        row.m_Sweep = 2.5;
        row.RecalcPoints();
        const int n = static_cast<int>(row.m_Points.size());
        // Points are 2 degrees (pi / 90) apart, with the count rounded down: 2.5 / (pi / 90) is
        // about 71.6, which gives 71. The same rule gives the 90 points of a half ellipse.
        ASSERT_EQ(n, 71);
        const Ellipse e{{20, 0}, 20, 10, c.d};
        for (int i = 1; i <= n; ++i) {
            // The last point uses start plus sweep directly. The shortcut cases compare for exact
            // equality, so rounding in i * 2.5 / n must not enter there.
            const double t = i < n ? 0.25 + i * 2.5 / n : 0.25 + 2.5;
            const CDPoint point = row.m_Points[static_cast<std::size_t>(i - 1)];
            if (!c.shortcut) {
                ExpectNear(point, e.At(t), 1e-9);
                continue;
            }
            // Exactly the axis-parallel formula, whatever the small difference of the angle,
            // with the curve code's cosine and sine.
            const CosineSine at = CurveCosSin(t);
            // The upright formula is a quarter turn of the level one: (20 cos, 10 sin) becomes
            // (-10 sin, 20 cos), then moves by the centre (20, 0).
            const CDPoint expected = std::fabs(c.d) <= 1e-5
                                         ? CDPoint(20 + 20 * at.cosine, 10 * at.sine)
                                         : CDPoint(20 - 10 * at.sine, 20 * at.cosine);
            ASSERT_EQ(point, expected) << i;
        }
    }
}

// An uneven resize turns a circle into an ellipse. The quarter circle has radius 50; at 200 x 100
// its half axes become 100 and 50, so C = 2 with a level axis, and at 100 x 200 the axis is
// upright. An even resize leaves an arc with C at 0.
TEST_F(EllipseRowTest, AResizeReclassifiesArcsByTheirShape)
{
    struct Case {
        const char* what;
        double width;
        double height;
        int kind;
        double c;
    };
    const Case cases[] = {
        {"even", 200, 200, RowKind::ArcTo, 0},
        {"twice as wide", 200, 100, RowKind::EllipseTo, 2},
        {"twice as tall", 100, 200, RowKind::EllipseTo, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A quarter circle about the middle of a 100 x 100 figure.
        CCurveRow& row = AddGeometryCurve({0, 50}, RowKind::ArcTo);
        const double r = 50 / std::sqrt(2.0);
        // With r about 35.36 the control point is (14.64, 14.64), which is 50 from the centre (50,
        // 50) and half way along the quarter.
        row.SetCells({50, 0}, {50 - r, 50 - r});
        row.UpdateFactors();
        row.Update();
        ASSERT_NEAR(row.m_Sweep, M_PI / 2, 1e-9);
        CFigure& figure = *row.GetFigure();
        figure.Width.SetValue(c.width);
        figure.Height.SetValue(c.height);
        CGeometryRow& start = *row.GetSection()->GetRow(0);
        // The cells must take their new values before ReclassifyArc judges the shape from them.
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (CCell* cell : {&start.X, &start.Y, &row.X, &row.Y, static_cast<CDoubleCell*>(&row.A),
                            static_cast<CDoubleCell*>(&row.B)})
            cell->ForceRecalc();
        row.ReclassifyArc();
        EXPECT_EQ(row.GetKind(), c.kind);
        EXPECT_NEAR(row.C().GetValue(), c.c, 1e-9);
        if (c.kind == RowKind::EllipseTo) {
            EXPECT_NEAR(row.D().GetValue(), c.width > c.height ? 0 : kStoredPi / 2, 1e-9);
        }
    }

    // An arc whose control point follows a formula of its own is left alone.
    CCurveRow& row = AddCurve({0, 50}, RowKind::ArcTo);
    row.SetCells({50, 0}, {15, 15});
    row.Update();
    row.A.SetFormula("15");
    ASSERT_TRUE(row.A.Compile(row.GetFigure()));
    row.GetFigure()->Width.SetValue(300);
    row.ReclassifyArc();
    EXPECT_EQ(row.GetKind(), RowKind::ArcTo);
}

// The generated formulas hold the centre as fractions of the size, then the section and row
// numbers counted from 1. The curve is therefore row 2, because the start row comes first.
TEST_F(EllipseRowTest, EllipseFormulasEvaluateOnTheFiguresRowAndFollowTheWidth)
{
    const Ellipse e{{50, 50}, 40, 20, 0};
    CCurveRow& row = AddFitted(e, 3.5, 4.2, 5.0, {.width = 100, .height = 100}, true);
    ASSERT_EQ(row.GetFigure()->GetType(), FigureType::Geometry);
    CFigure& figure = *row.GetFigure();
    row.WriteDefaultFormulas();
    ASSERT_EQ(row.C().GetFormula(), "_ELLIPSE_ASPECT(0.500000;0.500000;1;2)");
    ASSERT_EQ(row.D().GetFormula(), "_ELLIPSE_ANGLE(0.500000;0.500000;1;2)");

    // The stored value holds until the size changes.
    row.C().SetValue(7);
    row.C().ForceRecalc();
    EXPECT_EQ(row.C().GetValue(), 7);

    figure.Width.SetValue(200); // twice as wide: the aspect doubles
    CGeometryRow& start = *row.GetSection()->GetRow(0);
    // Only the horizontal cells are recalculated, because the height stays the same. The half axes
    // become 80 and 20, hence the aspect of 4. The size flag is set afterwards, so the formulas
    // see the new points when they evaluate.
    for (CCell* cell : {&start.X, &row.X, static_cast<CDoubleCell*>(&row.A)})
        cell->ForceRecalc();
    figure.AddChangeFlags(ChangeBit::SizeChanged);
    row.C().ForceRecalc();
    row.D().ForceRecalc();
    EXPECT_TRUE(row.C().IsValid());
    EXPECT_NEAR(row.C().GetValue(), 4, 1e-9);
    EXPECT_EQ(row.D().GetValue(), 0);

    // Section and row numbers outside the figure fail the evaluation.
    for (const char* formula : {"_ELLIPSE_ASPECT(0.5;0.5;1;3)", "_ELLIPSE_ANGLE(0.5;0.5;1;0)",
                                "_ELLIPSE_ASPECT(0.5;0.5;2;1)", "_ELLIPSE_ANGLE(0.5;0.5;0;2)"}) {
        SCOPED_TRACE(formula);
        row.D().SetFormula(formula);
        // These formulas still compile; the numbers are checked against the figure only on
        // evaluation, which then marks the cell invalid.
        ASSERT_TRUE(row.D().Compile(&figure));
        row.D().ForceRecalc();
        EXPECT_FALSE(row.D().IsValid());
    }
    // A row without an ellipse answers 0.
    row.D().SetFormula("_ELLIPSE_ANGLE(0.5;0.5;1;1)");
    ASSERT_TRUE(row.D().Compile(&figure));
    // The 3 makes sure that the 0 below comes from the evaluation and is not left over from
    // before.
    row.D().SetValue(3);
    row.D().ForceRecalc();
    EXPECT_TRUE(row.D().IsValid());
    EXPECT_EQ(row.D().GetValue(), 0);
}

class EllipseHandleTest : public CurveTest {
protected:
    EllipseHandleTest() { m_Context.SetDC(&m_Surface.GetDC()); }
    // The surface is destroyed before the base class, so the context has to drop its pointer to
    // the surface's device context here.
    ~EllipseHandleTest() override { m_Context.SetDC(nullptr); }

    CTestSurface m_Surface{200, 150, RGB(255, 255, 255)};
};

// The axis handles are tested before the control point, so handle 2 wins when all three coincide.
// With no sweep, the same spot answers as the control point, index 1. The hits half a tolerance
// away from a handle check that the box reaches beyond its centre.
TEST_F(EllipseHandleTest, ThreeHandlesAreHitInOrder)
{
    CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
    m_Context.SetToolCode(FigureToolCode::Arc);
    const double t = 10 * m_Context.GetScaleByZoom();
    struct Case {
        const char* what;
        double c;
        double sweep;
        CDPoint point;
        int index;
    };
    const Case cases[] = {
        // C = 5: the handles lie 2 x 20 = 40 either side of (50, 20) along the axis.
        {"handle 2", 5, 1, {90 + t / 2, 20}, 2},
        {"handle 3", 5, 1, {10, 20 - t / 2}, 3},
        {"control point", 5, 1, {50, 20}, 1},
        {"a circle's handles coincide: the first wins", 1, 1, {50, 20}, 2},
        {"without a sweep they are the control point", 1, 0, {50, 20}, 1},
        {"nothing", 5, 1, {30, 20}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.SetCells({100, 0}, {50, 20}, c.c, 2 * kStoredPi); // D beyond a turn is the same
        row.m_Sweep = c.sweep;
        HandleHit hit;
        const BOOL found = row.HitTestVertex(c.point, hit, FALSE);
        ASSERT_EQ(found != 0, c.index != -1);
        if (!found)
            continue;
        EXPECT_EQ(hit.kind, RowHandleKind::ControlPoint);
        EXPECT_EQ(hit.index, c.index);
    }
    // These checks use the cells and sweep left by the last case (C = 5, sweep 1), so a new last
    // case with other values would break them. Index 7 answers like handle 3.
    ExpectNear(row.GetAxisHandle(2), {90, 20}, 1e-6);
    ExpectNear(row.GetAxisHandle(3), {10, 20}, 1e-6);
    ExpectNear(row.GetAxisHandle(7), {10, 20}, 1e-6);
}

// The tool decides, not the kind of row: even a line row adds its handles under an arc tool. Each
// box reaches 1 unit around its handle, so (10, 20) and (90, 20) span 9 to 91 across and start at
// 19, which joined with the start rectangle gives (9, 19, 120, 110).
TEST_F(EllipseHandleTest, HandleBoxesJoinTheRectangleOnlyUnderTheArcTools)
{
    struct Case {
        int kind;
        int tool;
        CDRect expected;
    };
    const CDRect start{100, 100, 120, 110};
    const Case cases[] = {
        {RowKind::EllipseTo, FigureToolCode::Arc, {9, 19, 120, 110}},
        {RowKind::ArcTo, FigureToolCode::Sector, {9, 19, 120, 110}},
        {RowKind::LineTo, FigureToolCode::Arc, {9, 19, 120, 110}},
        {RowKind::EllipseTo, FigureToolCode::Select, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.tool);
        CCurveRow& row = AddCurve({0, 0}, c.kind);
        row.SetCells({100, 0}, {50, 20}, 5, 0); // handles at (90, 20) and (10, 20)
        CDRect rect = start;
        row.UnionHandleRects(rect, c.tool);
        EXPECT_NEAR(rect.left, c.expected.left, 1e-9);
        EXPECT_NEAR(rect.top, c.expected.top, 1e-9);
        EXPECT_NEAR(rect.right, c.expected.right, 1e-9);
        EXPECT_NEAR(rect.bottom, c.expected.bottom, 1e-9);
    }
    CCurveRow& row = AddCurve({0, 0}, RowKind::EllipseTo);
    row.SetCells({100, 0}, {50, 20}, 5, 0);
    // An empty rectangle must not count as a point at the origin: the left edge would then be 0
    // instead of 9.
    CDRect empty;
    row.UnionHandleRects(empty, FigureToolCode::Arc);
    EXPECT_NEAR(empty.left, 9, 1e-9);
    EXPECT_NEAR(empty.right, 91, 1e-9);
}

// The axis needs both the control point drag (mode 11) and the arc tool. Without either of them
// the row must not move the pen position at all.
TEST_F(EllipseHandleTest, TheAxisShowsInGreyWhileTheControlPointIsDragged)
{
    CCurveRow& row = AddFitted({{50, 40}, 40, 20, 0.3}, 3.5, 4.2, 5.0);
    struct Case {
        const char* what;
        int mode;
        int tool;
        bool axis;
    };
    const Case cases[] = {
        {"control drag", 11, FigureToolCode::Arc, true},
        {"other tool", 11, FigureToolCode::Select, false},
        {"end drag", 5, FigureToolCode::Arc, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.GetFigure()->SetTrackMode(c.mode);
        m_Context.SetToolCode(c.tool);
        // The surface is shared by the cases, so earlier calls are cleared before each drawing.
        m_Surface.GetDC().ClearCalls();
        row.DrawRow({}, -1, {}, -1);
        const std::vector<std::string> moves = m_Surface.GetDC().GetCallTexts({"MoveTo"});
        const std::vector<std::string> pens = m_Surface.GetDC().GetCallTexts({"SelectObject"});
        if (!c.axis) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        // The axis line from handle 2 to handle 3, then back to the end point.
        CFigure& figure = *row.GetFigure();
        const POINT from = figure.LocalToDevice(row.GetAxisHandle(2));
        const POINT to = figure.LocalToDevice(row.GetAxisHandle(3));
        const POINT end = figure.LocalToDevice(row.GetEndPoint());
        const auto text = [](const char* name, POINT p) {
            return std::string(name) + "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        };
        // The second MoveTo puts the current position back on the row's end, where the next row's
        // lines would continue from.
        EXPECT_EQ(moves, (std::vector<std::string>{text("MoveTo", from), text("MoveTo", end)}));
        const std::vector<std::string> lines = m_Surface.GetDC().GetCallTexts({"LineTo"});
        ASSERT_FALSE(lines.empty());
        // The curve itself may add LineTo calls, so the axis is looked for as the last one.
        EXPECT_EQ(lines.back(), text("LineTo", to));
        ASSERT_FALSE(pens.empty());
        EXPECT_NE(pens.front().find("pen(PS_SOLID, 1, RGB(150, 150, 150))"), std::string::npos)
            << pens.front();
    }
}

} // namespace
