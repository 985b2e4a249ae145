/*
 * Checks the PNG reader and writer, using a corpus of sample files and pictures made in memory.
 * Corpus files are decoded to a packed DIB and compared as plain pixels with a reference decoder,
 * and those tests skip when the corpus is absent. Made pictures are written to a temporary file,
 * which must be rewound before it is read back and compared with its source. Several tests patch
 * or inspect bytes at fixed offsets, which works because a PNG starts with an 8-byte signature and
 * then the header chunk: width at 16, colour type at 25, checksum at 29.
 */
#include "raster_test_support.h"
#include "render/packed_dib.h"
#include "render/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

namespace {

// The caller owns the returned handle. A path that cannot be opened ends as a null file, for which
// the reader gives 0.
HGLOBAL ReadPngPath(const std::string& path)
{
    CUniqueFile file = OpenRasterFile(path, "rb");
    return ReadPngFile(file.get());
}

// Walks the chunks from the end of the signature. Each takes 12 bytes besides its data, so a
// header chunk of 13 bytes leads from 8 to 33.
bool HasChunk(const std::vector<std::uint8_t>& bytes, const char* type)
{
    std::size_t position = 8;
    while (position + 8 <= bytes.size()) {
        const std::uint32_t length =
            (std::uint32_t{bytes[position]} << 24) | (std::uint32_t{bytes[position + 1]} << 16) |
            (std::uint32_t{bytes[position + 2]} << 8) | bytes[position + 3];
        if (std::memcmp(&bytes[position + 4], type, 4) == 0)
            return true;
        // Also keeps the 32-bit sum below from wrapping: a length of 0xFFFFFFF4 plus 12 would be
        // 0, and the walk would stay on the same chunk forever.
        if (length > bytes.size())
            return false;
        position += 12 + length;
    }
    return false;
}

TEST(PngFileTest, SuiteFilesMatchTheReferenceDecoderOrAreRefused)
{
    const auto files = ListCorpusFiles("png", {".png"});
    if (files.empty())
        GTEST_SKIP() << "no PNG corpus";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string name = std::filesystem::path(path).filename().string();
        COwnedDib dib(ReadPngPath(path));
        // The corpus marks its damaged files with a leading x; for them a refusal is the whole
        // test.
        if (name[0] == 'x') {
            EXPECT_FALSE(dib) << "a damaged file was accepted";
            continue;
        }
        ASSERT_TRUE(dib);
        // An interlaced file is compared with its non-interlaced twin, which shows the same
        // picture (the reference decoder mishandles interlaced 16-bit files).
        std::string referencePath = path;
        // The fourth letter tells interlaced from not: basi2c16.png is compared with basn2c16.png.
        // If the twin is missing, the file serves as its own reference.
        if (name.size() > 4 && name[3] == 'i') {
            std::string twin = name;
            twin[3] = 'n';
            if (CorpusExists("png/" + twin))
                referencePath = CorpusPath("png/" + twin);
        }
        const auto reference = ReadReferencePng(referencePath);
        ASSERT_TRUE(reference);
        const CTestPicture picture = PictureFromDib(dib.GetHeader());
        // Both decoders bring the samples to a display gamma of about 2.2; they round apart.
        const int difference = MaxColorDifference(picture, *reference, true);
        // A size mismatch gives a negative difference, which the upper bound alone would let
        // through.
        EXPECT_GE(difference, 0) << "size differs";
        EXPECT_LE(difference, 3);
        // A file with a background colour of its own need not show white behind transparent
        // pixels, so the check below does not apply.
        if (HasChunk(ReadAllBytes(path), "bKGD"))
            continue;
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            if (reference->pixels[i][3] != 0)
                continue;
            EXPECT_EQ(picture.pixels[i][0], 255) << "transparent pixel not on white";
            EXPECT_EQ(picture.pixels[i][2], 255) << "transparent pixel not on white";
            // The first fully transparent pixel is enough; going on would repeat one fault for
            // every such pixel.
            break;
        }
    }
}

} // namespace

