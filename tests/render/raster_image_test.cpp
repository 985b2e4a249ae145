/*
 * These tests cover what CRasterImage does apart from drawing: choosing a format from the file
 * name, creating pictures, reading and setting pixels, attaching palettes, and loading and saving.
 * CRasterImage hands its work to an implementation object for one format, reached through GetImpl,
 * and several tests look through it at the DIB itself. Saving in another format replaces that
 * object and moves the picture across. The file tests write into a scratch folder and load the
 * results again.
 */
#include "platform/framework/message_box.h"
#include "raster_test_support.h"
#include "render/image_impl_bmp.h"
#include "render/image_impl_gif.h"
#include "render/packed_dib.h"
#include "render/raster_image.h"
#include "support/message_box_script.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The extension keeps its case and is what follows the last dot of the file name itself, so the
// dot in "folder.d/none" does not count. Only the lookup ignores case, and it knows "jpg" but not
// "jpeg".
TEST(RasterImageTest, FormatFollowsTheExtensionWithoutRegardToCase)
{
    struct Case {
        const char* path;
        const char* extension;
        int format;
    };
    const Case cases[] = {
        {"picture.Gif", "Gif", kImageFormatGif},
        {"PICTURE.GIF", "GIF", kImageFormatGif},
        {"a/b.c/photo.jpg", "jpg", kImageFormatJpg},
        {"scan.BMP", "BMP", kImageFormatBmp},
        {"icon.xpm", "xpm", kImageFormatXpm},
        {"page.png", "png", kImageFormatPng},
        {"photo.jpeg", "jpeg", kImageFormatNone},
        {"ends.", "", kImageFormatNone},
        {"none", "", kImageFormatNone},
        {"folder.d/none", "", kImageFormatNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CRasterImage::GetFileExtension(c.path), c.extension);
        EXPECT_EQ(CRasterImage::LookupImageFormat(CRasterImage::GetFileExtension(c.path)),
                  c.format);
    }
}

// Loading such a format leaves the image without an implementation object. Saving to one is
// refused before the picture is touched, so the image stays a valid BMP.
TEST(RasterImageTest, RecognisedFormatsWithoutImplementationLoadAndSaveNothing)
{
    CRasterImage image;
    image.Load("/nonexistent/picture.png");
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetImpl(), nullptr);
    ASSERT_GT(image.Create(4, 4, 24, -1), 0);
    EXPECT_EQ(image.Save("/tmp/never-written.png"), 0);
    EXPECT_TRUE(image.IsValid()); // the picture stays where it was
    EXPECT_EQ(image.GetFormat(), kImageFormatBmp);
}

