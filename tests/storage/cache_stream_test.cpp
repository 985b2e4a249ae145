/*
 * Checks a stream that holds its bytes in memory and moves them to a file once its end passes a
 * threshold. The tests fill a stream to a chosen limit, push it over by a write or by a seek and
 * flush, then read the content back, which has to be the same on either side of the move. They
 * also cover where the file's name comes from, whether the file outlives the stream, and what
 * happens when it cannot be made. The shared fixture points temporary files at a scratch folder,
 * so listing that folder shows what is on disk.
 */
#include "support/scratch_folder.h"
#include "storage/stream/cache_stream.h"
#include "storage/stream/stream_byte_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The term i * 31 alone repeats every 256 bytes, so i / 256 shifts each block by one: byte 0 is 0
// and byte 256 is 1. Data misplaced by a whole block therefore compares as different.
Bytes Sequence(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 256) & 0xFF);
    return bytes;
}

class CacheStreamTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_FALSE(m_Folder.GetPath().empty()); }

    // Has to stay declared before m_TempDir, whose initializer reads its path; members are built
    // in this order and destroyed in reverse.
    CScratchFolder m_Folder;
    CTempDirOverride m_TempDir{m_Folder.GetPath()};
};

// The first argument is the pointer stored in the CCallbackLink, here a string with the complete
// file name, and the second is the stream asking. The string has to live until the move.
long NameInFolder(void* folder, void* cacheStream)
{
    auto* stream = static_cast<CCacheStream*>(cacheStream);
    stream->SetSwapName(*static_cast<std::string*>(folder));
    return 1;
}

} // namespace

