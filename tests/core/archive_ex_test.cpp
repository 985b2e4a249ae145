/*
 * Checks a buffered binary archive that sits on a file object, in its storing and its loading
 * direction, and the stored form of cells that serialize through it. Most tests hand a lambda to a
 * helper that runs it on a storing archive and gives back the raw bytes; these are compared with a
 * hand-written layout or put in a memory file and loaded again. File subclasses record the calls
 * they get or hand over few bytes at a time, which exposes how the archive refills and flushes.
 * Closing or destroying a storing archive is what brings its last bytes into the file, so tests
 * look at the contents after that.
 */
#include "core/archive_ex.h"
#include "core/cell.h"
#include "platform/files/archive.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"
#include "platform/files/temp_file.h"
#include "platform/memory/global_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Rewinds first because writing leaves the position at the end. The whole content is taken with
// one Read whose result is not looked at, so it suits files that deliver everything in one call;
// the position ends up behind the last byte.
Bytes ReadAll(CFile& file)
{
    file.SeekToBegin();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

/// What a storing archive wrote into a memory file.
Bytes Store(const std::function<void(CArchiveEx&)>& write, int bufferSize = 4096)
{
    CMemFile file;
    CArchiveEx ar(&file, CArchiveEx::store, bufferSize);
    write(ar);
    // Closing comes before the file is read: up to a buffer's worth of bytes still waits in the
    // archive until then.
    ar.Close();
    return ReadAll(file);
}

/// A memory file holding `bytes`, positioned at the start.
void Fill(CMemFile& file, const Bytes& bytes)
{
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Without the rewind the position would stay behind the last byte written and a loading
    // archive would find the end at once.
    file.SeekToBegin();
}

/// The archive exception's cause when `read` runs over `bytes`; -1 when nothing was thrown.
int LoadCause(const Bytes& bytes, const std::function<void(CArchiveEx&)>& read,
              int bufferSize = 4096)
{
    CMemFile file;
    Fill(file, bytes);
    // The archive is built outside the try block, so only what `read` itself throws is turned into
    // a cause. Any other exception type passes through and fails the test.
    CArchiveEx ar(&file, CArchiveEx::load, bufferSize);
    try {
        read(ar);
    } catch (const CArchiveException& error) {
        return error.m_cause;
    }
    return -1;
}

// Shifts rather than copying memory, so the result does not depend on the host's byte order:
// 0x01020304 gives 04 03 02 01.
Bytes LittleEndian32(std::uint32_t value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// Takes `a` by value and appends to that copy, so the caller's vector is unchanged and calls can
// be nested.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// A memory file that remembers the size of every write it is given.
class CWriteRecordingFile : public CMemFile {
public:
    void Write(const void* buffer, UINT count) override
    {
        // Noted before forwarding, so the size is kept even if the base class throws.
        m_Writes.push_back(count);
        CMemFile::Write(buffer, count);
    }

    // One entry per call in call order, which shows both when the archive flushed and how much it
    // passed on.
    std::vector<UINT> m_Writes;
};

/// A memory file whose reads never fill more than `limit` bytes at a time, as a pipe or a
/// network file might.
class CTrickleFile : public CMemFile {
public:
    explicit CTrickleFile(UINT limit) : m_Limit(limit) {}
    UINT Read(void* buffer, UINT count) override
    {
        // With a limit of 5, a request for 128 bytes returns 5. A short count therefore does not
        // mean the end of the file, and the archive has to keep asking.
        return CMemFile::Read(buffer, std::min(count, m_Limit));
    }

private:
    UINT m_Limit;
};

// Returns an unlocked block that the caller must release with GlobalFree.
HGLOBAL MakeBlock(const Bytes& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* data = GlobalLock(block);
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // count of zero.
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies the contents out and balances its lock; the block still belongs to the caller.
Bytes BlockBytes(HGLOBAL block)
{
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    Bytes copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

TEST(ArchiveExTest, WritesEveryPrimitiveLittleEndian)
{
    const Bytes bytes = Store([](CArchiveEx& ar) {
        ar.WriteByte(0xAB);
        ar.WriteWord(0x1234);
        // The braced types choose between the signed and the unsigned overload; both take four
        // bytes in the file.
        ar.WriteLong(LONG{-2});
        ar.WriteLong(DWORD{0x89ABCDEF});
        // 1.0 has the bit pattern 0x3FF0000000000000, so with the low byte first its only nonzero
        // bytes, F0 3F, come last.
        ar.WriteDouble(1.0);
        ar << 7;
        ar.WriteString("ab");
        ar.WriteString("");
        ar.WriteSz("xyz");
        // A null text adds nothing: the expected bytes end with the 'z' of the call before.
        ar.WriteSz(nullptr);
    });
    const Bytes expected = {
        0xAB,                                           // byte
        0x34, 0x12,                                     // word
        0xFE, 0xFF, 0xFF, 0xFF,                         // -2
        0xEF, 0xCD, 0xAB, 0x89,                         // unsigned
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, // 1.0
        0x07, 0x00, 0x00, 0x00,                         // operator<<
        0x02, 0x00, 0x00, 0x00, 'a',  'b',              // string
        0x00, 0x00, 0x00, 0x00,                         // empty string: the length alone
        'x',  'y',  'z',                                // text without length or terminator
    };
    EXPECT_EQ(bytes, expected);
}

TEST(ArchiveExTest, ReadsBackWhatItWrote)
{
    const std::string longText(10000, 'q'); // longer than the buffer
    const Bytes bytes = Store([&](CArchiveEx& ar) {
        ar.WriteByte(200);
        ar.WriteWord(65535);
        ar.WriteLong(std::numeric_limits<LONG>::min());
        ar.WriteLong(DWORD{0xFFFFFFFF});
        ar.WriteDouble(-0.1);
        ar.WriteString("Schaltplan");
        ar.WriteString("");
        ar.WriteString(longText);
        ar.WriteDouble(1e300);
    });

    CMemFile file;
    Fill(file, bytes);
    // The buffer differs from the 4096 bytes used for storing, so refills and flushes fall at
    // different places. The 10000-character string alone spans more than 78 of these buffers.
    CArchiveEx ar(&file, CArchiveEx::load, 128);
    BYTE b = 0;
    WORD w = 0;
    LONG l = 0;
    DWORD d = 0;
    double x = 0;
    // Starts with text so that reading a stored empty string has to clear it; a reader that merely
    // skipped a zero length would leave the old content.
    std::string empty = "not empty";
    std::string name;
    std::string text;
    double y = 0;
    ar.ReadByte(b);
    ar.ReadWord(w);
    ar.ReadLong(l);
    ar.ReadLong(d);
    ar.ReadDouble(x);
    ar.ReadString(name);
    ar.ReadString(empty);
    ar.ReadString(text);
    ar.ReadDouble(y);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(l, std::numeric_limits<LONG>::min());
    EXPECT_EQ(d, 0xFFFFFFFFu);
    // Exact comparison is right here, since a double travels as its eight bytes and is never
    // rounded.
    EXPECT_EQ(x, -0.1);
    EXPECT_EQ(name, "Schaltplan");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(text, longText);
    EXPECT_EQ(y, 1e300);
    // Nothing may remain: a read that took too few bytes would show up here even if the values
    // happened to match.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(ArchiveExTest, ValuesStraddlingTheBufferEndAreReadWhole)
{
    // 128-byte buffer, 127 filler bytes: every following value crosses a buffer refill, and the
    // file hands over at most 5 bytes per call.
    Bytes bytes(127, 0x55);
    // These four bytes occupy offsets 127 to 130: one is the last of the first 128 bytes, the
    // other three lie beyond it.
    bytes = Concat(bytes, LittleEndian32(0x01020304));
    const Bytes doubleBytes = Store([](CArchiveEx& ar) { ar.WriteDouble(3.25); });
    // Forty doubles add 320 bytes, so reading goes on through more than two further buffers.
    for (int i = 0; i < 40; ++i)
        bytes = Concat(bytes, doubleBytes);

    CTrickleFile file(5);
    Fill(file, bytes);
    CArchiveEx ar(&file, CArchiveEx::load, 128);
    Bytes filler(127);
    // The bulk read has to gather its 127 bytes from at least 26 calls into the file, and must
    // still report them as one full read.
    ASSERT_EQ(ar.Read(filler.data(), 127), 127u);
    DWORD value = 0;
    ar.ReadLong(value);
    EXPECT_EQ(value, 0x01020304u);
    for (int i = 0; i < 40; ++i) {
        double x = 0;
        ar.ReadDouble(x);
        ASSERT_EQ(x, 3.25) << "value " << i;
    }
}

TEST(ArchiveExTest, StringsStraddlingRefillsAreReadWhole)
{
    // Strings of every length up to beyond the 128-byte buffer, behind 0 to 7 filler bytes, so
    // that the length and the bytes fall on every side of a refill; the file hands over at most
    // 5 bytes per call.
    for (std::size_t offset = 0; offset < 8; ++offset) {
        std::vector<std::string> texts;
        // The step grows with the length: every length up to 16, then 18 and 20, and from 32 on to
        // 35. Short strings are covered densely without making the data huge. The fill letter
        // follows the length, so strings of neighbouring lengths differ in content too.
        for (std::size_t length = 0; length <= 300; length += 1 + length / 16)
            texts.push_back(std::string(length, static_cast<char>('a' + length % 26)));
        const Bytes bytes = Store([&](CArchiveEx& ar) {
            for (std::size_t i = 0; i < offset; ++i)
                ar.WriteByte(0xEE);
            for (const std::string& text : texts) {
                ar.WriteString(text);
                // A marker behind each string shows at once if the reader took a byte too many or
                // too few, instead of letting the error surface in a later length.
                ar.WriteByte(0x5A);
            }
        });
        SCOPED_TRACE(offset);
        CTrickleFile file(5);
        Fill(file, bytes);
        CArchiveEx ar(&file, CArchiveEx::load, 128);
        for (std::size_t i = 0; i < offset; ++i) {
            BYTE filler = 0;
            ar.ReadByte(filler);
        }
        for (const std::string& text : texts) {
            // Old content must be replaced, also by the string of length zero.
            std::string read = "old";
            ar.ReadString(read);
            ASSERT_EQ(read, text);
            BYTE marker = 0;
            ar.ReadByte(marker);
            ASSERT_EQ(marker, 0x5A) << "after a string of " << text.size();
        }
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
}

TEST(ArchiveExTest, BytesLeftFollowsEveryKindOfRead)
{
    // The bytes left are kept between reads of the file: every way of taking bytes (typed
    // reads, strings, bulk reads straight from the file, refills by a trickling file) must
    // leave the answer exact.
    struct Step {
        const char* name;
        std::function<void(CArchiveEx&)> read;
        // Bytes the step takes from the stream, which for a string includes the four-byte length:
        // 4 + 40. For the last step it is what the read gets, 500, not the 600 it asks for.
        std::size_t consumed;
    };
    const std::string text(40, 'q');
    // The order must match the writes below, because each step starts where the one before it
    // stopped.
    const std::vector<Step> steps{
        {"byte",
         [](CArchiveEx& ar) {
             BYTE b = 0;
             ar.ReadByte(b);
         },
         1},
        {"long",
         [](CArchiveEx& ar) {
             DWORD d = 0;
             ar.ReadLong(d);
         },
         4},
        {"string",
         [](CArchiveEx& ar) {
             std::string s;
             ar.ReadString(s);
         },
         4 + 40},
        {"bulk of three buffers",
         [](CArchiveEx& ar) {
             // 391 bytes cannot be served from one 128-byte buffer, so the count has to stay right
             // when data does not all come from a single fill.
             Bytes b(3 * 128 + 7);
             ar.Read(b.data(), static_cast<UINT>(b.size()));
         },
         3 * 128 + 7},
        {"double",
         [](CArchiveEx& ar) {
             double x = 0;
             ar.ReadDouble(x);
         },
         8},
        {"string again",
         [](CArchiveEx& ar) {
             std::string s;
             ar.ReadString(s);
         },
         4 + 40},
        {"bulk past the end",
         [](CArchiveEx& ar) {
             Bytes b(600);
             EXPECT_EQ(ar.Read(b.data(), static_cast<UINT>(b.size())), 500u);
         },
         500},
    };
    // Writes 1 + 4 + 44 + 391 + 8 + 44 + 500 = 992 bytes, one write for each step above.
    const Bytes bytes = Store([&](CArchiveEx& ar) {
        ar.WriteByte(1);
        ar.WriteLong(static_cast<DWORD>(2));
        ar.WriteString(text);
        const Bytes bulk(3 * 128 + 7, 0x33);
        ar.Write(bulk.data(), static_cast<UINT>(bulk.size()));
        ar.WriteDouble(0.5);
        ar.WriteString(text);
        const Bytes tail(500, 0x44);
        ar.Write(tail.data(), static_cast<UINT>(tail.size()));
    });
    // Three ways a refill can turn out: a few bytes, half a buffer, and a limit so large that it
    // never shortens a request.
    for (const UINT trickle : {5u, 64u, 100000u}) {
        SCOPED_TRACE(trickle);
        CTrickleFile file(trickle);
        Fill(file, bytes);
        CArchiveEx ar(&file, CArchiveEx::load, 128);
        std::size_t left = bytes.size();
        // Asked before anything was read, the answer must already be the whole file.
        EXPECT_EQ(ar.GetBytesLeft(), left);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.read(ar);
            left -= step.consumed;
            EXPECT_EQ(ar.GetBytesLeft(), left);
            EXPECT_EQ(ar.GetBytesLeft(), left); // asked twice: the kept answer is the same
        }
        // By now `left` is 992 - 992 = 0, so the archive must report nothing left and the file
        // must stand at its end.
        ar.Flush(); // gives the unread bytes back to the file
        EXPECT_EQ(ar.GetBytesLeft(), left);
        EXPECT_EQ(file.GetLength() - file.GetPosition(), left);
    }
}

TEST(ArchiveExTest, LoadingReadsAheadInLargeChunksByDefault)
{
    // Every refill is one call into the file: a loading archive made without a size reads
    // a whole large buffer per call, an explicit size is kept.
    class CReadRecordingFile : public CMemFile {
    public:
        UINT Read(void* buffer, UINT count) override
        {
            // Counts calls, not bytes, because the number of trips into the file is what a larger
            // buffer saves.
            ++m_Reads;
            return CMemFile::Read(buffer, count);
        }
        int m_Reads = 0;
    };
    constexpr int kValues = 1 << 18; // 1 MiB of ints
    const Bytes bytes = Store([](CArchiveEx& ar) {
        for (int i = 0; i < kValues; ++i)
            ar << i;
    });
    // The 0 is only this test's sign for "no size given"; it is never passed to the archive.
    for (const int bufferSize : {0, 4096}) {
        SCOPED_TRACE(bufferSize);
        CReadRecordingFile file;
        Fill(file, bytes);
        // An optional lets the two constructor forms be chosen in branches while the archive lives
        // on for the rest of the loop body. It is declared after the file, so it is destroyed
        // first, while the file it refers to still exists.
        std::optional<CArchiveEx> archive;
        if (bufferSize == 0)
            archive.emplace(&file, CArchiveEx::load);
        else
            archive.emplace(&file, CArchiveEx::load, bufferSize);
        const int expectedSize = bufferSize == 0 ? CArchiveEx::kDefaultLoadBufferSize : bufferSize;
        EXPECT_EQ(archive->GetBufferSize(), expectedSize);
        for (int i = 0; i < kValues; ++i) {
            // Starts at a value that is never stored, so a read that leaves its target alone
            // cannot pass.
            int value = -1;
            *archive >> value;
            ASSERT_EQ(value, i);
        }
        // One call per buffer's worth, and one more that finds the end (or none).
        const int buffers = static_cast<int>(bytes.size()) / expectedSize;
        // With 4096 bytes: 1048576 / 4096 = 256, so 256 or 257 calls are accepted. A smaller count
        // would mean larger reads than asked for, a larger one partly filled buffers.
        EXPECT_GE(file.m_Reads, buffers);
        EXPECT_LE(file.m_Reads, buffers + 1);
    }
    // Keeps the default from being reduced below 64 KiB unnoticed. The storing direction has a
    // default of its own, checked next.
    EXPECT_GE(CArchiveEx::kDefaultLoadBufferSize, 64 * 1024);
    CMemFile file;
    EXPECT_EQ(CArchiveEx(&file, CArchiveEx::store).GetBufferSize(), CArchiveEx::kDefaultBufferSize);
}

TEST(ArchiveExTest, LargeWriteFillsFlushesWritesDirectAndKeepsTheRest)
{
    CWriteRecordingFile file;
    CArchiveEx ar(&file, CArchiveEx::store);
    const Bytes payload(10000, 0x5A);
    // 10000 = 4096 + 4096 + 1808. The first part fills the buffer and is flushed, the second is a
    // full buffer's worth and goes to the file directly, and the last 1808 bytes wait in the
    // buffer.
    ar.Write(payload.data(), 10000);
    EXPECT_EQ(file.m_Writes, (std::vector<UINT>{4096, 4096})); // the buffer, then one direct
    // Measured before Close on purpose: the remaining 1808 bytes must not have reached the file
    // yet.
    EXPECT_EQ(file.GetLength(), 8192u);
    ar.Close();
    EXPECT_EQ(file.m_Writes, (std::vector<UINT>{4096, 4096, 1808}));
    EXPECT_EQ(ReadAll(file), payload);
}

TEST(ArchiveExTest, TypedWriteFlushesWhenTheValueDoesNotFit)
{
    CWriteRecordingFile file;
    CArchiveEx ar(&file, CArchiveEx::store, 128);
    const Bytes filler(126, 1);
    // 126 of 128 bytes are taken, so a four-byte value would need 130. A typed value is not split:
    // the buffer is emptied and the value goes in whole at its start.
    ar.Write(filler.data(), 126);
    ar.WriteLong(LONG{9}); // 2 bytes of room: the 126 waiting bytes go first
    EXPECT_EQ(file.m_Writes, std::vector<UINT>{126});
    ar.Close();
    // The long follows as a separate write of four bytes when the archive closes.
    EXPECT_EQ(file.m_Writes, (std::vector<UINT>{126, 4}));
}

TEST(ArchiveExTest, SmallBufferIsRaisedAndCallerBufferUsedOnlyWhenLargeEnough)
{
    CMemFile file;
    {
        // 128 bytes is the lower limit; a smaller request is raised to it rather than refused.
        CArchiveEx ar(&file, CArchiveEx::store, 64);
        EXPECT_EQ(ar.GetBufferSize(), 128);
    }
    std::vector<BYTE> small(64, 0);
    {
        // The size passed describes the caller's buffer. As 64 is below the limit, the archive
        // works in memory of its own, and the byte written next must not appear in `small`.
        CArchiveEx ar(&file, CArchiveEx::store, 64, small.data());
        ar.WriteByte(0xEE);
        EXPECT_EQ(small[0], 0) << "a buffer below 128 bytes is ignored";
    }
    // Declared outside the block so that it outlives the archive working in it.
    std::vector<BYTE> own(256, 0);
    {
        CArchiveEx ar(&file, CArchiveEx::store, 256, own.data());
        ar.WriteByte(0xEE);
        // Seen before any flush, which proves that the archive writes straight into the caller's
        // memory.
        EXPECT_EQ(own[0], 0xEE);
    }
    EXPECT_EQ(own[0], 0xEE) << "the caller's buffer stays the caller's";
    // The first archive wrote nothing and the other two one byte each, which their destructors
    // brought into the file.
    EXPECT_EQ(file.GetLength(), 2u);
}

TEST(ArchiveExTest, TypedReadsPastTheEndThrowEndOfFile)
{
    struct Case {
        const char* what;
        // How many zero bytes the file holds, fewer than the read needs. For "chars cut" these are
        // four of the five characters asked for.
        std::size_t available;
        std::function<void(CArchiveEx&)> read;
    };
    const Case cases[] = {
        {"byte of none", 0,
         [](CArchiveEx& ar) {
             BYTE v;
             ar.ReadByte(v);
         }},
        {"word of one", 1,
         [](CArchiveEx& ar) {
             WORD v;
             ar.ReadWord(v);
         }},
        {"int of two", 2,
         [](CArchiveEx& ar) {
             LONG v;
             ar.ReadLong(v);
         }},
        {"unsigned of three", 3,
         [](CArchiveEx& ar) {
             DWORD v;
             ar.ReadLong(v);
         }},
        {"double of seven", 7,
         [](CArchiveEx& ar) {
             double v;
             ar.ReadDouble(v);
         }},
        {"operator>> of zero", 0,
         [](CArchiveEx& ar) {
             int v;
             ar >> v;
         }},
        {"string length cut", 3,
         [](CArchiveEx& ar) {
             // Three bytes cannot even form the four-byte length, so this fails before any
             // character is looked at.
             std::string s;
             ar.ReadString(s);
         }},
        {"chars cut", 4,
         [](CArchiveEx& ar) {
             char b[6];
             ar.ReadChars(b, 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run with the helper's 4096 bytes and again with the smallest buffer: the cause must not
        // depend on the buffer size.
        EXPECT_EQ(LoadCause(Bytes(c.available, 0), c.read), CArchiveException::endOfFile);
        EXPECT_EQ(LoadCause(Bytes(c.available, 0), c.read, 128), CArchiveException::endOfFile);
    }
}

// Unlike the typed reads, a bulk read reports a shortage by its count: of 20 bytes, 14 are taken
// first, then a request for 10 gets the last 6, and after that 0. The caller has to compare the
// count with its request.
TEST(ArchiveExTest, BulkReadReturnsWhatIsLeftWithoutThrowing)
{
    CMemFile file;
    Fill(file, Bytes(20, 7));
    CArchiveEx ar(&file, CArchiveEx::load);
    Bytes first(14);
    ASSERT_EQ(ar.Read(first.data(), 14), 14u);
    Bytes rest(10, 0);
    EXPECT_EQ(ar.Read(rest.data(), 10), 6u);
    EXPECT_EQ(ar.Read(rest.data(), 10), 0u);
    EXPECT_EQ(ar.Read(rest.data(), 0), 0u);
}

TEST(ArchiveExTest, BulkReadOfManyBuffersGoesAroundTheBuffer)
{
    Bytes bytes(3 * 128 + 50);
    // Since 7 is odd, the pattern repeats only after 256 bytes, so data taken from a place one
    // 128-byte buffer off would not match.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7);
    CMemFile file;
    Fill(file, bytes);
    CArchiveEx ar(&file, CArchiveEx::load, 128);
    BYTE first = 0;
    // One typed read first fills the buffer, so the bulk read that follows has to take the
    // buffered rest before it goes to the file. Done the other way round, the bytes would come out
    // of order.
    ar.ReadByte(first);
    Bytes middle(300);
    ASSERT_EQ(ar.Read(middle.data(), 300), 300u);
    Bytes rest(200);
    // 434 bytes less the 301 already taken leaves 133, which is why only the first 133 elements of
    // `rest` are compared below.
    ASSERT_EQ(ar.Read(rest.data(), 200), bytes.size() - 301);
    EXPECT_EQ(first, bytes[0]);
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), bytes.begin() + 1));
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 133, bytes.begin() + 301));
}

TEST(ArchiveExTest, LoadingCloseLeavesTheFileAfterTheLastConsumedByte)
{
    Bytes bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    CMemFile file;
    Fill(file, bytes);
    {
        CArchiveEx ar(&file, CArchiveEx::load, 256);
        WORD w = 0;
        ar.ReadWord(w);
        BYTE b = 0;
        ar.ReadByte(b);
        EXPECT_GT(file.GetPosition(), 3u) << "the archive reads ahead";
        // Closing moves the file back over what was read ahead but not used: 2 + 1 = 3 bytes were
        // consumed, so the position must be 3. Whoever reads the file next relies on this.
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 3u);
    CArchiveEx next(&file, CArchiveEx::load);
    BYTE b = 0;
    next.ReadByte(b);
    // Each byte holds its own offset modulo 256, so a value of 3 proves that the second archive
    // started at offset 3.
    EXPECT_EQ(b, 3);
}

TEST(ArchiveExTest, FrameworkFormAgreesWithTheFrameworkArchiveAcrossRefills)
{
    // Both archives run on the same buffered core, each passing large transfers by the buffer
    // in its own way. With the same small buffer they must write the same bytes and read the
    // same values back: string prefixes at each length boundary, values straddling a refill,
    // and bulk transfers of less and more than a buffer's worth.
    constexpr int kBuffer = 128;
    std::vector<std::string> texts;
    // 254 and 255, and likewise 0xFFFD and 0xFFFE, are neighbours on the two sides of a prefix
    // boundary; 127 and 128 do the same for the buffer size.
    for (const std::size_t length : {0, 1, 127, 128, 254, 255, 300, 0xFFFD, 0xFFFE})
        texts.push_back(std::string(length, static_cast<char>('a' + length % 26)));
    Bytes bulk(3 * kBuffer + 5);
    for (std::size_t i = 0; i < bulk.size(); ++i)
        bulk[i] = static_cast<BYTE>(i * 13 + 1);
    const auto bulkSize = static_cast<UINT>(bulk.size());

    // Leading filler bytes shift everything behind them, so the same values meet the buffer end at
    // different places.
    for (const std::size_t offset : {0, 1, 3, 7}) {
        SCOPED_TRACE(offset);
        CMemFile frameworkFile;
        {
            CArchive ar(&frameworkFile, CArchive::store, kBuffer);
            for (std::size_t i = 0; i < offset; ++i)
                ar << BYTE{0xEE};
            // Multiplication binds tighter than the shift operator, so 0.5 * i is stored as one
            // double. Halves of small integers are exact, which allows comparing with equality
            // later.
            for (std::size_t i = 0; i < texts.size(); ++i)
                ar << texts[i] << static_cast<DWORD>(i) << 0.5 * static_cast<double>(i);
            ar.Write(bulk.data(), bulkSize);
            // 100 bytes fit in a 128-byte buffer, while the 389 bytes before them do not; both
            // ways through the bulk write are used.
            ar.Write(bulk.data(), 100);
            ar.Close();
        }
        const Bytes stored = Store(
            [&](CArchiveEx& ar) {
                // Has to be set before the first string. The loading archive below sets it as
                // well, since both sides must agree on how a string's length is stored.
                ar.SetFrameworkForm(TRUE);
                for (std::size_t i = 0; i < offset; ++i)
                    ar.WriteByte(0xEE);
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    ar.WriteString(texts[i]);
                    ar.WriteLong(static_cast<DWORD>(i));
                    ar.WriteDouble(0.5 * static_cast<double>(i));
                }
                ar.Write(bulk.data(), bulkSize);
                ar.Write(bulk.data(), 100);
            },
            kBuffer);
        ASSERT_EQ(ReadAll(frameworkFile), stored);

        CMemFile plain;
        Fill(plain, stored);
        CArchive framework(&plain, CArchive::load, kBuffer);
        // Only the second archive reads from a trickling file, so the two refill at different
        // moments and must still deliver the same values.
        CTrickleFile trickle(5);
        Fill(trickle, stored);
        CArchiveEx own(&trickle, CArchiveEx::load, kBuffer);
        own.SetFrameworkForm(TRUE);
        // Eight bytes hold the largest offset used, 7.
        Bytes scratch(8);
        ASSERT_EQ(framework.Read(scratch.data(), static_cast<UINT>(offset)), offset);
        ASSERT_EQ(own.Read(scratch.data(), static_cast<UINT>(offset)), offset);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].size());
            std::string frameworkText;
            std::string ownText;
            DWORD frameworkValue = 0;
            DWORD ownValue = 0;
            double frameworkHalf = 0;
            double ownHalf = 0;
            framework >> frameworkText >> frameworkValue >> frameworkHalf;
            own.ReadString(ownText);
            own.ReadLong(ownValue);
            own.ReadDouble(ownHalf);
            ASSERT_EQ(frameworkText, texts[i]);
            ASSERT_EQ(ownText, texts[i]);
            EXPECT_EQ(frameworkValue, i);
            EXPECT_EQ(ownValue, i);
            EXPECT_EQ(frameworkHalf, 0.5 * static_cast<double>(i));
            EXPECT_EQ(ownHalf, 0.5 * static_cast<double>(i));
        }
        Bytes frameworkBulk(bulk.size() + 100);
        Bytes ownBulk(bulk.size() + 100);
        // One read of 389 + 100 bytes fetches what was written in two calls: bulk data carries no
        // length or boundary in the file.
        EXPECT_EQ(framework.Read(frameworkBulk.data(), bulkSize + 100), bulkSize + 100);
        EXPECT_EQ(own.Read(ownBulk.data(), bulkSize + 100), bulkSize + 100);
        EXPECT_TRUE(std::equal(bulk.begin(), bulk.end(), frameworkBulk.begin()));
        EXPECT_EQ(ownBulk, frameworkBulk);
        // Both must have reached the end together; a byte left over in one of them would mean they
        // took different amounts.
        EXPECT_EQ(framework.Read(scratch.data(), 1), 0u);
        EXPECT_EQ(own.Read(scratch.data(), 1), 0u);
    }
}

