/*
 * Tests file functions with the Win16 interface on top of a POSIX system: opening with share
 * modes, reading, writing, seeking, resizing and locking byte ranges. Each test works in its own
 * scratch folder, opens files through OpenFile and checks the handle, the error number in the
 * OFSTRUCT or errno. Two kinds of lock are kept apart: share modes, which decide whether a second
 * open is allowed, and byte ranges taken with _locking on an open handle. Both must act between
 * two opens of one process, and share modes must also act between processes. The last test checks
 * the table from errno to Windows error numbers.
 */
#include "platform/files/win16_file.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace {

// Gives each test a scratch folder and takes the waiting time out of _LK_LOCK. The retry interval
// is shared by the tests in the process, so the old value is kept and put back in TearDown.
class Win16FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.GetPath().empty());
        // With an interval of 0 the test in which _LK_LOCK has to give up runs through its tries
        // without sleeping.
        m_OldInterval = SetLockingRetryInterval(std::chrono::milliseconds(0));
    }
    void TearDown() override { SetLockingRetryInterval(m_OldInterval); }

    std::string Path(const char* name) const { return m_Folder.File(name); }

    /// Opens and answers the error number (0 when the open worked), closing again at once.
    WORD TryOpen(const std::string& path, UINT style) const
    {
        OFSTRUCT record;
        const HFILE file = OpenFile(path.c_str(), &record, style);
        if (file != HFILE_ERROR)
            _lclose(file);
        // nErrCode is read only after a failure, so record needs no start value. By now the file
        // is closed again, and the test can go on to open it in another mode.
        return file == HFILE_ERROR ? record.nErrCode : 0;
    }

    CScratchFolder m_Folder;
    std::chrono::milliseconds m_OldInterval{};
};

/// Closes a handle at the end of a scope.
class CHandle {
public:
    explicit CHandle(HFILE file) : m_File(file) {}
    ~CHandle()
    {
        if (m_File != HFILE_ERROR)
            _lclose(m_File);
    }
    // A copy would close the same handle number a second time, when the number may already belong
    // to another file.
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    HFILE Get() const { return m_File; }
    // Ends the open before the scope does. Setting the handle to HFILE_ERROR keeps the destructor
    // from closing it again.
    void Close()
    {
        _lclose(m_File);
        m_File = HFILE_ERROR;
    }

private:
    HFILE m_File;
};

} // namespace

TEST_F(Win16FileTest, OpenFileReportsWindowsErrorNumbers)
{
    m_Folder.WriteFile("present", "abc");
    mkdir(Path("folder").c_str(), 0700);
    // Opening a FIFO for reading normally waits until some process opens it for writing. No writer
    // ever comes here, so an OpenFile that waited would hang the test.
    mkfifo(Path("pipe").c_str(), 0600);
    struct Case {
        const char* what;
        std::string path;
        UINT style;
        WORD error;
    };
    // The error depends on which part of the path fails: a missing last part gives
    // ERROR_FILE_NOT_FOUND, while an earlier part that is missing or is no folder gives
    // ERROR_PATH_NOT_FOUND. The two bad styles are just past the valid values: access goes from 0
    // to 2, and the share modes end at 0x40.
    const Case cases[] = {
        {"existing file", Path("present"), OF_READ, 0},
        {"missing file", Path("missing"), OF_READ, ERROR_FILE_NOT_FOUND},
        {"missing folder on the way", Path("nowhere/file"), OF_READ, ERROR_PATH_NOT_FOUND},
        {"a file used as a folder", Path("present/file"), OF_READ, ERROR_PATH_NOT_FOUND},
        {"a folder", Path("folder"), OF_READ, ERROR_ACCESS_DENIED},
        {"a folder to write", Path("folder"), OF_READWRITE, ERROR_ACCESS_DENIED},
        {"a pipe (must not block)", Path("pipe"), OF_READ, ERROR_ACCESS_DENIED},
        {"empty name", "", OF_READ, ERROR_FILE_NOT_FOUND},
        {"bad access bits", Path("present"), 3, ERROR_INVALID_PARAMETER},
        {"bad share bits", Path("present"), 0x50, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TryOpen(c.path, c.style), c.error);
    }
}

