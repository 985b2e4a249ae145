/*
 * Pins down how doubles become ints and bytes when they are fractional, out of range or not a
 * number, where a plain C++ cast can be undefined. The int conversions saturate at the ends of the
 * int range, while the byte conversion wraps modulo 256. NaN gives 0 in all three.
 */
#include "core/numeric_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kHuge = 1e300;

struct IntCase {
    double value;
    int expected;
};

struct ByteCase {
    double value;
    BYTE expected;
};

} // namespace

TEST(NumericConversionTest, TruncateToIntGoesTowardZeroAndSaturates)
{
    // The fraction goes first, so 2147483647.9 still fits, and -2147483648.9 becomes exactly
    // INT_MIN.
    const IntCase cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {kHuge, INT_MAX},
        {-kHuge, INT_MIN},
        {kInfinity, INT_MAX},
        {-kInfinity, INT_MIN},
        {kNaN, 0},
        {-kNaN, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TruncateToInt(c.value), c.expected);
    }
}

TEST(NumericConversionTest, RoundToIntUsesTheWideHalfOffset)
{
    // The offset is added away from zero and the sum truncated: 0.4999998 + 0.5000001 is
    // 0.9999999, which gives 0, while 0.4999999 reaches 1.
    const IntCase cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.4999999, 1}, // the offset is 0.5000001, not 0.5
        {-0.4999999, -1},
        {0.4999998, 0},
        {-0.4999998, 0},
        {1.4, 1},
        {-1.6, -2},
        {2147483646.6, INT_MAX},
        {2147483647.4, INT_MAX},
        {-2147483648.4, INT_MIN},
        {kHuge, INT_MAX},
        {-kInfinity, INT_MIN},
        {kNaN, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToInt(c.value), c.expected);
    }
}

TEST(NumericConversionTest, TruncateToByteKeepsTheLowEightBits)
{
    // After truncation the low byte is taken as in two's complement: 300 - 256 is 44, and -1 is
    // 255. Infinities have no low byte and give 0.
    const ByteCase cases[] = {
        {300.7, 44},
        {-1.5, 255},
        {255.9, 255},
        {256.0, 0},
        {-256.0, 0},
        {-257.0, 255},
        {0.99, 0},
        {-0.99, 0},
        {4294967551.0, 255},      // 2^32 + 255: beyond int, still the true low byte
        {9007199254740993.0, 0},  // 2^53 + 1 rounds to 2^53 as a double
        {-9007199254740991.0, 1}, // -(2^53 - 1)
        {kHuge, 0},               // 1e300 is a multiple of 256
        {kInfinity, 0},
        {-kInfinity, 0},
        {kNaN, 0},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TruncateToByte(c.value), c.expected);
    }
}
