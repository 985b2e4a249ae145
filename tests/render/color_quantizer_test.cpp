/*
 * Checks the reduction of 32-bit pixels to at most 256 colours. Each test passes a buffer and its
 * size to QuantizePixels, and Split takes the result apart into header, colours and indices, so
 * that looking up each index shows how near the picture stayed to its source. Up to 256 distinct
 * colours must come back exactly, while more have to be merged, and the tests sit on both sides of
 * that limit. The last tests cover the copy into a global block and a GIF saved and read back.
 */
#include "raster_test_support.h"
#include "render/color_quantizer.h"
#include "render/packed_dib.h"
#include "render/raster_image.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>

namespace {

struct Output {
    BITMAPINFOHEADER header;
    std::vector<RGBQUAD> colors;
    std::vector<BYTE> indices;
};

// The output is a 40-byte header, biClrUsed colours of 4 bytes and then one index byte per pixel
// up to the end. The header is copied first, because its colour count gives the place where the
// indices start.
Output Split(const CColorQuantizer& quantizer)
{
    Output output;
    const auto bytes = quantizer.GetOutput();
    std::memcpy(&output.header, bytes.data(), sizeof output.header);
    output.colors.resize(output.header.biClrUsed);
    std::memcpy(output.colors.data(), bytes.data() + 40, output.colors.size() * 4);
    output.indices.assign(
        bytes.begin() + 40 + static_cast<std::ptrdiff_t>(output.colors.size() * 4), bytes.end());
    return output;
}

// Red is the high byte here, as in 0x00RRGGBB; a COLORREF has red in the low byte, so the two must
// not be mixed.
std::uint32_t Pixel(BYTE red, BYTE green, BYTE blue)
{
    return blue | (std::uint32_t{green} << 8) | (std::uint32_t{red} << 16);
}

TEST(ColorQuantizerTest, FewColoursAreKeptInTheOrderMetFromTheLastPixel)
{
    const std::vector<std::uint32_t> pixels = {Pixel(255, 0, 0), Pixel(0, 255, 0),
                                               Pixel(255, 0, 0), Pixel(0, 0, 255),
                                               Pixel(0, 255, 0), Pixel(0, 0, 255)};
    // The width of 3 is not a multiple of four, so padded rows would give 8 index bytes.
    const auto quantizer = CColorQuantizer::QuantizePixels(pixels, 3, 2);
    ASSERT_TRUE(quantizer);
    const Output output = Split(*quantizer);
    ASSERT_EQ(output.colors.size(), 3u);
    EXPECT_EQ(output.colors[0], (RGBQUAD{255, 0, 0, 0})); // blue, met first from the end
    EXPECT_EQ(output.colors[1], (RGBQUAD{0, 255, 0, 0}));
    EXPECT_EQ(output.colors[2], (RGBQUAD{0, 0, 255, 0}));
    // The rows are not padded: six index bytes follow the three colours.
    EXPECT_EQ(output.indices, (std::vector<BYTE>{2, 1, 2, 0, 1, 0}));
    EXPECT_EQ(quantizer->GetOutput().size(), 40u + 12u + 6u);
}

TEST(ColorQuantizerTest, ExactlyTwoHundredFiftySixColoursStayExact)
{
    std::vector<std::uint32_t> pixels;
    // Red alone differs in all 256 pixels, so no two colours are equal, although i * 7 wraps in
    // its byte.
    for (int i = 0; i < 256; ++i)
        pixels.push_back(
            Pixel(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7)));
    const auto quantizer = CColorQuantizer::QuantizePixels(pixels, 16, 16);
    ASSERT_TRUE(quantizer);
    const Output output = Split(*quantizer);
    ASSERT_EQ(output.colors.size(), 256u);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const RGBQUAD color = output.colors[output.indices[i]];
        EXPECT_EQ(Pixel(color.rgbRed, color.rgbGreen, color.rgbBlue), pixels[i]);
    }
}

