/*
 * Translates between device-independent bitmap memory and bitmap objects whose working pixels are
 * DWORDs of the form 0x00RRGGBB. ReadLayout checks a caller's header and turns it into a
 * CDibLayout, from which StoreScans decodes rows into a bitmap; GetDIBits goes the other way
 * through WriteRow. A DIB section in a format other than the working one keeps a second copy of
 * its picture in CDibSectionBits. The sync functions must run before the working pixels of such a
 * section are read or drawn on, and GdiFlush writes back the drawing still pending in the shared
 * set of drawn sections.
 */
#include "platform/gdi/dib.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/palette.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr DWORD kWhitePixel = 0x00FFFFFF;
// The smallest header accepted, and also the fixed offset at which masks are read and written.
constexpr DWORD kHeaderSize = 40;
// The channels of a 16-bit DIB that brings no masks: five bits each, with the top bit unused.
constexpr std::array<DWORD, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
// The same arrangement as a working pixel, so 32-bit data with these masks needs no conversion.
constexpr std::array<DWORD, 3> kMasks888{0xFF0000, 0x00FF00, 0x0000FF};

// How the rows of a DIB are laid out and coloured.
struct CDibLayout {
    LONG width = 0;
    LONG height = 0; // rows, whatever their order
    bool topDown = false;
    WORD bitCount = 0;
    // Bytes from one row to the next, padding included.
    std::size_t stride = 0;
    std::array<DWORD, 3> masks{}; // red, green, blue, for 16 and 32 bits
    // May hold fewer than 2^bitCount entries when the header names a smaller count; ReadPixel
    // gives black for an index past the end.
    std::vector<DWORD> colors;    // pixels 0x00RRGGBB of the colour table, below 16 bits
};

bool IsSupportedBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

std::size_t StrideOf(LONG width, int bitCount)
{
    // Rounds the row up to whole 32-bit units. Five pixels of 24 bits are 120 bits: (120 + 31) /
    // 32 = 4 units, so 16 bytes, of which the last is padding.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

DWORD PixelOf(BYTE red, BYTE green, BYTE blue)
{
    return (DWORD{red} << 16) | (DWORD{green} << 8) | blue;
}

// The byte after the header where masks or the colour table begin.
const BYTE* AfterHeader(const BITMAPINFO* info)
{
    // Steps over 40 bytes whatever biSize says, which suits masks; ReadLayout finds the colour
    // table through biSize instead.
    return reinterpret_cast<const BYTE*>(info) + kHeaderSize;
}

// Returns nothing for a header it can't handle. The palette matters only with DIB_PAL_COLORS and
// may be null, in which case each table entry comes out black.
std::optional<CDibLayout> ReadLayout(const BITMAPINFO* info, UINT usage,
                                     const CPaletteObject* palette)
{
    if (!info)
        return std::nullopt;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // INT_MIN is refused because its negation does not fit in a LONG, and the height is negated
    // below when rows run top down.
    if (header.biSize < kHeaderSize || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT_MIN || header.biPlanes != 1 ||
        !IsSupportedBitCount(header.biBitCount))
        return std::nullopt;
    const bool bitfields = header.biCompression == BI_BITFIELDS;
    if (header.biCompression != BI_RGB &&
        !(bitfields && (header.biBitCount == 16 || header.biBitCount == 32)))
        return std::nullopt;
    CDibLayout layout;
    layout.width = header.biWidth;
    layout.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    layout.topDown = header.biHeight < 0;
    layout.bitCount = header.biBitCount;
    // Dividing the limit avoids a product of width and height that could overflow; the height is
    // at least 1 by now.
    if (layout.width > kMaxBitmapPixels / layout.height)
        return std::nullopt;
    layout.stride = StrideOf(layout.width, layout.bitCount);

    // Masks follow a 40-byte header; larger headers hold them at the same place.
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + header.biSize;
    if (bitfields) {
        std::memcpy(layout.masks.data(), AfterHeader(info), sizeof layout.masks);
        if (header.biSize == kHeaderSize)
            table += sizeof layout.masks;
    } else if (layout.bitCount == 16) {
        layout.masks = {0x7C00, 0x03E0, 0x001F};
    } else {
        layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    if (layout.bitCount > 8)
        return layout;

    const DWORD maxColors = DWORD{1} << layout.bitCount;
    // A count of 0 means a full table, and larger counts are cut to it. At 4 bits, 0 gives 16
    // colours, 10 gives 10 and 300 gives 16.
    const DWORD count = header.biClrUsed != 0 ? std::min(header.biClrUsed, maxColors) : maxColors;
    for (DWORD i = 0; i < count; ++i) {
        // Here the table holds 16-bit palette indices rather than colours, so its entries are two
        // bytes apart instead of four. An index past the palette yields black.
        if (usage == DIB_PAL_COLORS) {
            WORD index = 0;
            std::memcpy(&index, table + i * sizeof(WORD), sizeof index);
            const bool known = palette && index < palette->entries.size();
            const PALETTEENTRY entry = known ? palette->entries[index] : PALETTEENTRY{};
            layout.colors.push_back(PixelOf(entry.peRed, entry.peGreen, entry.peBlue));
        } else {
            RGBQUAD quad;
            // Copied out bytewise because biSize sets where the table starts, and that need not be
            // an aligned address.
            std::memcpy(&quad, table + i * sizeof(RGBQUAD), sizeof quad);
            layout.colors.push_back(PixelOf(quad.rgbRed, quad.rgbGreen, quad.rgbBlue));
        }
    }
    return layout;
}

// One colour channel of a masked value, scaled to 8 bits.
BYTE Channel(DWORD value, DWORD mask)
{
    // A channel without bits reads as 0. The test must come first: countr_zero of 0 is 32, and
    // shifting a DWORD that far is undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const DWORD channel = (value & mask) >> shift;
    // Wider channels keep their top eight bits: 1023 in a 10-bit channel becomes 1023 >> 2 = 255.
    if (bits >= 8)
        return static_cast<BYTE>(channel >> (bits - 8));
    // Narrower channels are stretched with rounding so that the largest value reaches 255. In 5
    // bits, 31 gives 255 and 16 gives (16 * 255 + 15) / 31 = 132.
    const DWORD maximum = (DWORD{1} << bits) - 1;
    return static_cast<BYTE>((channel * 255 + maximum / 2) / maximum);
}

// Decodes pixel x of one row into 0x00RRGGBB. The row pointer must already be at the start of the
// scan, and x must lie within the layout's width.
DWORD ReadPixel(const CDibLayout& layout, const BYTE* row, LONG x)
{
    const auto index = static_cast<std::size_t>(x);
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 starts at
        // bit 12, so byte 1 with shift 0, the low half; pixel 2 has shift 4, the high half.
        const std::size_t bit = index * layout.bitCount;
        const unsigned shift = 8 - layout.bitCount - static_cast<unsigned>(bit % 8);
        const unsigned value = (row[bit / 8] >> shift) & ((1u << layout.bitCount) - 1);
        return value < layout.colors.size() ? layout.colors[value] : 0;
    }
    case 16: {
        // Put together low byte first, so the row needs no 16-bit alignment.
        const DWORD value = row[index * 2] | (DWORD{row[index * 2 + 1]} << 8);
        return PixelOf(Channel(value, layout.masks[0]), Channel(value, layout.masks[1]),
                       Channel(value, layout.masks[2]));
    }
    // Stored as blue, green, red, so red is the third byte.
    case 24: return PixelOf(row[index * 3 + 2], row[index * 3 + 1], row[index * 3]);
    // Reached for 32 bits, the one remaining depth that ReadLayout lets through.
    default: {
        DWORD value = 0;
        std::memcpy(&value, row + index * 4, sizeof value);
        return PixelOf(Channel(value, layout.masks[0]), Channel(value, layout.masks[1]),
                       Channel(value, layout.masks[2]));
    }
    }
}

