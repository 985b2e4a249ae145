#pragma once

#include "platform/win_types.h"

// The only ways a double becomes an integer in this program. Casting a NaN, an infinity or a
// value outside the target's range is undefined behaviour in C++, so each helper decides those
// cases explicitly:
//   - TruncateToInt and RoundToInt give 0 for NaN and saturate at INT_MIN / INT_MAX;
//   - TruncateToByte keeps the low 8 bits of the value truncated toward zero (two's complement,
//     so -1 gives 255) and gives 0 for NaN and the infinities.

/// The value truncated toward zero.
[[nodiscard]] int TruncateToInt(double value) noexcept;

/// Rounds half away from zero with the offset 0.5000001 (not 0.5): trunc(x + 0.5000001) for
/// x >= 0 and trunc(x - 0.5000001) below, so 0.4999999 rounds to 1.
[[nodiscard]] int RoundToInt(double value) noexcept;

/// The low 8 bits of the value truncated toward zero: 300.7 gives 44, -1.5 gives 255.
[[nodiscard]] BYTE TruncateToByte(double value) noexcept;
