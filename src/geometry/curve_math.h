#pragma once

#include "core/geometric_types.h"
#include "core/numeric_functions.h"

#include <cmath>

// Plane helpers of the arc and ellipse rows. Angles follow atan2 (dy, dx) in the figure's local
// frame; whole turns are the stored two pi.

inline double PointDistance(CDPoint a, CDPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

/// The direction of q seen from c, with the y difference stretched by k; straight up or down
/// is exactly plus or minus a quarter turn, and q on c gives 0.
inline double PointAngleK(CDPoint q, CDPoint c, double k)
{
    if (q.x == c.x) {
        const double dy = q.y - c.y;
        if (dy == 0)
            return 0.0;
        return std::asin(dy / std::fabs(dy));
    }
    return std::atan2((q.y - c.y) * k, q.x - c.x);
}

inline double PointAngle(CDPoint q, CDPoint c)
{
    return PointAngleK(q, c, 1.0);
}

/// Whether three points define a circle: not when they lie on one upright or level line within
/// 1e-6, nor when their slopes from p0 are equal within 1e-10.
inline bool DefinesCircle(CDPoint p0, CDPoint k, CDPoint p1)
{
    if (std::fabs(k.x - p0.x) <= 1e-6 && std::fabs(p1.x - p0.x) <= 1e-6)
        return false;
    if (std::fabs(k.y - p0.y) <= 1e-6 && std::fabs(p1.y - p0.y) <= 1e-6)
        return false;
    if (p1.x != p0.x && p1.y != p0.y &&
        std::fabs((k.x - p0.x) / (p1.x - p0.x) - (k.y - p0.y) / (p1.y - p0.y)) < 1e-10)
        return false;
    return true;
}

/// A sweep turned to run the given way: a positive run gains a turn when negative; a negative
/// run loses one when positive, or gains one when below a whole turn back.
inline double DirectSweep(double sweep, bool positive)
{
    if (positive) {
        if (sweep < 0)
            sweep += kTwoPi;
    } else if (sweep > 0) {
        sweep -= kTwoPi;
    } else if (sweep < -kTwoPi) {
        sweep += kTwoPi;
    }
    return sweep;
}

/// A local point turned into the ellipse frame (by minus the axis angle whose cosine and sine
/// are given), about the local origin.
inline CDPoint ToEllipseFrame(CDPoint p, double c, double s)
{
    return {p.x * c + p.y * s, p.y * c - p.x * s};
}

/// The inverse of ToEllipseFrame.
inline CDPoint FromEllipseFrame(CDPoint p, double c, double s)
{
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
