/*
 * Checks TIFF reading and writing from both ends. Reading runs over corpus files, compared with
 * PNM references or with each other, and over small files that GreyTiff builds byte by byte;
 * writing is judged by reading the result back, either with ReadTiffFile or through libtiff's
 * tags. A picture goes in as an open file, comes back as a global memory handle held by a
 * COwnedDib, and becomes a CTestPicture for comparison. A file that was just written has to be
 * rewound before it is read. The corpus tests skip themselves when the corpus is absent.
 */
#include "raster_test_support.h"
#include "render/packed_dib.h"
#include "render/tiff_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

// The file closes when this returns, so the handle must stand on its own; the callers pass it
// straight to a COwnedDib and take a null one as a refusal.
HGLOBAL ReadTiffPath(const std::string& path)
{
    CUniqueFile file = OpenRasterFile(path, "rb");
    return ReadTiffFile(file.get());
}

/// A binary PGM, PPM or PBM file as a picture.
std::optional<CTestPicture> ReadPnm(const std::string& path)
{
    const auto bytes = ReadAllBytes(path);
    std::size_t position = 0;
    // Returns the next header word and swallows exactly one whitespace byte after it. That matters
    // after the last header word: position then stands on the first raster byte, even if that byte
    // happens to look like a space or newline.
    auto token = [&]() {
        std::string text;
        while (position < bytes.size()) {
            const char c = static_cast<char>(bytes[position]);
            // A '#' starts a remark that runs to the end of the line. The newline itself is left
            // for the next turn, where it counts as ordinary whitespace and ends a word already
            // begun.
            if (c == '#') {
                while (position < bytes.size() && bytes[position] != '\n')
                    ++position;
                continue;
            }
            ++position;
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!text.empty())
                    return text;
                continue;
            }
            text += c;
        }
        return text;
    };
    const std::string magic = token();
    CTestPicture picture;
    picture.width = std::stoi(token());
    picture.height = std::stoi(token());
    // P4 has no maximum in its header; asking for one would eat into the raster.
    const int maximum = magic == "P4" ? 1 : std::stoi(token());
    if (maximum != 255 && maximum != 1)
        return std::nullopt;
    // P4 rows are padded to whole bytes, so a width of 21 takes (21 + 7) / 8 = 3 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) + 7) / 8;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::array<std::uint8_t, 4> pixel{0, 0, 0, 255};
            if (magic == "P4") {
                const auto byte = bytes[position + static_cast<std::size_t>(y) * rowBytes +
                                        static_cast<std::size_t>(x) / 8];
                // The leftmost pixel is the highest bit, and a set bit is black. For x = 10 the
                // bit sits in byte 1 of the row, shifted down by 7 - 2 = 5.
                const auto level = static_cast<std::uint8_t>((byte >> (7 - x % 8)) & 1 ? 0 : 255);
                pixel = {level, level, level, 255};
            } else if (magic == "P5") {
                const auto level = bytes[position++];
                pixel = {level, level, level, 255};
            } else if (magic == "P6") {
                pixel = {bytes[position], bytes[position + 1], bytes[position + 2], 255};
                position += 3;
            } else {
                return std::nullopt;
            }
            picture.pixels.push_back(pixel);
        }
    }
    return picture;
}

TEST(TiffFileTest, CorpusFilesLoadOrAreRefused)
{
    std::vector<std::string> files;
    for (const char* folder : {"tiff", "tiff/seq", "tiff/bigtiff"}) {
        const auto some = ListCorpusFiles(folder, {".tif", ".tiff"});
        files.insert(files.end(), some.begin(), some.end());
    }
    if (files.empty())
        GTEST_SKIP() << "no TIFF corpus";
    // A refused file is no failure by itself, so the count is what keeps a reader that refuses
    // everything from passing.
    int loaded = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        COwnedDib dib(ReadTiffPath(path));
        if (!dib)
            continue;
        ++loaded;
        EXPECT_TRUE(IsPackedDibValid(dib.GetHeader(), GlobalSize(dib.GetHandle())));
    }
    // Every file of 1-, 2-, 4-, 8- or 16-bit integer samples loads; other depths and floating
    // point samples are refused.
    EXPECT_GE(loaded, 80);
}

TEST(TiffFileTest, CorpusFilesMatchTheirReferencePictures)
{
    // The 16-bit files share the references of their 8-bit counterparts. A sample of 0x12FF
    // becomes 0x12 when cut, while 4863 / 257 rounds to 0x13, which is why a difference of one is
    // accepted below.
    const std::pair<const char*, const char*> pairs[] = {
        {"tiff/minisblack-1c-8b.tiff", "tiff/minisblack-1c-8b.pgm"},
        {"tiff/miniswhite-1c-1b.tiff", "tiff/miniswhite-1c-1b.pbm"},
        {"tiff/rgb-3c-8b.tiff", "tiff/rgb-3c-8b.ppm"},
        {"tiff/rgb-3c-16b.tiff", "tiff/rgb-3c-8b.ppm"},
        {"tiff/minisblack-1c-16b.tiff", "tiff/minisblack-1c-8b.pgm"},
    };
    for (const auto& [tiffPath, referencePath] : pairs) {
        SCOPED_TRACE(tiffPath);
        // GTEST_SKIP returns from the test body, so the first absent pair also ends the comparison
        // of the later ones.
        if (!CorpusExists(tiffPath) || !CorpusExists(referencePath))
            GTEST_SKIP() << "no TIFF corpus";
        COwnedDib dib(ReadTiffPath(CorpusPath(tiffPath)));
        ASSERT_TRUE(dib);
        const auto reference = ReadPnm(CorpusPath(referencePath));
        ASSERT_TRUE(reference);
        // 16-bit samples are cut to their high byte, the reference rounds them.
        EXPECT_LE(MaxColorDifference(PictureFromDib(dib.GetHeader()), *reference, false), 1);
    }
}

