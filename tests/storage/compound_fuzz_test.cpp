/*
 * Damaged and intact sample files are replayed through the fuzzing entry point, which returns the
 * number of streams read or -1 for a refused file. The first test fixes the exact result for known
 * seeds. The second runs every seed and any corpus files present, whole and cut short, and checks
 * only whether the whole file was refused.
 */
#include "compound_test_support.h"
#include "support/test_paths.h"
#include "storage/compound/compound_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, which the first test rejects before
    // replaying.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

} // namespace

TEST(CompoundFuzzTest, SeedsReplayWithTheExpectedOutcome)
{
    struct SeedCase {
        const char* name;
        int streams; // -1: refused
        // root-sibling.cfs: the root entry has siblings, which once replaced the root.
    };
    const SeedCase cases[] = {
        {"empty.cfs", 0},       {"mixed.cfs", 7},     {"difat.cfs", 1},
        {"stream-loop.cfs", 7}, {"dir-loop.cfs", -1}, {"root-sibling.cfs", 0},
    };
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "storage/fuzz/compound";
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = ReadBytes(folder / c.name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(FuzzReadCompoundFile(bytes), c.streams);
    }
}

TEST(CompoundFuzzTest, EverySeedAndCorpusFileReplays)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path seeds =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "storage/fuzz/compound";
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        files.push_back(entry.path());
    const std::filesystem::path corpus = CorpusPath("compound");
    // The corpus is optional: without its folder only the seeds are replayed.
    if (std::filesystem::is_directory(corpus)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        const int streams = FuzzReadCompoundFile(bytes);
        // Every prefix of a file is a damaged file: refused or read, never more.
        for (std::size_t cut : {std::size_t{0}, std::size_t{100}, std::size_t{512},
                                std::size_t{513}, bytes.size() / 2, bytes.size() - 1}) {
            // The result is ignored, as the call only has to return. The check also drops cuts an
            // input is too short for; for an empty file, size() - 1 wraps to a huge number and is
            // skipped here.
            if (cut < bytes.size())
                FuzzReadCompoundFile(std::span<const std::uint8_t>(bytes.data(), cut));
        }
        // The files expected to be refused are known by name or by the .txt ending; all others
        // must load, so a new refused sample has to be added here.
        const bool broken = path.filename() == "FatChainLoop_v3.cfs" ||
                            path.filename() == "dir-loop.cfs" || path.extension() == ".txt";
        EXPECT_EQ(streams == -1, broken);
    }
}
