#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstring>
#include <span>

/// A growing run of bytes for metafiles of many megabytes. Unlike a vector it neither zeroes
/// what it grows by nor copies its bytes when it grows: small blocks live on the heap, large
/// ones in their own mapping that the kernel enlarges or moves without copying. Growing beyond
/// what memory allows throws std::bad_alloc.
class CByteBlock {
public:
    CByteBlock() = default;
    CByteBlock(const CByteBlock&) = delete;
    CByteBlock& operator=(const CByteBlock&) = delete;
    CByteBlock(CByteBlock&& other) noexcept;
    CByteBlock& operator=(CByteBlock&& other) noexcept;
    ~CByteBlock();

    /// Room for at least `capacity` bytes without growing again.
    void Reserve(std::size_t capacity);
    /// The size becomes `size`; bytes added are left as they are (not zeroed).
    void ResizeUninitialized(std::size_t size);
    /// The size becomes `size`; bytes added are zero.
    void Resize(std::size_t size);
    void Clear() { m_Size = 0; }

    void Append(const BYTE* bytes, std::size_t count)
    {
        if (count > m_Capacity - m_Size)
            Grow(count);
        if (count)
            std::memcpy(m_pData + m_Size, bytes, count);
        m_Size += count;
    }
    void Append(std::span<const BYTE> bytes) { Append(bytes.data(), bytes.size()); }
    void Append(BYTE byte)
    {
        if (m_Size == m_Capacity)
            Grow(1);
        m_pData[m_Size++] = byte;
    }

    BYTE* data() { return m_pData; }
    const BYTE* data() const { return m_pData; }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    BYTE& operator[](std::size_t index) { return m_pData[index]; }
    BYTE operator[](std::size_t index) const { return m_pData[index]; }
    std::span<const BYTE> Bytes() const { return {m_pData, m_Size}; }
    operator std::span<const BYTE>() const { return Bytes(); }

private:
    /// Makes room for `more` bytes past the size, at least doubling the capacity.
    void Grow(std::size_t more);
    void SetCapacity(std::size_t capacity);
    void Free();

    BYTE* m_pData = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
    bool m_Mapped = false; // the bytes are a mapping of their own, not a heap block
};