TEST_F(CacheStreamTest, MovesToAFileAtByte20481AndKeepsEveryByte)
{
    const Bytes data = Sequence(30000);
    // Declared outside the block so that the name can still be tested after the stream is
    // destroyed.
    std::string swapName;
    {
        CCacheStream stream;
        EXPECT_EQ(stream.GetThreshold(), 20480u);
        EXPECT_EQ(stream.Write(data.data(), 20480), 20480u);
        stream.Flush();
        EXPECT_FALSE(stream.IsOnFile());
        EXPECT_NE(stream.GetBuffer(), nullptr);
        EXPECT_TRUE(m_Folder.List().empty()); // nothing on disk yet

        // Exactly 20480 bytes still fit, even after a flush; the end at 20481 is the first one
        // over the limit.
        EXPECT_EQ(stream.Write(data.data() + 20480, 1), 1u);
        EXPECT_TRUE(stream.IsOnFile());
        EXPECT_EQ(stream.Tell(), 20481u);
        EXPECT_EQ(stream.GetBuffer(), nullptr);
        swapName = stream.GetSwapName();
        EXPECT_EQ(m_Folder.List().size(), 1u);
        // With 0 as the start position, rfind matches at the beginning or not at all, so this is a
        // prefix test.
        EXPECT_EQ(swapName.rfind(m_Folder.GetPath() + "/", 0), 0u);

        stream.Write(data.data() + 20481, 30000 - 20481);
        EXPECT_EQ(stream.GetSize(), 30000u);

        // The bytes read back across the boundary are those written before and after it.
        for (const std::uint32_t start : {0u, 20470u, 20480u, 20481u}) {
            // The starts cover the whole content, a read across the old limit, the byte that
            // caused the move, and the first byte written after it.
            SCOPED_TRACE(start);
            stream.Seek(start);
            Bytes back(30000 - start);
            EXPECT_EQ(stream.Read(back.data(), static_cast<std::uint32_t>(back.size())),
                      back.size());
            EXPECT_EQ(back, Bytes(data.begin() + start, data.end()));
        }
        EXPECT_EQ(stream.GetError(), kStreamNoError);
    }
    EXPECT_NE(access(swapName.c_str(), F_OK), 0);
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(CacheStreamTest, AWriteInTheMiddleDoesNotMoveWhileTheEndStaysWithinTheLimit)
{
    CCacheStream stream(100);
    const Bytes data = Sequence(100);
    stream.Write(data.data(), 100);
    stream.Seek(50);
    stream.Write(data.data(), 50);
    EXPECT_FALSE(stream.IsOnFile());
    // The overwrite ended at 50 + 50 = 100, which is still within the limit. This byte goes to
    // position 100 and makes the size 101.
    stream.Write(data.data(), 1);
    EXPECT_TRUE(stream.IsOnFile());
    EXPECT_EQ(stream.GetSize(), 101u);
}

TEST_F(CacheStreamTest, ASeekBeyondTheLimitMovesAtTheNextFlush)
{
    CCacheStream stream;
    stream.Write("head", 4);
    stream.Seek(30000);
    EXPECT_FALSE(stream.IsOnFile());
    stream.Flush();
    EXPECT_TRUE(stream.IsOnFile());
    // The move keeps the position, so the four bytes of "tail" end at 30004.
    EXPECT_EQ(stream.Tell(), 30000u);
    stream.Write("tail", 4);
    EXPECT_EQ(stream.GetSize(), 30004u);
    char bytes[4] = {};
    stream.Seek(0);
    stream.Read(bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "head");
}

TEST_F(CacheStreamTest, ANamedFileIsUsedAndKept)
{
    const std::string name = m_Folder.File("named.bin");
    const Bytes data = Sequence(5000);
    {
        CCacheStream stream(name, 100000, 4096);
        stream.Write(data.data(), 5000);
        // Already on file with 5000 bytes, an amount the default stream keeps in memory.
        EXPECT_TRUE(stream.IsOnFile());
        EXPECT_EQ(stream.GetSwapName(), name);
        stream.Flush();
    }
    // Read after the stream is gone: a file named by the caller stays, unlike a temporary one.
    const std::string contents = m_Folder.ReadFile("named.bin");
    EXPECT_EQ(Bytes(contents.begin(), contents.end()), data);
}

TEST_F(CacheStreamTest, TheNameHandlerIsAskedOnceAtTheMove)
{
    std::string name = m_Folder.File("from-handler");
    CCacheStream stream(16);
    stream.SetNameHandler(CCallbackLink(&name, NameInFolder));
    EXPECT_TRUE(stream.GetNameHandler().IsSet());
    stream.Write("0123456789abcdefg", 17);
    EXPECT_TRUE(stream.IsOnFile());
    EXPECT_EQ(stream.GetSwapName(), name);
    // The move clears the handler, so it cannot be asked a second time.
    EXPECT_FALSE(stream.GetNameHandler().IsSet());
}

TEST_F(CacheStreamTest, AFileThatCannotBeMadeLeavesTheBytesInMemory)
{
    // The parent folders do not exist, so creating the file fails. The write of 100 bytes still
    // has to succeed in full, past the limit of 16.
    std::string name = m_Folder.File("no/such/folder/file");
    CCacheStream stream(16);
    stream.SetNameHandler(CCallbackLink(&name, NameInFolder));
    const Bytes data = Sequence(100);
    EXPECT_EQ(stream.Write(data.data(), 100), 100u);
    EXPECT_FALSE(stream.IsOnFile());
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    stream.Seek(0);
    Bytes back(100);
    EXPECT_EQ(stream.Read(back.data(), 100), 100u);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(CacheStreamTest, SharedThroughAByteDevice)
{
    const Bytes data = Sequence(50000);
    {
        // Nothing here keeps a pointer to the cache stream, so the folder listing has to show that
        // it moved. The folder is empty after the block only if destroying the outer stream
        // reaches down to the cache stream.
        CStream stream(new CStreamByteDevice(new CCacheStream(), TRUE));
        EXPECT_EQ(stream.Write(data.data(), 50000), 50000u);
        stream.Seek(0);
        Bytes back(50000);
        EXPECT_EQ(stream.Read(back.data(), 50000), 50000u);
        EXPECT_EQ(back, data);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
        EXPECT_EQ(m_Folder.List().size(), 1u);
    }
    EXPECT_TRUE(m_Folder.List().empty());
}

TEST_F(CacheStreamTest, ErrorsOfTheFileShowInTheCacheStream)
{
    CCacheStream stream(16);
    const Bytes data = Sequence(100);
    stream.Write(data.data(), 100);
    ASSERT_TRUE(stream.IsOnFile());
    stream.Seek(0x80000000); // beyond what the file calls reach
    EXPECT_EQ(stream.GetError(), kStreamSeekError);

    stream.ResetError();
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    // An absolute seek, so the result does not depend on where the failed one left the position.
    stream.Seek(10);
    Bytes back(10);
    EXPECT_EQ(stream.Read(back.data(), 10), 10u);
    EXPECT_EQ(back, Bytes(data.begin() + 10, data.begin() + 20));
    EXPECT_EQ(stream.GetError(), kStreamNoError);
}
