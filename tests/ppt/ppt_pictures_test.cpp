/*
 * Checks how the PowerPoint importer turns the blips of a presentation's picture store into
 * bitmaps, palettes and metafiles. The helpers build blip records byte by byte, and a fixture
 * writes them into a compound file in the temporary folder, imports it and keeps the importer
 * open. Each test then asks the importer for a picture by its number and looks at what the figure
 * received. Broken, truncated and mismatched blips go through the same path and must leave the
 * figure empty. The fixture's own checks also require that the import itself succeeds for each of
 * these inputs.
 */
#include "document/schemat_doc.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/gdi/palette.h"
#include "ppt/import/ppt_importer.h"
#include "ppt_fixture.h"
#include "ppt_test_support.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/temp_file.h"
#include "storage/stream/zlib_codec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace ppt_fixture;

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector and no error,
// so a test should assert that the bytes are there before it builds cases on them.
ByteVec CorpusFile(const std::string& relative)
{
    std::ifstream in(std::string(SCHEMOGRAPH_CORPUS) + "/" + relative, std::ios::binary);
    return ByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Packs the bytes as a zlib stream in memory. The result is copied out only after EndCompression,
// because until then the stream need not hold the end of the packed data.
ByteVec Deflate(const ByteVec& bytes)
{
    CMemoryStream packed(0, 0x10000);
    CZCodec codec(CZCodec::kDefaultBufferSize, CZCodec::kDefaultBufferSize,
                  CZCodec::kDefaultMemoryLevel);
    codec.BeginCompression(6);
    codec.Write(packed, bytes.data(), static_cast<DWORD>(bytes.size()));
    codec.EndCompression();
    const auto* data = static_cast<const std::uint8_t*>(packed.GetData());
    return ByteVec(data, data + packed.GetEndOfData());
}

// The lowest bit of the instance tells how many 16-byte ids precede the data: 0x46A is even and
// gets 16 bytes, 0x46B is odd and gets 32.
ByteVec Uids(std::uint16_t instance)
{
    return ByteVec((instance & 1) != 0 ? 32 : 16, 0x5A);
}

/// A JPEG, PNG or DIB blip: ids, the tag byte, the data.
ByteVec RasterBlip(std::uint16_t type, std::uint16_t instance, const ByteVec& data)
{
    return Record(type, instance, 0, Cat({Uids(instance), ByteVec{0xFF}, data}));
}

/// A metafile blip: ids, the metafile header and the stored bytes.
ByteVec MetafileBlip(std::uint16_t type, std::uint16_t instance, const ByteVec& metafile,
                     bool compress = true, std::optional<std::uint32_t> cbSave = std::nullopt)
{
    // The size fields must describe two different lengths: the first is that of the metafile when
    // unpacked, the last (cbSave) that of the bytes as stored. Passing cbSave makes the header
    // claim a length the record does not have.
    const ByteVec stored = compress ? Deflate(metafile) : metafile;
    ByteVec header = U32s({static_cast<std::uint32_t>(metafile.size()), 0, 0, 1000, 1000, 1000,
                           1000, cbSave.value_or(static_cast<std::uint32_t>(stored.size()))});
    // Compression byte 0 means deflated and 0xFE means stored as it is. With the filter byte after
    // it, the header comes to 8 x 4 + 2 = 34 bytes.
    header.push_back(compress ? 0 : 0xFE);
    header.push_back(0xFE);
    return Record(type, instance, 0, Cat({Uids(instance), header, stored}));
}

/// An 8-bit DIB of 4 x 2 pixels with colours-used 0 (256 entries), entry 0's flags byte 2.
ByteVec Dib8()
{
    // The header is 12 + 4 + 24 = 40 bytes, which puts the colours-used field at offset 32. The
    // pixels are two rows of four bytes, so no row needs padding.
    ByteVec dib = U32s({40, 4, 2});
    Put16(dib, 1);
    Put16(dib, 8);
    dib = Cat({dib, U32s({0, 0, 0, 0, 0, 0})});
    for (int i = 0; i < 256; ++i)
        dib.insert(dib.end(), {static_cast<std::uint8_t>(i), 0x10, 0x20,
                               static_cast<std::uint8_t>(i == 0 ? 2 : 0)});
    dib.insert(dib.end(), 8, 7);
    return dib;
}

// A 24-bit DIB of 3 x 2 pixels, where a row is 3 x 3 = 9 bytes padded to 12. The header says two
// rows whatever is passed, so Dib24(1) is a DIB with half its pixels missing.
ByteVec Dib24(int rows)
{
    ByteVec dib = U32s({40, 3, 2});
    Put16(dib, 1);
    Put16(dib, 24);
    dib = Cat({dib, U32s({0, 0, 0, 0, 0, 0})});
    dib.insert(dib.end(), static_cast<std::size_t>(12 * rows), 0x40);
    return dib;
}

/// A core-header DIB of 1 bit: two three-byte colours.
ByteVec DibCore()
{
    // The core header is 12 bytes with 16-bit width and height. Eight pixels of one bit fill one
    // byte, padded to four, so the two rows take 8 bytes.
    ByteVec dib = U32s({12});
    Put16(dib, 8);
    Put16(dib, 2);
    Put16(dib, 1);
    Put16(dib, 1);
    dib.insert(dib.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF});
    dib.insert(dib.end(), 8, 0xAA);
    return dib;
}

