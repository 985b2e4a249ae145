#pragma once

#include "platform/memory/global_memory.h"
#include "support/test_paths.h"
#include "render/packed_dib.h"
#include "render/png_file.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

/// Golden pictures of drawing tests: PNG files under tests/data/geometry/ (or another folder). With the environment
/// variable SCHEMOGRAPH_UPDATE_GOLDEN set the test writes the picture instead of comparing;
/// on a difference the actual picture and a difference picture (differing pixels red on a
/// faded copy of the golden one) go to the test's temporary folder.
namespace golden {

inline std::string DataPath(const std::string& name, const std::string& folder = "geometry")
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/" + folder + "/" + name;
}

/// Writes pixels (rows from the top) as a 24-bit PNG file.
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
            BYTE* row = DibRow(header, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const COLORREF c = pixels[static_cast<std::size_t>(y * width + x)];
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

/// Compares the surface with the golden file `name` under tests/data/<folder>/ (or writes it
/// when asked to).
inline void ExpectMatchesGolden(const CTestSurface& surface, const std::string& name,
                                const std::string& folder = "geometry")
{
    const std::string path = DataPath(name, folder);
    const std::vector<COLORREF> actual = surface.GetPixels();
    if (std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WritePng(path, actual, surface.GetWidth(), surface.GetHeight())) << path;
        return;
    }
    int width = 0;
    int height = 0;
    const std::vector<COLORREF> expected = ReadPng(path, width, height);
    ASSERT_FALSE(expected.empty())
        << "missing golden image " << path << " (SCHEMOGRAPH_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(width, surface.GetWidth());
    ASSERT_EQ(height, surface.GetHeight());
    int differences = 0;
    std::vector<COLORREF> difference(actual.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const COLORREF e = expected[i];
        if (actual[i] != e) {
            ++differences;
            difference[i] = RGB(255, 0, 0);
            continue;
        }
        difference[i] = RGB(255 - (255 - GetRValue(e)) / 4, 255 - (255 - GetGValue(e)) / 4,
                            255 - (255 - GetBValue(e)) / 4);
    }
    if (differences == 0)
        return;
    const std::string stem = testing::TempDir() + name.substr(0, name.rfind('.'));
    (void)WritePng(stem + "_actual.png", actual, width, height);
    (void)WritePng(stem + "_difference.png", difference, width, height);
    ADD_FAILURE() << differences << " pixels differ from " << path << "; see " << stem
                  << "_actual.png and " << stem << "_difference.png";
}

} // namespace golden
