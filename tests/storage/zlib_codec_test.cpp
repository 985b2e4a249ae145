/*
 * Tests CZCodec by passing bytes through memory streams and comparing the outcome with zlib's own
 * functions, so that a mistake made alike in both directions of the codec still shows. Input comes
 * from Patterned or Random, Deflate turns it into a compressed sample, and the tests read that
 * sample back whole, damaged, cut short or with other bytes behind it. A run starts with
 * BeginCompression or BeginGzipRead, goes through write or read calls, and ends with
 * EndCompression, which returns the count of uncompressed bytes or -1 after a failure. One codec
 * can serve several runs in turn.
 */
#include "storage/stream/crc32.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/zlib_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

constexpr DWORD kDefaultRun = 6; // level 6, default strategy

/// A growable memory stream to write to.
class COutStream : public CMemoryStream {
public:
    COutStream() : CMemoryStream(0, 4096) {}

    // Copies the bytes up to the end of data, so the result does not depend on the stream
    // afterwards. A null buffer gives an empty vector.
    Bytes GetBytes()
    {
        const auto* data = static_cast<const BYTE*>(GetData());
        return data == nullptr ? Bytes() : Bytes(data, data + GetEndOfData());
    }
};

/// A memory stream that reads the given bytes.
class CInStream : public CMemoryStream {
public:
    // The base class is constructed before m_Bytes, so the buffer can be attached only here in the
    // body, once m_Bytes holds the data.
    explicit CInStream(Bytes bytes)
        : CMemoryStream(nullptr, 0, kStreamRead), m_Bytes(std::move(bytes))
    {
        const auto size = static_cast<std::uint32_t>(m_Bytes.size());
        AttachBuffer(m_Bytes.data(), size, FALSE, size);
    }

private:
    Bytes m_Bytes;
};

// Compressible data that still changes over its length: i * 7 repeats after 251 bytes, and i /
// 1000 shifts the pattern by one for each further 1000. Byte 1000 is 7001 % 251 = 224, where the
// plain pattern would give 223.
Bytes Patterned(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>((i * 7 + i / 1000) % 251);
    return bytes;
}

// The seed is fixed and the standard defines the generator's output, so each run gets the same
// bytes, and a shorter result is the beginning of a longer one.
Bytes Random(std::size_t size)
{
    std::mt19937 random(42);
    Bytes bytes(size);
    for (BYTE& byte : bytes)
        byte = static_cast<BYTE>(random());
    return bytes;
}

// Compresses the data in pieces, so that Write is also tested across calls: 10 MiB takes 104
// pieces of 100000 bytes and a last one of 85760. The `at == 0` condition lets empty data through
// the loop once, with a Write of length 0.
Bytes Deflate(const Bytes& data, std::size_t pieceSize = 100000)
{
    CZCodec codec;
    codec.BeginCompression(kDefaultRun);
    COutStream out;
    for (std::size_t at = 0; at < data.size() || at == 0; at += pieceSize) {
        const std::size_t piece = std::min(pieceSize, data.size() - at);
        EXPECT_EQ(codec.Write(out, data.data() + at, static_cast<DWORD>(piece)),
                  static_cast<long>(piece));
        if (data.empty())
            break;
    }
    // Has to come before GetBytes: Write cannot know which piece is the last, so the compressed
    // stream is complete only after this call.
    EXPECT_EQ(codec.EndCompression(), static_cast<long>(data.size()));
    return out.GetBytes();
}

/// zlib's own one-call inflate, as an independent check of what the codec wrote.
Bytes Uncompress(const Bytes& compressed, std::size_t size)
{
    // The spare byte exposes output that is too long: one byte too many ends up in the result and
    // fails the caller's comparison, and more than that makes uncompress report an error.
    Bytes data(size + 1);
    uLongf length = static_cast<uLongf>(data.size());
    EXPECT_EQ(
        uncompress(data.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())),
        Z_OK);
    data.resize(length);
    return data;
}

Bytes Gzip(const Bytes& data, gz_header* header)
{
    z_stream z{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer in place of its
    // own.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (header != nullptr) {
        // zlib accepts the header only after deflateInit2 and before the first deflate. It keeps
        // the pointer, so the header and the buffers it names must live until deflate is done.
        EXPECT_EQ(deflateSetHeader(&z, header), Z_OK);
    }
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A single call reaches Z_STREAM_END only when the whole output fits, which is why the buffer
    // is sized with deflateBound.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

/// An output block with guard bytes behind it, to see that nothing is written past it.
class CGuardedBlock {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr BYTE kGuardByte = 0xA5;

    // The guard is allocated behind the block but left out of GetSize: a block of 10 bytes owns
    // 74, and IsGuardIntact checks bytes 10 to 73.
    explicit CGuardedBlock(std::size_t size) : m_Size(size), m_Bytes(size + kGuard, kGuardByte) {}

    BYTE* GetData() { return m_Bytes.data(); }
    DWORD GetSize() const { return static_cast<DWORD>(m_Size); }
    bool IsGuardIntact() const
    {
        return std::all_of(m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Size), m_Bytes.end(),
                           [](BYTE byte) { return byte == kGuardByte; });
    }

private:
    std::size_t m_Size;
    Bytes m_Bytes;
};

} // namespace

