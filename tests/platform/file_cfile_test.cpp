/*
 * Runs CFile, its status and exception types and CArchive against real files in a temporary
 * directory. The fixture's helpers write and read through standard streams, so what CFile stores
 * is checked by independent means. Failures are tested in both forms: Open returns false and fills
 * the exception object it was given, while the constructor and the operations on a file throw. The
 * last test has an archive and its file share one position, which the archive must hand back
 * correctly when it is destroyed.
 */
#include "platform/files/archive.h"
#include "platform/files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Each test gets a fresh directory of its own, removed afterwards.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so they must end the string, and the
        // string holds the real name only after the call.
        std::string pattern = (fs::temp_directory_path() / "schemograph-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        // Gives the owner full rights on the directory first, so that its entries can be removed;
        // the error code keeps a failed cleanup from throwing.
        fs::permissions(m_Dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_Dir, ignored);
    }

    std::string PathOf(const char* name) const { return (m_Dir / name).string(); }

    void MakeFile(const char* name, const std::string& contents) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file when the helper returns.
        std::ofstream(PathOf(name), std::ios::binary) << contents;
    }

    std::string Contents(const char* name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        // A file that cannot be opened reads as an empty string, the same as an empty file.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_Dir;
};

TEST_F(FileTest, WriteSeekReadRoundTrip)
{
    const std::string path = PathOf("data.bin");
    CFile file;
    CFileException error;
    ASSERT_TRUE(file.Open(path.c_str(),
                          CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary |
                              CFile::shareExclusive,
                          &error))
        << error.GetErrorMessage();
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 10u);

    // Ten bytes were written, so four back from position 10 is 6, and the following read finds
    // only four bytes left.
    EXPECT_EQ(file.Seek(-4, CFile::current), 6u); // backwards, as a loading archive does
    char tail[8] = {};
    EXPECT_EQ(file.Read(tail, 8), 4u); // fewer at the end of the file
    EXPECT_EQ(std::string(tail, 4), "6789");
    EXPECT_EQ(file.Read(tail, 8), 0u);

    EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
    // Overwrites "23" in place, giving "01ab456789"; the length stays 10, so one before the end is
    // 9.
    file.Write("ab", 2);
    EXPECT_EQ(file.Seek(-1, CFile::end), 9u);
    file.Flush();

    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    file.SetLength(6); // extends with zeros
    file.Close();
    // The length is given explicitly because the text contains zero bytes, at which a plain C
    // string would end. Cutting to 4 left "01ab", and growing to 6 added the two zeros.
    EXPECT_EQ(Contents("data.bin"), std::string("01ab\0\0", 6));
}

