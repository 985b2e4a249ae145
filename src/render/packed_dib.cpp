/*
 * Works out the layout of packed DIBs, checks it, and creates and owns their memory blocks. The
 * sizes build on one another: RowBytesFor gives the bytes of a row, AlignTo4 pads them to the
 * stride, and DibBits, DibRow and DibTotalSize add the header and colour table. The accessors take
 * the header fields as they are, so a header from outside has to pass IsPackedDibValid first.
 * COwnedDib keeps a block locked until it is released or freed.
 */
#include "render/packed_dib.h"

#include <cstring>
#include <limits>
#include <utility>

bool IsDibSizeAllowed(std::int64_t width, std::int64_t height, int bitCount)
{
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32)
        return false;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Dividing instead of multiplying keeps w × h from overflowing. With the default of 2^28
    // pixels, a width of 20000 leaves room for 13421 rows.
    if (w > kMaxDibPixels || h > kMaxDibPixels / w)
        return false;
    const std::uint64_t stride = AlignTo4(RowBytesFor(width, bitCount));
    // The default pixel limit alone would let 16384 × 16384 pixels of 32 bits through. Their
    // stride is 65536, but with 1 GiB blocks that many rows leave only 65535 bytes each, so they
    // are refused; at 24 bits the stride of 49152 passes.
    return stride <= kMaxDibImageBytes / h;
}

bool IsPackedDibHeaderValid(const BITMAPINFOHEADER* header)
{
    if (!header || header->biSize != kDibHeaderSize || header->biPlanes != 1)
        return false;
    if (header->biCompression != BI_RGB)
        return false;
    const int bits = header->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (header->biHeight <= 0 || !IsDibSizeAllowed(header->biWidth, header->biHeight, bits))
        return false;
    // From 16 bits up the pixels are not indices, yet the header may still list up to 256 colours,
    // which DibBits has to step over.
    const UINT limit = bits < 16 ? ColorCountForBits(bits) : 256;
    return header->biClrUsed <= limit;
}

bool IsPackedDibValid(const BITMAPINFOHEADER* header, std::size_t blockSize)
{
    // The block must hold a whole header before any field of it is read.
    if (blockSize < kDibHeaderSize || !IsPackedDibHeaderValid(header))
        return false;
    return DibTotalSize(header) <= blockSize;
}

LONG DibWidth(const BITMAPINFOHEADER* header)
{
    return header ? header->biWidth : 0;
}

LONG DibHeight(const BITMAPINFOHEADER* header)
{
    if (!header || header->biHeight == std::numeric_limits<LONG>::min())
        return 0; // no positive counterpart: never a valid height
    return header->biHeight < 0 ? -header->biHeight : header->biHeight;
}

int DibBitCount(const BITMAPINFOHEADER* header)
{
    return header ? header->biBitCount : 0;
}

std::size_t RowBytesFor(std::int64_t width, int bitCount)
{
    if (width <= 0 || bitCount <= 0)
        return 0;
    // Adding 7 rounds up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2 bytes.
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 7) / 8);
}

std::size_t DibRowBytes(const BITMAPINFOHEADER* header)
{
    return RowBytesFor(DibWidth(header), DibBitCount(header));
}

std::size_t DibStride(const BITMAPINFOHEADER* header)
{
    return AlignTo4(DibRowBytes(header));
}

UINT ColorCountForBits(int bitCount)
{
    if (bitCount < 1 || bitCount > 8)
        return 0;
    return UINT{1} << bitCount;
}

UINT DibColorCount(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    if (header->biClrUsed != 0)
        return header->biClrUsed;
    return ColorCountForBits(header->biBitCount);
}

RGBQUAD* DibColorTable(BITMAPINFOHEADER* header)
{
    if (!header || header->biBitCount >= 16)
        return nullptr;
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + kDibHeaderSize);
}

const RGBQUAD* DibColorTable(const BITMAPINFOHEADER* header)
{
    return DibColorTable(const_cast<BITMAPINFOHEADER*>(header));
}

BYTE* DibBits(BITMAPINFOHEADER* header)
{
    if (!header)
        return nullptr;
    // Goes by the colour count and not by DibColorTable, which gives null from 16 bits up even
    // when colours are stored there.
    return reinterpret_cast<BYTE*>(header) + kDibHeaderSize +
           std::size_t{4} * DibColorCount(header);
}

const BYTE* DibBits(const BITMAPINFOHEADER* header)
{
    return DibBits(const_cast<BITMAPINFOHEADER*>(header));
}

BYTE* DibRow(BITMAPINFOHEADER* header, LONG y)
{
    BYTE* bits = DibBits(header);
    if (!bits || y < 0)
        return nullptr;
    // Three pixels of 24 bits take 9 bytes and a stride of 12, so row 2 starts 24 bytes in. The
    // caller keeps y below DibHeight.
    return bits + static_cast<std::size_t>(y) * DibStride(header);
}

