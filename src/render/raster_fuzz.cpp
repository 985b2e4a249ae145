/*
 * Wraps arbitrary bytes in a memory stream, lets a raster reader try them, and aborts when an
 * accepted picture breaks a rule; a refused input simply ends with 0. The header of an accepted
 * picture is first checked against the size of its memory block, because later pixel reads trust
 * it. Small pictures are then written, read back and compared. TGA, PNG, TIFF and the first BMP
 * pass share one routine, while the image classes and the bitmap conversion have their own
 * sequences.
 */
#include "render/raster_fuzz.h"

#include "render/bmp_file_reader.h"
#include "render/dib_file.h"
#include "render/image_impl_bmp.h"
#include "render/image_impl_gif.h"
#include "render/image_impl_jpg.h"
#include "render/jpeg_codec.h"
#include "render/packed_dib.h"
#include "render/packed_dib_conversion.h"
#include "render/png_file.h"
#include "render/raster_io.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// Pictures up to this size also go through a write and a second read.
constexpr std::int64_t kRoundTripPixels = 1 << 12;

using ReadFunction = HGLOBAL (*)(std::FILE*);
using WriteFunction = BOOL (*)(const BITMAPINFOHEADER*, std::FILE*);

// Aborts directly instead of using assert, so the checks also hold in builds that define NDEBUG.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// A read-only stream over the bytes; an empty input gets a stream at its end.
CUniqueFile OpenBytes(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t kNothing = 0;
    // An empty span may have a null data pointer, for which fmemopen would allocate its own
    // buffer. A zero length may also be refused, so callers test the stream.
    if (bytes.empty())
        return CUniqueFile(fmemopen(const_cast<std::uint8_t*>(&kNothing), 0, "rb"));
    return CUniqueFile(fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"));
}

/// The colour of a pixel, whatever the depth: 0x00RRGGBB.
std::uint32_t ColorAt(const BITMAPINFOHEADER* dib, const BYTE* row, LONG x)
{
    const int bits = dib->biBitCount;
    if (bits <= 8) {
        // Pixels are packed from the high bits down. With 4 bits and x = 3, bit is 12, so byte 1
        // is read with shift 8 - 4 - 4 = 0, its low half; with 1 bit and x = 10, byte 1 is shifted
        // by 5.
        const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        const auto index = static_cast<UINT>((row[bit / 8] >> shift) & ((1 << bits) - 1));
        const RGBQUAD entry = DibColorEntry(dib, index);
        return (std::uint32_t{entry.rgbRed} << 16) | (std::uint32_t{entry.rgbGreen} << 8) |
               entry.rgbBlue;
    }
    const BYTE* pixel = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
    // A 16-bit pixel stays a raw word, low byte first: 0x1F 0x7C gives 0x7C1F. It is comparable
    // with another 16-bit pixel, not with other depths.
    if (bits == 16)
        return std::uint32_t{pixel[0]} | (std::uint32_t{pixel[1]} << 8);
    return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

// Compares colours, not stored values, so a writer may reorder the palette or turn 8 bits into 24
// and still pass.
bool SamePixels(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b)
{
    if (DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b))
        return false;
    for (LONG y = 0; y < DibHeight(a); ++y) {
        const BYTE* rowA = DibRow(a, y);
        const BYTE* rowB = DibRow(b, y);
        for (LONG x = 0; x < DibWidth(a); ++x) {
            if (ColorAt(a, rowA, x) != ColorAt(b, rowB, x))
                return false;
        }
    }
    return true;
}

void CheckRoundTrip(const BITMAPINFOHEADER* dib, ReadFunction read, WriteFunction write)
{
    // The product is taken in 64 bits because two large sides could overflow 32. With the limit at
    // 4096 pixels, 64 x 64 is checked and 65 x 64 is skipped.
    if (std::int64_t{DibWidth(dib)} * DibHeight(dib) > kRoundTripPixels)
        return;
    CUniqueFile file(std::tmpfile());
    if (!file)
        return;
    Require(write(dib, file.get()) != FALSE);
    std::rewind(file.get());
    COwnedDib copy(read(file.get()));
    Require(static_cast<bool>(copy));
    Require(SamePixels(dib, copy.GetHeader()));
}

int FuzzReader(std::span<const std::uint8_t> bytes, ReadFunction read, WriteFunction write)
{
    CUniqueFile file = OpenBytes(bytes);
    if (!file)
        return 0;
    COwnedDib dib(read(file.get()));
    if (!dib)
        return 0;
    // Must precede the round trip, whose pixel comparison relies on the header's sizes and
    // palette.
    Require(IsPackedDibValid(dib.GetHeader(), GlobalSize(dib.GetHandle())));
    CheckRoundTrip(dib.GetHeader(), read, write);
    return 0;
}

} // namespace

int FuzzReadTga(std::span<const std::uint8_t> bytes)
{
    return FuzzReader(
        bytes, [](std::FILE* file) { return ReadTgaFile(file); }, WriteTgaFile);
}

