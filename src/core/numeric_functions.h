#pragma once

#include "core/geometric_types.h"
#include "core/numeric_conversion.h"
#include "platform/win_types.h"

#include <optional>

// Shared numeric functions of the figure code, the formula functions, the view interaction and
// the importers. Angles are radians unless a name says degrees. Wherever angles are normalised
// or constrained, pi is the ten-digit 3.1415926535 (and two pi 6.283185307), not full precision.

inline constexpr double kPi = 3.1415926535;
inline constexpr double kTwoPi = 6.283185307;

inline double Sqr(double value)
{
    return value * value;
}

inline double SquaredDistance(CDPoint a, CDPoint b)
{
    return Sqr(a.x - b.x) + Sqr(a.y - b.y);
}

/// -1 below zero, 1 above, else 0; a NaN gives -1.
int SignOf(double value);

/// 1 when a - b exceeds the tolerance, -1 when b - a does, else 0.
int CompareWithTolerance(double a, double b, double tolerance);

/// Inclusive on all four sides.
BOOL IsPointInBox(double left, double top, double right, double bottom, double x, double y);

/// The angle in (-pi, pi]; a value within 1e-6 above -pi becomes +pi. NaN and the
/// infinities give 0.
double NormalizeAngle(double radians);

/// The angle in degrees in (-180, 180]; NaN and the infinities give 0.
double NormalizeDegrees(double degrees);

/// The point rotated about the centre; an angle of exactly 0 gives the point unchanged.
CDPoint RotatePointAbout(CDPoint centre, CDPoint point, double angle);

/// The direction of (x1 - cx, y1 - cy) minus that of (x2 - cx, y2 - cy), not normalised.
double AngleDifference(double cx, double cy, double x1, double y1, double x2, double y2);

/// The point moved so that its direction from the origin is a multiple of 45 degrees: the
/// longer coordinate difference stays, the shorter becomes equal to it or 0.
CDPoint ConstrainTo45Degrees(CDPoint origin, CDPoint point);

/// The y of the line through p1 and p2 at x; none when the line is vertical within 0.0001.
std::optional<double> InterpolateYAtX(CDPoint p1, CDPoint p2, double x);
/// The x of the line through p1 and p2 at y; none when the line is level within 0.0001.
std::optional<double> InterpolateXAtY(CDPoint p1, CDPoint p2, double y);

/// Whether the segment crosses the normalised rectangle. Level and upright segments count
/// only when they pass through the whole rectangle; slanted ones when they meet any edge.
BOOL SegmentCrossesRect(CDPoint a, CDPoint b, const CDRect& rect);

/// The centre of the circle through three points; the centre of their bounding box when they
/// are nearly in a line.
CDPoint CircleCenter3(CDPoint p1, CDPoint p2, CDPoint p3);

/// The midpoint of the chord p1-p2 moved by d along its normal; p1 when the chord is empty.
CDPoint ArcMidPoint(CDPoint p1, CDPoint p2, double d);

/// The sides of B on which the separate rectangle A lies, as direction bits (0x01 greater x and
/// y ... 0x80 overlapping x and greater y); 0 when the two overlap or touch.
int RectRelativePosition(const CDRect& a, const CDRect& b, double tolerance);

/// Limits every coordinate to -30000..30000; TRUE when any changed.
BOOL ClampRectToDeviceRange(RECT* rect);

/// Normalises the rectangle and makes it (0, 0, trunc(width * factor), trunc(height * factor)).
void ScaleRectToOrigin(RECT* rect, double factor);

/// Whether the point lies within the margins inside the client rectangle's right and bottom
/// edges or within the margins from 0 (all comparisons strict; left and top are not used).
BOOL IsInAutoScrollMargin(int x, int y, const RECT& client, int marginX, int marginY);
