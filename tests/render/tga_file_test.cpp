/*
 * Checks reading and writing of Targa files against packed DIBs. Reading is tested with corpus
 * files, which are compared with reference pictures or with each other, and with small files built
 * byte by byte for row order, mirrored columns, run-length packets, colour maps and refusals.
 * Writing is tested by reading a written file back, by looking at its bytes and by writing to a
 * full device. Tests that depend on the corpus or on the device skip themselves when it is absent.
 */
#include "raster_test_support.h"
#include "render/packed_dib.h"
#include "render/tga_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Builds the 18 header bytes with width and height stored low byte first, so 300 becomes 0x2C,
// 0x01. It declares no identification field and no colour map; a test that needs a map sets bytes
// 1, 5 and 7 afterwards.
std::vector<std::uint8_t> TgaHeader(std::uint8_t type, std::uint16_t width, std::uint16_t height,
                                    std::uint8_t depth, std::uint8_t descriptor = 0)
{
    return {0,
            0,
            type,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(width & 0xFF),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height & 0xFF),
            static_cast<std::uint8_t>(height >> 8),
            depth,
            descriptor};
}

// The temporary file is handed over at its start and closed on return, while the DIB belongs to
// the caller.
HGLOBAL ReadTgaBytes(const std::vector<std::uint8_t>& bytes)
{
    CUniqueFile file = FileWithBytes(bytes);
    return ReadTgaFile(file.get());
}

TEST(TgaFileTest, CorpusFilesMatchTheirReferencePictures)
{
    const auto files = ListCorpusFiles("tga", {".tga"});
    if (files.empty())
        GTEST_SKIP() << "no Targa corpus";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        CUniqueFile file = OpenRasterFile(path, "rb");
        COwnedDib dib(ReadTgaFile(file.get()));
        ASSERT_TRUE(dib);
        const std::string name = std::filesystem::path(path).filename().string();
        // The reference keeps the whole file name, so ccm8.tga is looked up as ccm8.tga.png.
        const auto reference = ReadReferencePng(CorpusPath("tga/reference/" + name + ".png"));
        if (!reference)
            continue; // a few files of the suite come without a reference picture
        // Five-bit channels (16-bit pixels or map entries) widen by a shift, the reference by
        // bit replication.
        const auto bytes = ReadAllBytes(path);
        // Byte 16 is the pixel depth and byte 7 the size of a colour map entry. Indexing without a
        // length check relies on the assertion above, since a file too short for its header gives
        // no DIB.
        const bool fiveBits =
            bytes[16] == 15 || bytes[16] == 16 || bytes[7] == 15 || bytes[7] == 16;
        // Full intensity shows the largest gap: 31 becomes 248 by the shift but 255 by
        // replication, a difference of 7. Other depths have to match exactly.
        const int tolerance = fiveBits ? 7 : 0;
        const int difference =
            MaxColorDifference(PictureFromDib(dib.GetHeader()), *reference, true);
        // Checked separately because -1, the answer for different sizes, would pass the upper
        // bound below.
        EXPECT_GE(difference, 0) << "size differs";
        EXPECT_LE(difference, tolerance);
    }
}

TEST(TgaFileTest, CompressedAndUncompressedSuiteFilesAgree)
{
    const std::pair<const char*, const char*> pairs[] = {{"tga/ccm8.tga", "tga/ucm8.tga"},
                                                         {"tga/ctc24.tga", "tga/utc24.tga"},
                                                         {"tga/cbw8.tga", "tga/ubw8.tga"},
                                                         {"tga/utc16.tga", "tga/utc24.tga"}};
    for (const auto& [compressed, plain] : pairs) {
        SCOPED_TRACE(compressed);
        // One missing file skips the whole test, including the pairs not yet reached.
        if (!CorpusExists(compressed) || !CorpusExists(plain))
            GTEST_SKIP() << "no Targa corpus";
        CUniqueFile first = OpenRasterFile(CorpusPath(compressed), "rb");
        CUniqueFile second = OpenRasterFile(CorpusPath(plain), "rb");
        COwnedDib a(ReadTgaFile(first.get()));
        COwnedDib b(ReadTgaFile(second.get()));
        ASSERT_TRUE(a && b);
        EXPECT_LE(
            MaxColorDifference(PictureFromDib(a.GetHeader()), PictureFromDib(b.GetHeader()), false),
            7);
    }
}

