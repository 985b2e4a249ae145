/*
 * Scales, mirrors and rotates packed DIBs and turns the results into GDI bitmaps. CLockedSource
 * locks the block and validates it, MakeOutput prepares an empty picture in the same format, and
 * for every output pixel the matching source pixel is looked up and copied without blending.
 * CopyToOutput also marks the pixel as covered, which later tells the picture from the background
 * around a turned one. ScaleDib and RotateDib then create a section in the picture's own format,
 * or a 32-bit one when that fails.
 */
#include "render/dib_transform.h"

#include "core/numeric_conversion.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "render/packed_dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// White as a 32-bit section stores it, with the top byte unused.
constexpr DWORD kWhitePixel = 0x00FFFFFF;
// Three 32-bit masks, for red, green and blue.
constexpr std::size_t kMaskBytes = 12;
// The most pixels an output may have, as a bitmap may.
constexpr std::int64_t kMaxOutputPixels = std::int64_t{1} << 27;
// Larger target sizes (device pixels) are refused before any corner is turned.
constexpr double kMaxTargetSide = 1 << 20;
// The fixed-point factors of a turn are kept below this, so that their products stay in range.
constexpr std::int64_t kMaxFactor = std::int64_t{1} << 31;

// The source of a transform: its header and where its parts lie in the locked block.
struct CDibSource {
    LONG width = 0;
    LONG height = 0;
    int bitCount = 0;
    // Bytes from one row to the next, padding included.
    std::size_t pitch = 0;
    std::size_t tableBytes = 0; // masks and colour table after the header
    const BITMAPINFOHEADER* header = nullptr;
    // Points into the locked block, like the header, so both are valid only while the lock is
    // held.
    const BYTE* bits = nullptr;

    // Row 0 is the bottom one, since ReadSource accepts no top-down pictures. The index is not
    // checked.
    const BYTE* Row(LONG row) const { return bits + static_cast<std::size_t>(row) * pitch; }
};

// Rounds a row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, 240 + 31 = 271 is cut
// to 256, and the row takes 32 bytes.
std::size_t PitchOf(std::int64_t width, int bitCount)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) &
            ~std::size_t{31}) /
           8;
}

// ReadSource lets other depths through, 2 bits for example. They yield an output of the right size
// in which nothing is covered.
bool IsCopiedBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// Reads what the header of the locked block describes, checking every part against the block.
std::optional<CDibSource> ReadSource(const void* data, std::size_t blockSize)
{
    // Without room for a full header none of its fields may be read.
    if (!data || blockSize < kDibHeaderSize)
        return std::nullopt;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data);
    if (header->biHeight < 0 || header->biWidth <= 0 || header->biHeight == 0)
        return std::nullopt; // top-down, or nothing to take pixels from
    if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS)
        return std::nullopt;
    CDibSource source;
    source.header = header;
    source.width = header->biWidth;
    source.height = header->biHeight;
    source.bitCount = header->biBitCount;
    // Dividing the limit avoids a product that could overflow. The height is known to be positive
    // by now, so the division is valid.
    if (source.bitCount <= 0 || source.bitCount > 32 ||
        source.width > kMaxOutputPixels / source.height)
        return std::nullopt;
    std::uint64_t tableBytes = 0;
    if (source.bitCount <= 8) {
        // A colour count of 0 means the full table, 256 * 4 = 1024 bytes for 8 bits. The sum is
        // 64-bit because the count comes from the header and may be near 2^32.
        tableBytes =
            4 * std::uint64_t{header->biClrUsed != 0 ? header->biClrUsed : (1u << source.bitCount)};
    } else {
        // Deeper pictures can carry colours too. They are not needed for the pixels but have to be
        // counted, as the rows come after them.
        tableBytes = 4 * std::uint64_t{header->biClrUsed} +
                     (header->biCompression == BI_BITFIELDS ? kMaskBytes : 0);
    }
    source.pitch = PitchOf(source.width, source.bitCount);
    const std::uint64_t rowBytes =
        std::uint64_t{source.pitch} * static_cast<std::uint64_t>(source.height);
    // Subtracts from the block size instead of adding up the parts. The first test has to come
    // first, or the subtraction in the second could wrap around.
    if (tableBytes > blockSize - kDibHeaderSize ||
        rowBytes > blockSize - kDibHeaderSize - tableBytes)
        return std::nullopt;
    source.tableBytes = static_cast<std::size_t>(tableBytes);
    source.bits = static_cast<const BYTE*>(data) + kDibHeaderSize + source.tableBytes;
    return source;
}