/// A presentation whose picture store lists the blips in the order given.
struct WithPictures {
    // Blips are numbered from 1 in the order given. The store gets one entry for each blip, made
    // from its size alone, and the pictures stream is the blips joined with no gaps, so entries
    // and data must be appended in step.
    explicit WithPictures(const std::vector<ByteVec>& blips)
    {
        ByteVec store;
        ByteVec pictures;
        for (const ByteVec& blip : blips) {
            store = Cat({store, Fbse(static_cast<std::uint32_t>(blip.size()))});
            pictures = Cat({pictures, blip});
        }
        Presentation presentation;
        presentation.slides.push_back(Page{256, 0x80000000u, 0, std::nullopt, true, 2, {}, {}});
        presentation.documentExtra =
            Container(1035, {Container(0xF000, {ContainerOf(0xF001, store)})});
        path = CreateTempName("pptpictures");
        EXPECT_TRUE(WriteCompoundFile(path, presentation.Build(), pictures));
        document.InitNewContents();
        importer = std::make_unique<CPptImporter>(&document, path);
        EXPECT_TRUE(importer->Import());
    }
    ~WithPictures()
    {
        // The importer is let go before the file it was opened on is deleted. It was also given a
        // pointer to the document, which is therefore declared ahead of it and outlives it.
        importer.reset();
        fs::remove(path);
    }

    std::string path;
    CSchematDoc document;
    std::unique_ptr<CPptImporter> importer;
};

// GetPaletteEntries returns the number of entries when it is given no buffer. A figure without a
// palette counts as 0.
UINT PaletteCount(HPALETTE palette)
{
    return palette ? GetPaletteEntries(palette, 0, 0, nullptr) : 0;
}

std::set<std::string> FolderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// The third blip lies at 1000 + 2000 = 3000, which can only be found by adding up the sizes of the
// entries before it. The first two blips are plain filler, so number 1 loads nothing, and neither
// do 0 and 4, which lie outside the list. A null figure must be tolerated.
TEST(PptPicturesTest, PictureNOffsetIsTheSumOfTheEarlierSizes)
{
    ByteVec filler(1000, 0x11);
    const ByteVec blip = RasterBlip(0xF01F, 0x7A8, Dib24(2));
    WithPictures file({filler, ByteVec(2000, 0x22), blip});
    const auto* list = file.importer->GetPictureList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].size, 2000u);
    CPictureFigure third;
    file.importer->ImportPicture(3, &third);
    EXPECT_NE(third.GetBitmap(), HBITMAP{}); // read at 3000
    for (const int number : {0, 1, 4}) {
        CPictureFigure other;
        file.importer->ImportPicture(number, &other);
        EXPECT_EQ(other.GetBitmap(), HBITMAP{}) << number;
    }
    file.importer->ImportPicture(3, nullptr);
}

TEST(PptPicturesTest, RasterDataStartsAfterOneOrTwoIds)
{
    const ByteVec jpeg = CorpusFile("jpeg/rgb.jpg");
    const ByteVec grey = CorpusFile("jpeg/grayscale_16x24_sampling2x2.jpg");
    const ByteVec png = CorpusFile("png/basn2c08.png");
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(png.empty());
    const struct {
        ByteVec blip;
        bool loads;
    } cases[] = {
        {RasterBlip(0xF01D, 0x46A, jpeg), true},   // data at 8 + 16 + 1
        {RasterBlip(0xF01D, 0x46B, jpeg), true},   // data at 8 + 32 + 1
        {RasterBlip(0xF01D, 0x46A, grey), true},   // greyscale with its palette
        {RasterBlip(0xF01E, 0x6E0, png), true},
        {RasterBlip(0xF01E, 0x6E1, png), true},
        {RasterBlip(0xF01D, 0x46A, ByteVec(200, 0x33)), false}, // undecodable
        {RasterBlip(0xF01E, 0x6E0, ByteVec(png.begin(), png.begin() + 40)), false},
        {RasterBlip(0xF01A, 0x542, jpeg), false},  // PICT: nothing
        {RasterBlip(0xF00F, 0x46A, jpeg), false},  // no blip type
    };
    // Run in an empty current folder, to see that nothing is made there.
    const fs::path kept = fs::current_path();
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path here = fs::path(TempFolderName()) / ("ppt_pictures_" + std::to_string(getpid()));
    fs::create_directories(here);
    fs::current_path(here);
    for (const auto& c : cases) {
        WithPictures file({c.blip});
        CPictureFigure picture;
        file.importer->ImportPicture(1, &picture);
        EXPECT_EQ(picture.GetBitmap() != HBITMAP{}, c.loads) << c.blip.size();
        // A picture blip given to a metafile figure loads nothing.
        CMetafileFigure metafile;
        file.importer->ImportPicture(1, &metafile);
        EXPECT_EQ(metafile.GetMetafile(), HENHMETAFILE{});
    }
    // The checks inside the loop are all EXPECTs, which do not leave the test, so a failed case
    // still gets here and the current folder is put back. An ASSERT in the loop would skip this.
    fs::current_path(kept);
    // Decoded from memory: no file was made in the current or the temporary folder.
    EXPECT_TRUE(FolderNames(here).empty());
    fs::remove_all(here);
    for (const char* name : {"~temp.jpg", "~temp.png"})
        EXPECT_FALSE(fs::exists(fs::path(TempFolderName()) / name));
}

