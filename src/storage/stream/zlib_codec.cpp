/*
 * Compresses and expands deflate data between streams or memory blocks. The first data call after
 * BeginCompression fixes the direction, which holds until EndCompression. Compressed output
 * gathers in m_OutBuffer and WriteBack passes it to the latest destination; FillInput supplies
 * compressed input within m_ReadLimit. EndCompression must follow the last write, while that
 * destination still exists, because it flushes what zlib and the buffer hold. A failure clears
 * m_Ok, and later calls then return -1 until BeginCompression resets it.
 */
#include "storage/stream/zlib_codec.h"

#include "storage/stream/crc32.h"
#include "storage/stream/stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

constexpr int kWindowBits = 15;

constexpr BYTE kGzipMagic1 = 0x1F;
constexpr BYTE kGzipMagic2 = 0x8B;
constexpr BYTE kGzipDeflate = 8;
constexpr BYTE kGzipHeaderCrc = 0x02;
constexpr BYTE kGzipExtra = 0x04;
constexpr BYTE kGzipName = 0x08;
constexpr BYTE kGzipComment = 0x10;
constexpr BYTE kGzipReserved = 0xE0;

/// zlib counts in uInt; our sizes are never larger, but clamp rather than wrap.
uInt ToZlibCount(std::size_t count)
{
    return static_cast<uInt>(std::min<std::size_t>(count, std::numeric_limits<uInt>::max()));
}

/// Reads one byte; nothing at the end of the source.
std::optional<BYTE> ReadOneByte(CStream& source)
{
    BYTE byte = 0;
    if (source.Read(&byte, 1) != 1)
        return std::nullopt;
    return byte;
}

// Reads the bytes instead of seeking over them, in pieces of at most 256: 600 bytes take 256, 256
// and 88. A short read ends the skip.
void SkipBytes(CStream& source, DWORD count)
{
    std::array<BYTE, 256> scratch{};
    while (count > 0) {
        const DWORD piece = std::min<DWORD>(count, scratch.size());
        if (source.Read(scratch.data(), piece) != piece)
            return;
        count -= piece;
    }
}

// Swapping with an empty vector gives the memory back, which clear() need not do. The empty state
// also tells Compress, Decompress and WriteBack that the buffer isn't set up.
void FreeBuffer(std::vector<BYTE>& buffer)
{
    std::vector<BYTE>().swap(buffer);
}

void SkipZeroTerminatedText(CStream& source)
{
    while (true) {
        const auto byte = ReadOneByte(source);
        if (!byte || *byte == 0)
            return;
    }
}

} // namespace

CZCodec::CZCodec() : CZCodec(kDefaultBufferSize, kDefaultBufferSize, kDefaultMemoryLevel) {}

// Both sizes are at least 1, because an empty buffer would leave zlib no room to make progress and
// would look like one not yet set up.
CZCodec::CZCodec(std::size_t inBufferSize, std::size_t outBufferSize, int memoryLevel)
    : m_MemoryLevel(memoryLevel), m_InBufferSize(std::max<std::size_t>(inBufferSize, 1)),
      m_OutBufferSize(std::max<std::size_t>(outBufferSize, 1)),
      m_ZStream(std::make_unique<z_stream>())
{
}

CZCodec::~CZCodec()
{
    EndZlibState();
}

void CZCodec::BeginCompression(DWORD flags)
{
    // Must come before m_State is reset, because the state decides whether deflateEnd or
    // inflateEnd frees zlib's memory. m_Crc is not reset here.
    EndZlibState();
    m_State = State::Idle;
    m_Ok = true;
    m_Finished = false;
    m_Destination = nullptr;
    FreeBuffer(m_InBuffer);
    FreeBuffer(m_OutBuffer);
    m_ReadLimit = kNoReadLimit;
    m_Flags = flags;
    *m_ZStream = z_stream{};
}

