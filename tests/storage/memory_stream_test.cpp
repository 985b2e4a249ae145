/*
 * Checks how CMemoryStream and its extended variant manage the block behind a stream: when it is
 * allocated, how far it grows or shrinks, and who has to free it. A typical test writes a known
 * pattern, flushes it from the stream buffer into the block, then compares block size, end of data
 * and raw bytes. Block size and end of data are separate values, so a seek or resize can move one
 * and leave the other. A stream over a caller's block follows stricter rules than one that owns
 * its block.
 */
#include "storage/stream/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the values 1, 4, 7 and so on, wrapping at 256 (index 85 gives 0). Neighbouring bytes
// differ, so a shifted or lost byte shows in a comparison.
Bytes Sequence(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return bytes;
}

/// A growable memory stream whose block refuses to grow once armed.
class CStubbornMemoryStream : public CMemoryStream {
public:
    using CMemoryStream::CMemoryStream;

    // Starts off so that a test can still write its first bytes normally and arm the refusal
    // afterwards.
    bool m_RefuseGrowth = false;

protected:
    BOOL ReAllocateMemory(std::int64_t difference) override
    {
        // Refusing before the base class is called leaves the block untouched, as a failed
        // allocation would. Shrinking and zero differences still go through.
        if (m_RefuseGrowth && difference > 0)
            return FALSE;
        return CMemoryStream::ReAllocateMemory(difference);
    }
};

} // namespace

TEST(MemoryStreamTest, AGrowableStreamTakesItsFirstBlockAtTheFirstWrite)
{
    CMemoryStream stream(0, 64);
    EXPECT_EQ(stream.GetBlockSize(), 0u);
    stream.Write("0123456789", 10);
    // The bytes may still sit in the stream buffer. Flushing moves them into the block, which
    // grows from 0 to one step of 64 while the end of data counts just the 10 bytes.
    stream.Flush();
    EXPECT_EQ(stream.GetBlockSize(), 64u);
    EXPECT_EQ(stream.GetEndOfData(), 10u);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.GetData()), 10), "0123456789");
}