// An output of the size in the source's format, rows zero, nothing covered.
std::optional<CDibPixels> MakeOutput(const CDibSource& source, std::int64_t width,
                                     std::int64_t height)
{
    // The limit of 2^27 pixels also guarantees that both sides fit a LONG below.
    if (width <= 0 || height <= 0 || width > kMaxOutputPixels / height)
        return std::nullopt;
    CDibPixels out;
    out.width = static_cast<LONG>(width);
    out.height = static_cast<LONG>(height);
    out.bitCount = source.bitCount;
    out.pitch = PitchOf(width, source.bitCount);
    out.info.resize(kDibHeaderSize + source.tableBytes);
    // Takes the header with its masks and colour table, so the copied pixels keep their meaning.
    // ReadSource has checked that this many bytes exist.
    std::memcpy(out.info.data(), source.header, out.info.size());
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(out.info.data());
    header->biWidth = out.width;
    header->biHeight = out.height;
    header->biSizeImage = static_cast<DWORD>(std::min<std::uint64_t>(
        std::uint64_t{out.pitch} * static_cast<std::uint64_t>(height), 0xFFFFFFFFu));
    out.bits.assign(out.pitch * static_cast<std::size_t>(height), 0);
    // One byte per pixel without row padding, so it is indexed by row * width + column, while the
    // pixel bytes go by pitch.
    out.covered.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return out;
}

// Copies the source pixel (column sc of the source row) to column oc of the output row.
void CopyPixel(int bitCount, const BYTE* sourceRow, std::size_t sc, BYTE* outRow, std::size_t oc)
{
    switch (bitCount) {
    case 32: std::memcpy(outRow + oc * 4, sourceRow + sc * 4, 4); return;
    case 24: std::memcpy(outRow + oc * 3, sourceRow + sc * 3, 3); return;
    case 16: std::memcpy(outRow + oc * 2, sourceRow + sc * 2, 2); return;
    case 8: outRow[oc] = sourceRow[sc]; return;
    // Even columns are in the high half of a byte: column 3 is the low half of byte 1. The other
    // half of the target belongs to a neighbour and is kept.
    case 4: {
        const unsigned sourceShift = sc % 2 == 0 ? 4 : 0;
        const unsigned outShift = oc % 2 == 0 ? 4 : 0;
        const unsigned value = (sourceRow[sc / 2] >> sourceShift) & 0x0Fu;
        BYTE& target = outRow[oc / 2];
        target = static_cast<BYTE>((target & ~(0x0Fu << outShift)) | (value << outShift));
        return;
    }
    // The leftmost pixel is the top bit, so column 10 is bit 0x20 of byte 1. The target bit is
    // cleared first because it may already hold background.
    case 1: {
        const auto sourceBit = static_cast<unsigned>(0x80u >> (sc % 8));
        const auto outBit = static_cast<unsigned>(0x80u >> (oc % 8));
        BYTE& target = outRow[oc / 8];
        target = static_cast<BYTE>(target & ~outBit);
        if (sourceRow[sc / 8] & sourceBit)
            target = static_cast<BYTE>(target | outBit);
        return;
    }
    default: return; // other depths are not copied: the output stays as made
    }
}

