/*
 * Runs CFileStream against real files in a scratch folder: opening, buffered reading and writing,
 * seeking, resizing, sharing, locking and closing. Most tests write through a stream and then look
 * at the file on disk, so the data must have left the stream's buffer by a flush, a close or the
 * destructor first. Sharing and locking are tested with two streams on one file in the same
 * process. A last test checks the table from open error numbers to stream errors.
 */
#include "support/scratch_folder.h"
#include "storage/stream/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Makes test bytes by the rule i * 13 + 5, cut to one byte: 5, 18, 31 and so on. As 13 is odd, all
// 256 values occur before the pattern repeats, so data shifted by a few bytes does not compare
// equal.
std::string Sequence(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.GetPath().empty());
        // With no wait between lock attempts, the refusals the tests provoke come back without
        // that delay. The call returns the previous interval, which TearDown puts back.
        m_OldInterval = SetLockingRetryInterval(std::chrono::milliseconds(0));
    }
    void TearDown() override { SetLockingRetryInterval(m_OldInterval); }

    std::string Path(const char* name) const { return m_Folder.File(name); }

    CScratchFolder m_Folder;
    std::chrono::milliseconds m_OldInterval{};
};

} // namespace

TEST_F(FileStreamTest, OpenModes)
{
    struct Case {
        const char* what;
        const char* existing; // contents of the file before, or null for none
        StreamOpenMode mode;
        StreamError error;
        BOOL isOpen;
        BOOL writable;
        const char* after; // contents afterwards, or null for no file
    };
    // Modes 0x3 and 0xB differ only in the bit 0x8, and only 0xB empties an existing file. Mode
    // 0x1 creates a missing file although the stream is not writable, whereas 0x105 reports it as
    // not found and leaves no file behind.
    const Case cases[] = {
        {"read a missing file", nullptr, 0x105, kStreamNotFound, FALSE, FALSE, nullptr},
        {"create a missing file", nullptr, 0xB, kStreamNoError, TRUE, TRUE, ""},
        {"read and write a missing file", nullptr, 0x3, kStreamNoError, TRUE, TRUE, ""},
        {"read a missing file, may create", nullptr, 0x1, kStreamNoError, TRUE, FALSE, ""},
        {"read an existing file", "abc", 0x105, kStreamNoError, TRUE, FALSE, "abc"},
        {"write an existing file", "abc", 0x3, kStreamNoError, TRUE, TRUE, "abc"},
        {"truncate an existing file", "abc", 0xB, kStreamNoError, TRUE, TRUE, ""},
        {"must exist and does", "abc", 0x6, kStreamNoError, TRUE, TRUE, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case left, so that a case without earlier contents really
        // starts with no file.
        unlink(Path("f").c_str());
        if (c.existing != nullptr)
            m_Folder.WriteFile("f", c.existing);
        CFileStream stream(Path("f"), c.mode);
        EXPECT_EQ(stream.GetError(), c.error);
        EXPECT_EQ(stream.IsOpen(), c.isOpen);
        EXPECT_EQ(stream.IsWritable(), c.writable);
        // The truncation flag is not kept in the reported mode; the other bits come back as they
        // were given.
        EXPECT_EQ(stream.GetOpenMode(), c.mode & ~kStreamTruncate);
        stream.Close();
        if (c.after == nullptr)
            EXPECT_NE(access(Path("f").c_str(), F_OK), 0);
        else
            EXPECT_EQ(m_Folder.ReadFile("f"), c.after);
    }
}

TEST_F(FileStreamTest, OpenFailuresOfTheWayThere)
{
    mkdir(Path("folder").c_str(), 0700);
    struct Case {
        const char* what;
        std::string path;
        StreamOpenMode mode;
        StreamError error;
    };
    // The cases tell three failures apart: the target is a folder, a folder on the way is missing,
    // or there is no name at all.
    const Case cases[] = {
        {"a folder", Path("folder"), 0x3, kStreamAccessDenied},
        {"a missing folder on the way", Path("none/f"), 0xB, kStreamPathNotFound},
        {"no name", "", 0x105, kStreamNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileStream stream(c.path, c.mode);
        EXPECT_EQ(stream.GetError(), c.error);
        EXPECT_FALSE(stream.IsWritable());
        std::uint8_t byte = 0;
        // A stream that failed to open can still be called; it just delivers no bytes.
        EXPECT_EQ(stream.Read(&byte, 1), 0u);
    }
}

TEST_F(FileStreamTest, AReadOnlyFileOpensForReadingAndRefusesWrites)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    m_Folder.WriteFile("f", "abc");
    chmod(Path("f").c_str(), 0444);
    CFileStream stream(Path("f"), 0x3);
    // Mode 0x3 asks for writing, but a file without write permission still opens, for reading only
    // and without an error. Callers learn of it from IsWritable, or from the write error at the
    // first Write.
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    EXPECT_FALSE(stream.IsWritable());
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_EQ(stream.GetError(), kStreamWriteError);
    stream.Close();
    EXPECT_EQ(m_Folder.ReadFile("f"), "abc");
}

TEST_F(FileStreamTest, BufferedWritesAndReadsAcrossTheBuffer)
{
    const std::string contents = Sequence(5000);
    {
        CFileStream stream(Path("f"), 0xB);
        ASSERT_EQ(stream.GetError(), kStreamNoError);
        // Pieces of 100 bytes do not divide the 1024-byte buffer evenly: the piece at 1000 runs to
        // 1099 and so crosses the boundary at 1024.
        for (std::size_t at = 0; at < contents.size(); at += 100)
            stream.Write(contents.data() + at, 100);
        EXPECT_EQ(stream.Tell(), 5000u);
        EXPECT_EQ(stream.Seek(kStreamEnd), 5000u);
        // The eight bytes cover offsets 1020 to 1027, four on each side of 1024.
        stream.Seek(1020);
        stream.Write("ABCDEFGH", 8); // across a buffer boundary
        stream.Flush();
        EXPECT_EQ(stream.GetError(), kStreamNoError);
    }
    std::string expected = contents;
    expected.replace(1020, 8, "ABCDEFGH");
    EXPECT_EQ(m_Folder.ReadFile("f"), expected);

    CFileStream stream(Path("f"), 0x105);
    // The sizes lie well below, just around and well above the buffer size of 1024, so reads are
    // served from within one buffer, exactly one, or several.
    for (const std::uint32_t piece : {1u, 7u, 1023u, 1024u, 1025u, 4000u}) {
        SCOPED_TRACE(piece);
        stream.Seek(0);
        std::string back;
        std::string chunk(piece, '\0');
        for (;;) {
            const std::uint32_t got = stream.Read(chunk.data(), piece);
            back.append(chunk, 0, got);
            // A short read marks the end. With pieces of 1025, four full reads give 4100 bytes and
            // the fifth gives 900; with pieces of 1, a last read of 0 bytes ends the loop.
            if (got < piece)
                break;
        }
        EXPECT_TRUE(stream.IsEof());
        EXPECT_EQ(back, expected);
    }
    EXPECT_EQ(stream.GetError(), kStreamNoError);
}

TEST_F(FileStreamTest, SeekingFarAndResizing)
{
    CFileStream stream(Path("f"), 0xB);
    EXPECT_EQ(stream.Seek(kStreamEnd), 0u);
    // Seeking past the end of an empty file is allowed; one byte written at offset 10 makes the
    // length 11.
    stream.Seek(10);
    stream.Write("x", 1);
    EXPECT_EQ(stream.Seek(kStreamEnd), 11u); // the gap becomes part of the file

    EXPECT_TRUE(stream.SetStreamSize(4));
    EXPECT_EQ(stream.Seek(kStreamEnd), 4u);
    EXPECT_TRUE(stream.SetStreamSize(100));
    EXPECT_EQ(stream.Seek(kStreamEnd), 100u);

    // Positions beyond what the file calls reach fail with the seek error.
    stream.Seek(0x80000000);
    // 0x80000000 is one more than the largest signed 32-bit value.
    EXPECT_EQ(stream.GetError(), kStreamSeekError);
}

TEST_F(FileStreamTest, SharingBetweenTwoStreamsInOneProcess)
{
    struct Case {
        StreamOpenMode first;
        StreamOpenMode second;
        StreamError error;
        BOOL writable;
    };
    // Each row opens the same file twice, and the order matters. With 0x3 open first, 0x405 is
    // refused; with 0x405 first, 0x3 still opens but cannot write. Mode 0xB gets no such fallback
    // and fails, as it would have to empty the file.
    const Case cases[] = {
        {0x105, 0x105, kStreamNoError, FALSE},
        {0x3, 0x3, kStreamNoError, TRUE},
        {0x803, 0x105, kStreamSharingViolation, FALSE},
        {0x105, 0x803, kStreamSharingViolation, FALSE},
        {0x203, 0x105, kStreamSharingViolation, FALSE},
        {0x3, 0x405, kStreamSharingViolation, FALSE},
        {0x105, 0x403, kStreamNoError, TRUE},
        // Another open denies writing: the file opens for reading only, without an error.
        {0x405, 0x3, kStreamNoError, FALSE},
        {0x405, 0xB, kStreamSharingViolation, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "first 0x" << c.first << ", second 0x" << c.second);
        // Written afresh for each case, because the reopening at the end of a case with mode 0xB
        // empties the file.
        m_Folder.WriteFile("f", "shared");
        CFileStream first(Path("f"), c.first);
        ASSERT_EQ(first.GetError(), kStreamNoError);
        CFileStream second(Path("f"), c.second);
        EXPECT_EQ(second.GetError(), c.error);
        EXPECT_EQ(second.IsWritable(), c.writable);
        EXPECT_EQ(m_Folder.ReadFile("f"), "shared"); // a refused truncation truncated nothing

        first.Close();
        // The same open now succeeds without an error, so the earlier refusal came only from the
        // first stream being open.
        second.Open(Path("f"), c.second);
        EXPECT_EQ(second.GetError(), kStreamNoError);
    }
}

TEST_F(FileStreamTest, LocksNestAndKeepOtherStreamsOut)
{
    m_Folder.WriteFile("f", Sequence(100));
    CFileStream first(Path("f"), 0x3);
    CFileStream second(Path("f"), 0x3);

    // Unlocking without a lock held is refused.
    EXPECT_FALSE(first.UnlockFile());
    ASSERT_TRUE(first.LockFile());
    ASSERT_TRUE(first.LockFile());
    EXPECT_EQ(first.GetLockCount(), 2);

    // LockFile on the first stream covers the whole file, so even one byte in the middle is
    // refused to the second.
    EXPECT_FALSE(second.LockRange(50, 1));
    EXPECT_EQ(second.GetError(), kStreamSharingViolation);
    // The error is cleared after each expected refusal, so that the check for no error near the
    // end speaks only of the last lock.
    second.ClearError();

    EXPECT_TRUE(first.UnlockFile());
    EXPECT_FALSE(second.LockRange(50, 1)); // one lock is still held
    second.ClearError();
    EXPECT_TRUE(first.UnlockFile());
    EXPECT_TRUE(second.LockRange(50, 1));
    // The second stream must give its range back, or the first could not lock the whole file again
    // below.
    EXPECT_TRUE(second.UnlockRange(50, 1));

    // Closing a stream that holds locks releases them.
    ASSERT_TRUE(first.LockFile());
    first.Close();
    EXPECT_TRUE(second.LockRange(0, 10));
    EXPECT_EQ(second.GetError(), kStreamNoError);

    CFileStream closed;
    EXPECT_FALSE(closed.LockFile());
}

TEST_F(FileStreamTest, ARangeLockCoversTheRangeAskedForWhateverTheBuffer)
{
    m_Folder.WriteFile("f", Sequence(3000));
    CFileStream first(Path("f"), 0x3);
    CFileStream second(Path("f"), 0x3);

    // The read fills the buffer, so the file's own position stands at 1024 while the stream's
    // stands at 10; the lock must still start at the position asked for.
    char bytes[10];
    first.Read(bytes, 10);
    // The lock covers bytes 5 to 14: byte 14 is refused to the second stream and byte 15 is free.
    // A lock taken at the file's own position would have hit the range at 1024 instead.
    ASSERT_TRUE(first.LockRange(5, 10));
    EXPECT_EQ(first.Tell(), 10u);

    EXPECT_FALSE(second.LockRange(14, 1));
    second.ClearError();
    EXPECT_TRUE(second.LockRange(15, 1));
    EXPECT_TRUE(second.LockRange(1024, 10));

    // The stream reads on where it was.
    EXPECT_EQ(first.Read(bytes, 10), 10u);
    // Locking moved neither the position nor the buffered data, so the next ten bytes are those at
    // offsets 10 to 19.
    EXPECT_EQ(std::string(bytes, 10), Sequence(3000).substr(10, 10));
}

TEST_F(FileStreamTest, CloseKeepsWhatWasWrittenAndReOpenReturns)
{
    {
        CFileStream stream(Path("f"), 0x3);
        stream.WriteUInt32(0x01020304);
        EXPECT_EQ(stream.GetFileName(), Path("f"));
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
        // A handle of 0 means that no file is open.
        EXPECT_EQ(stream.GetFileHandle(), 0);
        // Opens the same file again by the remembered name and mode, at position 0, so the read
        // below finds the number written before the close.
        stream.ReOpen();
        EXPECT_TRUE(stream.IsOpen());
        EXPECT_TRUE(stream.IsWritable());
        std::uint32_t value = 0;
        stream.ReadUInt32(value);
        EXPECT_EQ(value, 0x01020304u);
        stream.WriteByte(9); // left in the buffer for the destructor
    }
    // The number is stored low byte first, 04 03 02 01, and the 9 follows at offset 4, where the
    // read had stopped.
    EXPECT_EQ(m_Folder.ReadFile("f"), std::string("\x04\x03\x02\x01\x09", 5));
}

TEST(FileStreamOpenErrorTest, MapsTheOpenFileErrorNumbers)
{
    // Several codes share one error: 32, 33 and 36 all give 1800, and 6 and 112 both give 525. The
    // errors are written as plain numbers, so a changed constant fails the test.
    const std::pair<WORD, StreamError> cases[] = {
        {2, 770},   {3, 796},   {4, 2318},  {5, 1287},  {6, 525},   {19, 1287}, {32, 1800},
        {33, 1800}, {36, 1800}, {65, 1287}, {82, 4121}, {86, 1287}, {87, 2074}, {112, 525},
    };
    for (const auto& [code, error] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CFileStream::MapOpenError(code), error);
    }
}
