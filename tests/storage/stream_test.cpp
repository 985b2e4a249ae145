/*
 * Checks the buffered stream against a byte vector that plays the medium and counts the reads,
 * writes and seeks reaching it. Calls on the stream first meet its buffer and arrive at the Do
 * functions only when the buffer cannot serve them, so tests flush, or seek to the end, before
 * they look at the medium. Numbers, strings, sticky errors and copying are checked on top of that,
 * and a randomized test compares the whole with a plain model. The last tests put the stream over
 * a byte device instead, including one whose data is still arriving.
 */
#include "storage/stream/memory_stream.h"
#include "storage/stream/stream.h"
#include "storage/stream/stream_byte_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A stream over a byte vector that counts the calls reaching its medium.
class CVectorStream : public CStream {
public:
    explicit CVectorStream(std::uint16_t bufferSize, Bytes contents = {})
        : m_Medium(std::move(contents))
    {
        SetBufferSize(bufferSize);
    }

    Bytes m_Medium;
    // Position of the medium itself. It can differ from the stream's Tell, as the buffer reads
    // ahead and holds back writes.
    std::size_t m_Pos = 0;
    int m_Reads = 0;
    int m_Writes = 0;
    int m_Seeks = 0;
    // Error that DoSetSize reports after it has resized the medium, which lets a test fake a
    // failing medium.
    StreamError m_SetSizeError = kStreamNoError;

    using CStream::SetWritable;

protected:
    std::uint32_t DoRead(void* buffer, std::uint32_t count) override
    {
        ++m_Reads;
        // A seek may leave the position behind the end. Without the comparison the unsigned
        // subtraction would wrap to a huge count.
        const std::size_t available = m_Pos < m_Medium.size() ? m_Medium.size() - m_Pos : 0;
        const auto got = static_cast<std::uint32_t>(std::min<std::size_t>(count, available));
        std::copy_n(m_Medium.begin() + static_cast<std::ptrdiff_t>(m_Pos), got,
                    static_cast<std::uint8_t*>(buffer));
        m_Pos += got;
        return got;
    }
    std::uint32_t DoWrite(const void* buffer, std::uint32_t count) override
    {
        ++m_Writes;
        // Grows the medium only when the write passes its end, so overwriting in the middle keeps
        // the bytes behind it. A gap left by an earlier seek is filled with zeros.
        if (m_Medium.size() < m_Pos + count)
            m_Medium.resize(m_Pos + count);
        std::copy_n(static_cast<const std::uint8_t*>(buffer), count,
                    m_Medium.begin() + static_cast<std::ptrdiff_t>(m_Pos));
        m_Pos += count;
        return count;
    }
    std::uint32_t DoSeek(std::uint32_t position) override
    {
        ++m_Seeks;
        // kStreamEnd is a marker and not an offset, so it has to be turned into the size before it
        // is stored.
        m_Pos = position == kStreamEnd ? m_Medium.size() : position;
        return static_cast<std::uint32_t>(m_Pos);
    }
    void DoSetSize(std::uint32_t size) override
    {
        m_Medium.resize(size);
        SetError(m_SetSizeError);
    }
};

Bytes Sequence(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

} // namespace

TEST(StreamTest, ReadsOfNothingAndPastTheEnd)
{
    CVectorStream stream(16, Sequence(10));
    std::uint8_t bytes[20] = {};
    // Asking for nothing is met in full, so it does not set the end mark. Only a read that gets
    // less than it asked for does, as the next one does with 10 of 20 bytes.
    EXPECT_EQ(stream.Read(bytes, 0), 0u);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Read(bytes, 20), 10u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(Bytes(bytes, bytes + 10), Sequence(10));
    EXPECT_EQ(stream.GetError(), kStreamNoError); // a short read is no error
    stream.Seek(0);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Read(bytes, 4), 4u);
    EXPECT_FALSE(stream.IsEof());
}

TEST(StreamTest, SeeksInsideTheBufferStayOffTheMedium)
{
    CVectorStream stream(16, Sequence(100));
    std::uint8_t byte = 0;
    stream.Seek(32);
    stream.ReadByte(byte); // buffer now holds bytes 32 to 47
    EXPECT_EQ(byte, Sequence(100)[32]);
    // Taken after the buffer is loaded, so that only the seeks below count.
    const int seeks = stream.m_Seeks;

    EXPECT_EQ(stream.Seek(48), 48u); // the end of the valid bytes counts as inside
    EXPECT_EQ(stream.Seek(32), 32u);
    EXPECT_EQ(stream.m_Seeks, seeks);
    EXPECT_EQ(stream.Seek(49), 49u); // one further goes to the medium
    EXPECT_EQ(stream.m_Seeks, seeks + 1);
    stream.ReadByte(byte);
    EXPECT_EQ(byte, Sequence(100)[49]);
}