TEST(TgaFileTest, RowOrderFollowsTheOriginBitAtEveryDepth)
{
    // Two rows, bottom row red and top row blue, stored once bottom-up and once top-down.
    struct Case {
        std::uint8_t depth;
        std::vector<std::uint8_t> red;
        std::vector<std::uint8_t> blue;
    };
    // Colours are stored blue first. At 16 bits the low byte comes first, so 0x00, 0x7C is 0x7C00,
    // full red, and 0x1F, 0x00 is full blue.
    const Case cases[] = {
        {24, {0, 0, 255}, {255, 0, 0}},
        {32, {0, 0, 255, 255}, {255, 0, 0, 255}},
        {16, {0x00, 0x7C}, {0x1F, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.depth));
        // The low four bits of the descriptor give the number of alpha bits, which must not
        // disturb the row order set by bit 0x20.
        for (const std::uint8_t alphaBits : {std::uint8_t{0}, std::uint8_t{8}}) {
            auto bottomUp = TgaHeader(2, 1, 2, c.depth, alphaBits);
            bottomUp.insert(bottomUp.end(), c.red.begin(), c.red.end());
            bottomUp.insert(bottomUp.end(), c.blue.begin(), c.blue.end());
            auto topDown = TgaHeader(2, 1, 2, c.depth, static_cast<std::uint8_t>(alphaBits | 0x20));
            topDown.insert(topDown.end(), c.blue.begin(), c.blue.end());
            topDown.insert(topDown.end(), c.red.begin(), c.red.end());
            for (const auto* bytes : {&bottomUp, &topDown}) {
                COwnedDib dib(ReadTgaBytes(*bytes));
                ASSERT_TRUE(dib);
                const CTestPicture picture = PictureFromDib(dib.GetHeader());
                // A full five-bit channel widens to only 248, so the test asks for a clear blue or
                // red instead of 255.
                EXPECT_GT(picture.At(0, 0)[2], 200); // top row blue
                EXPECT_GT(picture.At(0, 1)[0], 200); // bottom row red
            }
        }
    }
}

TEST(TgaFileTest, RightToLeftColumnsAreMirrored)
{
    // Type 3 is uncompressed grey, and descriptor bit 0x10 means that pixels are stored from right
    // to left, so 10, 20, 30 must end up as 30, 20, 10.
    auto bytes = TgaHeader(3, 3, 1, 8, 0x10);
    bytes.insert(bytes.end(), {10, 20, 30});
    COwnedDib dib(ReadTgaBytes(bytes));
    ASSERT_TRUE(dib);
    const BYTE* row = DibRow(dib.GetHeader(), 0);
    EXPECT_EQ(row[0], 30);
    EXPECT_EQ(row[2], 10);
}

TEST(TgaFileTest, RunLengthPacketsAreCutAtTheEndOfThePicture)
{
    // A 3 × 1 picture whose single run packet claims 128 pixels, then a raw packet claiming
    // 100 more: neither may write past the three pixels of the row.
    auto bytes = TgaHeader(11, 3, 1, 8);
    // A packet's top bit marks a run and its low seven bits hold the count less one: 0xFF repeats
    // 77 for 128 pixels, and 0x63 announces 99 + 1 = 100 single ones.
    bytes.insert(bytes.end(), {0xFF, 77, 0x63, 1, 2, 3});
    COwnedDib dib(ReadTgaBytes(bytes));
    ASSERT_TRUE(dib);
    const BYTE* row = DibRow(dib.GetHeader(), 0);
    EXPECT_EQ(row[0], 77);
    EXPECT_EQ(row[2], 77);

    auto raw = TgaHeader(11, 2, 2, 8);
    // Here packets cross rows. The first brings three pixels for rows of two, so its 3 opens the
    // second row; the next offers 128 pixels, of which only one still has a place.
    raw.insert(raw.end(), {0x02, 1, 2, 3, 0x7F});
    raw.insert(raw.end(), 128, 9);
    COwnedDib rawDib(ReadTgaBytes(raw));
    ASSERT_TRUE(rawDib);
    EXPECT_EQ(DibRow(rawDib.GetHeader(), 1)[0], 3);
    EXPECT_EQ(DibRow(rawDib.GetHeader(), 1)[1], 9);
}

TEST(TgaFileTest, ColorMapStartsAtItsFirstIndex)
{
    // Map of two 24-bit entries for indices 5 and 6; the pixel uses index 6.
    std::vector<std::uint8_t> bytes = {0, 1, 1, 5, 0, 2, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0};
    bytes.insert(bytes.end(), {1, 2, 3, 40, 50, 60, 6});
    COwnedDib dib(ReadTgaBytes(bytes));
    ASSERT_TRUE(dib);
    // The file's indices are kept: its second entry goes to slot 6 of the table and the pixel
    // stays 6, so no offset has to be subtracted when drawing.
    const RGBQUAD entry = DibColorTable(dib.GetHeader())[6];
    EXPECT_EQ(entry.rgbBlue, 40);
    EXPECT_EQ(entry.rgbRed, 60);
    EXPECT_EQ(DibRow(dib.GetHeader(), 0)[0], 6);
}

