/*
 * Tests the numbered fill patterns in three forms: as GDI brushes, as enlarged 32-bit bitmaps, and
 * as 8x8 bit pictures matched back to a number. The expected pixels are computed from
 * FillPatternTable itself, with pattern 11, the checkerboard, as a fixed example that does not
 * depend on that computation. The table begins at pattern 2, so table index and pattern number
 * differ by two throughout.
 */
#include "core/fill_patterns.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

// Three distinct colours, so a pixel shows whether it was left unpainted or came from a 0 bit or a
// 1 bit.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(200, 0, 0);
constexpr COLORREF kBack = RGB(0, 0, 180);

TEST(FillPatternTest, BrushesForNoFillSolidAndEveryTablePattern)
{
    for (const int pattern : {-1, 39, 1000}) {
        SCOPED_TRACE(pattern);
        CBrush brush;
        EXPECT_FALSE(CreateFillBrush(&brush, pattern, kText));
        EXPECT_EQ(brush.m_hObject, 0u);
    }
    // Pattern 0 succeeds too, but with the stock null brush, which tells "no fill" apart from a
    // refused number that leaves no handle.
    CBrush none;
    ASSERT_TRUE(CreateFillBrush(&none, 0, kText));
    EXPECT_EQ(none.m_hObject, GetStockObject(NULL_BRUSH));
    CBrush solid;
    ASSERT_TRUE(CreateFillBrush(&solid, 1, RGB(1, 2, 3)));
    LOGBRUSH logBrush;
    ASSERT_TRUE(solid.GetLogBrush(&logBrush));
    EXPECT_EQ(logBrush.lbStyle, BS_SOLID);
    EXPECT_EQ(logBrush.lbColor, RGB(1, 2, 3));
}

TEST(FillPatternTest, PatternBrushesPaintZeroBitsInTheTextColourAndOnesInTheBackground)
{
    CTestSurface image(16, 16, kWhite);
    CDC& dc = image.GetDC();
    dc.SetTextColor(kText);
    dc.SetBkColor(kBack);
    const RECT all{0, 0, 16, 16};
    for (int pattern = kFirstTablePattern; pattern <= kLastFillPattern; ++pattern) {
        SCOPED_TRACE(pattern);
        CBrush brush;
        // The near-black colour passed here must not show up: table patterns take both colours
        // from the device context.
        ASSERT_TRUE(CreateFillBrush(&brush, pattern, RGB(9, 9, 9)));
        dc.FillRect(&all, &brush);
        const auto& rows = FillPatternTable[static_cast<std::size_t>(pattern - 2)];
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The top bit is the leftmost pixel, so x = 9 tests 0x40. Sixteen pixels each way
                // cover the 8x8 picture twice, which also checks the repeat.
                const bool one = (rows[static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8))) != 0;
                ASSERT_EQ(image.GetPixel(x, y), one ? kBack : kText) << x << ", " << y;
            }
        }
    }
    // Pattern 11 is the one-pixel checkerboard.
    CBrush checker;
    ASSERT_TRUE(CreateFillBrush(&checker, 11, 0));
    dc.FillRect(&all, &checker);
    EXPECT_EQ(image.GetPixel(0, 0), kBack);
    EXPECT_EQ(image.GetPixel(1, 0), kText);
    EXPECT_EQ(image.GetPixel(0, 1), kText);
    // Half of the 16 x 16 = 256 pixels.
    EXPECT_EQ(image.CountPixels(kText), 128);
}

TEST(FillPatternTest, PatternDibEnlargesEachPixelToACell)
{
    BITMAPINFO info{};
    DWORD* bits = nullptr;
    CBitmap dib;
    // Takes a table index, hence 11 - 2 = 9. A cell of 3 makes the picture 8 x 3 = 24 pixels wide,
    // and the negative height puts the top row first in bits.
    ASSERT_TRUE(
        dib.Attach(CreatePatternDib(nullptr, 3, 11 - 2, 0x11111111, 0x00ABCDEF, &info, &bits)));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biWidth, 24);
    EXPECT_EQ(info.bmiHeader.biHeight, -24);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // Pattern 11 starts with row AA: its first pixel is a 1 bit, its second a 0 bit.
    EXPECT_EQ(bits[0], 0x00ABCDEFu);
    EXPECT_EQ(bits[2 * 24 + 2], 0x00ABCDEFu);
    EXPECT_EQ(bits[3], 0x11111111u);      // stored unchanged, top byte included
    EXPECT_EQ(bits[3 * 24], 0x11111111u); // the second row starts with a 0 bit
    // The last row of the checkerboard is 55, which ends in a 1 bit.
    EXPECT_EQ(bits[23 * 24 + 23], 0x00ABCDEFu);

    // One argument is bad in each pair: cell sizes 0 and 2000, then indexes 37 and -1. The first
    // call also has to clear the pointer left by the successful one.
    for (const auto& [cell, index] :
         {std::pair{0, 0}, std::pair{2000, 0}, std::pair{1, 37}, std::pair{1, -1}}) {
        SCOPED_TRACE(testing::Message() << cell << ", " << index);
        EXPECT_EQ(CreatePatternDib(nullptr, cell, index, 0, 1, &info, &bits), 0u);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(FillPatternTest, ImportedPatternsMapBackToTheirNumbers)
{
    struct Case {
        std::array<BYTE, 8> bits;
        int expected;
    };
    // Imported pictures use 1 bits where the table has 0 bits. A full picture is therefore solid,
    // pattern 1, and an empty one matches nothing.
    const Case cases[] = {
        {{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, 11}, // the inverse of pattern 11
        {{0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -1},
        // One pixel away from pattern 2's picture: still nearest to it.
        {{0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x01}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(MatchFillPattern(c.bits.data()), c.expected);
    }
    // Every pattern's picture, given in the importers' convention, finds a pattern with that
    // same picture.
    for (int pattern = kFirstTablePattern; pattern <= kLastFillPattern; ++pattern) {
        SCOPED_TRACE(pattern);
        const auto& rows = FillPatternTable[static_cast<std::size_t>(pattern - 2)];
        std::array<BYTE, 8> inverse{};
        for (std::size_t row = 0; row < 8; ++row)
            inverse[row] = static_cast<BYTE>(~rows[row]);
        // Two numbers may share a picture, so the pictures are compared and not the numbers. The
        // lower bound on found keeps found - 2 from going negative.
        const int found = MatchFillPattern(inverse.data());
        ASSERT_GE(found, kFirstTablePattern);
        EXPECT_EQ(FillPatternTable[static_cast<std::size_t>(found - 2)], rows);
    }
}

} // namespace
