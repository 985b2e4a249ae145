/*
 * Checks the arithmetic behind zooming with tables of inputs and expected results: the grid step
 * for a unit and zoom, the largest zoom for a page, clamping, stepping up and down, and fitting a
 * zoom so that grid lines fall on whole pixels. The last test covers the zoom combo box and its
 * keyword entries. The functions are called directly, without a view or window.
 */
#include "core/formula_names.h"
#include "interaction/grid_step.h"
#include "view/zoom_combo.h"
#include "view/zoom_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(GridStep, BandsAndZoomThresholds)
{
    struct Case {
        double unit;
        double zoom;
        double step;
    };
    // Neighbouring rows pin the edges of the bands: zoom 0.02 still gives 500 but 0.0199 gives
    // 1000, and unit 255 gives 0.5 but 256 gives 1. The comparison is exact, so a step must be the
    // very double that the literal yields.
    const Case cases[] = {
        {10, 1.0, 10},
        {10, 0.02, 500},
        {10, 0.0199, 1000},
        {10, 1.53, 5},
        {10, 7.62, 1},
        {100, 1.0, 1},
        {100, 4.0, 0.5},
        {100, 16, 0.125},
        {254, 1.0, 0.5},
        {255, 1.0, 0.5},
        {254, 0.29, 2.5},
        {256, 1.0, 1},
        {1000, 1.0, 0.02},
        {3050, 1.0, 0.04},
        {9150, 0.1, 0.2},
        {10000, 0.55, 0.1},
        {100000, 1.0, 0.0002},
        {18520000, 1.0, 0.00002},
        {10000000, 0.27, 0.0001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGridStep(c.unit, c.zoom), c.step) << c.unit << " at " << c.zoom;
}

TEST(GridStep, ScaleRoundsByItsLeadingDigit)
{
    // Only the leading digit decides: 2.5 goes down to 2, 35 up to 50 and 750 up to 1000. The sign
    // is dropped, and zero and NaN both give 0.
    const std::pair<double, double> cases[] = {
        {1.0, 1.0},  {2.5, 2.0},  {35, 50},
        {0.25, 0.2}, {750, 1000}, {3, 5},
        {0.0, 0.0},  {-2.5, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto& [scale, rounded] : cases)
        EXPECT_DOUBLE_EQ(RoundGridStep(scale), rounded) << scale;
}

TEST(ZoomModel, LimitKeepsThePagePlusTwentyMillimetresWithin32767Pixels)
{
    struct Case {
        double height;
        double limit;
    };
    // 0.4 pixels per unit; the width (2100) allows 35.6.
    const Case cases[] = {{2970, 25.0}, {20000, 4.05}, {100000, 0.81}, {1e12, 0.01}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ComputeZoomLimit(0.4, 0.4, 2100, c.height), c.limit) << c.height;
}

TEST(ZoomModel, ClampAnswersWhetherTheFactorCanChange)
{
    struct Case {
        double factor;
        double view;
        double clamped;
        bool result;
    };
    // The answer is false only where an out-of-range factor is pulled back to the zoom the view
    // already has, as with 30 at 25. A factor in range answers true even when it equals the
    // current zoom, and NaN becomes the minimum.
    const Case cases[] = {
        {1.5, 1.0, 1.5, true},
        {30, 1.0, 25, true},
        {30, 25, 25, false},
        {0.005, 1.0, 0.01, true},
        {0.005, 0.01, 0.01, false},
        {0.01, 0.01, 0.01, true},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0.01, true},
    };
    for (const Case& c : cases) {
        // ClampZoom changes its argument in place, so it gets a copy of the constant case.
        double f = c.factor;
        EXPECT_EQ(ClampZoom(f, 25.0, c.view), c.result) << c.factor;
        EXPECT_EQ(f, c.clamped) << c.factor;
    }
}

TEST(ZoomModel, StepTableUpAndDown)
{
    struct Case {
        double from;
        double in;
        double out;
    };
    // A factor between two entries moves to the nearest entry on the wanted side: 1.1 goes to 1.25
    // or 1.0. The table reaches beyond the clamped range, giving 32 from 25 and 0.005 from 0.01,
    // so its result still needs ClampZoom. At the lowest entry, stepping out stays put.
    const Case cases[] = {
        {1.0, 1.25, 0.75},   {1.1, 1.25, 1.0},     {0.75, 1.0, 0.5},    {16, 32, 8},  {25, 32, 16},
        {0.01, 0.02, 0.005}, {0.005, 0.01, 0.005}, {0.06, 0.125, 0.03}, {4.05, 8, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextZoomStep(c.from, true), c.in) << c.from;
        EXPECT_EQ(NextZoomStep(c.from, false), c.out) << c.from;
    }
}

TEST(ZoomModel, GridFittingGivesWholeMultiplesOfTenOrEightPixels)
{
    struct Case {
        int unit;
        double factor;
    };
    const Case cases[] = {{kUnitCentimeters, 1.1},  {kUnitCentimeters, 1.7},
                          {kUnitMillimeters, 0.33}, {kUnitInchesFractional, 1.7},
                          {kUnitYards, 0.6},        {kUnitMiles, 3.0}};
    for (const Case& c : cases) {
        const double fitted = FitZoomToGrid(c.factor, 0.4, c.unit, 1.0);
        const double u = UnitSizeOf(c.unit);
        // The step is taken at the requested factor, not the fitted one, because fitting may carry
        // the zoom over a threshold where GetGridStep answers with another step.
        const double pixels = 0.4 * u * fitted * GetGridStep(u, c.factor);
        const double division = IsUnitInEighths(c.unit) ? 8.0 : 10.0;
        const double multiple = pixels / division;
        EXPECT_NEAR(multiple, std::round(multiple), 1e-9) << c.unit << " at " << c.factor;
        // A fitted factor of 0 would pass the check above, as 0 is a whole multiple too.
        EXPECT_GT(fitted, 0.0);
    }
    // At 1.0 the centimetre step is 40 pixels, already a multiple of ten, so the factor must come
    // back exactly.
    EXPECT_EQ(FitZoomToGrid(1.0, 0.4, kUnitCentimeters, 1.0), 1.0);
    // 170 % in centimetres: 68 pixels become 70.
    EXPECT_DOUBLE_EQ(FitZoomToGrid(1.7, 0.4, kUnitCentimeters, 1.0), 1.75);
}

TEST(ZoomModel, GridFittingWithoutAStepKeepsTheFactor)
{
    // A zero or vanishing grid step in pixels, or a zero scale, must not give 0, inf or NaN.
    const struct {
        double pixels;
        double scale;
    } cases[] = {
        {0.0, 1.0}, {1e-6, 1.0}, {0.4, 0.0}, {std::numeric_limits<double>::infinity(), 1.0}};
    // Exact equality also rejects NaN, which compares unequal to 1.5.
    for (const auto& c : cases)
        EXPECT_EQ(FitZoomToGrid(1.5, c.pixels, kUnitCentimeters, c.scale), 1.5) << c.pixels;
}

TEST(ZoomCombo, EntriesAndDropDownRestoreTheKeywords)
{
    CZoomCombo combo;
    const std::vector<std::string> expected{"400%", "200%", "150%", "125%",  "100%",       "75%",
                                            "50%",  "Last", "Page", "Width", "All Objects"};
    EXPECT_EQ(combo.GetEntries(), expected);
    EXPECT_EQ(combo.GetCurSel(), 4);
    EXPECT_EQ(combo.GetText(), "100%");

    // Entry 9 is "Width". Dropping the list down must bring the keyword back, yet keep what was
    // typed in the edit field and select it.
    combo.SetEntryText(9, "83%");
    combo.TypeText("123456");
    EXPECT_EQ(combo.GetText(), "12345"); // the text limit
    combo.OnDropDown();
    EXPECT_EQ(combo.GetEntries(), expected);
    EXPECT_EQ(combo.GetText(), "12345");
    EXPECT_TRUE(combo.IsTextSelected());
}