namespace {

struct DepthCase {
    const char* file;
    int bits;
};

// One bit per pixel is kept, 2 and 4 bits widen to 8, and 16-bit samples as well as pictures with
// alpha end as 24-bit colour.
TEST(PngFileTest, DepthsOfTheDibFollowTheFile)
{
    const DepthCase cases[] = {
        {"basn2c16.png", 24}, {"basn3p02.png", 8}, {"basn0g01.png", 1},
        {"basn0g04.png", 8},  {"basn3p01.png", 1}, {"basn6a08.png", 24},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.file);
        if (!CorpusExists(std::string("png/") + c.file))
            GTEST_SKIP() << "no PNG corpus";
        COwnedDib dib(ReadPngPath(CorpusPath(std::string("png/") + c.file)));
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib.GetHeader()->biBitCount, c.bits);
    }
    COwnedDib grey(ReadPngPath(CorpusPath("png/basn0g01.png")));
    ASSERT_TRUE(grey);
    // In a 1-bit greyscale PNG 0 is black, so the table must run from black to white or the
    // picture would come out inverted.
    EXPECT_EQ(DibColorTable(grey.GetHeader())[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(DibColorTable(grey.GetHeader())[1], (RGBQUAD{255, 255, 255, 0}));
}

TEST(PngFileTest, RefusesWhatIsNotAWholePng)
{
    const std::vector<std::uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    CUniqueFile file = FileWithBytes(notPng);
    EXPECT_EQ(ReadPngFile(file.get()), 0u);
    EXPECT_EQ(ReadPngFile(nullptr), 0u);

    if (!CorpusExists("png/basn2c08.png"))
        GTEST_SKIP() << "no PNG corpus";
    auto bytes = ReadAllBytes(CorpusPath("png/basn2c08.png"));
    // The cuts leave the bare signature, a second chunk broken off within its type (40 is 7 bytes
    // past the header chunk's end at 33), half the file, and a file lacking the 12-byte end chunk
    // and one byte before it.
    for (const std::size_t cut :
         {std::size_t{8}, std::size_t{40}, bytes.size() / 2, bytes.size() - 13}) {
        SCOPED_TRACE(cut);
        CUniqueFile shortFile = FileWithBytes(std::span(bytes.data(), cut));
        EXPECT_EQ(ReadPngFile(shortFile.get()), 0u);
    }
}

TEST(PngFileTest, RefusesAPictureBeyondTheSizeLimit)
{
    // A valid header for 65536 × 65536 RGB pixels followed by nothing else.
    if (!CorpusExists("png/basn2c08.png"))
        GTEST_SKIP() << "no PNG corpus";
    auto bytes = ReadAllBytes(CorpusPath("png/basn2c08.png"));
    // 0x00010000 twice, high byte first. The product is 2 to the power of 32, which becomes 0 in
    // 32-bit arithmetic, so a limit check done in 32 bits would miss it.
    const std::uint8_t size[] = {0, 1, 0, 0, 0, 1, 0, 0};
    std::copy(std::begin(size), std::end(size), bytes.begin() + 16);
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12 and is stored right
    // after them, at 29. Left unpatched, it would give the reader another reason to refuse and the
    // size would go untested.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &bytes[12], 17));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    CUniqueFile file = FileWithBytes(bytes);
    EXPECT_EQ(ReadPngFile(file.get()), 0u);
}

std::uint8_t WrittenColorType(const BITMAPINFOHEADER* dib)
{
    CUniqueFile file(std::tmpfile());
    EXPECT_TRUE(WritePngFile(dib, file.get()));
    const auto bytes = FileContents(file.get());
    // 0xFF is no PNG colour type, so a file too short to have one fails the comparison in the
    // caller.
    return bytes.size() > 25 ? bytes[25] : 0xFF;
}

TEST(PngFileTest, DibsRoundTripAtEveryWritableDepth)
{
    for (const int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        // A width of 19 leaves padding in the rows at each depth: 19 bits fill 3 of 4 bytes, and
        // 57 bytes of 24-bit pixels fill up to 60.
        COwnedDib source(MakePatternDib(19, 6, bits));
        source.GetHeader()->biXPelsPerMeter = 3780;
        source.GetHeader()->biYPelsPerMeter = 3780;
        CUniqueFile file(std::tmpfile());
        ASSERT_TRUE(WritePngFile(source.GetHeader(), file.get()));
        std::rewind(file.get());
        COwnedDib copy(ReadPngFile(file.get()));
        ASSERT_TRUE(copy);
        // Colours are compared, not depths, since a 4-bit picture may come back with 8 bits.
        EXPECT_EQ(MaxColorDifference(PictureFromDib(copy.GetHeader()),
                                     PictureFromDib(source.GetHeader()), false),
                  0);
        EXPECT_EQ(copy.GetHeader()->biXPelsPerMeter, 3780);
    }
    for (const int bits : {16, 32}) {
        COwnedDib source(MakePatternDib(4, 4, bits));
        CUniqueFile file(std::tmpfile());
        EXPECT_FALSE(WritePngFile(source.GetHeader(), file.get()));
    }
}

TEST(PngFileTest, OnlyExactGreyRampsAreWrittenAsGreyscale)
{
    constexpr std::uint8_t kGrey = 0;
    constexpr std::uint8_t kPalette = 3;
    COwnedDib ramp(CreatePackedDib(4, 4, 8));
    // Entry i is grey level i, so the pixel indexes can be stored as grey levels unchanged.
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        DibColorTable(ramp.GetHeader())[i] = RGBQUAD{level, level, level, 0};
    }
    EXPECT_EQ(WrittenColorType(ramp.GetHeader()), kGrey);

    // Grey entries out of ramp order would change every pixel if written as grey levels.
    std::swap(DibColorTable(ramp.GetHeader())[0], DibColorTable(ramp.GetHeader())[1]);
    EXPECT_EQ(WrittenColorType(ramp.GetHeader()), kPalette);

    COwnedDib colour(MakePatternDib(4, 4, 8));
    EXPECT_EQ(WrittenColorType(colour.GetHeader()), kPalette);

    // A two-colour picture in white and black is greyscale with inverted bits; in other
    // colours it keeps them in a palette.
    COwnedDib mono(MakePatternDib(9, 3, 1));
    DibColorTable(mono.GetHeader())[0] = RGBQUAD{255, 255, 255, 0};
    DibColorTable(mono.GetHeader())[1] = RGBQUAD{0, 0, 0, 0};
    EXPECT_EQ(WrittenColorType(mono.GetHeader()), kGrey);
    CUniqueFile file(std::tmpfile());
    ASSERT_TRUE(WritePngFile(mono.GetHeader(), file.get()));
    std::rewind(file.get());
    COwnedDib copy(ReadPngFile(file.get()));
    ASSERT_TRUE(copy);
    // The colour type alone would not show whether the bits were inverted on writing; reading the
    // file back does.
    EXPECT_EQ(MaxColorDifference(PictureFromDib(copy.GetHeader()), PictureFromDib(mono.GetHeader()),
                                 false),
              0);
    // RGBQUAD starts with blue, so this pair is blue and black, which greyscale cannot hold.
    DibColorTable(mono.GetHeader())[0] = RGBQUAD{255, 0, 0, 0};
    EXPECT_EQ(WrittenColorType(mono.GetHeader()), kPalette);
}

TEST(PngFileTest, ReportsAFailedWrite)
{
    COwnedDib source(MakePatternDib(300, 300, 24));
    // This device opens like a file but fails writes for lack of space. As stdio buffers its
    // output, the error may first show at a flush.
    CUniqueFile full(std::fopen("/dev/full", "wb"));
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(WritePngFile(source.GetHeader(), full.get()));
}

} // namespace
