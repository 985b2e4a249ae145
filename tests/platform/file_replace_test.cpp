#include "platform/files/file_replace.h"
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

/// The descriptors this process has open. The first replacement of a file with blocks on the
/// disk may set up the release's own descriptor, which stays: one is made before counting.
int CountOpenDescriptors()
{
    static const bool warmed = [] {
        CScratchFolder folder;
        folder.WriteFile("old", std::string(8192, 'o'));
        const int descriptor = ::open(folder.File("old").c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0) {
            ::fsync(descriptor); // blocks on the disk, not only in the page cache
            ::close(descriptor);
        }
        folder.WriteFile("new", "n");
        std::error_code error;
        ReplaceFile(folder.File("new"), folder.File("old"), error);
        WaitForReplacedFiles();
        return true;
    }();
    (void)warmed;
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

/// What stands at "target" before the replacement.
enum class Before { Nothing, File, LinkToFile, FileOpenElsewhere };

struct ReplaceCase {
    const char* name;
    Before before;
};

class ReplaceFileTest : public ::testing::TestWithParam<ReplaceCase> {};

// The new file takes the name in one step, whatever stood there; the old file is gone from the
// folder at once, and its last reference goes with the background release: every descriptor
// the replacement opened is closed again, and a reader that held the old file still reads it.
TEST_P(ReplaceFileTest, TheNewFileTakesTheNameAndTheOldOneIsGivenBack)
{
    const ReplaceCase& replace = GetParam();
    CScratchFolder folder;
    ASSERT_FALSE(folder.GetPath().empty());
    const std::string target = folder.File("target");
    const std::string old(4096 * 3 + 17, 'o');
    const std::string fresh(4096 * 5 + 3, 'n');
    if (replace.before == Before::File || replace.before == Before::FileOpenElsewhere)
        folder.WriteFile("target", old);
    if (replace.before == Before::LinkToFile) {
        folder.WriteFile("pointed", old);
        ASSERT_EQ(::symlink("pointed", target.c_str()), 0);
    }
    int reader = -1;
    if (replace.before == Before::FileOpenElsewhere) {
        reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    folder.WriteFile("target.tmp", fresh);

    WaitForReplacedFiles();
    const int descriptors = CountOpenDescriptors();
    std::error_code error = std::make_error_code(std::errc::io_error);
    ReplaceFile(folder.File("target.tmp"), target, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(folder.ReadFile("target"), fresh);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_FALSE(fs::exists(folder.File("target.tmp")));

    WaitForReplacedFiles();
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    if (replace.before == Before::LinkToFile) { // the link was replaced, not the file it named
        EXPECT_EQ(folder.ReadFile("pointed"), old);
    }
    if (reader >= 0) {
        struct stat status = {};
        ASSERT_EQ(::fstat(reader, &status), 0);
        EXPECT_EQ(status.st_nlink, 0u);
        std::string read(old.size() + 1, '\0');
        EXPECT_EQ(::pread(reader, read.data(), read.size(), 0), static_cast<ssize_t>(old.size()));
        read.resize(old.size());
        EXPECT_EQ(read, old);
        ::close(reader);
    }
    const auto expected = replace.before == Before::LinkToFile
                              ? std::vector<std::string>{"pointed", "target"}
                              : std::vector<std::string>{"target"};
    EXPECT_EQ(folder.List(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    WhatStoodThere, ReplaceFileTest,
    ::testing::Values(ReplaceCase{"Nothing", Before::Nothing}, ReplaceCase{"File", Before::File},
                      ReplaceCase{"LinkToFile", Before::LinkToFile},
                      ReplaceCase{"FileOpenElsewhere", Before::FileOpenElsewhere}),
    [](const ::testing::TestParamInfo<ReplaceCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

// A burst of replacements, more than are given back at once in the background: each one
// leaves the newest file under the name, and none keeps a descriptor once all are given back.
TEST(ReplaceFileBurst, EveryReplacementOfABurstLandsAndAllAreGivenBack)
{
    CScratchFolder folder;
    ASSERT_FALSE(folder.GetPath().empty());
    WaitForReplacedFiles();
    const int descriptors = CountOpenDescriptors();
    for (int round = 0; round < 12; ++round) {
        const std::string bytes(1000 + round * 4096, static_cast<char>('a' + round));
        folder.WriteFile("next", bytes);
        std::error_code error;
        ReplaceFile(folder.File("next"), folder.File("target"), error);
        ASSERT_FALSE(error) << round << ": " << error.message();
        ASSERT_EQ(folder.ReadFile("target"), bytes) << round;
    }
    WaitForReplacedFiles();
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"target"});
}

// A replacement that cannot happen changes nothing and says why; the file at the name stays.
TEST(ReplaceFileFailure, AMissingSourceLeavesTheTargetAsItWas)
{
    CScratchFolder folder;
    ASSERT_FALSE(folder.GetPath().empty());
    folder.WriteFile("target", "kept");
    WaitForReplacedFiles();
    const int descriptors = CountOpenDescriptors();
    std::error_code error;
    ReplaceFile(folder.File("missing"), folder.File("target"), error);
    EXPECT_EQ(error, std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(folder.ReadFile("target"), "kept");
    WaitForReplacedFiles();
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

} // namespace
