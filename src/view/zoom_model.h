#pragma once

// The arithmetic of the view's zoom: the limits of the factor, the table of zoom steps, the
// grid fitting of the factor the drawing context receives and the zoom modes of the presets.

/// Zoom modes of the view; they drive the check marks of the zoom commands.
enum ZoomMode : int {
    kZoomMode100 = 0,
    kZoomMode125 = 1,
    kZoomMode150 = 2,
    kZoomMode200 = 3,
    kZoomMode400 = 4,
    kZoomMode75 = 5,
    kZoomMode50 = 6,
    kZoomModePageWidth = 7,
    kZoomModeWholePage = 8,
    kZoomModeAllObjects = 9,
    kZoomModeOther = 10,
};

inline constexpr double kMinimumZoom = 0.01;
inline constexpr double kMaximumZoom = 25.0;

/// The largest factor at which the page plus 20 mm fits into 32767 pixels on both axes, at most
/// 25, floored to whole percent and at least 0.01. Page sizes in tenths of a millimetre.
double ComputeZoomLimit(double pixelsPerUnitX, double pixelsPerUnitY, double pageWidth,
                        double pageHeight);

/// Brings the factor into [0.01, maximum]; answers whether the (clamped) factor can change the
/// view's factor: false when clamping lands on the factor shown. A factor that is no number
/// becomes 0.01.
bool ClampZoom(double& factor, double maximum, double viewZoom);

/// The next step of the table 0.005 ... 32 above (in) or below the factor.
double NextZoomStep(double factor, bool in);

/// The factor for the drawing context at which one labelled grid step spans a whole multiple
/// of 10 pixels (8 for units divided into eighths). The factor itself at exactly 1.0, and when
/// the grid step has no usable length in pixels (zero, not finite, or rounding to 0). A fitted
/// factor above `maximum` takes the next lower multiple instead.
double FitZoomToGrid(double factor, double pixelsPerUnitX, int unitIndex, double drawingScale,
                     double maximum = kMaximumZoom);

/// The mode of a preset percentage (50, 75, 100, 125, 150, 200, 400); -1 for any other.
int ZoomModeOfPercent(int percent);

/// floor(factor x 100 + 0.5), the percentage the zoom combo shows.
int ZoomPercentOf(double factor);
