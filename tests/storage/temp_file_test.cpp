/*
 * Checks how temporary files are named, created, kept and removed, using real files in a scratch
 * folder that stands in for the temporary folder. CTemporaryFile removes its file when destroyed
 * unless Release was called, while CTempFile and CTempFileStream keep theirs unless EnableRemove
 * was called. CreateTempName hands out just a path, so its caller has to unlink the file. Inner
 * blocks end an owner's life at a chosen point, and the path is saved before that so the disk can
 * be checked afterwards.
 */
#include "platform/files/temp_file.h"
#include "support/scratch_folder.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace {

// An empty path counts as absent. access follows symbolic links, so a link whose target is missing
// counts as absent too.
bool Exists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.GetPath().empty()); }

    CScratchFolder m_Folder;
    // Declared after the folder because it needs the folder's path. It is also destroyed first, so
    // the override ends while the folder still exists.
    CTempDirOverride m_TempDir{m_Folder.GetPath()};
};

} // namespace

TEST_F(TempFileTest, TheTemporaryFolderFollowsTmpdir)
{
    EXPECT_EQ(GetTempFolder(), m_Folder.GetPath());
    EXPECT_EQ(TempFolderName(), m_Folder.GetPath());
    {
        // A temporary folder that does not exist is passed over in favour of /tmp.
        CTempDirOverride missing(m_Folder.File("missing"));
        EXPECT_EQ(GetTempFolder(), "/tmp");
    }
    {
        CTempDirOverride slashes(m_Folder.GetPath() + "//");
        EXPECT_EQ(GetTempFolder(), m_Folder.GetPath());
    }
}

