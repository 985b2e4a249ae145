#include "core/numeric_conversion.h"

#include <climits>
#include <cmath>

int TruncateToInt(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // Both bounds are exact doubles; everything strictly between them truncates into range.
    if (value <= -2147483649.0)
        return INT_MIN;
    if (value >= 2147483648.0)
        return INT_MAX;
    return static_cast<int>(value);
}

int RoundToInt(double value) noexcept
{
    constexpr double kOffset = 0.5000001;
    if (value >= 0)
        return TruncateToInt(value + kOffset);
    return TruncateToInt(value - kOffset);
}

BYTE TruncateToByte(double value) noexcept
{
    if (!std::isfinite(value))
        return 0;
    // fmod is exact, so this is the true remainder of the integer part even for huge values.
    double remainder = std::fmod(std::trunc(value), 256.0);
    if (remainder < 0)
        remainder += 256.0;
    return static_cast<BYTE>(static_cast<int>(remainder));
}