// A colour on a monochrome bitmap: white when it is at least half bright.
DWORD ToMonoPixel(DWORD pixel)
{
    // The threshold is on the plain sum of the channels, at most 765. Grey 128 sums to 384 and
    // turns white, grey 127 sums to 381 and turns black, and so does pure red with 255.
    const unsigned sum = ((pixel >> 16) & 0xFFu) + ((pixel >> 8) & 0xFFu) + (pixel & 0xFFu);
    return sum >= 384 ? kWhitePixel : 0;
}

// Scan line `scan` of a DIB (counted in its row order) is the bitmap row from the top.
LONG RowOfScan(const CDibLayout& layout, LONG scan)
{
    // In a bottom-up DIB of height 4, scan 0 is row 3 and scan 3 is row 0. The mapping is its own
    // inverse, which CopySectionScans relies on.
    return layout.topDown ? scan : layout.height - 1 - scan;
}

// Copies the DIB's scans [start, start + lines) into the bitmap's matching rows.
int StoreScans(CBitmapObject& bitmap, const CDibLayout& layout, const BYTE* bits, UINT start,
               UINT lines)
{
    // Compared unsigned before the casts to LONG below, so a huge start cannot turn negative.
    if (start >= static_cast<UINT>(layout.height))
        return 0;
    // Cuts the request to the scans that exist, in 64 bits so that a very large UINT count keeps
    // its value. Height 10, start 8 and 5 lines leave 2.
    const auto count =
        static_cast<LONG>(std::min<std::int64_t>(lines, layout.height - static_cast<LONG>(start)));
    // A wider DIB loses its right side; a narrower one leaves the bitmap's remaining columns as
    // they were.
    const LONG width = std::min(layout.width, bitmap.width);
    int written = 0;
    for (LONG k = 0; k < count; ++k) {
        const LONG row = RowOfScan(layout, static_cast<LONG>(start) + k);
        // Happens when the DIB is taller than the bitmap. With 10 bottom-up scans on a bitmap of 4
        // rows, scans 0 to 5 map to rows 9 to 4 and are skipped uncounted, while scans 6 to 9 fill
        // rows 3 to 0.
        if (row < 0 || row >= bitmap.height)
            continue;
        // The buffer begins at scan start, not at scan 0, so the offset counts from k.
        const BYTE* source = bits + static_cast<std::size_t>(k) * layout.stride;
        DWORD* target = bitmap.Row(row);
        for (LONG x = 0; x < width; ++x) {
            const DWORD pixel = ReadPixel(layout, source, x);
            target[x] = bitmap.IsMono() ? ToMonoPixel(pixel) : pixel;
        }
        ++written;
    }
    return written;
}

