/*
 * Turns true-colour pixels into an 8-bit indexed picture, kept in memory as a DIB or saved through
 * CRasterImage. Quantize first collects the distinct colours with AddPixel; only when there are
 * too many do BuildSortedValues and then CutBox replace them by boxes. Both routes leave their
 * result in m_Colors as pairs of low and high corners, a single colour being a box with equal
 * corners, so BuildOutput treats them alike. SaveQuantizedImage takes that output apart again to
 * fill the raster image and its palette.
 */
#include "render/color_quantizer.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "render/packed_dib.h"
#include "render/raster_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>

namespace {

constexpr std::size_t kPresenceBytes = std::size_t{1} << 21; // 2^24 bits
// An index must fit in one byte, so the palette can't grow beyond this.
constexpr std::size_t kMaxColors = 256;
// Each level of CutBox at most doubles the boxes, so depth 8 gives at most 2^8 = 256, matching
// kMaxColors. A greater depth would overflow the byte indices.
constexpr int kMaxDepth = 8;

int Component(std::uint32_t pixel, int component)
{
    return static_cast<int>((pixel >> (8 * component)) & 0xFF);
}

// The components must already be 0..255; nothing is masked, so a larger one would spill into its
// neighbour.
std::uint32_t MakePixel(int c0, int c1, int c2)
{
    return static_cast<std::uint32_t>(c0) | (static_cast<std::uint32_t>(c1) << 8) |
           (static_cast<std::uint32_t>(c2) << 16);
}

// The pixels are width × height without gaps, since 32-bit rows need no padding to four bytes.
struct BitmapPixels {
    std::vector<std::uint32_t> pixels; // rows bottom-up, as a 32-bit DIB holds them
    int width = 0;
    int height = 0;
};

/// A bitmap's pixels, read on the screen's device context as a 32-bit DIB.
std::optional<BitmapPixels> ReadBitmapPixels(HBITMAP bitmap)
{
    BITMAP description{};
    // The size is checked before the buffer is allocated from it.
    if (!bitmap || GetObject(bitmap, sizeof description, &description) == 0 ||
        !IsDibSizeAllowed(description.bmWidth, description.bmHeight, 32))
        return std::nullopt;
    BITMAPINFO info{};
    info.bmiHeader.biSize = kDibHeaderSize;
    info.bmiHeader.biWidth = description.bmWidth;
    // A positive height asks for the rows bottom-up.
    info.bmiHeader.biHeight = description.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    BitmapPixels read;
    read.width = description.bmWidth;
    read.height = description.bmHeight;
    try {
        read.pixels.resize(static_cast<std::size_t>(read.width) *
                           static_cast<std::size_t>(read.height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    CDC screen;
    // An information context is enough here, as nothing is drawn.
    screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (GetDIBits(&screen, bitmap, 0, static_cast<UINT>(read.height), read.pixels.data(), &info,
                  DIB_RGB_COLORS) == 0)
        return std::nullopt;
    return read;
}

// Calling an empty std::function would throw, and the default step is empty.
void Step(const CColorQuantizer::ProgressStep& step)
{
    if (step)
        step();
}

} // namespace

// The presence bits start at zero. This allocation can throw, which QuantizePixels catches because
// it constructs the object inside its try block.
CColorQuantizer::CColorQuantizer() : m_Presence(kPresenceBytes) {}

CColorQuantizer::~CColorQuantizer() = default;

// Builds a new object for each picture. Quantize relies on this: it does not reset m_AllColors and
// m_ComponentPresent, which must start out empty.
std::unique_ptr<CColorQuantizer>
CColorQuantizer::QuantizePixels(std::span<const std::uint32_t> pixels, int width, int height,
                                const ProgressStep& step, const COLORREF* keptColor)
{
    // Division avoids overflow in the product. For 3 × 4 with 11 pixels, 11 / 4 is 2, and 3 > 2
    // refuses the input.
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) > pixels.size() / static_cast<std::uint64_t>(height))
        return nullptr;
    try {
        auto quantizer = std::make_unique<CColorQuantizer>();
        // Surplus pixels are cut off, so from here on the span holds exactly width × height values
        // and its size can stand for the number of indices.
        quantizer->Quantize(
            pixels.first(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)), width,
            height, step, keptColor);
        return quantizer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Finds the colour's bit: component 0 picks a block of 8192 bytes, component 1 a run of 32 bytes
// within it, component 2 the bit. Components 1, 2, 10 give byte 8192 + 64 + 1 = 8257, bit 2. Bits
// 24 to 31 of the pixel are ignored.
bool CColorQuantizer::IsPresent(std::uint32_t pixel) const
{
    const int c0 = Component(pixel, 0);
    const int c1 = Component(pixel, 1);
    const int c2 = Component(pixel, 2);
    const std::size_t byte = static_cast<std::size_t>(c0) * 8192 +
                             static_cast<std::size_t>(c1) * 32 + static_cast<std::size_t>(c2) / 8;
    return (m_Presence[byte] & (1 << (c2 % 8))) != 0;
}

// The step is called five times whether or not boxes are cut, so a progress display can count on a
// fixed total.
void CColorQuantizer::Quantize(std::span<const std::uint32_t> pixels, int width, int height,
                               const ProgressStep& step, const COLORREF* keptColor)
{
    Step(step);
    std::fill(m_Presence.begin(), m_Presence.end(), 0);
    m_Colors.clear();
    m_DistinctColors = 0;
    Step(step);
    // Runs from the last pixel to the first, which sets the palette order of a picture that needs
    // no cutting: entry 0 is the colour of the last pixel.
    for (std::size_t i = pixels.size(); i-- > 0;)
        AddPixel(pixels[i]);
    Step(step);
    // Up to 256 colours, m_Colors already holds each one as its own box. Beyond that it holds just
    // the first 256 found, which must be dropped before CutBox appends real boxes.
    if (m_DistinctColors > static_cast<int>(kMaxColors)) {
        BuildSortedValues();
        m_Colors.clear();
        CutBox(0, m_AllColors.size(), 0);
    }
    Step(step);
    BuildOutput(pixels, width, height, keptColor);
    Step(step);
}

// Records a colour the first time it occurs; repeats end at the presence test. The byte and bit
// computed here must match those of IsPresent.
void CColorQuantizer::AddPixel(std::uint32_t pixel)
{
    pixel &= 0xFFFFFF;
    if (IsPresent(pixel))
        return;
    const int c0 = Component(pixel, 0);
    const int c1 = Component(pixel, 1);
    const int c2 = Component(pixel, 2);
    m_Presence[static_cast<std::size_t>(c0) * 8192 + static_cast<std::size_t>(c1) * 32 +
               static_cast<std::size_t>(c2) / 8] |= static_cast<std::uint8_t>(1 << (c2 % 8));
    // Equal corners make a box of one colour. Further colours are left out here but still counted,
    // and that count makes Quantize cut.
    if (m_Colors.size() < kMaxColors)
        m_Colors.push_back({pixel, pixel});
    m_AllColors.push_back(pixel);
    ++m_DistinctColors;
    m_ComponentPresent[0][static_cast<std::size_t>(c0)] = true;
    m_ComponentPresent[1][static_cast<std::size_t>(c1)] = true;
    m_ComponentPresent[2][static_cast<std::size_t>(c2)] = true;
}

// Numbers the values that occur in each component. If only 10, 40 and 200 occur, they get
// positions 0, 1 and 2. Positions of absent values are not set, so CutBox may look up only values
// its colours have.
void CColorQuantizer::BuildSortedValues()
{
    for (std::size_t c = 0; c < 3; ++c) {
        m_SortedValues[c].clear();
        for (int value = 0; value < 256; ++value) {
            if (!m_ComponentPresent[c][static_cast<std::size_t>(value)])
                continue;
            m_PositionOfValue[c][static_cast<std::size_t>(value)] =
                static_cast<int>(m_SortedValues[c].size());
            m_SortedValues[c].push_back(value);
        }
    }
}

// Translates positions back to component values. Both corners belong to the box.
void CColorQuantizer::AppendBox(const Box& box)
{
    std::array<int, 3> low{};
    std::array<int, 3> high{};
    for (std::size_t c = 0; c < 3; ++c) {
        low[c] = m_SortedValues[c][static_cast<std::size_t>(box.low[c])];
        high[c] = m_SortedValues[c][static_cast<std::size_t>(box.high[c])];
    }
    m_Colors.push_back({MakePixel(low[0], low[1], low[2]), MakePixel(high[0], high[1], high[2])});
}

/// Median cut of the box around the distinct colours in [begin, end) of m_AllColors. The box is
/// first shrunk to the values its colours have; a box at depth 8 or of a single colour becomes a
/// palette entry. Otherwise the component with the most occupied values is split at its median
/// occupied value (for an odd count, towards the nearer neighbour), lower part first.
void CColorQuantizer::CutBox(std::size_t begin, std::size_t end, int depth)
{
    // Must not get an empty range, as front() and back() below need an element. Quantize starts
    // with more than 256 colours, and each split leaves at least one on either side.
    std::array<std::array<bool, 256>, 3> occupied{};
    for (std::size_t i = begin; i < end; ++i) {
        for (std::size_t c = 0; c < 3; ++c)
            occupied[c][static_cast<std::size_t>(Component(m_AllColors[i], static_cast<int>(c)))] =
                true;
    }
    std::array<std::vector<int>, 3> positions; // occupied positions in the sorted lists, ascending
    Box box;
    for (std::size_t c = 0; c < 3; ++c) {
        for (int value = 0; value < 256; ++value) {
            if (occupied[c][static_cast<std::size_t>(value)])
                positions[c].push_back(m_PositionOfValue[c][static_cast<std::size_t>(value)]);
        }
        box.low[c] = positions[c].front();
        box.high[c] = positions[c].back();
    }
    // One value in every component means one distinct colour, which cannot be split further.
    const bool single = box.low == box.high;
    if (depth == kMaxDepth || single) {
        AppendBox(box);
        return;
    }
    const std::size_t n0 = positions[0].size();
    const std::size_t n1 = positions[1].size();
    const std::size_t n2 = positions[2].size();
    // Ties go to component 1 if it shares the maximum, otherwise to component 2: counts 5, 3, 5
    // choose 2.
    const std::size_t component = n0 > n1 && n0 > n2 ? 0 : n2 > n1 ? 2 : 1;
    const std::vector<int>& chosen = positions[component];
    const std::size_t n = chosen.size(); // at least 2: it is the largest, and not all are 1
    std::size_t split = n / 2 - 1;       // the last element of the lower part
    // An odd count leaves a middle value to assign. For positions 0, 3, 4 the middle 3 is 1 from
    // the next and 3 from the previous, so split becomes 0 and it joins the upper part; equal
    // distances put it in the lower. Distances count occurring values, not raw component steps.
    // The count is at least 3 here, so both neighbours exist.
    if (n % 2 == 1) {
        const std::size_t middle = n / 2;
        const int toNext = chosen[middle + 1] - chosen[middle];
        const int toPrevious = chosen[middle] - chosen[middle - 1];
        split = toNext < toPrevious ? middle - 1 : middle;
    }
    const int limit = m_SortedValues[component][static_cast<std::size_t>(chosen[split])];
    // Reorders only this box's own range, so the ranges of other boxes stay valid. The order
    // inside each part doesn't matter, because the next call scans all of it.
    const auto middle = std::partition(
        m_AllColors.begin() + static_cast<std::ptrdiff_t>(begin),
        m_AllColors.begin() + static_cast<std::ptrdiff_t>(end), [&](std::uint32_t color) {
            return Component(color, static_cast<int>(component)) <= limit;
        });
    const auto splitAt = static_cast<std::size_t>(middle - m_AllColors.begin());
    // The first call permutes only the colours before splitAt, so the second still finds its part
    // intact. This order also fixes the order of the palette.
    CutBox(begin, splitAt, depth + 1);
    CutBox(splitAt, end, depth + 1);
}

void CColorQuantizer::BuildOutput(std::span<const std::uint32_t> pixels, int width, int height,
                                  const COLORREF* keptColor)
{
    const std::size_t colors = m_Colors.size();
    // Header, four bytes per colour, one byte per pixel: a 3 × 2 picture with 4 colours takes 40 +
    // 16 + 6 = 62 bytes.
    m_Output.assign(kDibHeaderSize + 4 * colors + pixels.size(), 0);
    BITMAPINFOHEADER header;
    header.biSize = kDibHeaderSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    // Readers need this count to find where the indices begin, as SaveQuantizedImage does.
    header.biClrUsed = static_cast<DWORD>(colors);
    std::memcpy(m_Output.data(), &header, sizeof header);

    const auto contains = [](const std::array<std::uint32_t, 2>& box, std::uint32_t pixel) {
        for (int c = 0; c < 3; ++c) {
            const int value = Component(pixel, c);
            if (value < Component(box[0], c) || value > Component(box[1], c))
                return false;
        }
        return true;
    };
    BYTE* table = m_Output.data() + kDibHeaderSize;
    for (std::size_t k = 0; k < colors; ++k) {
        const auto& box = m_Colors[k];
        // The entry is the midpoint of the corners, rounded down: 10 and 21 give 15. Equal corners
        // give the colour itself, which keeps pictures of few colours exact.
        RGBQUAD entry{static_cast<BYTE>((Component(box[0], 0) + Component(box[1], 0)) / 2),
                      static_cast<BYTE>((Component(box[0], 1) + Component(box[1], 1)) / 2),
                      static_cast<BYTE>((Component(box[0], 2) + Component(box[1], 2)) / 2), 0};
        if (keptColor) {
            // A COLORREF has red in its low byte while pixels here have blue there, so the outer
            // components are swapped before the test.
            const std::uint32_t kept =
                MakePixel(GetBValue(*keptColor), GetGValue(*keptColor), GetRValue(*keptColor));
            // Only the palette entry changes, not the box, so other colours in the same box are
            // shown as the kept colour too. A kept colour outside every box has no effect.
            if (contains(box, kept))
                entry =
                    RGBQUAD{GetBValue(*keptColor), GetGValue(*keptColor), GetRValue(*keptColor), 0};
        }
        std::memcpy(table + 4 * k, &entry, sizeof entry);
    }

    // Each pixel takes the last box that holds it; repeated colours are looked up once.
    BYTE* indices = table + 4 * colors;
    std::unordered_map<std::uint32_t, BYTE> known;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t pixel = pixels[i] & 0xFFFFFF;
        const auto found = known.find(pixel);
        if (found != known.end()) {
            indices[i] = found->second;
            continue;
        }
        // Each pixel went through AddPixel, so some box holds it and the search replaces this
        // initial value.
        BYTE index = 0;
        for (std::size_t k = colors; k-- > 0;) {
            if (contains(m_Colors[k], pixel)) {
                index = static_cast<BYTE>(k);
                break;
            }
        }
        known.emplace(pixel, index);
        indices[i] = index;
    }
}

std::unique_ptr<CColorQuantizer> CColorQuantizer::QuantizeBitmap(HBITMAP bitmap,
                                                                 const ProgressStep& step)
{
    const std::optional<BitmapPixels> read = ReadBitmapPixels(bitmap);
    if (!read)
        return nullptr;
    return QuantizePixels(read->pixels, read->width, read->height, step);
}

// Leaves the quantiser unchanged, so it can be called repeatedly; each block it returns belongs to
// the caller.
HGLOBAL CColorQuantizer::GetDib() const
{
    const HGLOBAL block = GlobalAlloc(GHND, m_Output.size());
    if (!block)
        return 0;
    CGlobalLock lock(block);
    if (!lock.Get()) {
        // Without this the block would leak, since the caller receives only 0.
        GlobalFree(block);
        return 0;
    }
    std::memcpy(lock.Get(), m_Output.data(), m_Output.size());
    return block;
}

// Works from the finished DIB bytes, so the saved palette and indices are the same ones GetOutput
// gives.
int SaveQuantizedImage(const std::string& path, std::span<const std::uint32_t> pixels, int width,
                       int height, const CColorQuantizer::ProgressStep& step,
                       const COLORREF* keptColor, int format)
{
    const auto quantizer = CColorQuantizer::QuantizePixels(pixels, width, height, step, keptColor);
    if (!quantizer)
        return 0;
    const std::span<const BYTE> output = quantizer->GetOutput();
    BITMAPINFOHEADER header;
    // Copied out because the byte buffer is not typed as a header.
    std::memcpy(&header, output.data(), sizeof header);
    const int colors = static_cast<int>(header.biClrUsed);
    CRasterImage image;
    if (!image.Create(width, height, 8, -1))
        return 0;
    const BYTE* table = output.data() + kDibHeaderSize;
    const BYTE* indices = table + 4 * static_cast<std::size_t>(colors);
    // The output rows have no padding, so the index offset is simply y × width + x. Row 0 is the
    // first input row.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.SetPixelIndex(
                x, y,
                indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)]);
    }
    // The DIB table stores blue, green, red and a spare byte, while the triples start with red:
    // 10, 20, 30, 0 becomes 30, 20, 10.
    std::vector<BYTE> triples(static_cast<std::size_t>(colors) * 3);
    for (int k = 0; k < colors; ++k) {
        const BYTE* entry = table + 4 * static_cast<std::size_t>(k);
        triples[static_cast<std::size_t>(k) * 3] = entry[2];
        triples[static_cast<std::size_t>(k) * 3 + 1] = entry[1];
        triples[static_cast<std::size_t>(k) * 3 + 2] = entry[0];
    }
    image.SetPaletteFromTriples(colors, triples.data());
    return image.Save(path, format);
}

// Passes neither a kept colour nor a format, so the defaults of the pixel overload apply.
int SaveQuantizedImage(const std::string& path, HBITMAP bitmap,
                       const CColorQuantizer::ProgressStep& step)
{
    const std::optional<BitmapPixels> read = ReadBitmapPixels(bitmap);
    if (!read)
        return 0;
    return SaveQuantizedImage(path, read->pixels, read->width, read->height, step);
}