TEST(MemoryStreamTest, GrowthStepsAndDoubling)
{
    struct Case {
        const char* what;
        std::uint32_t initial;
        std::uint32_t growBy;
        std::uint32_t firstWrite;
        std::uint32_t secondWrite;
        std::uint32_t blockAfter;
    };
    // The effective step is the larger of growBy and the current block. So 1000 grows by 1000 to
    // 2000, and 32 grows by 64 to 96. A shortfall of 3000 on a full block of 1000 gives 1000 +
    // 3000 + 1000 = 5000.
    const Case cases[] = {
        {"a full block larger than the step doubles", 1000, 64, 1000, 10, 2000},
        {"a small block grows by the step", 32, 64, 32, 10, 96},
        {"a large shortfall adds the step on top", 1000, 64, 1000, 3000, 5000},
        {"a step below 16 counts as 16", 0, 3, 0, 5, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryStream stream(c.initial, c.growBy);
        const Bytes data = Sequence(c.firstWrite + c.secondWrite);
        stream.Write(data.data(), c.firstWrite);
        // Flushing between the writes fills the block before the second write arrives. Otherwise
        // both could reach the block together and the growth would start from another shortfall.
        stream.Flush();
        stream.Write(data.data() + c.firstWrite, c.secondWrite);
        stream.Flush();
        EXPECT_EQ(stream.GetBlockSize(), c.blockAfter);
        EXPECT_EQ(stream.GetEndOfData(), c.firstWrite + c.secondWrite);
        const auto* block = static_cast<const std::uint8_t*>(stream.GetData());
        // Growth may move the block, so the whole content is compared and not just the newly added
        // part.
        EXPECT_EQ(Bytes(block, block + data.size()), data);
    }
}

TEST(MemoryStreamTest, ACallersBlockIsWrittenInPlaceAndNeverGrows)
{
    std::array<std::uint8_t, 128> block{};
    {
        CMemoryStream stream(block.data(), 128, kStreamRead | kStreamWrite);
        // With no buffer in front, a write goes straight to the caller's memory, and its result
        // tells at once how many bytes fitted.
        EXPECT_EQ(stream.GetBufferSize(), 0);
        EXPECT_EQ(stream.Seek(kStreamEnd), 128u); // the whole block counts as data
        stream.Seek(90);
        const Bytes data = Sequence(100);
        // From position 90 there is room for 128 - 90 = 38 bytes. The write fills that room and
        // reports the rest through the error.
        EXPECT_EQ(stream.Write(data.data(), 100), 38u);
        EXPECT_EQ(stream.GetError(), kStreamOutOfMemory);
        EXPECT_EQ(Bytes(block.begin() + 90, block.end()), Bytes(data.begin(), data.begin() + 38));
        EXPECT_EQ(stream.SetBuffer(16, 16), nullptr); // not ours to hand over
        EXPECT_EQ(stream.GetBlockSize(), 128u);
    }
    // Destroying the stream left the block alone (ASan would object otherwise).
    EXPECT_EQ(block[90], Sequence(1)[0]);
}

TEST(MemoryStreamTest, ACallersBlockWithoutTheWriteBitIsReadOnly)
{
    std::array<std::uint8_t, 4> block{1, 2, 3, 4};
    CMemoryStream stream(block.data(), 4, kStreamRead);
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_EQ(stream.GetError(), kStreamWriteError);
    EXPECT_EQ(block[0], 1);
}

TEST(MemoryStreamTest, ACallersBlockKeepsItsSizeWhenTheStreamIsResized)
{
    std::array<std::uint8_t, 16> block{};
    CMemoryStream stream(block.data(), 16, kStreamRead | kStreamWrite);
    // Growing past the caller's 16 bytes would need another block, so the resize is refused.
    EXPECT_FALSE(stream.SetStreamSize(32));
    EXPECT_EQ(stream.GetError(), kStreamOutOfMemory);
    stream.ClearError();
    // Shrinking moves just the end of data, from 16 to 6. The block keeps its address and its full
    // size.
    EXPECT_TRUE(stream.SetStreamSize(6));
    EXPECT_EQ(stream.GetBlockSize(), 16u);
    EXPECT_EQ(stream.GetData(), block.data());
    EXPECT_EQ(stream.Seek(kStreamEnd), 6u);
}

TEST(MemoryStreamTest, SeeksMoveTheEndOfData)
{
    CMemoryStream stream(100, 16);
    stream.Write("abcdefghij", 10);
    EXPECT_EQ(stream.Seek(kStreamEnd), 10u);
    // The new position lies inside the block, so nothing is allocated, yet the end of data follows
    // the seek from 10 to 50.
    EXPECT_EQ(stream.Seek(50), 50u); // between the end of data and the block's end
    EXPECT_EQ(stream.Seek(kStreamEnd), 50u);
    EXPECT_EQ(stream.GetBlockSize(), 100u);

    EXPECT_EQ(stream.Seek(300), 300u); // beyond the block: it grows
    // The shortfall is 300 - 100 + 1 = 201, so that position 300 itself lies inside the block, and
    // the step of 16 comes on top: 317 bytes. Unlike a write, a seek does not double the block.
    EXPECT_EQ(stream.GetBlockSize(), 100u + (300 - 100 + 1 + 16));
    EXPECT_EQ(stream.Seek(kStreamEnd), 300u);

    // The gap reads as zeros.
    Bytes gap(290);
    // Bytes 10 to 299 were skipped by the two seeks and count as data, so the read delivers all
    // 290 of them.
    stream.Seek(10);
    EXPECT_EQ(stream.Read(gap.data(), 290), 290u);
    EXPECT_EQ(gap, Bytes(290, 0));
}

TEST(MemoryStreamTest, ASeekWhoseGrowthFailsLeavesNoWriteOutsideTheBlock)
{
    struct Case {
        const char* what;
        std::uint32_t position;
        bool refuse;
    };
    // The first case fails through the armed subclass. The second fails in the stream itself,
    // because 0xFFFFFFF0 plus the extra byte and the step of 64 exceeds a 32-bit size.
    const Case cases[] = {
        {"growth refused", 5000, true},
        {"growth beyond 32-bit sizes", 0xFFFFFFF0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStubbornMemoryStream stream(64, 64);
        stream.Write("abc", 3);
        stream.m_RefuseGrowth = c.refuse;
        EXPECT_EQ(stream.Seek(c.position), 3u); // stays at the end of the data
        EXPECT_EQ(stream.GetError(), kStreamOutOfMemory);
        EXPECT_EQ(stream.GetBlockSize(), 64u);
        // The error is still recorded here, so this write must leave both the data and its end as
        // they were.
        stream.Write("xyz", 3);
        stream.Flush();
        EXPECT_EQ(stream.GetEndOfData(), 3u);
        EXPECT_EQ(std::string(static_cast<const char*>(stream.GetData()), 3), "abc");
    }
}

TEST(MemoryStreamTest, AWriteWhoseGrowthFailsIsRefused)
{
    CStubbornMemoryStream stream(16, 16);
    stream.m_RefuseGrowth = true;
    const Bytes data = Sequence(100);
    // Sixteen of the 100 bytes would fit, but none is taken, whereas a caller's block accepts the
    // part that fits. The error also differs from that of a failed seek.
    stream.Write(data.data(), 100);
    EXPECT_EQ(stream.GetError(), kStreamWriteError);
    EXPECT_EQ(stream.GetEndOfData(), 0u);
}

TEST(MemoryStreamTest, ShrinkingCutsTheData)
{
    CMemoryStream stream(0, 16);
    const Bytes data = Sequence(100);
    stream.Write(data.data(), 100);
    EXPECT_TRUE(stream.SetStreamSize(40));
    // Shrinking uses the exact size, without rounding to the step.
    EXPECT_EQ(stream.GetBlockSize(), 40u);
    EXPECT_EQ(stream.GetEndOfData(), 40u);
    EXPECT_TRUE(stream.SetStreamSize(0));
    EXPECT_EQ(stream.GetBlockSize(), 0u);
    EXPECT_EQ(stream.GetData(), nullptr);
    // The old position belonged to data that is gone. Going back to 0 makes the five new bytes the
    // whole content, in a newly allocated block.
    stream.Seek(0);
    stream.Write("again", 5);
    EXPECT_EQ(stream.Seek(kStreamEnd), 5u);
}

TEST(MemoryStreamTest, SetBufferHandsTheBlockOverAndStartsAfresh)
{
    CMemoryStream stream(0, 64);
    stream.Write("contents", 8);
    void* block = stream.SetBuffer(32, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(block), 8), "contents");
    // The stream gave up ownership in SetBuffer, so the caller must release the block, and with
    // std::free.
    std::free(block);

    EXPECT_EQ(stream.GetBlockSize(), 32u);
    // The requested step of 8 is raised to the minimum of 16.
    EXPECT_EQ(stream.GetGrowBy(), 16u);
    EXPECT_EQ(stream.Seek(kStreamEnd), 0u);
    char byte = 0;
    stream.Seek(0);
    EXPECT_EQ(stream.Read(&byte, 1), 0u); // no stale bytes from the old block
    stream.Write("new", 3);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.GetData()), 3), "new");
}

