#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/memory/global_memory.h"

#include <cstddef>
#include <cstdint>

// A packed DIB is one global memory block holding, without gaps, a 40-byte BITMAPINFOHEADER,
// the colour table (as many RGBQUADs as the colour count) and the pixel rows, bottom row first,
// each padded to a multiple of 4 bytes. Every raster reader makes one and every writer takes one.

/// The largest picture any reader accepts: 2^28 pixels, and rows that fit with header and colour
/// table into the largest global block (1 GiB). Fuzzing builds lower the pixel count so that
/// claims of huge pictures stay cheap to refuse.
#ifndef SCHEMOGRAPH_MAX_DIB_PIXELS
#define SCHEMOGRAPH_MAX_DIB_PIXELS (std::uint64_t{1} << 28)
#endif
inline constexpr std::uint64_t kMaxDibPixels = SCHEMOGRAPH_MAX_DIB_PIXELS;
inline constexpr std::uint64_t kMaxDibImageBytes = kMaxGlobalBlockBytes - 2048;

inline constexpr std::size_t kDibHeaderSize = sizeof(BITMAPINFOHEADER);

/// Whether a picture of this size and depth may be made: both sides positive, at most
/// kMaxDibPixels pixels and kMaxDibImageBytes bytes of padded rows (room is left for a 40-byte
/// header and 256 colours).
[[nodiscard]] bool IsDibSizeAllowed(std::int64_t width, std::int64_t height, int bitCount);

/// Whether a header describes a packed DIB this code can address safely: a 40-byte header,
/// one plane, 1, 4, 8, 16, 24 or 32 bits, BI_RGB, an allowed size and at most 256 colours
/// (at most 2^bits below 16 bits), rows bottom-up (positive height). With a block size, the block
/// must also hold all of it.
[[nodiscard]] bool IsPackedDibHeaderValid(const BITMAPINFOHEADER* header);
[[nodiscard]] bool IsPackedDibValid(const BITMAPINFOHEADER* header, std::size_t blockSize);

LONG DibWidth(const BITMAPINFOHEADER* header);
LONG DibHeight(const BITMAPINFOHEADER* header); // the absolute value of biHeight
int DibBitCount(const BITMAPINFOHEADER* header);

/// The bytes of a row without padding: (width × bits + 7) / 8.
std::size_t RowBytesFor(std::int64_t width, int bitCount);
std::size_t DibRowBytes(const BITMAPINFOHEADER* header);
constexpr std::size_t AlignTo4(std::size_t bytes)
{
    return (bytes + 3) & ~std::size_t{3};
}
std::size_t DibStride(const BITMAPINFOHEADER* header);

/// 2^bits for 1 to 8 bits, else 0.
UINT ColorCountForBits(int bitCount);
/// biClrUsed when set, otherwise ColorCountForBits of the bit count.
UINT DibColorCount(const BITMAPINFOHEADER* header);

/// The colour table just after the header, for bit counts below 16; none otherwise.
RGBQUAD* DibColorTable(BITMAPINFOHEADER* header);
const RGBQUAD* DibColorTable(const BITMAPINFOHEADER* header);

/// The first (bottom) row, after the header and the colour count's table entries.
BYTE* DibBits(BITMAPINFOHEADER* header);
const BYTE* DibBits(const BITMAPINFOHEADER* header);

/// Row y counted from the bottom row 0.
BYTE* DibRow(BITMAPINFOHEADER* header, LONG y);
const BYTE* DibRow(const BITMAPINFOHEADER* header, LONG y);

/// Entry `index` of the colour table; black for an index beyond the colour count, which a
/// pixel may still hold.
RGBQUAD DibColorEntry(const BITMAPINFOHEADER* header, UINT index);

/// Whether the colour table of a DIB of up to 8 bits is the grey ramp of its depth (entry i is
/// grey level i × 255 / (2^bits - 1) for every index a pixel can hold), so that its indices can
/// be stored as grey levels.
bool IsDibGreyRamp(const BITMAPINFOHEADER* header);

/// Whether a 1-bit DIB's colours are white for 0 and black for 1.
bool IsDibWhiteThenBlack(const BITMAPINFOHEADER* header);

/// 40 + 4 × colour count + stride × height.
std::size_t DibTotalSize(const BITMAPINFOHEADER* header);

/// A fixed, zero-filled packed DIB: the width, the absolute height, one plane, the bit count,
/// BI_RGB and ColorCountForBits entries in the colour table (biClrUsed and biClrImportant).
/// Returns 0 when the size is not allowed or memory is short. The handle is locked to reach
/// the header, as with every global block.
[[nodiscard]] HGLOBAL CreatePackedDib(LONG width, LONG height, int bitCount);

/// Locks a global block for the lifetime of the guard.
class CGlobalLock {
public:
    explicit CGlobalLock(HGLOBAL block)
        : m_Block(block), m_Data(block ? GlobalLock(block) : nullptr)
    {
    }
    ~CGlobalLock()
    {
        if (m_Data)
            GlobalUnlock(m_Block);
    }
    CGlobalLock(const CGlobalLock&) = delete;
    CGlobalLock& operator=(const CGlobalLock&) = delete;

    void* Get() const { return m_Data; }
    BITMAPINFOHEADER* GetDib() const { return static_cast<BITMAPINFOHEADER*>(m_Data); }

private:
    HGLOBAL m_Block = 0;
    void* m_Data = nullptr;
};

/// Owns a packed DIB while a reader fills it: locked for the whole time, freed unless Release
/// hands it on.
class COwnedDib {
public:
    COwnedDib() = default;
    explicit COwnedDib(HGLOBAL block);
    ~COwnedDib();
    COwnedDib(const COwnedDib&) = delete;
    COwnedDib& operator=(const COwnedDib&) = delete;
    COwnedDib(COwnedDib&& other) noexcept;
    COwnedDib& operator=(COwnedDib&& other) noexcept;

    /// A new packed DIB (CreatePackedDib); empty when that fails.
    [[nodiscard]] static COwnedDib Create(LONG width, LONG height, int bitCount);

    explicit operator bool() const { return m_Header != nullptr; }
    BITMAPINFOHEADER* GetHeader() const { return m_Header; }
    HGLOBAL GetHandle() const { return m_Block; }

    /// Unlocks the block and gives it to the caller, who frees it with GlobalFree.
    [[nodiscard]] HGLOBAL Release();

private:
    void Reset();

    HGLOBAL m_Block = 0;
    BITMAPINFOHEADER* m_Header = nullptr;
};
