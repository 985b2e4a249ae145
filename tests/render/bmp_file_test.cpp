/*
 * Checks the reading and writing of .bmp files on small files built byte by byte, whose pixels are
 * worked out by hand. A BmpRecipe holds what a file claims and MakeBmp turns it into bytes; these
 * go through a stream into ReadDibStream, which gives a packed DIB, or into CBmpFileReader, which
 * gives an RGB buffer and a status text. The claims are kept apart from the actual table and
 * pixels, so a recipe can promise more than its file holds. Further tests compare sample files
 * with PNG pictures of the same name, or write a DIB and read it back.
 */
#include "raster_test_support.h"
#include "render/bmp_file_reader.h"
#include "render/dib_file.h"
#include "render/image_impl_bmp.h"
#include "render/packed_dib.h"
#include "render/raster_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// BMP fields are little-endian, so the low byte goes first: 0x0136 becomes 36 01.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// The defaults claim a 2 × 2 picture of 24 bits but hold no pixel bytes, so a test that expects a
// picture must fill in pixels. Nothing makes the fields agree with each other.
struct BmpRecipe {
    std::int32_t width = 2;
    std::int32_t height = 2;
    int bits = 24;
    std::uint32_t compression = BI_RGB;
    // Written to the header as it is, not counted from the table; 0 stands for the full table of
    // the depth, such as 2 entries at 1 bit.
    std::uint32_t colorsUsed = 0;
    std::vector<RGBQUAD> table;
    // The rows as stored in the file, with each row's padding to four bytes already included.
    std::vector<std::uint8_t> pixels;
    std::int64_t dataOffset = -1; // -1: just after the table
};

/// A .bmp file with a 40-byte header.
std::vector<std::uint8_t> MakeBmp(const BmpRecipe& recipe)
{
    std::vector<std::uint8_t> out = {'B', 'M'};
    // The 14-byte file header and the 40-byte info header make 54 bytes; a table of 3 colours
    // moves the pixels to 54 + 12 = 66.
    const auto offset = static_cast<std::uint32_t>(
        recipe.dataOffset >= 0 ? recipe.dataOffset
                               : 54 + 4 * static_cast<std::int64_t>(recipe.table.size()));
    PutU32(out, static_cast<std::uint32_t>(offset + recipe.pixels.size()));
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, 40);
    // The cast keeps the bits of a negative number, so a height of -2 is stored as 0xFFFFFFFE and
    // reads back as -2.
    PutU32(out, static_cast<std::uint32_t>(recipe.width));
    PutU32(out, static_cast<std::uint32_t>(recipe.height));
    PutU16(out, 1);
    PutU16(out, static_cast<std::uint32_t>(recipe.bits));
    PutU32(out, recipe.compression);
    PutU32(out, static_cast<std::uint32_t>(recipe.pixels.size()));
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, recipe.colorsUsed);
    PutU32(out, 0);
    for (const RGBQUAD& entry : recipe.table)
        out.insert(out.end(), {entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 0});
    // Fills the gap up to a data offset beyond the table with zeros. The maximum keeps a smaller
    // offset from cutting off the headers or the table.
    out.resize(std::max<std::size_t>(out.size(), offset), 0);
    out.insert(out.end(), recipe.pixels.begin(), recipe.pixels.end());
    return out;
}

HGLOBAL ReadBmpBytes(const std::vector<std::uint8_t>& bytes)
{
    CUniqueFile file = FileWithBytes(bytes);
    return ReadDibStream(file.get());
}

TEST(DibFileTest, CorpusFilesMatchThePngSuite)
{
    const auto files = ListCorpusFiles("bmp", {".bmp"});
    if (files.empty())
        GTEST_SKIP() << "no BMP corpus";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        COwnedDib dib(ReadDibFile(path));
        ASSERT_TRUE(dib);
        // The reference has the same stem in the png folder; a file without one is still required
        // to load, but its colours are not compared.
        const std::string png = "png/" + std::filesystem::path(path).stem().string() + ".png";
        const auto reference = ReadRawPng(CorpusPath(png));
        if (!reference)
            continue;
        // A difference of one step per colour is let through, as depths below 8 bits per colour
        // can be widened with different rounding.
        EXPECT_LE(MaxColorDifference(PictureFromDib(dib.GetHeader()), *reference, true), 1);
    }
}