TEST(ArchiveExTest, MemoryBlocksRoundTripWithNoneAsMinusOne)
{
    const Bytes contents = {1, 2, 3, 4, 5};
    const HGLOBAL block = MakeBlock(contents);
    // A block of no bytes is not the same as no block: it is stored as size 0, while handle 0 is
    // stored as size -1.
    const HGLOBAL empty = MakeBlock({});
    const Bytes bytes = Store([&](CArchiveEx& ar) {
        ar.WriteBlock(block);
        ar.WriteBlock(0);
        ar.WriteFileAlias(0); // an alias without a blob
        ar.WriteBlock(empty);
    });
    // The blocks can go now because the bytes were already copied out by Store.
    GlobalFree(block);
    GlobalFree(empty);
    // 21 bytes in all: size 5 and its five bytes, then -1 for the missing block, -1 for the
    // missing alias, and 0 for the empty block.
    const Bytes expected =
        Concat(Concat(Concat(Concat(LittleEndian32(5), contents), LittleEndian32(0xFFFFFFFF)),
                      LittleEndian32(0xFFFFFFFF)),
               LittleEndian32(0));
    ASSERT_EQ(bytes, expected);

    CMemFile file;
    Fill(file, bytes);
    CArchiveEx ar(&file, CArchiveEx::load);
    HGLOBAL read = 0;
    // The targets start at 123 so that reading an absent block has to set them to 0 actively.
    HGLOBAL none = 123;
    HGLOBAL alias = 123;
    HGLOBAL zero = 0;
    ASSERT_TRUE(ar.ReadBlock(read));
    // Absence counts as success: the call returns true and the handle is 0. The missing block
    // written by WriteBlock is read here by ReadDibBlock, so both use the same size and the same
    // -1.
    ASSERT_TRUE(ar.ReadDibBlock(none));
    ASSERT_TRUE(ar.ReadFileAlias(alias));
    ASSERT_TRUE(ar.ReadBlock(zero));
    EXPECT_EQ(BlockBytes(read), contents);
    EXPECT_EQ(GlobalSize(read), 5u);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(alias, 0u);
    // A stored size of 0 must give a real handle, keeping the difference from an absent block
    // across the round trip.
    EXPECT_NE(zero, 0u);
    EXPECT_EQ(GlobalSize(zero), 0u);
    // ReadBlock hands its block to the caller, who frees it. The other two handles are 0, so there
    // is nothing to free for them.
    GlobalFree(read);
    GlobalFree(zero);
}

