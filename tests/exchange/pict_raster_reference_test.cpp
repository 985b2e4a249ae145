// Raster PICT pictures decode pixel for pixel as an independent decoder does: pictures written
// by netpbm's ppmtopict (indexed PackBits pixel maps) and by ImageMagick (direct 32-bit pixel
// maps) from known pixels, and the shared corpus's pictures that hold one pixel image, read by
// ImageMagick. Both tools come from scripts/deps; without them the tests fail.

#include "exchange/pict_importer.h"
#include "figures/picture_figure.h"
#include "platform/gdi/bitmap.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Pixels as 0xRRGGBB, rows from the top.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;
    int bitsPerPixel = 0; // of the picture's pixel map, for ours
    bool colorTable = false;
};

/// A binary PPM (P6, maxval 255) read into pixels; empty when it is none.
RgbPicture ReadPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || width <= 0 || height <= 0)
        return {};
    RgbPicture picture{width, height, {}, 24, false};
    std::vector<char> bytes(static_cast<std::size_t>(width) * height * 3);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return {};
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        picture.pixels.push_back(static_cast<unsigned char>(bytes[i]) << 16 |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                 static_cast<unsigned char>(bytes[i + 2]));
    return picture;
}

void WritePpm(const fs::path& path, const RgbPicture& picture)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const unsigned pixel : picture.pixels)
        out << static_cast<char>(pixel >> 16) << static_cast<char>((pixel >> 8) & 0xFF)
            << static_cast<char>(pixel & 0xFF);
}

/// A picture of at most 216 colours (six levels a channel) with runs of equal pixels and single
/// ones, so that packed rows hold both kinds of run.
RgbPicture Pattern(int width, int height)
{
    RgbPicture picture{width, height, {}, 24, false};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned r = static_cast<unsigned>((x / 5) % 6) * 51;
            const unsigned g = static_cast<unsigned>(y % 6) * 51;
            const unsigned b = x % 7 == 3 ? static_cast<unsigned>((x + y) % 6) * 51 : 0;
            picture.pixels.push_back(r << 16 | g << 8 | b);
        }
    return picture;
}

int RunTool(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str());
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

/// The picture's one pixel image as our reader gives it, through the picture figure that an
/// inserted PICT makes of it; empty unless the picture holds exactly one image.
RgbPicture OursOf(const fs::path& path)
{
    CPictImporter importer(1.0);
    if (importer.Load(path.string()) != 0)
        return {};
    const CVectorBitmap* found = nullptr;
    for (const auto& item : importer.GetItems())
        if (item->m_kind == VectorItemKind::Bitmap) {
            if (found != nullptr)
                return {};
            found = static_cast<const CVectorBitmap*>(item.get());
        }
    if (found == nullptr)
        return {};
    CPixelMapItem pixelMap;
    pixelMap.right = found->m_width;
    pixelMap.bottom = found->m_height;
    pixelMap.rows = found->m_pBits;
    pixelMap.colorTable = found->m_pColorTable;
    pixelMap.bytesPerRow = found->m_rowBytes;
    pixelMap.width = found->m_width;
    pixelMap.height = found->m_height;
    pixelMap.bitsPerPixel = found->m_bitsPerPixel;
    CPictureFigure figure;
    try {
        figure.SetFromPixelMap(pixelMap);
    } catch (int) {
        return {};
    }
    if (!figure.GetBitmap())
        return {};
    BITMAP info{};
    CBitmap::FromHandle(figure.GetBitmap())->GetBitmap(&info);
    RgbPicture picture{info.bmWidth, info.bmHeight, {}, found->m_bitsPerPixel,
                       !found->m_pColorTable.empty()};
    std::vector<DWORD> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
    GetBitmapBits(figure.GetBitmap(), static_cast<LONG>(pixels.size() * 4), pixels.data());
    for (const DWORD pixel : pixels)
        picture.pixels.push_back(pixel & 0xFFFFFF);
    return picture;
}

/// ImageMagick's decoding of the picture.
RgbPicture ReferenceOf(const fs::path& path, const fs::path& folder)
{
    const fs::path out = folder / "reference.ppm";
    fs::remove(out);
    if (RunTool("/usr/bin/convert " + Quoted(path) + " -depth 8 ppm:" + Quoted(out)) != 0)
        return {};
    return ReadPpm(out);
}

/// How closely two decodings of a picture's file agree.
struct Agreement {
    int lowBits = 0; // channel bits that may differ: 5-bit channels widened in another way
    int slack = 0;   // channel steps that may differ: 16-bit table colours narrowed otherwise
};