// Positions are not checked here; the callers have to pass ones inside both pictures. A depth that
// cannot be copied leaves the pixel uncovered.
void CopyToOutput(const CDibSource& source, LONG sc, LONG sr, CDibPixels& out, LONG oc, LONG orow)
{
    if (!IsCopiedBitCount(source.bitCount))
        return;
    BYTE* outRow = out.bits.data() + static_cast<std::size_t>(orow) * out.pitch;
    CopyPixel(source.bitCount, source.Row(sr), static_cast<std::size_t>(sc), outRow,
              static_cast<std::size_t>(oc));
    out.covered[static_cast<std::size_t>(orow) * static_cast<std::size_t>(out.width) +
                static_cast<std::size_t>(oc)] = 1;
}

bool MirrorsColumns(DibMirror mirror)
{
    return mirror == DibMirror::Columns || mirror == DibMirror::Both;
}

bool MirrorsRows(DibMirror mirror)
{
    return mirror == DibMirror::Rows || mirror == DibMirror::Both;
}

// The source index of each output index along one axis of a scale.
std::vector<LONG> ScaleAxis(LONG sourceCount, LONG outCount, bool anyMirror, bool mirrored)
{
    std::vector<LONG> map(static_cast<std::size_t>(outCount));
    // Positions are fixed-point numbers with 8 fraction bits. Without mirroring the step keeps its
    // full precision and is rounded for each position; with mirroring it is a whole number of
    // 1/256 pixels.
    if (!anyMirror) {
        const double step = sourceCount * 256.0 / outCount;
        for (LONG i = 0; i < outCount; ++i) {
            // Going from 3 pixels to 2 the step is 384, so index 1 gives 384 >> 8 = 1. Going from
            // 1 to 1000, index 999 gives 256 and thus pixel 1, which the limit below brings back
            // to 0.
            const auto fixed = static_cast<std::int64_t>(std::trunc(i * step + 0.5));
            // A large enlargement can round the last position onto the next pixel: keep it in.
            map[static_cast<std::size_t>(i)] =
                static_cast<LONG>(std::min<std::int64_t>(fixed >> 8, sourceCount - 1));
        }
        return map;
    }
    // Used for both axes as soon as one is mirrored. The step is rounded down, so the last
    // position stays inside the source and needs no limit: 100 pixels to 3 gives 8533, and
    // position 2 gives 17066 >> 8 = 66.
    const std::int64_t step = std::int64_t{sourceCount} * 256 / outCount;
    for (LONG i = 0; i < outCount; ++i) {
        const std::int64_t position = mirrored ? outCount - 1 - i : i;
        map[static_cast<std::size_t>(i)] = static_cast<LONG>((position * step) >> 8);
    }
    return map;
}

// The colour (0x00RRGGBB) of one masked channel value scaled to 8 bits.
BYTE Channel(DWORD value, DWORD mask)
{
    // An empty mask has no lowest bit to shift to, and its maximum of 0 could not be divided by.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const DWORD channel = (value & mask) >> shift;
    // Wide channels keep their top 8 bits: 1023 of 10 bits becomes 255.
    if (bits >= 8)
        return static_cast<BYTE>(channel >> (bits - 8));
    const DWORD maximum = (DWORD{1} << bits) - 1;
    // Half the maximum is added to round to the nearest value: 16 of 5 bits gives (4080 + 15) / 31
    // = 132.
    return static_cast<BYTE>((channel * 255 + maximum / 2) / maximum);
}

