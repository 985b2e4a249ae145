/*
 * These tests take a small indexed picture out of CRasterImage by drawing, stretching and
 * conversion to a bitmap, and check the pixels that arrive. The picture's two rows mirror each
 * other, so a result that is upside down or read from the wrong row gives wrong colours. DIB rows
 * count from the bottom while surfaces and bitmaps count from the top, which is why the expected
 * values swap the rows. The last test goes the other way, from a bitmap through the colour
 * quantiser to a GIF that is read back.
 */
#include "platform/gdi/bitmap.h"
#include "raster_test_support.h"
#include "render/color_quantizer.h"
#include "render/image_impl.h"
#include "render/raster_image.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBackground = RGB(10, 20, 30);
// The three tables are read in parallel: entry i of each makes up palette colour i, so they must
// keep the same length.
const BYTE kReds[] = {255, 0, 0, 255};
const BYTE kGreens[] = {0, 255, 0, 255};
const BYTE kBlues[] = {0, 0, 255, 0};

/// A 4 x 2 picture of 8 bits over a palette of red, green, blue and yellow: the bottom row
/// (DIB row 0) is 0 1 2 3, the top row 3 2 1 0.
void MakePicture(CRasterImage& image)
{
    // A failed ASSERT leaves only this function, not the test that called it, so the test goes on
    // with an unfinished picture after reporting the failure.
    ASSERT_GT(image.Create(4, 2, 8, -1), 0);
    ASSERT_TRUE(image.SetPalette(4, kReds, kGreens, kBlues));
    for (int x = 0; x < 4; ++x) {
        image.SetPixelIndex(x, 0, x);
        image.SetPixelIndex(x, 1, 3 - x);
    }
}

COLORREF ColourOf(int index)
{
    return RGB(kReds[index], kGreens[index], kBlues[index]);
}

// The picture covers columns 2 to 5 and rows 3 and 4, so column 6 must still show the background.
// Drawing without a device context answers 1, but drawing an image that holds no picture answers
// 0.
TEST(RasterImageDrawTest, DrawCopiesThePictureTopRowFirst)
{
    CRasterImage image;
    MakePicture(image);
    CTestSurface surface(10, 10, kBackground);
    EXPECT_EQ(image.Draw(&surface.GetDC(), 2, 3), 1);
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(surface.GetPixel(2 + x, 3), ColourOf(3 - x));
        EXPECT_EQ(surface.GetPixel(2 + x, 4), ColourOf(x));
    }
    EXPECT_EQ(surface.GetPixel(6, 3), kBackground);
    EXPECT_EQ(image.Draw(nullptr, 0, 0), 1); // no device context: nothing to do

    CRasterImage empty;
    EXPECT_EQ(empty.Draw(&surface.GetDC(), 0, 0), 0);
}

// Doubling both sides sends surface pixel (x, y) back to picture column x / 2 and row y / 2 from
// the top. Pixel (7, 3) is thus column 3 of the bottom row, index 3.
TEST(RasterImageDrawTest, StretchLeavesTheTransparentIndexOut)
{
    CRasterImage image;
    MakePicture(image);
    CTestSurface surface(12, 12, kBackground);
    ASSERT_EQ(image.Stretch(&surface.GetDC(), 0, 0, 8, 4, 0, 0, -1, -1), 1);
    EXPECT_EQ(surface.GetPixel(1, 1), ColourOf(3)); // each pixel now 2 x 2
    EXPECT_EQ(surface.GetPixel(7, 3), ColourOf(3));

    // A second surface is needed, since on the first one the green pixels are already painted and
    // could not show the background.
    CTestSurface masked(12, 12, kBackground);
    image.GetImpl()->SetTransparentIndex(1); // green shows the background
    ASSERT_EQ(image.Stretch(&masked.GetDC(), 0, 0, 8, 4, 0, 0, -1, -1), 1);
    EXPECT_EQ(masked.CountPixels(ColourOf(1)), 0);
    EXPECT_EQ(masked.GetPixel(4, 0), kBackground); // top row, x 2: index 1
    EXPECT_EQ(masked.GetPixel(2, 2), kBackground); // bottom row, x 1: index 1
    EXPECT_EQ(masked.GetPixel(0, 0), ColourOf(3));
    EXPECT_EQ(masked.GetPixel(6, 2), ColourOf(3));
    EXPECT_EQ(masked.GetPixel(0, 2), ColourOf(0));
}

// With 32 bits to a pixel the 4 x 2 bitmap fills eight DWORDs, top row first. Element 0 is
// therefore the top left pixel, index 3, and element 4 the bottom left one, index 0.
TEST(RasterImageDrawTest, CreateBitmapGivesTheScreenBitmapOfThePicture)
{
    CRasterImage image;
    MakePicture(image);
    const std::unique_ptr<CBitmap> bitmap = image.CreateBitmap();
    ASSERT_TRUE(bitmap);
    BITMAP description{};
    bitmap->GetBitmap(&description);
    EXPECT_EQ(description.bmWidth, 4);
    EXPECT_EQ(description.bmHeight, 2);
    DWORD pixels[8] = {};
    bitmap->GetBitmapBits(sizeof pixels, pixels);
    EXPECT_EQ(PixelToColorRef(pixels[0]), ColourOf(3));
    EXPECT_EQ(PixelToColorRef(pixels[4]), ColourOf(0));

    CRasterImage empty;
    EXPECT_FALSE(empty.CreateBitmap());
}

// The pixels are written as 0x00RRGGBB and hold three colours: red three times, green twice and
// blue once. With so few colours the GIF must give them back exactly.
TEST(RasterImageDrawTest, QuantisedBitmapKeepsFewColoursAndSavesAsGif)
{
    CBitmap bitmap;
    const DWORD pixels[6] = {0x00FF0000, 0x0000FF00, 0x00FF0000,
                             0x000000FF, 0x00FF0000, 0x0000FF00}; // rows from the top
    ASSERT_TRUE(bitmap.CreateBitmap(3, 2, 1, 32, pixels));
    const auto quantizer = CColorQuantizer::QuantizeBitmap(bitmap.m_hObject);
    ASSERT_TRUE(quantizer);
    EXPECT_EQ(quantizer->GetDistinctColorCount(), 3);
    EXPECT_FALSE(CColorQuantizer::QuantizeBitmap(0));

    const std::string path =
        (std::filesystem::temp_directory_path() / "schemograph_quantised_bitmap.gif").string();
    ASSERT_EQ(SaveQuantizedImage(path, bitmap.m_hObject), 1);
    CRasterImage read(path);
    // Removed as soon as it has been read and before the next ASSERT, so a failure there leaves no
    // file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(read.IsValid());
    // The components start at 0, so a failed read gives black, which is none of the expected
    // colours.
    const auto colourAt = [&read](int x, int y) {
        BYTE red = 0;
        BYTE green = 0;
        BYTE blue = 0;
        read.GetPixelRGB(x, y, red, green, blue);
        return RGB(red, green, blue);
    };
    // DIB row 1 is the bitmap's top row.
    EXPECT_EQ(colourAt(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(colourAt(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(colourAt(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(SaveQuantizedImage(path, 0), 0);
}

} // namespace