TEST(StreamTest, SeekToTheEndWritesBackFirstAndAnswersTheSize)
{
    CVectorStream stream(16, Sequence(10));
    stream.Seek(10);
    stream.WriteUInt32(0xAABBCCDD);
    EXPECT_EQ(stream.m_Medium.size(), 10u); // still in the buffer
    // The four buffered bytes have to reach the medium before it is asked for its end. Otherwise
    // the answer would be 10 instead of 10 + 4.
    EXPECT_EQ(stream.Seek(kStreamEnd), 14u);
    EXPECT_EQ(stream.m_Medium.size(), 14u);
    EXPECT_EQ(stream.Tell(), 14u);
}

TEST(StreamTest, LargeWritesGoStraightToTheMediumAfterTheBuffer)
{
    CVectorStream stream(16);
    const Bytes big = Sequence(40);
    stream.Write("abcde", 5);
    const int writes = stream.m_Writes;
    // The 40 bytes do not fit the buffer of 16. The five waiting bytes must go out first, or the
    // two parts would land in the wrong order.
    EXPECT_EQ(stream.Write(big.data(), 40), 40u);
    EXPECT_EQ(stream.m_Writes, writes + 2); // the buffer back, then the 40 bytes in one go
    EXPECT_EQ(stream.Tell(), 45u);
    Bytes expected = {'a', 'b', 'c', 'd', 'e'};
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(stream.m_Medium, expected);

    // And reads larger than the buffer come straight from it.
    stream.Seek(3);
    Bytes back(42);
    EXPECT_EQ(stream.Read(back.data(), 42), 42u);
    EXPECT_EQ(back, Bytes(expected.begin() + 3, expected.end()));
}

TEST(StreamTest, TheFirstErrorStays)
{
    CVectorStream stream(16);
    stream.SetError(kStreamNotFound);
    stream.SetError(kStreamWriteError);
    EXPECT_EQ(stream.GetError(), kStreamNotFound);
    // Writing and flushing with an error pending must not replace it either. Only clearing or
    // resetting makes room for a new one.
    stream.Write("x", 1);
    stream.Flush();
    EXPECT_EQ(stream.GetError(), kStreamNotFound);
    stream.ClearError();
    stream.SetError(kStreamWriteError);
    EXPECT_EQ(stream.GetError(), kStreamWriteError);
    stream.ResetError();
    EXPECT_EQ(stream.GetError(), kStreamNoError);
}

TEST(StreamTest, AStreamThatIsNotWritableRefusesWrites)
{
    CVectorStream stream(16, Sequence(4));
    stream.SetWritable(FALSE);
    EXPECT_EQ(stream.Write("xy", 2), 0u);
    EXPECT_EQ(stream.GetError(), kStreamWriteError);
    stream.Flush();
    EXPECT_EQ(stream.m_Medium, Sequence(4));
}

TEST(StreamTest, NumbersAreLittleEndianUnlessSwapped)
{
    struct Case {
        bool swap;
        Bytes bytes;
    };
    // Both rows hold 1 in four bytes, 0x1234 in two and -2, which is 0xFFFE, in two. Swapping
    // reverses the bytes within each number and leaves the order of the numbers alone.
    const Case cases[] = {{false, {1, 0, 0, 0, 0x34, 0x12, 0xFE, 0xFF}},
                          {true, {0, 0, 0, 1, 0x12, 0x34, 0xFF, 0xFE}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swap);
        CVectorStream stream(16);
        stream.SetByteSwap(c.swap ? TRUE : FALSE);
        stream.WriteUInt32(1).WriteUInt16(0x1234).WriteShort(-2);
        stream.Flush();
        EXPECT_EQ(stream.m_Medium, c.bytes);

        std::uint32_t u32 = 0;
        std::uint16_t u16 = 0;
        std::int16_t i16 = 0;
        stream.Seek(0);
        stream.ReadUInt32(u32).ReadUInt16(u16).ReadShort(i16);
        EXPECT_EQ(u32, 1u);
        EXPECT_EQ(u16, 0x1234);
        EXPECT_EQ(i16, -2);
    }
}

