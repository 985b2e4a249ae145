/*
 * Checks a drawn test surface pixel for pixel against a stored picture. ExpectMatches is the entry
 * point: it takes the surface's pixels and either hands them to WritePng as the new golden file or
 * has ReadPng load the stored one and counts the pixels that differ. Both PNG helpers go through a
 * packed 24-bit DIB in global memory, whose rows they index from the bottom while the pixel
 * vectors run from the top. The functions keep no state between calls.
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

/// Pictures compared with PNG files under tests/data/geometry. With SCHEMOGRAPH_UPDATE_GOLDEN
/// set in the environment the comparison writes the file instead; on a difference the actual
/// picture and a difference picture (red where the pixels differ) go to the test's temporary
/// folder.
namespace golden {

inline std::string DataPath(const std::string& name)
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/geometry/" + name;
}

inline bool WritePng(const std::string& path, const std::vector<COLORREF>& pixels, int width,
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
            // With height 3 the top row, y = 0, goes to DIB row 2 and y = 2 to row 0. ReadPng
            // mirrors the rows the same way, so the two have to change together.
            BYTE* row = DibRow(header, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const COLORREF c = pixels[static_cast<std::size_t>(y) * width + x];
                row[3 * x] = GetBValue(c);
                row[3 * x + 1] = GetGValue(c);
                row[3 * x + 2] = GetRValue(c);
            }
        }
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            written = WritePngFile(header, file) != 0;
            // fclose stands first in the condition, so the file is closed even after a failed
            // write, and an error while flushing on close also counts as not written.
            written = std::fclose(file) == 0 && written;
        }
    }
    GlobalFree(dib);
    return written;
}

/// The pixels of a 24-bit PNG file, rows from the top; empty when it cannot be read.
inline std::vector<COLORREF> ReadPng(const std::string& path, int& width, int& height)
{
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
        // Another bit depth leaves the vector empty although width and height are already set, so
        // a caller has to test for emptiness and not for the sizes.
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

/// Compares the surface with the golden file of the name.
inline void ExpectMatches(const CTestSurface& surface, const std::string& name)
{
    const std::string path = DataPath(name);
    const std::vector<COLORREF> actual = surface.GetPixels();
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    // Only the variable's presence counts, so a value of 0 also writes the file.
    if (std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WritePng(path, actual, width, height)) << path;
        return;
    }
    int goldenWidth = 0;
    int goldenHeight = 0;
    const std::vector<COLORREF> expected = ReadPng(path, goldenWidth, goldenHeight);
    ASSERT_FALSE(expected.empty())
        << "missing golden image " << path << " (SCHEMOGRAPH_UPDATE_GOLDEN=1 writes it)";
    // The sizes have to agree before the loop, which indexes expected by positions in actual.
    ASSERT_EQ(goldenWidth, width) << path;
    ASSERT_EQ(goldenHeight, height) << path;
    std::vector<COLORREF> difference(actual.size(), RGB(255, 255, 255));
    int differences = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i])
            continue;
        ++differences;
        difference[i] = RGB(255, 0, 0);
    }
    if (differences == 0)
        return;
    // Drops the last four characters, so the name has to end in an extension such as .png:
    // arcs.png gives the stem arcs.
    const std::string stem = testing::TempDir() + name.substr(0, name.size() - 4);
    (void)WritePng(stem + "_actual.png", actual, width, height);
    (void)WritePng(stem + "_difference.png", difference, width, height);
    ADD_FAILURE() << differences << " pixels differ from " << path << "; see " << stem
                  << "_actual.png and " << stem << "_difference.png";
}

} // namespace golden