TEST(PptPicturesTest, MetafilesInflateIntoMetafileFigures)
{
    const ByteVec emf = CorpusFile("emf/pyemf3/test-drawing1.emf");
    const ByteVec placeable = CorpusFile("wmf/rtf.js/bm1.WMF");
    ASSERT_GT(placeable.size(), 22u);
    // A WMF blip carries the metafile without the 22-byte placeable header that the file on disk
    // starts with, so the header is cut off.
    const ByteVec wmf(placeable.begin() + 22, placeable.end());
    const struct {
        ByteVec blip;
        bool loads;
    } cases[] = {
        {MetafileBlip(0xF01A, 0x3D4, emf), true},
        {MetafileBlip(0xF01A, 0x3D5, emf), true}, // two ids before the header
        {MetafileBlip(0xF01A, 0x3D4, emf, false), true},
        {MetafileBlip(0xF01B, 0x216, wmf), true},
        {MetafileBlip(0xF01A, 0x3D4, ByteVec(300, 0x44)), false},
        {MetafileBlip(0xF01A, 0x3D4, emf, true, 0x7FFFFFFF), false}, // cbSave beyond its record
    };
    for (const auto& c : cases) {
        WithPictures file({c.blip});
        CMetafileFigure metafile;
        file.importer->ImportPicture(1, &metafile);
        EXPECT_EQ(metafile.GetMetafile() != HENHMETAFILE{}, c.loads) << c.blip.size();
        if (c.loads) {
            EXPECT_GT(metafile.Width.GetValue(), 0.0);
            EXPECT_GT(metafile.Height.GetValue(), 0.0);
        }
        // A metafile blip given to a picture figure loads nothing.
        CPictureFigure picture;
        file.importer->ImportPicture(1, &picture);
        EXPECT_EQ(picture.GetBitmap(), HBITMAP{});
    }
}

TEST(PptPicturesTest, DibsKeepTheirColourTableAsAPalette)
{
    // With 2^31 colours of four bytes each, the table size is 2^33, which wraps to 0 in 32 bits. A
    // length check made in that width would let this DIB through.
    ByteVec huge = Dib8();
    huge[32] = 0;
    huge[35] = 0x80; // colours used 2^31
    const ByteVec dib8 = Dib8();
    const struct {
        ByteVec dib;
        bool loads;
        UINT colours;
    } cases[] = {
        {dib8, true, 256},
        {Dib24(2), true, 0},
        {DibCore(), true, 2},
        {Dib24(1), false, 0}, // short of its rows
        {ByteVec(dib8.begin(), dib8.end() - 1), false, 0},
        {huge, false, 0},
        {U32s({64, 4, 4}), false, 0}, // an unknown header size
    };
    for (const auto& c : cases) {
        WithPictures file({RasterBlip(0xF01F, 0x7A8, c.dib)});
        CPictureFigure picture;
        file.importer->ImportPicture(1, &picture);
        EXPECT_EQ(picture.GetBitmap() != HBITMAP{}, c.loads) << c.dib.size();
        EXPECT_EQ(PaletteCount(picture.GetPalette()), c.colours) << c.dib.size();
    }
    // Each palette entry keeps the table entry's fourth byte as its flags.
    WithPictures file({RasterBlip(0xF01F, 0x7A8, dib8)});
    CPictureFigure picture;
    file.importer->ImportPicture(1, &picture);
    PALETTEENTRY entries[2] = {};
    ASSERT_EQ(GetPaletteEntries(picture.GetPalette(), 0, 2, entries), 2u);
    EXPECT_EQ(entries[0].peFlags, 2);
    // The DIB's table stores blue, green, red, while PALETTEENTRY starts with red, so the bytes 0,
    // 0x10, 0x20 of entry 0 must come out with red 0x20 and blue 0.
    EXPECT_EQ(entries[0].peRed, 0x20);
    EXPECT_EQ(entries[0].peBlue, 0);
    EXPECT_EQ(entries[1].peBlue, 1);
    EXPECT_EQ(entries[1].peFlags, 0);
}

