/*
 * Tests files held in memory: CMemFile, which hands its data over as bytes, and CSharedFile, which
 * hands over a global memory block. Both can grow storage of their own or work on bytes attached
 * from outside, and the tests pin down who owns those bytes, whether they may grow and what Detach
 * returns. Data is written, read back through ReadAll or BlockBytes and compared with a generated
 * pattern. Several cases depend on the position left by the call before, so their order matters.
 */
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Byte i is seed + i * 13, cut to 8 bits: seed 1 gives 1, 14, 27. As 13 is odd the values repeat
// only after 256 bytes, so a chunk that lands a little off its place shows up.
std::vector<BYTE> Pattern(std::size_t size, BYTE seed)
{
    std::vector<BYTE> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(seed + i * 13);
    return bytes;
}

// Rewinds first and leaves the position at the end of the file; a Write that follows therefore
// appends.
std::vector<BYTE> ReadAll(CFile& file)
{
    file.SeekToBegin();
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    return bytes;
}

// Copies as many bytes as GlobalSize reports, so comparing the result also checks the block's
// exact size. The block must be live, and its lock count ends as it began.
std::vector<BYTE> BlockBytes(HGLOBAL block)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> bytes(data, data + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

TEST(MemFileTest, GrowsAcrossManyWritesAndReadsBack)
{
    // The file grows in steps of 1024 bytes. The writes of 333 do not divide that, so some cross a
    // step: the fourth covers bytes 999 to 1331.
    CMemFile file(1024);
    const auto data = Pattern(100000, 5);
    for (std::size_t at = 0; at < data.size(); at += 333) {
        // The last chunk is shorter: 300 writes make 99900 bytes, which leaves 100.
        const auto chunk = static_cast<UINT>(std::min<std::size_t>(333, data.size() - at));
        file.Write(data.data() + at, chunk);
    }
    EXPECT_EQ(file.GetLength(), data.size());
    EXPECT_EQ(file.GetPosition(), data.size());
    EXPECT_EQ(ReadAll(file), data);
}

TEST(MemFileTest, SeekPastEndReadsNothingAndWritingFillsTheGapWithZeros)
{
    CMemFile file;
    const auto data = Pattern(10, 1);
    file.Write(data.data(), 10);

    EXPECT_EQ(file.Seek(100, CFile::begin), 100u);
    EXPECT_EQ(file.GetLength(), 10u); // seeking alone does not extend
    BYTE byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);

    file.Write("x", 1);
    EXPECT_EQ(file.GetLength(), 101u);
    const auto all = ReadAll(file);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin()));
    // The gap is bytes 10 to 99, between the old end and the byte written at 100.
    EXPECT_TRUE(std::all_of(all.begin() + 10, all.begin() + 100, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(all[100], 'x');
}

TEST(MemFileTest, TruncatedBytesDoNotReappear)
{
    CMemFile file;
    const auto data = Pattern(500, 7);
    file.Write(data.data(), 500);
    file.SetLength(10);
    EXPECT_EQ(file.GetLength(), 10u);

    file.SetLength(20); // extending shows zeros
    // Bytes 10 to 19 come from SetLength and 20 to 39 from this gap. Both ranges held pattern
    // bytes before the cut, so any leftover would show.
    file.Seek(40, CFile::begin);
    file.Write("y", 1); // and so does a gap left by a seek
    const auto all = ReadAll(file);
    ASSERT_EQ(all.size(), 41u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 10, all.begin()));
    EXPECT_TRUE(std::all_of(all.begin() + 10, all.begin() + 40, [](BYTE b) { return b == 0; }));
}

TEST(MemFileTest, SeeksRelativeToEachOrigin)
{
    CMemFile file;
    const auto data = Pattern(50, 2);
    file.Write(data.data(), 50);

    // From a length of 50 the position goes to 40, 35 and 38; the read then takes byte 38 and
    // leaves 39, where each bad seek below starts.
    EXPECT_EQ(file.Seek(-10, CFile::end), 40u);
    EXPECT_EQ(file.Seek(-5, CFile::current), 35u);
    EXPECT_EQ(file.Seek(3, CFile::current), 38u);
    BYTE byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, data[38]);

    // With length 50 and position 39, the first three each end at -1. The smallest offset lands
    // far below zero, the largest overflows 64 bits when 39 is added, and 7 is not an origin.
    const struct {
        LONGLONG offset;
        UINT from;
    } bad[] = {{-1, CFile::begin},
               {-51, CFile::end},
               {-40, CFile::current},
               {std::numeric_limits<LONGLONG>::min(), CFile::end},
               {std::numeric_limits<LONGLONG>::max(), CFile::current},
               {0, 7}};
    for (const auto& seek : bad) {
        SCOPED_TRACE(testing::Message() << seek.offset << " from " << seek.from);
        // Caught by hand rather than with EXPECT_THROW, because the cause has to be checked as
        // well.
        try {
            file.Seek(seek.offset, seek.from);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& error) {
            EXPECT_EQ(error.m_cause, CFileException::badSeek);
        }
        EXPECT_EQ(file.GetPosition(), 39u); // a failed seek leaves the position
    }
}

