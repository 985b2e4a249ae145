// Replays the seeds of the workspace-opening fuzz target (the workspace fixtures), whole, cut
// anywhere and with single bytes changed.

#include "app/workspace_open_fuzz.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every file in the fixture folder becomes one byte vector, and the test passes each vector to the
// fuzz body whole, as each shorter prefix and with one byte overwritten. A broken requirement in
// the body aborts the process, so it ends the whole run instead of failing one expectation.
std::vector<std::vector<std::uint8_t>> ReadSeeds()
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "app" / "workspace";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the replay order repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TEST(WorkspaceOpenFuzzReplay, SeedsRunCleanlyWholeCutAndChanged)
{
    const auto seeds = ReadSeeds();
    // A missing folder gives an empty list, and the loops below would then pass without running
    // anything.
    ASSERT_GE(seeds.size(), 4u);
    for (const auto& seed : seeds) {
        EXPECT_EQ(workspace_open_fuzz::Run(seed), 0);
        for (std::size_t cut = 0; cut < seed.size(); ++cut)
            EXPECT_EQ(workspace_open_fuzz::Run(std::span(seed.data(), cut)), 0);
        // A seed of 10 bytes is changed at offsets 0, 3, 6 and 9, with four values each: 16 runs.
        for (std::size_t at = 0; at < seed.size(); at += 3) {
            for (const std::uint8_t value :
                 {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}, std::uint8_t{':'}}) {
                std::vector<std::uint8_t> changed = seed;
                changed[at] = value;
                EXPECT_EQ(workspace_open_fuzz::Run(changed), 0);
            }
        }
    }
}

} // namespace