long CZCodec::EndCompression()
{
    z_stream& z = *m_ZStream;
    long total = 0;
    // Z_FINISH may need several rounds, so the buffer is emptied before each one to give deflate
    // room. The last WriteBack delivers what the final round produced.
    if (m_State == State::Deflating) {
        while (m_Ok) {
            WriteBack();
            const int result = deflate(&z, Z_FINISH);
            if (result == Z_STREAM_END)
                break;
            if (result < 0)
                m_Ok = false; // nothing more can be written
        }
        WriteBack();
        // Both directions report the uncompressed size: bytes taken in when deflating, bytes given
        // out when inflating. It is read before the zlib state is ended.
        total = static_cast<long>(z.total_in);
    } else if (m_State == State::Inflating) {
        total = static_cast<long>(z.total_out);
    }
    EndZlibState();
    FreeBuffer(m_InBuffer);
    FreeBuffer(m_OutBuffer);
    m_Destination = nullptr;
    return m_Ok ? total : -1;
}

// A result equal to count means that the block was taken in, not that its compressed form has
// reached the destination; part of it may wait in zlib or m_OutBuffer.
long CZCodec::Write(CStream& destination, const void* block, DWORD count)
{
    if (m_State == State::Idle)
        InitState(State::Deflating, nullptr);
    if (m_State != State::Deflating || !m_Ok)
        return -1;

    z_stream& z = *m_ZStream;
    m_Destination = &destination;
    // zlib does not change the input; its interface just lacks const.
    z.next_in = static_cast<Bytef*>(const_cast<void*>(block));
    z.avail_in = count;
    DeflateInput();
    z.next_in = nullptr; // the caller's block is not kept
    z.avail_in = 0;
    return m_Ok ? static_cast<long>(count) : -1;
}

long CZCodec::Read(CStream& source, void* block, DWORD count)
{
    return ReadInto(source, block, count, false);
}

long CZCodec::ReadAsync(CStream& source, void* block, DWORD count)
{
    return ReadInto(source, block, count, true);
}

long CZCodec::ReadInto(CStream& source, void* block, DWORD count, bool waitForData)
{
    // Once the end of the compressed data was seen, further reads give 0, as at the end of a file.
    if (m_Finished)
        return 0;
    if (m_State == State::Idle)
        InitState(State::Inflating, &source);
    if (m_State != State::Inflating || !m_Ok)
        return -1;

    z_stream& z = *m_ZStream;
    z.next_out = static_cast<Bytef*>(block);
    z.avail_out = count;
    while (true) {
        // False means that the source doesn't hold enough data yet. The bytes expanded so far are
        // still returned, and the zlib state is kept for the next call.
        if (!FillInput(source, waitForData))
            break;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_Finished = true;
            break;
        }
        // Z_NEED_DICT is positive, so it needs its own test.
        if (result < 0 || result == Z_NEED_DICT) {
            // A mere shortage of input (no progress possible) is no failure.
            m_Ok = result == Z_BUF_ERROR;
            break;
        }
        // Stops when the block is full, or when the limit is used up and no buffered input
        // remains.
        if (z.avail_out == 0 || (z.avail_in == 0 && m_ReadLimit == 0))
            break;
    }
    const DWORD produced = count - z.avail_out;
    z.next_out = nullptr; // the caller's block is not kept
    z.avail_out = 0;
    return m_Ok ? static_cast<long>(produced) : -1;
}

// Reads until the source gives nothing more but does not finish the compressed stream, so several
// sources can follow one another into it before EndCompression.
long CZCodec::Compress(CStream& source, CStream& destination)
{
    if (m_State == State::Idle)
        InitState(State::Deflating, nullptr);
    if (m_State != State::Deflating || !m_Ok)
        return -1;
    if (m_InBuffer.empty())
        m_InBuffer.resize(m_InBufferSize);

    z_stream& z = *m_ZStream;
    m_Destination = &destination;
    long consumed = 0;
    while (m_Ok) {
        const DWORD piece = source.Read(m_InBuffer.data(), ToZlibCount(m_InBuffer.size()));
        if (piece == 0)
            break;
        consumed += piece;
        z.next_in = m_InBuffer.data();
        z.avail_in = piece;
        DeflateInput();
    }
    return m_Ok ? consumed : -1;
}

