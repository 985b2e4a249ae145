/*
 * Checks the byte format, buffering and error causes of CArchive on memory files. Store runs a
 * lambda on a storing archive and hands back the bytes it produced; Fill loads bytes into a file
 * and rewinds it for a loading archive; LoadCause turns an archive exception into a number that a
 * table can hold. Several tests compare stored bytes with literal ones before loading them, so a
 * mistake made alike in both directions still shows. Two recording files expose the transfer sizes
 * behind the buffering. A storing archive must be closed or destroyed before its bytes are
 * examined, and a file rewound before it is loaded.
 */
#include "platform/files/archive.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Rewinds first, because writing leaves the position at the end and a read from there would find
// nothing. The position is at the end again afterwards, so a caller that wants to load the same
// file must seek back itself.
Bytes ReadAll(CFile& file)
{
    file.SeekToBegin();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

/// What a storing archive wrote into a memory file.
Bytes Store(const std::function<void(CArchive&)>& write, int bufferSize = 4096)
{
    // The file is declared before the archive so that it outlives it: the archive's destructor may
    // still touch the file.
    CMemFile file;
    CArchive archive(&file, CArchive::store, bufferSize);
    write(archive);
    // Close pushes out what still waits in the buffer; without it a short script would leave the
    // file empty when ReadAll measures it.
    archive.Close();
    return ReadAll(file);
}

/// A memory file holding `bytes`, positioned at the start.
void Fill(CMemFile& file, const Bytes& bytes)
{
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
}

// Takes the prefix by value, so the tables' own prefixes stay as they are when the text is
// appended.
Bytes Concat(Bytes prefix, const std::string& text)
{
    prefix.insert(prefix.end(), text.begin(), text.end());
    return prefix;
}

/// Runs `read` on a loading archive over `bytes` and returns the archive exception's cause,
/// or -1 when nothing was thrown.
int LoadCause(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    // Only archive exceptions are turned into a number; another type leaves through here and fails
    // the test. Since -1 stands for "nothing thrown", a table that expects a cause also fails when
    // the read succeeds.
    CMemFile file;
    Fill(file, bytes);
    CArchive archive(&file, CArchive::load);
    try {
        read(archive);
    } catch (const CArchiveException& error) {
        return error.m_cause;
    }
    return -1;
}

std::string Text(std::size_t length)
{
    // The letters repeat after 26 places, so Text(28) ends in "zab". A piece that is dropped,
    // doubled or shifted by other than a multiple of 26 therefore changes the text.
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(ArchiveTest, PrimitivesAreLittleEndianGoldenBytes)
{
    const Bytes stored = Store([](CArchive& ar) {
        ar << BYTE{0x12} << char(-1) << WORD{0x3456} << std::int16_t{-2} << -123456
           << std::numeric_limits<LONG>::min() << DWORD{0x89ABCDEF} << 1.5f << -2.25;
    });
    // Lowest byte first: -123456 is 0xFFFE1DC0 and appears as C0 1D FE FF, 1.5f is 0x3FC00000, and
    // -2.25 is 0xC002000000000000. The nine values take 1+1+2+2+4+4+4+4+8 = 30 bytes, without
    // padding or type tags between them.
    const Bytes expected = {0x12, 0xFF, 0x56, 0x34, 0xFE, 0xFF, 0xC0, 0x1D, 0xFE, 0xFF,
                            0x00, 0x00, 0x00, 0x80, 0xEF, 0xCD, 0xAB, 0x89, 0x00, 0x00,
                            0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0};
    EXPECT_EQ(stored, expected);

    CMemFile file;
    Fill(file, stored);
    CArchive ar(&file, CArchive::load);
    BYTE b = 0;
    char c = 0;
    WORD w = 0;
    std::int16_t s = 0;
    int i = 0;
    LONG l = 0;
    DWORD d = 0;
    float f = 0;
    double x = 0;
    // The stream carries no types, so the variables must repeat the stored types in the stored
    // order. One of a different width would shift the values after it.
    ar >> b >> c >> w >> s >> i >> l >> d >> f >> x;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(l, std::numeric_limits<LONG>::min());
    EXPECT_EQ(d, 0x89ABCDEFu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(x, -2.25);
}

TEST(ArchiveTest, StringPrefixAtEachBoundary)
{
    // Lengths up to 254 take one byte. From 255 on, 0xFF announces a word, and FF FF FF announces
    // a dword. The word form ends at 0xFFFD, because 0xFFFE written as a word would give FF FE FF,
    // the marker that WideStringMarkerIsRefusedAsBadFormat expects to be refused.
    const struct {
        std::size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0x00, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        const std::string text = Text(c.length);
        const Bytes stored = Store([&](CArchive& ar) { ar << text << BYTE{0x5A}; });
        // 0x5A is the letter 'Z', so appending "Z" to the expected text accounts for the byte
        // stored after the string.
        EXPECT_EQ(stored, Concat(c.prefix, text + "Z"));

        CMemFile file;
        Fill(file, stored);
        CArchive ar(&file, CArchive::load);
        // Starts non-empty so that the case of length 0 proves that loading empties the target
        // rather than leaving it alone.
        std::string back = "old";
        BYTE after = 0;
        ar >> back >> after;
        EXPECT_EQ(back, text);
        EXPECT_EQ(after, 0x5A); // nothing more and nothing less was consumed
    }
}

TEST(ArchiveTest, ReadsLongerPrefixFormsThanNeeded)
{
    // The same length 3 as a byte, as a word and as a dword. The reader has to follow the markers
    // it meets and may not insist on the shortest form.
    const Bytes forms[] = {
        Concat({0x03}, "abc"),
        Concat({0xFF, 0x03, 0x00}, "abc"),
        Concat({0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}, "abc"),
    };
    for (const Bytes& form : forms) {
        SCOPED_TRACE(form.size());
        CMemFile file;
        Fill(file, form);
        CArchive ar(&file, CArchive::load);
        std::string text;
        ar >> text;
        EXPECT_EQ(text, "abc");
    }
}

TEST(ArchiveTest, WideStringMarkerIsRefusedAsBadFormat)
{
    // FF FE FF is followed by a count of 2 and two UTF-16 units. Taken as an ordinary word prefix
    // it would mean 65534 characters and end in endOfFile, so the expected badSchema shows that
    // the marker itself is recognised.
    const Bytes wide = {0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b', 0x00};
    CMemFile file;
    Fill(file, wide);
    CArchive ar(&file, CArchive::load);
    std::string text = "kept";
    try {
        ar >> text;
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::badSchema);
    }
    EXPECT_EQ(text, "kept");
}

TEST(ArchiveTest, CountsAtEachBoundary)
{
    // Counts have two forms: a word up to 0xFFFE, or the word 0xFFFF followed by a dword. 0xFFFF
    // itself needs the long form, since as a plain word it would be taken for the escape.
    const struct {
        DWORD count;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        CMemFile file;
        Fill(file, c.bytes);
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(ArchiveTest, ReadingPastTheEndRaisesEndOfFile)
{
    const struct {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
    } cases[] = {
        {"byte from nothing",
         {},
         [](CArchive& ar) {
             BYTE b;
             ar >> b;
         }},
        {"int from two bytes",
         {1, 2},
         [](CArchive& ar) {
             int i;
             ar >> i;
         }},
        {"double from seven bytes", Bytes(7, 0),
         [](CArchive& ar) {
             double d;
             ar >> d;
         }},
        {"second int", Bytes(6, 0),
         [](CArchive& ar) {
             // Six bytes serve the first int with four and leave two for the second, so the
             // failure comes in the middle of a chained read.
             int i;
             ar >> i >> i;
         }},
        {"string shorter than its prefix", Concat({10}, "abcde"),
         [](CArchive& ar) {
             // The prefix list holds the single byte 10, which promises ten characters where five
             // follow.
             std::string s;
             ar >> s;
         }},
        {"word prefix cut",
         {0xFF, 0x01},
         [](CArchive& ar) {
             std::string s;
             ar >> s;
         }},
        {"dword prefix cut",
         {0xFF, 0xFF, 0xFF, 0x01, 0x00},
         [](CArchive& ar) {
             std::string s;
             ar >> s;
         }},
        {"long string cut", Concat({0xFF, 0x00, 0x10}, Text(3000)),
         [](CArchive& ar) {
             // The word 0x1000 announces 4096 characters, but 3000 are there.
             std::string s;
             ar >> s;
         }},
        {"count without its dword", {0xFF, 0xFF, 0x01}, [](CArchive& ar) { ar.ReadCount(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadCause(c.bytes, c.read), 3); // CArchiveException::endOfFile
    }
}

/// A memory file that remembers the largest read asked of it.
class CReadRecordingFile : public CMemFile {
public:
    UINT Read(void* buffer, UINT count) override
    {
        // Notes the size asked for, not the size delivered. In a short file the base class can
        // deliver only a few bytes, which would hide an oversized request.
        m_Largest = std::max(m_Largest, count);
        return CMemFile::Read(buffer, count);
    }

    UINT m_Largest = 0;
};

TEST(ArchiveTest, HugeStringLengthInAShortFileIsRefusedWithoutAHugeRead)
{
    // The dwords after the marker are 0xFFFFFFF0, 0xFFFFFFFF and 0x40000000. The first two are
    // negative as signed 32-bit numbers and the last is a positive 1 GiB, so a sign check alone
    // would not catch them all.
    const Bytes prefixes[] = {
        {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40},
    };
    for (const Bytes& prefix : prefixes) {
        SCOPED_TRACE(testing::PrintToString(prefix));
        CReadRecordingFile file;
        Fill(file, Concat(prefix, "only a few bytes"));
        CArchive ar(&file, CArchive::load);
        std::string text = "kept";
        try {
            ar >> text;
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& error) {
            EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_EQ(text, "kept");
        // One MiB leaves the archive free to read in pieces, yet lies far below the announced
        // lengths.
        EXPECT_LE(file.m_Largest, 1u << 20);
    }
}

TEST(ArchiveTest, BulkReadNearTheEndReturnsWhatIsLeft)
{
    CMemFile file;
    // Parentheses make sixteen bytes of value 7; braces would make two bytes. The int takes four,
    // so the bulk reads find twelve: 10, then 2, then 0. Unlike the >> operators, Read reports a
    // shortage through its count and does not throw.
    Fill(file, Bytes(16, 7));
    CArchive ar(&file, CArchive::load);
    int first = 0;
    ar >> first;
    BYTE buffer[10] = {};
    EXPECT_EQ(ar.Read(buffer, 10), 10u);
    EXPECT_EQ(ar.Read(buffer, 10), 2u);
    EXPECT_EQ(ar.Read(buffer, 10), 0u);
}

TEST(ArchiveTest, MixedDataCrossesBufferBoundariesIntact)
{
    Bytes raw(10000);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<BYTE>(i * 31 + 7);
    const std::string text = Text(5000);

    for (const int bufferSize : {128, 4096}) {
        SCOPED_TRACE(bufferSize);
        const Bytes stored = Store(
            [&](CArchive& ar) {
                ar.Write(raw.data(), 4095); // leaves one byte of the buffer free
                // With the 4096-byte buffer one byte is free, so these four bytes cannot fit in
                // what is left.
                ar << 0x11223344;
                ar << text;
                ar.Write(raw.data(), 10000);
                ar << 0.1;
            },
            bufferSize);
        // The 3 is the string's prefix: 5000 exceeds 254 and takes 0xFF plus a word. The sum is
        // 19110 for both buffer sizes, since buffering may not alter the format.
        ASSERT_EQ(stored.size(), 4095u + 4 + 3 + 5000 + 10000 + 8);

        CMemFile file;
        Fill(file, stored);
        CArchive ar(&file, CArchive::load, bufferSize);
        Bytes head(4095);
        EXPECT_EQ(ar.Read(head.data(), 4095), 4095u);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), raw.begin()));
        int value = 0;
        std::string backText;
        ar >> value >> backText;
        EXPECT_EQ(value, 0x11223344);
        EXPECT_EQ(backText, text);
        Bytes body(10000);
        EXPECT_EQ(ar.Read(body.data(), 10000), 10000u);
        EXPECT_EQ(body, raw);
        double tail = 0;
        ar >> tail;
        // Exact comparison is right here, because the double's eight bytes are carried unchanged
        // and not rounded through text.
        EXPECT_EQ(tail, 0.1);
    }
}

/// A memory file that remembers the size of every read and write asked of it.
class CTransferRecordingFile : public CMemFile {
public:
    UINT Read(void* buffer, UINT count) override
    {
        // Keeps the requested count, so a read that meets the end of the file still appears with
        // its full size, like the last 128 in the list below.
        m_Reads.push_back(count);
        return CMemFile::Read(buffer, count);
    }
    void Write(const void* buffer, UINT count) override
    {
        m_Writes.push_back(count);
        CMemFile::Write(buffer, count);
    }

    std::vector<UINT> m_Reads;
    std::vector<UINT> m_Writes;
};

TEST(ArchiveTest, BulkTransfersOfABuffersWorthPassTheBufferInOneCall)
{
    // What does not fit the buffer goes to or from the file in one call when it is a buffer's
    // worth or more; a smaller rest goes through the buffer.
    Bytes payload(500);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<BYTE>(i * 7 + 3);
    // The parts add up to the 500 bytes of the payload; a different sum would leave the tail
    // untested or run past its end.
    const UINT parts[] = {10, 300, 190};

    CTransferRecordingFile file;
    CArchive out(&file, CArchive::store, 128);
    UINT at = 0;
    for (const UINT part : parts) {
        out.Write(payload.data() + at, part);
        at += part;
    }
    out.Close();
    // 10 wait; 118 fill the buffer, which goes, and the other 182 go at once; 128 of the 190
    // fill the buffer again, which goes when the last 62 no longer fit.
    EXPECT_EQ(file.m_Writes, (std::vector<UINT>{128, 182, 128, 62}));
    ASSERT_EQ(ReadAll(file), payload);

    file.SeekToBegin();
    // ReadAll went through the recording Read and left an entry of 500, which would otherwise head
    // the list checked below.
    file.m_Reads.clear();
    CArchive in(&file, CArchive::load, 128);
    Bytes back(payload.size());
    at = 0;
    for (const UINT part : parts) {
        EXPECT_EQ(in.Read(back.data() + at, part), part);
        at += part;
    }
    BYTE beyond = 0;
    // The 500 bytes are used up, so this single byte forces a refill that finds nothing and
    // returns 0.
    EXPECT_EQ(in.Read(&beyond, 1), 0u);
    EXPECT_EQ(back, payload);
    // A buffer's worth read ahead serves the 10; of the 300, 118 come from it and 182 straight
    // from the file, as do all the 190; the last refill finds the end.
    EXPECT_EQ(file.m_Reads, (std::vector<UINT>{128, 182, 190, 128}));
}

TEST(ArchiveTest, LoadingFlushAndCloseStepTheFileBackToWhatWasConsumed)
{
    CMemFile file;
    Fill(file, Store([](CArchive& ar) {
             for (int i = 1; i <= 100; ++i)
                 ar << i;
         }));

    CArchive first(&file, CArchive::load);
    int value = 0;
    first >> value >> value;
    first.Flush();
    // The archive has read ahead of the two ints it handed out. Flush moves the file back to 2 * 4
    // = 8, so whoever uses the file next sees the unread rest; closing after the third int gives
    // 12 in the same way.
    EXPECT_EQ(file.GetPosition(), 8u);
    first >> value; // reading goes on after a flush
    EXPECT_EQ(value, 3);
    first.Close();
    EXPECT_EQ(file.GetPosition(), 12u);
    EXPECT_EQ(first.GetFile(), nullptr);

    // A second archive takes over exactly where the first one stopped.
    CArchive second(&file, CArchive::load);
    second >> value;
    EXPECT_EQ(value, 4);
}

TEST(ArchiveTest, WrongDirectionAndClosedArchivesThrow)
{
    CMemFile file;
    Fill(file, Bytes(8, 0));
    {
        // The inner scope ends the loading archive before a storing one is put on the same file.
        CArchive loading(&file, CArchive::load);
        EXPECT_TRUE(loading.IsLoading());
        EXPECT_FALSE(loading.IsStoring());
        try {
            loading << 1;
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& error) {
            EXPECT_EQ(error.m_cause, CArchiveException::readOnly);
        }
    }
    CArchive storing(&file, CArchive::store);
    EXPECT_TRUE(storing.IsStoring());
    int value = 0;
    try {
        storing >> value;
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::writeOnly);
    }
    storing.Close();
    // The direction would be right here, so the exception comes from the archive being closed.
    EXPECT_THROW(storing << 1, CArchiveException);
}

TEST(ArchiveTest, DestructionFlushesUnlessToldNotTo)
{
    CMemFile flushed;
    {
        CArchive ar(&flushed, CArchive::store);
        ar << 42;
    }
    EXPECT_EQ(flushed.GetLength(), 4u);

    CMemFile dropped;
    {
        // The flag shares one mode value with the direction, so the direction has to be picked out
        // of the combined bits; IsStoring checks that. The int then stays in the buffer and is
        // dropped, leaving a length of 0.
        CArchive ar(&dropped, CArchive::store | CArchive::bNoFlushOnDelete);
        EXPECT_TRUE(ar.IsStoring());
        ar << 42;
    }
    EXPECT_EQ(dropped.GetLength(), 0u);
}

TEST(ArchiveTest, RoundTripThroughASharedFileBlock)
{
    CSharedFile out;
    {
        CArchive ar(&out, CArchive::store);
        ar << 37 << std::string("Page-1") << 2.5;
        ar.Close();
    }
    // Detach hands the block over to the caller, so it outlives `out`. It passes through `in` and
    // must be freed once at the end.
    const HGLOBAL block = out.Detach();
    ASSERT_NE(block, 0u);
    // An int, a one-byte prefix, six letters and a double make 19 bytes; the block's size must be
    // the data's size, with no spare room from growing.
    EXPECT_EQ(GlobalSize(block), 4u + 1 + 6 + 8);

    CSharedFile in;
    in.SetHandle(block);
    CArchive ar(&in, CArchive::load);
    int format = 0;
    std::string name;
    double value = 0;
    ar >> format >> name >> value;
    EXPECT_EQ(format, 37);
    EXPECT_EQ(name, "Page-1");
    EXPECT_EQ(value, 2.5);
    // The archive lets go of the file before the block is taken out of it, because closing a
    // loading archive still moves the file's position.
    ar.Close();
    GlobalFree(in.Detach());
}

} // namespace