TEST(ColorQuantizerTest, ManyColoursAreCutIntoAtMost256NearbyColours)
{
    // A fixed seed gives the same pixels in every run.
    std::mt19937 random(7);
    struct Case {
        const char* what;
        int count;
    };
    for (const Case& c : {Case{"257 colours", 257}, Case{"a photograph's worth", 200000}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.count));
        // The first 257 colours are distinct even though red wraps: pixel 256 is (0, 128, 9) and
        // pixel 0 is (0, 0, 9). That is one colour more than fits.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i < 257 ? Pixel(static_cast<BYTE>(i), static_cast<BYTE>(i / 2), 9)
                                : random() & 0xFFFFFF;
        const auto quantizer = CColorQuantizer::QuantizePixels(pixels, c.count, 1);
        ASSERT_TRUE(quantizer);
        const Output output = Split(*quantizer);
        EXPECT_LE(output.colors.size(), 256u);
        // Merging must not go much further than needed; a result of few colours would keep the
        // upper limit too.
        EXPECT_GT(output.colors.size(), 128u);
        // Every pixel maps to a colour of its own box: never far from the original.
        int worst = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const RGBQUAD color = output.colors[output.indices[i]];
            worst = std::max({worst, std::abs(color.rgbBlue - static_cast<int>(pixels[i] & 0xFF)),
                              std::abs(color.rgbGreen - static_cast<int>((pixels[i] >> 8) & 0xFF)),
                              std::abs(color.rgbRed - static_cast<int>((pixels[i] >> 16) & 0xFF))});
        }
        EXPECT_LT(worst, 128);
    }
}

TEST(ColorQuantizerTest, KeptColourIsExactInItsBox)
{
    std::vector<std::uint32_t> pixels;
    // The three remainders do not repeat together within 1000 steps, so all these colours differ
    // and the exact path cannot serve. Green stays at 250 or below, so white comes from the last
    // pixel alone.
    for (int i = 0; i < 1000; ++i)
        pixels.push_back(Pixel(static_cast<BYTE>(200 + i % 56), static_cast<BYTE>(i % 251),
                               static_cast<BYTE>(i % 241)));
    pixels.push_back(Pixel(255, 255, 255));
    // White has the same value in COLORREF and pixel order.
    const COLORREF white = RGB(255, 255, 255);
    const auto quantizer =
        CColorQuantizer::QuantizePixels(pixels, static_cast<int>(pixels.size()), 1, {}, &white);
    ASSERT_TRUE(quantizer);
    const Output output = Split(*quantizer);
    const RGBQUAD last = output.colors[output.indices.back()];
    EXPECT_EQ(last, (RGBQUAD{255, 255, 255, 0}));
}

TEST(ColorQuantizerTest, StepsTheProgressAndRefusesShortBuffers)
{
    int steps = 0;
    const std::vector<std::uint32_t> pixels(12, Pixel(1, 2, 3));
    EXPECT_TRUE(CColorQuantizer::QuantizePixels(pixels, 4, 3, [&] { ++steps; }));
    EXPECT_EQ(steps, 5);
    // 4 · 4 needs 16 pixels and the buffer has 12.
    EXPECT_FALSE(CColorQuantizer::QuantizePixels(pixels, 4, 4));
    EXPECT_FALSE(CColorQuantizer::QuantizePixels(pixels, 0, 3));
}

TEST(ColorQuantizerTest, GetDibCopiesTheOutput)
{
    const std::vector<std::uint32_t> pixels = {Pixel(1, 2, 3), Pixel(4, 5, 6)};
    const auto quantizer = CColorQuantizer::QuantizePixels(pixels, 2, 1);
    ASSERT_TRUE(quantizer);
    COwnedDib block(quantizer->GetDib());
    ASSERT_TRUE(block);
    // Checked before the comparison, which would otherwise read past a block that is too small.
    // Here both are 40 + 8 + 2 = 50 bytes.
    ASSERT_EQ(GlobalSize(block.GetHandle()), quantizer->GetOutput().size());
    EXPECT_EQ(0, std::memcmp(block.GetHeader(), quantizer->GetOutput().data(),
                             quantizer->GetOutput().size()));
}

TEST(ColorQuantizerTest, SavesAQuantisedGif)
{
    const CScratchFolder folder;
    const std::string path = folder.File("page.gif");
    // 40 and 30 both exceed 16, so every pair of the 16 reds and 16 greens occurs, which makes
    // exactly 256 colours.
    std::vector<std::uint32_t> pixels(40 * 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            pixels[static_cast<std::size_t>(y * 40 + x)] =
                Pixel(static_cast<BYTE>(x % 16 * 6), static_cast<BYTE>(y % 16 * 8), 77);
    }
    ASSERT_EQ(SaveQuantizedImage(path, pixels, 40, 30), 1);
    CRasterImage image(path);
    ASSERT_TRUE(image.IsValid());
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    // 256 colours: every pixel exact; DIB row 0 is the first row of the buffer.
    ASSERT_TRUE(image.GetPixelRGB(5, 7, red, green, blue));
    // 5 · 6 = 30 and 7 · 8 = 56.
    EXPECT_EQ(red, 30);
    EXPECT_EQ(green, 56);
    EXPECT_EQ(blue, 77);
}

} // namespace
