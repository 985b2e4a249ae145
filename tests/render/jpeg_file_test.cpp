/*
 * Exercises JPEG reading and writing: corpus files are decoded and held against PNG references,
 * broken streams must be turned away with a message, and pixel buffers or whole images are saved
 * and read back. JPEG is lossy, so pixel checks allow a tolerance instead of asking for equal
 * bytes. The tests that need corpus files skip themselves when these are absent, while the saving
 * tests make their own pictures and write them into a folder held by their fixture.
 */
#include "platform/framework/message_box.h"
#include "raster_test_support.h"
#include "render/image_impl_jpg.h"
#include "render/jpeg_codec.h"
#include "render/jpeg_file.h"
#include "render/packed_dib.h"
#include "render/raster_image.h"
#include "support/message_box_script.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// If the list can't be opened, the first getline fails and the set stays empty, so no file is left
// out by name.
std::set<std::string> DisabledCases()
{
    std::set<std::string> names;
    std::ifstream in(CorpusPath("jpeg/disabled.list"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#')
            names.insert(line);
    }
    return names;
}

TEST(JpegFileTest, CorpusFilesMatchTheirReferencePictures)
{
    std::vector<std::string> files;
    for (const char* folder :
         {"jpeg", "jpeg/mozilla", "jpeg/lossless", "jpeg/lossless/1", "jpeg/lossless/2"}) {
        const auto some = ListCorpusFiles(folder, {".jpg", ".jpeg"});
        files.insert(files.end(), some.begin(), some.end());
    }
    if (files.empty())
        GTEST_SKIP() << "no JPEG corpus";
    const auto disabled = DisabledCases();
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        CImageImplJPG image("", 75);
        CUniqueFile file = OpenRasterFile(path, "rb");
        const bool loaded = image.ReadStream(file.get()) != 0;
        const std::filesystem::path reference =
            std::filesystem::path(path).replace_extension(".png");
        // Cuts off the corpus prefix, so that a path ending in jpeg/mozilla/a.jpg becomes
        // mozilla/a.jpg, the form looked up in the disabled set. This relies on listed paths
        // beginning with exactly what CorpusPath gives.
        const std::string relative = path.substr(CorpusPath("jpeg/").size());
        if (disabled.count(relative) != 0 || !std::filesystem::exists(reference) || !loaded)
            continue; // a case no decoder reads, a file without reference, or refused cleanly
        const auto expected = ReadReferencePng(reference.string());
        ASSERT_TRUE(expected);
        // The references come from another program's decoder: rounding and CMYK conversion
        // differ a little.
        const int difference = MaxColorDifference(PictureFromDib(image.GetDib()), *expected, true);
        // A negative result stands for pictures of unequal size. It needs its own check, because
        // the upper bound alone would let it pass.
        EXPECT_GE(difference, 0) << "size differs";
        EXPECT_LE(difference, 12);
        ++compared;
    }
    // Files that fail to load are skipped above, not reported, so this floor is what makes the
    // test fail if the decoder starts refusing files in bulk.
    EXPECT_GT(compared, 30);
}

TEST(JpegFileTest, GreyscaleGivesEightBitsWithAGreyPalette)
{
    if (!CorpusExists("jpeg/mozilla/jpg-gray.jpg"))
        GTEST_SKIP() << "no JPEG corpus";
    CRasterImage grey(CorpusPath("jpeg/mozilla/jpg-gray.jpg"));
    ASSERT_TRUE(grey.IsValid());
    EXPECT_EQ(grey.GetBitCount(), 8);
    ASSERT_NE(grey.GetPalette(), nullptr);
    EXPECT_EQ(grey.GetPalette()->GetEntryCount(), 256);
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    // Entry 200 holding level 200 samples the grey ramp: a pixel's index can then be read as its
    // grey level.
    ASSERT_TRUE(grey.GetPalette()->GetEntry(200, red, green, blue));
    EXPECT_EQ(red, 200);
    EXPECT_EQ(blue, 200);
    CRasterImage colour(CorpusPath("jpeg/mozilla/jpg-size-16x16.jpg"));
    ASSERT_TRUE(colour.IsValid());
    EXPECT_EQ(colour.GetBitCount(), 24);
}

TEST(JpegFileTest, RefusesWhatIsNoJpeg)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // A start-of-frame for 65500 × 65500 pixels, beyond the size limit.
    std::vector<std::uint8_t> huge = {0xFF, 0xD8, 0xFF, 0xC0, 0,    11, 8,    0xFF, 0xDC,
                                      0xFF, 0xDC, 1,    1,    0x11, 0,  0xFF, 0xD9};
    // The huge frame is consistent in itself: its length 11 is 8 fixed bytes plus 3 for one
    // component, and 0xFFDC is 65500.
    const Case cases[] = {
        {"empty", {}},
        {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}},
        {"start of image only", {0xFF, 0xD8}},
        {"huge frame", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUniqueFile file = FileWithBytes(c.bytes);
        std::string message;
        // Failure has to show in two ways together: a returned handle of 0 and a message that says
        // why.
        EXPECT_EQ(ReadJpegStream(file.get(), &message), 0u);
        EXPECT_FALSE(message.empty());
    }
}

