/*
 * Compares what a test drew with a stored PNG picture, or stores it on request. ExpectGoldenImage
 * drives the other two functions: WritePixelsPng turns a vector of colours into a 24-bit DIB and
 * then a file, and ReadPixelsPng does the reverse. An empty vector is the reader's only sign of
 * failure, so the comparison checks for that first, then the sizes, and only then the pixels.
 */
#pragma once

#include "platform/memory/global_memory.h"
#include "render/packed_dib.h"
#include "render/png_file.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

/// Writes pixels (rows from the top) as a 24-bit PNG file.
inline bool WritePixelsPng(const std::string& path, const std::vector<COLORREF>& pixels, int width,
                           int height)
{
    const HGLOBAL dib = CreatePackedDib(width, height, 24);
    if (!dib)
        return false;
    bool written = false;
    {
        CGlobalLock lock(dib);
        BITMAPINFOHEADER* header = lock.GetDib();
        for (int y = 0; y < height; ++y) {
            BYTE* row = DibRow(header, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // The vector holds the rows one after another without padding and needs at least
                // width * height entries: at width 4 the pixel x = 1, y = 2 is entry 9.
                const COLORREF c = pixels[static_cast<std::size_t>(y * width + x)];
                // A 24-bit DIB stores blue first, so pure red, RGB(255, 0, 0), becomes the bytes
                // 0, 0, 255.
                row[3 * x] = GetBValue(c);
                row[3 * x + 1] = GetGValue(c);
                row[3 * x + 2] = GetRValue(c);
            }
        }
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            written = WritePngFile(header, file) != 0;
            written = std::fclose(file) == 0 && written;
        }
    }
    // The inner scope ends the lock's life before the memory it refers to is freed.
    GlobalFree(dib);
    return written;
}

/// The pixels of a 24-bit PNG file, rows from the top; empty when it cannot be read.
inline std::vector<COLORREF> ReadPixelsPng(const std::string& path, int& width, int& height)
{
    // When the file cannot be opened or decoded, width and height keep the values the caller gave
    // them.
    std::vector<COLORREF> pixels;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return pixels;
    const HGLOBAL dib = ReadPngFile(file);
    std::fclose(file);
    if (!dib)
        return pixels;
    {
        CGlobalLock lock(dib);
        const BITMAPINFOHEADER* header = lock.GetDib();
        width = DibWidth(header);
        height = DibHeight(header);
        if (DibBitCount(header) == 24) {
            for (int y = 0; y < height; ++y) {
                const BYTE* row = DibRow(header, height - 1 - y);
                for (int x = 0; x < width; ++x)
                    pixels.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
            }
        }
    }
    GlobalFree(dib);
    return pixels;
}

/// Compares the surface with tests/data/geometry/<name>.png, pixel for pixel. With
/// SCHEMOGRAPH_UPDATE_GOLDEN set the image is written instead. On a difference the actual
/// picture and a difference image (differing pixels red on white) go to the test temporary
/// directory.
inline void ExpectGoldenImage(const std::string& name, const CTestSurface& surface)
{
    // The name comes without its extension: arcs is read from arcs.png, and a difference writes
    // arcs_actual.png and arcs_difference.png.
    const std::string path = std::string(SCHEMOGRAPH_TEST_DATA) + "/geometry/" + name + ".png";
    const std::vector<COLORREF> actual = surface.GetPixels();
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    if (std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN")) {
        // ASSERT leaves only this function on failure, so the calling test carries on after it.
        ASSERT_TRUE(WritePixelsPng(path, actual, width, height)) << path;
        return;
    }
    int goldenWidth = 0;
    int goldenHeight = 0;
    const std::vector<COLORREF> golden = ReadPixelsPng(path, goldenWidth, goldenHeight);
    ASSERT_FALSE(golden.empty()) << "missing golden image " << path
                                 << " (SCHEMOGRAPH_UPDATE_GOLDEN=1 writes it)";
    // Both vectors are indexed with the same i below, which needs pictures of equal size.
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    int differences = 0;
    std::vector<COLORREF> difference(actual.size(), RGB(255, 255, 255));
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == golden[i])
            continue;
        ++differences;
        difference[i] = RGB(255, 0, 0);
    }
    // The pictures are written before the expectation below names them in its message; a matching
    // picture writes nothing.
    if (differences != 0) {
        const std::string base = testing::TempDir() + name;
        (void)WritePixelsPng(base + "_actual.png", actual, width, height);
        (void)WritePixelsPng(base + "_difference.png", difference, width, height);
    }
    EXPECT_EQ(differences, 0) << "the actual picture and the differences are in "
                              << testing::TempDir() << name << "_actual.png and " << name
                              << "_difference.png";
}
