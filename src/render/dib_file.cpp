/*
 * Turns .bmp streams into packed DIBs in global memory, writes such DIBs out again and creates
 * blank ones. Reading is one pass: ReadBmp fills a BmpLayout from the headers, checks it, reads
 * the colour table and then copies, converts or decompresses the rows into a new DIB. The steps
 * share the stream position, so each has to leave it where the next one starts. Bad data travels
 * up as a CRasterFormatError, which ReadDibStream turns into a 0 result. Writing places the header
 * fields byte by byte, followed by the table and the rows.
 */
#include "render/dib_file.h"

#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;

// Filled by the two header readers and only read afterwards. The defaults are what a 12-byte
// header implies, as that one carries no compression, resolution or colour count. Width and height
// are 64-bit so that a stored height of -2147483648 can still be negated.
struct BmpLayout {
    bool hasFileHeader = false;
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top-down
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    LONG xPixelsPerMeter = 0;
    LONG yPixelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue for BI_BITFIELDS
};

bool IsInfoHeaderSize(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// Leaves the stream at the info header, with or without a file header before it. A bare DIB
// shorter than a file header is refused too, because the size test comes before the type is known.
void ReadFileHeader(CFileReader& in, BmpLayout& layout)
{
    if (in.GetBytesLeft() < kBitmapFileHeaderSize)
        throw CRasterFormatError("no bitmap header");
    if (in.ReadU16() != kBitmapFileType) {
        in.SeekTo(0); // a bare DIB: the header comes first
        return;
    }
    layout.hasFileHeader = true;
    in.ReadU32(); // the file size, which writers get wrong often enough to be ignored
    // This and the next read step over the two reserved fields, so that the data offset is taken
    // from byte 10.
    in.ReadU16();
    in.ReadU16();
    layout.dataOffset = in.ReadU32();
}

// Leaves the stream just after the header and any masks behind it, which is where the colour table
// begins.
void ReadInfoHeader(CFileReader& in, BmpLayout& layout)
{
    const std::uint64_t start = in.GetPosition();
    layout.headerSize = in.ReadU32();
    // The short header has unsigned 16-bit sizes, so its pictures are always bottom-up, and
    // everything not read here keeps its default.
    if (layout.headerSize == kCoreHeaderSize) {
        layout.width = in.ReadU16();
        layout.height = in.ReadU16();
        in.ReadU16(); // planes
        layout.bitCount = in.ReadU16();
        return;
    }
    if (!IsInfoHeaderSize(layout.headerSize))
        throw CRasterFormatError("unknown bitmap header size");
    // The cast to 32 signed bits comes before the widening, so 0xFFFFFFFF is read as -1 (one row,
    // top-down, for a height) and not as 4294967295.
    layout.width = static_cast<std::int32_t>(in.ReadU32());
    layout.height = static_cast<std::int32_t>(in.ReadU32());
    in.ReadU16(); // planes
    layout.bitCount = in.ReadU16();
    layout.compression = in.ReadU32();
    in.ReadU32(); // biSizeImage: computed from the size instead of trusted
    layout.xPixelsPerMeter = static_cast<LONG>(in.ReadU32());
    layout.yPixelsPerMeter = static_cast<LONG>(in.ReadU32());
    layout.colorsUsed = in.ReadU32();
    in.ReadU32(); // biClrImportant
    // Headers of 52 bytes and more hold the masks at byte 40. The 64-byte OS/2 header has other
    // fields there, so it is left out.
    if (layout.headerSize >= 52 && layout.headerSize != 64) {
        for (std::uint32_t& mask : layout.masks)
            mask = in.ReadU32();
    }
    // Steps over the fields not used here: of a 124-byte header 52 bytes have been read and 72 are
    // skipped.
    in.SeekTo(start + layout.headerSize);
    // The OS/2 header gives the values above BI_RLE4 its own meanings. Its 3 would otherwise pass
    // for BI_BITFIELDS later on.
    if (layout.headerSize == 64 && layout.compression > BI_RLE4)
        throw CRasterFormatError("OS/2 bitmap compression not supported");
    // With a 40-byte header the masks are not part of it but follow it. Reading them also moves
    // the stream the 12 bytes on to the colour table.
    if (layout.compression == BI_BITFIELDS && layout.headerSize == 40) {
        for (std::uint32_t& mask : layout.masks)
            mask = in.ReadU32();
    }
}

// Has to run before the rest of ReadBmp, which narrows the sizes to LONG, indexes a 256-entry
// table by depth and allocates the picture.
void CheckLayout(const BmpLayout& layout)
{
    const int bits = layout.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw CRasterFormatError("unsupported bit count");
    const std::int64_t rows = layout.height < 0 ? -layout.height : layout.height;
    CheckPictureLimit(layout.width, rows);
    if (!IsDibSizeAllowed(layout.width, rows, bits))
        throw CRasterFormatError("bad bitmap size");
    switch (layout.compression) {
    case BI_RGB: return;
    case BI_RLE8:
    case BI_RLE4:
        // The decoder writes its rows from the bottom up and has no flip, so a negative height is
        // refused along with a depth that does not match the compression.
        if (bits != (layout.compression == BI_RLE8 ? 8 : 4) || layout.height < 0)
            throw CRasterFormatError("run-length data of the wrong depth");
        return;
    case BI_BITFIELDS:
        // ConvertBitFieldsRow takes pixels of two or four bytes, nothing else.
        if (bits != 16 && bits != 32)
            throw CRasterFormatError("bit fields of the wrong depth");
        return;
    default: throw CRasterFormatError("unsupported bitmap compression");
    }
}

/// Reads the colour table into `table` (2^bits entries, the rest black). The table holds
/// colorsUsed entries when given; entries beyond what a pixel can index are skipped.
void ReadColorTable(CFileReader& in, const BmpLayout& layout, std::array<RGBQUAD, 256>& table)
{
    const std::uint32_t entrySize = layout.headerSize == kCoreHeaderSize ? 3 : 4;
    const UINT indexable = ColorCountForBits(layout.bitCount);
    // A count of 0 stands for the full table of the depth, 256 entries for 8 bits.
    const std::uint64_t stored = layout.colorsUsed != 0 ? layout.colorsUsed : indexable;
    // Checked before the loop, so a huge count fails at once. With 1000 bytes left and 4-byte
    // entries, up to 250 entries pass.
    if (stored > in.GetBytesLeft() / entrySize)
        throw CRasterFormatError("colour table beyond the end of the file");
    // Surplus entries are read as well, because the rows start after the stored table when no data
    // offset says otherwise.
    for (std::uint64_t i = 0; i < stored; ++i) {
        std::array<std::uint8_t, 4> entry{};
        in.ReadBytes(std::span(entry.data(), entrySize));
        if (i < indexable)
            table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
}

// Decides whether rows can be copied unchanged. For 16 bits plain means 5-5-5, so a 5-6-5 picture
// with a green mask of 0x7E0 is converted.
bool IsPlainMaskLayout(const BmpLayout& layout)
{
    if (layout.compression != BI_BITFIELDS)
        return true;
    const auto& m = layout.masks;
    if (layout.bitCount == 32)
        return m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF;
    return m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F;
}

/// A channel under a mask, widened to 8 bits.
BYTE ExtractChannel(std::uint32_t pixel, std::uint32_t mask)
{
    // An empty mask would give a shift by 32, which is undefined, and then a division by zero.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t maximum = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    // Scales so that the largest value becomes 255: 16 under the 5-bit mask 0x7C00 gives 16 * 255
    // / 31 = 131. The product is 64-bit because a wide mask would overflow 32 bits.
    return static_cast<BYTE>(std::uint64_t{value} * 255 / maximum);
}

void ConvertBitFieldsRow(const BmpLayout& layout, const std::uint8_t* in, BYTE* out)
{
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.bitCount / 8);
    for (std::int64_t x = 0; x < layout.width; ++x) {
        const std::uint8_t* p = in + static_cast<std::size_t>(x) * pixelBytes;
        std::uint32_t pixel = p[0] | (std::uint32_t{p[1]} << 8);
        if (pixelBytes == 4)
            pixel |= (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
        BYTE* q = out + static_cast<std::size_t>(x) * 3;
        // The masks are kept in the order red, green, blue while a 24-bit pixel is stored blue
        // first, hence the falling indexes.
        q[0] = ExtractChannel(pixel, layout.masks[2]);
        q[1] = ExtractChannel(pixel, layout.masks[1]);
        q[2] = ExtractChannel(pixel, layout.masks[0]);
    }
}

// Expects the stream at the first row and a DIB of the layout's width and row count. The DIB may
// have another depth, so the row sizes computed here describe the file and not the target.
void ReadRows(CFileReader& in, const BmpLayout& layout, BITMAPINFOHEADER* dib)
{
    // rowBytes is the pixel data alone and stride includes the padding: five 24-bit pixels take 15
    // bytes in a row of 16.
    const std::size_t rowBytes = RowBytesFor(layout.width, layout.bitCount);
    const std::size_t stride = AlignTo4(rowBytes);
    const LONG rows = DibHeight(dib);
    // The last row's padding is often left out.
    if ((static_cast<std::uint64_t>(rows) - 1) * stride + rowBytes > in.GetBytesLeft())
        throw CRasterFormatError("the bitmap is shorter than its header claims");
    const bool convert = !IsPlainMaskLayout(layout);
    std::vector<std::uint8_t> row(stride);
    for (LONG r = 0; r < rows; ++r) {
        // The last row is read without its padding, to match the length check above.
        const std::size_t count = r + 1 < rows ? stride : rowBytes;
        in.ReadBytes(std::span(row.data(), count));
        // A top-down file is turned over here: with 10 rows, its first goes to row 9 of the
        // bottom-up DIB.
        BYTE* target = DibRow(dib, layout.height < 0 ? rows - 1 - r : r);
        if (convert)
            ConvertBitFieldsRow(layout, row.data(), target);
        else
            std::memcpy(target, row.data(), rowBytes);
    }
}

/// Decodes BI_RLE8 and BI_RLE4 data. Runs and absolute pixels past the row end are dropped,
/// deltas past the picture end it, and so does the end of the file.
class CRunLengthDecoder {
public:
    CRunLengthDecoder(CFileReader& in, BITMAPINFOHEADER* dib, bool fourBits)
        : m_In(in), m_Dib(dib), m_FourBits(fourBits), m_Width(DibWidth(dib)),
          m_Height(DibHeight(dib))
    {
    }

    // Reads byte pairs. A count above 0 repeats the value. A count of 0 makes the value a code: 0
    // ends the row, 1 ends the picture, 2 moves the position and anything higher announces that
    // many literal pixels.
    void Decode()
    {
        while (m_Y < m_Height && m_In.GetBytesLeft() >= 2) {
            const std::uint8_t count = m_In.ReadU8();
            const std::uint8_t value = m_In.ReadU8();
            if (count > 0) {
                // In 4-bit data the two halves of the value alternate, high half first: count 3
                // with value 0x3A gives 3, 10, 3.
                for (int i = 0; i < count; ++i)
                    Put(m_FourBits ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
                continue;
            }
            if (value == 0) {
                m_X = 0;
                ++m_Y;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                if (m_In.GetBytesLeft() < 2)
                    return;
                // Both distances are unsigned, so a delta moves right and up but never back. The
                // pixels passed over are not written.
                m_X += m_In.ReadU8();
                m_Y += m_In.ReadU8();
            } else {
                ReadAbsolute(value);
            }
        }
    }

private:
    // Literal pixels are padded to an even number of bytes: five 4-bit pixels use 3 bytes and
    // occupy 4. The largest count, 255 pixels of 8 bits, needs 256 bytes, exactly the size of the
    // buffer.
    void ReadAbsolute(int count)
    {
        const std::size_t bytes = m_FourBits ? (static_cast<std::size_t>(count) + 1) / 2
                                             : static_cast<std::size_t>(count);
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        std::array<std::uint8_t, 256> data{};
        const std::size_t available = m_In.ReadSome(std::span(data.data(), padded));
        for (int i = 0; i < count; ++i) {
            const std::size_t byte =
                m_FourBits ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i);
            // At a short end of file the pixels that did arrive are kept and the rest are left
            // alone.
            if (byte >= available)
                return;
            const std::uint8_t value = data[byte];
            Put(m_FourBits ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
        }
    }

    void Put(int index)
    {
        if (m_X >= m_Width || m_Y >= m_Height) {
            ++m_X;
            return;
        }
        BYTE* row = DibRow(m_Dib, static_cast<LONG>(m_Y));
        if (m_FourBits) {
            // Two pixels share a byte, the even column in the high half, so the neighbour's half
            // has to be preserved.
            BYTE& byte = row[m_X / 2];
            byte = m_X % 2 == 0 ? static_cast<BYTE>((byte & 0x0F) | (index << 4))
                                : static_cast<BYTE>((byte & 0xF0) | index);
        } else {
            row[m_X] = static_cast<BYTE>(index);
        }
        ++m_X;
    }

    CFileReader& m_In;
    BITMAPINFOHEADER* m_Dib;
    bool m_FourBits;
    std::int64_t m_Width;
    std::int64_t m_Height;
    std::int64_t m_X = 0;
    std::int64_t m_Y = 0;
};

// Returns a block the caller owns, or throws. The calls below follow the order of the parts in the
// file and cannot be rearranged.
HGLOBAL ReadBmp(std::FILE* file)
{
    CFileReader in(file);
    BmpLayout layout;
    ReadFileHeader(in, layout);
    ReadInfoHeader(in, layout);
    CheckLayout(layout);
    std::array<RGBQUAD, 256> table{};
    if (layout.bitCount <= 8)
        ReadColorTable(in, layout, table);
    else if (layout.colorsUsed > in.GetBytesLeft() / 4)
        throw CRasterFormatError("colour table beyond the end of the file");
    else
        in.Skip(std::uint64_t{layout.colorsUsed} * 4); // colours for palette screens only
    // An offset that points back into the headers or the table is ignored, and the rows are then
    // taken from the current position.
    if (layout.hasFileHeader && layout.dataOffset >= in.GetPosition())
        in.SeekTo(layout.dataOffset);

    const int outBits = IsPlainMaskLayout(layout) ? layout.bitCount : 24;
    const std::int64_t rows = layout.height < 0 ? -layout.height : layout.height;
    COwnedDib dib =
        COwnedDib::Create(static_cast<LONG>(layout.width), static_cast<LONG>(rows), outBits);
    if (!dib)
        throw CRasterFormatError("DIB allocation failed");
    BITMAPINFOHEADER* header = dib.GetHeader();
    header->biXPelsPerMeter = layout.xPixelsPerMeter;
    header->biYPelsPerMeter = layout.yPixelsPerMeter;
    if (outBits <= 8)
        std::memcpy(DibColorTable(header), table.data(), DibColorCount(header) * sizeof(RGBQUAD));
    if (layout.compression == BI_RLE8 || layout.compression == BI_RLE4)
        CRunLengthDecoder(in, header, layout.compression == BI_RLE4).Decode();
    else
        ReadRows(in, layout, header);
    return dib.Release();
}

// Entries are in the order blue, green, red, so the second is dark red, not dark blue.
constexpr std::array<RGBQUAD, 16> kVgaColors = {{
    {0, 0, 0, 0},
    {0, 0, 128, 0},
    {0, 128, 0, 0},
    {0, 128, 128, 0},
    {128, 0, 0, 0},
    {128, 0, 128, 0},
    {128, 128, 0, 0},
    {192, 192, 192, 0},
    {128, 128, 128, 0},
    {0, 0, 255, 0},
    {0, 255, 0, 0},
    {0, 255, 255, 0},
    {255, 0, 0, 0},
    {255, 0, 255, 0},
    {255, 255, 0, 0},
    {255, 255, 255, 0},
}};

// An empty part counts as written, which lets WriteDibStream pass a table of size 0.
bool WriteAll(std::FILE* file, const void* bytes, std::size_t size)
{
    return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

// Stores the low byte first whatever the byte order of the machine; PutU32 builds on it, so
// 0x12345678 becomes 78 56 34 12.
void PutU16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out + 2, value >> 16);
}

} // namespace

// The exceptions of the reader end here. When memory runs out, `message` is left as it was.
HGLOBAL ReadDibStream(std::FILE* file, std::string* message)
{
    try {
        return ReadBmp(file);
    } catch (const CRasterFormatError& error) {
        if (message)
            *message = error.what();
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A path that cannot be opened gives 0 without setting `message`.
HGLOBAL ReadDibFile(const std::string& path, std::string* message)
{
    CUniqueFile file = OpenRasterFile(path, "rb");
    return file ? ReadDibStream(file.get(), message) : 0;
}

bool WriteDibStream(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    if (!file || !IsPackedDibHeaderValid(dib))
        return false;
    const std::size_t tableBytes = std::size_t{4} * DibColorCount(dib);
    const std::size_t imageBytes = DibStride(dib) * static_cast<std::size_t>(DibHeight(dib));
    // For 256 colours the rows start at 14 + 40 + 1024 = 1078.
    const std::size_t offset = kBitmapFileHeaderSize + kDibHeaderSize + tableBytes;
    std::array<std::uint8_t, kBitmapFileHeaderSize> fileHeader{};
    PutU16(&fileHeader[0], kBitmapFileType);
    PutU32(&fileHeader[2], static_cast<std::uint32_t>(offset + imageBytes));
    PutU32(&fileHeader[10], static_cast<std::uint32_t>(offset));

    // Works on a copy, so the image size can be filled in without changing the caller's DIB.
    BITMAPINFOHEADER header = *dib;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    std::array<std::uint8_t, kDibHeaderSize> info{};
    PutU32(&info[0], header.biSize);
    PutU32(&info[4], static_cast<std::uint32_t>(header.biWidth));
    PutU32(&info[8], static_cast<std::uint32_t>(header.biHeight));
    PutU16(&info[12], header.biPlanes);
    PutU16(&info[14], header.biBitCount);
    PutU32(&info[16], header.biCompression);
    PutU32(&info[20], header.biSizeImage);
    PutU32(&info[24], static_cast<std::uint32_t>(header.biXPelsPerMeter));
    PutU32(&info[28], static_cast<std::uint32_t>(header.biYPelsPerMeter));
    PutU32(&info[32], header.biClrUsed);
    PutU32(&info[36], header.biClrImportant);
    // The order is the file layout, and the first failed write stops the rest.
    return WriteAll(file, fileHeader.data(), fileHeader.size()) &&
           WriteAll(file, info.data(), info.size()) &&
           WriteAll(file, DibColorTable(dib), dib->biBitCount <= 8 ? tableBytes : 0) &&
           WriteAll(file, DibBits(dib), imageBytes);
}

BOOL WriteDibFile(const std::string& path, const BITMAPINFOHEADER* dib)
{
    // Tested before the file is touched, so an invalid DIB does not start a replacement.
    if (!IsPackedDibHeaderValid(dib))
        return FALSE;
    const auto write = [dib](std::FILE* file) { return WriteDibStream(dib, file); };
    return WriteFileReplacing(path, write) == FileWriteResult::Written ? TRUE : FALSE;
}

HGLOBAL CreateDib(int bitCount, int width, int height)
{
    if (!IsDibSizeAllowed(width, height, bitCount))
        return 0;
    const std::size_t stride = AlignTo4(RowBytesFor(width, bitCount));
    const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
    // Room for 256 colours is reserved at every depth. An 8-bit picture of 10 × 3 has rows of 12
    // bytes and takes 36 + 1064 = 1100.
    const HGLOBAL block = GlobalAlloc(GHND, imageBytes + kDibHeaderSize + 256 * sizeof(RGBQUAD));
    if (!block)
        return 0;
    CGlobalLock lock(block);
    BITMAPINFOHEADER* header = lock.GetDib();
    header->biSize = kDibHeaderSize;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageBytes);
    header->biClrUsed = bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    RGBQUAD* table = DibColorTable(header);
    const UINT colors = bitCount <= 8 ? DibColorCount(header) : 0;
    for (UINT i = 0; i < colors; ++i)
        table[i] = kVgaColors[i % kVgaColors.size()];
    // The loop put dark red in entry 1, the second VGA colour. White replaces it.
    if (bitCount == 1)
        table[1] = kVgaColors[15];
    return block;
}