// Googletest builds a new fixture object for each test, so each one starts with its own m_Folder.
class JpegSaveTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return m_Folder.File(name); }

    CScratchFolder m_Folder;
};

TEST_F(JpegSaveTest, GreyBuffersBecomeOneComponentFiles)
{
    // The vector starts zeroed; setting every third byte from index 0 makes 128 pure red pixels in
    // red, green, blue order.
    std::vector<BYTE> red(16 * 8 * 3);
    for (std::size_t i = 0; i < red.size(); i += 3)
        red[i] = 255;
    const std::string path = PathOf("grey.jpg");
    ASSERT_TRUE(JpegFile::SaveRgbBuffer(path, red.data(), 16, 8, FALSE, 100));
    CRasterImage image(path);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetBitCount(), 8);
    // Red weighs 0.299 in JPEG luma: 0.299 × 255 = 76.2, hence 76, with one level left for
    // rounding.
    EXPECT_NEAR(image.GetPixelIndex(3, 3), 76, 1);

    // The same pixels go to the same path again, so the colour file replaces the grey one before
    // it is loaded.
    ASSERT_TRUE(JpegFile::SaveRgbBuffer(path, red.data(), 16, 8, TRUE, 100));
    CRasterImage colour(path);
    ASSERT_TRUE(colour.IsValid());
    EXPECT_EQ(colour.GetBitCount(), 24);
    BYTE r = 0;
    BYTE g = 0;
    BYTE b = 0;
    ASSERT_TRUE(colour.GetPixelRGB(3, 3, r, g, b));
    EXPECT_GT(r, 245);
    EXPECT_LT(g, 10);
}

TEST_F(JpegSaveTest, RefusesEmptyBuffersAndReportsFilesThatCannotBeMade)
{
    const BYTE pixel[3] = {1, 2, 3};
    EXPECT_FALSE(JpegFile::SaveRgbBuffer(PathOf("a.jpg"), nullptr, 1, 1, TRUE, 50));
    // Here the pointer is good and only the width is zero, so the two refusals are tested apart.
    EXPECT_FALSE(JpegFile::SaveRgbBuffer(PathOf("a.jpg"), pixel, 0, 1, TRUE, 50));
    const std::string missing = PathOf("missing/a.jpg");
    CMessageBoxScript boxes;
    // The answer must be in place before the save that opens the box. The test never creates the
    // folder "missing", which is why the file can't be made.
    boxes.Answer(IDOK, "JpegFile :\nCan't open " + missing + "\n");
    EXPECT_FALSE(JpegFile::SaveRgbBuffer(missing, pixel, 1, 1, TRUE, 50));
}

TEST_F(JpegSaveTest, ImagesOfEveryDepthSaveTheirColours)
{
    for (const int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        CRasterImage image;
        ASSERT_GT(image.Create(32, 32, bits, -1), 0);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Blocks of 16 × 16: a whole unit of subsampled colour.
                const bool light = ((x / 16) + (y / 16)) % 2 == 0;
                // Low depths draw with the last and the first palette index, 15 and 0 at 4 bits;
                // the deeper ones set colours directly.
                if (bits <= 8)
                    image.SetPixelIndex(x, y, light ? (1 << bits) - 1 : 0);
                else
                    image.SetPixelRGB(x, y, light ? 250 : 10, 128, light ? 10 : 250);
            }
        }
        const std::string path = PathOf("picture.jpg");
        ASSERT_EQ(image.Save(path), 1);
        CRasterImage copy(path);
        ASSERT_TRUE(copy.IsValid());
        // Compared away from the block edges, where the decoder blends the colours.
        const CTestPicture saved = PictureFromDib(image.GetImpl()->GetDib());
        // The expected values come from the source image's own DIB, so the test assumes no fixed
        // palette colours at low depths.
        const CTestPicture read = PictureFromDib(copy.GetImpl()->GetDib());
        // 4 / 16 = 0 and 20 / 16 = 1, so the four sample points hit each of the four blocks once.
        for (const int y : {4, 20}) {
            for (const int x : {4, 20}) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(read.At(x, y)[static_cast<std::size_t>(c)],
                                saved.At(x, y)[static_cast<std::size_t>(c)], 16);
            }
        }
    }
}

} // namespace
