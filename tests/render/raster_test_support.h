#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"
#include "render/raster_io.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// A decoded picture for comparisons: rows from the top, pixels red, green, blue, alpha.
struct CTestPicture {
    int width = 0;
    int height = 0;
    std::vector<std::array<std::uint8_t, 4>> pixels;

    const std::array<std::uint8_t, 4>& At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

std::string CorpusPath(const std::string& relative);
std::string TestDataPath(const std::string& relative);
bool CorpusExists(const std::string& relative);

/// The regular files of a corpus folder with one of the extensions (lower case, with the dot),
/// sorted by name.
std::vector<std::string> ListCorpusFiles(const std::string& folder,
                                         const std::vector<std::string>& extensions);

std::vector<std::uint8_t> ReadAllBytes(const std::string& path);

/// A temporary file holding the bytes, positioned at its start.
CUniqueFile FileWithBytes(std::span<const std::uint8_t> bytes);
/// Everything in a file, from its start.
std::vector<std::uint8_t> FileContents(std::FILE* file);

/// The pixels of a packed DIB of 1, 4, 8, 16, 24 or 32 bits, opaque.
CTestPicture PictureFromDib(const BITMAPINFOHEADER* dib);
CTestPicture PictureFromDib(HGLOBAL dib);

/// A PNG decoded by libpng's simplified reader into 8-bit RGBA, without any gamma or
/// background handling: the reference that corpus files are compared with.
std::optional<CTestPicture> ReadReferencePng(const std::string& path);

/// A PNG's samples as stored, without gamma: expanded to 8-bit RGBA (16-bit samples rounded).
std::optional<CTestPicture> ReadRawPng(const std::string& path);

/// The largest difference of one colour channel over all pixels; pixels whose reference alpha
/// is below 255 are left out when opaqueOnly. -1 when the sizes differ.
int MaxColorDifference(const CTestPicture& actual, const CTestPicture& reference, bool opaqueOnly);

/// A packed DIB with a recognisable pattern: for up to 8 bits a colour table of distinct
/// colours and index (x + 2y) mod colours; above, colours computed from x and y.
HGLOBAL MakePatternDib(int width, int height, int bitCount);