TEST(ZCodecTest, RoundTripsThroughWriteAndRead)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    const std::string text = "Schemograph writes pictures deflated.";
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"small", Bytes(text.begin(), text.end())},
        {"10 MiB", Patterned(10 << 20)},
        {"incompressible", Random(3 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes compressed = Deflate(c.data);
        // The empty case sits right on this bound, with 2 bytes of header, 2 of deflate data and 4
        // of checksum.
        ASSERT_GE(compressed.size(), 8u); // zlib header, deflate data, Adler-32
        EXPECT_EQ(Uncompress(compressed, c.data.size()), c.data);

        CInStream in(compressed);
        CZCodec codec;
        codec.BeginCompression(kDefaultRun);
        // The spare 100 bytes keep the request above zero after all data has arrived. 10 MiB is
        // exactly 160 pieces of 65536, so if the end is not yet noticed then, one more call asks
        // for 100 bytes, gets 0 and finishes.
        Bytes read(c.data.size() + 100);
        std::size_t total = 0;
        while (true) {
            const std::size_t piece = std::min<std::size_t>(1 << 16, read.size() - total);
            const long produced = codec.Read(in, read.data() + total, static_cast<DWORD>(piece));
            ASSERT_GE(produced, 0);
            total += static_cast<std::size_t>(produced);
            if (codec.IsFinished())
                break;
            ASSERT_EQ(static_cast<std::size_t>(produced), piece) << "a short read before the end";
        }
        EXPECT_EQ(codec.Read(in, read.data(), 1), 0); // finished earlier
        read.resize(total);
        EXPECT_EQ(read, c.data);
        // A reading run also reports the uncompressed count, not the number of compressed bytes
        // taken in.
        EXPECT_EQ(codec.EndCompression(), static_cast<long>(c.data.size()));
    }
}

TEST(ZCodecTest, CompressAndDecompressBetweenStreams)
{
    const Bytes data = Patterned(200000);
    CInStream source(data);
    COutStream compressed;
    CZCodec codec(1000, 700, 8); // small buffers: many pieces on both sides
    codec.BeginCompression(9);
    EXPECT_EQ(codec.Compress(source, compressed), static_cast<long>(data.size()));
    EXPECT_EQ(codec.EndCompression(), static_cast<long>(data.size()));
    EXPECT_EQ(Uncompress(compressed.GetBytes(), data.size()), data);

    CInStream compressedIn(compressed.GetBytes());
    COutStream restored;
    // The same codec now runs in the other direction; BeginCompression is not told which, the
    // calls that follow decide it.
    codec.BeginCompression(kDefaultRun);
    EXPECT_EQ(codec.Decompress(compressedIn, restored), static_cast<long>(data.size()));
    EXPECT_TRUE(codec.IsFinished());
    EXPECT_EQ(codec.Decompress(compressedIn, restored), 0);
    EXPECT_EQ(codec.EndCompression(), static_cast<long>(data.size()));
    EXPECT_EQ(restored.GetBytes(), data);
}