TEST(StreamTest, FloatsAndDoublesAreNeverSwapped)
{
    CVectorStream stream(16);
    stream.SetNumberFormat(0);
    EXPECT_TRUE(stream.IsByteSwapped());
    stream.WriteDouble(1.0).WriteFloat(-2.5f);
    stream.Flush();
    // 1.0 is 0x3FF0000000000000 and -2.5f is 0xC0200000. Both stand lowest byte first although
    // swapping is on.
    EXPECT_EQ(stream.m_Medium, (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x00, 0x00, 0x20, 0xC0}));
    double d = 0;
    float f = 0;
    stream.Seek(0);
    stream.ReadDouble(d).ReadFloat(f);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, -2.5f);
}

TEST(StreamTest, AFailedNumberReadKeepsWhatArrived)
{
    CVectorStream stream(16, {0x11, 0x22});
    std::uint32_t value = 0xAAAAAAAA;
    stream.ReadUInt32(value);
    EXPECT_TRUE(stream.IsEof());
    // The two bytes that arrived fill the low half of the number, and the high half keeps what the
    // caller had there.
    EXPECT_EQ(value, 0xAAAA2211u);
}

TEST(StreamTest, Strings)
{
    CVectorStream stream(8);
    stream.WriteString("");
    stream.Flush();
    // A string is stored as a 16-bit length followed by its characters, so an empty one is just
    // two zero bytes.
    EXPECT_EQ(stream.m_Medium, (Bytes{0, 0}));

    stream.WriteString("hello, world").WriteCString("tail");
    std::string text = "old";
    stream.Seek(0);
    stream.ReadString(text);
    // Reading an empty string has to clear the old text and not leave it as it was.
    EXPECT_EQ(text, "");
    stream.ReadString(text);
    EXPECT_EQ(text, "hello, world");
    char tail[5] = {};
    EXPECT_EQ(stream.Read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail), "tail");

    // Of a longer text only the low 16 bits of its length go out.
    CVectorStream longer(64);
    longer.WriteString(std::string(65536 + 3, 'z'));
    longer.Flush();
    // 65539 is cut to 65539 - 65536 = 3. The same number of characters is written, so length and
    // text still agree for a reader.
    EXPECT_EQ(longer.m_Medium, (Bytes{3, 0, 'z', 'z', 'z'}));
}

TEST(StreamTest, AStringCutShortKeepsItsStoredLength)
{
    CVectorStream stream(8, {5, 0, 'a', 'b'});
    std::string text;
    stream.ReadString(text);
    EXPECT_TRUE(stream.IsEof());
    // The length promises 5 characters and only 2 follow. The text keeps the size 5 with zeros
    // behind the characters that arrived, so its size does not reveal the short read; the end mark
    // does.
    EXPECT_EQ(text, std::string("ab\0\0\0", 5));
}

TEST(StreamTest, SetStreamSizeForgivesAGeneralErrorOfTheMedium)
{
    CVectorStream stream(16, Sequence(10));
    stream.m_SetSizeError = kStreamGeneralError;
    // The medium reports a general error although it has done the resizing. That one error is
    // dropped and the call succeeds, whereas a full disk below stays set and makes it fail.
    EXPECT_TRUE(stream.SetStreamSize(4));
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    EXPECT_EQ(stream.m_Medium.size(), 4u);

    stream.m_SetSizeError = kStreamDiskFull;
    EXPECT_FALSE(stream.SetStreamSize(40));
    EXPECT_EQ(stream.GetError(), kStreamDiskFull);
}

TEST(StreamTest, SetBufferSizeKeepsThePositionAndTheData)
{
    CVectorStream stream(16);
    stream.Write("abcdef", 6);
    // The six bytes are still buffered here and have to be written out before the buffer goes.
    // With size 0 the following write has no buffer to wait in.
    stream.SetBufferSize(0);
    EXPECT_EQ(stream.Tell(), 6u);
    stream.Write("gh", 2);
    stream.SetBufferSize(4);
    stream.Seek(0);
    char bytes[9] = {};
    EXPECT_EQ(stream.Read(bytes, 8), 8u);
    EXPECT_EQ(std::string(bytes), "abcdefgh");
}

