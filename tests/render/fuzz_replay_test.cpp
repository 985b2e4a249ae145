/*
 * Runs stored input files through the fuzz targets' entry functions as ordinary parameterised
 * tests. SeedFiles gathers the paths for one target from two folders, and the single test body
 * reads each file and expects the target to return 0. The table at the end ties each target's name
 * to its function and file extensions.
 */
#include "raster_test_support.h"
#include "render/raster_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

/// Replays the seeds of each fuzz target (our own under tests/data and the shared corpus of
/// its format) through the target's body, so that every build checks what the fuzzers found.
struct FuzzTarget {
    // Serves as folder name in both seed locations and as the test's suffix, so it must also be
    // valid in a Google Test name.
    const char* name;
    int (*run)(std::span<const std::uint8_t>);
    // Lower case with the dot. An empty list, as for "dib", takes nothing from the shared corpus.
    std::vector<std::string> extensions;
};

std::vector<std::string> SeedFiles(const FuzzTarget& target)
{
    std::vector<std::string> files;
    const std::filesystem::path own = TestDataPath(std::string("render/fuzz/") + target.name);
    if (std::filesystem::is_directory(own)) {
        for (const auto& entry : std::filesystem::directory_iterator(own))
            files.push_back(entry.path().string());
    }
    const std::filesystem::path shared = CorpusPath(target.name);
    if (std::filesystem::is_directory(shared)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
            std::string extension = entry.path().extension().string();
            // Lets ".TIF" match ".tif"; the unsigned cast is needed because tolower is undefined
            // for negative values other than EOF.
            for (char& c : extension)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (entry.is_regular_file() &&
                std::find(target.extensions.begin(), target.extensions.end(), extension) !=
                    target.extensions.end())
                files.push_back(entry.path().string());
        }
    }
    // Directory iteration has no fixed order, so sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplayTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplayTest, SeedsRunCleanly)
{
    const auto files = SeedFiles(GetParam());
    // Without this a missing seed folder would pass with nothing run.
    ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const auto bytes = ReadAllBytes(path);
        EXPECT_EQ(GetParam().run(bytes), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplayTest,
                         ::testing::Values(FuzzTarget{"tga", FuzzReadTga, {".tga"}},
                                           FuzzTarget{"png", FuzzReadPng, {".png"}},
                                           FuzzTarget{"tiff", FuzzReadTiff, {".tif", ".tiff"}},
                                           FuzzTarget{"bmp", FuzzReadBmp, {".bmp"}},
                                           FuzzTarget{"dib", FuzzConvertDib, {}},
                                           FuzzTarget{"gif", FuzzReadGif, {".gif"}},
                                           FuzzTarget{"jpeg", FuzzReadJpeg, {".jpg", ".jpeg"}}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