const CPaletteObject* PaletteOf(const CDC* dc)
{
    // Without a DC, or with one that has no palette selected, the stock default palette stands in.
    if (!dc)
        return FindPaletteObject(GetStockObject(DEFAULT_PALETTE));
    const CPalette* palette = dc->GetCurrentPalette();
    return FindPaletteObject(palette ? palette->m_hObject : GetStockObject(DEFAULT_PALETTE));
}

// The colours GetDIBits writes for a bit count below 16.
std::vector<DWORD> TableFor(const CDC* dc, int bitCount)
{
    const std::size_t size = std::size_t{1} << bitCount;
    const CPaletteObject* palette = PaletteOf(dc);
    std::vector<DWORD> colors;
    // A palette of the program's own supplies the first 2^bitCount colours, filled up with black
    // if it is shorter. A stock palette gives way to the fixed default tables.
    if (palette && !palette->stock) {
        for (std::size_t i = 0; i < size; ++i) {
            const PALETTEENTRY entry =
                i < palette->entries.size() ? palette->entries[i] : PALETTEENTRY{};
            colors.push_back(PixelOf(entry.peRed, entry.peGreen, entry.peBlue));
        }
        return colors;
    }
    for (const RGBQUAD& quad : GetDefaultDibColors(bitCount))
        colors.push_back(PixelOf(quad.rgbRed, quad.rgbGreen, quad.rgbBlue));
    return colors;
}

// Maps pixels to the nearest entry of a colour table, remembering the answers.
class CNearestColor {
public:
    // Keeps a reference, so the vector must outlive this object, and it must not change once Find
    // has been called because cached indices would go stale.
    explicit CNearestColor(const std::vector<DWORD>& colors) : m_Colors(colors) {}

    // Picks the entry with the smallest sum of squared channel differences. Grey 0x808080 is 3 *
    // 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387 from white, so white wins. An empty
    // table gives 0.
    unsigned Find(DWORD pixel)
    {
        const auto found = m_Cache.find(pixel);
        if (found != m_Cache.end())
            return found->second;
        unsigned best = 0;
        // Negative means that no entry has been measured yet.
        std::int64_t bestDistance = -1;
        for (std::size_t i = 0; i < m_Colors.size(); ++i) {
            std::int64_t distance = 0;
            for (const int shift : {16, 8, 0}) {
                const std::int64_t d = std::int64_t{(pixel >> shift) & 0xFF} -
                                       std::int64_t{(m_Colors[i] >> shift) & 0xFF};
                distance += d * d;
            }
            // The strict comparison lets the lowest index win among equal colours.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<unsigned>(i);
            }
        }
        m_Cache.emplace(pixel, best);
        return best;
    }

private:
    const std::vector<DWORD>& m_Colors;
    std::unordered_map<DWORD, unsigned> m_Cache;
};

// An 8-bit colour channel as the bits of a mask: cut to the mask's width, or scaled up to it.
DWORD EncodeChannel(DWORD value, DWORD mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Drops the low bits without rounding: 200 in the mask 0x7C00 is 200 >> 3 = 25, placed as
    // 0x6400.
    if (bits <= 8)
        return (value >> (8 - bits)) << shift;
    // Worked out in 64 bits because a mask can have up to 32 bits. For 10 bits, 255 becomes 1023
    // and 128 becomes (128 * 1023 + 127) / 255 = 514.
    const std::uint64_t maximum = (std::uint64_t{1} << bits) - 1;
    return static_cast<DWORD>((value * maximum + 127) / 255) << shift;
}

DWORD EncodePixel(DWORD pixel, const std::array<DWORD, 3>& masks)
{
    return EncodeChannel((pixel >> 16) & 0xFF, masks[0]) |
           EncodeChannel((pixel >> 8) & 0xFF, masks[1]) | EncodeChannel(pixel & 0xFF, masks[2]);
}

// Encodes one row of working pixels for GetDIBits. The table behind nearest is consulted at 8 bits
// and below, the masks at 16 and 32.
void WriteRow(const DWORD* pixels, LONG width, bool mono, int bitCount,
              const std::array<DWORD, 3>& masks, CNearestColor& nearest, BYTE* out,
              std::size_t stride)
{
    // Clearing the row zeroes the padding, and the depths below 16 need it because they OR their
    // pixels into the bytes.
    std::memset(out, 0, stride);
    if (bitCount == 24) {
        // The commonest depth asked of pictures: bytes blue, green, red.
        for (LONG x = 0; x < width; ++x, out += 3) {
            const DWORD pixel = pixels[x];
            out[0] = static_cast<BYTE>(pixel & 0xFF);
            out[1] = static_cast<BYTE>((pixel >> 8) & 0xFF);
            out[2] = static_cast<BYTE>((pixel >> 16) & 0xFF);
        }
        return;
    }
    for (LONG x = 0; x < width; ++x) {
        // Drops the top byte, so that equal colours share one cache entry and the fourth byte
        // cannot reach a 32-bit result.
        const DWORD pixel = pixels[x] & 0x00FFFFFF;
        const auto i = static_cast<std::size_t>(x);
        switch (bitCount) {
        case 1:
        case 4:
        case 8: {
            // Monochrome pixels go straight to their bit, 1 for anything but black, without a
            // table search.
            const unsigned value =
                mono && bitCount == 1 ? (pixel != 0 ? 1u : 0u) : nearest.Find(pixel);
            const std::size_t bit = i * static_cast<std::size_t>(bitCount);
            const unsigned shift =
                8 - static_cast<unsigned>(bitCount) - static_cast<unsigned>(bit % 8);
            out[bit / 8] = static_cast<BYTE>(out[bit / 8] | (value << shift));
            break;
        }
        case 16: {
            const auto value = static_cast<WORD>(EncodePixel(pixel, masks));
            out[i * 2] = static_cast<BYTE>(value & 0xFF);
            out[i * 2 + 1] = static_cast<BYTE>(value >> 8);
            break;
        }
        case 24:
            out[i * 3] = static_cast<BYTE>(pixel & 0xFF);
            out[i * 3 + 1] = static_cast<BYTE>((pixel >> 8) & 0xFF);
            out[i * 3 + 2] = static_cast<BYTE>((pixel >> 16) & 0xFF);
            break;
        default: {
            // With these masks the working pixel is already the value to store.
            const DWORD value = masks == kMasks888 ? pixel : EncodePixel(pixel, masks);
            std::memcpy(out + i * 4, &value, sizeof value);
            break;
        }
        }
    }
}

} // namespace