// Turns the output's pixels into the 0x00RRGGBB words of a bitmap.
class CPixelColors {
public:
    // Keeps a reference, so the pixels have to outlive this object. Up to 8 bits it builds a
    // colour list, above that it sets the masks.
    explicit CPixelColors(const CDibPixels& pixels) : m_Pixels(pixels)
    {
        const BITMAPINFOHEADER& header = pixels.GetHeader();
        const BYTE* after = pixels.info.data() + kDibHeaderSize;
        const std::size_t afterBytes = pixels.info.size() - kDibHeaderSize;
        if (pixels.bitCount <= 8) {
            // Table entries are stored blue first and are reordered here. The list is as long as
            // the stored table, which may be shorter than the depth allows.
            for (std::size_t i = 0; i + 4 <= afterBytes; i += 4)
                m_Table.push_back((DWORD{after[i + 2]} << 16) | (DWORD{after[i + 1]} << 8) |
                                  after[i]);
            return;
        }
        if (header.biCompression == BI_BITFIELDS && afterBytes >= kMaskBytes) {
            std::memcpy(m_Masks.data(), after, kMaskBytes);
            return;
        }
        // Defaults for pictures without masks of their own: 5-5-5 for 16 bits. Pixels of 24 bits
        // do not go through the masks, because Get reads their bytes directly.
        m_Masks = pixels.bitCount == 16 ? std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}
                                        : std::array<DWORD, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    }

    DWORD Get(const BYTE* row, std::size_t column) const
    {
        switch (m_Pixels.bitCount) {
        case 1:
        case 4:
        case 8: {
            const std::size_t bit = column * static_cast<std::size_t>(m_Pixels.bitCount);
            // Counts from the top of the byte: for 4 bits, column 3 starts at bit 12, so the shift
            // is 8 - 4 - 4 = 0 and the low half of byte 1 is taken.
            const unsigned shift =
                8 - static_cast<unsigned>(m_Pixels.bitCount) - static_cast<unsigned>(bit % 8);
            const unsigned index = (row[bit / 8] >> shift) & ((1u << m_Pixels.bitCount) - 1);
            // An index beyond a shortened table is shown as black.
            return index < m_Table.size() ? m_Table[index] : 0;
        }
        case 16: return Masked(row[column * 2] | (DWORD{row[column * 2 + 1]} << 8));
        case 24:
            return (DWORD{row[column * 3 + 2]} << 16) | (DWORD{row[column * 3 + 1]} << 8) |
                   row[column * 3];
        default: {
            DWORD value = 0;
            // Copied bytewise, since the row is a plain byte buffer and not an array of DWORD.
            std::memcpy(&value, row + column * 4, sizeof value);
            return Masked(value);
        }
        }
    }

private:
    DWORD Masked(DWORD value) const
    {
        return (DWORD{Channel(value, m_Masks[0])} << 16) |
               (DWORD{Channel(value, m_Masks[1])} << 8) | Channel(value, m_Masks[2]);
    }

    const CDibPixels& m_Pixels;
    std::vector<DWORD> m_Table;
    std::array<DWORD, 3> m_Masks{};
};

// A 32-bit bottom-up DIB section of the size; its pixels at *bits.
HBITMAP CreateSection(CDC* dc, LONG width, LONG height, DWORD** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = kDibHeaderSize;
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up, so its rows run in the same order as those of
    // CDibPixels.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    const HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels);
    *bits = static_cast<DWORD*>(pixels);
    // A bitmap without reachable pixels is of no use to the callers, so it is deleted and counts
    // as a failure.
    if (section && !pixels) {
        DeleteObject(section);
        return 0;
    }
    return section;
}

// Writes the covered pixels of the output into a section of its size (rows bottom first).
void PaintCovered(const CDibPixels& pixels, DWORD* section)
{
    // Such pictures have no covered pixels. Leaving here also keeps them away from
    // CPixelColors::Get, whose default case assumes four bytes per pixel.
    if (!IsCopiedBitCount(pixels.bitCount))
        return;
    const CPixelColors colors(pixels);
    const auto width = static_cast<std::size_t>(pixels.width);
    for (LONG row = 0; row < pixels.height; ++row) {
        const BYTE* source = pixels.GetRow(row);
        // Rows of 32-bit pixels need no padding, so the width is also the distance between rows.
        DWORD* target = section + static_cast<std::size_t>(row) * width;
        for (std::size_t column = 0; column < width; ++column) {
            if (pixels.covered[static_cast<std::size_t>(row) * width + column])
                target[column] = colors.Get(source, column);
        }
    }
}

// The device's pixels at (left, top) behind the section; FALSE when the device keeps none.
bool CopyDeviceBackground(CDC* dc, HBITMAP section, LONG width, LONG height, int left, int top)
{
    if (!dc)
        return false;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return false;
    CBitmap* previous = memory.SelectObject(CBitmap::FromHandle(section));
    const BOOL copied = memory.BitBlt(0, 0, width, height, dc, left, top, SRCCOPY);
    // The section has to be out of the memory context before that is deleted and before the caller
    // uses the bitmap.
    memory.SelectObject(previous);
    memory.DeleteDC();
    return copied != 0;
}