const BYTE* DibRow(const BITMAPINFOHEADER* header, LONG y)
{
    return DibRow(const_cast<BITMAPINFOHEADER*>(header), y);
}

std::size_t DibTotalSize(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    return kDibHeaderSize + std::size_t{4} * DibColorCount(header) +
           DibStride(header) * static_cast<std::size_t>(DibHeight(header));
}

RGBQUAD DibColorEntry(const BITMAPINFOHEADER* header, UINT index)
{
    const RGBQUAD* table = DibColorTable(header);
    return table && index < DibColorCount(header) ? table[index] : RGBQUAD{};
}

bool IsDibGreyRamp(const BITMAPINFOHEADER* header)
{
    const UINT levels = ColorCountForBits(DibBitCount(header));
    // Zero levels mean more than 8 bits and no ramp to compare. A table shorter than the levels
    // leaves some indices without an entry of their own.
    if (levels == 0 || DibColorCount(header) < levels)
        return false;
    for (UINT i = 0; i < levels; ++i) {
        const RGBQUAD entry = DibColorEntry(header, i);
        // At 4 bits entry 5 has to be 5 × 255 / 15 = 85. There are at least 2 levels here, so the
        // divisor is never zero.
        const auto level = static_cast<BYTE>(i * 255 / (levels - 1));
        if (entry.rgbRed != level || entry.rgbGreen != level || entry.rgbBlue != level)
            return false;
    }
    return true;
}

bool IsDibWhiteThenBlack(const BITMAPINFOHEADER* header)
{
    return DibBitCount(header) == 1 && DibColorCount(header) >= 2 &&
           DibColorEntry(header, 0) == RGBQUAD{255, 255, 255, 0} &&
           DibColorEntry(header, 1) == RGBQUAD{0, 0, 0, 0};
}

HGLOBAL CreatePackedDib(LONG width, LONG height, int bitCount)
{
    // Negated in 64 bits, because the lowest LONG has no positive counterpart in 32.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (!IsDibSizeAllowed(width, rows, bitCount))
        return 0;
    const UINT colors = ColorCountForBits(bitCount);
    const std::size_t size =
        kDibHeaderSize + std::size_t{4} * colors +
        AlignTo4(RowBytesFor(width, bitCount)) * static_cast<std::size_t>(rows);
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (!block)
        return 0;
    // The guard unlocks on return, so the caller gets an unlocked block.
    CGlobalLock lock(block);
    BITMAPINFOHEADER* header = lock.GetDib();
    if (!header) {
        GlobalFree(block);
        return 0;
    }
    header->biSize = kDibHeaderSize;
    header->biWidth = width;
    header->biHeight = static_cast<LONG>(rows);
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    header->biClrUsed = colors;
    header->biClrImportant = colors;
    return block;
}

COwnedDib::COwnedDib(HGLOBAL block)
    : m_Block(block), m_Header(block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr)
{
    // A block that cannot be locked is freed at once, so that handle and header are either both
    // set or both empty.
    if (!m_Header && m_Block) {
        GlobalFree(m_Block);
        m_Block = 0;
    }
}

COwnedDib::~COwnedDib()
{
    Reset();
}

// Takes over the block together with its lock and leaves `other` empty, so that its destructor
// frees nothing.
COwnedDib::COwnedDib(COwnedDib&& other) noexcept
    : m_Block(std::exchange(other.m_Block, 0)), m_Header(std::exchange(other.m_Header, nullptr))
{
}

COwnedDib& COwnedDib::operator=(COwnedDib&& other) noexcept
{
    // Without this test a self-assignment would free the very block it should keep.
    if (this != &other) {
        Reset();
        m_Block = std::exchange(other.m_Block, 0);
        m_Header = std::exchange(other.m_Header, nullptr);
    }
    return *this;
}

COwnedDib COwnedDib::Create(LONG width, LONG height, int bitCount)
{
    return COwnedDib(CreatePackedDib(width, height, bitCount));
}

HGLOBAL COwnedDib::Release()
{
    // A header pointer stands for one lock held, which is undone here. Clearing both members then
    // keeps the destructor away from a block the caller now owns.
    if (m_Header)
        GlobalUnlock(m_Block);
    m_Header = nullptr;
    return std::exchange(m_Block, 0);
}

void COwnedDib::Reset()
{
    // Unlocking comes first, while the handle still exists; with both members cleared afterwards,
    // a second call does nothing.
    if (m_Header)
        GlobalUnlock(m_Block);
    if (m_Block)
        GlobalFree(m_Block);
    m_Block = 0;
    m_Header = nullptr;
}
