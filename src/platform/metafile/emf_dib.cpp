// Bitmaps inside metafile records, checked against the record before any device context sees
// them.

#include "platform/metafile/emf_dib.h"

#include "platform/metafile/emf_format.h"
#include "platform/metafile/enh_metafile.h"

#include <cstring>

std::optional<CMetaDib> ReadMetaDib(std::span<const BYTE> record, DWORD infoOffset, DWORD infoSize,
                                    DWORD bitsOffset, DWORD bitsSize, DWORD rows)
{
    // The sums are made in 64 bits, because two DWORDs near 4 GiB would wrap in 32 bits and pass
    // the range check.
    const std::uint64_t infoEnd = std::uint64_t{infoOffset} + infoSize;
    const std::uint64_t bitsEnd = std::uint64_t{bitsOffset} + bitsSize;
    if (infoSize < 40 || infoEnd > record.size() || bitsEnd > record.size())
        return std::nullopt;
    const std::span<const BYTE> info = record.subspan(infoOffset, infoSize);
    const DWORD headerSize = ReadDword(info, 0);
    const LONG width = ReadLong(info, 4);
    const LONG height = ReadLong(info, 8);
    const WORD planes = ReadWord(info, 12);
    const WORD bitCount = ReadWord(info, 14);
    const DWORD compression = ReadDword(info, 16);
    if (headerSize < 40 || headerSize > infoSize || width <= 0 || height == 0 ||
        height == INT32_MIN || planes != 1)
        return std::nullopt;
    const bool rgb = compression == BI_RGB && (bitCount == 1 || bitCount == 4 || bitCount == 8 ||
                                               bitCount == 16 || bitCount == 24 || bitCount == 32);
    const bool fields = compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32);
    if (!rgb && !fields)
        return std::nullopt;
    // Widened before the sign changes; a negative height marks rows stored top-down.
    const std::int64_t absHeight = height < 0 ? -std::int64_t{height} : height;
    // Dividing the limit instead of multiplying the sides avoids overflow.
    if (width > kMaxMetaBitmapPixels / absHeight)
        return std::nullopt;
    const std::int64_t heldRows = rows != 0 ? std::min<std::int64_t>(rows, absHeight) : absHeight;
    // Rows are padded to whole DWORDs: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
    // DWORDs, so 32 bytes.
    const std::int64_t stride = (std::int64_t{width} * bitCount + 31) / 32 * 4;
    if (stride * heldRows > bitsSize)
        return std::nullopt;

    CMetaDib dib;
    // Header, three masks and a full colour table of 256 entries, zero where the record ends.
    const std::size_t room = headerSize + 12 + 256 * 4;
    // DWORD elements give the header the alignment that the cast below relies on.
    dib.info.assign((room + 3) / 4, 0);
    std::memcpy(dib.info.data(), info.data(), infoSize < room ? infoSize : room);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data());
    // The header must describe the rows really held; the sign stays, as it gives their order.
    if (rows != 0)
        header->biHeight = static_cast<LONG>(height < 0 ? -heldRows : heldRows);
    // The stored image size was not checked, so it is not passed on.
    header->biSizeImage = 0;
    // A view into the record, not a copy: the result must not outlive the record's bytes.
    dib.bits = record.subspan(bitsOffset, static_cast<std::size_t>(stride * heldRows));
    return dib;
}
