/*
 * Checks how a turning drag snaps to angle steps that get finer as the pointer moves away from the
 * centre. GetAngleStep gives the step for a distance, SnapAngleToStep rounds an angle to a step,
 * and SnapDragAngle and GetAngleSnapOffset give results that agree with both. Distances are stated
 * in pixels and converted through the window's context, so the cases do not depend on its scale.
 */
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The expected angles must use this shortened pi: at 90 degrees the full value differs by about
// 4.5e-11, more than the 1e-12 tolerance.
constexpr double kTenDigitPi = 3.1415926535;

double Degrees(double d)
{
    return d * kTenDigitPi / 180.0;
}

/// Document units per device pixel along x in the window's context.
double UnitsPerPixel(DisplayWindow& window)
{
    // If 1000 units cover 500 pixels, the result is 2 units per pixel.
    return 1000.0 / window.Context().DocToDeviceLength(1000.0, 0.0);
}

} // namespace

TEST(MouseTurnSnap, StepFollowsTheDistanceFromTheCentre)
{
    DisplayWindow window(400, 300, 2000, 1500);
    const double unit = UnitsPerPixel(window);
    const CDPoint centre(500, 500);
    struct Case {
        double pixels;
        double stepDegrees;
    };
    // The cases sit on both sides of the limits 10, 75, 150 and 200. A limit itself already
    // belongs to the finer step: 9.9 pixels give 30 degrees, 10 give 15.
    const Case cases[] = {{5, 30},  {9.9, 30}, {10, 15}, {74, 15},   {75, 5},   {100, 5},
                          {149, 5}, {150, 1},  {199, 1}, {200, 0.1}, {250, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        const CDPoint point(centre.x + c.pixels * unit, centre.y);
        EXPECT_NEAR(window.view.GetAngleStep(centre, point), Degrees(c.stepDegrees), 1e-12);
    }
}

TEST(MouseTurnSnap, SnapsToTheNearerMultipleAndHalfwayTowardZero)
{
    const double step = Degrees(30);
    struct Case {
        double angle;
        double expected;
    };
    // Ties go to the multiple nearer zero, so 15 gives 0 and 45 gives 30, where std::round would
    // go outward. 300 stays 300: the angle is not normalised.
    const Case cases[] = {
        {Degrees(10), 0.0},           {Degrees(20), Degrees(30)},   {Degrees(15), 0.0},
        {Degrees(-15), 0.0},          {Degrees(45), Degrees(30)},   {Degrees(-45), Degrees(-30)},
        {Degrees(-50), Degrees(-60)}, {Degrees(300), Degrees(300)}, {0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(CSchematView::SnapAngleToStep(c.angle, step), c.expected, 1e-12);
    }
}

TEST(MouseTurnSnap, DragAngleUsesTheStepOfThePointer)
{
    DisplayWindow window(400, 300, 2000, 1500);
    const double unit = UnitsPerPixel(window);
    const CDPoint centre(500, 500);
    // Far away (250 px): steps of 0.1 degree; the start lies along +x.
    const CDPoint start(centre.x + 250 * unit, centre.y);
    // 12.34 degrees are 123.4 steps of 0.1, which snap to 123 steps or 12.3 degrees.
    const double a = Degrees(12.34);
    const CDPoint far(centre.x + 250 * unit * std::cos(a), centre.y + 250 * unit * std::sin(a));
    EXPECT_NEAR(window.view.SnapDragAngle(centre, far, start), Degrees(12.3), 1e-9);
    // Close by (5 px): steps of 30 degrees.
    const CDPoint near(centre.x + 5 * unit * std::cos(Degrees(40)),
                       centre.y + 5 * unit * std::sin(Degrees(40)));
    // 40 degrees lie nearer to 30 than to 60.
    EXPECT_NEAR(window.view.SnapDragAngle(centre, near, start), Degrees(30), 1e-9);
}

TEST(MouseTurnSnap, VerticalDirectionIsTheProgramsQuarterTurn)
{
    DisplayWindow window(400, 300, 2000, 1500);
    const double unit = UnitsPerPixel(window);
    const CDPoint centre(500, 500);
    const CDPoint start(centre.x + 250 * unit, centre.y); // direction 0
    // Y grows downward here, so the point with the larger y gives the positive quarter turn.
    const CDPoint below(centre.x, centre.y + 250 * unit);
    const CDPoint above(centre.x, centre.y - 250 * unit);
    // 1.57079632675 is a multiple of 0.1 degree with this pi (900 steps).
    EXPECT_NEAR(window.view.SnapDragAngle(centre, below, start), 1.57079632675, 1e-12);
    EXPECT_NEAR(window.view.SnapDragAngle(centre, above, start), -1.57079632675, 1e-12);
}

TEST(MouseTurnSnap, OffsetOfAFigureAngle)
{
    DisplayWindow window(400, 300, 2000, 1500);
    const double unit = UnitsPerPixel(window);
    CFigure& box = window.AddRectangle({100, 100}, {200, 100}, display_colors::kBlue);
    box.Angle.SetDouble(Degrees(40));
    const CDPoint centre(500, 500);
    const CDPoint near(centre.x + 5 * unit, centre.y);
    // 40 degrees in 30-degree steps snaps to 30: the offset is 10 degrees, the cell unchanged.
    EXPECT_NEAR(window.view.GetAngleSnapOffset(&box, centre, near), Degrees(10), 1e-9);
    // Asking for the offset must not turn the figure itself.
    EXPECT_NEAR(box.Angle.GetValue(), Degrees(40), 1e-12);
}