TEST(StreamTest, UnreadByteGivesTheByteToTheNextSingleByteRead)
{
    CVectorStream stream(4, Sequence(12));
    std::uint8_t byte = 0;
    stream.UnreadByte(9);
    EXPECT_EQ(stream.GetError(), kStreamGeneralError); // nothing read yet
    stream.ClearError();

    std::uint8_t bytes[2];
    stream.Read(bytes, 2); // the buffer holds bytes 0 to 3, the offset is 2
    // Steps back from offset 2 to 1 and replaces the buffered byte there. The next single-byte
    // read gives 0xEE, and the one after it continues with byte 2.
    stream.UnreadByte(0xEE);
    EXPECT_EQ(stream.Tell(), 1u);
    stream.ReadByte(byte);
    EXPECT_EQ(byte, 0xEE);
    stream.ReadByte(byte);
    EXPECT_EQ(byte, Sequence(12)[2]);

    // At the start of the buffer the byte goes in front of it.
    stream.Seek(8);
    stream.ReadByte(byte);
    // This seek stays inside the buffer, which starts at byte 8. It leaves the offset at 0, with
    // no earlier buffered byte to replace.
    stream.Seek(8);
    stream.UnreadByte(0xDD);
    EXPECT_EQ(stream.Tell(), 7u);
    stream.ReadByte(byte);
    EXPECT_EQ(byte, 0xDD);

    // Any other read reloads the buffer from the medium, which drops the byte.
    stream.UnreadByte(0xCC);
    std::uint8_t two[2];
    stream.Read(two, 2);
    // The position was 8 and the unread byte moved it to 7, so the reloaded data starts with the
    // medium's own byte 7 and not with 0xCC.
    EXPECT_EQ(two[0], Sequence(12)[7]);
    EXPECT_EQ(stream.GetError(), kStreamNoError);
}

TEST(StreamTest, CopiesMoveTheRestOfAStream)
{
    const Bytes contents = Sequence(100000);
    // Copying starts at the source's current position. The values cover the whole stream, a start
    // off by one, one far inside, the last byte alone and nothing left to copy.
    for (const std::uint32_t start : {0u, 1u, 32768u, 99999u, 100000u}) {
        SCOPED_TRACE(start);
        CVectorStream source(256, contents);
        CVectorStream target(1024);
        source.Seek(start);
        source.CopyTo(target);
        target.Flush();
        EXPECT_EQ(target.m_Medium, Bytes(contents.begin() + start, contents.end()));

        CVectorStream again(16);
        // CopyTo has read the source to its end, so it has to be moved back before the second
        // copy.
        source.Seek(start);
        again.CopyFrom(source);
        again.Flush();
        EXPECT_EQ(again.m_Medium, target.m_Medium);
    }
}

// Random reads, writes and seeks through buffers of several sizes must give the same bytes as
// the same operations on a plain byte vector.
TEST(StreamTest, BufferedOperationsMatchAPlainModel)
{
    // Size 0 means no buffer, 1 and 7 are smaller than many of the requests, and 256 holds every
    // write but not the longest reads.
    for (const std::uint16_t bufferSize : {0, 1, 7, 16, 256}) {
        SCOPED_TRACE(bufferSize);
        // A fixed seed for each size makes a failing run repeat exactly.
        std::mt19937 random(bufferSize + 1u);
        CVectorStream stream(bufferSize, Sequence(300));
        Bytes model = Sequence(300);
        std::size_t pos = 0;
        for (int round = 0; round < 3000; ++round) {
            const auto roll = random() % 10;
            // Rolls 0 and 1 are reads of up to 599 bytes, longer than any of the buffers. The
            // other counts stay below 40, and a count of 0 is possible.
            const std::size_t count = random() % (roll < 2 ? 600 : 40);
            if (roll < 4) {
                Bytes got(count);
                const std::uint32_t n = stream.Read(got.data(), static_cast<std::uint32_t>(count));
                const std::size_t want =
                    pos < model.size() ? std::min(count, model.size() - pos) : 0;
                ASSERT_EQ(n, want);
                ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, model.begin() + pos));
                // The end mark has to follow from this very read: set when it came up short, clear
                // when it was met in full, including a request for 0 bytes.
                ASSERT_EQ(stream.IsEof() != FALSE, n != count);
                pos += n;
            } else if (roll < 8) {
                // Starting the pattern at the round number gives successive writes different
                // bytes, so a lost or misplaced write shows up in the model.
                const Bytes data = Sequence(count + round);
                stream.Write(data.data() + round, static_cast<std::uint32_t>(count));
                if (model.size() < pos + count)
                    model.resize(pos + count);
                std::copy_n(data.begin() + round, count, model.begin() + pos);
                pos += count;
            } else if (roll < 9) {
                // The extra one allows a position right at the end, from where a write appends and
                // a read finds nothing.
                pos = random() % (model.size() + 1);
                ASSERT_EQ(stream.Seek(static_cast<std::uint32_t>(pos)), pos);
            } else {
                pos = model.size();
                ASSERT_EQ(stream.Seek(kStreamEnd), pos);
            }
            ASSERT_EQ(stream.Tell(), pos);
        }
        // Bytes may still be waiting in the buffer after the last round, so the medium matches the
        // model only after this.
        stream.Flush();
        EXPECT_EQ(stream.m_Medium, model);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
    }
}

