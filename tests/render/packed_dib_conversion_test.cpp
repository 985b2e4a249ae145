/*
 * Checks the conversions between packed DIBs (header, colour table and rows in one global block),
 * device bitmaps, palettes and BMP files. Pattern DIBs are sent through a conversion and back,
 * then compared byte by byte, while hand-made headers and damaged files must be refused with a
 * zero handle or false. The helpers copy a block's content out under a lock, so the comparisons
 * work on plain vectors and structures. Handles are mostly wrapped in owners as soon as they are
 * made; the two blocks allocated by hand are freed at the end of their tests.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/palette.h"
#include "raster_test_support.h"
#include "render/packed_dib.h"
#include "render/packed_dib_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// At 1, 4 and 8 bits the rows hold palette indices, at 24 and 32 bits the colours themselves, so
// loops over this list cover both layouts.
constexpr int kDepths[] = {1, 4, 8, 24, 32};

/// A folder of its own for the files one test writes, removed with the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // There is a current test only while one is running, so a folder must be made inside a
        // test body. The object's address in the name keeps two folders alive at once in one test
        // apart.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Path = std::filesystem::temp_directory_path() /
                 ("schemograph_dib_" + std::string(info->name()) + "_" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(m_Path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_Path); }
    // A copy would name the same folder, and the first of the two to be destroyed would delete it
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

/// The bytes of a global block.
std::vector<std::uint8_t> BlockBytes(HGLOBAL block)
{
    // The bytes are copied while the lock is held, so the vector stays usable after it is
    // released. A lock without a pointer gives an empty vector.
    CGlobalLock lock(block);
    const auto* bytes = static_cast<const std::uint8_t*>(lock.Get());
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + GlobalSize(block))
                 : std::vector<std::uint8_t>();
}

/// The bytes after the header: colour table and rows.
std::vector<std::uint8_t> BodyBytes(HGLOBAL block)
{
    std::vector<std::uint8_t> bytes = BlockBytes(block);
    // The block must hold at least a full header; with a shorter one the erase would run past the
    // vector's end.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kDibHeaderSize));
    return bytes;
}

BITMAPINFOHEADER HeaderOf(HGLOBAL block)
{
    // Returns a copy, because a pointer into the block should not be used once the lock has ended.
    // The block must be valid and at least one header long.
    CGlobalLock lock(block);
    BITMAPINFOHEADER header;
    std::memcpy(&header, lock.Get(), sizeof header);
    return header;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode keeps a byte of value 10 from being widened to a line ending on Windows. Opening
    // also empties an existing file, so one path can serve several cases.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/// Owns a bitmap handle.
struct BitmapHandle {
    explicit BitmapHandle(HBITMAP handle) : value(handle) {}
    ~BitmapHandle() { DeleteObject(value); }
    // Copying is barred since both copies would delete the same bitmap.
    BitmapHandle(const BitmapHandle&) = delete;
    BitmapHandle& operator=(const BitmapHandle&) = delete;
    HBITMAP value;
};

TEST(PackedDibConversionTest, RoundTripsThroughDeviceBitmapsAtEveryDepth)
{
    for (const int bits : kDepths) {
        SCOPED_TRACE(bits);
        // The odd width leaves partly filled bytes and padding: at 1 bit, 13 pixels take 2 bytes
        // padded to 4, and at 24 bits 39 bytes padded to 40.
        COwnedDib source(MakePatternDib(13, 7, bits));
        ASSERT_TRUE(source);
        const HGLOBAL sourceBlock = source.GetHandle();
        CPalette palette;
        // Going back to indices needs the source's own colours; with another palette the same
        // picture could get other index bytes. Deeper DIBs leave the palette object unfilled.
        if (bits <= 8) {
            ASSERT_TRUE(CreatePaletteFromDib(source.GetHeader(), palette));
        }

        BitmapHandle bitmap(DibToBitmap(sourceBlock));
        ASSERT_NE(bitmap.value, 0u);
        COwnedDib back(BitmapToDibEx(bitmap.value, bits, palette.m_hObject));
        ASSERT_TRUE(back);
        EXPECT_EQ(GlobalSize(back.GetHandle()), GlobalSize(sourceBlock));
        const BITMAPINFOHEADER header = HeaderOf(back.GetHandle());
        EXPECT_EQ(header.biWidth, 13);
        EXPECT_EQ(header.biHeight, 7);
        EXPECT_EQ(header.biBitCount, bits);
        EXPECT_EQ(header.biSizeImage, DibStride(&header) * 7);
        // The comparison takes in colour table and row padding too, so the unused bytes at row
        // ends must also agree.
        EXPECT_EQ(BodyBytes(back.GetHandle()), BodyBytes(sourceBlock));
    }
}

TEST(PackedDibConversionTest, RoundTripsThroughBmpFilesByteForByte)
{
    ScratchFolder folder;
    for (const int bits : kDepths) {
        SCOPED_TRACE(bits);
        COwnedDib source(MakePatternDib(11, 5, bits));
        const std::string path = folder.File("picture" + std::to_string(bits) + ".bmp");
        ASSERT_TRUE(WriteDibToBmpFile(path, source.GetHandle()));

        const std::vector<std::uint8_t> block = BlockBytes(source.GetHandle());
        const std::vector<std::uint8_t> file = ReadAllBytes(path);
        // The file is the block behind a 14-byte file header, with nothing else added.
        ASSERT_EQ(file.size(), block.size() + 14);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        // The offset is stored low byte first from byte 10. At 8 bits it is 54 + 4 × 256 = 1078,
        // or 0x0436, so byte 10 is 0x36 and byte 11 is 0x04.
        const std::uint32_t offset = file[10] | (file[11] << 8) | (file[12] << 16);
        EXPECT_EQ(offset, 54 + 4 * ColorCountForBits(bits));
        EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + 14));

        HGLOBAL read = 0;
        ASSERT_TRUE(ReadBmpFileToDib(path, read, nullptr));
        COwnedDib readBack(read);
        EXPECT_EQ(GlobalSize(read), block.size());
        EXPECT_EQ(BlockBytes(read), block);
    }
}

TEST(PackedDibConversionTest, TwentyFourBitRowsStartAfterBothHeadersPaddedToFour)
{
    ScratchFolder folder;
    COwnedDib dib(MakePatternDib(10, 10, 24));
    const std::string path = folder.File("ten.bmp");
    ASSERT_TRUE(WriteDibToBmpFile(path, dib.GetHandle()));
    const std::vector<std::uint8_t> file = ReadAllBytes(path);
    // Ten pixels of 3 bytes make 30, padded to 32 per row, so the file has 54 + 320 = 374 bytes.
    ASSERT_EQ(file.size(), 54u + 10 * 32);
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[2] | (file[3] << 8), 54 + 320);
    // At 24 bits no colour table comes between, so the DIB's first stored row begins right at byte
    // 54.
    const BYTE* firstRow = DibRow(dib.GetHeader(), 0);
    EXPECT_TRUE(std::equal(firstRow, firstRow + 30, file.begin() + 54));
    EXPECT_EQ(file[54 + 30], 0); // padding
}

TEST(PackedDibConversionTest, BitmapToDibKeepsTheBitmapsDepthNormalised)
{
    CBitmap colour;
    // Bitmap bits run from the top row down: red and green above, blue and a mixed colour below.
    // The blue pixel is therefore the bottom-left one looked for in row 0.
    const DWORD pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00102030};
    ASSERT_TRUE(colour.CreateBitmap(2, 2, 1, 32, pixels));
    COwnedDib deep(BitmapToDib(colour.m_hObject, 0));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep.GetHeader()->biBitCount, 32);
    // Row 0 of the DIB is the bitmap's bottom row.
    DWORD bottomLeft = 0;
    std::memcpy(&bottomLeft, DibRow(deep.GetHeader(), 0), 4);
    EXPECT_EQ(bottomLeft, 0x000000FFu);

    CBitmap mono;
    // The low byte of a WORD comes first in memory, so 0x0080 puts 0x80 in the row's first byte,
    // whose highest bit is the leftmost pixel.
    const WORD bits[2] = {0x0080, 0x0000}; // top-left pixel white (rows padded to 16 bits)
    ASSERT_TRUE(mono.CreateBitmap(2, 2, 1, 1, bits));
    COwnedDib shallow(BitmapToDib(mono.m_hObject, 0));
    ASSERT_TRUE(shallow);
    EXPECT_EQ(shallow.GetHeader()->biBitCount, 1);
    // 40 bytes of header, 2 colours of 4 bytes, and 2 rows each padded to 4 bytes: 56 in all.
    EXPECT_EQ(GlobalSize(shallow.GetHandle()), 40u + 8 + 8);
    EXPECT_EQ(DibColorEntry(shallow.GetHeader(), 0), (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(DibColorEntry(shallow.GetHeader(), 1), (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(DibRow(shallow.GetHeader(), 1)[0], 0x80); // the top row
    EXPECT_EQ(DibRow(shallow.GetHeader(), 0)[0], 0x00);

    EXPECT_EQ(BitmapToDib(0, 0), 0u);
    // The bitmap is good here, so it is the depth of 7 that must lead to the refusal.
    EXPECT_EQ(BitmapToDibEx(colour.m_hObject, 7, 0), 0u);
}

TEST(PackedDibConversionTest, ColourCountsAndPaletteSizesFollowTheHeader)
{
    struct Case {
        const char* what;
        DWORD size;
        WORD bits;
        DWORD used;
        UINT colors;
        UINT paletteBytes;
    };
    // A nonzero count in the header wins over the depth: 8 bits with 5 used gives 5 colours and 20
    // bytes. With a count of 0 the depth decides, 4 bits giving 16 colours and 64 bytes, while 24
    // bits has no table.
    const Case cases[] = {
        {"1 bit", 40, 1, 0, 2, 8},
        {"4 bits without a count", 40, 4, 0, 16, 64},
        {"8 bits with a count", 40, 8, 5, 5, 20},
        {"24 bits", 40, 24, 0, 0, 0},
        {"24 bits with colours for palettes", 40, 24, 3, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BITMAPINFOHEADER header;
        header.biSize = c.size;
        header.biBitCount = c.bits;
        header.biClrUsed = c.used;
        EXPECT_EQ(DibNumColors(&header), c.colors);
        EXPECT_EQ(PaletteSize(&header), c.paletteBytes);
    }
    // An old core header: 12 bytes, then 16-bit width, height, planes and bit count.
    BITMAPINFOHEADER core; // room to read as a full header
    core.biSize = 12;
    // Stored low byte first, these are width 4, height 4, 1 plane and 8 bits. They go in at offset
    // 4, behind the size of 12 that marks the old form. Its table entries have 3 bytes, not 4, so
    // 256 colours take 768 bytes.
    const std::uint8_t rest[8] = {4, 0, 4, 0, 1, 0, 8, 0};
    std::memcpy(reinterpret_cast<std::uint8_t*>(&core) + 4, rest, sizeof rest);
    EXPECT_EQ(DibNumColors(&core), 256u);
    EXPECT_EQ(PaletteSize(&core), 768u);
    EXPECT_EQ(PaletteSize(nullptr), 0u);
}

TEST(PackedDibConversionTest, PaletteOfADibHoldsItsColours)
{
    COwnedDib dib(MakePatternDib(4, 4, 4));
    CPalette palette;
    ASSERT_TRUE(CreatePaletteFromDib(dib.GetHeader(), palette));
    ASSERT_EQ(palette.GetEntryCount(), 16);
    PALETTEENTRY entry;
    palette.GetPaletteEntries(3, 1, &entry);
    const RGBQUAD colour = DibColorEntry(dib.GetHeader(), 3);
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the fields are matched by name;
    // comparing raw bytes would swap red and blue.
    EXPECT_EQ(entry, (PALETTEENTRY{colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0}));

    COwnedDib deep(MakePatternDib(4, 4, 24));
    CPalette none;
    // With 24 bits and no colour table there is nothing to build a palette from, which is reported
    // as false.
    EXPECT_FALSE(CreatePaletteFromDib(deep.GetHeader(), none));
}

TEST(PackedDibConversionTest, ReadingMakesThePaletteOfSmallDibs)
{
    ScratchFolder folder;
    COwnedDib dib(MakePatternDib(6, 3, 8));
    const std::string path = folder.File("eight.bmp");
    ASSERT_TRUE(WriteDibToBmpFile(path, dib.GetHandle()));
    CPalette palette;
    HGLOBAL read = 0;
    // Passing a palette asks the reader to fill it along with the block; the other reads in these
    // tests pass null and get the block alone.
    ASSERT_TRUE(ReadBmpFileToDib(path, read, &palette));
    COwnedDib owned(read);
    EXPECT_EQ(palette.GetEntryCount(), 256);
}

TEST(PackedDibConversionTest, RefusesFilesThatAreNoBmpOrOverstateTheirContent)
{
    ScratchFolder folder;
    COwnedDib dib(MakePatternDib(8, 8, 8));
    const std::string good = folder.File("good.bmp");
    ASSERT_TRUE(WriteDibToBmpFile(good, dib.GetHandle()));
    const std::vector<std::uint8_t> bytes = ReadAllBytes(good);

    std::vector<std::uint8_t> bare(bytes.begin() + 14, bytes.end()); // a DIB without "BM"
    // The 8 × 8 rows take 64 bytes, so cutting 40 leaves 24 while the header still promises them
    // all.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 40);  // rows missing
    std::vector<std::uint8_t> hugeWidth = bytes;
    // biWidth starts at file byte 18, 14 + 4, and its highest byte is the fourth. The width of 8
    // becomes 0x7F000008, a size whose row length would overflow 32 bits if multiplied unchecked.
    hugeWidth[18 + 3] = 0x7F; // biWidth near 2^31
    // Keeps 100 of the table's 1024 bytes, so the file ends inside the colour table, before the
    // first row.
    std::vector<std::uint8_t> tableBeyondEnd(bytes.begin(), bytes.begin() + 54 + 100);
    std::vector<std::uint8_t> badDepth = bytes;
    // The bit count lies 14 bytes into the DIB header, at file byte 28.
    badDepth[28] = 7;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'B'}},
        {"bare DIB", bare},
        {"rows cut off", cut},
        {"huge width", hugeWidth},
        {"colour table beyond the end", tableBeyondEnd},
        {"bit count 7", badDepth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("bad.bmp");
        WriteBytes(path, c.bytes);
        // Starts from a nonzero value, so the check below proves that a failed read clears the
        // handle; a caller must not be left with one it might free.
        HGLOBAL read = 0xDEAD;
        EXPECT_FALSE(ReadBmpFileToDib(path, read, nullptr));
        EXPECT_EQ(read, 0u);
    }
    HGLOBAL read = 0;
    EXPECT_FALSE(ReadBmpFileToDib(folder.File("missing.bmp"), read, nullptr));
}

TEST(PackedDibConversionTest, ConversionsRefuseBlocksTooSmallForTheirHeader)
{
    EXPECT_EQ(DibToBitmap(0), 0u);
    // A header that claims 100 x 100 pixels in a block of 40 bytes.
    const HGLOBAL small = GlobalAlloc(GMEM_FIXED, kDibHeaderSize);
    {
        // The inner block ends the lock before the conversion is called.
        CGlobalLock lock(small);
        BITMAPINFOHEADER header;
        header.biSize = 40;
        header.biWidth = 100;
        header.biHeight = 100;
        header.biPlanes = 1;
        // The claimed rows need 300 × 100 = 30000 bytes after the header, none of which the block
        // has.
        header.biBitCount = 24;
        std::memcpy(lock.Get(), &header, sizeof header);
    }
    EXPECT_EQ(DibToBitmap(small), 0u);
    ScratchFolder folder;
    EXPECT_FALSE(WriteDibToBmpFile(folder.File("small.bmp"), small));
    EXPECT_FALSE(WriteDibToBmpFile(folder.File("none.bmp"), 0));
    // No owner wraps this block, so the test frees it, after the last call that was given it.
    GlobalFree(small);
}

TEST(PackedDibConversionTest, BitFieldDibsBecomeBitmaps)
{
    // 16 bits, 5-6-5 masks after the header, one row of two pixels: pure red and pure blue.
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED, kDibHeaderSize + 12 + 4);
    {
        CGlobalLock lock(block);
        auto* bytes = static_cast<std::uint8_t*>(lock.Get());
        BITMAPINFOHEADER header;
        header.biSize = 40;
        header.biWidth = 2;
        header.biHeight = 1;
        header.biPlanes = 1;
        header.biBitCount = 16;
        header.biCompression = BI_BITFIELDS;
        std::memcpy(bytes, &header, sizeof header);
        // The masks sit between header and pixels, which moves the row to byte 52, 40 + 12. Red
        // has the top 5 bits, green the middle 6, blue the low 5.
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(bytes + 40, masks, sizeof masks);
        // Low byte first, the pairs read 0xF800 and 0x001F: all red bits, then all blue bits. Two
        // pixels fill 4 bytes, so the row needs no padding.
        const std::uint8_t row[4] = {0x00, 0xF8, 0x1F, 0x00};
        std::memcpy(bytes + 52, row, sizeof row);
    }
    BitmapHandle bitmap(DibToBitmap(block));
    ASSERT_NE(bitmap.value, 0u);
    DWORD pixels[2] = {};
    GetBitmapBits(bitmap.value, sizeof pixels, pixels);
    // The full 5-bit value 31 must come out as 255, not as 31 shifted left by 3, which would give
    // 248.
    EXPECT_EQ(pixels[0], 0x00FF0000u);
    EXPECT_EQ(pixels[1], 0x000000FFu);
    GlobalFree(block);
}

TEST(PackedDibConversionTest, CorpusFilesLoadOrAreRefusedCleanly)
{
    const auto files = ListCorpusFiles("bmp", {".bmp"});
    if (files.empty())
        GTEST_SKIP() << "no BMP corpus";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        HGLOBAL dib = 0;
        // A corpus file may be refused, but then the handle has to stay zero.
        if (!ReadBmpFileToDib(path, dib, nullptr)) {
            EXPECT_EQ(dib, 0u);
            continue;
        }
        COwnedDib owned(dib);
        // An accepted file must give a block of exactly the size its header calls for, and one
        // that also turns into a bitmap of the same width.
        EXPECT_EQ(GlobalSize(dib), DibTotalSize(owned.GetHeader()));
        BitmapHandle bitmap(DibToBitmap(dib));
        BITMAP description{};
        ASSERT_NE(GetObject(bitmap.value, sizeof description, &description), 0);
        EXPECT_EQ(description.bmWidth, owned.GetHeader()->biWidth);
    }
}

} // namespace
