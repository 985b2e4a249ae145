/*
 * Tests how the ruler and grid spacings are worked out, from the single functions up to the view.
 * GetGridStep picks a step from the unit's size and the zoom, RoundGridStep rounds a drawing
 * scale, and ComputeGridSpacings turns such inputs into spacings in pixels. The first three tests
 * are tables of inputs and expected results. The last one checks that the view fills its own
 * members from its drawing and window.
 */
#include "core/formula_names.h"
#include "interaction/grid_step.h"
#include "view/view_window_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(GridSteps, GetGridStepBandsAndTheirBoundaries)
{
    struct Case {
        double unit;
        double zoom;
        double step;
    };
    // Many rows sit at or next to a limit, to fix which side it belongs to: for a unit of 10, zoom
    // 0.05 still gives 500 while 0.0501 gives 200.
    const Case cases[] = {
        // Band A (u <= 10).
        {10, 0.019, 1000},
        {10, 0.02, 500},
        {10, 0.05, 500},
        {10, 0.0501, 200},
        {10, 1.0, 10},
        {10, 1.53, 5},
        {10, 3.8, 2},
        {10, 7.62, 1},
        // Band B (10 < u <= 100).
        {10.001, 0.019, 100},
        {100, 0.03, 50},
        {100, 4, 0.5},
        {100, 16, 0.125},
        // Band C (100 < u <= 255), inches.
        {254, 1.0, 0.5},
        {255, 0.015, 25},
        {255, 15, 0.03125},
        {100.5, 0.29, 2.5},
        // Band D (255 < u < 1000).
        {255.5, 0.03, 50},
        {999, 2, 0.5},
        {999, 16, 0.0625},
        // Band E (1000 <= u < 3050).
        {1000, 0.02, 0.5},
        {1000, 0.019, 1},
        {3049, 16, 0.0025},
        // Band F (3050 <= u < 100000): feet, yards, metres.
        {3050, 0.1, 0.2},
        {10000, 0.55, 0.1},
        {9150, 2.25, 0.02},
        // Band G and H.
        {100000, 0.75, 0.0005},
        {1499999, 0.7501, 0.0002},
        {1500000, 0.27, 0.0001},
        {18520000, 16, 0.0000025},
    };
    // Compared without a tolerance, so the function must return exactly the doubles written in the
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(GetGridStep(c.unit, c.zoom), c.step) << c.unit << " at " << c.zoom;
}