TEST(StreamTest, ADeviceBackedStreamReadsAndWritesItsDevice)
{
    auto* memory = new CMemoryStream(0, 64);
    CStream stream(new CStreamByteDevice(memory, TRUE)); // the device owns the memory stream
    const Bytes data = Sequence(1000);
    EXPECT_EQ(stream.Write(data.data(), 1000), 1000u);
    EXPECT_EQ(stream.Seek(kStreamEnd), 1000u); // the end comes from the device's Stat
    stream.Seek(0);
    Bytes back(1000);
    EXPECT_EQ(stream.Read(back.data(), 1000), 1000u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(stream.GetDevice()->GetStream(), memory);
    EXPECT_EQ(stream.GetError(), kStreamNoError);
}

TEST(StreamTest, AStreamOverADeviceTakesTheErrorOfTheStreamBelow)
{
    auto* memory = new CMemoryStream(0, 64);
    memory->SetError(kStreamWrongFormat);
    CStream stream(new CStreamByteDevice(memory, TRUE));
    // The error was set before the upper stream was created, so it is taken over without a read or
    // write on that stream.
    EXPECT_EQ(stream.GetError(), kStreamWrongFormat);
}

TEST(StreamTest, ADeviceWithoutAStreamStopsTheStream)
{
    // The holder keeps a reference of its own next to the stream's, so the device can be called
    // directly further down.
    CRefHolder<CStreamByteDevice> device(new CStreamByteDevice(nullptr, FALSE));
    CStream stream(device.Get());
    std::uint8_t byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    EXPECT_EQ(stream.GetError(), kStreamNoMedium);
    std::uint32_t size = 7;
    EXPECT_EQ(device->ReadAt(0, &byte, 1, &size), kStreamNoMedium);
    EXPECT_EQ(device->Stat(nullptr, 0), kStreamNoMedium);
    EXPECT_EQ(device->LockRegion(0, 1, 0), -1);
}

TEST(StreamTest, APendingDeviceAnswersPendingForDataStillToCome)
{
    auto* pending = new CPendingByteDevice(new CMemoryStream(0, 64), TRUE);
    CRefHolder<CPendingByteDevice> device(pending);
    const Bytes data = Sequence(30);
    std::uint32_t count = 0;
    EXPECT_EQ(device->Append(data.data(), 10, &count), kStreamNoError);
    EXPECT_EQ(count, 10u);

    Bytes got(20);
    // 10 bytes have arrived, so a read at 5 gets 5 of the 20 it wants. The device answers pending
    // instead of success, but the count and the bytes that are there are valid.
    EXPECT_EQ(device->ReadAt(5, got.data(), 20, &count), kStreamPending);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), Bytes(data.begin() + 5, data.begin() + 10));
    // A position behind the arrived data gives no bytes and the same answer, since the data may
    // still come.
    EXPECT_EQ(device->ReadAt(12, got.data(), 1, &count), kStreamPending);
    EXPECT_EQ(count, 0u);

    // A stream over it does not take the short read for the end, and completes later.
    CStream stream(pending);
    EXPECT_EQ(stream.Read(got.data(), 20), 10u);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.GetError(), kStreamPending);

    device->Append(data.data() + 10, 20, &count);
    device->SetComplete(TRUE);
    // The pending state stays like any other first error, so it has to be cleared before the
    // stream is read again from the start.
    stream.ClearError();
    stream.Seek(0);
    Bytes all(30);
    EXPECT_EQ(stream.Read(all.data(), 30), 30u);
    EXPECT_EQ(all, data);
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    // Passing the end marker answers the full size, 10 + 20 bytes.
    EXPECT_EQ(device->SetArrived(kStreamEnd), 30u);
}
