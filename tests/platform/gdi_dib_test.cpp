/*
 * Checks, through real pixels, how device-independent bitmaps, their headers and palettes behave
 * in this GDI layer. Each DIB test describes a picture with a header and colour table, passes it
 * through a creating, reading or drawing call, then selects the result into a memory device
 * context or reads a test surface to compare single pixels. Row order is the recurring concern: a
 * positive height stores the bottom row first, a negative one the top row first. Objects are
 * selected out again before they are destroyed, so the tests restore the previous selection at the
 * end.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/palette.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A BITMAPINFO with room for 256 colours or three masks.
struct CInfo {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> colors{};

    // The cast relies on the header being followed directly by the colour table, as in BITMAPINFO,
    // whose own table is declared with a single entry. Keep the two fields in this order and put
    // nothing before or between them.
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }

    static CInfo Make(LONG width, LONG height, WORD bitCount, DWORD compression = BI_RGB)
    {
        CInfo info;
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = bitCount;
        info.header.biCompression = compression;
        return info;
    }
};

TEST(DibTest, DibSectionKeepsItsRowOrderAndItsBitsPointer)
{
    // A negative height gives a top-down section and a positive one a bottom-up section, so the
    // same drawing must land in different rows of memory.
    for (const LONG height : {-4L, 4L}) {
        SCOPED_TRACE(height);
        CInfo info = CInfo::Make(3, height, 32);
        void* bits = nullptr;
        CBitmap section;
        ASSERT_TRUE(section.Attach(CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits)));
        ASSERT_NE(bits, nullptr);
        BITMAP description{};
        section.GetBitmap(&description);
        EXPECT_EQ(description.bmBits, bits);
        EXPECT_EQ(description.bmBitsPixel, 32);

        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* previous = dc.SelectObject(&section);
        dc.FillSolidRect(0, 0, 3, 4, kWhite);
        dc.SetPixel(0, 0, kRed); // the top-left pixel
        auto* pixels = static_cast<DWORD*>(bits);
        // Three 32-bit pixels fill a 12-byte row without padding, so a row starts at its number
        // times 3. For height 4 the top-left pixel is at index 9, for height -4 at index 0; 3 -
        // topRow is the bottom row in both cases.
        const std::size_t topRow = height < 0 ? 0 : 3;
        EXPECT_EQ(pixels[topRow * 3], 0x00FF0000u); // blue, green, red, 0 in memory
        EXPECT_EQ(pixels[(3 - topRow) * 3], 0x00FFFFFFu);

        // What the caller writes through the pointer is what the device context sees.
        pixels[(3 - topRow) * 3 + 2] = 0x000000FF;
        // The DWORD 0x000000FF has its low byte set, which is blue in a DIB but would be red in a
        // COLORREF. It was written to the last column of the bottom row, hence (2, 3).
        EXPECT_EQ(dc.GetPixel(2, 3), kBlue);
        dc.SelectObject(previous);
    }
    CInfo two = CInfo::Make(3, 3, 2); // no such format
    // Starts as a non-null value so that the null check below proves the failing call cleared it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, two.Get(), DIB_RGB_COLORS, &bits), 0u);
    EXPECT_EQ(bits, nullptr);
}

TEST(DibTest, DibsOfEveryDepthBecomeBitmapsAndComeBack)
{
    // A 2 x 2 picture: the top row white and red, the bottom row red and blue; the DIBs hold
    // the bottom row first. One bit has two colours only: its top row is blue and red.
    CTestSurface image(2, 2, kWhite);
    CDC& dc = image.GetDC();
    const COLORREF top[2] = {kWhite, kRed};
    const COLORREF bottom[2] = {kRed, kBlue};

    struct Case {
        WORD bitCount;
        std::vector<BYTE> rows; // two rows of 4 bytes, bottom first
        std::vector<RGBQUAD> colors;
    };
    const RGBQUAD red{0, 0, 255, 0};
    const RGBQUAD blue{255, 0, 0, 0};
    const RGBQUAD white{255, 255, 255, 0};
    // Indexed pixels are packed from the high bits down: 0x40 is 01 in its top two bits, so red
    // then blue, and 0x20 at 4 bits is index 2 then 0, white then red. At 16 bits the
    // little-endian words are 5-5-5: 0x7C00 red, 0x001F blue, 0x7FFF white. A 24-bit row has 6
    // bytes of pixels and 2 of padding to reach a multiple of 4.
    const Case cases[] = {
        {1, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {red, blue}},
        {4, {0x01, 0, 0, 0, 0x20, 0, 0, 0}, {red, blue, white}},
        {8, {0, 1, 0, 0, 2, 0, 0, 0}, {red, blue, white}},
        {16, {0x00, 0x7C, 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C}, {}},
        {24, {0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0}, {}},
        {32, {0, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        CInfo info = CInfo::Make(2, 2, c.bitCount);
        std::copy(c.colors.begin(), c.colors.end(), info.colors.begin());
        // The tables are shorter than the depth allows, for example 3 entries where 4 bits could
        // address 16, so the header has to carry the real count. It is 0 for the depths without a
        // table.
        info.header.biClrUsed = static_cast<DWORD>(c.colors.size());
        std::vector<BYTE> rows = c.rows;
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.Attach(
            CreateDIBitmap(&dc, &info.header, CBM_INIT, rows.data(), info.Get(), DIB_RGB_COLORS)));
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* previous = memory.SelectObject(&bitmap);
        // Row 1 in the device context is the bottom of the picture, which is the first row in the
        // DIB's bytes.
        EXPECT_EQ(memory.GetPixel(0, 1), bottom[0]);
        EXPECT_EQ(memory.GetPixel(1, 1), bottom[1]);
        if (c.bitCount == 1) {
            EXPECT_EQ(memory.GetPixel(0, 0), kBlue);
            EXPECT_EQ(memory.GetPixel(1, 0), kRed);
        } else {
            EXPECT_EQ(memory.GetPixel(0, 0), top[0]);
            EXPECT_EQ(memory.GetPixel(1, 0), top[1]);
        }
        memory.SelectObject(previous);
    }
}

TEST(DibTest, GetDibitsInTwoPassesAtEveryDepth)
{
    CTestSurface image(3, 2, kWhite);
    CDC& dc = image.GetDC();
    dc.SetPixel(0, 0, kRed);
    dc.SetPixel(2, 1, kBlue);
    CBitmap& bitmap = image.GetBitmap();

    // The first pass with a bit count of 0 describes the bitmap.
    CInfo info;
    // Clearing the whole header leaves the bit count at 0, which makes the next call a query for
    // the bitmap's own format. The size it reports is 3 pixels * 4 bytes * 2 rows = 24.
    info.header = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(&dc, bitmap, 0, 2, nullptr, info.Get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.header.biWidth, 3);
    EXPECT_EQ(info.header.biHeight, 2);
    EXPECT_EQ(info.header.biBitCount, 32);
    EXPECT_EQ(info.header.biSizeImage, 24u);

    for (const WORD bitCount : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        info = CInfo::Make(3, 2, bitCount);
        // With a bit count set but no buffer, the call only completes the header; the size read
        // from it then allocates the buffer for the second pass.
        ASSERT_NE(GetDIBits(&dc, bitmap, 0, 2, nullptr, info.Get(), DIB_RGB_COLORS), 0);
        const DWORD size = info.header.biSizeImage;
        // Rows are rounded up to whole 32-bit units: at 24 bits, (72 + 31) / 32 = 3 units, so 12
        // bytes a row and 24 in all; at 1 bit, 1 unit, so 4 bytes a row and 8 in all.
        EXPECT_EQ(size, (3u * bitCount + 31) / 32 * 4 * 2);
        std::vector<BYTE> bits(size);
        // This pass also has to fill the colour table in info for 1, 4 and 8 bits, because the
        // bitmap made below takes its colours from there.
        ASSERT_EQ(GetDIBits(&dc, bitmap, 0, 2, bits.data(), info.Get(), DIB_RGB_COLORS), 2);
        // Read back through a bitmap made from the DIB.
        CBitmap copy;
        ASSERT_TRUE(
            copy.Attach(CreateBitmapFromDib(info.Get(), bits.data(), DIB_RGB_COLORS, 0, 0, 2)));
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* previous = memory.SelectObject(&copy);
        EXPECT_EQ(memory.GetPixel(1, 0), kWhite);
        if (bitCount == 1) {
            EXPECT_EQ(memory.GetPixel(0, 0), RGB(0, 0, 0)); // red is nearer black than white
        } else {
            EXPECT_EQ(memory.GetPixel(0, 0), kRed);
            EXPECT_EQ(memory.GetPixel(2, 1), kBlue);
        }
        memory.SelectObject(previous);
    }
}

TEST(DibTest, StretchDibitsCountsBottomUpSourcesFromTheLowerLeftCorner)
{
    // A 2 x 2 24-bit DIB, bottom row first: red red / blue blue.
    CInfo info = CInfo::Make(2, 2, 24);
    const BYTE bits[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    // The expected result of the stretch is 2, the DIB's height, although only one source row is
    // drawn. The call must also be recorded under its own name and not as a blit.
    CTestSurface image(8, 8, kWhite);
    // The lower row of the DIB (y = 0 from the bottom) onto a 4 x 1 strip.
    EXPECT_EQ(image.GetDC().StretchDIBits(0, 0, 4, 1, 0, 0, 2, 1, bits, info.Get(), DIB_RGB_COLORS,
                                          SRCCOPY),
              2);
    EXPECT_EQ(image.GetPixel(3, 0), kRed);
    EXPECT_EQ(image.GetPixel(0, 1), kWhite);
    EXPECT_EQ(image.GetDC().GetCallTexts({"StretchDIBits"}).size(), 1u);
    EXPECT_EQ(image.GetDC().GetCallTexts({"BitBlt", "StretchBlt"}).size(), 0u);

    EXPECT_EQ(
        image.GetDC().SetDIBitsToDevice(4, 4, 2, 2, 0, 0, 0, 2, bits, info.Get(), DIB_RGB_COLORS),
        2);
    // The whole DIB lands upright: its first stored row, red, is the lower one at y = 5, and blue
    // is above it at y = 4.
    EXPECT_EQ(image.GetPixel(4, 5), kRed);
    EXPECT_EQ(image.GetPixel(5, 4), kBlue);
}

TEST(PaletteTest, PalettesAnswerTheirEntriesAndNearestIndex)
{
    // LOGPALETTE declares one entry only; the two that follow it in memory extend the table to the
    // three that palNumEntries announces.
    struct {
        LOGPALETTE header;
        PALETTEENTRY more[2];
    } record{};
    record.header.palVersion = 0x300;
    record.header.palNumEntries = 3;
    record.header.palPalEntry[0] = {255, 0, 0, 0};
    record.more[0] = {0, 255, 0, 4};
    record.more[1] = {0, 0, 255, 0};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&record.header));
    EXPECT_EQ(palette.GetEntryCount(), 3);
    PALETTEENTRY entries[3];
    // Five entries are asked for from index 1, but only indices 1 and 2 exist, so the count is cut
    // to 2 and entries[0] is the palette's second entry.
    EXPECT_EQ(palette.GetPaletteEntries(1, 5, entries), 2u);
    EXPECT_EQ(entries[0], (PALETTEENTRY{0, 255, 0, 4})); // flags kept
    // Squared distance to blue is 10² + 20² + 55² = 3525, far below that to red or green.
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(10, 20, 200)), 2u);
    WORD count = 0;
    EXPECT_EQ(palette.GetObject(sizeof count, &count), 2);
    EXPECT_EQ(count, 3);

    record.header.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&record.header), 0u);

    // The default palette's 20 colours, and palette-indexed colours through the selection.
    EXPECT_EQ(GetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 0, 0, nullptr), 20u);
    CTestSurface image(4, 4, kWhite);
    CDC& dc = image.GetDC();
    EXPECT_EQ(dc.RealizePalette(), 0u);
    // No palette has been selected yet, so index 13 is looked up in the default palette; after
    // SelectPalette, index 2 means the third entry of the test's own.
    dc.FillSolidRect(0, 0, 4, 4, PALETTEINDEX(13));
    EXPECT_EQ(image.GetPixel(0, 0), kRed);
    CPalette* previous = dc.SelectPalette(&palette, FALSE);
    ASSERT_NE(previous, nullptr);
    dc.FillSolidRect(0, 0, 4, 4, PALETTEINDEX(2));
    EXPECT_EQ(image.GetPixel(0, 0), kBlue);
    EXPECT_FALSE(palette.DeleteObject()); // still selected
    dc.SelectPalette(previous, FALSE);
}

} // namespace