long CZCodec::Decompress(CStream& source, CStream& destination)
{
    if (m_Finished)
        return 0;
    if (m_State == State::Idle)
        InitState(State::Inflating, &source);
    if (m_State != State::Inflating || !m_Ok)
        return -1;

    z_stream& z = *m_ZStream;
    if (m_OutBuffer.empty()) {
        m_OutBuffer.resize(m_OutBufferSize);
        z.next_out = m_OutBuffer.data();
        z.avail_out = ToZlibCount(m_OutBuffer.size());
    }
    m_Destination = &destination;
    // zlib counts over the whole stream, so the amount for this call is a difference.
    const uLong totalBefore = z.total_out;
    while (true) {
        if (z.avail_out == 0)
            WriteBack();
        FillInput(source, false);
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_Finished = true;
            break;
        }
        // Z_BUF_ERROR counts as a failure here, unlike in ReadInto: a source that ends before the
        // compressed data does gives -1.
        if (result < 0 || result == Z_NEED_DICT) {
            m_Ok = false;
            break;
        }
        if (z.avail_in == 0 && m_ReadLimit == 0)
            break;
    }
    // Delivers the partly filled buffer, also after a failure.
    WriteBack();
    return m_Ok ? static_cast<long>(z.total_out - totalBefore) : -1;
}

DWORD CZCodec::GetReadRemaining() const
{
    // Adds the input already fetched but not yet expanded. The sum uses 64 bits because a large
    // limit plus buffered bytes could wrap in 32.
    const std::uint64_t remaining = std::uint64_t{m_ReadLimit} + m_ZStream->avail_in;
    return static_cast<DWORD>(std::min<std::uint64_t>(remaining, 0xFFFFFFFF));
}

void CZCodec::UpdateCRC(std::span<const BYTE> bytes)
{
    m_Crc = Crc32Update(m_Crc, bytes.data(), bytes.size());
}

