/*
 * Checks the scaling, mirroring and turning of packed DIBs on pictures small enough to follow each
 * pixel. MakeDib and MakeIndexDib build a source block, CFreeBlock frees it, and the block goes
 * either to the pixel functions, whose rows are compared directly, or to ScaleDib and RotateDib,
 * whose bitmaps are read back and then deleted by the test. Rows are listed bottom first, except
 * for those BitmapPixels returns. The turning functions write the final size back into their size
 * argument, so each call needs a fresh one.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_object.h"
#include "platform/memory/global_memory.h"
#include "render/dib_transform.h"
#include "render/packed_dib.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// A packed DIB of the header fields, `colors` table entries (or masks) of `tableBytes` and the
// rows (bottom first, each padded by the caller).
struct CDibSpec {
    LONG width = 1;
    LONG height = 1;
    WORD bitCount = 8;
    DWORD compression = BI_RGB;
    DWORD colorsUsed = 0;
    // Raw bytes: colours as blue, green, red and a zero, or three 4-byte masks for BI_BITFIELDS.
    std::vector<BYTE> table;
    std::vector<BYTE> rows;
};

// Header, table and rows follow each other without gaps, as a packed DIB requires. The fields are
// written as given, even where they contradict the bytes, which the refusal tests rely on. The
// caller must free the block.
HGLOBAL MakeDib(const CDibSpec& spec)
{
    const std::size_t size = kDibHeaderSize + spec.table.size() + spec.rows.size();
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    CGlobalLock lock(block);
    auto* bytes = static_cast<BYTE*>(lock.Get());
    BITMAPINFOHEADER header;
    header.biSize = kDibHeaderSize;
    header.biWidth = spec.width;
    header.biHeight = spec.height;
    header.biPlanes = 1;
    header.biBitCount = spec.bitCount;
    header.biCompression = spec.compression;
    header.biClrUsed = spec.colorsUsed;
    std::memcpy(bytes, &header, sizeof header);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!spec.table.empty())
        std::memcpy(bytes + kDibHeaderSize, spec.table.data(), spec.table.size());
    if (!spec.rows.empty())
        std::memcpy(bytes + kDibHeaderSize + spec.table.size(), spec.rows.data(), spec.rows.size());
    return block;
}

// An 8-bit DIB whose pixels are the given indexes (rows bottom first), with a 256-entry grey
// table (entry i is grey i).
HGLOBAL MakeIndexDib(LONG width, const std::vector<std::vector<BYTE>>& rows)
{
    CDibSpec spec;
    spec.width = width;
    spec.height = static_cast<LONG>(rows.size());
    spec.bitCount = 8;
    // The full table matches a colorsUsed of 0, which means 256 entries at 8 bits.
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<BYTE>(i);
        spec.table.insert(spec.table.end(), {grey, grey, grey, 0});
    }
    // Rounds the row up to a multiple of four bytes: widths 1 to 4 give 4, and 5 gives 8.
    const std::size_t pitch = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    for (const auto& row : rows) {
        std::vector<BYTE> padded(row);
        padded.resize(pitch, 0);
        spec.rows.insert(spec.rows.end(), padded.begin(), padded.end());
    }
    return MakeDib(spec);
}

// The index rows of an 8-bit output, bottom first.
std::vector<std::vector<BYTE>> IndexRows(const CDibPixels& pixels)
{
    std::vector<std::vector<BYTE>> rows;
    for (LONG y = 0; y < pixels.height; ++y) {
        const BYTE* row = pixels.GetRow(y);
        // Copies the width and not the pitch, so that padding bytes stay out of the comparison.
        rows.emplace_back(row, row + pixels.width);
    }
    return rows;
}

// The pixels of a bitmap, rows from the top, as 0x00RRGGBB.
std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int& width, int& height)
{
    BITMAP info{};
    CBitmap::FromHandle(bitmap)->GetBitmap(&info);
    width = info.bmWidth;
    height = info.bmHeight;
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * 4), pixels.data());
    // The fourth byte of a pixel is no part of its colour, so it is cleared before the comparison.
    for (DWORD& pixel : pixels)
        pixel &= 0x00FFFFFF;
    return pixels;
}

// Frees the block when the scope ends, also when a failed ASSERT returns from the test early.
// Copying is forbidden because two owners would free the same block twice.
class CFreeBlock {
public:
    explicit CFreeBlock(HGLOBAL block) : m_Block(block) {}
    ~CFreeBlock() { GlobalFree(m_Block); }
    CFreeBlock(const CFreeBlock&) = delete;
    CFreeBlock& operator=(const CFreeBlock&) = delete;
    HGLOBAL Get() const { return m_Block; }

private:
    HGLOBAL m_Block;
};

constexpr DibMirror kAllMirrors[] = {DibMirror::None, DibMirror::Rows, DibMirror::Columns,
                                     DibMirror::Both};

// Each specification starts as a copy of the one before and changes what the case is about, so
// their order matters: compressed must set the height back to 1, and shortRows the compression
// back to BI_RGB.
TEST(DibTransformTest, RefusesTopDownCompressedAndShortSources)
{
    CDibSpec topDown;
    topDown.height = -1;
    topDown.table.assign(4 * 256, 0);
    topDown.rows.assign(4, 0);
    CDibSpec compressed = topDown;
    compressed.height = 1;
    compressed.compression = BI_RLE8;
    CDibSpec shortRows = compressed;
    shortRows.compression = BI_RGB;
    shortRows.rows.clear();
    CDibSpec hugeTable = shortRows;
    // At 4 bytes per entry this is 2^32 bytes, which would wrap to 0 in 32 bits.
    hugeTable.colorsUsed = 0x40000000;
    for (const CDibSpec& spec : {topDown, compressed, shortRows, hugeTable}) {
        const CFreeBlock dib(MakeDib(spec));
        CDPoint size(4.0, 4.0);
        EXPECT_FALSE(ScaleDibPixels(dib.Get(), SIZE{4, 4}, DibMirror::None));
        EXPECT_FALSE(RotateDibPixels(dib.Get(), 0.5f, size, DibMirror::None));
        const SIZE target{4, 4};
        EXPECT_EQ(ScaleDib(nullptr, dib.Get(), &target), HBITMAP{0});
        EXPECT_EQ(RotateDib(nullptr, dib.Get(), 0.5f, &size, 0, 0, FALSE), HBITMAP{0});
        EXPECT_EQ(size.x, 4.0) << "a refused turn leaves the size alone";
    }
}

TEST(DibTransformTest, RefusesSizesOfNothing)
{
    const CFreeBlock dib(MakeIndexDib(2, {{1, 2}}));
    const SIZE sizes[] = {{0, 3}, {3, 0}, {-1, 2}};
    for (const SIZE size : sizes)
        EXPECT_FALSE(ScaleDibPixels(dib.Get(), size, DibMirror::None));
    // A NaN fails every ordinary comparison, so a test for "zero or less" alone would let it pass;
    // it has to be refused as well.
    const CDPoint turned[] = {
        {0.0, 3.0}, {3.0, -1.0}, {std::numeric_limits<double>::quiet_NaN(), 2.0}};
    // Taken by value, since RotateDibPixels needs a size it can change.
    for (CDPoint size : turned)
        EXPECT_FALSE(RotateDibPixels(dib.Get(), 1.0f, size, DibMirror::None));
}

// A 2-bit source is accepted but its pixels are not transformed: the scaled bitmap keeps zero
// bytes and the turned one shows its background.
TEST(DibTransformTest, UncopiedBitCountGivesTheSizeWithoutPicture)
{
    CDibSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.bitCount = 2;
    // Grey in all four entries, so neither the black nor the white expected below can come from
    // the source's colours.
    spec.table.assign(4 * 4, 0x80);
    spec.rows.assign(8, 0xFF);
    const CFreeBlock dib(MakeDib(spec));

    const SIZE target{5, 3};
    const HBITMAP scaled = ScaleDib(nullptr, dib.Get(), &target);
    ASSERT_NE(scaled, HBITMAP{0});
    int width = 0;
    int height = 0;
    const std::vector<DWORD> pixels = BitmapPixels(scaled, width, height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    // All 5 · 3 = 15 pixels are black.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 15) << "zero bytes";
    DeleteObject(scaled);

    CDPoint size(5.0, 3.0);
    const HBITMAP turned = RotateDib(nullptr, dib.Get(), 0.0f, &size, 0, 0, FALSE);
    ASSERT_NE(turned, HBITMAP{0});
    const std::vector<DWORD> background = BitmapPixels(turned, width, height);
    EXPECT_EQ(std::count(background.begin(), background.end(), 0xFFFFFFu), width * height)
        << "the background";
    DeleteObject(turned);
}

TEST(DibTransformTest, ScalesThreeToTwoByStepAndMirror)
{
    const CFreeBlock dib(MakeIndexDib(3, {{10, 20, 30}}));
    struct Case {
        DibMirror mirror;
        std::vector<BYTE> row;
    };
    // The step is 3/2, so the output columns start at 0 and 1.5, cut to 0 and 1, and give 10 and
    // 20; sampling at pixel centres would give 10 and 30. A column mirror reverses this result and
    // does not start from the 30 at the right end. With one row, a row mirror changes nothing.
    const Case cases[] = {{DibMirror::None, {10, 20}},
                          {DibMirror::Rows, {10, 20}},
                          {DibMirror::Columns, {20, 10}},
                          {DibMirror::Both, {20, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mirror));
        const auto pixels = ScaleDibPixels(dib.Get(), SIZE{2, 1}, c.mirror);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(IndexRows(*pixels), std::vector<std::vector<BYTE>>{c.row});
        EXPECT_EQ(pixels->GetHeader().biWidth, 2);
        EXPECT_EQ(pixels->GetHeader().biHeight, 1);
        // Two index bytes padded to four, times one row.
        EXPECT_EQ(pixels->GetHeader().biSizeImage, 4u);
        EXPECT_EQ(pixels->GetHeader().biBitCount, 8);
    }
}

TEST(DibTransformTest, ScalingOnePixelUpTakesItEverywhereInEveryVariant)
{
    const CFreeBlock dib(MakeIndexDib(1, {{7}}));
    for (const DibMirror mirror : kAllMirrors) {
        SCOPED_TRACE(static_cast<int>(mirror));
        const auto pixels = ScaleDibPixels(dib.Get(), SIZE{4, 4}, mirror);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(IndexRows(*pixels), std::vector<std::vector<BYTE>>(4, std::vector<BYTE>(4, 7)));
    }
}

TEST(DibTransformTest, LargeEnlargementStaysInsideTheSource)
{
    // Without mirror the rounded step of 1 pixel to 1000 reaches the next pixel at the end.
    const CFreeBlock dib(MakeIndexDib(1, {{9}}));
    const auto pixels = ScaleDibPixels(dib.Get(), SIZE{1000, 1}, DibMirror::None);
    ASSERT_TRUE(pixels);
    // The source row is 9 followed by three zero padding bytes, so a step past its single pixel
    // would give 0 here.
    EXPECT_EQ(pixels->GetRow(0)[999], 9);
}

TEST(DibTransformTest, RowsMirrorTakesTheRowsFromTheTop)
{
    const CFreeBlock dib(MakeIndexDib(1, {{1}, {2}, {3}}));
    const auto plain = ScaleDibPixels(dib.Get(), SIZE{1, 3}, DibMirror::None);
    const auto mirrored = ScaleDibPixels(dib.Get(), SIZE{1, 3}, DibMirror::Rows);
    ASSERT_TRUE(plain && mirrored);
    EXPECT_EQ(IndexRows(*plain), (std::vector<std::vector<BYTE>>{{1}, {2}, {3}}));
    EXPECT_EQ(IndexRows(*mirrored), (std::vector<std::vector<BYTE>>{{3}, {2}, {1}}));
}

// Depths below 8 bits have several pixels in a byte, so a mirror must reverse the pixels and not
// just the bytes: 0x12 0x34 holds 1 2 3 4 and becomes 0x43 0x21, whereas swapped bytes would be
// 0x34 0x12.
TEST(DibTransformTest, SubBytePixelsKeepTheirOwnColumnUnderMirroring)
{
    struct Case {
        WORD bitCount;
        std::vector<BYTE> row; // padded source row of 4 pixels
        DibMirror mirror;
        std::vector<BYTE> expected; // output row bytes of 4 pixels, padding left out
    };
    const Case cases[] = {
        {4, {0x12, 0x34, 0, 0}, DibMirror::None, {0x12, 0x34}},
        {4, {0x12, 0x34, 0, 0}, DibMirror::Columns, {0x43, 0x21}},
        {4, {0x12, 0x34, 0, 0}, DibMirror::Both, {0x43, 0x21}},
        {1, {0xA0, 0, 0, 0}, DibMirror::None, {0xA0}},    // 1 0 1 0
        {1, {0xA0, 0, 0, 0}, DibMirror::Columns, {0x50}}, // 0 1 0 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bitCount << " bits, mirror " << static_cast<int>(c.mirror));
        CDibSpec spec;
        spec.width = 4;
        spec.bitCount = c.bitCount;
        // Four bytes for each of the 2^bitCount colours: 64 bytes at 4 bits and 8 at 1 bit.
        spec.table.assign(4u << c.bitCount, 0);
        spec.rows = c.row;
        const CFreeBlock dib(MakeDib(spec));
        const auto pixels = ScaleDibPixels(dib.Get(), SIZE{4, 1}, c.mirror);
        ASSERT_TRUE(pixels);
        const std::vector<BYTE> got(pixels->GetRow(0), pixels->GetRow(0) + c.expected.size());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DibTransformTest, RotatePointTruncatesTowardZero)
{
    struct Case {
        CDPoint point;
        float angle;
        POINT expected;
    };
    const auto quarter = static_cast<float>(std::numbers::pi / 2);
    const Case cases[] = {
        {{-3.0, 0.0}, 0.0f, {-2, 0}}, // trunc(-2.5)
        {{2.6, 1.4}, 0.0f, {3, 1}},
        {{10.0, 0.0}, quarter, {0, 10}},
        {{0.0, 4.0}, quarter, {-3, 0}}, // trunc(-3.5)
    };
    for (const Case& c : cases) {
        // Starts with values that no case expects, so a coordinate left unwritten would show.
        POINT out{99, 99};
        EXPECT_EQ(RotatePoint(&out, &c.point, c.angle), &out);
        EXPECT_EQ(out.x, c.expected.x) << c.point.x << "," << c.point.y << " by " << c.angle;
        EXPECT_EQ(out.y, c.expected.y) << c.point.x << "," << c.point.y << " by " << c.angle;
    }
}

TEST(DibTransformTest, TurnByNothingGivesTheRoundedSize)
{
    const CFreeBlock dib(MakeIndexDib(2, {{1, 2}, {3, 4}}));
    struct Case {
        CDPoint size;
        LONG width;
        LONG height;
    };
    // Halves go up: 4.5 gives 5, where rounding to the even number would give 4. 7.49 stays at 7.
    const Case cases[] = {{{3.4, 2.6}, 3, 3}, {{4.5, 2.2}, 5, 2}, {{1.0, 7.49}, 1, 7}};
    for (const Case& c : cases) {
        CDPoint size = c.size;
        const auto pixels = RotateDibPixels(dib.Get(), 0.0f, size, DibMirror::None);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->width, c.width);
        EXPECT_EQ(pixels->height, c.height);
        // The size the caller passed in now holds the whole numbers actually used.
        EXPECT_EQ(size.x, c.width);
        EXPECT_EQ(size.y, c.height);
    }
}

TEST(DibTransformTest, TurnByNothingAtAWholeRatioMatchesTheScale)
{
    const CFreeBlock dib(MakeIndexDib(3, {{1, 2, 3}, {4, 5, 6}}));
    // 6 / 3 and 4 / 2 are both 2, so every source pixel fills a 2 × 2 block in either function.
    CDPoint size(6.0, 4.0);
    const auto turned = RotateDibPixels(dib.Get(), 0.0f, size, DibMirror::None);
    const auto scaled = ScaleDibPixels(dib.Get(), SIZE{6, 4}, DibMirror::None);
    ASSERT_TRUE(turned && scaled);
    EXPECT_EQ(IndexRows(*turned), IndexRows(*scaled));
}

TEST(DibTransformTest, QuarterTurnSwapsTheSidesAndMapsColumnsUpward)
{
    // Source pixel (u, v) holds 10·v + u + 1; a quarter turn counter-clockwise puts the source
    // columns along the output rows and the source rows leftward.
    const CFreeBlock dib(MakeIndexDib(2, {{1, 2}, {11, 12}}));
    const auto quarter = static_cast<float>(std::numbers::pi / 2);
    struct Case {
        DibMirror mirror;
        std::vector<std::vector<BYTE>> rows;
    };
    // Rows are bottom first, and a box of 4 × 4 gives an output 3 wide and 4 high. Without a
    // mirror the bottom row runs from 11 to 1, so the source's bottom row ends up at the right.
    // The column mirror exchanges 1 with 2 and 11 with 12; the row mirror exchanges 1 with 11 and
    // 2 with 12.
    const Case cases[] = {
        {DibMirror::None, {{11, 11, 1}, {11, 11, 1}, {12, 12, 2}, {12, 12, 2}}},
        {DibMirror::Columns, {{12, 12, 2}, {12, 12, 2}, {11, 11, 1}, {11, 11, 1}}},
        {DibMirror::Rows, {{1, 1, 11}, {1, 1, 11}, {2, 2, 12}, {2, 2, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mirror));
        // Made anew for each case, because the call replaces it with the size of the turned
        // picture.
        CDPoint size(4.0, 4.0);
        const auto pixels = RotateDibPixels(dib.Get(), quarter, size, c.mirror);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(IndexRows(*pixels), c.rows);
    }

    const CFreeBlock wide(MakeIndexDib(2, {{1, 2}}));
    CDPoint size(60.0, 30.0);
    const auto turned = RotateDibPixels(wide.Get(), quarter, size, DibMirror::None);
    ASSERT_TRUE(turned);
    // The angle is a float and not exactly a quarter turn, so each side may differ by a pixel from
    // the swapped 30 × 60.
    EXPECT_NEAR(turned->width, 30, 1);
    EXPECT_NEAR(turned->height, 60, 1);
}

TEST(DibTransformTest, UncoveredPixelsKeepTheDeviceOrWhite)
{
    // A 24-bit red picture turned by 45 degrees: its corners of the output are not covered.
    CDibSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.bitCount = 24;
    // Two red pixels of blue, green, red and two bytes of padding in each row.
    spec.rows = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    const CFreeBlock dib(MakeDib(spec));
    const auto eighth = static_cast<float>(std::numbers::pi / 4);
    // The turned square is about 20 · 1.41 = 28 pixels wide, so at 5, 5 it still fits on this
    // surface.
    CTestSurface surface(40, 40, RGB(0, 0, 200));

    for (const BOOL fromDevice : {TRUE, FALSE}) {
        SCOPED_TRACE(fromDevice);
        CDPoint size(20.0, 20.0);
        const HBITMAP turned =
            RotateDib(&surface.GetDC(), dib.Get(), eighth, &size, 5, 5, fromDevice);
        ASSERT_NE(turned, HBITMAP{0});
        int width = 0;
        int height = 0;
        const std::vector<DWORD> pixels = BitmapPixels(turned, width, height);
        EXPECT_EQ(size.x, width);
        EXPECT_EQ(size.y, height);
        EXPECT_GT(width, 20) << "the turned copy is larger than the box";
        // 200 is 0xC8, and BitmapPixels has blue in the low byte.
        const DWORD background = fromDevice ? 0x0000C8u : 0xFFFFFFu;
        // The first and the last pixel are opposite corners, which a square turned by 45 degrees
        // leaves free; the middle is covered at any angle.
        EXPECT_EQ(pixels.front(), background);
        EXPECT_EQ(pixels.back(), background);
        const std::size_t middle =
            static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(width / 2);
        EXPECT_EQ(pixels[middle], 0xFF0000u) << "the picture's red";
        DeleteObject(turned);
    }
}

TEST(DibTransformTest, BitmapsShowTheSourceColours)
{
    // 16-bit 5-6-5 masks, 24 bits and 8 bits with a colour table, each scaled 1:1.
    CDibSpec masked;
    masked.width = 2;
    masked.bitCount = 16;
    masked.compression = BI_BITFIELDS;
    // The three masks as little-endian numbers: 0xF800 for red, 0x07E0 for green and 0x001F for
    // blue.
    masked.table = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    masked.rows = {0x00, 0xF8, 0x1F, 0x00}; // red, blue
    CDibSpec direct;
    direct.width = 2;
    direct.bitCount = 24;
    direct.rows = {0, 255, 0, 10, 20, 30, 0, 0}; // green, (30, 20, 10)
    CDibSpec indexed;
    indexed.width = 2;
    indexed.bitCount = 8;
    indexed.colorsUsed = 2;
    // Entry 0 is blue 1, green 2, red 3, which reads as 0x030201. The row starts with index 1, so
    // 0x060504 is expected first.
    indexed.table = {1, 2, 3, 0, 4, 5, 6, 0};
    indexed.rows = {1, 0, 0, 0};
    struct Case {
        CDibSpec spec;
        std::vector<DWORD> expected;
    };
    // A full 5-bit colour has to appear as 255 here, so red is 0xFF0000 and not 0xF80000.
    const Case cases[] = {{masked, {0xFF0000, 0x0000FF}},
                          {direct, {0x00FF00, 0x1E140A}},
                          {indexed, {0x060504, 0x030201}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.bitCount);
        const CFreeBlock dib(MakeDib(c.spec));
        const SIZE target{2, 1};
        const HBITMAP bitmap = ScaleDib(nullptr, dib.Get(), &target);
        ASSERT_NE(bitmap, HBITMAP{0});
        int width = 0;
        int height = 0;
        EXPECT_EQ(BitmapPixels(bitmap, width, height), c.expected);
        DeleteObject(bitmap);
    }
}

// A negative first flip mirrors the columns and a negative second one the rows.
TEST(DibTransformTest, MirrorFollowsTheFlips)
{
    EXPECT_EQ(MirrorOfFlips(1, 1), DibMirror::None);
    EXPECT_EQ(MirrorOfFlips(1, -1), DibMirror::Rows);
    EXPECT_EQ(MirrorOfFlips(-1, 1), DibMirror::Columns);
    EXPECT_EQ(MirrorOfFlips(-1, -1), DibMirror::Both);
}

} // namespace

// The bitmaps keep the source's format: its bit count, masks and colour table, with the
// pixels copied as they are stored (indexes stay indexes).
TEST(DibTransformTest, BitmapsKeepTheSourceFormatAndCopyIndexes)
{
    CDibSpec mono;
    mono.width = 3;
    mono.bitCount = 1;
    mono.table = {0, 0, 0, 0, 255, 255, 255, 0};
    mono.rows = {0xA0, 0, 0, 0}; // 1 0 1
    CDibSpec nibbles;
    nibbles.width = 3;
    nibbles.bitCount = 4;
    // Fewer than the 16 colours of 4 bits, so a bitmap that always took the full table would fail
    // the count below.
    nibbles.colorsUsed = 3;
    nibbles.table = {9, 9, 9, 0, 8, 8, 8, 0, 7, 7, 7, 0};
    nibbles.rows = {0x21, 0x00, 0, 0}; // 2 1 0
    CDibSpec masked;
    masked.width = 2;
    masked.bitCount = 16;
    masked.compression = BI_BITFIELDS;
    masked.table = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    masked.rows = {0x34, 0x12, 0x78, 0x56};
    struct Case {
        CDibSpec spec;
        std::vector<BYTE> firstRowBytes;
    };
    // The bytes that hold pixels, without padding: three 4-bit pixels take two bytes, three 1-bit
    // pixels take one.
    const Case cases[] = {{mono, {0xA0}}, {nibbles, {0x21, 0x00}}, {masked, {0x34, 0x12, 0x78, 0x56}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.bitCount);
        const CFreeBlock dib(MakeDib(c.spec));
        const SIZE target{c.spec.width, 1};
        CDPoint size(c.spec.width, 1.0);
        // At the same size and an angle of 0 both functions have to give an unchanged copy, so one
        // set of expectations serves both.
        const HBITMAP bitmaps[] = {ScaleDib(nullptr, dib.Get(), &target),
                                   RotateDib(nullptr, dib.Get(), 0.0f, &size, 0, 0, FALSE)};
        for (const HBITMAP bitmap : bitmaps) {
            ASSERT_NE(bitmap, HBITMAP{0});
            DIBSECTION description{};
            // GetObject fills a whole DIBSECTION for a DIB section alone; another bitmap would
            // give the smaller BITMAP, so the returned size also proves the kind.
            ASSERT_EQ(GetObject(bitmap, sizeof description, &description),
                      static_cast<int>(sizeof description));
            EXPECT_EQ(description.dsBmih.biBitCount, c.spec.bitCount);
            EXPECT_EQ(description.dsBmih.biCompression, c.spec.compression);
            // A count given by the source is kept, 3 for the nibbles. A count of 0 becomes the
            // full table, 1 << 1 = 2 for the 1-bit picture, and stays 0 above 8 bits, where no
            // colour table is needed.
            const DWORD colors = c.spec.colorsUsed != 0 ? c.spec.colorsUsed
                                 : c.spec.bitCount <= 8 ? DWORD{1} << c.spec.bitCount
                                                        : 0;
            EXPECT_EQ(description.dsBmih.biClrUsed, colors);
            if (c.spec.compression == BI_BITFIELDS) {
                EXPECT_EQ(description.dsBitfields[0], 0xF800u);
            }
            // GDI may hold back drawing calls, so they must be finished before the pixel memory is
            // read directly.
            GdiFlush();
            const auto* bits = static_cast<const BYTE*>(description.dsBm.bmBits);
            ASSERT_NE(bits, nullptr);
            // The memory belongs to the bitmap, so it is copied and compared before DeleteObject.
            EXPECT_EQ(std::vector<BYTE>(bits, bits + c.firstRowBytes.size()), c.firstRowBytes);
            DeleteObject(bitmap);
        }
    }
}

// A turned indexed picture keeps its indexes; the corners it leaves show the table's entry
// nearest to white.
TEST(DibTransformTest, TurnedIndexedPictureKeepsIndexesOverAWhiteBackground)
{
    // Every source pixel has index 10, and the table is a grey ramp whose entry 255 is pure white,
    // so these are the two indexes that may appear.
    const CFreeBlock dib(MakeIndexDib(4, {{10, 10, 10, 10}, {10, 10, 10, 10}, {10, 10, 10, 10},
                                          {10, 10, 10, 10}}));
    CDPoint size(4.0, 4.0);
    const HBITMAP bitmap =
        RotateDib(nullptr, dib.Get(), std::numbers::pi_v<float> / 4, &size, 0, 0, FALSE);
    ASSERT_NE(bitmap, HBITMAP{0});
    DIBSECTION description{};
    ASSERT_EQ(GetObject(bitmap, sizeof description, &description),
              static_cast<int>(sizeof description));
    ASSERT_EQ(description.dsBmih.biBitCount, 8);
    GdiFlush();
    const auto* bits = static_cast<const BYTE*>(description.dsBm.bmBits);
    // Rows are padded to four bytes, so the step from row to row is this value and not the width.
    const LONG pitch = description.dsBm.bmWidthBytes;
    // Counts how often each index occurs.
    std::vector<int> seen(256, 0);
    for (LONG y = 0; y < description.dsBm.bmHeight; ++y) {
        for (LONG x = 0; x < description.dsBm.bmWidth; ++x)
            ++seen[bits[y * pitch + x]];
    }
    EXPECT_GT(seen[10], 0) << "the picture";
    EXPECT_GT(seen[255], 0) << "white around it";
    // The two counts must fill the whole bitmap: a blended colour or a pixel left at zero would
    // make the sum too small.
    EXPECT_EQ(seen[10] + seen[255], description.dsBm.bmWidth * description.dsBm.bmHeight);
    DeleteObject(bitmap);
}
