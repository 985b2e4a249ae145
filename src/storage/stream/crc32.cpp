/*
 * Computes a CRC-32 byte by byte with a table built at compile time.
 */
#include "storage/stream/crc32.h"

#include <array>

namespace {

constexpr std::array<DWORD, 256> MakeCrcTable()
{
    std::array<DWORD, 256> table{};
    // Each entry is the effect of eight single-bit steps on one byte value.
    for (DWORD n = 0; n < 256; ++n) {
        DWORD value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[n] = value;
    }
    return table;
}

constexpr std::array<DWORD, 256> kCrcTable = MakeCrcTable();

} // namespace

DWORD Crc32Update(DWORD crc, const void* bytes, std::size_t count)
{
    if (bytes == nullptr)
        return crc;
    const auto* data = static_cast<const BYTE*>(bytes);
    // Undoes the final inversion of the previous call, so computation resumes there.
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF];
    return ~crc;
}