TEST(MemoryStreamTest, AttachBufferSwapsBlocks)
{
    CMemoryStream stream(16, 16);
    stream.Write("old", 3);

    // An owned block is freed; a lent one comes back.
    auto* owned = static_cast<std::uint8_t*>(std::malloc(10));
    std::memcpy(owned, "0123456789", 10);
    // TRUE hands ownership to the stream, which is why the block comes from std::malloc. The last
    // argument claims 20 bytes of data, more than the block's 10.
    EXPECT_EQ(stream.AttachBuffer(owned, 10, TRUE, 20), nullptr);
    EXPECT_EQ(stream.Seek(kStreamEnd), 10u); // the end of data is cut to the size
    EXPECT_EQ(stream.GetGrowBy(), 0u);

    std::array<char, 8> lent{'l', 'e', 'n', 't'};
    EXPECT_EQ(stream.AttachBuffer(lent.data(), 8, FALSE, 4), nullptr); // owned one freed
    char text[5] = {};
    stream.Seek(0);
    EXPECT_EQ(stream.Read(text, 4), 4u);
    EXPECT_EQ(std::string(text), "lent");

    std::array<char, 2> other{};
    // The lent block was not the stream's to free, so its address is handed back to the caller.
    EXPECT_EQ(stream.AttachBuffer(other.data(), 2, FALSE, 2), lent.data());
}

