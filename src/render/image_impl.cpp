/*
 * Keeps a picture as one packed DIB in a locked global block and reads, changes and draws its
 * pixels in place. A block enters through AdoptDib, which checks it and caches the size, depth,
 * stride and bit pointer that the pixel and drawing methods work from. FreeDib returns the object
 * to the empty state, where the zero width and height make IsInside reject every point.
 * AttachPalette copies its colours into the current DIB's table, so it has to follow Create or
 * AdoptDib, which both drop an earlier palette.
 */
#include "render/image_impl.h"

#include "platform/framework/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "render/dib_file.h"
#include "render/packed_dib.h"

#include <algorithm>
#include <array>
#include <utility>

CImageImpl::~CImageImpl()
{
    FreeDib();
}

BOOL CImageImpl::IsInside(int x, int y) const
{
    return x >= 0 && x < m_Width && y >= 0 && y < m_Height ? TRUE : FALSE;
}

int CImageImpl::Create(int width, int height, int bitCount, int colorFlags)
{
    FreeDib();
    const HGLOBAL block = CreateDib(bitCount, width, height);
    // AdoptDib frees a block it refuses, so there is nothing to release here.
    if (!block || !AdoptDib(block))
        return 0;
    // Set only now because AdoptDib clears the flags.
    m_ColorFlags = colorFlags >= 0 ? colorFlags : (bitCount <= 8 ? 0 : kImagePaletteAttached);
    return m_Stride;
}

int CImageImpl::GetPixelIndex(int x, int y) const
{
    if (!IsInside(x, y) || m_BitCount > 8)
        return -1;
    const BYTE* row = GetRow(y);
    // Pixels are packed from the high bits of each byte down. At 4 bits, x = 3 starts at bit 12:
    // byte 1, shift 8 - 4 - 4 = 0, the low half of the byte.
    const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_BitCount);
    const int shift = 8 - m_BitCount - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << m_BitCount) - 1);
}

BOOL CImageImpl::GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const
{
    if (!IsInside(x, y))
        return FALSE;
    if (m_BitCount <= 8) {
        const int index = GetPixelIndex(x, y);
        // An index the palette has no entry for falls through to the DIB's own colour table.
        if (m_Palette && m_Palette->GetEntry(index, red, green, blue))
            return TRUE;
        const RGBQUAD entry = DibColorEntry(m_Dib, static_cast<UINT>(index));
        red = entry.rgbRed;
        green = entry.rgbGreen;
        blue = entry.rgbBlue;
        return TRUE;
    }
    const BYTE* pixel =
        GetRow(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(m_BitCount / 8);
    if (m_BitCount == 16) {
        // The 16-bit layout has five bits per channel with red on top. Each lands in the high bits
        // of its byte with the low three zero, so 0x7FFF reads as 248, 248, 248 rather than 255.
        const int value = pixel[0] | (pixel[1] << 8);
        red = static_cast<BYTE>((value >> 7) & 0xF8);
        green = static_cast<BYTE>((value >> 2) & 0xF8);
        blue = static_cast<BYTE>((value << 3) & 0xF8);
        return TRUE;
    }
    blue = pixel[0];
    green = pixel[1];
    red = pixel[2];
    return TRUE;
}

BOOL CImageImpl::SetPixelIndex(int x, int y, int index)
{
    if (!IsInside(x, y) || m_BitCount > 8 || index < 0 || index >= (1 << m_BitCount))
        return FALSE;
    BYTE* row = GetRow(y);
    const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_BitCount);
    const int shift = 8 - m_BitCount - static_cast<int>(bit % 8);
    // Clears only this pixel's bits, so its neighbours in the byte survive. At 4 bits, x = 2 gives
    // shift 4 and mask 0xF0; index 5 then writes 0x50 and keeps the low half.
    const int mask = ((1 << m_BitCount) - 1) << shift;
    row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | (index << shift));
    return TRUE;
}