TEST(MemFileTest, WritingBeyondTheBlockLimitThrowsWithoutAllocating)
{
    CMemFile file;
    // The seek itself succeeds. Two bytes from here would end one past the limit, so the write
    // must fail and the length stay 0.
    file.Seek(static_cast<LONGLONG>(kMaxGlobalBlockBytes) - 1, CFile::begin);
    EXPECT_THROW(file.Write("ab", 2), CMemoryException);
    EXPECT_THROW(file.SetLength(kMaxGlobalBlockBytes + 1), CMemoryException);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MemFileTest, DetachHandsOverExactlyTheData)
{
    CMemFile file;
    const auto data = Pattern(3000, 4);
    file.Write(data.data(), 3000);
    // The comparison covers the size too, so spare room from growing must not be handed over.
    EXPECT_EQ(file.Detach(), data);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);

    file.Write("again", 5); // the file is usable after handing over
    EXPECT_EQ(file.GetLength(), 5u);
}

TEST(MemFileTest, AnAttachedBufferIsReadInPlaceNeverGrownNorFreed)
{
    std::vector<BYTE> buffer = Pattern(5000, 3);
    const std::vector<BYTE> original = buffer;
    CMemFile file;
    file.Write("earlier", 7); // what the file held before goes
    // The file works on the caller's memory, so the buffer must outlive the attachment.
    file.Attach(buffer.data(), buffer.size());
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetLength(), buffer.size());
    EXPECT_EQ(ReadAll(file), original);
    BYTE tail[8] = {};
    // Position 4997 leaves three bytes, fewer than the eight asked for.
    file.Seek(-3, CFile::end);
    EXPECT_EQ(file.Read(tail, sizeof tail), 3u); // reads stop at the buffer's end
    EXPECT_TRUE(std::equal(tail, tail + 3, original.end() - 3));

    file.SeekToBegin();
    file.Write("ab", 2); // writes land in the buffer itself
    EXPECT_EQ(buffer[0], 'a');
    file.Seek(0, CFile::end);
    EXPECT_THROW(file.Write("x", 1), CMemoryException); // it never grows
    EXPECT_EQ(file.GetLength(), buffer.size());
    EXPECT_THROW(file.SetLength(buffer.size() + 1), CMemoryException);

    file.Close(); // the buffer stays the caller's, whole
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(buffer.size(), original.size());
    // The first two bytes are skipped since they now hold \"ab\".
    EXPECT_TRUE(std::equal(buffer.begin() + 2, buffer.end(), original.begin() + 2));
    file.Write("new", 3); // and the file grows blocks of its own again
    EXPECT_EQ(ReadAll(file), std::vector<BYTE>({'n', 'e', 'w'}));

    CMemFile empty;
    // An empty buffer still counts as attached: the write is refused instead of starting a block
    // of the file's own.
    empty.Attach(nullptr, 0);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_THROW(empty.Write("x", 1), CMemoryException);
}

TEST(SharedFileTest, DetachingAnAttachedBufferGivesACopy)
{
    std::vector<BYTE> buffer = Pattern(300, 9);
    CSharedFile file;
    file.Attach(buffer.data(), buffer.size());
    const HGLOBAL block = file.Detach();
    ASSERT_NE(block, 0u);
    EXPECT_EQ(BlockBytes(block), buffer);
    EXPECT_EQ(file.GetLength(), 0u);
    // The block is separate memory, so freeing it must leave the buffer intact, which the next
    // line checks.
    GlobalFree(block);
    EXPECT_EQ(buffer, Pattern(300, 9));
}

TEST(SharedFileTest, DetachGivesABlockOfExactlyTheFileLength)
{
    CSharedFile file;
    const auto data = Pattern(5000, 8); // more than one grow step, not a multiple of it
    file.Write(data.data(), 5000);
    const HGLOBAL block = file.Detach();
    ASSERT_NE(block, 0u);
    // Room left over from growing in steps would show here as a larger size.
    EXPECT_EQ(GlobalSize(block), 5000u);
    EXPECT_EQ(BlockBytes(block), data);
    EXPECT_EQ(GlobalFlags(block), GMEM_DDESHARE); // shareable and no lock left behind
    EXPECT_EQ(file.GetLength(), 0u);
    // GlobalFree returns 0 on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(block), 0u);
}