/// The first differing pixel, to say where two decodings part.
::testing::AssertionResult SamePixels(const RgbPicture& ours, const RgbPicture& expected,
                                      Agreement agreement = {})
{
    if (ours.width != expected.width || ours.height != expected.height)
        return ::testing::AssertionFailure() << "ours " << ours.width << " x " << ours.height
                                             << ", expected " << expected.width << " x "
                                             << expected.height;
    const auto differs = [&](unsigned a, unsigned b) {
        for (const int shift : {0, 8, 16}) {
            const int x = static_cast<int>((a >> shift) & 0xFF) >> agreement.lowBits;
            const int y = static_cast<int>((b >> shift) & 0xFF) >> agreement.lowBits;
            if (std::abs(x - y) > agreement.slack)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < ours.pixels.size(); ++i)
        if (differs(ours.pixels[i], expected.pixels[i])) {
            char text[160];
            std::snprintf(text, sizeof text, "pixel (%zu, %zu): ours %06X, expected %06X",
                          i % ours.width, i / ours.width, ours.pixels[i], expected.pixels[i]);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

TEST(PictRasterReferenceTest, PicturesWrittenByNetpbmAndImageMagickDecodeToTheirPixels)
{
    CScratchFolder scratch;
    const fs::path folder(scratch.GetPath());
    struct Case {
        const char* name;
        int width;
        int height;
        bool netpbm; // ppmtopict writes pictures 8 pixels wide or more
    };
    // 37 wide: rows packed with one-byte counts; 300: rows over 250 bytes, packed with two-byte
    // counts; 8: the narrowest packed 8-bit rows; 3: 32-bit rows of 12 bytes. (ImageMagick
    // does not read back the unpacked 32-bit rows it writes for a picture 1 pixel wide.)
    const Case cases[] = {{"runs", 37, 23, true},
                          {"wide", 300, 5, true},
                          {"eight", 8, 4, true},
                          {"narrow", 3, 4, false}};
    int compared = 0;
    for (const Case& entry : cases) {
        const RgbPicture source = Pattern(entry.width, entry.height);
        const fs::path ppm = folder / (std::string(entry.name) + ".ppm");
        WritePpm(ppm, source);
        std::vector<fs::path> picts;
        if (entry.netpbm) {
            picts.push_back(folder / (std::string(entry.name) + "-netpbm.pict"));
            ASSERT_EQ(RunTool("ppmtopict " + Quoted(ppm) + " > " + Quoted(picts.back())), 0)
                << "ppmtopict (netpbm, scripts/deps) is needed";
        }
        picts.push_back(folder / (std::string(entry.name) + "-magick.pict"));
        ASSERT_EQ(RunTool("/usr/bin/convert " + Quoted(ppm) + " PICT:" + Quoted(picts.back())), 0)
            << "convert (ImageMagick, scripts/deps) is needed";
        for (const fs::path& pict : picts) {
            SCOPED_TRACE(pict.filename().string());
            const RgbPicture reference = ReferenceOf(pict, folder);
            ASSERT_EQ(reference.width, entry.width) << "ImageMagick read no picture";
            EXPECT_TRUE(SamePixels(reference, source)) << "ImageMagick's own decoding";
            EXPECT_TRUE(SamePixels(OursOf(pict), reference));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 7);
}

TEST(PictRasterReferenceTest, CorpusPicturesOfOneImageDecodeAsImageMagickDecodesThem)
{
    CScratchFolder scratch;
    const fs::path folder(scratch.GetPath());
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    const fs::path corpus = fs::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / "pict";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!entry.is_regular_file() || (extension != ".pict" && extension != ".pct"))
            continue;
        const RgbPicture ours = OursOf(entry.path());
        if (ours.pixels.empty())
            continue; // no picture of one image
        const RgbPicture reference = ReferenceOf(entry.path(), folder);
        // ImageMagick draws the pixel image on a canvas of the picture's frame: only pictures
        // whose image fills the frame compare.
        if (reference.width != ours.width || reference.height != ours.height)
            continue;
        // ImageMagick fills a version 1 picture's BitMap (DiskMode SCSI.PICT) with black alone.
        const bool uniform = std::all_of(reference.pixels.begin(), reference.pixels.end(),
                                         [&](unsigned p) { return p == reference.pixels[0]; });
        if (uniform && ours.bitsPerPixel == 1)
            continue;
        SCOPED_TRACE(entry.path().string());
        // 5-bit channels: ours widen them by repeating their top bits (31 is 255), ImageMagick
        // by shifting (31 is 248); table colours of 16 bits: ours keep the high byte,
        // ImageMagick rounds.
        const Agreement agreement{ours.bitsPerPixel == 16 ? 3 : 0, ours.colorTable ? 1 : 0};
        EXPECT_TRUE(SamePixels(ours, reference, agreement));
        ++compared;
        std::printf("compared %d-bit %s\n", ours.bitsPerPixel, entry.path().filename().c_str());
    }
    EXPECT_GE(compared, 8);
}

} // namespace
