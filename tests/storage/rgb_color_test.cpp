/*
 * Checks a color packed into one number, with red in the lowest byte, then green, then blue. The
 * arithmetic tests change a color step by step and compare all three components after each step,
 * so a later expectation builds on the earlier result. Results outside 0 to 255 are clamped, and
 * fractions are rounded by the rule that the last test checks on its own.
 */
#include "storage/stream/rgb_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RgbColorTest, ComponentsSitInTheirBytes)
{
    CRgbColor color(0x11, 0x22, 0x33);
    EXPECT_EQ(color.GetValue(), 0x332211u);
    color.SetGreen(0xAB);
    EXPECT_EQ(color.GetValue(), 0x33AB11u);
    EXPECT_EQ(CRgbColor(0xFF123456).GetValue(), 0x123456u); // the top byte stays 0
}

TEST(RgbColorTest, LuminanceSaturates)
{
    CRgbColor color(200, 50, 0);
    color.IncreaseLuminance(100);
    EXPECT_EQ(color, CRgbColor(255, 150, 100));
    color.DecreaseLuminance(120);
    // From (255, 150, 100), taking 120 gives 135, 30 and -20, and the last is clamped to 0. The
    // red that was clamped earlier does not come back.
    EXPECT_EQ(color, CRgbColor(135, 30, 0));
    color.Invert();
    EXPECT_EQ(color, CRgbColor(120, 225, 255));
}

TEST(RgbColorTest, ContrastMovesAwayFromOrTowardsTheMiddle)
{
    CRgbColor color(0, 128, 200);
    color.IncreaseContrast(0);
    EXPECT_EQ(color, CRgbColor(0, 128, 200));

    // amount 128: m = 128 / (128 - 63.808) = 1.99401, offset = -127.233
    color.IncreaseContrast(128);
    // For 200 the result is 200 * 1.99401 - 127.233 = 271.6, clamped to 255. For 128 it is 128.0,
    // so the middle stays put, and 0 falls below zero.
    EXPECT_EQ(color, CRgbColor(0, 128, 255));

    CRgbColor soft(0, 128, 255);
    soft.DecreaseContrast(128); // m = 0.50150, offset = 63.808
    // 255 * 0.50150 + 63.808 = 191.7, which rounds to 192, and 0 becomes the offset, rounded to
    // 64.
    EXPECT_EQ(soft, CRgbColor(64, 128, 192));

    CRgbColor full(10, 128, 250);
    full.DecreaseContrast(255); // m = 0.00690: everything close to the middle
    EXPECT_EQ(full, CRgbColor(127, 128, 129));
}

TEST(RgbColorTest, ColorErrorIsAThirdOfTheDifferences)
{
    EXPECT_EQ(CRgbColor(0, 0, 0).GetColorError(CRgbColor(255, 255, 255)), 255);
    EXPECT_EQ(CRgbColor(10, 0, 0).GetColorError(CRgbColor(0, 0, 0)), 3); // 3.33
    EXPECT_EQ(CRgbColor(0, 5, 0).GetColorError(CRgbColor(0, 0, 0)), 2);  // 1.67
    EXPECT_EQ(CRgbColor(0, 0, 0).GetColorError(CRgbColor(0, 0, 0)), 0);
}

TEST(RgbColorTest, PredefinedColorsStopAtTheTableEnd)
{
    EXPECT_EQ(CRgbColor::GetPredefinedColor(12), 0xFF0000u);
    EXPECT_EQ(CRgbColor::GetPredefinedColor(30), 0x000000u);
    EXPECT_EQ(CRgbColor::GetPredefinedColor(25), 0xC0C0C0u);
    // Index 30 is the last entry. Indexes behind it answer 0, which is also the value of that
    // entry, so the result alone does not tell them apart.
    EXPECT_EQ(CRgbColor::GetPredefinedColor(31), 0u);
    EXPECT_EQ(CRgbColor::GetPredefinedColor(40), 0u);
}

TEST(NearestLongTest, RoundsHalvesAwayFromZeroAndNeverOverflows)
{
    EXPECT_EQ(NearestLong(2.5), 3);
    EXPECT_EQ(NearestLong(-2.5), -3);
    EXPECT_EQ(NearestLong(2.4999), 2);
    EXPECT_EQ(NearestLong(std::nan("")), 0);
    EXPECT_EQ(NearestLong(1e300), std::numeric_limits<LONG>::max());
    EXPECT_EQ(NearestLong(-std::numeric_limits<double>::infinity()),
              std::numeric_limits<LONG>::min());
}