TEST_F(Win16FileTest, OpenFileFillsTheRecordAndHandsOutNoStandardDescriptor)
{
    m_Folder.WriteFile("f", "x");
    OFSTRUCT record;
    // A leftover number in the record shows whether a successful open really writes 0 there.
    record.nErrCode = 99;
    CHandle file(OpenFile(Path("f").c_str(), &record, OF_READ));
    ASSERT_NE(file.Get(), HFILE_ERROR);
    // Descriptors 0 to 2 are standard input, output and error. A file that got one of them would
    // receive whatever the process prints there.
    EXPECT_GT(file.Get(), 2);
    EXPECT_EQ(record.nErrCode, 0);
    EXPECT_EQ(record.cBytes, sizeof(OFSTRUCT));
    // A path too long for the record is cut to leave room for the closing zero, so the expected
    // text is cut in the same way and the test holds for a scratch folder of any length.
    EXPECT_EQ(std::string(record.szPathName), Path("f").substr(0, OFS_MAXPATHNAME - 1));
}

TEST_F(Win16FileTest, CreateMakesOrEmptiesAndOpensForWriting)
{
    m_Folder.WriteFile("old", "old contents");
    for (const char* name : {"new", "old"}) {
        SCOPED_TRACE(name);
        CHandle file(OpenFile(Path(name).c_str(), nullptr, OF_CREATE));
        ASSERT_NE(file.Get(), HFILE_ERROR);
        // The end is at 0 in both cases: "new" has just been made, and "old" must have lost its 12
        // bytes.
        EXPECT_EQ(_llseek(file.Get(), 0, FILE_END), 0);
        EXPECT_EQ(_hwrite(file.Get(), "xy", 2), 2);
        file.Close();
        EXPECT_EQ(m_Folder.ReadFile(name), "xy");
    }
}