TEST(ArchiveExTest, BlockSizesFromTheFileAreCheckedBeforeAllocating)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // -1 is the one negative size with a meaning, so -2 is the nearest bad one. The other sizes
    // are possible in themselves but exceed what the file still holds, down to the closest miss of
    // 9 asked and 8 present.
    const Case cases[] = {
        {"size cut short", {5, 0}},
        {"minus two", LittleEndian32(0xFFFFFFFE)},
        {"most negative", LittleEndian32(0x80000000)},
        {"largest int in a tiny file", Concat(LittleEndian32(0x7FFFFFFF), Bytes(8, 1))},
        {"one gigabyte in a tiny file", Concat(LittleEndian32(0x40000000), Bytes(8, 1))},
        {"one byte short", Concat(LittleEndian32(9), Bytes(8, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile file;
        Fill(file, c.bytes);
        CArchiveEx ar(&file, CArchiveEx::load);
        // Starts at a nonzero value: after a failure the handle must be 0, so that a caller who
        // frees or tests it does not use a stale one.
        HGLOBAL block = 77;
        // A bad block is reported by the return value, even when its size field is cut short;
        // ReadString throws in such cases.
        EXPECT_FALSE(ar.ReadBlock(block));
        EXPECT_EQ(block, 0u);
    }
}

TEST(ArchiveExTest, StringLengthsFromTheFileAreCheckedBeforeAllocating)
{
    struct Case {
        const char* what;
        Bytes bytes;
        // A negative length can never be right and gives badSchema, also for -1, which for strings
        // does not mean "none". A length larger than the remaining data gives endOfFile.
        int cause;
    };
    const Case cases[] = {
        {"minus one", LittleEndian32(0xFFFFFFFF), CArchiveException::badSchema},
        {"most negative", LittleEndian32(0x80000000), CArchiveException::badSchema},
        {"largest int", Concat(LittleEndian32(0x7FFFFFFF), Bytes(100, 'a')),
         CArchiveException::endOfFile},
        {"beyond the buffer and the file", Concat(LittleEndian32(5000), Bytes(4999, 'a')),
         CArchiveException::endOfFile},
        {"one byte short", Concat(LittleEndian32(4), Bytes(3, 'a')), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "kept";
        EXPECT_EQ(LoadCause(c.bytes, [&](CArchiveEx& ar) { ar.ReadString(text); }), c.cause);
        // The target keeps its old text when the read throws, so a failed load does not leave half
        // a string behind.
        EXPECT_EQ(text, "kept");
    }
}

TEST(ArchiveExTest, StringsSerializeInTheArchivesDirection)
{
    std::vector<std::string> out = {"one", "", "three"};
    const Bytes bytes = Store([&](CArchiveEx& ar) { ar.SerializeStrings(out); });
    // Three lengths of four bytes and 3 + 0 + 5 characters make 20 bytes. No element count is
    // stored.
    EXPECT_EQ(bytes.size(), 3 * 4 + 3 + 5u);

    CMemFile file;
    Fill(file, bytes);
    CArchiveEx ar(&file, CArchiveEx::load);
    // As the file holds no count, the vector must have its final size before loading; its size
    // decides how many strings are read.
    std::vector<std::string> in(3, "x");
    ar.SerializeStrings(in);
    EXPECT_EQ(in, out);
}

TEST(ArchiveExTest, UsingAnArchiveInTheWrongDirectionThrows)
{
    CMemFile file;
    CArchiveEx storing(&file, CArchiveEx::store);
    BYTE b = 0;
    EXPECT_THROW(storing.ReadByte(b), CArchiveException);
    EXPECT_THROW(storing.Read(&b, 1), CArchiveException);
    // Bytes waiting to be written are never read.
    storing.WriteString("waiting");
    storing.WriteDouble(1.5);
    for (const std::function<void()>& read : std::vector<std::function<void()>>{
             [&] { storing.ReadByte(b); },
             [&] {
                 double x = 0;
                 storing.ReadDouble(x);
             },
             [&] {
                 std::string text;
                 storing.ReadString(text);
             },
         }) {
        try {
            read();
            ADD_FAILURE() << "a storing archive gave a value";
        } catch (const CArchiveException& error) {
            EXPECT_EQ(error.m_cause, CArchiveException::writeOnly);
        }
    }

    // Shares the file with the storing archive, which does no harm here: the write is refused and
    // nothing gets read before the abort.
    CArchiveEx loading(&file, CArchiveEx::load);
    try {
        loading.WriteLong(LONG{1});
        ADD_FAILURE() << "a loading archive took a write";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::readOnly);
    }
    // Abort detaches the archive from its file, so a read in its own direction must throw as well.
    loading.Abort();
    EXPECT_THROW(loading.ReadByte(b), CArchiveException) << "an aborted archive has no file";
}

TEST(ArchiveExTest, AbortDropsWaitingBytesAndCloseWritesThem)
{
    CMemFile file;
    {
        CArchiveEx ar(&file, CArchiveEx::store);
        ar.WriteLong(LONG{1});
        // Drops the four waiting bytes; the destructor that runs next must not write them after
        // all.
        ar.Abort();
    }
    EXPECT_EQ(file.GetLength(), 0u);
    {
        CArchiveEx ar(&file, CArchiveEx::store);
        ar.WriteLong(LONG{1});
    } // the destructor closes
    EXPECT_EQ(file.GetLength(), 4u);
}

TEST(ArchiveExTest, WorksOverARealFile)
{
    // Held for the whole test, because its path is opened twice: first for writing, then for
    // reading.
    auto scratch = CTemporaryFile::Create("sgarchive-");
    ASSERT_TRUE(scratch);
    {
        CFile file(scratch->GetPath().c_str(), CFile::modeWrite | CFile::modeCreate);
        CArchiveEx ar(&file, CArchiveEx::store);
        EXPECT_EQ(ar.GetFileName(), file.GetFilePath());
        // Each record takes 16 bytes plus i % 37 characters, 101949 bytes in total, or about 25
        // default store buffers. As the record length varies, values meet the buffer end at
        // changing places.
        for (int i = 0; i < 3000; ++i) {
            ar << i;
            // Quarters are exact in binary, so the loaded value can be compared with equality.
            ar.WriteDouble(i / 4.0);
            ar.WriteString(std::string(static_cast<std::size_t>(i % 37), 'a'));
        }
        // Closes the archive while its file is still open. The block then ends and closes the
        // file, so the read below opens a finished one.
        ar.Close();
    }
    CFile file(scratch->GetPath().c_str(), CFile::modeRead);
    CArchiveEx ar(&file, CArchiveEx::load);
    for (int i = 0; i < 3000; ++i) {
        int n = 0;
        double x = 0;
        std::string s;
        ar >> n;
        ar.ReadDouble(x);
        ar.ReadString(s);
        ASSERT_EQ(n, i);
        ASSERT_EQ(x, i / 4.0);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(i % 37));
    }
    BYTE b = 0;
    // After the last record not even one byte may be left.
    EXPECT_THROW(ar.ReadByte(b), CArchiveException);
}

// ---- Cells through the program's own archive

TEST(CellFileFormTest, StoresValueKindAndFormulaInTheArchivesForms)
{
    CDoubleCell width;
    width.SetDouble(2.5);
    width.SetFormula("Height*2");
    CStringCell text;
    text.SetString("Hi");
    const Bytes bytes = Store([&](CArchiveEx& ar) {
        width.SerializeFile(ar);
        text.SerializeFile(ar);
    });
    // The value comes first: 2.5 is 0x4004000000000000, low byte first. The kind byte follows, and
    // as it says Formula, the length 8 and the text come after it.
    Bytes expected = {0, 0, 0, 0, 0, 0, 4, 0x40, CellKind::Formula, 8, 0, 0, 0};
    const std::string formula = "Height*2";
    expected.insert(expected.end(), formula.begin(), formula.end());
    // A string cell has its text as the value, and its kind byte ends the form: a plain value has
    // no formula part, not even an empty one.
    expected = Concat(expected, {2, 0, 0, 0, 'H', 'i', CellKind::PlainValue});
    EXPECT_EQ(bytes, expected);
}

TEST(CellFileFormTest, EveryCellClassRoundTrips)
{
    std::vector<std::unique_ptr<CCell>> cells;
    auto d = std::make_unique<CDoubleCell>();
    d->SetDouble(-12.75);
    d->SetFormula("=Width*0.5");
    auto i = std::make_unique<CIntCell>();
    // Does not fit in 16 bits, so a value cut to a shorter type would be noticed.
    i->SetInt(-70000);
    i->SetReferenced();
    auto b = std::make_unique<CByteCell>();
    // Above 127, so reading it back as a signed byte would give a negative number.
    b->SetByte(250);
    auto flag = std::make_unique<CBoolCell>();
    flag->SetByte(1);
    flag->SetFormula("NOT(FlipX)");
    auto s = std::make_unique<CStringCell>();
    // The explicit length of 3 keeps the zero in the middle; built from the literal alone, the
    // string would end after "a".
    s->SetString(std::string("a\0b", 3));
    s->SetFormula("\"x\"&\"y\"");
    cells.push_back(std::move(d));
    cells.push_back(std::move(i));
    cells.push_back(std::move(b));
    cells.push_back(std::move(flag));
    cells.push_back(std::move(s));
    cells.push_back(std::make_unique<CRefCell>());
    cells.push_back(std::make_unique<CNoDataCell>());

    // The cells follow each other without any mark of their class, so the loader has to know the
    // class and the order from elsewhere.
    const Bytes bytes = Store([&](CArchiveEx& ar) {
        for (auto& cell : cells)
            cell->SerializeFile(ar);
    });
    CMemFile file;
    Fill(file, bytes);
    CArchiveEx ar(&file, CArchiveEx::load);
    for (const auto& original : cells) {
        // Cloning provides a cell of the right class. Value, text and formula are then wiped, so
        // that a match below can only come from the file and not from the clone.
        std::unique_ptr<CCell> loaded = original->Clone();
        loaded->SetValue(0);
        loaded->SetText("");
        loaded->ClearFormula();
        loaded->SerializeFile(ar);
        EXPECT_EQ(loaded->GetValue(), original->GetValue());
        EXPECT_EQ(loaded->GetText(), original->GetText());
        EXPECT_EQ(loaded->GetKindByte(), original->GetKindByte());
        EXPECT_EQ(loaded->GetFormula(), original->GetFormula());
        // Loading brings back the formula's text only, and each cell, with or without a formula,
        // must come out marked as not compiled.
        EXPECT_TRUE(loaded->IsUncompiled());
    }
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

// A cell read from a plain stored form takes only its kind when it has no formula part; one
// that held a formula or a scaled form before the read must come out the same.
TEST(CellFileFormTest, PlainFormsReadAlikeWhateverTheCellHeldBefore)
{
    std::vector<std::unique_ptr<CCell>> stored;
    auto d = std::make_unique<CDoubleCell>();
    d->SetDouble(-3.5);
    stored.push_back(std::move(d));
    auto i = std::make_unique<CIntCell>();
    i->SetInt(42);
    i->SetReferenced();
    stored.push_back(std::move(i));
    auto b = std::make_unique<CByteCell>();
    b->SetByte(7);
    stored.push_back(std::move(b));
    auto s = std::make_unique<CStringCell>();
    s->SetString("text");
    stored.push_back(std::move(s));
    CDoubleCell base;
    base.SetDouble(10);
    // The value 5 is what the scaled form stands for, 10 * 0.5, so value and form agree when the
    // cell is stored.
    auto scaled = std::make_unique<CDoubleCell>();
    scaled->SetDouble(5);
    scaled->MakeScaled(&base, 0.5);
    stored.push_back(std::move(scaled));
    const Bytes bytes = Store([&](CArchiveEx& ar) {
        for (auto& cell : stored)
            cell->SerializeFile(ar);
    });
    // Before the read: no formula part, a formula, a scaled form.
    const std::vector<std::function<void(CCell&)>> befores{
        [](CCell& cell) { cell.ClearFormula(); },
        [](CCell& cell) { cell.SetFormula("Width*2"); },
        [&base](CCell& cell) {
            // Cleared first so that the scaled form is not set on top of a formula taken over by
            // the clone.
            cell.ClearFormula();
            cell.MakeScaled(&base, 2);
        },
    };
    std::vector<Bytes> again;
    for (std::size_t k = 0; k < befores.size(); ++k) {
        SCOPED_TRACE(k);
        CMemFile file;
        Fill(file, bytes);
        CArchiveEx ar(&file, CArchiveEx::load);
        std::vector<std::unique_ptr<CCell>> loaded;
        for (const auto& original : stored) {
            loaded.push_back(original->Clone());
            // Has to run between cloning and loading: it sets up the leftovers that the read must
            // replace.
            befores[k](*loaded.back());
            loaded.back()->SerializeFile(ar);
            EXPECT_EQ(loaded.back()->GetValue(), original->GetValue());
            EXPECT_EQ(loaded.back()->GetText(), original->GetText());
            EXPECT_EQ(loaded.back()->GetKindByte(), original->GetKindByte());
            EXPECT_EQ(loaded.back()->GetFormula(), "");
            // Whether a cell is scaled must follow from the stored kind, so the third state has to
            // vanish from the cells stored plain, and the last cell must be scaled after each of
            // the three.
            EXPECT_EQ(loaded.back()->IsScaled(), original->IsScaled());
            EXPECT_TRUE(loaded.back()->IsUncompiled());
            // The scaled form is made again when the figure binds: none is kept from before.
            EXPECT_EQ(loaded.back()->GetTokens(), nullptr);
        }
        again.push_back(Store([&](CArchiveEx& out) {
            for (auto& cell : loaded)
                cell->SerializeFile(out);
        }));
        // Storing the loaded cells again must give the very same bytes, which also catches
        // leftovers the getters above do not show.
        EXPECT_EQ(again.back(), bytes);
    }
}

TEST(CellFileFormTest, CutFormThrowsEndOfFile)
{
    CIntCell cell;
    cell.SetFormula("PinX");
    const Bytes bytes = Store([&](CArchiveEx& ar) { cell.SerializeFile(ar); });
    // Tries every shorter prefix, from no bytes to all but the last, so the cut falls in each part
    // of the form in turn: value, kind, formula length and formula text.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(LoadCause(part,
                            [](CArchiveEx& ar) {
                                // A fresh cell for every cut, so nothing loaded from a longer or
                                // shorter prefix carries over.
                                CIntCell c;
                                c.SerializeFile(ar);
                            }),
                  CArchiveException::endOfFile);
    }
}

} // namespace