TEST(DibFileTest, ReadsEveryDepthAndLayout)
{
    // A 2 × 2 picture, bottom row first in the file unless the height is negative.
    BmpRecipe eight;
    eight.bits = 8;
    // RGBQUAD lists blue first, so these entries are red, green and blue.
    eight.table = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    eight.colorsUsed = 3;
    // Two index bytes and two of padding per row: red and green in the first row, blue and red in
    // the second.
    eight.pixels = {0, 1, 0, 0, 2, 0, 0, 0};
    BmpRecipe topDown = eight;
    topDown.height = -2;
    BmpRecipe sixteen;
    sixteen.bits = 16;
    // 5-5-5 pixels with the low byte first: 0x7C00 red, 0x03E0 green, then 0x001F blue and 0x7FFF
    // white. A full 5-bit colour is expected as 31 · 8 = 248.
    sixteen.pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
    BmpRecipe offset = eight;
    offset.dataOffset = 200; // rows after a gap, where the file header says
    struct Case {
        const char* what;
        BmpRecipe recipe;
        std::array<std::uint8_t, 3> bottomLeft; // red, green, blue
        std::array<std::uint8_t, 3> topLeft;
    };
    const Case cases[] = {
        {"8 bits", eight, {255, 0, 0}, {0, 0, 255}},
        {"top-down", topDown, {0, 0, 255}, {255, 0, 0}},
        {"16 bits", sixteen, {248, 0, 0}, {0, 0, 248}},
        {"data offset", offset, {255, 0, 0}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COwnedDib dib(ReadBmpBytes(MakeBmp(c.recipe)));
        ASSERT_TRUE(dib);
        const CTestPicture picture = PictureFromDib(dib.GetHeader());
        // At counts y from the top, so (0, 1) is the bottom left pixel of the 2 × 2 picture.
        EXPECT_EQ(picture.At(0, 1)[0], c.bottomLeft[0]);
        EXPECT_EQ(picture.At(0, 1)[2], c.bottomLeft[2]);
        EXPECT_EQ(picture.At(0, 0)[0], c.topLeft[0]);
        EXPECT_EQ(picture.At(0, 0)[2], c.topLeft[2]);
    }
}

TEST(DibFileTest, DecodesRunLengthData)
{
    BmpRecipe rle;
    rle.width = 5;
    rle.height = 2;
    rle.bits = 8;
    rle.compression = BI_RLE8;
    rle.table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    rle.colorsUsed = 2;
    // Bottom row: a run of 2 whites, then 3 absolute pixels padded to a word; end of line; top
    // row: a run of 200 (cut at the row end); end of bitmap.
    rle.pixels = {2, 1, 0, 3, 0, 1, 0, 0, 0, 0, 200, 1, 0, 1};
    COwnedDib dib(ReadBmpBytes(MakeBmp(rle)));
    ASSERT_TRUE(dib);
    // DibRow counts from the bottom, so row 0 is the first one in the run-length data.
    const BYTE* bottom = DibRow(dib.GetHeader(), 0);
    EXPECT_EQ((std::vector<BYTE>(bottom, bottom + 5)), (std::vector<BYTE>{1, 1, 0, 1, 0}));
    const BYTE* top = DibRow(dib.GetHeader(), 1);
    EXPECT_EQ((std::vector<BYTE>(top, top + 5)), (std::vector<BYTE>{1, 1, 1, 1, 1}));

    BmpRecipe rle4 = rle;
    rle4.bits = 4;
    rle4.compression = BI_RLE4;
    // A 4-bit run alternates the two nibbles of its byte: five pixels of 0x10 are 1 0 1 0 1.
    rle4.pixels = {5, 0x10, 0, 1};
    COwnedDib four(ReadBmpBytes(MakeBmp(rle4)));
    ASSERT_TRUE(four);
    EXPECT_EQ(DibRow(four.GetHeader(), 0)[0], 0x10);
    // The fifth pixel is the high nibble of the third byte; the low nibble lies past the width and
    // is masked out.
    EXPECT_EQ(DibRow(four.GetHeader(), 0)[2] & 0xF0, 0x10);
}

TEST(DibFileTest, RefusesFilesThatOverstateTheirContents)
{
    BmpRecipe shortRows;
    shortRows.width = 100;
    shortRows.height = 100;
    // One row of 100 · 3 = 300 bytes, where the header claims a hundred of them.
    shortRows.pixels.assign(300, 0);
    BmpRecipe hugeTable;
    hugeTable.bits = 8;
    // Times 4 bytes per entry this is 2^32, which becomes 0 in 32-bit arithmetic and would then
    // look like a table that fits.
    hugeTable.colorsUsed = 0x40000000;
    BmpRecipe badBits;
    badBits.bits = 7;
    BmpRecipe huge;
    huge.width = 0x7FFFFFFF;
    huge.height = 0x7FFFFFFF;
    BmpRecipe zero;
    zero.width = 0;
    BmpRecipe jpeg;
    jpeg.compression = 4;
    BmpRecipe rleTopDown;
    rleTopDown.bits = 8;
    rleTopDown.compression = BI_RLE8;
    // Run-length data is defined for bottom-up pictures, so a negative height cannot go with it.
    rleTopDown.height = -2;
    rleTopDown.pixels = {0, 1};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", {'B', 'M'}},
        {"rows cut short", MakeBmp(shortRows)},
        {"colour count beyond the file", MakeBmp(hugeTable)},
        {"7 bits", MakeBmp(badBits)},
        {"2^62 pixels", MakeBmp(huge)},
        {"zero width", MakeBmp(zero)},
        {"JPEG inside", MakeBmp(jpeg)},
        {"top-down run-length", MakeBmp(rleTopDown)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadBmpBytes(c.bytes), 0u);
    }
}

