/*
 * Converts between packed DIBs, GDI bitmaps and BMP files. A DIB on its way to a bitmap or a file
 * first passes FindRows, which checks the header against the block size and tells where the rows
 * start. A bitmap becomes a DIB in two GetDIBits passes, the first to complete the header and the
 * second to fetch the pixels. Both bitmap directions work on a screen context whose earlier
 * palette is put back afterwards. Functions that produce a DIB leave the block to the caller to
 * free, while those that take one only lock it during the call.
 */
#include "render/packed_dib_conversion.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/palette.h"
#include "render/dib_file.h"
#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr DWORD kCoreHeaderSize = 12;
constexpr std::size_t kMaskBytes = 12; // red, green and blue masks after a BI_BITFIELDS header
constexpr UINT kMaxPaletteColors = 256;

bool IsSupportedBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/// Where the rows of a packed DIB start, counted from the header, when the header is one this
/// code reads and the block holds the header, masks, colour table and rows it describes.
std::optional<std::size_t> FindRows(const BITMAPINFOHEADER* header, std::size_t blockSize)
{
    if (!header || blockSize < kDibHeaderSize || header->biSize != kDibHeaderSize ||
        header->biPlanes != 1 || !IsSupportedBitCount(header->biBitCount))
        return std::nullopt;
    const int bits = header->biBitCount;
    const bool bitfields = header->biCompression == BI_BITFIELDS;
    // Masks have a meaning only for 16 and 32 bits; BI_BITFIELDS with any other depth is refused
    // like a compressed DIB.
    if (header->biCompression != BI_RGB && !(bitfields && (bits == 16 || bits == 32)))
        return std::nullopt;
    // Taking the absolute height lets top-down DIBs through, which IsPackedDibHeaderValid refuses.
    const LONG rows = DibHeight(header);
    if (!IsDibSizeAllowed(header->biWidth, rows, bits))
        return std::nullopt;
    const UINT limit = bits <= 8 ? ColorCountForBits(bits) : kMaxPaletteColors;
    if (header->biClrUsed > limit)
        return std::nullopt;
    // Above 8 bits biClrUsed colours may still follow, for palette devices.
    const UINT colors = bits <= 8 ? DibColorCount(header) : header->biClrUsed;
    // An 8-bit DIB with a full table has its rows at 40 + 4 × 256 = 1064, a 16-bit one with masks
    // and no colours at 40 + 12 = 52. DibBits leaves the masks out, so callers here use this
    // offset instead.
    const std::size_t withTable =
        kDibHeaderSize + (bitfields ? kMaskBytes : 0) + std::size_t{4} * colors;
    const std::size_t image = DibStride(header) * static_cast<std::size_t>(rows);
    // The first test has to come before the subtraction, which would otherwise wrap around to a
    // huge size for a short block.
    if (withTable > blockSize || image > blockSize - withTable)
        return std::nullopt;
    return withTable;
}

/// The screen's information context, which holds the palette of a conversion.
class CScreenContext {
public:
    // Selects the given palette, or the stock default palette for 0, and realises it so that
    // colours are matched against it.
    explicit CScreenContext(HPALETTE palette)
    {
        m_DC.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        CPalette* chosen =
            CPalette::FromHandle(palette ? palette : GetStockObject(DEFAULT_PALETTE));
        if (chosen)
            m_Previous = m_DC.SelectPalette(chosen, FALSE);
        m_DC.RealizePalette();
    }
    ~CScreenContext()
    {
        // Puts the earlier palette back while the context still exists, since m_DC is destroyed
        // only after this body. The caller's palette is then no longer selected and can be
        // deleted.
        if (m_Previous)
            m_DC.SelectPalette(m_Previous, FALSE);
    }
    CScreenContext(const CScreenContext&) = delete;
    CScreenContext& operator=(const CScreenContext&) = delete;

    CDC& Get() { return m_DC; }

private:
    CDC m_DC;
    CPalette* m_Previous = nullptr;
};

// Rounds a device depth up to one of 1, 4, 8 or 32 bits; 16 and 24 both become 32, so no colour is
// lost.
int NormalizedBitCount(int bits)
{
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    return 32;
}

/// The header GetDIBits completes in its first pass; 0 when it fails.
HGLOBAL AllocateHeader(CDC& screen, HBITMAP bitmap, BITMAPINFOHEADER& header)
{
    // Room for the colour table is needed as well, because GetDIBits with a bit count set fills in
    // the table along with the header, even without a pixel buffer.
    const HGLOBAL block = GlobalAlloc(GHND, kDibHeaderSize + PaletteSize(&header));
    if (!block)
        return 0;
    CGlobalLock lock(block);
    auto* info = static_cast<BITMAPINFO*>(lock.Get());
    if (!info) {
        GlobalFree(block);
        return 0;
    }
    info->bmiHeader = header;
    if (GetDIBits(&screen, bitmap, 0, static_cast<UINT>(DibHeight(&header)), nullptr, info,
                  DIB_RGB_COLORS) == 0) {
        GlobalUnlock(block);
        GlobalFree(block);
        return 0;
    }
    // Hands the completed fields, biSizeImage among them, back to the caller, who sizes the pixel
    // area by them. The guard unlocks the block on return, before it is resized.
    header = info->bmiHeader;
    return block;
}