TEST(TiffFileTest, EncodingsOfTheSamePictureAgree)
{
    // The files of the sequence set end in a checksum of their picture: files with the same
    // channels, depth and checksum hold the same pixels in other encodings and layouts.
    std::map<std::string, std::vector<std::string>> groups;
    for (const std::string& path : ListCorpusFiles("tiff/seq", {".tiff"})) {
        const std::string name = std::filesystem::path(path).stem().string();
        // The key is the text before the third dash plus the text from the last dash on, so
        // a-b-c-d-e becomes a-b-c-e and the layout words between drop out. A name needs at least
        // one dash, since substr throws when its start is npos.
        const auto first = name.find('-');
        const auto second = name.find('-', first + 1);
        const auto third = name.find('-', second + 1);
        const std::string depth = name.substr(0, third);
        groups[depth + name.substr(name.rfind('-'))].push_back(path);
    }
    if (groups.empty())
        GTEST_SKIP() << "no TIFF corpus";
    int compared = 0;
    for (const auto& [key, paths] : groups) {
        // The first file of the group that loads becomes the yardstick for the rest, so a group
        // with a single readable file adds no comparison.
        std::optional<CTestPicture> first;
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            if (path.find("miniswhite") != std::string::npos ||
                path.find("unassoc") != std::string::npos)
                continue; // the same samples, meaning other colours
            COwnedDib dib(ReadTiffPath(path));
            if (!dib)
                continue;
            const CTestPicture picture = PictureFromDib(dib.GetHeader());
            if (!first) {
                first = picture;
                continue;
            }
            EXPECT_EQ(MaxColorDifference(picture, *first, false), 0);
            ++compared;
        }
    }
    // Guards against a run that passes because nearly all files were refused or stood alone in
    // their group.
    EXPECT_GT(compared, 10);
}

/// A little-endian TIFF of 8-bit grey pixels in one uncompressed strip, with the given
/// RowsPerStrip, width and height.
std::vector<std::uint8_t> GreyTiff(std::uint32_t width, std::uint32_t height,
                                   std::uint32_t rowsPerStrip, std::size_t pixelBytes)
{
    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Has to equal the number of entry calls below, because both the directory's own count and
    // dataOffset are taken from it.
    const std::uint16_t entries = 8;
    auto put16 = [&](std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // Writes one 12-byte directory entry holding a single value. Type 3 is a 16-bit value, which
    // sits in the first half of the four-byte field with zero padding behind it.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    // Header, entry count, entries and the closing offset come to 8 + 2 + 96 + 4 = 110, so the
    // pixels start right behind the directory.
    const std::uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
    put16(entries);
    // TIFF wants directory entries in ascending tag order, so a new one has to go in at its place.
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, dataOffset);
    entry(278, 4, rowsPerStrip);
    entry(279, 4, static_cast<std::uint32_t>(pixelBytes));
    // A next-directory offset of zero ends the chain: the file has one picture.
    put32(0);
    // Gives 0, 10, 20 and so on, wrapping past 255. The amount is independent of width and height,
    // which lets a test claim a huge picture with few bytes.
    for (std::size_t i = 0; i < pixelBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 10));
    return bytes;
}

TEST(TiffFileTest, StripsAreReadWhateverRowsPerStripSays)
{
    // RowsPerStrip 0 would never advance through the strips: libtiff refuses the tag, and the
    // reader refuses the file instead of looping. Values beyond the height mean one strip.
    CUniqueFile zero = FileWithBytes(GreyTiff(2, 3, 0, 6));
    EXPECT_EQ(ReadTiffFile(zero.get()), 0u);
    // Exactly the height, more than the height, and the largest value the field can hold.
    for (const std::uint32_t rowsPerStrip : {3u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rowsPerStrip);
        CUniqueFile file = FileWithBytes(GreyTiff(2, 3, rowsPerStrip, 6));
        COwnedDib dib(ReadTiffFile(file.get()));
        ASSERT_TRUE(dib);
        EXPECT_EQ(DibHeight(dib.GetHeader()), 3);
        EXPECT_EQ(DibRow(dib.GetHeader(), 0)[1], 50); // the bottom row holds bytes 4 and 5
    }
}

