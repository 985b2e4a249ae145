/*
 * Supplies the raster tests with input files and with pictures they can compare. Paths lead either
 * into a corpus, which may be absent, or into the test data folder, and byte arrays become
 * temporary files that the readers under test can open. Packed DIBs and PNG files are both turned
 * into CTestPicture, with rows from the top and four bytes a pixel, so that MaxColorDifference can
 * compare them index by index. MakePatternDib goes the other way and builds DIBs whose pixels
 * PictureFromDib can read back.
 */
#include "raster_test_support.h"
#include "support/test_paths.h"

#include "render/packed_dib.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string CorpusPath(const std::string& relative)
{
    // The environment may point elsewhere, for checkouts that do not sit beside the corpus.
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    // A variable that is set but empty counts as unset; otherwise the path would begin at the file
    // system's root.
    return std::string(root && *root ? root : SCHEMOGRAPH_CORPUS) + "/" + relative;
}

std::string TestDataPath(const std::string& relative)
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/" + relative;
}

bool CorpusExists(const std::string& relative)
{
    return std::filesystem::exists(CorpusPath(relative));
}

std::vector<std::string> ListCorpusFiles(const std::string& folder,
                                         const std::vector<std::string>& extensions)
{
    std::vector<std::string> files;
    const std::filesystem::path root = CorpusPath(folder);
    // A missing folder gives an empty list instead of the exception directory_iterator would
    // throw, so a test can skip itself when there is no corpus.
    if (!std::filesystem::is_directory(root))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string extension = entry.path().extension().string();
        // Lower-casing lets a file ending in .TGA match ".tga". The lambda takes unsigned char
        // because tolower is undefined for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            files.push_back(entry.path().string());
    }
    // directory_iterator promises no order, so sorting keeps runs and their failure messages
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> ReadAllBytes(const std::string& path)
{
    // A file that cannot be opened yields an empty vector, the same result as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

CUniqueFile FileWithBytes(std::span<const std::uint8_t> bytes)
{
    // The result is null when no temporary file can be created; an empty span still gives a valid,
    // empty file.
    CUniqueFile file(std::tmpfile());
    if (file && !bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Besides moving to the start, the rewind is what allows reading after writing on the same
    // stream.
    if (file)
        std::rewind(file.get());
    return file;
}

std::vector<std::uint8_t> FileContents(std::FILE* file)
{
    std::vector<std::uint8_t> bytes;
    // Works on a file that has just been written: pending output is flushed and the position reset
    // before the first read. The second rewind leaves the file ready to be read again from its
    // start.
    std::fflush(file);
    std::rewind(file);
    std::uint8_t buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    std::rewind(file);
    return bytes;
}

namespace {

// Reads a palette index of 1, 4 or 8 bits, the leftmost pixel sitting in a byte's highest bits.
// With 4 bits and x = 3 the pixel starts at bit 12, so it is in byte 1 with a shift of 8 - 4 - 4 =
// 0, the low half.
int IndexAt(const BYTE* row, int bits, int x)
{
    const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

} // namespace

CTestPicture PictureFromDib(const BITMAPINFOHEADER* dib)
{
    CTestPicture picture;
    // A null DIB becomes a picture of 0 by 0 without pixels.
    if (!dib)
        return picture;
    picture.width = DibWidth(dib);
    picture.height = DibHeight(dib);
    const int bits = dib->biBitCount;
    const RGBQUAD* table = DibColorTable(dib);
    const UINT colors = DibColorCount(dib);
    for (int y = 0; y < picture.height; ++y) {
        // DibRow counts from the bottom row, the picture from the top, so y = 0 reads row height -
        // 1.
        const BYTE* row = DibRow(dib, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            std::array<std::uint8_t, 4> pixel{0, 0, 0, 255};
            if (bits <= 8) {
                const auto index = static_cast<UINT>(IndexAt(row, bits, x));
                // An index beyond the colour table shows as black instead of reading past the
                // table's end.
                const RGBQUAD color = index < colors ? table[index] : RGBQUAD{};
                pixel = {color.rgbRed, color.rgbGreen, color.rgbBlue, 255};
            } else if (bits == 16) {
                // Two bytes, low one first, with five bits each for red, green and blue from bit
                // 14 down. The shifts leave the low three bits zero, so a full red of 0x7C00
                // becomes 0xF8 = 248 and not 255.
                const int w = row[x * 2] | (row[x * 2 + 1] << 8);
                pixel = {static_cast<std::uint8_t>((w >> 7) & 0xF8),
                         static_cast<std::uint8_t>((w >> 2) & 0xF8),
                         static_cast<std::uint8_t>((w << 3) & 0xF8), 255};
            } else {
                // Stored as blue, green, red; the fourth byte of a 32-bit pixel is ignored.
                const BYTE* p =
                    row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
                pixel = {p[2], p[1], p[0], 255};
            }
            picture.pixels.push_back(pixel);
        }
    }
    return picture;
}

CTestPicture PictureFromDib(HGLOBAL dib)
{
    // The picture holds copies of the pixels, so it stays valid after the lock ends with this
    // function.
    CGlobalLock lock(dib);
    return PictureFromDib(lock.GetDib());
}

std::optional<CTestPicture> ReadReferencePng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    // The format is set between the two read calls: the first fills in the file's own format, and
    // this replaces it with the one the second converts to.
    image.format = PNG_FORMAT_RGBA;
    CTestPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    // The row stride of 0 means tightly packed rows, which matches a vector of four-byte arrays.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

namespace {

// libpng does not expect an error handler to return, so this jumps to the setjmp in ReadRawRows,
// which then sees 1.
void OnRawPngError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

bool ReadRawRows(png_structp png, png_infop info, CTestPicture* picture, std::FILE* file)
{
    // Errors in the libpng calls below come back here and end in false. Freeing the PNG structures
    // is left to the caller.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    // The conversions must be requested before png_read_update_info, which works out the row
    // layout from them. Together they bring palette, grey and 16-bit files to four bytes a pixel;
    // the added alpha of 0xFF applies only where the file supplies none.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->pixels.resize(static_cast<std::size_t>(picture->width) *
                           static_cast<std::size_t>(picture->height));
    // The row pointers lead straight into the picture's pixels, so the vector must have its final
    // size by now.
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture->height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = picture->pixels[y * static_cast<std::size_t>(picture->width)].data();
    png_read_image(png, rows.data());
    return true;
}

} // namespace

std::optional<CTestPicture> ReadRawPng(const std::string& path)
{
    CUniqueFile file = OpenRasterFile(path, "rb");
    if (!file)
        return std::nullopt;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnRawPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    CTestPicture picture;
    const bool read = info && ReadRawRows(png, info, &picture, file.get());
    // Reached after success and failure alike, so the structures are released in one place. A
    // partly decoded picture is then dropped.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!read)
        return std::nullopt;
    return picture;
}

// Alpha is only used to choose pixels and is not itself compared. If no pixel qualifies the result
// is 0, just as for equal pictures.
int MaxColorDifference(const CTestPicture& actual, const CTestPicture& reference, bool opaqueOnly)
{
    if (actual.width != reference.width || actual.height != reference.height)
        return -1;
    int worst = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        if (opaqueOnly && reference.pixels[i][3] < 255)
            continue;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(actual.pixels[i][c] - reference.pixels[i][c]));
    }
    return worst;
}