// Locks the block for a transform and reads its source.
class CLockedSource {
public:
    // Get stays empty when the block cannot be locked or its contents fail the checks, so callers
    // test it before use.
    explicit CLockedSource(HGLOBAL dib) : m_Lock(dib)
    {
        if (m_Lock.Get())
            m_Source = ReadSource(m_Lock.Get(), GlobalSize(dib));
    }
    const std::optional<CDibSource>& Get() const { return m_Source; }

private:
    // Held as long as the object lives. The source's pointers lead into this block, so the object
    // has to stay in scope until the last pixel is copied.
    CGlobalLock m_Lock;
    std::optional<CDibSource> m_Source;
};

// A section in the output's own format: its bit count, compression, masks and colour table,
// so indexed pixels stay indexes. 0 when the layer cannot hold that format.
HBITMAP CreateSectionLike(CDC* dc, const CDibPixels& pixels, BYTE** bits)
{
    *bits = nullptr;
    if (!IsCopiedBitCount(pixels.bitCount))
        return 0;
    // A copy, because the header size is changed below and the output is constant.
    std::vector<BYTE> info = pixels.info;
    // The table follows the 40-byte header in the output, whatever header the source had.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = kDibHeaderSize;
    void* section = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                            DIB_RGB_COLORS, &section);
    // Same rule as in CreateSection: without pixel memory the bitmap is deleted, and `bits` stays
    // null.
    if (bitmap && !section) {
        DeleteObject(bitmap);
        return 0;
    }
    *bits = static_cast<BYTE*>(section);
    return bitmap;
}

// Copies the covered pixels of the output into a section of its format (rows bottom first).
void CopyCovered(const CDibPixels& pixels, BYTE* section)
{
    const auto width = static_cast<std::size_t>(pixels.width);
    for (LONG row = 0; row < pixels.height; ++row) {
        const BYTE* source = pixels.GetRow(row);
        // The section has the output's width and depth and DIB rows are aligned to 4 bytes, so
        // both share one pitch.
        BYTE* target = section + static_cast<std::size_t>(row) * pixels.pitch;
        for (std::size_t column = 0; column < width; ++column) {
            // Goes pixel by pixel because at 1 and 4 bits a single byte can hold both picture and
            // background.
            if (pixels.covered[static_cast<std::size_t>(row) * width + column])
                CopyPixel(pixels.bitCount, source, column, target, column);
        }
    }
}

// Fills the section with white through a memory device context compatible with the screen.
void FillWhite(HBITMAP section, LONG width, LONG height)
{
    // Drawing through a device context leaves it to GDI to express white in the section's own
    // format. If no context can be made, the section stays as it was created.
    CDC memory;
    if (!memory.CreateCompatibleDC(nullptr))
        return;
    CBitmap* previous = memory.SelectObject(CBitmap::FromHandle(section));
    memory.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    memory.SelectObject(previous);
    memory.DeleteDC();
}

} // namespace

// A negative sx mirrors the columns and a negative sy the rows. Zero counts as not flipped.
DibMirror MirrorOfFlips(int sx, int sy)
{
    if (sx < 0)
        return sy < 0 ? DibMirror::Both : DibMirror::Columns;
    return sy < 0 ? DibMirror::Rows : DibMirror::None;
}

