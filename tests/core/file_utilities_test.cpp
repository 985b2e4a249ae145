/*
 * Checks the path helpers as plain string functions, with both slash styles, and the recursive
 * file search against real folder trees on disk. The search tests share a fixture that gives each
 * test a temporary folder of its own and removes it afterwards. The working directory belongs to
 * the whole process, so the fixture also records it and puts it back. Several helpers return their
 * result through a string passed in, so the tests check that string as well as the return value,
 * and expect it to be unchanged after a failure.
 */
#include "core/file_utilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FileUtilitiesTest, SplitsPathsAtTheirLastSeparator)
{
    EXPECT_EQ(GetFolderOfPath("C:\\Docs\\plan.sgd"), "C:\\Docs");
    EXPECT_EQ(GetFolderOfPath("/home/user/plan.sgd"), "/home/user");
    // Without a separator the folder is empty, and below so are the file name and the title: a
    // bare "plan.sgd" is not taken as a name. GetFileNamePart differs and accepts it whole.
    EXPECT_EQ(GetFolderOfPath("plan.sgd"), "");
    EXPECT_EQ(GetFolderOfPath(nullptr), "");

    EXPECT_EQ(GetFileNameOfPath(std::string("C:\\Docs\\plan.v2.sgd")), "plan.v2.sgd");
    EXPECT_EQ(GetFileNameOfPath(std::string("/home/user/plan.sgd")), "plan.sgd");
    // A colon also ends the folder part when the file name is taken.
    EXPECT_EQ(GetFileNameOfPath(std::string("Disk:plan.sgd")), "plan.sgd");
    EXPECT_EQ(GetFileNameOfPath(std::string("plan.sgd")), "");
    std::string out = "old";
    GetFileNameOfPath(out, "C:\\a\\b.txt");
    EXPECT_EQ(out, "b.txt");

    // The title stops at the first dot of the name, not the last: "plan.v2.sgd" gives "plan"
    // rather than "plan.v2".
    EXPECT_EQ(GetFileTitleOfPath("C:\\Docs\\plan.v2.sgd"), "plan");
    EXPECT_EQ(GetFileTitleOfPath("plan.sgd"), "");
}

TEST(FileUtilitiesTest, FileNamePartMeasuresOrCopiesWithinTheBuffer)
{
    // A null buffer asks for the room needed, terminator included: the 8 characters of "plan.sgd"
    // give 9.
    EXPECT_EQ(GetFileNamePart("C:\\Docs\\plan.sgd", nullptr, 0), 9);
    EXPECT_EQ(GetFileNamePart("plan.sgd", nullptr, 0), 9) << "no separator: the whole name";

    std::array<char, 16> buffer{};
    // The filler makes untouched bytes visible; the zeros from the initialisation would look like
    // terminators.
    buffer.fill('#');
    EXPECT_EQ(GetFileNamePart("/a/b/plan.sgd", buffer.data(), 16), 0);
    EXPECT_STREQ(buffer.data(), "plan.sgd");

    buffer.fill('#');
    // The size counts the terminator, so 5 leaves room for the four characters "plan" and a zero
    // at index 4. Index 5 is the first byte past the limit.
    EXPECT_EQ(GetFileNamePart("/a/b/plan.sgd", buffer.data(), 5), 0);
    EXPECT_STREQ(buffer.data(), "plan");
    EXPECT_EQ(buffer[5], '#') << "nothing written past the given size";

    buffer.fill('#');
    // With a real buffer, size 0 does not measure: the result is 0 and not even a terminator is
    // written.
    EXPECT_EQ(GetFileNamePart("/a/b/plan.sgd", buffer.data(), 0), 0);
    EXPECT_EQ(buffer[0], '#');
}

