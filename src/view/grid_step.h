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