// ---- DIB sections in their own formats

/// A DIB section as made. A converted section keeps its bytes apart from the working pixels:
/// `drawn` says the working pixels hold drawing the bytes have not got yet; otherwise the bytes
/// are newer whenever they differ from `lastSynced`, the bytes the working pixels last matched.
/// `pulled` holds the working pixels as they were then, so that only drawn pixels are written
/// back and the others keep their bytes exactly (duplicate colours, unused bits).
struct CDibSectionBits {
    CDibLayout layout;
    BITMAPINFOHEADER header;
    // The program writes here directly through the pointer CreateDIBSection hands out, so the
    // vector must not be resized afterwards. It stays empty for a section that is not converted.
    std::vector<BYTE> bytes;
    std::vector<BYTE> lastSynced;
    // Rows run from the top as in the bitmap, unlike the bytes, which follow the layout's row
    // order.
    std::vector<DWORD> pulled;
    bool drawn = false;
    // A plain back pointer, through which GdiFlush reaches the working pixels; the bitmap holds
    // the section, not the reverse.
    CBitmapObject* owner = nullptr;

    CDibSectionBits() = default;
    // Copying is ruled out because the set of drawn sections identifies a section by its address.
    CDibSectionBits(const CDibSectionBits&) = delete;
    CDibSectionBits& operator=(const CDibSectionBits&) = delete;
    ~CDibSectionBits();
};

namespace {

// The converted sections holding drawing their bytes have not got, for GdiFlush. Never
// destroyed, so that sections dying during exit still find it.
std::unordered_set<CDibSectionBits*>& DrawnSections()
{
    static auto* const s_Drawn = new std::unordered_set<CDibSectionBits*>;
    return *s_Drawn;
}

// Shifts the run down to bit 0 and adds 1, which carries through a solid run. 0x07E0 becomes 0x3F,
// and 0x3F & 0x40 is 0; 0x0A00 becomes 5, and 5 & 6 is 4, so it fails. The mask must not be 0,
// since the shift would then be 32.
bool IsContiguous(DWORD mask)
{
    const DWORD low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

// The header checks a section adds to those of ReadLayout: a header size the layer knows, a
// colour count the bit count holds, and masks that are each one run of bits within the pixel,
// without overlap.
bool IsSectionHeader(const BITMAPINFO* info, UINT usage)
{
    constexpr DWORD kLargestHeader = 124;
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return false;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < kHeaderSize || header.biSize > kLargestHeader)
        return false;
    const int bitCount = header.biBitCount;
    // Stricter than ReadLayout, which cuts the count down: 17 colours at 4 bits are refused here.
    if (bitCount >= 1 && bitCount <= 8 && header.biClrUsed > (DWORD{1} << bitCount))
        return false;
    if (header.biCompression != BI_BITFIELDS)
        return true;
    std::array<DWORD, 3> masks{};
    std::memcpy(masks.data(), AfterHeader(info), sizeof masks);
    // At 16 bits a mask may not reach above the low word, where a pixel has no bits.
    const DWORD limit = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    DWORD seen = 0;
    for (const DWORD mask : masks) {
        // The zero test stands ahead of IsContiguous, which cannot take 0. The masks 0xF800,
        // 0x07E0, 0x001F pass; with 0x0FE0 as the second, bit 0x0800 is already in seen and the
        // header is refused.
        if (mask == 0 || (mask & ~limit) != 0 || (mask & seen) != 0 || !IsContiguous(mask))
            return false;
        seen |= mask;
    }
    return true;
}

// Writes one pixel into a DIB row: the nearest colour of the table up to 8 bits, the channels
// cut to the masks above (other bits 0).
void StorePixel(const CDibLayout& layout, BYTE* row, std::size_t x, DWORD pixel,
                CNearestColor& nearest)
{
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
        const std::size_t bit = x * layout.bitCount;
        const unsigned shift = 8 - layout.bitCount - static_cast<unsigned>(bit % 8);
        // Clears just this pixel's bits before setting them, so its neighbours in the byte
        // survive. At 4 bits, pixel 0 has shift 4 and mask 0xF0. Unlike WriteRow, this works on a
        // row that already holds a picture.
        const unsigned mask = ((1u << layout.bitCount) - 1) << shift;
        row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | (nearest.Find(pixel) << shift));
        break;
    }
    case 24:
        row[x * 3] = static_cast<BYTE>(pixel & 0xFF);
        row[x * 3 + 1] = static_cast<BYTE>((pixel >> 8) & 0xFF);
        row[x * 3 + 2] = static_cast<BYTE>((pixel >> 16) & 0xFF);
        break;
    // For 16 and 32 bits, lowest byte first: the value 0xF800 is stored as 0x00, 0xF8.
    default: {
        const DWORD value = EncodePixel(pixel, layout.masks);
        const std::size_t size = layout.bitCount / 8;
        for (std::size_t i = 0; i < size; ++i)
            row[x * size + i] = static_cast<BYTE>(value >> (8 * i));
        break;
    }
    }
}