TEST_F(FileTest, CreateTruncatesUnlessNoTruncate)
{
    MakeFile("keep.txt", "previous");
    {
        // The inner scope closes the file before its contents are read back below.
        CFile file(PathOf("keep.txt").c_str(),
                   CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(file.GetLength(), 8u);
        // Moves past the eight bytes that were kept, so the write appends and does not overwrite
        // them.
        file.SeekToEnd();
        file.Write("+", 1);
    }
    EXPECT_EQ(Contents("keep.txt"), "previous+");
    {
        CFile file(PathOf("keep.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        // The file is emptied by the opening itself, before anything is written.
        EXPECT_EQ(file.GetLength(), 0u);
    }
    EXPECT_EQ(Contents("keep.txt"), "");
}

TEST_F(FileTest, OpenFailuresReportTheirCause)
{
    MakeFile("plain", "x");
    fs::create_directory(m_Dir / "folder");
    // Opening a pipe for reading normally waits for a writer. There is none here, so the refusal
    // must come without such a wait or the test would hang.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);

    // A folder that does not exist counts as fileNotFound, but a path that leads through a plain
    // file counts as badPath.
    const struct {
        const char* what;
        std::string path;
        UINT flags;
        int cause;
    } cases[] = {
        {"missing file", PathOf("missing"), CFile::modeRead, CFileException::fileNotFound},
        {"missing folder", PathOf("nowhere/file"), CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound},
        {"file used as a folder", PathOf("plain/file"), CFile::modeRead, CFileException::badPath},
        {"folder", PathOf("folder"), CFile::modeRead, CFileException::accessDenied},
        {"named pipe", PathOf("pipe"), CFile::modeRead, CFileException::accessDenied},
        {"empty path", "", CFile::modeRead, CFileException::badPath},
        {"bad access mode", PathOf("plain"), 3, CFileException::genericException},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_NE(error.GetErrorMessage().find(c.path), std::string::npos);
        // Zero bytes are asked for, so the null buffer is no obstacle; the throw comes from the
        // file not being open.
        EXPECT_THROW(file.Read(nullptr, 0), CFileException); // nothing was left open
    }

    try {
        // The constructor has no exception object to fill, so it reports the failure by throwing.
        CFile thrown(PathOf("missing").c_str(), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
        // The system's own error number is kept beside the cause it was mapped to.
        EXPECT_EQ(error.m_lOsError, ENOENT);
        EXPECT_EQ(error.m_strFileName, PathOf("missing"));
    }
}

TEST_F(FileTest, ReadOnlyFilesShowTheAttribute)
{
    MakeFile("locked.sgt", "template");
    MakeFile("open.sgt", "template");
    // Mode 0444 takes the write permission from everybody, which is what the attribute must show.
    ASSERT_EQ(::chmod(PathOf("locked.sgt").c_str(), 0444), 0);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(PathOf("locked.sgt").c_str(), status));
    // The mask singles out one bit, so other attributes do not affect the comparison.
    EXPECT_EQ(status.m_attribute & CFile::readOnly, CFile::readOnly);
    EXPECT_EQ(status.m_size, 8u);
    ASSERT_TRUE(CFile::GetStatus(PathOf("open.sgt").c_str(), status));
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
    EXPECT_EQ(status.m_szFullName, PathOf("open.sgt"));
    EXPECT_FALSE(CFile::GetStatus(PathOf("missing").c_str(), status));

    CFile reader(PathOf("locked.sgt").c_str(), CFile::modeRead | CFile::shareDenyWrite);
    // The member form asks the open file, where the static form above goes by path; both must show
    // the attribute.
    ASSERT_TRUE(reader.GetStatus(status));
    EXPECT_EQ(status.m_attribute & CFile::readOnly, CFile::readOnly);
    try {
        // The mode of opening decides here and not the file's permissions. The cause is
        // accessDenied, although EBADF, the system's answer to writing on a read-only descriptor,
        // maps to invalidFile.
        reader.Write("x", 1); // opened for reading only
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    }
}

TEST_F(FileTest, ReadOnlyFileRefusesOpeningForWriting)
{
    MakeFile("locked.sgt", "template");
    ASSERT_EQ(::chmod(PathOf("locked.sgt").c_str(), 0444), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    CFile writer;
    CFileException error;
    EXPECT_FALSE(writer.Open(PathOf("locked.sgt").c_str(), CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
}

TEST_F(FileTest, NamesComeFromTheFullPath)
{
    MakeFile("drawing.v2.sgd", "");
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is restored right after the file
    // is opened.
    fs::current_path(m_Dir);
    CFile file("drawing.v2.sgd", CFile::modeRead);
    fs::current_path(previous);

    // The working directory has changed back by now, so the full path must have been fixed when
    // the file was opened.
    EXPECT_EQ(file.GetFilePath(), PathOf("drawing.v2.sgd"));
    EXPECT_EQ(file.GetFileName(), "drawing.v2.sgd");
    // Only the last extension is removed; the earlier dot belongs to the title.
    EXPECT_EQ(file.GetFileTitle(), "drawing.v2");
}

TEST_F(FileTest, SeekBeforeTheStartAndClosedFilesThrow)
{
    MakeFile("short", "abc");
    CFile file(PathOf("short").c_str(), CFile::modeRead);
    file.Seek(1, CFile::begin);
    try {
        // From position 1 this would lead to -1, which is refused.
        file.Seek(-2, CFile::current);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::badSeek);
    }
    // The refused seek must leave the position where it was.
    EXPECT_EQ(file.GetPosition(), 1u);

    file.Close();
    file.Close(); // closing twice is harmless
    file.Abort();
    try {
        file.GetLength();
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::invalidFile);
    }
    CFileStatus status;
    // Unlike GetLength, the status query answers a closed file with FALSE and does not throw.
    EXPECT_FALSE(file.GetStatus(status));
}

TEST(FileExceptionTest, ErrnoValuesMapToCauses)
{
    // Several error numbers share one cause, such as EACCES, EROFS and EISDIR. EINTR falls back to
    // genericException, and 0 means that there was no error.
    const struct {
        int errnoValue;
        int cause;
    } cases[] = {
        {ENOENT, CFileException::fileNotFound},     {ENOTDIR, CFileException::badPath},
        {EMFILE, CFileException::tooManyOpenFiles}, {EACCES, CFileException::accessDenied},
        {EROFS, CFileException::accessDenied},      {EISDIR, CFileException::accessDenied},
        {EBADF, CFileException::invalidFile},       {EIO, CFileException::hardIO},
        {EAGAIN, CFileException::sharingViolation}, {ENOLCK, CFileException::lockViolation},
        {ENOSPC, CFileException::diskFull},         {EDQUOT, CFileException::diskFull},
        {EINTR, CFileException::genericException},  {0, CFileException::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(CFileException::ErrnoToException(c.errnoValue), c.cause);
    }
    const CFileException error(CFileException::diskFull, ENOSPC, "/tmp/x.sgd");
    EXPECT_NE(error.GetErrorMessage().find("/tmp/x.sgd"), std::string::npos);
    EXPECT_STREQ(CArchiveException(CArchiveException::endOfFile).what(), "unexpected end of file");
    const CException& base = error; // both kinds are caught as CException and std::exception
    // what() names only the cause; the file's path appears in GetErrorMessage.
    EXPECT_STREQ(base.what(), "disk full");
}

TEST_F(FileTest, ArchiveOverADiskFileContinuesWhereTheLastOneStopped)
{
    const std::string path = PathOf("archive.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        // A length of 300 does not fit in one byte, so the string is stored with a three-byte
        // length in front.
        ar << 31 << std::string(300, 'n') << 77;
        // The archive is closed before its file, because closing it writes out what is still
        // buffered.
        ar.Close();
        file.Close();
    }
    CFile file(path.c_str(), CFile::modeRead);
    // Two ints of four bytes, the three-byte length and 300 characters make 311.
    EXPECT_EQ(file.GetLength(), 4u + 3 + 300 + 4);
    {
        // The archive reads ahead into its buffer, so while it lives the file's position can lie
        // beyond what has been extracted.
        CArchive ar(&file, CArchive::load);
        int format = 0;
        std::string name;
        ar >> format >> name;
        EXPECT_EQ(format, 31);
        EXPECT_EQ(name, std::string(300, 'n'));
    } // destroying the loading archive steps the file back
    // 4 + 3 + 300 bytes were extracted. The last int may have been buffered, but it was not taken,
    // so it must be available again.
    EXPECT_EQ(file.GetPosition(), 307u);
    int last = 0;
    // Reads the int past the archive, straight into memory, so the stored bytes must be in this
    // machine's order.
    EXPECT_EQ(file.Read(&last, 4), 4u);
    EXPECT_EQ(last, 77);
}

} // namespace
