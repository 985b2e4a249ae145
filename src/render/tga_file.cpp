/*
 * Converts between Targa files and packed DIBs. Reading parses the header, settles the picture
 * kind and refuses bad depths and sizes, then takes the ID field, colour map and pixels in file
 * order, since each part starts where the one before ended. The pixel readers only decode; a row
 * sink keeps the place in the picture and turns file order into DIB rows and columns. Failures
 * inside the reader travel as exceptions and end in ReadTgaFile, while the writing half reports
 * them by return values.
 */
#include "render/tga_file.h"

#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kTgaHeaderSize = 18;
constexpr BYTE kDescriptorRightToLeft = 0x10;
constexpr BYTE kDescriptorTopDown = 0x20;
constexpr std::uint32_t kMaxPacketPixels = 128;

enum class TgaKind { ColorMapped, TrueColor, Grey };

// The header fields in file order, without the origin. The file bytes cannot simply be copied over
// this struct: the 16-bit colour map fields sit at the odd offsets 3 and 5, where a plain struct
// has padding.
struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colorMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t colorMapFirst = 0;
    std::uint16_t colorMapLength = 0;
    std::uint8_t colorMapEntryBits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelDepth = 0;
    std::uint8_t descriptor = 0;
};

TgaHeader ReadHeader(CFileReader& in)
{
    TgaHeader header;
    header.idLength = in.ReadU8();
    header.colorMapType = in.ReadU8();
    header.imageType = in.ReadU8();
    header.colorMapFirst = in.ReadU16();
    header.colorMapLength = in.ReadU16();
    header.colorMapEntryBits = in.ReadU8();
    in.ReadU16(); // x origin: where a display would place the picture, not used
    in.ReadU16(); // y origin
    header.width = in.ReadU16();
    header.height = in.ReadU16();
    header.pixelDepth = in.ReadU8();
    header.descriptor = in.ReadU8();
    return header;
}

// Types 9 to 11 are the run-length forms of 1 to 3 and give the same kind. Throwing for the rest
// is what lets IsRunLength get by with a single comparison, so this must be called first.
TgaKind GetKind(const TgaHeader& header)
{
    switch (header.imageType) {
    case 1:
    case 9: return TgaKind::ColorMapped;
    case 2:
    case 10: return TgaKind::TrueColor;
    case 3:
    case 11: return TgaKind::Grey;
    default: throw CRasterFormatError("unsupported Targa image type");
    }
}

bool IsRunLength(const TgaHeader& header)
{
    return header.imageType >= 9;
}

// True colour needs 2, 3 or 4 bytes per pixel, the sizes FromStored handles; indices and grey
// levels need exactly one byte, which the sink copies straight through.
void CheckDepth(const TgaHeader& header, TgaKind kind)
{
    const int depth = header.pixelDepth;
    const bool valid = kind == TgaKind::TrueColor
                           ? depth == 15 || depth == 16 || depth == 24 || depth == 32
                           : depth == 8;
    if (!valid)
        throw CRasterFormatError("unsupported Targa pixel depth");
    if (kind == TgaKind::ColorMapped && header.colorMapType != 1)
        throw CRasterFormatError("colour-mapped Targa file without colour map");
    if (header.colorMapType > 1)
        throw CRasterFormatError("unknown Targa colour map type");
}

// Splits a 5-5-5 pixel and moves each field to the top of its byte, leaving the low three bits 0:
// 0x7FFF gives 248, 248, 248, not 255. The top bit of the value is dropped.
RGBQUAD FromSixteenBits(std::uint16_t value)
{
    RGBQUAD color;
    color.rgbBlue = static_cast<BYTE>((value << 3) & 0xFF);
    color.rgbGreen = static_cast<BYTE>((value & 0x3E0) >> 2);
    color.rgbRed = static_cast<BYTE>((value & 0x7C00) >> 7);
    return color;
}

/// Converts one stored pixel or map entry of 2, 3 or 4 bytes (blue first) to a colour.
RGBQUAD FromStored(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 2)
        return FromSixteenBits(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
    RGBQUAD color;
    color.rgbBlue = bytes[0];
    color.rgbGreen = bytes[1];
    color.rgbRed = bytes[2];
    return color;
}