TEST(RasterImageTest, CreateMakesABmpImageWithTheVgaColours)
{
    CRasterImage image;
    ASSERT_GT(image.Create(5, 3, 8, -1), 0);
    EXPECT_EQ(image.GetFormat(), kImageFormatBmp);
    // Rows are padded to a multiple of four bytes, so five pixels of one byte take 8.
    EXPECT_EQ(image.GetStride(), 8);
    const BITMAPINFOHEADER* dib = image.GetImpl()->GetDib();
    EXPECT_EQ(dib->biClrUsed, 256u);
    // RGBQUAD lists blue, green, red, so {0, 0, 255, 0} is pure red.
    EXPECT_EQ(DibColorEntry(dib, 15), (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(DibColorEntry(dib, 9), (RGBQUAD{0, 0, 255, 0})); // red
    EXPECT_EQ(DibColorEntry(dib, 16), DibColorEntry(dib, 0));  // repeated to 256 entries
    EXPECT_EQ(DibColorEntry(dib, 25), DibColorEntry(dib, 9));
    // 1064 is the 40-byte header and 256 colour entries of 4 bytes; the three rows of 8 bytes make
    // it 1088.
    EXPECT_EQ(GlobalSize(image.GetImpl()->GetDibHandle()), 8u * 3u + 1064u);
}

// A 24-bit picture has no indexes and answers -1 for one. Coordinates equal to the width or height
// are already outside and are refused.
TEST(RasterImageTest, PixelAccessFollowsTheDepth)
{
    CRasterImage colour;
    ASSERT_GT(colour.Create(3, 2, 24, -1), 0);
    EXPECT_EQ(colour.GetPixelIndex(0, 0), -1);
    EXPECT_TRUE(colour.SetPixelRGB(2, 1, 10, 20, 30));
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    EXPECT_TRUE(colour.GetPixelRGB(2, 1, red, green, blue));
    EXPECT_EQ(red, 10);
    EXPECT_EQ(blue, 30);
    EXPECT_FALSE(colour.SetPixelRGB(3, 0, 1, 2, 3));
    EXPECT_FALSE(colour.GetPixelRGB(0, 2, red, green, blue));

    // Pictures of fewer than 8 bits address each pixel's own bits.
    CRasterImage four;
    ASSERT_GT(four.Create(5, 1, 4, -1), 0);
    EXPECT_TRUE(four.SetPixelIndex(1, 0, 9));
    EXPECT_TRUE(four.SetPixelIndex(2, 0, 15));
    EXPECT_EQ(four.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(four.GetPixelIndex(1, 0), 9);
    EXPECT_EQ(four.GetPixelIndex(2, 0), 15);
    // Two pixels share a byte, the left one in the high half: pixel 0 is 0 and pixel 1 is 9, hence
    // 0x09. The index 16 below does not fit into four bits and is refused.
    EXPECT_EQ(four.GetBits()[0], 0x09);
    EXPECT_FALSE(four.SetPixelIndex(0, 0, 16));

    // Without a palette an indexed picture takes the nearest colour of its colour table.
    EXPECT_TRUE(four.SetPixelRGB(3, 0, 250, 250, 250));
    EXPECT_EQ(four.GetPixelIndex(3, 0), 15);

    // With the flag for indexed pixels set but no palette attached, a colour cannot be turned into
    // an index, so setting one fails.
    CRasterImage indexed;
    ASSERT_GT(indexed.Create(2, 2, 8, kImageIndexedPixels), 0);
    EXPECT_FALSE(indexed.SetPixelRGB(0, 0, 1, 2, 3));
}

// Attaching the palette sets both flags, and a colour is then matched to its nearest entry: (10,
// 10, 240) becomes index 1, blue. Entries beyond the two given are cleared to black instead of
// keeping the VGA colours.
TEST(RasterImageTest, APaletteGivesTheColoursOfIndexedPixels)
{
    CRasterImage image;
    ASSERT_GT(image.Create(2, 1, 8, -1), 0);
    const BYTE reds[] = {255, 0};
    const BYTE greens[] = {0, 0};
    const BYTE blues[] = {0, 255};
    ASSERT_TRUE(image.SetPalette(2, reds, greens, blues));
    EXPECT_EQ(image.GetColorFlags() & (kImageIndexedPixels | kImagePaletteAttached),
              kImageIndexedPixels | kImagePaletteAttached);
    EXPECT_TRUE(image.SetPixelRGB(1, 0, 10, 10, 240));
    EXPECT_EQ(image.GetPixelIndex(1, 0), 1);
    // The colour table holds the palette's colours, so the DIB can be written as it is.
    EXPECT_EQ(DibColorEntry(image.GetImpl()->GetDib(), 0), (RGBQUAD{0, 0, 255, 0}));
    EXPECT_EQ(DibColorEntry(image.GetImpl()->GetDib(), 2), (RGBQUAD{0, 0, 0, 0}));

    const BYTE triples[] = {1, 2, 3};
    // A second palette brings up a message box, so the answer must be scripted before the call.
    // Once it is answered the new palette replaces the old one, leaving one entry.
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "CImageImpl::imagePalette already exists!");
    EXPECT_TRUE(image.SetPaletteFromTriples(1, triples));
    EXPECT_EQ(image.GetPalette()->GetEntryCount(), 1);
}

class RasterImageFileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return m_Folder.File(name); }

    CScratchFolder m_Folder;
};