TEST_F(Win16FileTest, ExistProbesWithoutKeepingAHandle)
{
    m_Folder.WriteFile("f", "x");
    OFSTRUCT record;
    // The result is only compared and not closed, because with OF_EXIST it just says that the file
    // is there.
    EXPECT_NE(OpenFile(Path("f").c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile(Path("g").c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND);
    // Nothing stays open: an exclusive open succeeds.
    EXPECT_EQ(TryOpen(Path("f"), OF_READWRITE | OF_SHARE_EXCLUSIVE), 0);
}

TEST_F(Win16FileTest, ShareModesOfTwoOpensInOneProcess)
{
    m_Folder.WriteFile("f", "data");
    struct Case {
        UINT first;
        UINT second;
        bool allowed;
    };
    // A refusal can come from either side. The first open's share mode may forbid the access the
    // second asks for, or the second's share mode may forbid an access the first already has. For
    // example, OF_READWRITE with OF_SHARE_DENY_NONE denies nothing itself, yet a second open with
    // OF_SHARE_DENY_WRITE fails because the first can write. Two OF_SHARE_COMPAT opens get along
    // with each other.
    const Case cases[] = {
        {OF_READ | OF_SHARE_DENY_NONE, OF_READWRITE | OF_SHARE_DENY_NONE, true},
        {OF_READ | OF_SHARE_COMPAT, OF_READWRITE | OF_SHARE_COMPAT, true},
        {OF_READ | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_EXCLUSIVE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, true},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READWRITE | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_WRITE, true},
        {OF_READWRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false},
        {OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, true},
        {OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_READ, true},
        {OF_READ | OF_SHARE_DENY_NONE, OF_WRITE | OF_SHARE_DENY_READ, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_CREATE | OF_SHARE_DENY_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "first 0x" << c.first << ", second 0x" << c.second);
        CHandle first(OpenFile(Path("f").c_str(), nullptr, c.first));
        ASSERT_NE(first.Get(), HFILE_ERROR);
        EXPECT_EQ(TryOpen(Path("f"), c.second), c.allowed ? 0 : ERROR_SHARING_VIOLATION);
        // Once the first open is gone, nothing stands against the second.
        first.Close();
        // The repeated open succeeds in each row, which shows that the refusal came from the first
        // handle and not from the style itself.
        m_Folder.WriteFile("f", "data");
        EXPECT_EQ(TryOpen(Path("f"), c.second), 0);
    }
}

TEST_F(Win16FileTest, ShareModesHoldAcrossProcesses)
{
    m_Folder.WriteFile("f", "data");
    CHandle first(OpenFile(Path("f").c_str(), nullptr, OF_READ | OF_SHARE_DENY_WRITE));
    ASSERT_NE(first.Get(), HFILE_ERROR);
    // The child inherits the parent's descriptor, but its two opens are new ones and have to be
    // checked against the share mode like those of any other process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OFSTRUCT record;
        const HFILE writer = OpenFile(Path("f").c_str(), &record, OF_READWRITE);
        const HFILE reader = OpenFile(Path("f").c_str(), nullptr, OF_READ);
        // A failed EXPECT in the child would not reach the parent's test result, so the verdict
        // travels as the exit code. _exit also skips the destructors and exit handlers the child
        // has copied from the parent.
        _exit(writer == HFILE_ERROR && record.nErrCode == ERROR_SHARING_VIOLATION &&
                      reader != HFILE_ERROR
                  ? 0
                  : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Win16FileTest, RefusedCreateLeavesTheFileAlone)
{
    m_Folder.WriteFile("f", "keep me");
    CHandle first(OpenFile(Path("f").c_str(), nullptr, OF_READ | OF_SHARE_DENY_WRITE));
    ASSERT_NE(first.Get(), HFILE_ERROR);
    EXPECT_EQ(TryOpen(Path("f"), OF_CREATE), ERROR_SHARING_VIOLATION);
    // The share mode has to be checked before the file is emptied. Cutting the file as part of the
    // open itself would lose the text even though the open is then refused.
    EXPECT_EQ(m_Folder.ReadFile("f"), "keep me");
}

TEST_F(Win16FileTest, ClosingOneOpenKeepsTheShareModeOfAnother)
{
    // Process-wide record locks would drop every lock of the file when any descriptor of it
    // closes; the share modes must survive that.
    m_Folder.WriteFile("f", "x");
    // In spite of its name this open denies only writing, which is why the reader below gets in.
    CHandle exclusive(OpenFile(Path("f").c_str(), nullptr, OF_READ | OF_SHARE_DENY_WRITE));
    ASSERT_NE(exclusive.Get(), HFILE_ERROR);
    CHandle reader(OpenFile(Path("f").c_str(), nullptr, OF_READ | OF_SHARE_DENY_NONE));
    ASSERT_NE(reader.Get(), HFILE_ERROR);
    reader.Close();
    EXPECT_EQ(TryOpen(Path("f"), OF_READWRITE), ERROR_SHARING_VIOLATION);
}

TEST_F(Win16FileTest, ReadWriteAndSeek)
{
    CHandle file(OpenFile(Path("f").c_str(), nullptr, OF_CREATE));
    ASSERT_NE(file.Get(), HFILE_ERROR);
    EXPECT_EQ(_lwrite(file.Get(), "hello world", 11), 11u);
    EXPECT_EQ(_hwrite(file.Get(), "", 0), 0); // writes nothing, cuts nothing
    EXPECT_EQ(_llseek(file.Get(), 0, FILE_END), 11);
    EXPECT_EQ(_llseek(file.Get(), 6, FILE_BEGIN), 6);
    // The zeros end the string after the five bytes that are read. The read leaves the position at
    // 11, so going back 5 gives 6 again.
    char bytes[16] = {};
    EXPECT_EQ(_hread(file.Get(), bytes, 16), 5); // fewer only at the end
    EXPECT_EQ(std::string(bytes), "world");
    EXPECT_EQ(_llseek(file.Get(), -5, FILE_CURRENT), 6);
    EXPECT_EQ(_lread(file.Get(), bytes, 3), 3u);
    // A position before the start of the file and an unknown origin are refused with HFILE_ERROR,
    // as are calls on a handle that is itself HFILE_ERROR.
    EXPECT_EQ(_llseek(file.Get(), -1, FILE_BEGIN), HFILE_ERROR);
    EXPECT_EQ(_llseek(file.Get(), 0, 7), HFILE_ERROR);
    EXPECT_EQ(_hread(HFILE_ERROR, bytes, 1), HFILE_ERROR);
    EXPECT_EQ(_lclose(HFILE_ERROR), HFILE_ERROR);
}

TEST_F(Win16FileTest, WritingAReadOnlyHandleFails)
{
    m_Folder.WriteFile("f", "abc");
    CHandle file(OpenFile(Path("f").c_str(), nullptr, OF_READ));
    ASSERT_NE(file.Get(), HFILE_ERROR);
    EXPECT_EQ(_hwrite(file.Get(), "x", 1), HFILE_ERROR);
    // Cleared first, so that the check below sees what this call sets and not a value left by an
    // earlier one.
    errno = 0;
    EXPECT_EQ(_chsize(file.Get(), 1), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(m_Folder.ReadFile("f"), "abc");
}

TEST_F(Win16FileTest, ChangeSizeCutsAndExtendsWithZeros)
{
    CHandle file(OpenFile(Path("f").c_str(), nullptr, OF_CREATE));
    ASSERT_NE(file.Get(), HFILE_ERROR);
    _hwrite(file.Get(), "abcdef", 6);
    EXPECT_EQ(_chsize(file.Get(), 3), 0);
    EXPECT_EQ(m_Folder.ReadFile("f"), "abc");
    EXPECT_EQ(_chsize(file.Get(), 5), 0);
    // The length 5 has to be given, because a string made from the literal alone would stop at the
    // first zero and hold only "abc".
    EXPECT_EQ(m_Folder.ReadFile("f"), std::string("abc\0\0", 5));
    errno = 0;
    EXPECT_EQ(_chsize(file.Get(), -1), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Win16FileTest, LockingKeepsOtherHandlesOffTheRange)
{
    m_Folder.WriteFile("f", std::string(100, 'x'));
    CHandle first(OpenFile(Path("f").c_str(), nullptr, OF_READWRITE));
    CHandle second(OpenFile(Path("f").c_str(), nullptr, OF_READWRITE));
    ASSERT_NE(first.Get(), HFILE_ERROR);
    ASSERT_NE(second.Get(), HFILE_ERROR);

    // _locking takes its range from the current position, so the seek decides where the lock
    // starts: 10 plus 20 bytes ends at 29.
    _llseek(first.Get(), 10, FILE_BEGIN);
    ASSERT_EQ(_locking(first.Get(), _LK_NBLCK, 20), 0); // bytes 10 to 29

    struct Case {
        LONG start;
        LONG count;
        bool free;
    };
    // The rows test both edges: 0 to 9 ends just before the lock, 0 to 10 touches its first byte,
    // 29 is its last byte and 30 is the first free one.
    const Case cases[] = {{0, 10, true}, {0, 11, false}, {29, 1, false}, {30, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
        _llseek(second.Get(), c.start, FILE_BEGIN);
        errno = 0;
        const int result = _locking(second.Get(), _LK_NBLCK, c.count);
        EXPECT_EQ(result, c.free ? 0 : -1);
        // A free range is given back at once, or second would still hold bytes of its own in the
        // later steps. The unlock counts on the position still being at c.start.
        if (c.free) {
            _locking(second.Get(), _LK_UNLCK, c.count);
        } else {
            EXPECT_EQ(errno, EACCES);
        }
    }

    // The waiting mode tries again and then gives up with EDEADLOCK.
    _llseek(second.Get(), 15, FILE_BEGIN);
    errno = 0;
    // A range that is taken gives EACCES with _LK_NBLCK, but EDEADLOCK once _LK_LOCK has used up
    // its tries.
    EXPECT_EQ(_locking(second.Get(), _LK_LOCK, 1), -1);
    EXPECT_EQ(errno, EDEADLOCK);

    // The unlock must name the same range as the lock, so first goes back to 10.
    _llseek(first.Get(), 10, FILE_BEGIN);
    EXPECT_EQ(_locking(first.Get(), _LK_UNLCK, 20), 0);
    _llseek(second.Get(), 15, FILE_BEGIN);
    EXPECT_EQ(_locking(second.Get(), _LK_LOCK, 1), 0);

    // Closing a handle drops its locks.
    second.Close();
    // Byte 15 was locked through second until its Close, so this lock succeeds only if closing
    // really gave the byte back.
    _llseek(first.Get(), 15, FILE_BEGIN);
    EXPECT_EQ(_locking(first.Get(), _LK_NBLCK, 1), 0);

    errno = 0;
    // An unknown mode and a negative count are refused.
    EXPECT_EQ(_locking(first.Get(), 9, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_locking(first.Get(), _LK_LOCK, -1), -1);
}

TEST_F(Win16FileTest, ByteRangeLocksAndShareModesDoNotMeet)
{
    m_Folder.WriteFile("f", "x");
    CHandle first(OpenFile(Path("f").c_str(), nullptr, OF_READWRITE | OF_SHARE_DENY_NONE));
    ASSERT_NE(first.Get(), HFILE_ERROR);
    _llseek(first.Get(), 0, FILE_BEGIN);
    // The range starts at 0 and runs far past the one byte of the file. If share modes were kept
    // as locks on bytes inside it, the open below would be refused.
    ASSERT_EQ(_locking(first.Get(), _LK_NBLCK, 0x7FFFFFFF), 0);
    EXPECT_EQ(TryOpen(Path("f"), OF_READWRITE | OF_SHARE_DENY_NONE), 0);
}

TEST(WinErrorFromErrnoTest, MapsTheCommonCauses)
{
    // EACCES and EPERM share the number 5, so the errno value cannot be recovered from the Windows
    // number.
    const std::pair<int, WORD> cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},  {EACCES, 5},   {EPERM, 5}, {EROFS, 19},
        {EBUSY, 32}, {EAGAIN, 33}, {EINVAL, 87}, {ENOSPC, 112}, {EIO, 31},
    };
    for (const auto& [error, windows] : cases) {
        SCOPED_TRACE(error);
        EXPECT_EQ(WinErrorFromErrno(error), windows);
    }
}