// The section's bytes into the working pixels.
void PullSection(CBitmapObject& bitmap, CDibSectionBits& section)
{
    StoreScans(bitmap, section.layout, section.bytes.data(), 0,
               static_cast<UINT>(section.layout.height));
    // Both snapshots are taken after the decode, so they describe one moment. CreateDIBSection
    // reserves their room beforehand, which keeps these copies from having to allocate.
    section.lastSynced = section.bytes;
    section.pulled.assign(bitmap.storage.begin(), bitmap.storage.end());
}

// The pixels drawn since the last pull into the section's bytes, and the bytes back: the
// working pixels then hold the colours the bytes can show.
void PushSection(CBitmapObject& bitmap, CDibSectionBits& section)
{
    const CDibLayout& layout = section.layout;
    const auto width = static_cast<std::size_t>(layout.width);
    // One cache serves the whole push, so a colour drawn many times is searched for once.
    CNearestColor nearest(layout.colors);
    for (LONG scan = 0; scan < layout.height; ++scan) {
        const LONG row = RowOfScan(layout, scan);
        const DWORD* now = bitmap.Row(row);
        const DWORD* before = section.pulled.data() + static_cast<std::size_t>(row) * width;
        BYTE* out = section.bytes.data() + static_cast<std::size_t>(scan) * layout.stride;
        for (std::size_t x = 0; x < width; ++x) {
            // An unchanged pixel is not encoded at all, so a byte the program wrote in the
            // meantime stays and reaches the working pixels with the pull below.
            if (now[x] != before[x])
                StorePixel(layout, out, x, now[x] & 0x00FFFFFF, nearest);
        }
    }
    // Storing can lose precision, and this makes it visible. Red 200 in a 5-bit channel is stored
    // as 25 and reads back as (25 * 255 + 15) / 31 = 206.
    PullSection(bitmap, section);
}

// The section's own bytes for the scans [start, start + lines) of a DIB of the bitmap's size
// in the given row order; the scans written.
int CopySectionScans(const CDibSectionBits& section, bool topDown, UINT start, UINT lines,
                     BYTE* out)
{
    const CDibLayout& layout = section.layout;
    CDibLayout asked = layout;
    asked.topDown = topDown;
    int written = 0;
    // Counted in 64 bits so that start + lines cannot wrap around and end the loop early.
    for (std::uint64_t scan = start;
         scan < std::uint64_t{start} + lines && scan < static_cast<std::uint64_t>(layout.height);
         ++scan) {
        // Goes from the requested order to a bitmap row and on to the section's own scan. For a
        // bottom-up section of height 4 asked top down, scan 0 is row 0, which is its own scan 3.
        const LONG row = RowOfScan(asked, static_cast<LONG>(scan));
        const LONG own = RowOfScan(layout, row); // the same mapping takes rows back to scans
        std::memcpy(out + static_cast<std::size_t>(scan - start) * layout.stride,
                    section.bytes.data() + static_cast<std::size_t>(own) * layout.stride,
                    layout.stride);
        ++written;
    }
    return written;
}

} // namespace

CDibSectionBits::~CDibSectionBits()
{
    // Otherwise GdiFlush would later follow a pointer to a destroyed section. Erasing one that is
    // not in the set does nothing.
    DrawnSections().erase(this);
}

void SyncDibSectionForRead(const CBitmapObject& bitmap)
{
    // The working pixels of a converted section stand for its bytes: keeping them in step
    // changes no state the caller sees.
    auto& pixels = const_cast<CBitmapObject&>(bitmap);
    CDibSectionBits* section = pixels.section.get();
    // A section that is not converted has its working pixels as its bytes, so there is nothing to
    // bring into step.
    if (!section || !pixels.sectionConverted)
        return;
    // Pending drawing goes first, since pulling instead would overwrite it. The push ends with a
    // pull, so changed bytes are taken in on this path too.
    if (section->drawn) {
        PushSection(pixels, *section);
        section->drawn = false;
        DrawnSections().erase(section);
    } else if (section->bytes != section->lastSynced) {
        // Nothing announces a write through the program's pointer, so the comparison of the whole
        // buffer is what finds it.
        PullSection(pixels, *section);
    }
}

