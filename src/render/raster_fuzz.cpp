#include "render/raster_fuzz.h"

#include "render/packed_dib.h"
#include "render/png_file.h"
#include "render/raster_io.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"

#include <cstdio>
#include <cstdlib>

namespace {

/// Pictures up to this size also go through a write and a second read.
constexpr std::int64_t kRoundTripPixels = 1 << 12;

using ReadFunction = HGLOBAL (*)(std::FILE*);
using WriteFunction = BOOL (*)(const BITMAPINFOHEADER*, std::FILE*);

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// A read-only stream over the bytes; an empty input gets a stream at its end.
CUniqueFile OpenBytes(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t kNothing = 0;
    if (bytes.empty())
        return CUniqueFile(fmemopen(const_cast<std::uint8_t*>(&kNothing), 0, "rb"));
    return CUniqueFile(fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"));
}

/// The colour of a pixel, whatever the depth: 0x00RRGGBB.
std::uint32_t ColorAt(const BITMAPINFOHEADER* dib, const BYTE* row, LONG x)
{
    const int bits = dib->biBitCount;
    if (bits <= 8) {
        const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        const auto index = static_cast<UINT>((row[bit / 8] >> shift) & ((1 << bits) - 1));
        const RGBQUAD entry = DibColorEntry(dib, index);
        return (std::uint32_t{entry.rgbRed} << 16) | (std::uint32_t{entry.rgbGreen} << 8) |
               entry.rgbBlue;
    }
    const BYTE* pixel = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
    return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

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
    Require(IsPackedDibValid(dib.GetHeader(), GlobalSize(dib.GetHandle())));
    CheckRoundTrip(dib.GetHeader(), read, write);
    return 0;
}

} // namespace

int FuzzReadTga(std::span<const std::uint8_t> bytes)
{
    return FuzzReader(bytes, ReadTgaFile, WriteTgaFile);
}

int FuzzReadPng(std::span<const std::uint8_t> bytes)
{
    return FuzzReader(bytes, ReadPngFile, WritePngFile);
}

int FuzzReadTiff(std::span<const std::uint8_t> bytes)
{
    return FuzzReader(bytes, ReadTiffFile, WriteTiffFile);
}