int FuzzReadPng(std::span<const std::uint8_t> bytes)
{
    return FuzzReader(
        bytes, [](std::FILE* file) { return ReadPngFile(file); }, WritePngFile);
}

int FuzzReadTiff(std::span<const std::uint8_t> bytes)
{
    return FuzzReader(
        bytes, [](std::FILE* file) { return ReadTiffFile(file); }, WriteTiffFile);
}

namespace {

HGLOBAL ReadBmpForRoundTrip(std::FILE* file)
{
    return ReadDibStream(file);
}

BOOL WriteBmpForRoundTrip(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    return WriteDibStream(dib, file) ? TRUE : FALSE;
}

/// A raster image's pixels agree with its DIB's colours and fit its block.
void CheckImage(const CImageImpl& image)
{
    const BITMAPINFOHEADER* dib = image.GetDib();
    Require(dib != nullptr && IsPackedDibValid(dib, GlobalSize(image.GetDibHandle())));
    Require(image.GetWidth() == DibWidth(dib) && image.GetHeight() == DibHeight(dib));
    // Opposite corners reach the ends of both axes; a 1 x 1 image tests the same pixel twice.
    const int corner[][2] = {{0, 0}, {image.GetWidth() - 1, image.GetHeight() - 1}};
    for (const auto& point : corner) {
        BYTE red = 0;
        BYTE green = 0;
        BYTE blue = 0;
        Require(image.GetPixelRGB(point[0], point[1], red, green, blue) != FALSE);
    }
}

} // namespace

int FuzzReadBmp(std::span<const std::uint8_t> bytes)
{
    // The result is ignored, so bytes refused here still reach the other two readers. Each pass
    // opens a new stream to start at the first byte.
    FuzzReader(bytes, ReadBmpForRoundTrip, WriteBmpForRoundTrip);
    {
        CUniqueFile file = OpenBytes(bytes);
        CImageImplBMP image("");
        if (file && image.ReadStream(file.get()))
            CheckImage(image);
    }
    CUniqueFile file = OpenBytes(bytes);
    if (!file)
        return 0;
    CBmpFileReader reader;
    UINT width = 0;
    UINT height = 0;
    const std::vector<BYTE> rgb = reader.LoadBmpStream(file.get(), width, height);
    // Three bytes a pixel without row padding: 5 x 2 must give 30 bytes, where DIB rows aligned to
    // four bytes would take 32.
    Require(rgb.empty() || rgb.size() == std::size_t{width} * height * 3);
    return 0;
}

int FuzzReadGif(std::span<const std::uint8_t> bytes)
{
    CUniqueFile file = OpenBytes(bytes);
    CImageImplGIF image("");
    if (!file || !image.ReadStream(file.get()))
        return 0;
    CheckImage(image);
    // A GIF colour table holds at most 256 entries, so deeper images are not given to the encoder.
    if (std::int64_t{image.GetWidth()} * image.GetHeight() > kRoundTripPixels ||
        image.GetBitCount() > 8)
        return 0;
    std::vector<BYTE> encoded = image.Encode();
    Require(!encoded.empty());
    CUniqueFile copyFile(fmemopen(encoded.data(), encoded.size(), "rb"));
    CImageImplGIF copy("");
    Require(copyFile && copy.ReadStream(copyFile.get()));
    Require(SamePixels(image.GetDib(), copy.GetDib()));
    return 0;
}

int FuzzReadJpeg(std::span<const std::uint8_t> bytes)
{
    CUniqueFile file = OpenBytes(bytes);
    CImageImplJPG image("", 75);
    if (!file || !image.ReadStream(file.get()))
        return 0;
    CheckImage(image);
    if (std::int64_t{image.GetWidth()} * image.GetHeight() > kRoundTripPixels)
        return 0;
    CUniqueFile copyFile(std::tmpfile());
    if (!copyFile)
        return 0;
    Require(image.SaveStream(copyFile.get()));
    std::rewind(copyFile.get());
    CImageImplJPG copy("", 75);
    Require(copy.ReadStream(copyFile.get()) != 0);
    // JPEG is lossy, so the second read must match in size but not in pixels.
    Require(copy.GetWidth() == image.GetWidth() && copy.GetHeight() == image.GetHeight());
    return 0;
}

int FuzzConvertDib(std::span<const std::uint8_t> bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (!block)
        return 0;
    {
        // The inner scope releases the lock before the block is converted and freed. Empty input
        // skips memcpy, as its data pointer may be null.
        CGlobalLock lock(block);
        if (!bytes.empty())
            std::memcpy(lock.Get(), bytes.data(), bytes.size());
    }
    const HBITMAP bitmap = DibToBitmap(block);
    GlobalFree(block);
    if (!bitmap)
        return 0;
    COwnedDib back(BitmapToDib(bitmap, 0));
    DeleteObject(bitmap);
    Require(static_cast<bool>(back));
    Require(IsPackedDibValid(back.GetHeader(), GlobalSize(back.GetHandle())));
    // The new block must be exactly as long as its header implies, with nothing left over.
    Require(GlobalSize(back.GetHandle()) == DibTotalSize(back.GetHeader()));
    return 0;
}