// Must be called before the drawing, not after: it fixes the state against which PushSection later
// tells drawn pixels from untouched ones.
void SyncDibSectionForWrite(CBitmapObject& bitmap)
{
    CDibSectionBits* section = bitmap.section.get();
    // With drawing already pending, a pull would wipe it out, and the section is in the set
    // already.
    if (!section || !bitmap.sectionConverted || section->drawn)
        return;
    // Takes in what the program wrote to the bytes, so that the drawing lands on top of it.
    if (section->bytes != section->lastSynced)
        PullSection(bitmap, *section);
    section->drawn = true;
    DrawnSections().insert(section);
}

// Brings the bytes of each section with pending drawing up to date, so that a program reading them
// through its pointer sees what was drawn. It succeeds even when nothing is pending.
BOOL GdiFlush()
{
    auto& drawn = DrawnSections();
    while (!drawn.empty()) {
        CDibSectionBits* section = *drawn.begin();
        // Leaves the set before the push, so each pass shortens it and the loop ends.
        drawn.erase(drawn.begin());
        section->drawn = false;
        if (section->owner)
            PushSection(*section->owner, *section);
    }
    return TRUE;
}

int GetDibSectionDescription(const CBitmapObject& bitmap, int byteCount, void* buffer)
{
    if (!bitmap.section)
        return 0;
    const CDibSectionBits& section = *bitmap.section;
    const CDibLayout& layout = section.layout;
    DIBSECTION description;
    description.dsBm.bmWidth = layout.width;
    description.dsBm.bmHeight = layout.height;
    description.dsBm.bmWidthBytes = static_cast<LONG>(layout.stride);
    description.dsBm.bmPlanes = 1;
    description.dsBm.bmBitsPixel = layout.bitCount;
    // The same address CreateDIBSection gave out: the separate bytes of a converted section,
    // otherwise the working pixels themselves.
    description.dsBm.bmBits = bitmap.sectionConverted
                                  ? const_cast<BYTE*>(section.bytes.data())
                                  : static_cast<void*>(const_cast<DWORD*>(bitmap.storage.data()));
    description.dsBmih = section.header;
    if (layout.bitCount > 8)
        std::copy(layout.masks.begin(), layout.masks.end(), description.dsBitfields);
    // A null buffer asks for the size needed, whatever byteCount says.
    if (!buffer)
        return static_cast<int>(sizeof description);
    if (byteCount <= 0)
        return 0;
    // A buffer with room for the full DIBSECTION gets it; a smaller one gets at most the leading
    // BITMAP, cut to byteCount if even that does not fit.
    const std::size_t size = static_cast<std::size_t>(byteCount) >= sizeof description
                                 ? sizeof description
                                 : std::min(static_cast<std::size_t>(byteCount), sizeof(BITMAP));
    std::memcpy(buffer, &description, size);
    return static_cast<int>(size);
}

std::vector<RGBQUAD> GetDefaultDibColors(int bitCount)
{
    // Takes red first but fills the structure in its stored order of blue, green, red.
    const auto quad = [](BYTE red, BYTE green, BYTE blue) { return RGBQUAD{blue, green, red, 0}; };
    std::vector<RGBQUAD> colors;
    if (bitCount == 1)
        return {quad(0, 0, 0), quad(255, 255, 255)};
    if (bitCount == 4) {
        return {quad(0, 0, 0),       quad(128, 0, 0),   quad(0, 128, 0),   quad(128, 128, 0),
                quad(0, 0, 128),     quad(128, 0, 128), quad(0, 128, 128), quad(192, 192, 192),
                quad(128, 128, 128), quad(255, 0, 0),   quad(0, 255, 0),   quad(255, 255, 0),
                quad(0, 0, 255),     quad(255, 0, 255), quad(0, 255, 255), quad(255, 255, 255)};
    }
    // Depths without a colour table get an empty list.
    if (bitCount != 8)
        return colors;
    // The 20 static colours take the first ten and last ten places, the colour cube and a grey
    // ramp the places between.
    const PALETTEENTRY* statics = GetDefaultPaletteEntries();
    // The parts add up to 256 entries: 10 static colours, 216 of the cube, 20 greys and 10 more
    // static colours.
    for (int i = 0; i < 10; ++i)
        colors.push_back(quad(statics[i].peRed, statics[i].peGreen, statics[i].peBlue));
    // Six levels per channel in steps of 51, from 0 to 255, with blue changing fastest. A cube
    // colour sits at index 10 + 36 * red + 6 * green + blue.
    for (int red = 0; red < 6; ++red) {
        for (int green = 0; green < 6; ++green) {
            for (int blue = 0; blue < 6; ++blue)
                colors.push_back(quad(static_cast<BYTE>(red * 51), static_cast<BYTE>(green * 51),
                                      static_cast<BYTE>(blue * 51)));
        }
    }
    for (int grey = 1; grey <= 20; ++grey) {
        // Runs from 12 to 242, leaving out black and white, which the cube already has.
        const auto level = static_cast<BYTE>(grey * 255 / 21);
        colors.push_back(quad(level, level, level));
    }
    for (int i = 10; i < 20; ++i)
        colors.push_back(quad(statics[i].peRed, statics[i].peGreen, statics[i].peBlue));
    return colors;
}

