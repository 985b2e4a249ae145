#pragma once

#include "core/geometric_types.h"
#include "core/numeric_functions.h"

#include <cmath>
#include <cstdint>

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

/// The cosine and sine of one angle.
struct CosineSine {
    double cosine;
    double sine;
};

/// cos t and sin t for the many angles of a flattened curve, without the C library's call: the
/// angle is reduced by a quarter turn in three parts (true pi / 2, carried to about 118 bits)
/// and both are taken from minimax polynomials on [-pi / 4, pi / 4] with the remainder's tail,
/// which keeps the error under one unit in the last place. Angles beyond a thousand radians,
/// the infinities and NaN go to the C library.
[[gnu::always_inline]] inline CosineSine CurveCosSin(double t)
{
    if (!(std::fabs(t) <= 1e3))
        return {std::cos(t), std::sin(t)};
    // The nearest whole number of quarter turns (round half even by the 1.5 * 2^52 shift).
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kShift = 6755399441055744.0;
    const double k = (t * kTwoOverPi + kShift) - kShift;
    // Pi / 2 in parts of 33 bits, whose products with k are exact, and the last part's tail.
    constexpr double kPart1 = 1.57079632673412561417e+00;
    constexpr double kPart2 = 6.07710050630396597660e-11;
    constexpr double kPart2Tail = 2.02226624879595063154e-21;
    const double r1 = t - k * kPart1;
    const double w1 = k * kPart2;
    const double r = r1 - w1;
    const double w = k * kPart2Tail - ((r1 - r) - w1);
    const double y = r - w;
    const double tail = (r - y) - w;

    const double z = y * y;
    const double v = z * y;
    const double sinPoly = 8.33333333332248946124e-03 +
                           z * (-1.98412698298579493134e-04 +
                                z * (2.75573137070700676789e-06 +
                                     z * (-2.50507602534068634195e-08 +
                                          z * 1.58969099521155010221e-10)));
    const double sine = y - ((z * (0.5 * tail - v * sinPoly) - tail) -
                             v * -1.66666666666666324348e-01);
    const double cosPoly =
        z * (4.16666666666666019037e-02 +
             z * (-1.38888888888741095749e-03 +
                  z * (2.48015872894767294178e-05 +
                       z * (-2.75573143513906633035e-07 +
                            z * (2.08757232129817482790e-09 +
                                 z * -1.13596475577881948265e-11)))));
    const double half = 0.5 * z;
    const double base = 1.0 - half;
    const double cosine = base + (((1.0 - base) - half) + (z * cosPoly - y * tail));

    // The quarter turn taken off decides which value is which, and their signs.
    switch (static_cast<std::int64_t>(k) & 3) {
    case 0: return {cosine, sine};
    case 1: return {-sine, cosine};
    case 2: return {-cosine, -sine};
    default: return {sine, -cosine};
    }
}