BOOL CImageImpl::SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue)
{
    if (!IsInside(x, y))
        return FALSE;
    if ((m_ColorFlags & kImageIndexedPixels) != 0 && !m_Palette)
        return FALSE;
    if (m_BitCount <= 8) {
        if (m_Palette)
            return SetPixelIndex(x, y,
                                 static_cast<int>(m_Palette->GetNearestIndex(red, green, blue)));
        // With no palette, a temporary one is built from the colour table so that the same
        // nearest-colour search applies. This is repeated on every call, which is costly when
        // setting many pixels.
        CImagePalette table;
        std::array<PALETTEENTRY, 256> entries{};
        const UINT colors = std::min<UINT>(DibColorCount(m_Dib), ColorCountForBits(m_BitCount));
        for (UINT i = 0; i < colors; ++i) {
            const RGBQUAD entry = DibColorEntry(m_Dib, i);
            entries[i] = PALETTEENTRY{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0};
        }
        if (!table.CreateFromEntries(std::span(entries.data(), colors)))
            return FALSE;
        return SetPixelIndex(x, y, static_cast<int>(table.GetNearestIndex(red, green, blue)));
    }
    if (m_BitCount == 16)
        return FALSE;
    BYTE* pixel =
        GetRow(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(m_BitCount / 8);
    // DIB pixels store blue first. The fourth byte of a 32-bit pixel keeps its value.
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    return TRUE;
}

int CImageImpl::ReadFile(const std::string& /*fileName*/)
{
    return 0;
}

int CImageImpl::SaveFile(const std::string& /*fileName*/)
{
    return 0;
}

void CImageImpl::AttachPalette(std::unique_ptr<CImagePalette> palette)
{
    // A null pointer just drops the present palette; the flags and the colour table stay as they
    // were.
    m_Palette = std::move(palette);
    if (!m_Palette)
        return;
    m_ColorFlags |= kImageIndexedPixels | kImagePaletteAttached;
    RGBQUAD* table = DibColorTable(m_Dib);
    if (!table)
        return;
    const auto entries = m_Palette->GetEntries();
    // RGBQUAD lists blue first and PALETTEENTRY red first, hence the reordering.
    for (UINT i = 0; i < DibColorCount(m_Dib); ++i) {
        table[i] = i < entries.size()
                       ? RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0}
                       : RGBQUAD{};
    }
}

BOOL CImageImpl::SetPalette(int count, const BYTE* reds, const BYTE* greens, const BYTE* blues)
{
    auto palette = std::make_unique<CImagePalette>();
    if (!palette->Create(count, reds, greens, blues))
        return FALSE;
    AttachPalette(std::move(palette));
    return TRUE;
}

BOOL CImageImpl::SetPaletteFromTriples(int count, const BYTE* triples)
{
    // The upper bound also keeps the loop below inside the 256-entry array.
    if (count < 1 || count > 256 || !triples)
        return FALSE;
    if (m_Palette)
        AfxMessageBox("CImageImpl::imagePalette already exists!");
    std::array<PALETTEENTRY, 256> entries{};
    for (int i = 0; i < count; ++i) {
        const BYTE* triple = triples + static_cast<std::size_t>(i) * 3;
        entries[static_cast<std::size_t>(i)] = PALETTEENTRY{triple[0], triple[1], triple[2], 0};
    }
    auto palette = std::make_unique<CImagePalette>();
    if (!palette->CreateFromEntries(std::span(entries.data(), static_cast<std::size_t>(count))))
        return FALSE;
    AttachPalette(std::move(palette));
    return TRUE;
}

int CImageImpl::Draw(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY) const
{
    if (!m_Dib)
        return 0;
    if (!dc)
        return 1;
    dc->RealizePalette();
    dc->SetDIBitsToDevice(x, y, static_cast<DWORD>(width == -1 ? m_Width : width),
                          static_cast<DWORD>(height == -1 ? m_Height : height), sourceX, sourceY, 0,
                          static_cast<UINT>(m_Height), m_Bits,
                          reinterpret_cast<const BITMAPINFO*>(m_Dib), DIB_RGB_COLORS);
    return 1;
}