TEST(FileUtilitiesTest, RelocatePathKeepsTheFoldersBothLocationsShare)
{
    struct Case {
        const char* path;
        const char* oldFolder;
        const char* newFolder;
        const char* expected;
    };
    // In the second case the file lies beside the old folder, one level up, so the result climbs
    // one level from the new folder too: "D:\New\x.txt". The third shows that a trailing separator
    // on the old folder changes nothing. In the fourth the rest of the path takes on the separator
    // style of the new folder.
    const Case cases[] = {
        {"C:\\Old\\Proj\\Docs\\a.txt", "C:\\Old\\Proj", "D:\\New\\Proj",
         "D:\\New\\Proj\\Docs\\a.txt"},
        {"C:\\Old\\x.txt", "C:\\Old\\Proj", "D:\\New\\Proj", "D:\\New\\x.txt"},
        {"C:\\Old\\Proj\\a.txt", "C:\\Old\\Proj\\", "D:\\Other", "D:\\Other\\a.txt"},
        // A workspace written on Windows, opened from a folder on this system.
        {"C:\\Work\\Proj\\Docs\\a.sgd", "C:\\Work\\Proj", "/home/ann/Proj",
         "/home/ann/Proj/Docs/a.sgd"},
        {"/srv/old/p/a.sgd", "/srv/old/p", "/home/ann/p", "/home/ann/p/a.sgd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out;
        EXPECT_TRUE(RelocatePath(out, c.path, c.oldFolder, c.newFolder));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(FileUtilitiesTest, RelocatePathRefusesWhatItCannotMove)
{
    // One string passes through every refused call, so the single check at the end shows that none
    // of them wrote to it.
    std::string out = "unchanged";
    EXPECT_FALSE(RelocatePath(out, "", "C:\\Old", "D:\\New"));
    EXPECT_FALSE(RelocatePath(out, "C:\\a", "", "D:\\New"));
    EXPECT_FALSE(RelocatePath(out, "C:\\a", "C:\\Old", ""));
    // Equal old and new folders count as a refusal, not as a successful move to the same place.
    EXPECT_FALSE(RelocatePath(out, "C:\\Old\\a", "C:\\Old", "C:\\Old"));
    EXPECT_FALSE(RelocatePath(out, "x.txt", "C:\\Old", "D:\\New")) << "nothing shared";
    EXPECT_EQ(out, "unchanged");
}

TEST(FileUtilitiesTest, ConvertPathSeparatorsBetweenColonsAndBackslashes)
{
    // The first colon stays and gains a backslash, while later colons are replaced by one. The way
    // back drops that added backslash, so the round trip restores the text.
    std::string path = "A:Folder:File";
    EXPECT_TRUE(ConvertPathSeparators(path, TRUE));
    EXPECT_EQ(path, "A:\\Folder\\File");
    EXPECT_TRUE(ConvertPathSeparators(path, FALSE));
    EXPECT_EQ(path, "A:Folder:File");

    // The first colon anchors the conversion: without one, both directions fail, even though this
    // text has a backslash to convert.
    std::string noColon = "Folder\\File";
    EXPECT_FALSE(ConvertPathSeparators(noColon, TRUE));
    EXPECT_FALSE(ConvertPathSeparators(noColon, FALSE));
    EXPECT_EQ(noColon, "Folder\\File");
    std::string empty;
    EXPECT_FALSE(ConvertPathSeparators(empty, TRUE));
}

/// A folder tree for one test, removed afterwards.
class FindFileRecursiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, which
        // afterwards holds the name of the created folder.
        std::string pattern = fs::temp_directory_path().string() + "/sgfind-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_StartDir = fs::current_path();
    }
    void TearDown() override
    {
        // Leave the tree before deleting it, since a test may have made it the working directory.
        // The error code overload keeps a failed removal from throwing out of the teardown.
        fs::current_path(m_StartDir);
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    // Creates missing parent folders first, because opening the stream would not. The temporary
    // stream closes at the end of its statement, so the file is complete before a search starts.
    void Touch(const fs::path& relative) const
    {
        fs::create_directories((m_Root / relative).parent_path());
        std::ofstream(m_Root / relative) << "x";
    }

    fs::path m_Root;
    fs::path m_StartDir;
};

TEST_F(FindFileRecursiveTest, FindsDepthFirstAndLeavesTheCurrentDirectoryAlone)
{
    // The match in "b" is nearer to the root, but "a" sorts first and is searched to its bottom
    // before "b" is entered.
    Touch("a/deep/b/target.sgl");
    Touch("b/target.sgl");
    Touch("c/other.txt");
    const fs::path before = fs::current_path();

    std::string name = "target.sgl";
    EXPECT_TRUE(FindFileRecursive(name, m_Root.c_str()));
    EXPECT_EQ(name, (m_Root / "a/deep/b/target.sgl").string()) << "depth first, in name order";
    EXPECT_EQ(fs::current_path(), before);

    Touch("target.sgl");
    // The string is both input and output: after a hit it holds the full path, so the name must be
    // set again before the next search.
    name = "target.sgl";
    EXPECT_TRUE(FindFileRecursive(name, m_Root.c_str()));
    EXPECT_EQ(name, (m_Root / "target.sgl").string()) << "the folder itself comes first";
}

TEST_F(FindFileRecursiveTest, MatchesWildcardsAndOtherCasesButNotFolders)
{
    Touch("lib/Shapes.SGL");
    fs::create_directories(m_Root / "sub/plan.sgt"); // a folder, not a file

    std::string name = "shapes.sgl";
    EXPECT_TRUE(FindFileRecursive(name, m_Root.c_str()));
    EXPECT_EQ(name, (m_Root / "lib/Shapes.SGL").string());

    name = "*.sgl";
    EXPECT_TRUE(FindFileRecursive(name, m_Root.c_str()));

    name = "plan.sgt";
    EXPECT_FALSE(FindFileRecursive(name, m_Root.c_str()));
    EXPECT_EQ(name, "plan.sgt");

    name = "";
    EXPECT_FALSE(FindFileRecursive(name, m_Root.c_str()));
    name = "x";
    EXPECT_FALSE(FindFileRecursive(name, (m_Root / "missing").c_str()));
}

TEST_F(FindFileRecursiveTest, EndsInAFolderTreeWithLinkLoops)
{
    fs::create_directories(m_Root / "a/b");
    // Followed blindly, this link gives the endless path a/b/up/a/b/up and so on.
    fs::create_symlink(m_Root, m_Root / "a/b/up");       // back to the top
    fs::create_symlink(m_Root / "a", m_Root / "a/self"); // into its own folder
    Touch("z/found.txt");

    std::string name = "found.txt";
    EXPECT_TRUE(FindFileRecursive(name, m_Root.c_str()));
    EXPECT_EQ(name, (m_Root / "z/found.txt").string());

    // A name that exists nowhere forces the search through the whole tree, so it returns only if
    // both loops are cut.
    name = "absent.txt";
    EXPECT_FALSE(FindFileRecursive(name, m_Root.c_str()));
}

TEST_F(FindFileRecursiveTest, RelativeFolderIsTakenFromTheCurrentDirectory)
{
    Touch("docs/readme.txt");
    fs::current_path(m_Root);
    std::string name = "readme.txt";
    EXPECT_TRUE(FindFileRecursive(name, "docs"));
    // The temporary folder may itself be reached through a link, while the current directory is
    // reported with links resolved; hence the canonical form on the expected side.
    EXPECT_EQ(fs::path(name), fs::canonical(m_Root) / "docs/readme.txt");
    EXPECT_EQ(fs::current_path(), fs::canonical(m_Root));
}

} // namespace