std::optional<CDibPixels> ScaleDibPixels(HGLOBAL dib, SIZE size, DibMirror mirror)
{
    // Has to stay alive through the loop below, which reads straight from the locked block.
    const CLockedSource locked(dib);
    if (!locked.Get())
        return std::nullopt;
    const CDibSource& source = *locked.Get();
    // Zero and negative sizes are refused by MakeOutput, so a flip has to be asked for through
    // `mirror`.
    std::optional<CDibPixels> out = MakeOutput(source, size.cx, size.cy);
    if (!out)
        return std::nullopt;
    const bool anyMirror = mirror != DibMirror::None;
    // Columns and rows are independent in a scale, so each map is computed once instead of for
    // every pixel.
    const std::vector<LONG> columns =
        ScaleAxis(source.width, out->width, anyMirror, MirrorsColumns(mirror));
    const std::vector<LONG> rows =
        ScaleAxis(source.height, out->height, anyMirror, MirrorsRows(mirror));
    for (LONG y = 0; y < out->height; ++y) {
        for (LONG x = 0; x < out->width; ++x)
            CopyToOutput(source, columns[static_cast<std::size_t>(x)],
                         rows[static_cast<std::size_t>(y)], *out, x, y);
    }
    return out;
}

// Turns the point about the origin. The half added before the truncation makes 3.6 end up as 4.
POINT* RotatePoint(POINT* out, const CDPoint* p, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out->x = TruncateToInt(c * p->x - s * p->y + 0.5);
    out->y = TruncateToInt(s * p->x + c * p->y + 0.5);
    return out;
}

// On entry `size` is the picture's size before the turn, on success the size of the box around the
// turned picture. On failure it is left alone.
std::optional<CDibPixels> RotateDibPixels(HGLOBAL dib, float angle, CDPoint& size, DibMirror mirror)
{
    const double w = size.x;
    const double h = size.y;
    // Written as !(w > 0.0) so that a NaN is refused as well, since every comparison with it is
    // false. Infinity fails the upper limit.
    if (!std::isfinite(angle) || !(w > 0.0) || !(h > 0.0) || w > kMaxTargetSide ||
        h > kMaxTargetSide)
        return std::nullopt;
    const CLockedSource locked(dib);
    if (!locked.Get())
        return std::nullopt;
    const CDibSource& source = *locked.Get();

    const std::array<CDPoint, 4> corners{CDPoint(0, 0), CDPoint(0, h), CDPoint(w, h),
                                         CDPoint(w, 0)};
    // Starting at 0 loses nothing, because the corner at the origin stays there in any turn and
    // the box contains it.
    LONG minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const CDPoint& corner : corners) {
        POINT turned{};
        RotatePoint(&turned, &corner, angle);
        minX = std::min(minX, turned.x);
        maxX = std::max(maxX, turned.x);
        minY = std::min(minY, turned.y);
        maxY = std::max(maxY, turned.y);
    }
    // The differences are formed in 64 bits. A box without width or height is refused by
    // MakeOutput.
    std::optional<CDibPixels> out =
        MakeOutput(source, std::int64_t{maxX} - minX, std::int64_t{maxY} - minY);
    if (!out)
        return std::nullopt;

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Sine and cosine with 8 fraction bits: 45 degrees gives 0.7071 * 256, cut to 181.
    const auto cf = static_cast<std::int64_t>(TruncateToInt(c * 256.0));
    const auto sf = static_cast<std::int64_t>(TruncateToInt(s * 256.0));
    // Source pixels per target pixel, times 256: a 100-pixel source shown 50 wide gives 512. The
    // cap of 2e9 keeps the value within an int when the target side is tiny.
    const std::int64_t xk = std::min<std::int64_t>(
        TruncateToInt(std::min(source.width * 256.0 / w + 0.5, 2e9)), kMaxFactor);
    const std::int64_t yk = std::min<std::int64_t>(
        TruncateToInt(std::min(source.height * 256.0 / h + 0.5, 2e9)), kMaxFactor);
    const bool mirrorColumns = MirrorsColumns(mirror);
    const bool mirrorRows = MirrorsRows(mirror);
    // Walks the output and turns each position back into the source. Going from source to output
    // instead would leave holes between the turned pixels.
    for (LONG y = minY; y < maxY; ++y) {
        // The parts that depend on y alone are computed once for the row.
        const auto ty = static_cast<std::int64_t>(TruncateToInt(static_cast<float>(y) * s));
        const auto tc = static_cast<std::int64_t>(TruncateToInt(static_cast<float>(y) * c));
        for (LONG x = minX; x < maxX; ++x) {
            // Undoes the turn first and then scales. At angle 0 with a factor of 512, x = 10 gives
            // (10 * 256) >> 8 = 10 and then (10 * 512) >> 8 = 20. The shifts round down, so a
            // position just left of the source becomes -1 and not 0.
            const std::int64_t u = ((((x * cf) >> 8) + ty) * xk) >> 8;
            const std::int64_t v = ((tc - ((x * sf) >> 8)) * yk) >> 8;
            // Positions outside the picture stay uncovered, and the background shows there later.
            if (u < 0 || u >= source.width || v < 0 || v >= source.height)
                continue;
            // Mirrored after the range check, so the result is in range too.
            const auto sc = static_cast<LONG>(mirrorColumns ? source.width - 1 - u : u);
            const auto sr = static_cast<LONG>(mirrorRows ? source.height - 1 - v : v);
            // Subtracting the minimum moves the box, which may begin at negative positions, to
            // start at 0.
            CopyToOutput(source, sc, sr, *out, x - minX, y - minY);
        }
    }
    size = CDPoint(out->width, out->height);
    return out;
}