void CZCodec::UpdateCRCValue(DWORD value)
{
    // The high byte goes first whatever the machine's byte order: 0x01020304 is counted as 01 02
    // 03 04.
    const std::array<BYTE, 4> bytes = {static_cast<BYTE>(value >> 24),
                                       static_cast<BYTE>(value >> 16),
                                       static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    UpdateCRC(bytes);
}

void CZCodec::InitState(State state, CStream* source)
{
    if (state == State::Deflating)
        InitDeflating();
    else
        InitInflating(source);
}

void CZCodec::InitDeflating()
{
    m_State = State::Deflating;
    z_stream& z = *m_ZStream;
    // One flag word carries both settings: the level under kLevelMask, and the strategy in the
    // eight bits from kStrategyShift.
    const int level = static_cast<int>(m_Flags & kLevelMask);
    const int strategy = static_cast<int>((m_Flags >> kStrategyShift) & 0xFF);
    m_Ok = deflateInit2(&z, level, Z_DEFLATED, kWindowBits, m_MemoryLevel, strategy) == Z_OK;
    if (!m_Ok)
        return;
    m_OutBuffer.resize(m_OutBufferSize);
    z.next_out = m_OutBuffer.data();
    z.avail_out = ToZlibCount(m_OutBuffer.size());
}

void CZCodec::InitInflating(CStream* source)
{
    m_State = State::Inflating;
    z_stream& z = *m_ZStream;
    if ((m_Flags & kGzipHeader) == 0) {
        m_Ok = inflateInit(&z) == Z_OK;
    } else {
        // The gzip header is parsed here, so zlib gets negative window bits, which make it expect
        // raw deflate data without a header. A rejected header skips the initialisation. The
        // source is used in this branch alone.
        m_Ok = ReadGzipHeader(*source) && inflateInit2(&z, -kWindowBits) == Z_OK;
    }
    m_InBuffer.resize(m_InBufferSize);
}

bool CZCodec::ReadGzipHeader(CStream& source)
{
    // Every byte of the header is read even after a failure, as the header's length depends
    // only on its flag byte.
    bool ok = true;
    const auto magic1 = ReadOneByte(source);
    const auto magic2 = ReadOneByte(source);
    ok = ok && magic1 == kGzipMagic1 && magic2 == kGzipMagic2;
    const auto method = ReadOneByte(source);
    ok = ok && method == kGzipDeflate;
    // A missing flag byte is replaced by the reserved bits, which fails the next check and selects
    // none of the optional fields.
    const BYTE flags = ReadOneByte(source).value_or(kGzipReserved);
    ok = ok && (flags & kGzipReserved) == 0;
    SkipBytes(source, 6); // modification time, extra flags, operating system
    // The optional fields must be skipped in this order, as the format lays them out one after the
    // other without any index.
    if ((flags & kGzipExtra) != 0) {
        const BYTE low = ReadOneByte(source).value_or(0);
        const BYTE high = ReadOneByte(source).value_or(0);
        // The length is stored low byte first: 0x04, 0x01 means 260 bytes.
        SkipBytes(source, static_cast<DWORD>(low | (high << 8)));
    }
    if ((flags & kGzipName) != 0)
        SkipZeroTerminatedText(source);
    if ((flags & kGzipComment) != 0)
        SkipZeroTerminatedText(source);
    if ((flags & kGzipHeaderCrc) != 0)
        SkipBytes(source, 2);
    return ok;
}

void CZCodec::EndZlibState()
{
    // After a failed initialisation zlib holds no state, and ending answers an error harmlessly.
    if (m_State == State::Deflating)
        deflateEnd(m_ZStream.get());
    else if (m_State == State::Inflating)
        inflateEnd(m_ZStream.get());
    m_State = State::Idle;
}

void CZCodec::DeflateInput()
{
    z_stream& z = *m_ZStream;
    // The second condition matters when the input is used up just as the buffer fills: deflate may
    // hold more output, and another round fetches it. A partly filled buffer is left for later
    // calls.
    while (z.avail_in > 0 || z.avail_out == 0) {
        if (z.avail_out == 0)
            WriteBack();
        const int result = deflate(&z, Z_NO_FLUSH);
        // No progress possible: the input is used up and the output stays buffered for later.
        if (result == Z_BUF_ERROR)
            break;
        if (result < 0) {
            m_Ok = false;
            break;
        }
    }
}

void CZCodec::WriteBack()
{
    if (m_OutBuffer.empty())
        return;
    z_stream& z = *m_ZStream;
    // With a buffer of 1000 bytes and avail_out at 300, 700 bytes are due.
    const std::size_t filled = m_OutBuffer.size() - z.avail_out;
    if (filled > 0) {
        // Covers the compressed bytes, matching FillInput, which takes the CRC over compressed
        // input when expanding.
        if (m_State == State::Deflating && (m_Flags & kUpdateCrc) != 0)
            m_Crc = Crc32Update(m_Crc, m_OutBuffer.data(), filled);
        if (m_Destination != nullptr)
            m_Destination->Write(m_OutBuffer.data(), static_cast<DWORD>(filled));
    }
    z.next_out = m_OutBuffer.data();
    z.avail_out = ToZlibCount(m_OutBuffer.size());
}

bool CZCodec::FillInput(CStream& source, bool waitForData)
{
    z_stream& z = *m_ZStream;
    // Buffered input must be used up first, because a refill overwrites m_InBuffer. With the limit
    // at 0 the result is still true, so that zlib can deliver output it holds back.
    if (z.avail_in > 0 || m_ReadLimit == 0)
        return true;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(m_InBuffer.size(), m_ReadLimit));
    if (waitForData) {
        // Measures what is available by seeking to the end and back. A whole piece must be there,
        // otherwise the source is marked pending and nothing is read.
        const DWORD position = source.Tell();
        const DWORD end = source.Seek(kStreamEnd);
        source.Seek(position);
        // The first test keeps the unsigned subtraction from wrapping.
        if (end < position || end - position < piece) {
            source.SetError(kStreamPending);
            return false;
        }
    }
    const DWORD got = source.Read(m_InBuffer.data(), piece);
    // kNoReadLimit is a marker, not an amount, so it must not be counted down.
    if (m_ReadLimit != kNoReadLimit)
        m_ReadLimit -= piece;
    if ((m_Flags & kUpdateCrc) != 0)
        m_Crc = Crc32Update(m_Crc, m_InBuffer.data(), got);
    z.next_in = m_InBuffer.data();
    z.avail_in = got;
    return true;
}