TEST_F(TempFileTest, FilesAreNewPrivateAndGoneWithTheirOwner)
{
    std::string firstPath;
    {
        std::optional<CTemporaryFile> first = CTemporaryFile::Create("pre", ".sfx");
        std::optional<CTemporaryFile> second = CTemporaryFile::Create("pre", ".sfx");
        ASSERT_TRUE(first && second);
        firstPath = first->GetPath();
        EXPECT_NE(firstPath, second->GetPath());
        // rfind with start 0 can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(firstPath.rfind(m_Folder.GetPath() + "/pre", 0), 0u);
        EXPECT_EQ(firstPath.substr(firstPath.size() - 4), ".sfx");

        struct stat status {};
        ASSERT_EQ(stat(firstPath.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_size, 0);

        // The optional still holds an object after the move, but one with an empty path, so only
        // the new owner removes the file.
        CTemporaryFile moved = std::move(*first);
        EXPECT_TRUE(first->GetPath().empty());
        EXPECT_TRUE(Exists(moved.GetPath()));
    }
    EXPECT_FALSE(Exists(firstPath));
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(TempFileTest, APrefixCannotLeaveTheFolder)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create("../up/", "/x");
    ASSERT_TRUE(file);
    // Each slash in the prefix becomes an underscore, so "../up/" turns into ".._up_" and stays
    // part of a plain file name.
    EXPECT_EQ(file->GetPath().rfind(m_Folder.GetPath() + "/.._up_", 0), 0u);
    EXPECT_EQ(m_Folder.List().size(), 1u);
}

TEST_F(TempFileTest, AFileIsRemovedAlsoWhenItsOwnerIsLeftByAnException)
{
    std::string path;
    try {
        std::optional<CTemporaryFile> file = CTemporaryFile::Create("throw");
        ASSERT_TRUE(file);
        path = file->GetPath();
        throw std::runtime_error("half-way");
    } catch (const std::runtime_error&) {
    }
    // Needed because Exists is false for an empty path: without it, the next check would also pass
    // if no file had ever been made.
    EXPECT_FALSE(path.empty());
    EXPECT_FALSE(Exists(path));
}

TEST_F(TempFileTest, CreateAtRefusesAnythingThatExists)
{
    m_Folder.WriteFile("taken", "x");
    // The link points at a file that does not exist. CreateAt has to refuse the link itself, since
    // following it would create "elsewhere".
    symlink(m_Folder.File("elsewhere").c_str(), m_Folder.File("link").c_str());
    EXPECT_FALSE(CTemporaryFile::CreateAt(m_Folder.File("taken")));
    EXPECT_FALSE(CTemporaryFile::CreateAt(m_Folder.File("link")));
    EXPECT_FALSE(Exists(m_Folder.File("elsewhere")));
    std::optional<CTemporaryFile> file = CTemporaryFile::CreateAt(m_Folder.File("free"));
    ASSERT_TRUE(file);
    EXPECT_EQ(m_Folder.ReadFile("taken"), "x");
}

TEST_F(TempFileTest, ReleaseKeepsTheFile)
{
    std::string path;
    {
        std::optional<CTemporaryFile> file = CTemporaryFile::Create("keep");
        ASSERT_TRUE(file);
        path = file->Release();
    }
    EXPECT_TRUE(Exists(path));
    unlink(path.c_str());
}

TEST_F(TempFileTest, CreateTempNameMakesAFileThatAFileStreamCanTake)
{
    const std::string first = CreateTempName("sv");
    const std::string second = CreateTempName("sv");
    // The file is already on disk when the name comes back, which keeps the second call from
    // returning the same name.
    ASSERT_TRUE(Exists(first));
    EXPECT_NE(first, second);
    {
        CFileStream stream(first, 0xB);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
        EXPECT_TRUE(stream.IsWritable());
    }
    unlink(first.c_str());
    unlink(second.c_str());
}

TEST_F(TempFileTest, TempFileStaysUnlessRemovalIsEnabled)
{
    std::string kept;
    std::string removed;
    {
        CTempFile keep("tf");
        CTempFile remove("tf", 7);
        ASSERT_TRUE(keep.IsValid() && remove.IsValid());
        EXPECT_EQ(remove.GetFlag(), 7);
        kept = keep.GetName();
        removed = remove.GetName();
        remove.EnableRemove();
    }
    EXPECT_TRUE(Exists(kept));
    EXPECT_FALSE(Exists(removed));
    unlink(kept.c_str());
}

TEST_F(TempFileTest, TempFileWithoutAUsableFolderHasNoName)
{
    // /proc exists, so there is no fallback to /tmp, but no ordinary file can be created in it.
    CTempDirOverride unwritable("/proc");
    const CTempFile file("tf");
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(CreateTempName("tf").empty());
}

TEST_F(TempFileTest, TempFileStreamOwnsAStreamOnItsFile)
{
    std::string name;
    {
        CTempFileStream temp("ts");
        ASSERT_TRUE(temp.IsValid());
        name = temp.GetName();
        CFileStream* stream = temp.GetStream(0xB);
        ASSERT_NE(stream, nullptr);
        // The first call opens the stream and later calls return the same one, whatever mode they
        // pass. It belongs to temp, so the pointer must not be used after the block.
        EXPECT_EQ(temp.GetStream(0x105), stream); // the first mode stays
        EXPECT_TRUE(stream->IsWritable());
        stream->Write("data", 4);
        temp.EnableRemove();
    }
    EXPECT_FALSE(Exists(name));
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(TempFileTest, NumberedNamesTakeTheFirstFreeCounter)
{
    // The counter starts at the given 7 and goes up until the whole name, extension included, is
    // free. With pkg7.tmp taken, first gets 8; pkg7.bin is still free for second; third finds 7
    // and 8 in use and gets 9.
    m_Folder.WriteFile("pkg7.tmp", "taken");
    CTempFileStream first("pkg", "", 7);
    CTempFileStream second("pkg", ".bin", 7);
    CTempFileStream third("pkg", "", 7);
    EXPECT_EQ(first.GetName(), m_Folder.File("pkg8.tmp"));
    EXPECT_EQ(second.GetName(), m_Folder.File("pkg7.bin"));
    EXPECT_EQ(third.GetName(), m_Folder.File("pkg9.tmp"));
    first.EnableRemove();
    second.EnableRemove();
    third.EnableRemove();
}
