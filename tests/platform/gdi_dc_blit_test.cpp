/*
 * Checks raster operations first as plain arithmetic and then through blits between device
 * contexts. The fixture supplies a white 20 x 20 surface as the target, and CMemoryImage supplies
 * small source pictures; a test draws a source, blits it and reads single pixels or colour counts
 * back. Expected colours follow from the bitwise rules tested in RopTest, for example white XOR
 * blue gives yellow. Bitmaps and brushes stay selected only as long as they exist, since a device
 * context refers to the objects selected into it.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rop.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A memory device context holding its own bitmap.
class CMemoryImage {
public:
    // The bitmap is selected before the fill, because until then the device context holds only a 1
    // x 1 monochrome bitmap and the fill would not reach this picture.
    CMemoryImage(int width, int height, int bitCount, COLORREF fill)
    {
        m_DC.CreateCompatibleDC(nullptr);
        m_Bitmap.CreateBitmap(width, height, 1, static_cast<UINT>(bitCount), nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
        m_DC.FillSolidRect(0, 0, width, height, fill);
    }
    // The bitmap member is destroyed before the device context member, so it has to be deselected
    // here first.
    ~CMemoryImage() { m_DC.SelectObject(m_Previous); }

    CDC& GetDC() { return m_DC; }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};

// A binary raster code less one is a four-entry truth table, indexed by the pen bit times two plus
// the destination bit. R2_XORPEN is 7, so its table is 6, binary 0110: entries 1 and 2 are set,
// which is where pen and destination differ. The expected value is built bit by bit from that
// table and compared with ApplyRop2 for all 16 codes.
TEST(RopTest, EveryCodeFollowsItsTruthTable)
{
    const DWORD values[] = {0x00000000, 0x00FFFFFF, 0x00F0CCAA, 0x0012AB7F};
    for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
        for (const DWORD pen : values) {
            for (const DWORD dest : values) {
                DWORD expected = 0;
                // Only the 24 colour bits are built, so the comparison also demands a zero top
                // byte, even for codes that invert.
                for (int bit = 0; bit < 24; ++bit) {
                    const unsigned index = (((pen >> bit) & 1u) << 1) | ((dest >> bit) & 1u);
                    expected |= ((static_cast<DWORD>(rop2 - 1) >> index) & 1u) << bit;
                }
                ASSERT_EQ(ApplyRop2(rop2, pen, dest), expected) << rop2;
            }
        }
    }
    EXPECT_EQ(ApplyRop2(R2_XORPEN, 0x00FF0000, 0x00FFFF00), 0x0000FF00u);
    EXPECT_EQ(ApplyRop2(R2_NOTXORPEN, 0x000000FF, 0x00000000), 0x00FFFF00u);

    // The standard codes mean what their names say.
    const DWORD p = 0x00F0F0F0;
    const DWORD s = 0x00CCCCCC;
    const DWORD d = 0x00AAAAAA;
    EXPECT_EQ(ApplyRop3(SRCCOPY, p, s, d), s);
    EXPECT_EQ(ApplyRop3(SRCAND, p, s, d), s & d);
    EXPECT_EQ(ApplyRop3(SRCPAINT, p, s, d), s | d);
    EXPECT_EQ(ApplyRop3(SRCINVERT, p, s, d), s ^ d);
    EXPECT_EQ(ApplyRop3(0x00990066, p, s, d), ~(s ^ d) & 0x00FFFFFF);
    EXPECT_EQ(ApplyRop3(PATINVERT, p, s, d), p ^ d);
    EXPECT_EQ(ApplyRop3(DSTINVERT, p, s, d), ~d & 0x00FFFFFF);
    EXPECT_EQ(ApplyRop3(0x00B8074A, p, s, d), ((d ^ p) & s) ^ p); // PSDPxax
    // An operand counts as used only if changing it can change the result. PATINVERT combines
    // pattern and destination alone, so it needs no source.
    EXPECT_TRUE(Rop3UsesSource(SRCAND));
    EXPECT_FALSE(Rop3UsesSource(PATINVERT));
    EXPECT_TRUE(Rop3UsesPattern(PATINVERT));
    EXPECT_FALSE(Rop3UsesPattern(SRCCOPY));
}

class DCBlitTest : public ::testing::Test {
protected:
    // The surface must be declared before the reference, since members are initialised in this
    // order and m_DC is obtained from the surface.
    CTestSurface m_Surface{20, 20, kWhite};
    CDC& m_DC = m_Surface.GetDC();
};

TEST_F(DCBlitTest, MaskThenImageGivesATransparentBlit)
{
    // The mask is white where the background shows through and black under the shape; the
    // image is black outside its shape.
    CMemoryImage mask(4, 4, 32, kWhite);
    CMemoryImage image(4, 4, 32, kBlack);
    mask.GetDC().FillSolidRect(1, 1, 2, 2, kBlack);
    image.GetDC().FillSolidRect(1, 1, 2, 2, kRed);
    m_DC.FillSolidRect(0, 0, 20, 20, kBlue);

    // The order of the two blits matters. AND with the mask keeps blue outside the shape and
    // blackens the shape, then OR puts red on that black. The other way round, the mask would
    // blacken the red again.
    ASSERT_TRUE(m_DC.BitBlt(5, 5, 4, 4, &mask.GetDC(), 0, 0, SRCAND));
    ASSERT_TRUE(m_DC.BitBlt(5, 5, 4, 4, &image.GetDC(), 0, 0, SRCPAINT));
    for (int y = 5; y < 9; ++y) {
        for (int x = 5; x < 9; ++x) {
            // The shape starts at (1, 1) in the pictures and these are drawn at (5, 5), so it
            // covers 6 to 7 in both directions.
            const bool shape = x >= 6 && x < 8 && y >= 6 && y < 8;
            EXPECT_EQ(m_Surface.GetPixel(x, y), shape ? kRed : kBlue) << x << ", " << y;
        }
    }
    EXPECT_EQ(m_Surface.CountPixels(kRed), 4);
}

TEST_F(DCBlitTest, InvertingBlitsDrawnTwiceRestoreEveryPixel)
{
    CMemoryImage picture(6, 6, 32, kWhite);
    picture.GetDC().FillSolidRect(1, 2, 3, 3, RGB(10, 200, 90));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            m_DC.SetPixel(x, y, RGB(x * 12, y * 12, 77));
    }
    const std::vector<COLORREF> before = m_Surface.GetPixels();
    // Both codes undo themselves: d ^ s ^ s is d, and inverting the XOR at both steps cancels out
    // as well.
    for (const DWORD rop : {SRCINVERT, DWORD{0x00990066}}) {
        SCOPED_TRACE(rop);
        m_DC.BitBlt(4, 3, 6, 6, &picture.GetDC(), 0, 0, rop);
        // Without this check, a blit that did nothing would pass the restore test below.
        EXPECT_NE(m_Surface.GetPixels(), before);
        m_DC.BitBlt(4, 3, 6, 6, &picture.GetDC(), 0, 0, rop);
        EXPECT_EQ(m_Surface.GetPixels(), before);
    }
}

TEST_F(DCBlitTest, MonochromeAndColourConvertThroughTheColoursOfTheDeviceContexts)
{
    // Monochrome to colour: 0 bits take the text colour, 1 bits the background colour.
    const std::array<BYTE, 4> rows{0xA0, 0, 0x50, 0}; // 1010 / 0101
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(4, 2, 1, 1, rows.data()));
    CDC monoDC;
    monoDC.CreateCompatibleDC(nullptr);
    CBitmap* previous = monoDC.SelectObject(&mono);
    m_DC.SetTextColor(kRed);
    m_DC.SetBkColor(kYellow);
    ASSERT_TRUE(m_DC.BitBlt(0, 0, 4, 2, &monoDC, 0, 0, SRCCOPY));
    EXPECT_EQ(m_Surface.GetPixel(0, 0), kYellow);
    EXPECT_EQ(m_Surface.GetPixel(1, 0), kRed);
    EXPECT_EQ(m_Surface.GetPixel(0, 1), kRed);
    EXPECT_EQ(m_Surface.GetPixel(1, 1), kYellow);

    // Colour to monochrome: pixels of the source's background colour become 1 (white).
    m_DC.SetBkColor(kYellow);
    // Clearing to black first ensures that white found afterwards was written by the blit. The
    // source is the surface as drawn above, with yellow at (0, 0) and red at (1, 0).
    monoDC.FillSolidRect(0, 0, 4, 2, kBlack);
    ASSERT_TRUE(monoDC.BitBlt(0, 0, 4, 2, &m_DC, 0, 0, SRCCOPY));
    EXPECT_EQ(monoDC.GetPixel(0, 0), kWhite);
    EXPECT_EQ(monoDC.GetPixel(1, 0), kBlack);
    monoDC.SelectObject(previous);
}

TEST_F(DCBlitTest, CompatibleBitmapsTakeTheFormatOfTheDeviceContext)
{
    CDC fresh;
    fresh.CreateCompatibleDC(nullptr);
    CBitmap fromMemory;
    ASSERT_TRUE(fromMemory.CreateCompatibleBitmap(&fresh, 5, 5));
    BITMAP info{};
    // GetBitmap answers the number of bytes it wrote, so a full structure means success.
    ASSERT_EQ(fromMemory.GetBitmap(&info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmBitsPixel, 1); // the memory DC still holds its 1 x 1 monochrome bitmap

    CDC screen;
    ASSERT_TRUE(screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr));
    CBitmap fromScreen;
    ASSERT_TRUE(fromScreen.CreateCompatibleBitmap(&screen, 5, 5));
    fromScreen.GetBitmap(&info);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmPlanes, 1);
    // Five pixels of four bytes each make 20 bytes, which is already an even number and needs no
    // padding.
    EXPECT_EQ(info.bmWidthBytes, 20);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
    // The colour depth is the product of both values, since a device may spread its bits over
    // several planes.
    EXPECT_EQ(screen.GetDeviceCaps(BITSPIXEL) * screen.GetDeviceCaps(PLANES), 32);
    EXPECT_EQ(screen.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(screen.GetDeviceCaps(SIZEPALETTE), 0);
}

TEST_F(DCBlitTest, StretchBltPicksNearestPixelsAndMirrors)
{
    CMemoryImage source(2, 1, 32, kRed);
    source.GetDC().SetPixel(1, 0, kBlue);
    // Two source pixels spread over eight, so x 0 to 3 take the red one and 4 to 7 the blue one.
    // Column 8 lies outside and stays white.
    ASSERT_TRUE(m_DC.StretchBlt(0, 0, 8, 2, &source.GetDC(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(m_Surface.GetPixel(3, 1), kRed);
    EXPECT_EQ(m_Surface.GetPixel(4, 0), kBlue);
    EXPECT_EQ(m_Surface.GetPixel(8, 0), kWhite);
    // Extents of different signs mirror; the negative extent covers x - 7 .. x.
    ASSERT_TRUE(m_DC.StretchBlt(7, 5, -8, 1, &source.GetDC(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(m_Surface.GetPixel(0, 5), kBlue);
    EXPECT_EQ(m_Surface.GetPixel(7, 5), kRed);
}

// Shrinking by two along x: each destination pixel covers a red and a blue source pixel (left
// half) or black and white (right half), mirrored when the extents' signs differ.
TEST_F(DCBlitTest, StretchModesDecideWhatShrinkingKeeps)
{
    // The row reads red, blue, black, white, so shrinking to two pixels pairs red with blue and
    // black with white. AND gives black for both pairs, OR gives magenta and white, and the mean
    // of 255 and 0 is 127.5, expected as 128.
    CMemoryImage source(4, 1, 32, kRed);
    source.GetDC().SetPixel(1, 0, kBlue);
    source.GetDC().SetPixel(2, 0, kBlack);
    source.GetDC().SetPixel(3, 0, kWhite);
    struct Case {
        int mode;
        COLORREF left, right;                 // the shrunk pair
        COLORREF mirroredLeft, mirroredRight; // the same, mirrored
    };
    const Case cases[] = {
        {BLACKONWHITE, kBlack, kBlack, kBlack, kBlack},                     // AND of the pixels
        {WHITEONBLACK, RGB(255, 0, 255), kWhite, kWhite, RGB(255, 0, 255)}, // OR
        {COLORONCOLOR, kBlue, kWhite, kBlack, kRed}, // the nearest pixel alone
        {HALFTONE, RGB(128, 0, 128), RGB(128, 128, 128), RGB(128, 128, 128),
         RGB(128, 0, 128)}, // the mean
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The call answers the previous mode, and 0 would mean that the new one was refused.
        EXPECT_NE(m_DC.SetStretchBltMode(c.mode), 0);
        ASSERT_TRUE(m_DC.StretchBlt(0, 0, 2, 1, &source.GetDC(), 0, 0, 4, 1, SRCCOPY));
        EXPECT_EQ(m_Surface.GetPixel(0, 0), c.left);
        EXPECT_EQ(m_Surface.GetPixel(1, 0), c.right);
        // Width -2 from x 1 covers columns 1 and 0, so the pairs swap sides. COLORONCOLOR then
        // also keeps the other pixel of each pair: black and red instead of blue and white.
        ASSERT_TRUE(m_DC.StretchBlt(1, 2, -2, 1, &source.GetDC(), 0, 0, 4, 1, SRCCOPY));
        EXPECT_EQ(m_Surface.GetPixel(0, 2), c.mirroredLeft);
        EXPECT_EQ(m_Surface.GetPixel(1, 2), c.mirroredRight);
    }
    // Enlarging never combines.
    m_DC.SetStretchBltMode(HALFTONE);
    // Four pixels become eight, so columns 2 and 3 both show source pixel 1. HALFTONE must leave
    // them pure blue instead of mixing in a neighbour.
    ASSERT_TRUE(m_DC.StretchBlt(0, 4, 8, 1, &source.GetDC(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(m_Surface.GetPixel(2, 4), kBlue);
    EXPECT_EQ(m_Surface.GetPixel(3, 4), kBlue);
}

TEST_F(DCBlitTest, OverlappingBlitWithinOneBitmapReadsThePixelsAsTheyWere)
{
    for (int x = 0; x < 10; ++x)
        m_DC.SetPixel(x, 0, RGB(x * 20, 0, 0));
    // Source columns 0 to 7 overlap target columns 2 to 9. Copying left to right in place would
    // read column 2 after it had been overwritten with column 0, and column 4 would then show 0
    // instead of 40.
    ASSERT_TRUE(m_DC.BitBlt(2, 0, 8, 1, &m_DC, 0, 0, SRCCOPY));
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(m_Surface.GetPixel(x, 0), RGB((x - 2) * 20, 0, 0)) << x;
}

TEST_F(DCBlitTest, PatternBlitsUseTheBrushAndNeedNoSource)
{
    CBrush brush(kBlue);
    m_DC.SelectObject(&brush);
    ASSERT_TRUE(m_DC.PatBlt(2, 2, 3, 3, PATCOPY));
    EXPECT_EQ(m_Surface.CountPixels(kBlue), 9);
    ASSERT_TRUE(m_DC.PatBlt(2, 2, 3, 3, PATINVERT));
    EXPECT_EQ(m_Surface.CountPixels(kBlack), 9);         // blue XOR blue
    ASSERT_TRUE(m_DC.PatBlt(10, 10, -3, -3, PATINVERT)); // negative extents: 8..10
    // The surface is still white here, and white XOR blue is yellow.
    EXPECT_EQ(m_Surface.GetPixel(8, 8), kYellow);
    EXPECT_EQ(m_Surface.GetPixel(10, 10), kYellow);
    EXPECT_EQ(m_Surface.CountPixels(kYellow), 9);
    // SRCCOPY needs a source, which PatBlt cannot have and the BitBlt call below does not give, so
    // both must refuse.
    EXPECT_FALSE(m_DC.PatBlt(2, 2, 3, 3, SRCCOPY));
    EXPECT_FALSE(m_DC.BitBlt(0, 0, 3, 3, nullptr, 0, 0, SRCCOPY));
    // The device context belongs to the fixture and outlives the local brush, so the brush is
    // deselected before it is destroyed.
    m_DC.SelectStockObject(WHITE_BRUSH);
}

TEST_F(DCBlitTest, SelectedObjectsCannotBeDeletedAndSelectAnswersThePreviousObject)
{
    CBrush first(kRed);
    CBrush second(kBlue);
    CBrush* stock = m_DC.SelectObject(&first);
    ASSERT_NE(stock, nullptr);
    // The first selection answers the device context's default brush, which is the stock white
    // one.
    EXPECT_EQ(stock->m_hObject, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(m_DC.SelectObject(&second), &first); // the owning object itself
    // The brush is still selected, so deleting it must fail. Once the stock brush is selected in
    // its place, the same deletion succeeds.
    EXPECT_FALSE(DeleteObject(second.m_hObject));
    m_DC.SelectObject(stock);
    EXPECT_TRUE(second.DeleteObject());
    EXPECT_EQ(GetObjectType(second.m_hObject), 0u);

    // A bitmap is selected into one device context at a time.
    CDC other;
    other.CreateCompatibleDC(nullptr);
    // The fixture's device context already holds this bitmap, so selecting it into another one
    // must fail and answer null.
    EXPECT_EQ(other.SelectObject(&m_Surface.GetBitmap()), nullptr);
}

// Colour copies at the same size go a row at a time; every width around the copy's block of
// pixels, from and to odd places, and reaching past the source's right edge (those pixels stay
// as they were) must give each source pixel, without its top byte, at its place.
TEST(DCBlitCopyTest, ColourCopiesOfEveryWidthPutEachPixelInPlace)
{
    constexpr int kSourceWidth = 40;
    constexpr int kTargetWidth = 48;
    constexpr int kHeight = 3;
    constexpr DWORD kFill = 0x00102030;
    std::vector<DWORD> sourcePixels(kSourceWidth * kHeight);
    // Values grow by 0x010203 per pixel, so position can be told from colour. The last index, 119,
    // gives 0x77EE65 plus carries within 24 bits, so the top byte stays 0xAB throughout.
    for (std::size_t i = 0; i < sourcePixels.size(); ++i)
        sourcePixels[i] = 0xAB000000u | static_cast<DWORD>(i * 0x010203u);
    CDC sourceDC;
    sourceDC.CreateCompatibleDC(nullptr);
    CBitmap sourceBitmap;
    sourceBitmap.CreateBitmap(kSourceWidth, kHeight, 1, 32, nullptr);
    ASSERT_EQ(sourceBitmap.SetBitmapBits(static_cast<DWORD>(sourcePixels.size() * 4),
                                         sourcePixels.data()),
              static_cast<LONG>(sourcePixels.size() * 4));
    CBitmap* previousSource = sourceDC.SelectObject(&sourceBitmap);

    // Widths sit just below, at and above 16 and 32. Width 20 from source column 30 has only ten
    // pixels to copy, width 45 only 40, and width 0 must succeed without touching anything.
    const struct {
        int width, targetX, sourceX;
    } cases[] = {{1, 0, 0},   {7, 3, 5},   {15, 0, 1},  {16, 0, 0},  {16, 5, 3},
                 {17, 2, 0},  {31, 1, 9},  {32, 0, 8},  {33, 7, 7},  {40, 0, 0},
                 {40, 8, 0},  {20, 4, 30}, {45, 0, 0},  {0, 3, 3}};
    for (const auto& c : cases) {
        CDC targetDC;
        targetDC.CreateCompatibleDC(nullptr);
        CBitmap targetBitmap;
        targetBitmap.CreateBitmap(kTargetWidth, kHeight, 1, 32, nullptr);
        std::vector<DWORD> target(kTargetWidth * kHeight, kFill);
        targetBitmap.SetBitmapBits(static_cast<DWORD>(target.size() * 4), target.data());
        CBitmap* previousTarget = targetDC.SelectObject(&targetBitmap);
        // Source rows 0 and 1 go to target rows 1 and 2, so target row 0 must keep its fill.
        ASSERT_TRUE(targetDC.BitBlt(c.targetX, 1, c.width, 2, &sourceDC, c.sourceX, 0, SRCCOPY));
        targetDC.SelectObject(previousTarget);
        ASSERT_EQ(targetBitmap.GetBitmapBits(static_cast<LONG>(target.size() * 4), target.data()),
                  static_cast<LONG>(target.size() * 4));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kTargetWidth; ++x) {
                // Maps a target column back to its source column. For width 20 at 4 from 30,
                // column 13 maps to 39 and is copied, while column 14 maps to 40, past the edge,
                // and keeps the fill.
                const int sx = x - c.targetX + c.sourceX;
                const bool copied = y >= 1 && x >= c.targetX && x < c.targetX + c.width &&
                                    sx < kSourceWidth;
                const DWORD expected =
                    copied ? sourcePixels[(y - 1) * kSourceWidth + sx] & 0x00FFFFFFu : kFill;
                ASSERT_EQ(target[y * kTargetWidth + x] & 0x00FFFFFFu, expected)
                    << "width " << c.width << " at " << c.targetX << " from " << c.sourceX
                    << ": pixel " << x << ", " << y;
                // Source pixels carry 0xAB in the top byte, so a copy that moved whole words
                // unmasked would fail here although its colours match.
                if (copied) {
                    ASSERT_EQ(target[y * kTargetWidth + x] >> 24, 0u) << x << ", " << y;
                }
            }
        }
    }
    sourceDC.SelectObject(previousSource);
}

} // namespace
