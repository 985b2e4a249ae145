/*
 * Tests GIF reading, the LZW coder beneath it, and GIF saving. Reading is checked against a corpus
 * of files with reference pictures, where that corpus is present, and against small files that
 * MakeGif builds in memory with LzwEncode. The coder is tested by hand-computed bytes and by round
 * trips through DecodeAll. The save tests write into a scratch folder and use scripted message
 * boxes to check the reported errors.
 */
#include "platform/framework/message_box.h"
#include "raster_test_support.h"
#include "render/gif_lzw.h"
#include "render/image_impl_gif.h"
#include "render/packed_dib.h"
#include "render/raster_image.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

/// The [config] and frame sections of a test-suite .conf file.
std::map<std::string, std::map<std::string, std::string>> ReadConf(const std::string& path)
{
    // Keys found before the first section header land under the empty name, and a repeated key
    // keeps its last value.
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Text of spaces alone becomes empty: the first erase then removes everything, and the
        // second starts at npos + 1, which is 0.
        auto trim = [](std::string text) {
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        };
        // Splits at the first equals sign, so later ones stay in the value.
        sections[section][trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return sections;
}

std::optional<CTestPicture> ReadRgba(const std::string& path, int width, int height)
{
    const auto bytes = ReadAllBytes(path);
    // The file has no header, so its size is the one check on the dimensions: 3 x 2 pixels need
    // exactly 24 bytes. It also keeps the four-byte steps below within the data.
    if (bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::nullopt;
    CTestPicture picture;
    picture.width = width;
    picture.height = height;
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        picture.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return picture;
}

CTestPicture PictureOf(const CImageImpl& image)
{
    return PictureFromDib(image.GetDib());
}

TEST(GifFileTest, SuiteFilesGiveTheLastFrameOfTheirLogicalScreen)
{
    const auto confs = ListCorpusFiles("gif", {".conf"});
    if (confs.empty())
        GTEST_SKIP() << "no GIF corpus";
    int compared = 0;
    for (const std::string& conf : confs) {
        SCOPED_TRACE(conf);
        auto sections = ReadConf(conf);
        // Looking up a missing section or key creates an empty one, so absent settings read as ""
        // below. Map references stay valid when sections[last] inserts later.
        auto& config = sections["config"];
        CImageImplGIF image("");
        CUniqueFile file = OpenRasterFile(CorpusPath("gif/" + config["input"]), "rb");
        ASSERT_TRUE(file);
        // Read before the frame list is looked at, so that files without expected frames go
        // through the reader as well.
        const bool loaded = image.ReadStream(file.get()) != 0;
        const std::string frames = config["frames"];
        if (frames.empty())
            continue; // files its makers consider unreadable: refused or read, never a crash
        if (config["input"] == "no-data.gif") {
            EXPECT_FALSE(loaded) << "a file without any image is refused";
            continue;
        }
        ASSERT_TRUE(loaded);
        const int width = std::stoi(config["width"]);
        const int height = std::stoi(config["height"]);
        EXPECT_EQ(image.GetWidth(), width);
        EXPECT_EQ(image.GetHeight(), height);
        // Takes what follows the last comma. With a single name rfind returns npos, npos + 1 wraps
        // to 0, and the whole string is used.
        const std::string last = frames.substr(frames.rfind(',') + 1);
        auto& frame = sections[last];
        std::optional<CTestPicture> reference;
        if (!frame["pixels"].empty())
            reference = ReadRgba(CorpusPath("gif/" + frame["pixels"]), width, height);
        else if (!frame["image"].empty())
            reference = ReadReferencePng(CorpusPath("gif/" + frame["image"]));
        // A file without a usable reference has had its size checked but does not count as
        // compared.
        if (!reference)
            continue;
        EXPECT_EQ(MaxColorDifference(PictureOf(image), *reference, true), 0);
        ++compared;
    }
    // Keeps the test from passing when references are missing and nearly all files were skipped.
    EXPECT_GT(compared, 50);
}

TEST(GifFileTest, TransparentIndexComesFromTheGraphicControlExtension)
{
    if (!CorpusExists("gif/transparent.gif"))
        GTEST_SKIP() << "no GIF corpus";
    CRasterImage transparent(CorpusPath("gif/transparent.gif"));
    ASSERT_TRUE(transparent.IsValid());
    EXPECT_GE(transparent.GetImpl()->GetTransparentIndex(), 0);
    CRasterImage disabled(CorpusPath("gif/disabled-transparent.gif"));
    ASSERT_TRUE(disabled.IsValid());
    // -1 stands for no transparent index, since 0 is a valid one.
    EXPECT_EQ(disabled.GetImpl()->GetTransparentIndex(), -1);
}

std::vector<BYTE> DecodeAll(const std::vector<BYTE>& codeSizeAndData, int width, int& result)
{
    // The bytes start with the code size, followed by the data blocks and their zero terminator.
    // Decoded lines arrive through the callback and are joined, so the caller can compare one flat
    // list.
    CUniqueFile file = FileWithBytes(codeSizeAndData);
    CFileReader in(file.get());
    std::vector<BYTE> pixels;
    int badCodes = 0;
    result = LzwDecode(
        in, width,
        [&](std::span<const BYTE> line) {
            pixels.insert(pixels.end(), line.begin(), line.end());
            return true;
        },
        badCodes);
    return pixels;
}

TEST(GifLzwTest, OnePixelIsClearPixelEndAtNineBits)
{
    const std::vector<BYTE> pixel = {5};
    const std::vector<BYTE> data = LzwEncode(pixel, 9);
    // Codes are packed from the low bit up: clear (256), the pixel 5 and end (257), nine bits
    // each. That gives 0x04040B00, stored as 00 0B 04 04. The 27 bits need four bytes, which is
    // the length byte in front.
    const std::uint32_t bits = 256u | (5u << 9) | (257u << 18);
    const std::vector<BYTE> expected = {
        4, static_cast<BYTE>(bits & 0xFF), static_cast<BYTE>((bits >> 8) & 0xFF),
        static_cast<BYTE>((bits >> 16) & 0xFF), static_cast<BYTE>((bits >> 24) & 0xFF)};
    EXPECT_EQ(data, expected);
}

TEST(GifLzwTest, EncodedPixelsDecodeBackAcrossFullTables)
{
    // Random pixels fill the 4096-code table many times over: each time the encoder sends a
    // clear code and starts again at 9 bits, and the decoder must follow.
    std::mt19937 random(12345);
    struct Case {
        const char* what;
        std::size_t count;
        int colors;
    };
    // Random values make short matches and fill the table fast, three colours give longer matches,
    // and a single pixel is the smallest stream.
    const Case cases[] = {{"random", 200000, 256}, {"few colours", 100000, 3}, {"one", 1, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> pixels(c.count);
        for (BYTE& pixel : pixels)
            pixel = static_cast<BYTE>(random() % static_cast<unsigned>(c.colors));
        // The stream needs the minimum code size in front; codes then start one bit wider, which
        // is the 9 given to LzwEncode. The encoder leaves out the closing zero block, so it is
        // added below.
        std::vector<BYTE> stream = {8};
        const auto data = LzwEncode(pixels, 9);
        stream.insert(stream.end(), data.begin(), data.end());
        stream.push_back(0);
        int result = -1;
        // Lines of 1000 divide the first two counts evenly. The single pixel does not fill a line
        // and must still be delivered.
        EXPECT_EQ(DecodeAll(stream, 1000, result), pixels);
        EXPECT_EQ(result, 0);
    }
}

TEST(GifLzwTest, RefusesCodeSizesOutsideTwoToEleven)
{
    // 1 and 12 are the nearest values outside the accepted range. The bytes after the size are the
    // same each time, so the refusal can depend on the size alone.
    for (const BYTE size : {BYTE{0}, BYTE{1}, BYTE{12}, BYTE{255}}) {
        SCOPED_TRACE(static_cast<int>(size));
        int result = 0;
        EXPECT_TRUE(DecodeAll({size, 2, 0x4C, 0x01, 0}, 4, result).empty());
        EXPECT_EQ(result, kGifLzwBadCodeSize);
    }
}

/// A GIF of the given screen and one image, with a global table of four colours (black, red,
/// green, blue) and, with a transparent index, a graphic control extension naming it.
std::vector<BYTE> MakeGif(int width, int height, const std::vector<BYTE>& pixels, bool interlaced,
                          int transparent = -1)
{
    // Width and height fill just their low bytes, so sizes up to 255 work. In 0x81 the top bit
    // announces a global colour table and the low three bits, 1, give 2^(1+1) = 4 entries,
    // matching the twelve bytes below.
    std::vector<BYTE> bytes = {
        'G', 'I',  'F', '8', '9', 'a', static_cast<BYTE>(width), 0, static_cast<BYTE>(height),
        0,   0x81, 0,   0};
    const BYTE colors[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    bytes.insert(bytes.end(), std::begin(colors), std::end(colors));
    // The 1 after the block length is the flag that makes the transparent index count; the two
    // zeros are the delay.
    if (transparent >= 0)
        bytes.insert(bytes.end(), {'!', 0xF9, 4, 1, 0, 0, static_cast<BYTE>(transparent), 0});
    // The image covers the screen from its top-left corner. Bit 0x40 marks interlaced rows, and
    // the final 8 is the minimum code size that goes with LzwEncode's 9 bits.
    bytes.insert(bytes.end(),
                 {',', 0, 0, 0, 0, static_cast<BYTE>(width), 0, static_cast<BYTE>(height), 0,
                  static_cast<BYTE>(interlaced ? 0x40 : 0), 8});
    const auto data = LzwEncode(pixels, 9);
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The zero ends the data blocks and the semicolon ends the file.
    bytes.insert(bytes.end(), {0, ';'});
    return bytes;
}

// The passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2. Ten rows make them uneven: 0
// and 8, then 4, then 2 and 6, then the five odd rows.
TEST(GifFileTest, InterlacedRowsFollowTheFourPasses)
{
    // Ten lines stored in pass order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; line k holds value k % 4.
    const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<BYTE> pixels;
    for (int k = 0; k < 10; ++k)
        pixels.push_back(static_cast<BYTE>(k % 4));
    CUniqueFile file = FileWithBytes(MakeGif(1, 10, pixels, true));
    CImageImplGIF image("");
    ASSERT_TRUE(image.ReadStream(file.get()));
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        // Row order[k] from the top is DIB row 9 - order[k].
        EXPECT_EQ(image.GetPixelIndex(0, 9 - order[k]), k % 4);
    }
}

TEST(GifFileTest, TheTransparentEntryIsKeptAsAnIndexAndPaintedBlack)
{
    // Pixels red, green, blue; green is the transparent index.
    CUniqueFile file = FileWithBytes(MakeGif(3, 1, {1, 2, 3}, false, 2));
    CImageImplGIF image("");
    ASSERT_TRUE(image.ReadStream(file.get()));
    EXPECT_EQ(image.GetTransparentIndex(), 2);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
    ASSERT_NE(image.GetPalette(), nullptr);
    // Entry 2 is green in the file and must come back black, both in the palette object and in the
    // bitmap's own colour table, while the pixel keeps index 2.
    const BYTE expected[][3] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}, {0, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Starts at 1, a value that is not expected anywhere, so an output left unset shows up as
        // a mismatch.
        BYTE red = 1;
        BYTE green = 1;
        BYTE blue = 1;
        ASSERT_TRUE(image.GetPalette()->GetEntry(i, red, green, blue));
        EXPECT_EQ(red, expected[i][0]);
        EXPECT_EQ(green, expected[i][1]);
        EXPECT_EQ(blue, expected[i][2]);
        const RGBQUAD table = DibColorEntry(image.GetDib(), static_cast<UINT>(i));
        EXPECT_EQ(table.rgbRed, expected[i][0]);
        EXPECT_EQ(table.rgbGreen, expected[i][1]);
        EXPECT_EQ(table.rgbBlue, expected[i][2]);
    }
    // Drawn without its transparency, the transparent pixel shows black.
    BYTE red = 1;
    BYTE green = 1;
    BYTE blue = 1;
    ASSERT_TRUE(image.GetPixelRGB(1, 0, red, green, blue));
    EXPECT_EQ(RGB(red, green, blue), RGB(0, 0, 0));

    // Without a graphic control extension every entry keeps its colour.
    CUniqueFile opaqueFile = FileWithBytes(MakeGif(3, 1, {1, 2, 3}, false));
    CImageImplGIF opaque("");
    ASSERT_TRUE(opaque.ReadStream(opaqueFile.get()));
    EXPECT_EQ(opaque.GetTransparentIndex(), -1);
    ASSERT_TRUE(opaque.GetPixelRGB(1, 0, red, green, blue));
    EXPECT_EQ(RGB(red, green, blue), RGB(0, 255, 0));
}

TEST(GifFileTest, RefusesWhatIsNoGifOrHasNoImage)
{
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    // The cases fail at successive points: no bytes, a wrong signature, no image block, a screen
    // of no size around a valid image, and 0x87 announcing 256 colours, or 768 bytes, where three
    // follow.
    const Case cases[] = {
        {"empty", {}},
        {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0}},
        {"header only", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
        {"trailer only", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
        {"empty screen", MakeGif(0, 0, {1}, false)},
        {"table cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUniqueFile file = FileWithBytes(c.bytes);
        CImageImplGIF image("");
        EXPECT_EQ(image.ReadStream(file.get()), 0);
        // A refused file must not leave a partly built bitmap behind.
        EXPECT_EQ(image.GetDib(), nullptr);
    }
}

TEST(GifFileTest, DataCutShortKeepsThePixelsReadSoFar)
{
    std::vector<BYTE> pixels(64, 2);
    auto bytes = MakeGif(8, 8, pixels, false);
    // Two of the six bytes are the block terminator and the semicolon. The other four are
    // compressed data, including the end code, so the decoder runs out of input in the middle of
    // the image.
    bytes.erase(bytes.end() - 6, bytes.end());
    CUniqueFile file = FileWithBytes(bytes);
    CImageImplGIF image("");
    ASSERT_TRUE(image.ReadStream(file.get()));
    // Bitmap rows count from the bottom, so row 7 is the top of eight.
    EXPECT_EQ(image.GetPixelIndex(0, 7), 2); // the top-left pixel came first
}

// Google Test builds a new fixture object for each test, so m_Folder and the files in it are not
// shared between tests.
class GifSaveTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return m_Folder.File(name); }

    CScratchFolder m_Folder;
};

TEST_F(GifSaveTest, ImagesOfEveryPaletteDepthRoundTrip)
{
    // The path is the same for the three depths, so the later saves also replace an existing file.
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        CRasterImage image;
        // At one bit per pixel, 23 pixels end inside a byte, and at four bits too, which checks
        // row ends as well as whole bytes.
        ASSERT_GT(image.Create(23, 9, bits, -1), 0);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 23; ++x)
                image.SetPixelIndex(x, y, (x * 3 + y) % (1 << bits));
        }
        const std::string path = PathOf("picture.gif");
        ASSERT_EQ(image.Save(path), 1);
        CRasterImage copy(path);
        ASSERT_TRUE(copy.IsValid());
        // The copy has 8 bits whatever the source depth, so the comparison is made on colours and
        // not on stored bytes.
        EXPECT_EQ(copy.GetBitCount(), 8);
        EXPECT_EQ(
            MaxColorDifference(PictureOf(*copy.GetImpl()), PictureOf(*image.GetImpl()), false), 0);
    }
}