TEST(ZCodecTest, CorruptDataFailsWithoutWritingPastTheBlock)
{
    const Bytes data = Patterned(50000);
    const Bytes good = Deflate(data);
    struct Case {
        const char* what;
        Bytes compressed;
    };
    std::vector<Case> cases;
    cases.push_back({"header check fails", good});
    // The two header bytes, read as one big-endian number, must be a multiple of 31. Flipping the
    // lowest bit changes the number by one, so the check cannot hold.
    cases.back().compressed[1] ^= 0x01;
    cases.push_back({"garbage body", good});
    // The header stays valid, so the failure comes from the deflate data: the low three bits of
    // 0xFF announce a last block of the reserved type 3.
    std::fill(cases.back().compressed.begin() + 2, cases.back().compressed.end(), BYTE{0xFF});
    cases.push_back({"wrong checksum", good});
    // Only the last checksum byte is wrong, so all 50000 bytes can be decoded before the error
    // turns up.
    cases.back().compressed.back() ^= 0xFF;
    cases.push_back({"preset dictionary", {0x78, 0x20, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}});
    cases.push_back({"random", Random(5000)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A block of 10 bytes spreads the output over many calls, one of the data's size can be
        // filled exactly, and one of twice that size leaves room to spare.
        for (const std::size_t blockSize : {std::size_t{10}, data.size(), data.size() * 2}) {
            CInStream in(c.compressed);
            CZCodec codec;
            codec.BeginCompression(kDefaultRun);
            CGuardedBlock block(blockSize);
            long produced = 0;
            // The call limit ends the loop if the codec neither fails nor finishes. It leaves
            // enough room for the smallest block, as 50000 bytes in steps of 10 need about 5000
            // calls.
            for (int call = 0; call < 10000 && produced >= 0 && !codec.IsFinished(); ++call)
                produced = codec.Read(in, block.GetData(), block.GetSize());
            EXPECT_EQ(produced, -1);
            EXPECT_FALSE(codec.IsOk());
            EXPECT_TRUE(block.IsGuardIntact());
            EXPECT_EQ(codec.EndCompression(), -1);
        }
    }
}

TEST(ZCodecTest, TruncatedDataGivesWhatItCanWithoutAnError)
{
    // Random bytes hardly compress, so half of the compressed data still holds roughly half of the
    // original, which gives the prefix comparison at the end something to check.
    const Bytes data = Random(40000);
    Bytes compressed = Deflate(data);
    compressed.resize(compressed.size() / 2);
    CInStream in(compressed);
    CZCodec codec;
    codec.BeginCompression(kDefaultRun);
    Bytes read(data.size());
    const long produced = codec.Read(in, read.data(), static_cast<DWORD>(read.size()));
    ASSERT_GT(produced, 0);
    EXPECT_LT(produced, static_cast<long>(data.size()));
    // Running out of input is not an error for the codec. A caller recognises truncated data by
    // IsFinished staying false, not by IsOk or a result of -1.
    EXPECT_TRUE(codec.IsOk());
    EXPECT_FALSE(codec.IsFinished());
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + produced, data.begin()));
}

TEST(ZCodecTest, ReadsGzipMembers)
{
    const Bytes data = Patterned(30000);
    std::string name = "picture.emf";
    std::string comment = "made by a test";
    Bytes extra = {1, 2, 3, 4, 5};
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(name.data());
    header.comment = reinterpret_cast<Bytef*>(comment.data());
    header.extra = extra.data();
    header.extra_len = static_cast<uInt>(extra.size());
    // Asks zlib to add a checksum of the header, one more optional field the reader has to get
    // past before the deflate data.
    header.hcrc = 1;

    // The cast gives both list elements the same type; a bare nullptr beside &header would not let
    // the loop deduce one.
    for (gz_header* withHeader : {static_cast<gz_header*>(nullptr), &header}) {
        SCOPED_TRACE(withHeader != nullptr ? "name, comment, extra and header CRC" : "plain");
        CInStream in(Gzip(data, withHeader));
        CZCodec codec;
        codec.BeginGzipRead(kDefaultRun);
        Bytes read(data.size() + 10);
        EXPECT_EQ(codec.Read(in, read.data(), static_cast<DWORD>(read.size())),
                  static_cast<long>(data.size()));
        read.resize(data.size());
        EXPECT_EQ(read, data);
    }

    struct BadCase {
        const char* what;
        std::size_t offset;
        BYTE value;
    };
    // Each case changes one byte of the fixed gzip header: the second signature byte, normally
    // 0x8B; the method, where 8 means deflate; and the flags, whose upper three bits must be zero.
    const BadCase bad[] = {
        {"signature", 1, 0x8C},
        {"method", 2, 7},
        {"reserved flag", 3, 0x20},
    };
    for (const BadCase& c : bad) {
        SCOPED_TRACE(c.what);
        Bytes gzip = Gzip(data, nullptr);
        gzip[c.offset] = c.value;
        CInStream in(gzip);
        CZCodec codec;
        codec.BeginGzipRead(kDefaultRun);
        Bytes read(data.size());
        EXPECT_EQ(codec.Read(in, read.data(), static_cast<DWORD>(read.size())), -1);
        EXPECT_EQ(codec.EndCompression(), -1);
    }
}