HBITMAP CreateBitmapFromDib(const BITMAPINFO* info, const void* bits, UINT usage, HPALETTE palette,
                            UINT start, UINT lines)
{
    const auto layout = ReadLayout(info, usage, FindPaletteObject(palette));
    if (!layout || !bits)
        return 0;
    // The bitmap gets 32 bits whatever the DIB's depth, so the colours are resolved here once and
    // the table is not needed afterwards.
    const HBITMAP handle = AddBitmapObject(layout->width, layout->height, 32);
    CBitmapObject* bitmap = FindBitmapObject(handle);
    if (!bitmap)
        return 0;
    StoreScans(*bitmap, *layout, static_cast<const BYTE*>(bits), start, lines);
    return handle;
}

HBITMAP CreateDIBSection(CDC* dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD /*offset*/)
{
    // Cleared before the checks, so that each failure below leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    // A section handle from the caller is not supported and fails the call; the offset that would
    // go with it is ignored.
    if (section || !IsSectionHeader(info, usage))
        return 0;
    const auto layout = ReadLayout(info, usage, PaletteOf(dc));
    if (!layout)
        return 0;
    // 32 bits in the working pixels' own format need no bytes of their own.
    const bool direct = layout->bitCount == 32 && layout->masks == kMasks888;
    const HBITMAP handle =
        AddBitmapObject(layout->width, layout->height, 32, true, direct && !layout->topDown);
    CBitmapObject* bitmap = FindBitmapObject(handle);
    if (!bitmap)
        return 0;
    std::shared_ptr<CDibSectionBits> own;
    // The large buffers are claimed here, before the section is attached. If memory runs out, the
    // bitmap just made is deleted again, so the caller is left with nothing to free.
    try {
        own = std::make_shared<CDibSectionBits>();
        if (!direct) {
            own->bytes.assign(layout->stride * static_cast<std::size_t>(layout->height), 0);
            own->lastSynced.reserve(own->bytes.size());
            own->pulled.reserve(bitmap->storage.size());
        }
    } catch (const std::bad_alloc&) {
        DeleteObject(handle);
        return 0;
    }
    own->layout = *layout;
    own->owner = bitmap;
    own->header = info->bmiHeader;
    // The kept header is brought to one form: 40 bytes, with the image size worked out and not
    // taken from the caller.
    own->header.biSize = kHeaderSize;
    own->header.biSizeImage =
        static_cast<DWORD>(layout->stride * static_cast<std::size_t>(layout->height));
    // States the real table length even if the caller passed 0, so a full 4-bit table is reported
    // as 16.
    if (layout->bitCount <= 8)
        own->header.biClrUsed = static_cast<DWORD>(layout->colors.size());
    if (!direct)
        PullSection(*bitmap, *own); // index 0 of the table, not black, until drawn over
    bitmap->section = std::move(own);
    bitmap->sectionConverted = !direct;
    // The pointer stays good after the move above, because that moved the shared pointer and not
    // the buffer it leads to.
    if (bits) {
        *bits = direct ? static_cast<void*>(bitmap->storage.data())
                       : static_cast<void*>(bitmap->section->bytes.data());
    }
    return handle;
}

HBITMAP CreateDIBitmap(CDC* dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    // This header sets only the bitmap's size; the format of the initial pixels comes from info,
    // checked separately below.
    if (!header || header->biSize < kHeaderSize || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == INT_MIN)
        return 0;
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // A one-bit DC gets a monochrome bitmap, in which case StoreScans reduces each colour to black
    // or white.
    const WORD depth = dc && dc->GetCompatibleBitCount() == 1 ? 1 : 32;
    const HBITMAP handle = AddBitmapObject(header->biWidth, height, depth);
    CBitmapObject* bitmap = FindBitmapObject(handle);
    // Without CBM_INIT or without bits the bitmap is returned as created, and info is never looked
    // at.
    if (!bitmap || !(init & CBM_INIT) || !bits)
        return handle;
    const auto layout = ReadLayout(info, usage, PaletteOf(dc));
    if (!layout) {
        // The bitmap exists already, so an unusable DIB must release it before reporting failure.
        DeleteObject(handle);
        return 0;
    }
    StoreScans(*bitmap, *layout, static_cast<const BYTE*>(bits), 0,
               static_cast<UINT>(layout->height));
    return handle;
}

