#pragma once

// The spacing of the labelled ruler divisions: display units per division by unit size and
// zoom, and the drawing scale rounded to a 1-2-5 value. The rulers and the zoom's grid fitting
// read them.

/// The number of display units in one labelled ruler division, for a unit of `unitSize` tenths
/// of a millimetre at zoom `zoom`.
double GetGridStep(double unitSize, double zoom);

/// The drawing scale rounded by its leading digit: 1 -> 1, 2 -> 2, 3..5 -> 5, 6..9 -> 10, times
/// its power of ten (2.5 -> 2, 35 -> 50, 0.25 -> 0.2); 0 for a scale without a non-zero digit.
double RoundGridStep(double drawingScale);

/// Whether the display unit (an index of the unit table) is divided into eighths (yards, feet
/// with fractional inches, fractional inches, miles) rather than tenths.
bool IsUnitInEighths(int unitIndex);

/// The size in tenths of a millimetre of the display unit; the centimetre's for an index
/// outside the table.
double UnitSizeOf(int unitIndex);

/// The length in pixels of one labelled ruler division: the drawing scale's rounded value over
/// the scale, times the unit size, the pixels per unit and the display units per division at
/// the context's zoom. When the context's zoom is neither 1 nor the view's own factor (it was
/// grid-fitted) the length is rounded to a whole multiple of 8 (eighths) or 10 pixels.
double ComputeRulerStep(double unitSize, double pixelsPerUnit, double contextZoom, double viewZoom,
                        double drawingScale, bool eighths);

/// A drawing scale that can divide: 1 for a scale of 0 or one that is not finite, which would
/// otherwise give grid steps of 0, infinity or NaN.
double UsableDrawingScale(double drawingScale);

/// What the grid and ruler spacings of a view follow.
struct GridStepInput {
    double unitSize = 10.0;      // the display unit in tenths of a millimetre
    bool eighths = false;        // the unit is divided into eighths rather than tenths
    double pixelsPerUnitX = 1.0; // pixels per tenth of a millimetre at zoom 1
    double pixelsPerUnitY = 1.0;
    double contextZoom = 1.0;
    double viewZoom = 1.0;
    double drawingScale = 1.0;
    bool variable = true; // the grid follows the zoom; else the fixed spacing
    int densityX = 1;     // 0 fine, 1 normal, 2 coarse
    int densityY = 1;
    double spacingX = 0.0; // the fixed spacing in document units
    double spacingY = 0.0;
};

/// The spacings in pixels: the grid steps (negative for a decimal subdivision of the ruler
/// division) and the lengths of one labelled ruler division.
struct GridSpacings {
    double gridX = 0.0;
    double gridY = 0.0;
    double rulerX = 0.0;
    double rulerY = 0.0;
};

/// The variable grid's step for a ruler division of `rulerStep` pixels: halved into eighths
/// down to 25 pixels, or for tenths halved once and else a (negated) tenth, doubled below 15;
/// then the density: 0 halves, 2 doubles (a subdivision becomes five of its steps, halved
/// above 35).
double VariableGridStep(double rulerStep, bool eighths, int density);

GridSpacings ComputeGridSpacings(const GridStepInput& input);