TEST(GridSteps, RoundGridStepByTheLeadingDigit)
{
    struct Case {
        double scale;
        double rounded;
    };
    // A leading digit of 1 or 2 is kept, 3 becomes 5, and 6 or 7 goes up to 10, so 35 gives 50 and
    // 750 gives 1000. The sign is dropped, and zero and NaN give 0.
    const Case cases[] = {{1.0, 1},
                          {2.5, 2},
                          {35, 50},
                          {0.25, 0.2},
                          {750, 1000},
                          {3, 5},
                          {6, 10},
                          {0.04, 0.05},
                          {-2, 2},
                          {0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundGridStep(c.scale), c.rounded) << c.scale;
}

TEST(GridSteps, SpacingsFromUnitZoomScaleAndSettings)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        GridStepInput input;
        double ruler;
        double grid;
    };
    // At zoom 1 and scale 1 the step is 10, so the ruler is 10 * 10 * 0.4 = 40 pixels.
    const auto mm = [](double zoom, double scale) {
        return GridStepInput{.unitSize = 10,
                             .pixelsPerUnitX = 0.4,
                             .pixelsPerUnitY = 0.4,
                             .contextZoom = zoom,
                             .viewZoom = zoom,
                             .drawingScale = scale};
    };
    GridStepInput inches{
        .unitSize = 254, .eighths = true, .pixelsPerUnitX = 0.4, .pixelsPerUnitY = 0.4};
    GridStepInput tenths100 = mm(1, 1);
    tenths100.pixelsPerUnitX = tenths100.pixelsPerUnitY = 1.0; // a ruler division of 100 px
    GridStepInput fine = tenths100;
    // Density changes how a ruler division of 100 pixels is split: 0 gives 10 pixels, the default
    // 20 and 2 gives 50.
    fine.densityX = fine.densityY = 0;
    GridStepInput coarse = tenths100;
    coarse.densityX = coarse.densityY = 2;
    GridStepInput fixedNone = mm(1, 1);
    // With the variable grid off, a spacing of 0 is expected to give 1 pixel, the smallest grid.
    fixedNone.variable = false;
    GridStepInput fixed = fixedNone;
    fixed.spacingX = fixed.spacingY = 100; // 10 mm at 0.4 px and zoom 2
    // The grid is 100 * 0.4 * 2 = 80 pixels, while the ruler still follows the step table: 5 * 2 *
    // 10 * 0.4 = 40.
    fixed.contextZoom = fixed.viewZoom = 2;
    // Actual size: the context's zoom is corrected away from the view's, the ruler rounds.
    GridStepInput actualMm = mm(1.1, 1);
    actualMm.viewZoom = 1.0;
    // The expected rulers are whole multiples of their divisions, 56 = 8 * 7 for eighths and 40 =
    // 10 * 4 for tenths, so each division covers whole pixels.
    GridStepInput actualInches = inches;
    actualInches.contextZoom = 1.1;
    // The sign of a variable grid carries meaning: in these rows a half or a quarter of the ruler
    // is positive, a fifth or a tenth negative. Scale 3 gives 66.67 for the ruler and a fifth of
    // it, -13.33, for the grid.
    const Case cases[] = {
        {"millimetres at zoom 1", mm(1, 1), 40, 20},
        {"fractional inches", inches, 50.8, 12.7},
        {"scale 3 rounds to 5", mm(1, 3), 40 * 5.0 / 3.0, 200.0 / 3 / 10 * 2 * -1},
        {"tenths of 100 px", tenths100, 100, -20},
        {"tenths, density fine", fine, 100, -10},
        {"tenths, density coarse", coarse, 100, 50},
        {"fixed spacing 0", fixedNone, 40, 1.0},
        {"fixed spacing 100 at zoom 2", fixed, 40, 80},
        {"actual size, tenths", actualMm, 40, 20},
        {"actual size, eighths", actualInches, 56, 14},
        // A scale of 0 or not finite divides as 1.
        {"scale 0", mm(1, 0), 40, 20},
        {"scale NaN", mm(1, kNaN), 40, 20},
        {"scale infinite", mm(1, kInf), 40, 20},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, which the bare numbers would not do.
        SCOPED_TRACE(c.name);
        const GridSpacings out = ComputeGridSpacings(c.input);
        EXPECT_NEAR(out.rulerX, c.ruler, 1e-9);
        EXPECT_NEAR(out.rulerY, c.ruler, 1e-9);
        EXPECT_NEAR(out.gridX, c.grid, 1e-9);
        EXPECT_NEAR(out.gridY, c.grid, 1e-9);
    }
}

TEST(GridSteps, TheViewComputesItsStepsFromItsDrawing)
{
    ViewWindow window(400, 300, 2000, 1500);
    CSchematView& view = window.view;
    EXPECT_EQ(view.m_dGridStepX, 0.0); // not yet painted
    window.document.GetDrawing().SetUnits(kUnitMillimeters);
    view.ComputeGridSteps();
    // Read from the window and not assumed, so that the test does not depend on a certain
    // resolution or zoom.
    const double px = window.Context().GetPixelsPerUnitX();
    const double zoom = window.Context().GetZoom();
    // The same product as in the table above, with 10 as the unit size for millimetres.
    const double ruler = GetGridStep(10, zoom) * zoom * 10 * px;
    EXPECT_NEAR(view.m_dRulerStepX, ruler, 1e-9);
    EXPECT_NEAR(view.m_dGridStepX, VariableGridStep(ruler, false, 1), 1e-9);

    view.m_bVariableGrid = 0;
    view.m_dGridSpacingX = 50;
    view.m_dGridSpacingY = 0;
    // Has to be called again, because writing the settings does not change the stored steps.
    view.ComputeGridSteps();
    EXPECT_NEAR(view.m_dGridStepX, std::max(1.0, px * 50 * zoom), 1e-9);
    // A spacing of 0 ends at the lower limit of one pixel, and the two directions are worked out
    // separately.
    EXPECT_EQ(view.m_dGridStepY, 1.0);
}

} // namespace