// The caller owns the returned block and has to free it; the tests hand it to COwnedDib.
HGLOBAL MakePatternDib(int width, int height, int bitCount)
{
    const HGLOBAL block = CreatePackedDib(width, height, bitCount);
    CGlobalLock lock(block);
    BITMAPINFOHEADER* dib = lock.GetDib();
    const UINT colors = DibColorCount(dib);
    RGBQUAD* table = DibColorTable(dib);
    for (UINT i = 0; i < colors; ++i) {
        // RGBQUAD lists blue, green, red. The factors are odd, so each component takes 256
        // different values modulo 256 and no two entries are alike. Entry 7 has blue 7 * 37 + 5 =
        // 264, stored as 8.
        table[i] = RGBQUAD{static_cast<BYTE>(i * 37 + 5), static_cast<BYTE>(255 - i * 11),
                           static_cast<BYTE>(i * 73 + 90), 0};
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = DibRow(dib, y);
        for (int x = 0; x < width; ++x) {
            if (bitCount <= 8) {
                const auto index = static_cast<UINT>(x + 2 * y) % colors;
                const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitCount);
                const int shift = 8 - bitCount - static_cast<int>(bit % 8);
                // Pixels sharing a byte are merged with OR, so this relies on the new DIB's pixel
                // bytes being zero.
                row[bit / 8] = static_cast<BYTE>(row[bit / 8] | (index << shift));
                continue;
            }
            BYTE* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bitCount / 8);
            if (bitCount == 16) {
                // Blue follows x, green y and red their sum, five bits each. For x = 3 and y = 2
                // the value is 3 + 64 + 5120 = 0x1443, written as 0x43, 0x14.
                const int w = (x & 31) | ((y & 31) << 5) | (((x + y) & 31) << 10);
                p[0] = static_cast<BYTE>(w & 0xFF);
                p[1] = static_cast<BYTE>(w >> 8);
                continue;
            }
            // The products wrap at 256, so x = 29 gives 261 - 256 = 5. A fourth byte, at 32 bits,
            // is left as created.
            p[0] = static_cast<BYTE>(x * 9);
            p[1] = static_cast<BYTE>(y * 7);
            p[2] = static_cast<BYTE>(x * y + 3);
        }
    }
    return block;
}
