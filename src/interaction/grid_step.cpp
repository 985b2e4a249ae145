/*
 * Turns a display unit, a zoom and a drawing scale into pixel distances for the rulers and the
 * grid. ComputeGridSpacings is the entry that joins the steps: a table gives the units per
 * labelled division, ComputeRulerStep turns that into pixels, and the variable grid subdivides the
 * result, while a fixed grid is worked out from its own spacing. The functions share no state.
 * Scales that cannot divide are replaced before use, and results that are not finite become a
 * plain number.
 */
#include "interaction/grid_step.h"

#include "core/formula_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

double GetGridStep(double u, double z)
{
    // The unit size picks a table and the zoom a row in it; the first test that holds wins. Steps
    // shrink as the zoom grows, which keeps divisions of similar length: for a unit of 10, zooms
    // 0.5, 1 and 2 give 20, 10 and 5, each 100 tenths of a millimetre on screen.
    if (u <= 10.0) {
        if (z < 0.02)
            return 1000;
        if (z <= 0.05)
            return 500;
        if (z <= 0.07)
            return 200;
        if (z <= 0.15)
            return 100;
        if (z <= 0.37)
            return 50;
        if (z <= 0.76)
            return 20;
        if (z < 1.53)
            return 10;
        if (z < 3.8)
            return 5;
        if (z < 7.62)
            return 2;
        return 1;
    }
    if (u <= 100.0) {
        if (z < 0.02)
            return 100;
        if (z <= 0.03)
            return 50;
        if (z <= 0.06)
            return 20;
        if (z <= 0.15)
            return 10;
        if (z <= 0.37)
            return 5;
        if (z <= 0.76)
            return 2;
        if (z < 4)
            return 1;
        if (z < 8)
            return 0.5;
        if (z < 16)
            return 0.25;
        return 0.125;
    }
    if (u <= 255.0) {
        if (z < 0.015)
            return 50;
        if (z <= 0.03)
            return 25;
        if (z <= 0.06)
            return 10;
        if (z <= 0.15)
            return 5;
        if (z <= 0.29)
            return 2.5;
        if (z <= 0.76)
            return 1;
        if (z < 1.45)
            return 0.5;
        if (z < 2.8)
            return 0.25;
        if (z < 6)
            return 0.125;
        if (z < 15)
            return 0.0625;
        return 0.03125;
    }
    if (u < 1000.0) {
        if (z <= 0.03)
            return 50;
        if (z <= 0.1)
            return 10;
        if (z <= 0.15)
            return 5;
        if (z <= 0.25)
            return 2;
        if (z < 2)
            return 1;
        if (z < 4)
            return 0.5;
        if (z < 8)
            return 0.25;
        if (z < 16)
            return 0.125;
        return 0.0625;
    }
    if (u < 3050.0) {
        if (z < 0.02)
            return 1;
        if (z < 0.05)
            return 0.5;
        if (z <= 0.15)
            return 0.1;
        if (z <= 0.37)
            return 0.05;
        if (z < 2.25)
            return 0.02;
        if (z < 8)
            return 0.01;
        if (z < 16)
            return 0.005;
        return 0.0025;
    }
    if (u < 100000.0) {
        if (z < 0.02)
            return 2;
        if (z < 0.1)
            return 1;
        if (z <= 0.14)
            return 0.2;
        if (z <= 0.55)
            return 0.1;
        if (z < 2.25)
            return 0.04;
        if (z < 8)
            return 0.02;
        if (z < 16)
            return 0.01;
        return 0.005;
    }
    if (u < 1500000.0) {
        if (z < 0.02)
            return 0.01;
        if (z < 0.05)
            return 0.005;
        if (z <= 0.15)
            return 0.002;
        if (z <= 0.37)
            return 0.001;
        if (z <= 0.75)
            return 0.0005;
        if (z < 2.25)
            return 0.0002;
        if (z < 8)
            return 0.0001;
        if (z < 16)
            return 0.00005;
        return 0.000025;
    }
    // Every larger unit ends up here. Past the last zoom limit the step stays the same, so
    // divisions simply grow with the zoom.
    if (z < 0.02)
        return 0.001;
    if (z < 0.05)
        return 0.0005;
    if (z <= 0.15)
        return 0.0002;
    if (z <= 0.27)
        return 0.0001;
    if (z <= 0.75)
        return 0.00005;
    if (z < 2.25)
        return 0.00002;
    if (z < 8)
        return 0.00001;
    if (z < 16)
        return 0.000005;
    return 0.0000025;
}