TEST(DibFileTest, WritesRowsAfterHeaderAndTable)
{
    COwnedDib dib(CreatePackedDib(10, 10, 24));
    CUniqueFile file(std::tmpfile());
    ASSERT_TRUE(WriteDibStream(dib.GetHeader(), file.get()));
    const auto bytes = FileContents(file.get());
    ASSERT_EQ(bytes.size(), 54u + 32u * 10u); // rows of 30 bytes padded to 32
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[0], 'B');
    // The file size field, 374 or 0x0176, is stored as 76 01; its two upper bytes are zero.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 54 + 320);
}

TEST(DibFileTest, DibsRoundTripAtEveryDepth)
{
    // At 11 pixels the rows need padding at every depth but 32 bits, for example 33 bytes padded
    // to 36 at 24 bits, so a wrong stride would show.
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        COwnedDib source(MakePatternDib(11, 5, bits));
        CUniqueFile file(std::tmpfile());
        ASSERT_TRUE(WriteDibStream(source.GetHeader(), file.get()));
        // Writing leaves the position at the end of the file, and C requires a repositioning
        // between writing and reading the same stream.
        std::rewind(file.get());
        COwnedDib copy(ReadDibStream(file.get()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy.GetHeader()->biBitCount, bits);
        EXPECT_EQ(0, std::memcmp(DibBits(copy.GetHeader()), DibBits(source.GetHeader()),
                                 DibStride(source.GetHeader()) * 5));
    }
}

TEST(BmpFileReaderTest, ReadsRgbBuffersTopRowFirst)
{
    BmpRecipe one;
    one.width = 3;
    one.height = 2;
    one.bits = 1;
    one.table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // The first row is the bottom one: 0x80 sets its first pixel, and 0x20 sets the third pixel of
    // the top row.
    one.pixels = {0x80, 0, 0, 0, 0x20, 0, 0, 0}; // 1-bit rows of one byte padded to four
    CUniqueFile file = FileWithBytes(MakeBmp(one));
    CBmpFileReader reader;
    UINT width = 0;
    UINT height = 0;
    const auto rgb = reader.LoadBmpStream(file.get(), width, height);
    EXPECT_EQ(reader.GetStatus(), "OK");
    // 3 · 2 pixels of 3 bytes each, with no padding between the rows; the second row starts at
    // byte 9.
    ASSERT_EQ(rgb.size(), 18u);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(rgb[0 * 3 + 6], 255); // top row, third pixel
    EXPECT_EQ(rgb[9], 255);         // bottom row, first pixel
    EXPECT_EQ(rgb[12], 0);
}

TEST(BmpFileReaderTest, SaysWhyAFileIsRefused)
{
    BmpRecipe rle;
    rle.bits = 8;
    rle.compression = BI_RLE8;
    BmpRecipe shortRows;
    shortRows.pixels = {1, 2, 3};
    BmpRecipe badTable;
    badTable.bits = 8;
    // An 8-bit picture can address 256 colours at most.
    badTable.colorsUsed = 300;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* status;
    };
    // The texts are compared exactly: a header that ends early gives "Read Error!" and rows that
    // end early give "Read Error" without the mark.
    const Case cases[] = {
        {"not BMP", {'G', 'I', 'F'}, "Not a valid BMP File"},
        {"compressed", MakeBmp(rle), "This is a compressed file."},
        {"rows cut short", MakeBmp(shortRows), "Read Error"},
        {"header cut short", {'B', 'M', 1, 2, 3}, "Read Error!"},
        {"too many colours", MakeBmp(badTable), "Corrupt palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUniqueFile file = FileWithBytes(c.bytes);
        // A new reader for each case, so that no status can remain from the case before.
        CBmpFileReader reader;
        UINT width = 0;
        UINT height = 0;
        EXPECT_TRUE(reader.LoadBmpStream(file.get(), width, height).empty());
        EXPECT_EQ(reader.GetStatus(), c.status);
    }
    CBmpFileReader reader;
    UINT width = 0;
    UINT height = 0;
    EXPECT_TRUE(reader.LoadBmp("/nonexistent/picture.bmp", width, height).empty());
    EXPECT_EQ(reader.GetStatus(), "Can't open file for reading :\n/nonexistent/picture.bmp");
}

} // namespace