TEST(MemoryStreamTest, KindsOfTheTwoClasses)
{
    CMemoryStream plain(0, 16);
    CMemoryStreamEx extended(0, 16);
    EXPECT_EQ(plain.GetKind(), 3);
    EXPECT_EQ(extended.GetKind(), 4);
    // The extended class starts with 1024 bytes although 0 was requested, where the plain class
    // would start without a block.
    EXPECT_EQ(extended.GetBlockSize(), 1024u);
}

// A patch overwrites written bytes and leaves the position; it is refused, with nothing
// changed, past the end of the data, in front of a buffer, on an error or a read-only block.
// Bytes taken from the block itself may overlap their new place.
TEST(MemoryStreamTest, APatchOverwritesWrittenBytesInPlaceOrIsRefused)
{
    // The limit is at + count <= 10: 7 + 3 passes and 8 + 3 does not. The offset counts even when
    // nothing is copied, so 10 + 0 passes and 11 + 0 is refused.
    const struct {
        const char* what;
        std::uint32_t at;
        std::uint32_t count;
        bool buffered;
        bool failed;
        bool fromBlock;
        bool accepted;
    } cases[] = {
        {"inside", 2, 3, false, false, false, true},
        {"up to the end", 7, 3, false, false, false, true},
        {"nothing at the end", 10, 0, false, false, false, true},
        {"past the end", 8, 3, false, false, false, false},
        {"beyond the end", 11, 0, false, false, false, false},
        {"a buffer in front", 2, 3, true, false, false, false},
        {"an error recorded", 2, 3, false, true, false, false},
        {"overlapping forward", 3, 6, false, false, true, true},
        {"overlapping backward", 0, 6, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryStream stream(64, 16);
        // A patch is refused while a buffer is present, so the other cases must remove it first.
        if (!c.buffered)
            stream.SetBufferSize(0);
        const Bytes data = Sequence(10);
        stream.Write(data.data(), 10);
        // Position 4 is neither the start nor the end of a patch in the table, so a patch that
        // moved the position would show up in Tell.
        stream.Seek(4);
        if (c.failed)
            stream.SetError(kStreamWriteError);
        const Bytes patch{0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99};
        const auto* block = static_cast<const std::uint8_t*>(stream.GetData());
        // The forward case copies bytes 1 to 6 onto 3 to 8, the backward case bytes 2 to 7 onto 0
        // to 5. A plain front-to-back copy would spoil the forward one by rereading bytes it had
        // just replaced.
        const std::uint8_t* from = c.fromBlock ? block + (c.at == 0 ? 2 : 1) : patch.data();
        Bytes expected = data;
        if (c.accepted) {
            // The expected bytes come from the separate data vector, so the overlap inside the
            // block cannot distort them.
            const auto first = c.fromBlock ? data.begin() + (from - block) : patch.begin();
            std::copy(first, first + c.count, expected.begin() + c.at);
        }
        EXPECT_EQ(stream.PatchAt(c.at, from, c.count), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(stream.Tell(), 4u);
        stream.Flush();
        EXPECT_EQ(stream.GetEndOfData(), 10u);
        const auto* after = static_cast<const std::uint8_t*>(stream.GetData());
        EXPECT_EQ(Bytes(after, after + 10), expected);
    }
    std::array<std::uint8_t, 4> lent{1, 2, 3, 4};
    CMemoryStream readOnly(lent.data(), 4, kStreamRead);
    const std::uint8_t byte = 9;
    // Offset and length are within the data, so the missing write bit is what causes the refusal.
    EXPECT_FALSE(readOnly.PatchAt(0, &byte, 1));
    EXPECT_EQ(lent[0], 1);
}
