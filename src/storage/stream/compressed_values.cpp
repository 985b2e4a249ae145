/*
 * Writes and reads pairs and rectangles of longs, either as plain 32-bit fields or packed behind
 * header bytes. Points and sizes share WritePair and ReadPair, while rectangles choose the form
 * themselves; the packing is common to both. Nothing in the written bytes tells which form was
 * used, so the reading stream needs the same compress mode as the writing one.
 */
#include "storage/stream/compressed_values.h"

#include "storage/stream/stream.h"

#include <array>
#include <cstdint>
#include <span>

namespace {

constexpr std::size_t kMaxValueBytes = 4;
constexpr BYTE kNegativeBit = 0x8;
constexpr BYTE kCountMask = 0x7;

/// The nibble of a value's header and the bytes that follow it.
struct EncodedLong {
    // Bit 3 is the sign and bits 0-2 are the byte count, ready to be shifted into either half of a
    // header byte.
    BYTE nibble = 0;
    std::uint32_t magnitude = 0;
    std::size_t byteCount = 0;
};

EncodedLong Encode(LONG value)
{
    EncodedLong encoded;
    const auto bits = static_cast<std::uint32_t>(value);
    // 300 is 0x12C: two bytes, nibble 0x2. -300 becomes 0x12B: two bytes, nibble 0xA. The
    // complement also handles the lowest long, 0x80000000, which becomes 0x7FFFFFFF where a
    // negation would overflow.
    encoded.magnitude = value < 0 ? ~bits : bits;
    for (std::uint32_t rest = encoded.magnitude; rest != 0; rest >>= 8)
        ++encoded.byteCount;
    encoded.nibble = static_cast<BYTE>((value < 0 ? kNegativeBit : 0) | encoded.byteCount);
    return encoded;
}

/// Writes the header bytes for the values, two to a byte, then the values' bytes.
void WriteCompressed(CStream& stream, std::span<const LONG> values)
{
    // The span must hold an even number of values, at most 4, because the header loop takes them
    // in twos; the callers pass 2 or 4.
    std::array<EncodedLong, 4> encoded{};
    for (std::size_t i = 0; i < values.size(); ++i)
        encoded[i] = Encode(values[i]);
    // The pair 300 and -1 gives the single header 0x28, followed by the bytes 2C 01.
    for (std::size_t i = 0; i < values.size(); i += 2)
        stream.WriteByte(static_cast<BYTE>((encoded[i].nibble << 4) | encoded[i + 1].nibble));

    std::array<BYTE, 4 * kMaxValueBytes> bytes{};
    std::size_t length = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t b = 0; b < encoded[i].byteCount; ++b)
            bytes[length++] = static_cast<BYTE>(encoded[i].magnitude >> (8 * b));
    }
    stream.Write(bytes.data(), static_cast<std::uint32_t>(length));
}

/// Reads the header bytes, then all value bytes with one read.
void ReadCompressed(CStream& stream, std::span<LONG> values)
{
    std::array<BYTE, 4> nibbles{};
    for (std::size_t i = 0; i < values.size(); i += 2) {
        BYTE header = 0;
        stream.ReadByte(header);
        nibbles[i] = static_cast<BYTE>(header >> 4);
        nibbles[i + 1] = static_cast<BYTE>(header & 0xF);
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Three bits can claim up to 7 bytes. Checking every count before reading keeps the sum
        // within the 16 bytes of the buffer below.
        const std::size_t count = nibbles[i] & kCountMask;
        if (count > kMaxValueBytes) {
            stream.SetError(kStreamWrongFormat);
            return;
        }
        length += count;
    }

    std::array<BYTE, 4 * kMaxValueBytes> bytes{}; // bytes that do not arrive read as 0
    stream.Read(bytes.data(), static_cast<std::uint32_t>(length));
    std::size_t next = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t magnitude = 0;
        const std::size_t count = nibbles[i] & kCountMask;
        for (std::size_t b = 0; b < count; ++b)
            magnitude |= std::uint32_t{bytes[next++]} << (8 * b);
        const bool negative = (nibbles[i] & kNegativeBit) != 0;
        // Undoes the complement: nibble 0xA with the bytes 2B 01 gives 0x12B, inverted to -300.
        // Nibble 0x8 has no bytes, and inverting 0 gives -1.
        values[i] = static_cast<LONG>(negative ? ~magnitude : magnitude);
    }
}

CStream& WritePair(CStream& stream, LONG a, LONG b)
{
    if (stream.GetCompressMode() != kCompressedForm)
        return stream.WriteLong(a).WriteLong(b);
    const std::array<LONG, 2> values = {a, b};
    WriteCompressed(stream, values);
    return stream;
}

CStream& ReadPair(CStream& stream, LONG& a, LONG& b)
{
    if (stream.GetCompressMode() != kCompressedForm)
        return stream.ReadLong(a).ReadLong(b);
    // Starts from the caller's values, so that copying back after a rejected header changes
    // nothing.
    std::array<LONG, 2> values = {a, b};
    ReadCompressed(stream, values);
    a = values[0];
    b = values[1];
    return stream;
}

} // namespace

CStream& WriteCompressedPair(CStream& stream, CLongPoint point)
{
    return WritePair(stream, point.x, point.y);
}

CStream& ReadCompressedPair(CStream& stream, CLongPoint& point)
{
    return ReadPair(stream, point.x, point.y);
}

CStream& WriteCompressedPair(CStream& stream, CLongSize size)
{
    return WritePair(stream, size.width, size.height);
}

CStream& ReadCompressedPair(CStream& stream, CLongSize& size)
{
    return ReadPair(stream, size.width, size.height);
}

CStream& WriteCompressedRect(CStream& stream, const CLongRect& rect)
{
    if (stream.GetCompressMode() != kCompressedForm)
        return stream.WriteLong(rect.left)
            .WriteLong(rect.top)
            .WriteLong(rect.right)
            .WriteLong(rect.bottom);
    const std::array<LONG, 4> values = {rect.left, rect.top, rect.right, rect.bottom};
    WriteCompressed(stream, values);
    return stream;
}

CStream& ReadCompressedRect(CStream& stream, CLongRect& rect)
{
    if (stream.GetCompressMode() != kCompressedForm)
        return stream.ReadLong(rect.left)
            .ReadLong(rect.top)
            .ReadLong(rect.right)
            .ReadLong(rect.bottom);
    // Filled with the old sides for the same reason as in ReadPair; the order must match
    // WriteCompressedRect.
    std::array<LONG, 4> values = {rect.left, rect.top, rect.right, rect.bottom};
    ReadCompressed(stream, values);
    rect = {values[0], values[1], values[2], values[3]};
    return stream;
}