TEST(ZCodecTest, KeepsTheCrcOfTheCompressedBytes)
{
    const Bytes data = Patterned(100000);
    COutStream out;
    CZCodec codec;
    // The option is combined with the level in one argument. The checksum covers the compressed
    // bytes, not the data passed to Write.
    codec.BeginCompression(kDefaultRun | CZCodec::kUpdateCrc);
    codec.Write(out, data.data(), static_cast<DWORD>(data.size()));
    codec.EndCompression();
    const Bytes compressed = out.GetBytes();
    EXPECT_EQ(codec.GetCRC(), Crc32Update(0, compressed.data(), compressed.size()));

    CInStream in(compressed);
    codec.BeginCompression(kDefaultRun | CZCodec::kUpdateCrc);
    // Starts the reading run from 0, the same start value as in the expected checksum.
    codec.SetCRC(0);
    Bytes read(data.size());
    codec.Read(in, read.data(), static_cast<DWORD>(read.size()));
    EXPECT_EQ(codec.GetCRC(), Crc32Update(0, compressed.data(), compressed.size()));

    codec.SetCRC(0);
    // The value enters the checksum as four bytes, highest first, whatever the byte order of the
    // machine.
    codec.UpdateCRCValue(0x12345678);
    const BYTE bigEndian[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(codec.GetCRC(), Crc32Update(0, bigEndian, 4));
}

TEST(ZCodecTest, ReadLimitStopsAtTheCompressedData)
{
    const Bytes data = Patterned(5000);
    Bytes compressed = Deflate(data);
    // Taken before the filler is appended, so that the limit ends exactly at the last checksum
    // byte.
    const auto compressedSize = static_cast<DWORD>(compressed.size());
    compressed.insert(compressed.end(), 100, 0xEE); // whatever follows in the stream

    CInStream in(compressed);
    CZCodec codec;
    codec.BeginCompression(kDefaultRun);
    codec.SetReadLimit(compressedSize);
    EXPECT_EQ(codec.GetReadRemaining(), compressedSize);
    // Twice the needed size, so that the end of the data stops the read and not a full block.
    Bytes read(data.size() * 2);
    EXPECT_EQ(codec.Read(in, read.data(), static_cast<DWORD>(read.size())),
              static_cast<long>(data.size()));
    EXPECT_EQ(in.Tell(), compressedSize);
    EXPECT_EQ(codec.GetReadRemaining(), 0u);
}

TEST(ZCodecTest, AsyncReadWaitsForTheWholePiece)
{
    const Bytes data = Patterned(5000);
    const Bytes compressed = Deflate(data);
    Bytes read(data.size());

    CInStream partial(Bytes(compressed.begin(), compressed.begin() + 10));
    CZCodec codec;
    codec.BeginCompression(kDefaultRun);
    // Tells the codec how much input belongs to the piece. With only 10 bytes there, ReadAsync
    // returns 0, marks the stream as pending and leaves its position at 0, so the same read can be
    // tried again.
    codec.SetReadLimit(static_cast<DWORD>(compressed.size()));
    EXPECT_EQ(codec.ReadAsync(partial, read.data(), static_cast<DWORD>(read.size())), 0);
    EXPECT_EQ(partial.GetError(), kStreamPending);
    EXPECT_EQ(partial.Tell(), 0u);

    // The run goes on without a new BeginCompression, which works only if the failed attempt
    // consumed none of the compressed data.
    CInStream whole(compressed);
    EXPECT_EQ(codec.ReadAsync(whole, read.data(), static_cast<DWORD>(read.size())),
              static_cast<long>(data.size()));
    EXPECT_EQ(whole.GetError(), kStreamNoError);
    EXPECT_EQ(read, data);
}

TEST(ZCodecTest, BadLevelFailsTheRunAndANewRunRecovers)
{
    const Bytes data = Patterned(1000);
    COutStream out;
    CZCodec codec;
    // The return value is not looked at here; the test expects the bad level to show in Write and
    // in EndCompression.
    codec.BeginCompression(42); // level 42 does not exist
    EXPECT_EQ(codec.Write(out, data.data(), static_cast<DWORD>(data.size())), -1);
    EXPECT_EQ(codec.EndCompression(), -1);

    codec.BeginCompression(kDefaultRun);
    EXPECT_EQ(codec.Write(out, data.data(), static_cast<DWORD>(data.size())), 1000);
    EXPECT_EQ(codec.EndCompression(), 1000);
    // `out` also served the failed run, so this holds only if that run wrote nothing to it.
    EXPECT_EQ(Uncompress(out.GetBytes(), data.size()), data);

    // A run dropped half-way leaves nothing behind.
    codec.BeginCompression(kDefaultRun);
    codec.Write(out, data.data(), static_cast<DWORD>(data.size()));
    codec.BeginCompression(kDefaultRun);
    // The 1000 bytes of the dropped run must not be counted in the new one.
    EXPECT_EQ(codec.EndCompression(), 0);
}
