#pragma once

#include <cstdint>

// Little-endian fields inside the byte images of the compound-file engine (header, table
// sectors, directory entries), assembled byte by byte whatever the host's order.

inline std::uint16_t GetLe16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t GetLe32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
           (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

inline std::int32_t GetLeInt32(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(GetLe32(bytes));
}

inline void SetLe16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void SetLe32(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void SetLeInt32(std::uint8_t* bytes, std::int32_t value)
{
    SetLe32(bytes, static_cast<std::uint32_t>(value));
}
