#pragma once

#include <climits>
#include <cmath>

// The platform layer's conversions of doubles to device integers. The layer cannot use the
// system's own helpers (it sits below them), so it has these two, with the same rules: NaN gives
// 0 and values beyond the int range saturate, never undefined behaviour.

/// The value truncated toward zero.
[[nodiscard]] inline int TruncateCoordinate(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483649.0)
        return INT_MIN;
    if (value >= 2147483648.0)
        return INT_MAX;
    return static_cast<int>(value);
}

/// floor(value + 0.5): the nearest integer, halves going up, as device points are rounded.
[[nodiscard]] inline int RoundCoordinate(double value) noexcept
{
    return TruncateCoordinate(std::floor(value + 0.5));
}

/// floor(value) and ceil(value) with the same saturation.
[[nodiscard]] inline int FloorCoordinate(double value) noexcept
{
    return TruncateCoordinate(std::floor(value));
}

[[nodiscard]] inline int CeilCoordinate(double value) noexcept
{
    return TruncateCoordinate(std::ceil(value));
}
