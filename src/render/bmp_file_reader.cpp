/*
 * Decodes uncompressed bitmap files into tightly packed RGB rows. LoadBmp opens the path and hands
 * the stream to LoadBmpStream, which reads strictly forward: signature, headers, palette, then
 * pixel rows, each expanded by ConvertRow. The size checks come before the buffer they protect is
 * allocated. A refusal passes through Fail, which sets the status and yields the empty buffer;
 * width and height are written only on success.
 */
#include "render/bmp_file_reader.h"

#include "platform/gdi/bitmap_types.h"
#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

namespace {

// Holds the header values exactly as read; LoadBmpStream checks them before use. A negative height
// marks a file whose rows run from the top.
struct BmpHeaders {
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

// Expects the stream just behind the two signature bytes. The fields have no tags, so even unused
// ones must be read in this order to keep the later ones aligned.
BmpHeaders ReadHeaders(CFileReader& in)
{
    BmpHeaders headers;
    in.ReadU32(); // file size
    in.ReadU16();
    in.ReadU16();
    headers.dataOffset = in.ReadU32();
    headers.headerSize = in.ReadU32();
    headers.width = static_cast<std::int32_t>(in.ReadU32());
    headers.height = static_cast<std::int32_t>(in.ReadU32());
    in.ReadU16(); // planes
    headers.bitCount = in.ReadU16();
    headers.compression = in.ReadU32();
    in.ReadU32(); // image size
    in.ReadU32(); // resolution
    in.ReadU32();
    headers.colorsUsed = in.ReadU32();
    in.ReadU32(); // important colours
    return headers;
}

// Needs a complete input row and width × 3 bytes of output. The table matters only up to 8 bits.
void ConvertRow(const BmpHeaders& headers, const std::uint8_t* in,
                const std::array<RGBQUAD, 256>& table, BYTE* out)
{
    const int bits = headers.bitCount;
    for (std::int32_t x = 0; x < headers.width; ++x) {
        BYTE* rgb = out + static_cast<std::size_t>(x) * 3;
        if (bits <= 8) {
            // Pixels are packed from the high bits down. At 4 bits, x = 3 gives bit 12, so byte 1
            // with shift 0: the low half of the second byte.
            const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            const RGBQUAD entry =
                table[static_cast<std::size_t>((in[bit / 8] >> shift) & ((1 << bits) - 1))];
            rgb[0] = entry.rgbRed;
            rgb[1] = entry.rgbGreen;
            rgb[2] = entry.rgbBlue;
        } else if (bits == 16) {
            // Little-endian 5-5-5: each field lands in the top five bits of its output byte, so
            // the largest value 31 becomes 248.
            const int value = in[x * 2] | (in[x * 2 + 1] << 8);
            rgb[0] = static_cast<BYTE>((value >> 7) & 0xF8);
            rgb[1] = static_cast<BYTE>((value >> 2) & 0xF8);
            rgb[2] = static_cast<BYTE>((value << 3) & 0xF8);
        } else {
            // The file stores blue first; the fourth byte of a 32-bit pixel is ignored.
            const std::uint8_t* p =
                in + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
            rgb[0] = p[2];
            rgb[1] = p[1];
            rgb[2] = p[0];
        }
    }
}

} // namespace

std::vector<BYTE> CBmpFileReader::Fail(std::string status)
{
    m_Status = std::move(status);
    return {};
}

std::vector<BYTE> CBmpFileReader::LoadBmp(const std::string& path, UINT& width, UINT& height)
{
    m_Status = "OK";
    CUniqueFile file = OpenRasterFile(path, "rb");
    if (!file) {
        m_Status = "Can't open file for reading :\n" + path;
        return {};
    }
    return LoadBmpStream(file.get(), width, height);
}

std::vector<BYTE> CBmpFileReader::LoadBmpStream(std::FILE* file, UINT& width, UINT& height)
{
    // Reset here too, because callers may enter with their own stream.
    m_Status = "OK";
    try {
        CFileReader in(file);
        std::array<std::uint8_t, 2> magic{};
        if (in.ReadSome(magic) != 2 || magic[0] != 'B' || magic[1] != 'M')
            return Fail("Not a valid BMP File");
        const BmpHeaders headers = ReadHeaders(in);
        if (headers.compression != BI_RGB)
            return Fail("This is a compressed file.");
        const int bits = headers.bitCount;
        if (headers.headerSize < 40 ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return Fail("Not a valid BMP File");
        // Widened before negating, since the negative of -2147483648 does not fit in 32 bits.
        const std::int64_t rows =
            headers.height < 0 ? -std::int64_t{headers.height} : headers.height;
        if (!IsPictureWithinLimit(headers.width, rows))
            return Fail(GetPictureTooLargeMessage(headers.width, rows));
        // Checked with 24 bits, the depth of the output buffer, not that of the file.
        if (!IsDibSizeAllowed(headers.width, rows, 24))
            return Fail("Memory alloc Failed");

        // The palette follows the whole info header, so the extra fields of one longer than 40
        // bytes are skipped.
        in.SeekTo(kBitmapFileHeaderSize + std::uint64_t{headers.headerSize});
        std::array<RGBQUAD, 256> table{};
        if (bits <= 8) {
            // Zero means a full table: 16 colours at 4 bits. More than 256 would overrun the
            // table; entries the file does not give stay black.
            const std::uint32_t colors = headers.colorsUsed != 0 ? headers.colorsUsed : 1u << bits;
            if (colors > 256)
                return Fail("Corrupt palette");
            for (std::uint32_t i = 0; i < colors; ++i) {
                std::array<std::uint8_t, 4> entry{};
                in.ReadBytes(entry);
                table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
            }
        }
        // The pixel data may not begin inside the headers or the palette.
        if (in.GetPosition() > headers.dataOffset)
            return Fail("Corrupt palette");
        in.SeekTo(headers.dataOffset);

        const auto w = static_cast<std::size_t>(headers.width);
        // File rows are padded to four bytes: 3 pixels at 24 bits take 9 bytes, stored as 12.
        const std::size_t stride = AlignTo4(RowBytesFor(headers.width, bits));
        // Dividing avoids overflow in rows × stride, and checking now keeps a short file from
        // causing a large allocation.
        if (!m_ZeroMissingRows && static_cast<std::uint64_t>(rows) > in.GetBytesLeft() / stride)
            return Fail("Read Error");
        std::vector<BYTE> buffer(w * static_cast<std::size_t>(rows) * 3);
        std::vector<std::uint8_t> row(stride);
        for (std::int64_t r = 0; r < rows; ++r) {
            // Past the end of a short file the rows are zero (see SetZeroMissingRows).
            std::fill(row.begin(), row.end(), std::uint8_t{0});
            in.ReadSome(row);
            // The file's first row is the bottom one unless the height is negative.
            const std::int64_t y = headers.height < 0 ? r : rows - 1 - r;
            ConvertRow(headers, row.data(), table,
                       buffer.data() + static_cast<std::size_t>(y) * w * 3);
        }
        width = static_cast<UINT>(headers.width);
        height = static_cast<UINT>(rows);
        return buffer;
    } catch (const CRasterFormatError&) {
        // The exclamation mark separates this status from the "Read Error" of the length check
        // above.
        return Fail("Read Error!");
    } catch (const std::bad_alloc&) {
        return Fail("Memory alloc Failed");
    }
}