double RoundGridStep(double drawingScale)
{
    if (!std::isfinite(drawingScale))
        return 0.0;
    // Large enough for every finite double in "%.15f".
    char text[400];
    // The leading digit is read from the printed number, which avoids the rounding errors of a
    // logarithm near powers of ten.
    std::snprintf(text, sizeof text, "%.15f", drawingScale);
    const char* point = std::strchr(text, '.');
    const int p = point ? static_cast<int>(point - text) : static_cast<int>(std::strlen(text));
    for (int i = 0; text[i] != '\0'; ++i) {
        const char c = text[i];
        // Skips leading zeros, the point and a minus sign, so a negative scale gives a positive
        // result.
        if (c < '1' || c > '9')
            continue;
        double mapped = 10.0;
        if (c == '1')
            mapped = 1.0;
        else if (c == '2')
            mapped = 2.0;
        else if (c <= '5')
            mapped = 5.0;
        // The point itself takes up one position, hence the two forms. For 35 the digit 3 is at 0
        // and the point at 2, giving 5 * 10^1 = 50; for 0.25 the digit 2 is at 2 and the point at
        // 1, giving 2 * 10^-1 = 0.2.
        const int exponent = i < p ? p - i - 1 : p - i;
        return mapped * std::pow(10.0, exponent);
    }
    return 0.0;
}

bool IsUnitInEighths(int unitIndex)
{
    return unitIndex == kUnitYards || unitIndex == kUnitFeetFractionalInches ||
           unitIndex == kUnitInchesFractional || unitIndex == kUnitMiles;
}

double UnitSizeOf(int unitIndex)
{
    return IsValidUnit(unitIndex) ? UnitTable[static_cast<std::size_t>(unitIndex)].factor
                                  : UnitTable[kUnitCentimeters].factor;
}

double UsableDrawingScale(double drawingScale)
{
    return drawingScale == 0.0 || !std::isfinite(drawingScale) ? 1.0 : drawingScale;
}

double ComputeRulerStep(double unitSize, double pixelsPerUnit, double contextZoom, double viewZoom,
                        double drawingScale, bool eighths)
{
    drawingScale = UsableDrawingScale(drawingScale);
    const double k = GetGridStep(unitSize, contextZoom) * contextZoom;
    // With a unit of 10, 0.4 pixels per tenth of a millimetre and zoom 1, a scale of 1 gives 40
    // pixels. A scale of 2.5 rounds to 2, and the factor 2 / 2.5 makes it 32.
    double step = RoundGridStep(drawingScale) / drawingScale * unitSize * pixelsPerUnit * k;
    if (contextZoom != 1.0 && contextZoom != viewZoom) {
        const double division = eighths ? 8.0 : 10.0;
        // Rounds to the nearest multiple, so each subdivision is a whole number of pixels: 44
        // becomes 40 in tenths and 48 in eighths.
        step = division * std::floor(step / division + 0.5);
    }
    return std::isfinite(step) ? step : 0.0;
}

double VariableGridStep(double rulerStep, bool eighths, int density)
{
    // An infinite step would never fall to 25 in the halving loop below.
    if (!std::isfinite(rulerStep))
        return 0.0;
    double step = rulerStep;
    if (eighths) {
        while (step > 25.0)
            step /= 2.0;
    } else {
        if (step > 25.0)
            step /= 2.0;
        if (step > 25.0) {
            // Starts again from the full division: 160 gives 16, while 100 gives 10, which is
            // doubled to 20. The minus sign marks the result as a decimal subdivision for the code
            // that follows and for the caller.
            step = rulerStep / 10.0;
            if (step < 15.0)
                step *= 2.0;
            step = -step;
        }
    }
    if (density == 0) {
        step /= 2.0;
    } else if (density == 2) {
        if (step >= 0.0) {
            step *= 2.0;
        } else {
            // The result is positive again, as five steps are a whole or half division: -20 gives
            // 100 and then 50.
            step = 5.0 * -step;
            if (step > 35.0)
                step /= 2.0;
        }
    }
    return step;
}

GridSpacings ComputeGridSpacings(const GridStepInput& in)
{
    GridSpacings out;
    const double scale = UsableDrawingScale(in.drawingScale);
    out.rulerX = ComputeRulerStep(in.unitSize, in.pixelsPerUnitX, in.contextZoom, in.viewZoom,
                                  scale, in.eighths);
    out.rulerY = ComputeRulerStep(in.unitSize, in.pixelsPerUnitY, in.contextZoom, in.viewZoom,
                                  scale, in.eighths);
    if (in.variable) {
        out.gridX = VariableGridStep(out.rulerX, in.eighths, in.densityX);
        out.gridY = VariableGridStep(out.rulerY, in.eighths, in.densityY);
    } else {
        const auto fixed = [&](double pixelsPerUnit, double spacing) {
            // A fixed step is never below one pixel, however far the view is zoomed out.
            const double step = pixelsPerUnit * spacing * in.contextZoom / scale;
            return std::isfinite(step) ? std::max(step, 1.0) : 1.0;
        };
        out.gridX = fixed(in.pixelsPerUnitX, in.spacingX);
        out.gridY = fixed(in.pixelsPerUnitY, in.spacingY);
    }
    return out;
}