/// Reads the colour map into the DIB's table. Pixel values are absolute indices, so entry i of
/// the map is the colour of index first + i; indices past 255 cannot occur in 8-bit pixels and
/// their entries are read and dropped.
void ReadColorMap(CFileReader& in, const TgaHeader& header, RGBQUAD* table)
{
    if (header.colorMapType == 0)
        return;
    const int bits = header.colorMapEntryBits;
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        throw CRasterFormatError("unsupported Targa colour map entry size");
    const std::size_t entrySize = (static_cast<std::size_t>(bits) + 7) / 8;
    std::vector<std::uint8_t> entries(header.colorMapLength * entrySize);
    // Read even when the map is not wanted, so that the stream stands at the first pixel
    // afterwards.
    in.ReadBytes(entries);
    if (!table)
        return; // a true-colour picture may carry a map it does not use
    for (std::size_t i = 0; i < header.colorMapLength; ++i) {
        const std::size_t index = header.colorMapFirst + i;
        if (index > 255)
            break;
        table[index] = FromStored(&entries[i * entrySize], entrySize);
    }
}

/// Checks that the file can hold the pixels it claims before a DIB is allocated for them: a
/// run-length packet covers at most 128 pixels with one header byte and one pixel value.
void CheckPixelBytes(const CFileReader& in, const TgaHeader& header, std::size_t pixelBytes)
{
    // For 640 x 480 pixels of 3 bytes, raw data needs 921600 bytes, while run-length data needs at
    // least 2400 packets of 4 bytes, that is 9600. The product is taken in 64 bits because two
    // 16-bit sizes multiplied can exceed an int.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    const std::uint64_t needed =
        IsRunLength(header) ? (pixels + kMaxPacketPixels - 1) / kMaxPacketPixels * (1 + pixelBytes)
                            : pixels * pixelBytes;
    if (needed > in.GetBytesLeft())
        throw CRasterFormatError("the Targa file is shorter than its pixels");
}

/// Places decoded pixels into the DIB row by row in file order, following the descriptor's
/// origin bits: rows run bottom-up unless bit 5 is set, columns left to right unless bit 4 is.
class CTgaRowSink {
public:
    CTgaRowSink(BITMAPINFOHEADER* dib, const TgaHeader& header, std::size_t inSize)
        : m_Dib(dib), m_Width(header.width), m_Height(header.height), m_InSize(inSize),
          m_OutSize(dib->biBitCount / 8), m_TopDown((header.descriptor & kDescriptorTopDown) != 0),
          m_RightToLeft((header.descriptor & kDescriptorRightToLeft) != 0)
    {
    }

    // Pixels of the rows not yet finished, less those already placed in the current row: at row 1,
    // column 3 of a 10 x 4 picture 30 - 3 = 27. The pixel readers loop on it and must not store
    // more than this, since Put has no bound check of its own.
    std::uint64_t GetPixelsLeft() const
    {
        return static_cast<std::uint64_t>(m_Width) * static_cast<std::uint64_t>(m_Height - m_Row) -
               static_cast<std::uint64_t>(m_Column);
    }

    /// Stores `count` copies of one stored pixel, or `count` consecutive stored pixels.
    void PutRun(const std::uint8_t* pixel, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            Put(pixel);
    }
    void PutSequence(const std::uint8_t* pixels, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            Put(pixels + i * m_InSize);
    }

private:
    void Put(const std::uint8_t* pixel)
    {
        // The row pointer is looked up only at a row's first pixel and serves the rest of it. DIB
        // rows count from the bottom, so the first file row of a top-down picture 480 high goes to
        // row 479.
        if (m_Column == 0)
            m_RowBits = DibRow(m_Dib, m_TopDown ? m_Height - 1 - m_Row : m_Row);
        // With bit 4 set, the first stored pixel of a row 10 wide lands in column 9.
        const int column = m_RightToLeft ? m_Width - 1 - m_Column : m_Column;
        BYTE* out = m_RowBits + static_cast<std::size_t>(column) * m_OutSize;
        if (m_OutSize == 1) {
            *out = pixel[0];
        } else {
            const RGBQUAD color = FromStored(pixel, m_InSize);
            out[0] = color.rgbBlue;
            out[1] = color.rgbGreen;
            out[2] = color.rgbRed;
        }
        if (++m_Column == m_Width) {
            m_Column = 0;
            ++m_Row;
        }
    }