// After the save as BMP the same CRasterImage holds a BMP implementation, and its picture is still
// valid. The final file is compared with the first image, so a loss in either step, to GIF or to
// BMP, would show.
TEST_F(RasterImageFileTest, SavingAGifAsBmpMovesThePictureIntoABmpImage)
{
    CRasterImage image;
    ASSERT_GT(image.Create(6, 4, 8, -1), 0);
    const BYTE triples[] = {200, 10, 10, 10, 200, 10, 10, 10, 200};
    ASSERT_TRUE(image.SetPaletteFromTriples(3, triples));
    for (int x = 0; x < 6; ++x)
        image.SetPixelIndex(x, 1, x % 3);
    ASSERT_EQ(image.Save(PathOf("picture.gif")), 1);

    CRasterImage gif(PathOf("picture.gif"));
    ASSERT_TRUE(gif.IsValid());
    EXPECT_EQ(gif.GetFormat(), kImageFormatGif);
    ASSERT_EQ(gif.Save(PathOf("picture.bmp")), 1);
    EXPECT_EQ(gif.GetFormat(), kImageFormatBmp);
    EXPECT_NE(dynamic_cast<CImageImplBMP*>(gif.GetImpl()), nullptr);
    EXPECT_TRUE(gif.IsValid());

    CRasterImage bmp(PathOf("picture.bmp"));
    ASSERT_TRUE(bmp.IsValid());
    EXPECT_EQ(MaxColorDifference(PictureFromDib(bmp.GetImpl()->GetDib()),
                                 PictureFromDib(image.GetImpl()->GetDib()), false),
              0);
    ASSERT_NE(bmp.GetPalette(), nullptr);
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    // Column 2 of row 1 has index 2 % 3 = 2, the third colour (10, 10, 200).
    ASSERT_TRUE(bmp.GetPixelRGB(2, 1, red, green, blue));
    EXPECT_EQ(blue, 200);
}

// A good picture is loaded first, so the invalid state afterwards proves that a failed load drops
// the earlier picture and does not keep it.
TEST_F(RasterImageFileTest, AFailedLoadLeavesNoPicture)
{
    CRasterImage image;
    ASSERT_GT(image.Create(2, 2, 24, -1), 0);
    ASSERT_EQ(image.Save(PathOf("good.bmp")), 1);
    image.Load(PathOf("good.bmp"));
    EXPECT_TRUE(image.IsValid());
    {
        std::FILE* bad = std::fopen(PathOf("bad.bmp").c_str(), "wb");
        // Begins with the BMP signature, but its 13 characters are fewer than the 14 of a BMP file
        // header.
        std::fputs("BM not really", bad);
        std::fclose(bad);
    }
    image.Load(PathOf("bad.bmp"));
    EXPECT_FALSE(image.IsValid());
    image.Load(PathOf("missing.gif"));
    EXPECT_FALSE(image.IsValid());
}

// The DIB changes owner, so the source must drop its handle and size, or two objects would hold
// the same memory. The transparent index travels along, even between implementations of different
// formats.
TEST_F(RasterImageFileTest, TransferLeavesTheSourceEmpty)
{
    CImageImplBMP source("");
    ASSERT_GT(source.Create(3, 3, 8, -1), 0);
    source.SetTransparentIndex(4);
    CImageImplGIF target("");
    target.TransferFrom(source);
    EXPECT_EQ(source.GetDib(), nullptr);
    EXPECT_EQ(source.GetWidth(), 0);
    EXPECT_NE(target.GetDib(), nullptr);
    EXPECT_EQ(target.GetWidth(), 3);
    EXPECT_EQ(target.GetTransparentIndex(), 4);
}

} // namespace