// BMP fields are little-endian, so the low byte goes first whatever the byte order of the machine.
void PutU16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    // Low half first: 0x12345678 is stored as 78 56 34 12.
    PutU16(out, value & 0xFFFF);
    PutU16(out + 2, value >> 16);
}

} // namespace

UINT DibNumColors(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    int bits = header->biBitCount;
    if (header->biSize == kCoreHeaderSize) {
        WORD coreBits = 0; // bcBitCount follows size, width, height and planes
        // The offset is 4 bytes of size plus three 2-byte fields, 10 in all. A core header has no
        // biClrUsed, so its count comes from the depth alone.
        std::memcpy(&coreBits, reinterpret_cast<const BYTE*>(header) + 10, sizeof coreBits);
        bits = coreBits;
    } else if (header->biClrUsed != 0) {
        return header->biClrUsed;
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

UINT PaletteSize(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    // Core headers are followed by 3-byte RGBTRIPLEs, others by 4-byte RGBQUADs: 256 colours take
    // 768 or 1024 bytes.
    const UINT entrySize = header->biSize == kCoreHeaderSize ? 3 : 4;
    return DibNumColors(header) * entrySize;
}

BOOL CreatePaletteFromDib(const BITMAPINFOHEADER* header, CPalette& palette)
{
    const RGBQUAD* table = DibColorTable(header);
    const UINT count = DibColorCount(header);
    // The palette object must be empty on entry; one that already holds a GDI palette is refused,
    // so callers delete the old one first.
    if (!table || count == 0 || count > kMaxPaletteColors || palette.m_hObject)
        return FALSE;
    // LOGPALETTE declares just one entry, and `more` supplies the space for the other 255 directly
    // behind it, where CreatePalette reads on. Colour 0 therefore goes into the header and colour
    // 255 into more[254].
    struct {
        LOGPALETTE header;
        std::array<PALETTEENTRY, kMaxPaletteColors - 1> more;
    } record{};
    record.header.palVersion = 0x300;
    record.header.palNumEntries = static_cast<WORD>(count);
    for (UINT i = 0; i < count; ++i) {
        const PALETTEENTRY entry{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        if (i == 0)
            record.header.palPalEntry[0] = entry;
        else
            record.more[i - 1] = entry;
    }
    return palette.CreatePalette(&record.header);
}

HBITMAP DibToBitmap(HGLOBAL dib, std::string* message)
{
    if (!dib)
        return 0;
    const std::size_t size = GlobalSize(dib);
    CGlobalLock lock(dib);
    const BITMAPINFOHEADER* header = lock.GetDib();
    // The size comes first, so that a picture refused for it is told so; a small block of few
    // bits per pixel can still make a huge bitmap.
    if (header && size >= kDibHeaderSize &&
        !IsPictureWithinLimit(header->biWidth, DibHeight(header))) {
        if (message)
            *message = GetPictureTooLargeMessage(header->biWidth, DibHeight(header));
        return 0;
    }
    const std::optional<std::size_t> rows = FindRows(header, size);
    if (!rows)
        return 0;
    CScreenContext screen(0);
    CDC& dc = screen.Get();
    // A palette device shows the DIB's own colours only through a realised palette of them.
    CPalette palette;
    CPalette* previous = nullptr;
    if (header->biBitCount <= 8 && (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0 &&
        CreatePaletteFromDib(header, palette)) {
        previous = dc.SelectPalette(&palette, FALSE);
        dc.RealizePalette();
    }
    // CBM_INIT fills the new bitmap from the rows, so it does not depend on the DIB once the lock
    // ends.
    const HBITMAP bitmap =
        CreateDIBitmap(&dc, header, CBM_INIT, reinterpret_cast<const BYTE*>(header) + *rows,
                       reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    // The local palette must be deselected before it is destroyed at the end of the function.
    if (previous)
        dc.SelectPalette(previous, FALSE);
    return bitmap;
}

HGLOBAL BitmapToDib(HBITMAP bitmap, HPALETTE palette)
{
    BITMAP description{};
    if (!bitmap || GetObject(bitmap, sizeof description, &description) == 0)
        return 0;
    // Planes count as well: 4 planes of 1 bit make a 4-bit DIB.
    return BitmapToDibEx(bitmap, NormalizedBitCount(description.bmPlanes * description.bmBitsPixel),
                         palette);
}

HGLOBAL BitmapToDibEx(HBITMAP bitmap, int bitCount, HPALETTE palette)
{
    BITMAP description{};
    if (!bitmap || GetObject(bitmap, sizeof description, &description) == 0)
        return 0;
    // Zero asks for the bitmap's own depth, which must still be one that a DIB supports.
    if (bitCount == 0)
        bitCount = description.bmPlanes * description.bmBitsPixel;
    if (!IsSupportedBitCount(bitCount) ||
        !IsDibSizeAllowed(description.bmWidth, description.bmHeight, bitCount))
        return 0;

    BITMAPINFOHEADER header;
    header.biSize = kDibHeaderSize;
    header.biWidth = description.bmWidth;
    // GDI gives a positive height here, which makes GetDIBits deliver the rows bottom-up.
    header.biHeight = description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;

    CScreenContext screen(palette);
    const HGLOBAL block = AllocateHeader(screen.Get(), bitmap, header);
    if (!block)
        return 0;
    // GetDIBits may leave the size at zero for BI_RGB, so it is worked out: 3 × 2 pixels of 24
    // bits have a stride of 12 and need 24 bytes.
    if (header.biSizeImage == 0)
        header.biSizeImage =
            static_cast<DWORD>(DibStride(&header) * static_cast<std::size_t>(DibHeight(&header)));
    const std::size_t tableBytes = PaletteSize(&header);
    if (!GlobalReAlloc(block, kDibHeaderSize + tableBytes + header.biSizeImage, GMEM_MOVEABLE)) {
        GlobalFree(block);
        return 0;
    }
    // Locked anew after the resize, which may have moved the memory.
    CGlobalLock lock(block);
    auto* info = static_cast<BITMAPINFO*>(lock.Get());
    if (!info) {
        GlobalFree(block);
        return 0;
    }
    // Brings a biSizeImage worked out above into the block too, so that the DIB carries it.
    info->bmiHeader = header;
    BYTE* bits = static_cast<BYTE*>(lock.Get()) + kDibHeaderSize + tableBytes;
    if (GetDIBits(&screen.Get(), bitmap, 0, static_cast<UINT>(DibHeight(&header)), bits, info,
                  DIB_RGB_COLORS) == 0) {
        GlobalUnlock(block);
        GlobalFree(block);
        return 0;
    }
    return block;
}

BOOL ReadBmpFileToDib(const std::string& path, HGLOBAL& dib, CPalette* palette,
                      std::string* message)
{
    // Cleared first, so that the caller finds 0 after any failure and never an old handle.
    dib = 0;
    CUniqueFile file = OpenRasterFile(path, "rb");
    if (!file)
        return FALSE;
    std::array<unsigned char, 2> magic{};
    // The stream goes back to the start because the two letters belong to the file header that
    // ReadDibStream reads.
    if (std::fread(magic.data(), 1, magic.size(), file.get()) != magic.size() || magic[0] != 'B' ||
        magic[1] != 'M' || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return FALSE;
    // The reader of the image classes checks every offset, size and count against the file.
    const HGLOBAL block = ReadDibStream(file.get(), message);
    if (!block)
        return FALSE;
    if (palette) {
        CGlobalLock lock(block);
        const BITMAPINFOHEADER* header = lock.GetDib();
        if (header && header->biBitCount <= 8 && DibColorCount(header) <= kMaxPaletteColors) {
            // CreatePaletteFromDib accepts only an empty palette object. Its result does not
            // decide the outcome: the picture counts as read even without a palette. Above 8 bits
            // the caller's palette stays as it was.
            palette->DeleteObject();
            CreatePaletteFromDib(header, *palette);
        }
    }
    dib = block;
    return TRUE;
}

BOOL WriteDibToBmpFile(const std::string& path, HGLOBAL dib)
{
    if (!dib)
        return FALSE;
    const std::size_t size = GlobalSize(dib);
    CGlobalLock lock(dib);
    const BITMAPINFOHEADER* header = lock.GetDib();
    const std::optional<std::size_t> rows = FindRows(header, size);
    // The file size field has 32 bits, so block and file header together must fit into it.
    if (!rows || size > std::numeric_limits<std::uint32_t>::max() - kBitmapFileHeaderSize)
        return FALSE;
    std::array<std::uint8_t, kBitmapFileHeaderSize> fileHeader{};
    PutU16(&fileHeader[0], kBitmapFileType);
    // The size covers the whole global block, since all of it is written, including any bytes
    // behind the last row.
    PutU32(&fileHeader[2], static_cast<std::uint32_t>(size + kBitmapFileHeaderSize));
    // Pixel offset from the start of the file: for 8 bits with 256 colours, 1064 plus the 14 bytes
    // of the file header is 1078.
    PutU32(&fileHeader[10], static_cast<std::uint32_t>(*rows + kBitmapFileHeaderSize));
    // Runs inside WriteFileReplacing, while `lock` still holds the block. A short write gives
    // false and so FALSE for the caller.
    const auto write = [&](std::FILE* file) {
        return std::fwrite(fileHeader.data(), 1, fileHeader.size(), file) == fileHeader.size() &&
               std::fwrite(lock.Get(), 1, size, file) == size;
    };
    return WriteFileReplacing(path, write) == FileWriteResult::Written ? TRUE : FALSE;
}