TEST(TgaFileTest, RefusesFilesThatCannotHoldTheirPicture)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The picture needs 4 x 4 x 3 = 48 bytes, 8 more than the file holds.
    auto shortPixels = TgaHeader(2, 4, 4, 24);
    shortPixels.insert(shortPixels.end(), 40, 0);
    // At best a run packet of 4 bytes covers 128 pixels, so 64 bytes yield no more than 2048 of
    // the more than four billion announced.
    auto huge = TgaHeader(10, 0xFFFF, 0xFFFF, 24);
    huge.insert(huge.end(), 64, 0);
    auto noMap = TgaHeader(1, 1, 1, 8);
    noMap.push_back(0);
    // Declares a map with a single entry of 12 bits. The rest of the header is valid, so that the
    // entry size alone has to cause the refusal.
    auto badMapEntry = TgaHeader(1, 1, 1, 8);
    badMapEntry[1] = 1;
    badMapEntry[5] = 1;
    badMapEntry[7] = 12;
    badMapEntry.insert(badMapEntry.end(), {0, 0, 0});
    const Case cases[] = {
        {"empty", {}},
        {"half a header", {0, 0, 2, 0, 0, 0, 0}},
        {"zero width", TgaHeader(2, 0, 1, 24)},
        {"zero height", TgaHeader(2, 1, 0, 24)},
        {"unknown type", TgaHeader(7, 1, 1, 24)},
        {"no-image type", TgaHeader(0, 1, 1, 24)},
        {"depth 12", TgaHeader(2, 1, 1, 12)},
        {"depth 64", TgaHeader(2, 1, 1, 64)},
        {"pixels cut short", shortPixels},
        {"huge run-length picture of a few bytes", huge},
        {"colour-mapped without map", noMap},
        {"map entries of 12 bits", badMapEntry},
        {"run-length data ends early",
         [] {
             // 0x81 is a run of two pixels, after which the data stops with 198 of the 200 still
             // to come.
             auto bytes = TgaHeader(11, 200, 1, 8);
             bytes.insert(bytes.end(), {0x81, 7});
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadTgaBytes(c.bytes), 0u);
    }
}

TEST(TgaFileTest, DibsRoundTripAtEveryDepth)
{
    // A width of 13 ends in the middle of a byte at 1 and 4 bits and needs row padding at 24 bits,
    // 39 bytes rounded up to 40, so mistakes in either would show.
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        COwnedDib source(MakePatternDib(13, 7, bits));
        CUniqueFile file(std::tmpfile());
        ASSERT_TRUE(WriteTgaFile(source.GetHeader(), file.get()));
        std::rewind(file.get());
        COwnedDib copy(ReadTgaFile(file.get()));
        ASSERT_TRUE(copy);
        // Palette pictures come back with 8 bits and all others with 24, so the copy is compared
        // by colour and not byte for byte.
        EXPECT_EQ(copy.GetHeader()->biBitCount, bits <= 8 ? 8 : 24);
        EXPECT_EQ(MaxColorDifference(PictureFromDib(copy.GetHeader()),
                                     PictureFromDib(source.GetHeader()), false),
                  0);
    }
}

TEST(TgaFileTest, WritesTheHeaderOfAnUncompressedTrueColourFile)
{
    COwnedDib source(MakePatternDib(3, 2, 24));
    CUniqueFile file(std::tmpfile());
    ASSERT_TRUE(WriteTgaFile(source.GetHeader(), file.get()));
    const auto bytes = FileContents(file.get());
    // 18 header bytes and two rows of 9. In the DIB each row takes 12 bytes, so copying the pixel
    // block whole would give a larger file.
    ASSERT_EQ(bytes.size(), 18u + 3 * 3 * 2);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[12], 3);
    EXPECT_EQ(bytes[14], 2);
    EXPECT_EQ(bytes[16], 24);
    // A descriptor of 0 means no alpha bits and the bottom row first, the order a DIB has already.
    EXPECT_EQ(bytes[17], 0);
    // Rows without padding, the bottom row first.
    EXPECT_EQ(0, std::memcmp(&bytes[18], DibRow(source.GetHeader(), 0), 9));
}

TEST(TgaFileTest, ReportsAFailedWrite)
{
    COwnedDib source(MakePatternDib(64, 64, 24));
    // The device opens normally but refuses data for lack of space. As stdio buffers its output,
    // the error may show only when the buffer is flushed, and the writer has to report that too.
    CUniqueFile full(std::fopen("/dev/full", "wb"));
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(WriteTgaFile(source.GetHeader(), full.get()));
}

} // namespace