// Returns a bitmap the caller has to delete, or 0.
HBITMAP ScaleDib(CDC* dc, HGLOBAL dib, const SIZE* size, DibMirror mirror)
{
    if (!size)
        return 0;
    const std::optional<CDibPixels> pixels = ScaleDibPixels(dib, *size, mirror);
    if (!pixels)
        return 0;
    BYTE* own = nullptr;
    if (const HBITMAP section = CreateSectionLike(dc, *pixels, &own)) {
        // A scale covers every pixel, so the rows are copied whole and no background is needed.
        // This relies on the section having the same pitch.
        std::memcpy(own, pixels->bits.data(), pixels->bits.size());
        return section;
    }
    // A depth the sections do not hold (2 bits, say): the size without a picture.
    DWORD* bits = nullptr;
    const HBITMAP section = CreateSection(dc, pixels->width, pixels->height, &bits);
    if (!section)
        return 0;
    // Also reached when a section of a copied depth could not be created, and then the pixels are
    // converted to 32-bit colours here.
    PaintCovered(*pixels, bits);
    return section;
}

// Like ScaleDib, but the corners around the turned picture are filled with the device's pixels at
// (left, top) or with white. `size` is updated only when a bitmap is returned.
HBITMAP RotateDib(CDC* dc, HGLOBAL dib, float angle, CDPoint* size, int left, int top,
                  BOOL fromDevice, DibMirror mirror)
{
    if (!size)
        return 0;
    // The turn works on a copy, because creating the section can still fail after it has
    // succeeded.
    CDPoint turnedSize = *size;
    const std::optional<CDibPixels> pixels = RotateDibPixels(dib, angle, turnedSize, mirror);
    if (!pixels)
        return 0;
    BYTE* own = nullptr;
    if (const HBITMAP section = CreateSectionLike(dc, *pixels, &own)) {
        // White is the fallback as well, for when the device's pixels cannot be copied.
        if (!fromDevice ||
            !CopyDeviceBackground(dc, section, pixels->width, pixels->height, left, top))
            FillWhite(section, pixels->width, pixels->height);
        // What the device contexts drew reaches the bytes before the picture goes over it.
        GdiFlush();
        // Writes only the covered pixels and has to come last, or the background would hide the
        // picture.
        CopyCovered(*pixels, own);
        *size = turnedSize;
        return section;
    }
    DWORD* bits = nullptr;
    const HBITMAP section = CreateSection(dc, pixels->width, pixels->height, &bits);
    if (!section)
        return 0;
    // White goes in first, so it remains if the device copy below fails. The number of cover flags
    // equals the number of pixels in the section.
    std::fill_n(bits, pixels->covered.size(), kWhitePixel);
    if (fromDevice)
        CopyDeviceBackground(dc, section, pixels->width, pixels->height, left, top);
    PaintCovered(*pixels, bits);
    *size = turnedSize;
    return section;
}