TEST_F(GifSaveTest, RefusesTrueColourWithAMessage)
{
    CRasterImage image;
    ASSERT_GT(image.Create(4, 4, 24, -1), 0);
    CMessageBoxScript boxes;
    // The answer has to be scripted before Save, which shows the box while it runs.
    boxes.Answer(IDOK, "GIF Images must be 8 bit or less");
    EXPECT_EQ(image.Save(PathOf("colour.gif")), 0);
    // The refusal must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(PathOf("colour.gif")));
}

TEST_F(GifSaveTest, ReportsAFileThatCannotBeMade)
{
    CRasterImage image;
    ASSERT_GT(image.Create(4, 4, 8, -1), 0);
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "Can't open GIF for writing");
    // The parent folders do not exist, so the file cannot be opened.
    EXPECT_EQ(image.Save(PathOf("missing/folder/picture.gif")), 0);
}

TEST_F(GifSaveTest, AFailedWriteIsAFailureAndKeepsTheOldFile)
{
    // The save writes a temporary file beside the target; pointing that name at /dev/full
    // makes every write fail, which must be reported, not turned into a success.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string path = PathOf("picture.gif");
    {
        // The inner scope closes the stream, so the old contents are on disk before Save runs.
        std::ofstream old(path);
        old << "old contents";
    }
    // The suffix must equal the one the save uses for its temporary file. With another name the
    // writes would reach a normal file, and the expected failure would not happen.
    std::filesystem::create_symlink("/dev/full", path + ".part~");
    CRasterImage image;
    ASSERT_GT(image.Create(300, 300, 8, -1), 0);
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "Write Error in GIF file");
    EXPECT_EQ(image.Save(path), 0);
    std::ifstream kept(path);
    std::string contents;
    std::getline(kept, contents);
    // The target may be replaced only after a complete write, so the earlier contents must still
    // be there.
    EXPECT_EQ(contents, "old contents");
}

} // namespace