    BITMAPINFOHEADER* m_Dib;
    int m_Width;
    int m_Height;
    // bytes of one pixel in the file, 1 to 4
    std::size_t m_InSize;
    // bytes of one pixel in the DIB, 1 or 3
    std::size_t m_OutSize;
    bool m_TopDown;
    bool m_RightToLeft;
    int m_Row = 0;
    int m_Column = 0;
    BYTE* m_RowBits = nullptr; // the DIB row of m_Row
};

void ReadRawPixels(CFileReader& in, CTgaRowSink& sink, std::size_t pixelBytes, int width)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixelBytes);
    while (sink.GetPixelsLeft() > 0) {
        // A whole row at a time, so the pixels left stay a multiple of the width and the last read
        // ends with the picture.
        in.ReadBytes(row);
        sink.PutSequence(row.data(), static_cast<std::uint32_t>(width));
    }
}

/// Run-length packets: a header byte whose top bit marks a run of one repeated pixel value,
/// its low 7 bits the count - 1. A packet that would run past the last pixel is cut there.
void ReadRunLengthPixels(CFileReader& in, CTgaRowSink& sink, std::size_t pixelBytes)
{
    // Room for the longest packet: 128 pixels of up to 4 bytes.
    std::array<std::uint8_t, kMaxPacketPixels * 4> packet{};
    while (sink.GetPixelsLeft() > 0) {
        const std::uint8_t packetHeader = in.ReadU8();
        const std::uint32_t count = (packetHeader & 0x7F) + 1u;
        // A header of 0x83 is a run of 4 equal pixels, 0x03 is 4 separate ones. With only 2 pixels
        // left, 2 are kept. A packet may cross a row end, which the sink handles.
        const auto kept =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(count, sink.GetPixelsLeft()));
        if ((packetHeader & 0x80) != 0) {
            in.ReadBytes(std::span(packet.data(), pixelBytes));
            sink.PutRun(packet.data(), kept);
            continue;
        }
        // Reads just the pixels that are kept, so a last packet still succeeds when its surplus
        // pixels are absent from the file.
        in.ReadBytes(std::span(packet.data(), kept * pixelBytes));
        sink.PutSequence(packet.data(), kept);
    }
}

void FillGreyTable(RGBQUAD* table)
{
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        table[i] = RGBQUAD{level, level, level, 0};
    }
}

HGLOBAL ReadTga(std::FILE* file)
{
    CFileReader in(file);
    if (in.GetBytesLeft() < kTgaHeaderSize)
        throw CRasterFormatError("no Targa header");
    const TgaHeader header = ReadHeader(in);
    const TgaKind kind = GetKind(header);
    CheckDepth(header, kind);
    const int dibBits = kind == TgaKind::TrueColor ? 24 : 8;
    // Both size checks come before the colour map and the DIB, so no memory is taken for a picture
    // that will be refused.
    CheckPictureLimit(header.width, header.height);
    if (!IsDibSizeAllowed(header.width, header.height, dibBits))
        throw CRasterFormatError("bad Targa picture size");
    in.Skip(header.idLength);

    // Zeroed, so an index that the colour map does not cover shows as black.
    std::array<RGBQUAD, 256> table{};
    if (kind == TgaKind::Grey)
        FillGreyTable(table.data());
    ReadColorMap(in, header, kind == TgaKind::ColorMapped ? table.data() : nullptr);

    const std::size_t pixelBytes = (header.pixelDepth + 7u) / 8u;
    CheckPixelBytes(in, header, pixelBytes);
    COwnedDib dib = COwnedDib::Create(header.width, header.height, dibBits);
    if (!dib)
        throw CRasterFormatError("DIB allocation failed");
    if (dibBits == 8)
        std::memcpy(DibColorTable(dib.GetHeader()), table.data(), sizeof(table));

    CTgaRowSink sink(dib.GetHeader(), header, pixelBytes);
    if (IsRunLength(header))
        ReadRunLengthPixels(in, sink, pixelBytes);
    else
        ReadRawPixels(in, sink, pixelBytes, header.width);
    return dib.Release();
}