int GetDIBits(CDC* dc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage)
{
    const CBitmapObject* bitmap = FindBitmapObject(handle);
    if (!bitmap || !info || info->bmiHeader.biSize < kHeaderSize)
        return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    const CDibSectionBits* section = bitmap->section.get();
    // A bit count of 0 without a buffer is a query: the header is filled with the bitmap's format,
    // no colour table is written, and the height is returned.
    if (!bits && header.biBitCount == 0) {
        // A DIB section tells its own format.
        const WORD ownBitCount = section ? section->layout.bitCount : bitmap->bitsPixel;
        header.biWidth = bitmap->width;
        header.biHeight = bitmap->height;
        header.biPlanes = 1;
        header.biBitCount = ownBitCount;
        header.biCompression = section ? section->header.biCompression : BI_RGB;
        header.biSizeImage =
            static_cast<DWORD>(StrideOf(bitmap->width, ownBitCount) * bitmap->height);
        header.biClrUsed = 0;
        header.biClrImportant = 0;
        return bitmap->height;
    }
    const int bitCount = header.biBitCount;
    if (!IsSupportedBitCount(bitCount))
        return 0;
    // Has to be read before biHeight is replaced below, since its sign is the caller's choice of
    // row order.
    const bool topDown = header.biHeight < 0;
    const bool bitfields =
        header.biCompression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32);
    // The size always comes from the bitmap and not from the caller's header, so the buffer needs
    // rows of the stride computed here.
    header.biWidth = bitmap->width;
    header.biHeight = topDown ? -bitmap->height : bitmap->height;
    header.biPlanes = 1;
    header.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
    const std::size_t stride = StrideOf(bitmap->width, bitCount);
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(bitmap->height));
    header.biClrUsed = 0;
    header.biClrImportant = 0;

    // A converted DIB section asked for its own format gives its own masks or colour table,
    // and its own bytes.
    const bool sameDepth =
        section && bitmap->sectionConverted && section->layout.bitCount == bitCount;
    std::array<DWORD, 3> masks = bitCount == 16 ? kMasks555 : kMasks888;
    if (sameDepth && bitfields)
        masks = section->layout.masks;
    // Up to 8 bits the stored indices mean something only together with the section's own table,
    // hence DIB_RGB_COLORS. Above that the masks must agree: a section with 0xF800, 0x07E0, 0x001F
    // asked as BI_RGB gets the 555 masks and is converted.
    const bool ownBytes =
        sameDepth && (bitCount <= 8 ? usage == DIB_RGB_COLORS : masks == section->layout.masks);

    // Masks or the colour table follow the header.
    BYTE* afterHeader = reinterpret_cast<BYTE*>(info) + kHeaderSize;
    std::vector<DWORD> colors;
    if (bitfields) {
        std::memcpy(afterHeader, masks.data(), sizeof masks);
    } else if (bitCount <= 8) {
        if (ownBytes)
            colors = section->layout.colors;
        else if (bitmap->IsMono() && bitCount == 1)
            colors = {0, kWhitePixel};
        else
            colors = TableFor(dc, bitCount);
        for (std::size_t i = 0; i < colors.size(); ++i) {
            // The table becomes the plain sequence 0, 1, 2 and so on, as 16-bit indices.
            if (usage == DIB_PAL_COLORS) {
                const auto index = static_cast<WORD>(i);
                std::memcpy(afterHeader + i * sizeof(WORD), &index, sizeof index);
                continue;
            }
            const RGBQUAD quad{static_cast<BYTE>(colors[i] & 0xFF),
                               static_cast<BYTE>((colors[i] >> 8) & 0xFF),
                               static_cast<BYTE>((colors[i] >> 16) & 0xFF), 0};
            std::memcpy(afterHeader + i * sizeof(RGBQUAD), &quad, sizeof quad);
        }
        // A section made with 10 colours at 4 bits reports 10; for a full table the 0 set above
        // stands.
        if (colors.size() < (std::size_t{1} << bitCount))
            header.biClrUsed = static_cast<DWORD>(colors.size()); // a section's shorter table
    }
    // Without a buffer the call ends here, with the header and the masks or table filled in.
    if (!bits)
        return bitmap->height;

    // Placed ahead of both ways out below, as each of them reads the picture.
    PrepareBitmapRead(*bitmap);
    if (ownBytes)
        return CopySectionScans(*section, topDown, start, lines, static_cast<BYTE*>(bits));
    // Built once the table is complete, because it refers to the vector. At 16 bits and above the
    // table is empty and goes unused.
    CNearestColor nearest(colors);
    // Filled just far enough for RowOfScan, which looks at the height and the row order.
    CDibLayout layout;
    layout.width = bitmap->width;
    layout.height = bitmap->height;
    layout.topDown = topDown;
    int written = 0;
    // The sum is taken in 64 bits, so a caller may pass a very large count to mean all remaining
    // scans.
    for (UINT scan = start; scan < start + static_cast<std::uint64_t>(lines) &&
                            scan < static_cast<UINT>(bitmap->height);
         ++scan) {
        const LONG row = RowOfScan(layout, static_cast<LONG>(scan));
        BYTE* out = static_cast<BYTE*>(bits) + static_cast<std::size_t>(scan - start) * stride;
        WriteRow(bitmap->Row(row), bitmap->width, bitmap->IsMono(), bitCount, masks, nearest, out,
                 stride);
        ++written;
    }
    return written;
}

int SetDIBits(CDC* dc, HBITMAP handle, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage)
{
    CBitmapObject* bitmap = FindBitmapObject(handle);
    const auto layout = ReadLayout(info, usage, PaletteOf(dc));
    // Stock bitmaps are shared and may not be changed. The refusals all come before
    // PrepareBitmapWrite, so a failed call does not touch the bitmap.
    if (!bitmap || bitmap->stock || !layout || !bits)
        return 0;
    PrepareBitmapWrite(*bitmap);
    // Returns the scans that landed in the bitmap, which can be fewer than lines.
    return StoreScans(*bitmap, *layout, static_cast<const BYTE*>(bits), start, lines);
}

int SetDIBitsToDevice(CDC* dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage)
{
    // With no DC there is nowhere to draw, so the answer is 0 scans; otherwise the DC's method
    // does the work and its result is passed on.
    if (!dc)
        return 0;
    return dc->SetDIBitsToDevice(x, y, width, height, sourceX, sourceY, startScan, lines, bits,
                                 info, usage);
}

int StretchDIBits(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop)
{
    if (!dc)
        return 0;
    return dc->StretchDIBits(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits,
                             info, usage, rop);
}
