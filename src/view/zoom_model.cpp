/*
 * Computes zoom factors and percentages from the arguments alone, keeping no state between calls.
 * A limit derived from page size and resolution can serve as the maximum for both clamping and
 * grid fitting.
 */
#include "view/zoom_model.h"

#include "interaction/grid_step.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

double ComputeZoomLimit(double pixelsPerUnitX, double pixelsPerUnitY, double pageWidth,
                        double pageHeight)
{
    double maximum = kMaximumZoom;
    const auto axis = [&maximum](double pixels, double size) {
        // Example: 2 pixels per unit and a width of 2100 give 400 + 4200 = 4600, so the factor may
        // reach 32767 / 4600 = 7.123, floored below to 7.12.
        const double span = pixels * 200.0 + pixels * size;
        // An axis without a positive finite length sets no limit, which also keeps zero out of the
        // division.
        if (span > 0.0 && std::isfinite(span))
            maximum = std::min(maximum, 32767.0 / span);
    };
    axis(pixelsPerUnitX, pageWidth);
    axis(pixelsPerUnitY, pageHeight);
    maximum = std::floor(maximum * 100.0) / 100.0;
    return maximum > kMinimumZoom ? maximum : kMinimumZoom;
}

bool ClampZoom(double& factor, double maximum, double viewZoom)
{
    if (factor > maximum) {
        factor = maximum;
        return factor != viewZoom;
    }
    // A factor that is no number fails both comparisons and so falls through to the minimum.
    if (factor >= kMinimumZoom)
        return true;
    factor = kMinimumZoom;
    return viewZoom != kMinimumZoom;
}

double NextZoomStep(double a, bool in)
{
    static constexpr double kSteps[] = {0.005, 0.01, 0.02, 0.03, 0.06, 0.125, 0.25, 0.5, 0.75,
                                        1.0,   1.25, 1.5,  2.0,  4.0,  8.0,   16.0, 32.0};
    constexpr int count = static_cast<int>(std::size(kSteps));
    if (in) {
        // From the top: the step after the largest one not above the factor.
        for (int i = count - 2; i >= 1; --i) {
            // Stepping in from 1.1 stops at 1.0 and answers 1.25; from 16 upwards the answer stays
            // 32.
            if (a >= kSteps[i])
                return kSteps[i + 1];
        }
        return 0.01;
    }
    for (int i = 1; i < count - 1; ++i) {
        if (a <= kSteps[i])
            return kSteps[i - 1];
    }
    return 16.0;
}

double FitZoomToGrid(double f, double pixelsPerUnitX, int unitIndex, double drawingScale,
                     double maximum)
{
    if (f == 1.0 || !(drawingScale != 0.0))
        return f;
    const double u = UnitSizeOf(unitIndex);
    const double e =
        pixelsPerUnitX * u * f * GetGridStep(u, f) * RoundGridStep(drawingScale) / drawingScale;
    if (!std::isfinite(e) || e <= 0.0)
        return f;
    const double division = IsUnitInEighths(unitIndex) ? 8.0 : 10.0;
    // With e = 47 and tens, t is 50, so a factor of 2 becomes 2 * 50 / 47 = 2.128. If the maximum
    // is 2.1, t drops to 40 and the result is 1.702.
    double t = std::floor(e / division + 0.5) * division;
    if (t * f / e > maximum)
        t -= division; // rounding up must not pass the limit
    if (t <= 0.0)
        return f; // a step shorter than half a division: keep the factor as validated
    const double result = t * f / e;
    if (!std::isfinite(result) || result <= 0.0)
        return f;
    // Fitting may not carry the factor across 1.0: 1.1 with e = 12 would give 0.917, so 1.0 is
    // returned.
    if ((f > 1.0 && result < 1.0) || (f < 1.0 && result > 1.0))
        return 1.0;
    return result;
}

int ZoomModeOfPercent(int percent)
{
    switch (percent) {
    case 50: return kZoomMode50;
    case 75: return kZoomMode75;
    case 100: return kZoomMode100;
    case 125: return kZoomMode125;
    case 150: return kZoomMode150;
    case 200: return kZoomMode200;
    case 400: return kZoomMode400;
    default: return -1;
    }
}

int ZoomPercentOf(double factor)
{
    const double percent = std::floor(factor * 100.0 + 0.5);
    // The negated comparison also catches a value that is no number; both bounds are tested first
    // because casting an out-of-range double to int is undefined.
    if (!(percent > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (percent >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(percent);
}