bool WriteBytes(std::FILE* file, const void* bytes, std::size_t size)
{
    return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

void PutU16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

/// The pixel index of column x in a row of 1, 4 or 8 bits, most significant bits first.
BYTE GetIndex(const BYTE* row, int bits, LONG x)
{
    // For 4 bits and x = 3 the pixel starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low
    // half of that byte is returned.
    const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const BYTE byte = row[bit / 8];
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    return static_cast<BYTE>((byte >> shift) & ((1 << bits) - 1));
}

bool WriteColorMapped(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    // A DIB without colours still gets one black entry, since the header announces a map;
    // WriteTgaFile must store the same count.
    const UINT colors = std::max<UINT>(DibColorCount(dib), 1);
    const RGBQUAD* table = DibColorTable(dib);
    std::vector<std::uint8_t> map(std::size_t{colors} * 3);
    for (UINT i = 0; i < colors; ++i) {
        const RGBQUAD color = i < DibColorCount(dib) ? table[i] : RGBQUAD{};
        map[i * 3] = color.rgbBlue;
        map[i * 3 + 1] = color.rgbGreen;
        map[i * 3 + 2] = color.rgbRed;
    }
    if (!WriteBytes(file, map.data(), map.size()))
        return false;
    const LONG width = DibWidth(dib);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width));
    for (LONG y = 0; y < DibHeight(dib); ++y) {
        const BYTE* row = DibRow(dib, y);
        for (LONG x = 0; x < width; ++x)
            out[static_cast<std::size_t>(x)] = GetIndex(row, dib->biBitCount, x);
        if (!WriteBytes(file, out.data(), out.size()))
            return false;
    }
    return true;
}

bool WriteTrueColor(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    const std::size_t rowBytes = DibRowBytes(dib);
    const bool opaqueAlpha = dib->biBitCount == 32;
    std::vector<std::uint8_t> out(rowBytes);
    for (LONG y = 0; y < DibHeight(dib); ++y) {
        // Targa stores 16-, 24- and 32-bit pixels blue first like the DIB, so rows are copied as
        // they are. The copy also keeps the alpha fill off the caller's DIB.
        std::memcpy(out.data(), DibRow(dib, y), rowBytes);
        if (opaqueAlpha) {
            for (std::size_t i = 3; i < rowBytes; i += 4)
                out[i] = 0xFF; // the fourth byte of a BI_RGB pixel is unused, not transparency
        }
        if (!WriteBytes(file, out.data(), out.size()))
            return false;
    }
    return true;
}

} // namespace

HGLOBAL ReadTgaFile(std::FILE* file, std::string* message)
{
    try {
        return ReadTga(file);
    } catch (const CRasterFormatError& error) {
        if (message)
            *message = error.what();
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL WriteTgaFile(const BITMAPINFOHEADER* dib, std::FILE* file)
{
    if (!file || !IsPackedDibHeaderValid(dib))
        return FALSE;
    const int bits = dib->biBitCount;
    if (DibWidth(dib) > 0xFFFF || DibHeight(dib) > 0xFFFF)
        return FALSE;
    const bool colorMapped = bits <= 8;

    // Fields left at zero mean no ID text, a map starting at index 0 and an origin of 0, 0.
    std::array<std::uint8_t, kTgaHeaderSize> header{};
    header[1] = colorMapped ? 1 : 0;
    header[2] = colorMapped ? 1 : 2;
    if (colorMapped) {
        PutU16(&header[5], std::max<UINT>(DibColorCount(dib), 1));
        header[7] = 24;
    }
    PutU16(&header[12], static_cast<std::uint32_t>(DibWidth(dib)));
    PutU16(&header[14], static_cast<std::uint32_t>(DibHeight(dib)));
    header[16] = static_cast<std::uint8_t>(colorMapped ? 8 : bits);
    header[17] = bits == 32 ? 8 : 0; // alpha bits; origin bottom left
    if (!WriteBytes(file, header.data(), header.size()))
        return FALSE;
    const bool written = colorMapped ? WriteColorMapped(dib, file) : WriteTrueColor(dib, file);
    // fwrite may only have filled the stream's buffer, so a full disk can show first at this
    // flush.
    return written && FlushWrittenFile(file) ? TRUE : FALSE;
}