TEST(SharedFileTest, AttachReadExtendAndDetachAgain)
{
    const auto data = Pattern(777, 3);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, data.size());
    ASSERT_NE(block, 0u);
    std::memcpy(GlobalLock(block), data.data(), data.size());
    GlobalUnlock(block);

    CSharedFile file;
    // The file takes over the block with its contents: the length is the block's size and the
    // position is 0.
    file.SetHandle(block);
    EXPECT_EQ(file.GetLength(), 777u);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(ReadAll(file), data);

    // ReadAll left the position at 777, so these four bytes are appended and make 781.
    file.Write("tail", 4); // grows the attached block
    // From here on the returned handle is used, without assuming that it equals the one attached.
    const HGLOBAL back = file.Detach();
    ASSERT_NE(back, 0u);
    ASSERT_EQ(GlobalSize(back), 781u);
    const auto bytes = BlockBytes(back);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin()));
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "tail");
    EXPECT_EQ(GlobalFree(back), 0u);
}

TEST(SharedFileTest, BlockAttachedWithoutGrowthRefusesToGrow)
{
    const HGLOBAL block = GlobalAlloc(GHND, 8);
    ASSERT_NE(block, 0u);
    CSharedFile file;
    // FALSE forbids growing. Eight bytes fit exactly; the ninth throws and leaves the length at 8.
    file.SetHandle(block, FALSE);
    file.Write("12345678", 8); // overwriting in place is fine
    EXPECT_THROW(file.Write("9", 1), CMemoryException);
    EXPECT_EQ(file.GetLength(), 8u);
    const HGLOBAL back = file.Detach();
    EXPECT_EQ(GlobalSize(back), 8u);
    GlobalFree(back);
}

TEST(SharedFileTest, EdgeBlocks)
{
    CSharedFile neverWritten;
    const HGLOBAL empty = neverWritten.Detach();
    ASSERT_NE(empty, 0u); // a valid, empty block: the receiver can free it as usual
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    EXPECT_EQ(GlobalFree(empty), 0u);

    CSharedFile file;
    try {
        file.SetHandle(empty); // freed above: a dead handle
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::invalidFile);
    }

    // A file destroyed while holding a block frees it.
    const HGLOBAL held = GlobalAlloc(GHND, 100);
    {
        // The inner scope destroys the file without a Detach, so the block goes with it and its
        // handle no longer locks.
        CSharedFile holder;
        holder.SetHandle(held);
        EXPECT_EQ(holder.GetLength(), 100u);
    }
    EXPECT_EQ(GlobalLock(held), nullptr);
}

} // namespace

// Stands outside the unnamed namespace, whose helpers remain visible for the rest of the file.
TEST(MemFileTest, BytesAttachedReadOnlyAreReadInPlaceAndNeverWritten)
{
    const std::vector<BYTE> bytes = Pattern(3000, 5);
    CMemFile file;
    file.Write("earlier", 7); // what the file held before goes
    file.AttachReadOnly(bytes);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetLength(), bytes.size());
    EXPECT_EQ(ReadAll(file), bytes);

    file.SeekToBegin();
    // Read-only bytes give a CFileException, unlike a writable buffer that cannot grow, which
    // gives a CMemoryException. Shortening is refused as well.
    EXPECT_THROW(file.Write("ab", 2), CFileException);
    EXPECT_THROW(file.SetLength(10), CFileException);
    EXPECT_EQ(file.GetLength(), bytes.size());
    EXPECT_EQ(bytes, Pattern(3000, 5));

    file.Close(); // the file is writable again, in blocks of its own
    file.Write("new", 3);
    EXPECT_EQ(ReadAll(file), std::vector<BYTE>({'n', 'e', 'w'}));

    CSharedFile shared; // detaching gives a copy of the bytes
    shared.AttachReadOnly(bytes);
    const HGLOBAL block = shared.Detach();
    ASSERT_NE(block, 0u);
    EXPECT_EQ(BlockBytes(block), bytes);
    GlobalFree(block);

    CMemFile empty;
    // Even without bytes the file is read-only, so the write fails with the file exception.
    empty.AttachReadOnly({});
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_THROW(empty.Write("x", 1), CFileException);
}