TEST(TiffFileTest, RefusesSizesBeyondTheLimit)
{
    struct Case {
        const char* what;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Sizes that go wrong in 32-bit arithmetic: 65536 * 65536 wraps to 0, 0xFFFFFFFF + 3 wraps to
    // 2 when a row is rounded up to four bytes, and 0xFFFFFFF0 read as a signed height is -16.
    const Case cases[] = {
        {"2^32 pixels", 65536, 65536},
        {"width near 2^32", 0xFFFFFFFF, 2},
        {"height near 2^32", 3, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUniqueFile file = FileWithBytes(GreyTiff(c.width, c.height, 1, 64));
        EXPECT_EQ(ReadTiffFile(file.get()), 0u);
    }
    // The version is 43 where classic TIFF has 42, and six bytes are shorter than either the
    // classic or the BigTIFF header.
    const std::vector<std::uint8_t> notTiff = {'I', 'I', 43, 0, 0, 0};
    CUniqueFile file = FileWithBytes(notTiff);
    EXPECT_EQ(ReadTiffFile(file.get()), 0u);
}

// The fields must stay 16 bits wide, because TIFFGetField writes through untyped variadic
// pointers. Zero is also the value of PHOTOMETRIC_MINISWHITE, so that photometric alone does not
// show that a file was read.
struct WrittenTags {
    std::uint16_t photometric = 0;
    std::uint16_t compression = 0;
    std::uint16_t bitsPerSample = 0;
};

WrittenTags WriteAndInspect(const BITMAPINFOHEADER* dib)
{
    WrittenTags tags;
    CUniqueFile file(std::tmpfile());
    // An EXPECT, since the ASSERT macros need a function that returns void.
    EXPECT_TRUE(WriteTiffFile(dib, file.get()));
    std::rewind(file.get());
    TIFF* tiff = OpenTiffOnFile(file.get(), "", "r");
    if (!tiff)
        return tags;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bitsPerSample);
    TIFFClose(tiff);
    return tags;
}

TEST(TiffFileTest, DibsRoundTripAtEveryWritableDepth)
{
    // At a width of 21 no depth but 32 fills its rows to a four-byte boundary, so row padding is
    // exercised: 24 bits take 63 bytes, padded to 64. A 32-bit source comes back with 24 bits and
    // the same colours.
    for (const int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        COwnedDib source(MakePatternDib(21, 9, bits));
        CUniqueFile file(std::tmpfile());
        ASSERT_TRUE(WriteTiffFile(source.GetHeader(), file.get()));
        std::rewind(file.get());
        COwnedDib copy(ReadTiffFile(file.get()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy.GetHeader()->biBitCount, bits == 32 ? 24 : bits);
        EXPECT_EQ(MaxColorDifference(PictureFromDib(copy.GetHeader()),
                                     PictureFromDib(source.GetHeader()), false),
                  0);
    }
    COwnedDib sixteen(MakePatternDib(4, 4, 16));
    CUniqueFile file(std::tmpfile());
    EXPECT_FALSE(WriteTiffFile(sixteen.GetHeader(), file.get()));
}

TEST(TiffFileTest, ChoosesPhotometricFromTheColourTable)
{
    COwnedDib ramp(CreatePackedDib(8, 8, 8));
    // The pixels are left alone throughout this test; what changes is the colour table, and one
    // entry off the grey ramp is enough to turn the result into a palette picture.
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        DibColorTable(ramp.GetHeader())[i] = RGBQUAD{level, level, level, 0};
    }
    EXPECT_EQ(WriteAndInspect(ramp.GetHeader()).photometric, PHOTOMETRIC_MINISBLACK);
    DibColorTable(ramp.GetHeader())[7].rgbRed = 200;
    EXPECT_EQ(WriteAndInspect(ramp.GetHeader()).photometric, PHOTOMETRIC_PALETTE);

    COwnedDib mono(CreatePackedDib(40, 8, 1));
    DibColorTable(mono.GetHeader())[0] = RGBQUAD{255, 255, 255, 0};
    const WrittenTags whiteIsZero = WriteAndInspect(mono.GetHeader());
    EXPECT_EQ(whiteIsZero.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(whiteIsZero.compression, COMPRESSION_CCITTFAX4);
    DibColorTable(mono.GetHeader())[0] = RGBQUAD{0, 0, 0, 0};
    DibColorTable(mono.GetHeader())[1] = RGBQUAD{255, 255, 255, 0};
    EXPECT_EQ(WriteAndInspect(mono.GetHeader()).photometric, PHOTOMETRIC_MINISBLACK);

    COwnedDib colour(MakePatternDib(8, 8, 24));
    const WrittenTags rgb = WriteAndInspect(colour.GetHeader());
    EXPECT_EQ(rgb.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(rgb.compression, COMPRESSION_PACKBITS);
    EXPECT_EQ(rgb.bitsPerSample, 8);
}

TEST(TiffFileTest, ReportsAFailedWrite)
{
    // The pixels come to 270,000 bytes before compression. stdio may accept data into its buffer
    // and fail as late as the flush, and such a failure has to reach the return value too.
    COwnedDib source(MakePatternDib(300, 300, 24));
    CUniqueFile full(std::fopen("/dev/full", "wb"));
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(WriteTiffFile(source.GetHeader(), full.get()));
}

} // namespace