int CImageImpl::Stretch(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight) const
{
    if (!m_Dib)
        return 0;
    if (!dc)
        return 1;
    width = width == -1 ? m_Width : width;
    height = height == -1 ? m_Height : height;
    // A width of 100 with sourceX 30 leaves 70 columns.
    sourceWidth = sourceWidth == -1 ? m_Width - sourceX : sourceWidth;
    sourceHeight = sourceHeight == -1 ? m_Height - sourceY : sourceHeight;
    dc->RealizePalette();
    // This mode drops surplus rows and columns instead of blending them, so the mask below stays
    // pure black and white. The old mode is put back at the end.
    const int previousMode = dc->SetStretchBltMode(COLORONCOLOR);
    const auto stretch = [&](const BITMAPINFO* info, DWORD rop) {
        dc->StretchDIBits(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, m_Bits,
                          info, DIB_RGB_COLORS, rop);
    };
    const UINT colors = std::min<UINT>(DibColorCount(m_Dib), ColorCountForBits(m_BitCount));
    // An index outside the colour table, -1 included, draws the picture opaque. The test also
    // keeps the writes to info.colors in range.
    if (m_TransparentIndex < 0 || static_cast<UINT>(m_TransparentIndex) >= colors) {
        stretch(reinterpret_cast<const BITMAPINFO*>(m_Dib), SRCCOPY);
    } else {
        // The same rows under two other colour tables: first the mask, white for the transparent
        // index and black elsewhere, then the picture with the transparent colour black.
        struct {
            // The colours directly follow the header, as in BITMAPINFO, but with room for 256.
            // Zero initialisation makes every entry black until set.
            BITMAPINFOHEADER header;
            std::array<RGBQUAD, 256> colors;
        } info{};
        info.header = *m_Dib;
        info.header.biClrUsed = colors;
        const auto transparent = static_cast<std::size_t>(m_TransparentIndex);
        info.colors[transparent] = RGBQUAD{255, 255, 255, 0};
        // The mask has to go first: white keeps the device pixel and black clears it to 0. The
        // SRCPAINT pass then ORs the picture in, so device 0x40 under picture 0x9A becomes 0, then
        // 0x9A, while a transparent pixel stays 0x40 | 0 = 0x40.
        stretch(reinterpret_cast<const BITMAPINFO*>(&info), SRCAND);
        for (UINT i = 0; i < colors; ++i)
            info.colors[i] = DibColorEntry(m_Dib, i);
        info.colors[transparent] = RGBQUAD{};
        stretch(reinterpret_cast<const BITMAPINFO*>(&info), SRCPAINT);
    }
    dc->SetStretchBltMode(previousMode);
    return 1;
}

void CImageImpl::TransferFrom(CImageImpl& other)
{
    // Without this test, FreeDib would destroy the very picture to be taken over.
    if (&other == this)
        return;
    FreeDib();
    // The block stays locked while it changes owner, so the pointers into it remain valid.
    // Emptying the other's handle keeps its destructor from freeing the block. The read message is
    // not moved.
    m_Bits = std::exchange(other.m_Bits, nullptr);
    m_Width = std::exchange(other.m_Width, 0);
    m_Height = std::exchange(other.m_Height, 0);
    m_BitCount = std::exchange(other.m_BitCount, 0);
    m_ColorFlags = std::exchange(other.m_ColorFlags, 0);
    m_Stride = std::exchange(other.m_Stride, 0);
    m_Dib = std::exchange(other.m_Dib, nullptr);
    m_DibBlock = std::exchange(other.m_DibBlock, 0);
    m_TransparentIndex = std::exchange(other.m_TransparentIndex, -1);
    m_Palette = std::move(other.m_Palette);
}

BOOL CImageImpl::AdoptDib(HGLOBAL block)
{
    // The old picture is gone even when the new block is then refused.
    FreeDib();
    auto* dib = static_cast<BITMAPINFOHEADER*>(block ? GlobalLock(block) : nullptr);
    if (!dib || !IsPackedDibValid(dib, GlobalSize(block))) {
        if (dib)
            GlobalUnlock(block);
        GlobalFree(block);
        return FALSE;
    }
    // The lock is kept because m_Dib and m_Bits point into the block; FreeDib releases it.
    m_DibBlock = block;
    m_Dib = dib;
    m_Bits = DibBits(dib);
    m_Width = DibWidth(dib);
    m_Height = DibHeight(dib);
    m_BitCount = DibBitCount(dib);
    m_Stride = static_cast<int>(DibStride(dib));
    m_ColorFlags = 0;
    return TRUE;
}

void CImageImpl::FreeDib()
{
    if (m_DibBlock) {
        GlobalUnlock(m_DibBlock);
        GlobalFree(m_DibBlock);
    }
    // Resetting every field makes a repeated call harmless, as when the destructor runs on an
    // image already emptied.
    m_DibBlock = 0;
    m_Dib = nullptr;
    m_Bits = nullptr;
    m_Width = 0;
    m_Height = 0;
    m_BitCount = 0;
    m_Stride = 0;
    m_ColorFlags = 0;
    m_TransparentIndex = -1;
    m_Palette.reset();
}

BYTE* CImageImpl::GetRow(int y) const
{
    // Does no range check, so callers test IsInside first. Rows are padded to four bytes: 5 pixels
    // of 24 bits take 16 bytes, and row 2 starts at byte 32.
    return m_Bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Stride);
}

const std::string& CImageFileImpl::TakeFileName(const std::string& fileName)
{
    if (!fileName.empty())
        m_FileName = fileName;
    // The reference is to the member, so a later call with another name changes what it shows.
    return m_FileName;
}
