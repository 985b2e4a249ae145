/*
 * Turns the bytes of a QuickDraw picture into lines, arcs, text, styles and bitmaps handed to the
 * CVectorImporter base. Load reads a file into memory and passes it to LoadBytes, which checks the
 * header, settles scale and offset, then steps from opcode to opcode. Interpret decodes one
 * opcode, updates the shared drawing state (pen, patterns, colours, font, last rectangle) or adds
 * a shape, and answers how many bytes to advance. Since position depends entirely on those
 * answers, a wrong length misreads everything after it, and 0 stops the reading. Byte access goes
 * through PictBytes, whose PictDataEnd exception ends a truncated picture while keeping the shapes
 * already added.
 */
#include "exchange/pict_importer.h"

#include "core/fill_patterns.h"
#include "core/numeric_conversion.h"
#include "platform/gdi/dc.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr double kPictPi = 3.1415926535;
constexpr std::size_t kPictFileHeader = 512;

/// Raised by a read past the end of the picture's data; ends the opcode loop in order.
struct PictDataEnd {};

/// Bounded big-endian reads of the picture's bytes.
class PictBytes {
public:
    // Keeps a view without copying, so the caller's buffer must outlive this object and every
    // pointer obtained from At.
    explicit PictBytes(std::span<const BYTE> data) : m_data(data) {}

    std::size_t Size() const { return m_data.size(); }
    // Tests `at` before subtracting, because the sizes are unsigned: with 10 bytes and `at` 12, 10
    // - 12 would wrap to a huge number and let the read through. A count of 0 at the very end is
    // allowed.
    void Need(std::size_t at, std::size_t count) const
    {
        if (at > m_data.size() || count > m_data.size() - at)
            throw PictDataEnd{};
    }
    BYTE U8(std::size_t at) const
    {
        Need(at, 1);
        return m_data[at];
    }
    int U16(std::size_t at) const
    {
        Need(at, 2);
        return (m_data[at] << 8) | m_data[at + 1];
    }
    // Going through a 16-bit unsigned value restores the sign, so the bytes FF FE give -2 and not
    // 65534.
    short S16(std::size_t at) const { return static_cast<short>(static_cast<std::uint16_t>(U16(at))); }
    std::uint32_t U32(std::size_t at) const
    {
        return (static_cast<std::uint32_t>(U16(at)) << 16) | static_cast<std::uint32_t>(U16(at + 2));
    }
    // Checks the whole range once, so a caller may index the pointer freely up to `count` bytes
    // but no further.
    const BYTE* At(std::size_t at, std::size_t count) const
    {
        Need(at, count);
        return m_data.data() + at;
    }

private:
    std::span<const BYTE> m_data;
};

/// Unpacks one PackBits row of `elementSize`-byte elements from `at` into `row` (cut or
/// zero-filled to its size); answers the bytes the row took in the file.
std::size_t UnpackPictRow(const PictBytes& bytes, std::size_t at, int rowBytes, int elementSize,
                          std::vector<BYTE>& row)
{
    // The packed length in front of a row is a two-byte word when rowBytes is above 250 and a
    // single byte otherwise. The choice rests on the stored row width, not on the size of `row`,
    // which can differ for planar images.
    const bool wide = rowBytes > 250;
    const std::size_t count = wide ? static_cast<std::size_t>(bytes.U16(at)) : bytes.U8(at);
    const std::size_t start = at + (wide ? 2 : 1);
    // The complete packed row must be present before anything is decoded, so a truncated row
    // throws here and leaves `row` as it was.
    bytes.Need(start, count);
    std::fill(row.begin(), row.end(), BYTE{0});
    std::size_t out = 0;
    std::size_t p = start;
    const std::size_t end = start + count;
    while (p < end) {
        // The flag is a signed byte. FE is -2 and repeats the next element 3 times; 02 copies the
        // next 3 elements, which is 6 bytes when elementSize is 2.
        const int flag = static_cast<signed char>(bytes.U8(p++));
        if (flag == -128)
            continue; // no operation
        if (flag < 0) {
            const std::size_t repeat = static_cast<std::size_t>(1 - flag);
            // A repeat whose element would cross the end of the packed row ends the decoding, so
            // bytes of the next row are not taken for this one.
            if (p + elementSize > end)
                break;
            for (std::size_t i = 0; i < repeat; ++i)
                for (int b = 0; b < elementSize; ++b)
                    if (out < row.size())
                        row[out++] = bytes.U8(p + b);
            p += elementSize;
        } else {
            const std::size_t literal = static_cast<std::size_t>(flag + 1) * elementSize;
            // A literal run is cut to what is left of the packed row; the rest of `row` keeps the
            // zeros from the fill above.
            const std::size_t take = std::min(literal, end - p);
            for (std::size_t i = 0; i < take; ++i)
                if (out < row.size())
                    row[out++] = bytes.U8(p + i);
            p += take;
        }
    }
    // Counts the length prefix and the whole packed row wherever decoding stopped, so the next row
    // is found even after a malformed one.
    return end - at;
}

// Maps the classic QuickDraw colour constants to RGB, for example 205 to pure red. An unlisted
// constant leaves the colour at `previous`, so callers pass in the colour now in force.
COLORREF QuickDrawConstantColor(std::uint32_t constant, COLORREF previous)
{
    switch (constant) {
    case 33: return RGB(0, 0, 0);
    case 30: return RGB(255, 255, 255);
    case 205: return RGB(255, 0, 0);
    case 341: return RGB(0, 255, 0);
    case 409: return RGB(0, 0, 255);
    case 273: return RGB(0, 255, 255);
    case 137: return RGB(255, 0, 255);
    case 69: return RGB(255, 255, 0);
    default: return previous;
    }
}

// The table begins at font number 2, so 2 gives "NewYork" and 16 gives "Taliesin". Numbers outside
// that range, 0, 1 and negative ones included, give "UndefinedFont".
const char* QuickDrawFontName(int number)
{
    static constexpr const char* kNames[] = {"NewYork", "Geneva", "Monaco", "Venice", "London",
                                             "Athens", "SanFran", "Toronto", "Cairo", "LosAngeles",
                                             "Times", "Helvetica", "Courier", "Symbol", "Taliesin"};
    if (number >= 2 && number <= 16)
        return kNames[number - 2];
    return "UndefinedFont";
}

/// The pixel rows of an image: how they are stored in the file and what they unpack to.
struct PictPixelLayout {
    // The top bit of the file's word tells a pixel map from a bitmap; callers mask it off, as it
    // would otherwise add 32768 to the row length.
    int rowBytes = 0; // without the top bit
    int rows = 0;
    int width = 0;
    int pixelSize = 1;
    // Selects the branch in UnpackPictPixels, and is read there only for pixel maps.
    int packType = 0;
    // Matters only for packType 4, where 4 means that an alpha plane comes before the three colour
    // planes.
    int cmpCount = 1;
    bool pixMap = false;
};

/// Unpacks the rows at `at` into `pixels` (rowBytes x rows bytes, top row first, 16-bit pixels
/// with their bytes exchanged and 32-bit ones as blue, green, red, alpha); answers the bytes
/// taken in the file, or -1 for a packing of unknown length (then `pixels` is empty).
long long UnpackPictPixels(const PictBytes& bytes, std::size_t at, const PictPixelLayout& layout,
                           std::vector<BYTE>& pixels)
{
    const std::size_t rowBytes = static_cast<std::size_t>(layout.rowBytes);
    const std::size_t rows = static_cast<std::size_t>(layout.rows);
    // Zero-filling first matters for packType 2, which stores three bytes per pixel and never
    // writes the fourth, so alpha stays 0.
    pixels.assign(rowBytes * rows, 0);
    std::size_t used = 0;
    bool swap = false;
    // Rows shorter than 8 bytes are stored unpacked whatever the pack type says, so this test has
    // to come before the others.
    if (layout.rowBytes < 8 || (layout.pixMap && layout.packType == 1)) {
        const BYTE* raw = bytes.At(at, rowBytes * rows);
        std::copy(raw, raw + rowBytes * rows, pixels.begin());
        used = rowBytes * rows;
        swap = true;
    } else if (!layout.pixMap || layout.packType == 0) {
        std::vector<BYTE> row(rowBytes);
        for (std::size_t y = 0; y < rows; ++y) {
            // The file has no table of row positions: a row's start is known only once the rows
            // before it have been measured, which is why `used` grows row by row.
            used += UnpackPictRow(bytes, at + used, layout.rowBytes, 1, row);
            std::copy(row.begin(), row.end(), pixels.begin() + static_cast<long>(y * rowBytes));
        }
        swap = true;
    } else if (layout.packType == 2 && layout.pixelSize == 32) {
        // Each pixel takes 4 bytes in memory but 3 in the file. With 40-byte rows and 2 rows there
        // are 20 pixels, read from 60 file bytes.
        const std::size_t count = rowBytes * rows / 4;
        const BYTE* rgb = bytes.At(at, count * 3);
        for (std::size_t i = 0; i < count; ++i) {
            pixels[i * 4] = rgb[i * 3 + 2];
            pixels[i * 4 + 1] = rgb[i * 3 + 1];
            pixels[i * 4 + 2] = rgb[i * 3];
        }
        used = count * 3;
    } else if (layout.packType == 3 && layout.pixelSize == 16) {
        std::vector<BYTE> row(rowBytes);
        for (std::size_t y = 0; y < rows; ++y) {
            // An element size of 2 makes a repeat copy a whole 16-bit pixel instead of a single
            // byte.
            used += UnpackPictRow(bytes, at + used, layout.rowBytes, 2, row);
            std::copy(row.begin(), row.end(), pixels.begin() + static_cast<long>(y * rowBytes));
        }
        swap = true;
    } else if (layout.packType == 4 && layout.pixelSize == 32) {
        // Planes of `width` bytes: red, green, blue, after an alpha plane when there are four.
        const std::size_t width = static_cast<std::size_t>(layout.width);
        const std::size_t planes = layout.cmpCount == 4 ? 4 : 3;
        // Offset, in planes, of the red plane. For a width of 10, three planes put red, green and
        // blue at 0, 10 and 20; with alpha in front they sit at 10, 20 and 30.
        const std::size_t skip = planes - 3;
        std::vector<BYTE> row(width * planes);
        for (std::size_t y = 0; y < rows; ++y) {
            used += UnpackPictRow(bytes, at + used, layout.rowBytes, 1, row);
            BYTE* out = pixels.data() + y * rowBytes;
            // The second condition keeps all four bytes of a pixel inside its row, even where the
            // layout's width asks for more than rowBytes can hold.
            for (std::size_t x = 0; x < width && x * 4 + 3 < rowBytes; ++x) {
                out[x * 4] = row[(skip + 2) * width + x];
                out[x * 4 + 1] = row[(skip + 1) * width + x];
                out[x * 4 + 2] = row[skip * width + x];
                out[x * 4 + 3] = skip ? row[x] : 0;
            }
        }
    } else {
        pixels.clear();
        return -1;
    }
    // Only the branches that leave the file's big-endian order set `swap`; packTypes 2 and 4 have
    // already placed their bytes and would be scrambled here. A 32-bit pixel goes from alpha, red,
    // green, blue to the reverse by two exchanges.
    if (swap && layout.pixMap && layout.pixelSize == 16) {
        for (std::size_t i = 0; i + 1 < pixels.size(); i += 2)
            std::swap(pixels[i], pixels[i + 1]);
    } else if (swap && layout.pixMap && layout.pixelSize == 32) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            std::swap(pixels[i], pixels[i + 3]);
            std::swap(pixels[i + 1], pixels[i + 2]);
        }
    }
    return static_cast<long long>(used);
}

} // namespace

CPictImporter::CPictImporter(double scale) : CVectorImporter(scale)
{
    m_bLineOpen = 0;
    m_bInTextBlock = 0;
}

CPictImporter::~CPictImporter() = default;

// Answers -1 when the file can't be opened or read, otherwise the result of LoadBytes. The buffer
// is local, which works because LoadBytes drops its view of the data before it returns.
int CPictImporter::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    std::vector<BYTE> bytes;
    // Growing the vector can fail on a very large file; the exception becomes the same -1 as a
    // read error.
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
        return -1;
    }
    if (in.bad())
        return -1;
    return LoadBytes(bytes);
}

// Answers -1 if the data ends within the header and 0 otherwise, also when the opcodes break off
// early, so a partial picture counts as loaded.
int CPictImporter::LoadBytes(std::span<const BYTE> data)
{
    const PictBytes bytes(data);
    // File header, picture size, frame and the version opcode or bytes.
    if (data.size() < kPictFileHeader + 2 + 8 + 2)
        return -1;
    m_bLineOpen = 0;
    m_fillPatternNo = m_backPatternNo = m_penPatternNo = 1;
    {
        CDC screen;
        int dpi = 96;
        // Without a usable display the 96 dpi default stays. The lower bound of 1 keeps a zero
        // reply from reaching the scale computation.
        if (screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr))
            dpi = std::max(screen.GetDeviceCaps(LOGPIXELSX), 1);
        m_unitScale = 1.0 / CDrawContext::PixelsPerUnitFor(dpi);
    }
    m_state.m_fillColor = 0;
    m_state.m_fillBackColor = 0xFFFFFFFF;
    m_state.m_lineColor = 0;
    m_state.m_fillPattern = 0;

    // Skips the 512-byte file header and the 2-byte picture size. The frame follows in QuickDraw's
    // order: top, left, bottom, right.
    std::size_t at = kPictFileHeader + 2;
    const short top = bytes.S16(at);
    const short left = bytes.S16(at + 2);
    const short bottom = bytes.S16(at + 4);
    const short right = bytes.S16(at + 6);
    at += 8;
    // A version 1 picture: the bytes 0x11 0x01, then one-byte opcodes with unaligned data.
    const bool version1 = bytes.U8(at) == 0x11 && bytes.U8(at + 1) == 0x01;
    at += 2;
    try {
        // For version 2, `at` now stands behind the version opcode, on its 0x02FF data word. The 4
        // bytes skipped are that word and the header opcode, leaving `at` on the header's 24 data
        // bytes.
        if (!version1 && bytes.U16(at) == 0x02FF) {
            at += 4;
            if (bytes.U16(at) == 0xFFFE) {
                // Takes the whole part of the fixed-point horizontal resolution. There are 254
                // units to the inch, so 300 dpi gives about 0.847 units per pixel. A value of 72,
                // zero or less keeps the scale derived from the screen.
                const int resolution = bytes.S16(at + 4);
                if (resolution > 0 && resolution != 72)
                    m_unitScale = 254.0 / resolution;
            }
            // Both header forms are 24 bytes long; the opcodes follow.
            at += 24;
        }
    } catch (const PictDataEnd&) {
        return -1;
    }
    // Computed only now, because the header may have replaced m_unitScale.
    m_frame = CDRect(left * m_unitScale, top * m_unitScale, right * m_unitScale, bottom * m_unitScale);
    // The shapes count from the frame's corner, where the box of their group begins.
    m_offset = CDPoint(-m_frame.left, -m_frame.top);

    // The handlers read through this view, and DoOpcode refuses to work while it is empty.
    m_data = data;
    try {
        while (at < data.size() && m_items.size() < kMaxItems) {
            int advance = 0;
            if (version1) {
                // The data follows the opcode byte: read it as if after an opcode word.
                const int opcode = bytes.U8(at);
                // Interpret expects a two-byte opcode, so it is given the position one byte
                // earlier and its answer is reduced by one. A rectangle, opcode 0x30, answers 10
                // and advances 9: one opcode byte and eight of coordinates. Nothing is rounded, as
                // version 1 data is unaligned.
                advance = Interpret(opcode, at - 1) - 1;
            } else {
                advance = DoOpcode(bytes.U16(at), data.data() + at);
            }
            // Covers the end opcode, a length that can't be determined and rejected data alike.
            // Going on with an advance of 0 would loop forever.
            if (advance <= 0)
                break;
            at += static_cast<std::size_t>(advance);
        }
    } catch (const PictDataEnd&) {
        // The picture's data ended inside an opcode: what was read stays.
    }
    // Interpret closes a chain of lines only when a different opcode arrives, so one still open
    // when the data runs out has to be closed here.
    if (m_bLineOpen) {
        AddPathEnd(m_pathEnd);
        m_bLineOpen = 0;
    }
    // The view must not outlast the caller's buffer.
    m_data = {};
    return 0;
}

// Handles one version 2 opcode at `at`, which must point into m_data, and answers the advance or 0
// to stop. Running out of data is caught here and becomes 0, so a truncated opcode ends the loop
// in the ordinary way.
int CPictImporter::DoOpcode(int opcode, const BYTE* at)
{
    if (m_data.empty() || at < m_data.data() || at >= m_data.data() + m_data.size())
        return 0;
    int length = 0;
    try {
        length = Interpret(opcode, static_cast<std::size_t>(at - m_data.data()));
    } catch (const PictDataEnd&) {
        return 0;
    }
    if (length <= 0)
        return 0;
    // Version 2 opcodes start on even offsets. A text opcode of 11 bytes therefore advances 12,
    // and without the rounding the next opcode word would be read one byte off.
    return length + (length & 1);
}

// Sends the style for a QuickDraw verb: 0 frame, 1 paint, 2 erase, 4 fill. For 3, invert, it
// answers false, sends nothing and changes nothing. Otherwise m_fillPattern is left changed, so
// callers save it first and put it back after the shape; lines drawn later would otherwise carry
// the fill.
bool CPictImporter::SendVerbStyle(int verb)
{
    switch (verb) {
    case 0: m_state.m_fillPattern = 0; break;
    case 1: m_state.m_fillPattern = m_penPatternNo; break;
    case 4: m_state.m_fillPattern = m_fillPatternNo; break;
    case 2:
        // Erasing paints with the background colour, so the two colours trade places just while
        // the style is sent. The second swap restores them for later shapes.
        std::swap(m_state.m_fillColor, m_state.m_fillBackColor);
        m_state.m_fillPattern = m_backPatternNo;
        AddStyle(m_state);
        std::swap(m_state.m_fillColor, m_state.m_fillBackColor);
        return true;
    default: return false;
    }
    AddStyle(m_state);
    return true;
}

void CPictImporter::AddLineTo(CDPoint from, CDPoint to)
{
    m_line.m_start = from;
    m_line.m_end = to;
    AddLine(m_line);
}

// Fills m_lastRect as top, left, bottom, right. The "same" opcodes carry no coordinates and reuse
// this value, so it has to survive from one opcode to the next.
void CPictImporter::ReadRect(std::size_t at)
{
    const PictBytes bytes(m_data);
    for (int i = 0; i < 4; ++i)
        m_lastRect[static_cast<std::size_t>(i)] = bytes.S16(at + 2 * static_cast<std::size_t>(i));
}

// Places `count` bytes of text at the pen, in the current fill colour. The pen doesn't move by the
// width of the text, so the relative text opcodes count from where the previous text began.
void CPictImporter::AddText(std::size_t at, int count)
{
    const PictBytes bytes(m_data);
    const BYTE* text = bytes.At(at, static_cast<std::size_t>(count));
    m_font.SetText(reinterpret_cast<const char*>(text), count);
    m_font.m_color = m_state.m_fillColor;
    m_font.m_position = m_pen;
    m_font.m_align = -1;
    m_font.m_height = 0.0;
    m_font.m_angle = 0.0;
    CVectorImporter::AddText(m_font);
}

void CPictImporter::AddRectangle(int verb, bool same, std::size_t at)
{
    // The rectangle is read before the verb is examined, so even an inverted rectangle, which
    // draws nothing, is remembered for a later "same" opcode.
    if (!same)
        ReadRect(at + 2);
    const int saved = m_state.m_fillPattern;
    if (!SendVerbStyle(verb))
        return;
    const auto [top, left, bottom, right] = m_lastRect;
    AddPathBegin(m_pathBegin);
    AddLineTo(Point(top, left), Point(top, right));
    AddLineTo(Point(top, right), Point(bottom, right));
    AddLineTo(Point(bottom, right), Point(bottom, left));
    AddLineTo(Point(bottom, left), Point(top, left));
    AddPathEnd(m_pathEnd);
    m_pen = Point(top, left);
    m_state.m_fillPattern = saved;
}

void CPictImporter::AddOval(int verb, bool same, std::size_t at)
{
    if (!same)
        ReadRect(at + 2);
    const int saved = m_state.m_fillPattern;
    if (!SendVerbStyle(verb))
        return;
    const auto [top, left, bottom, right] = m_lastRect;
    AddPathBegin(m_pathBegin);
    m_arc.m_corner1 = Point(top, left);
    m_arc.m_corner2 = Point(bottom, right);
    // The ellipse is made of two half turns in the same box, 0 to pi and pi to 2 pi, inside one
    // path so that it can be filled as a single shape.
    m_arc.m_startAngle = 0.0;
    m_arc.m_endAngle = kPictPi;
    AddArc(m_arc);
    m_arc.m_startAngle = kPictPi;
    m_arc.m_endAngle = 2 * kPictPi;
    AddArc(m_arc);
    AddPathEnd(m_pathEnd);
    m_state.m_fillPattern = saved;
}

void CPictImporter::AddArcShape(int verb, bool same, std::size_t at)
{
    const PictBytes bytes(m_data);
    // The two angles follow the opcode directly in the "same" form, and come after the 8-byte
    // rectangle otherwise.
    std::size_t angles = at + 2;
    if (!same) {
        ReadRect(at + 2);
        angles = at + 10;
    }
    const int startAngle = bytes.S16(angles);
    const int arcAngle = bytes.S16(angles + 2);
    const int saved = m_state.m_fillPattern;
    if (!SendVerbStyle(verb))
        return;
    const auto [top, left, bottom, right] = m_lastRect;
    AddPathBegin(m_pathBegin);
    m_arc.m_corner1 = Point(top, left);
    m_arc.m_corner2 = Point(bottom, right);
    // QuickDraw measures degrees clockwise from twelve o'clock; subtracting 90 moves zero to three
    // o'clock. A start of 90 with an arc of 90 becomes 0 to pi/2. The arc angle is relative to the
    // start, hence the sum.
    m_arc.m_startAngle = (startAngle - 90) * kPictPi / 180;
    m_arc.m_endAngle = m_arc.m_startAngle + arcAngle * kPictPi / 180;
    AddArc(m_arc);
    AddPathEnd(m_pathEnd);
    m_state.m_fillPattern = saved;
}

int CPictImporter::AddPolygon(int verb, std::size_t at)
{
    const PictBytes bytes(m_data);
    // The size word counts itself and the 8-byte bounding box, so 10 is the smallest valid value.
    // Anything less answers 0 and stops the reading.
    const int size = bytes.U16(at + 2);
    if (size < 10)
        return 0;
    // Checking the whole record now means that truncated data throws before a style or an open
    // path has been emitted.
    bytes.Need(at + 2, static_cast<std::size_t>(size));
    if (verb == 3)
        return size + 2;
    const int savedPattern = m_state.m_fillPattern;
    const int savedWidth = m_state.m_lineWidth;
    // Every verb but framing gets line width 0, so the pen width isn't added around the filled
    // area. The old width is restored below.
    if (verb != 0)
        m_state.m_lineWidth = 0;
    SendVerbStyle(verb);
    // Each point takes 4 bytes: a size of 26 holds 4 points and gives 3 lines. No closing line is
    // added, so the polygon closes only if its last point repeats the first.
    const int count = (size - 10) / 4;
    AddPathBegin(m_pathBegin);
    // The points begin after the opcode, the size word and the bounding box: 2 + 2 + 8 bytes.
    const std::size_t points = at + 12;
    for (int i = 0; i + 1 < count; ++i) {
        const std::size_t p = points + 4 * static_cast<std::size_t>(i);
        AddLineTo(Point(bytes.S16(p), bytes.S16(p + 2)), Point(bytes.S16(p + 4), bytes.S16(p + 6)));
    }
    AddPathEnd(m_pathEnd);
    m_state.m_fillPattern = savedPattern;
    m_state.m_lineWidth = savedWidth;
    return size + 2;
}

int CPictImporter::AddRegion(int verb, std::size_t at)
{
    const PictBytes bytes(m_data);
    const int size = bytes.U16(at + 2);
    if (size < 10)
        return 0;
    bytes.Need(at + 2, static_cast<std::size_t>(size));
    if (verb == 3)
        return size + 2;
    const short top = bytes.S16(at + 4);
    const short left = bytes.S16(at + 6);
    const short bottom = bytes.S16(at + 8);
    const short right = bytes.S16(at + 10);
    std::vector<CDPoint> outline;
    // A size of exactly 10 means there is no scan line data, and the region is its bounding box.
    if (size == 10) {
        outline = {Point(top, left), Point(top, right), Point(bottom, right), Point(bottom, left)};
    } else {
        // The scan lines: a y, x pairs, 0x7FFF; the region ends with 0x7FFF for a y.
        struct ScanLine {
            short y;
            std::vector<std::pair<short, short>> pairs;
        };
        std::vector<ScanLine> lines;
        const std::size_t end = at + 2 + static_cast<std::size_t>(size);
        std::size_t p = at + 12;
        while (p + 2 <= end) {
            const short y = bytes.S16(p);
            p += 2;
            if (y == 0x7FFF)
                break;
            ScanLine line{y, {}};
            while (p + 2 <= end) {
                const short a = bytes.S16(p);
                if (a == 0x7FFF) {
                    p += 2;
                    break;
                }
                // A pair needs 4 bytes. If the record ends in the middle of one, the partial pair
                // is dropped and moving `p` to the end stops the outer loop as well.
                if (p + 4 > end) {
                    p = end;
                    break;
                }
                line.pairs.emplace_back(a, bytes.S16(p + 2));
                p += 4;
            }
            lines.push_back(std::move(line));
        }
        if (lines.empty())
            return size + 2;
        const std::size_t count = lines.size();
        std::size_t current = 0;
        // The walk starts at the first edge of the top line, goes down and then back up, adding
        // the corners where a pair meets the current x. Take pairs 0-10 at y 0, 10-20 at y 5 and
        // 0-20 at y 10. As (y, x), the outline becomes (0,0) (0,10) (5,10) (5,20) (10,20) (10,0):
        // an L shape.
        int x = lines[0].pairs.empty() ? 0 : lines[0].pairs[0].first;
        int xDirection = 1;
        int lineDirection = 1;
        // Every line is passed at most twice, once down and once up.
        for (std::size_t step = 0; step < 2 * count + 2; ++step) {
            const ScanLine& line = lines[current];
            for (const auto& pair : line.pairs) {
                int a = pair.first;
                int b = pair.second;
                if (xDirection < 0)
                    std::swap(a, b);
                // An edge one unit further along in the current x direction still counts as a
                // match.
                const auto touches = [&](int edge) { return edge == x || edge == x + xDirection; };
                if (touches(a)) {
                    // A step of a single unit adds just its far point, so a staircase of one-pixel
                    // steps becomes a slanted line instead of many tiny corners.
                    if (std::abs(a - b) > 1)
                        outline.push_back(Point(line.y, static_cast<short>(a)));
                    outline.push_back(Point(line.y, static_cast<short>(b)));
                    x = b;
                    break;
                }
                // Meeting the pair at its far end means that the outline turns back here, so the x
                // direction is reversed; from then on the ends of each pair are swapped before
                // they are compared.
                if (touches(b)) {
                    if (std::abs(a - b) > 1)
                        outline.push_back(Point(line.y, static_cast<short>(b)));
                    outline.push_back(Point(line.y, static_cast<short>(a)));
                    x = a;
                    xDirection = -xDirection;
                    break;
                }
            }
            if (lineDirection > 0) {
                if (current + 1 < count) {
                    ++current;
                } else {
                    lineDirection = -1;
                    if (current == 0)
                        break;
                    --current;
                }
            } else if (current > 0) {
                --current;
            } else {
                lineDirection = 1;
            }
            if (current == 0)
                break;
        }
    }
    const int saved = m_state.m_fillPattern;
    SendVerbStyle(verb);
    if (!outline.empty()) {
        AddPathBegin(m_pathBegin);
        // The remainder joins the last point to the first, closing the outline.
        for (std::size_t i = 0; i < outline.size(); ++i)
            AddLineTo(outline[i], outline[(i + 1) % outline.size()]);
        AddPathEnd(m_pathEnd);
    }
    m_state.m_fillPattern = saved;
    return size + 2;
}

// Reads a bitmap or pixel map with its colour table, rectangles and rows, and adds it as one
// bitmap. The answer is the full length including the opcode, or 0 where the length can't be
// relied on.
int CPictImporter::AddPixelImage(int opcode, std::size_t at)
{
    const PictBytes bytes(m_data);
    const bool direct = opcode == 0x9A || opcode == 0x9B;
    const bool withRegion = opcode == 0x91 || opcode == 0x99 || opcode == 0x9B;
    // Direct-colour opcodes have a 4-byte address field ahead of the map, so their row word sits
    // at 6 instead of 2.
    const std::size_t map = at + (direct ? 6 : 2);
    const int rowWord = bytes.U16(map);
    PictPixelLayout layout;
    layout.pixMap = direct || (rowWord & 0x8000) != 0;
    layout.rowBytes = rowWord & 0x7FFF;
    const short top = bytes.S16(map + 2);
    const short left = bytes.S16(map + 4);
    const short bottom = bytes.S16(map + 6);
    const short right = bytes.S16(map + 8);
    layout.rows = bottom - top;
    layout.width = right - left;
    std::size_t p = map + 10;
    // `header` tracks the bytes from the opcode to the first row. A bitmap has 2 for the opcode,
    // 10 for row word and bounds, and 18 for rectangles and mode.
    std::size_t header = 30;
    std::vector<BYTE> table;
    if (layout.pixMap) {
        layout.packType = bytes.U16(map + 12);
        layout.pixelSize = bytes.U16(map + 28);
        layout.cmpCount = bytes.U16(map + 30);
        p = map + 46;
        header = 70;
        if (!direct) {
            // The table stores its last index, not its number of entries. For 16 colours it holds
            // 15, the table takes 16 + 8 * 15 = 136 bytes, and `header` becomes 82 + 120 = 202.
            const int count = bytes.U16(p + 6);
            const std::size_t tableSize = 16 + 8 * static_cast<std::size_t>(count);
            const BYTE* source = bytes.At(p, tableSize);
            // Deeper pixels hold their colour themselves, so the table is then skipped without
            // being kept.
            if (layout.pixelSize <= 8)
                table.assign(source, source + tableSize);
            p += tableSize;
            header = 82 + 8 * static_cast<std::size_t>(count);
        }
    }
    // The source rectangle fills the first 8 bytes and is passed over; only the destination
    // decides where the image is placed.
    const short dstTop = bytes.S16(p + 8);
    const short dstLeft = bytes.S16(p + 10);
    const short dstBottom = bytes.S16(p + 12);
    const short dstRight = bytes.S16(p + 14);
    p += 18; // source and destination rectangles, mode
    if (withRegion) {
        const int regionSize = bytes.U16(p);
        bytes.Need(p, static_cast<std::size_t>(regionSize));
        // The region's size word counts itself, so adding the size alone moves to the first row.
        p += static_cast<std::size_t>(regionSize);
        header += static_cast<std::size_t>(regionSize);
    }
    const int pixelSize = layout.pixMap ? layout.pixelSize : 1;
    // A BitMap's set bits are black on white; a table says so, since a picture without one
    // takes 0 for black.
    if (!layout.pixMap)
        table = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                 0, 1, 0, 0, 0, 0, 0, 0};
    const bool sizeKnown = pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8 ||
                           pixelSize == 16 || pixelSize == 32;
    // Negative values are raised to 0 before the conversion, which would otherwise turn them into
    // enormous unsigned sizes.
    const std::size_t total =
        static_cast<std::size_t>(std::max(layout.rowBytes, 0)) * static_cast<std::size_t>(std::max(layout.rows, 0));
    // An image of no rows, of rows too short for its width or too large to hold has no length
    // that can be trusted: reading stops after it.
    if (!sizeKnown || layout.rows <= 0 || layout.width <= 0 || layout.rowBytes == 0 ||
        static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(pixelSize) >
            static_cast<std::size_t>(layout.rowBytes) * 8 ||
        total > kMaxImageBytes)
        return 0;

    std::vector<BYTE> pixels;
    const long long used = UnpackPictPixels(bytes, p, layout, pixels);
    m_bitmap.m_corner1 = Point(dstTop, dstLeft);
    m_bitmap.m_corner2 = Point(dstBottom, dstRight);
    m_bitmap.m_dataSize = static_cast<int>(total);
    m_bitmap.m_pBits = std::move(pixels);
    m_bitmap.m_pColorTable = std::move(table);
    m_bitmap.m_rowBytes = layout.rowBytes;
    m_bitmap.m_width = layout.width;
    m_bitmap.m_height = layout.rows;
    m_bitmap.m_bitsPerPixel = pixelSize;
    AddBitmap(m_bitmap);
    if (used < 0)
        return 0; // an unsupported packing: its length is unknown
    return static_cast<int>(header + static_cast<std::size_t>(used));
}

// `at` is the offset of a two-byte opcode, with its data from at + 2. The answer includes the
// opcode and isn't rounded: callers adapt it to their version. A result of 0 stops the reading,
// and PictDataEnd passes through to the caller.
int CPictImporter::Interpret(int opcode, std::size_t at)
{
    const PictBytes bytes(m_data);
    // Consecutive 0x21 and 0x23 lines extend one path. Any other opcode ends it first, except the
    // comment 0xA1, which may stand in between without breaking the chain.
    if (m_bLineOpen && opcode != 0x21 && opcode != 0x23 && opcode != 0xA1) {
        AddPathEnd(m_pathEnd);
        m_bLineOpen = 0;
    }
    // `extra` is 2 when the size word counts itself, leaving just the opcode to add, and 4 when it
    // doesn't.
    const auto dataLength = [&](int extra) { return bytes.U16(at + 2) + extra; };
    const auto pattern = [&]() {
        BYTE bits[8];
        const BYTE* source = bytes.At(at + 2, 8);
        std::copy(source, source + 8, bits);
        return MatchFillPattern(bits);
    };
    // The style has to precede the path it applies to; the flag lets the next connected line join
    // instead of starting again.
    const auto startChain = [&]() {
        AddStyle(m_state);
        AddPathBegin(m_pathBegin);
        m_bLineOpen = 1;
    };
    // The low three bits are the verb and bit 3 marks the "same" form: 0x31 paints a new rectangle
    // and takes 10 bytes, 0x39 paints the last one and takes 2.
    if (opcode >= 0x30 && opcode <= 0x3C && (opcode & 7) <= 4) {
        const bool same = opcode >= 0x38;
        AddRectangle(opcode & 7, same, at);
        return same ? 2 : 10;
    }
    if (opcode >= 0x50 && opcode <= 0x5C && (opcode & 7) <= 4) {
        const bool same = opcode >= 0x58;
        AddOval(opcode & 7, same, at);
        return same ? 2 : 10;
    }
    if (opcode >= 0x60 && opcode <= 0x6C && (opcode & 7) <= 4) {
        const bool same = opcode >= 0x68;
        AddArcShape(opcode & 7, same, at);
        return same ? 6 : 14;
    }
    if (opcode >= 0x70 && opcode <= 0x74)
        return AddPolygon(opcode - 0x70, at);
    if (opcode >= 0x80 && opcode <= 0x84)
        return AddRegion(opcode - 0x80, at);
    switch (opcode) {
    case 0x00: return 2;
    case 0x01: return dataLength(2);
    case 0x02: m_backPatternNo = pattern(); return 10;
    case 0x03:
        // A number supplies a name only while none is set, so a name given by opcode 0x2C isn't
        // replaced.
        if (m_font.m_faceName[0] == '\0')
            m_font.SetFaceName(QuickDrawFontName(bytes.S16(at + 2)));
        return 4;
    case 0x04: {
        const int face = bytes.U8(at + 2);
        // The low three bits stay and the higher ones move up by one, leaving bit 3 clear: a face
        // of 0x09 becomes 0x11.
        m_font.m_style = static_cast<BYTE>((face & 7) | ((face & ~7) << 1));
        return 3;
    }
    case 0x05: case 0x08: case 0x15: case 0x16: return 4;
    case 0x06: case 0x0B: return 6;
    case 0x07: {
        const double width = bytes.S16(at + 2) * m_unitScale;
        int rounded = RoundToInt(width);
        // A thin pen may round to 0; it is raised to 1 so that only a pen of width 0 gives line
        // width 0.
        if (rounded == 0 && width != 0.0)
            rounded = 1;
        m_state.m_lineWidth = rounded;
        return 6;
    }
    case 0x09: m_penPatternNo = pattern(); return 10;
    case 0x0A: m_fillPatternNo = pattern(); return 10;
    case 0x0C:
        // Moving the origin shifts later shapes the opposite way, hence the subtraction.
        // Successive origin opcodes add up.
        m_offset.x -= bytes.S16(at + 2) * m_unitScale;
        m_offset.y -= bytes.S16(at + 4) * m_unitScale;
        return 6;
    case 0x0D:
        // The divisor is 254 / 72, the units in a point. At 300 dpi a size of 51 pixels is 12.24
        // points, cut to 12.
        m_font.m_size = static_cast<int>(bytes.S16(at + 2) * m_unitScale / 3.5277777777777777);
        return 4;
    case 0x0E: {
        const COLORREF color = QuickDrawConstantColor(bytes.U32(at + 2), m_state.m_fillColor);
        m_state.m_fillColor = m_state.m_lineColor = color;
        return 6;
    }
    case 0x0F:
        m_state.m_fillBackColor = QuickDrawConstantColor(bytes.U32(at + 2), m_state.m_fillBackColor);
        return 6;
    case 0x10: return 10;
    case 0x11: return 3;
    case 0x12: case 0x13: case 0x14: {
        // Type 2 has no pixel map, just 6 bytes of colour after the 8-byte pattern, which makes 18
        // with the opcode and type.
        if (bytes.U16(at + 2) == 2)
            return 18;
        // A pixel pattern: its pixel map, colour table and rows follow the old pattern.
        const std::size_t map = at + 12;
        PictPixelLayout layout;
        layout.pixMap = true;
        layout.rowBytes = bytes.U16(map) & 0x7FFF;
        layout.rows = bytes.S16(map + 6) - bytes.S16(map + 2);
        layout.width = bytes.S16(map + 8) - bytes.S16(map + 4);
        layout.packType = bytes.U16(map + 12);
        layout.pixelSize = bytes.U16(map + 28);
        layout.cmpCount = bytes.U16(map + 30);
        const std::size_t tableAt = map + 46;
        const std::size_t data = tableAt + 16 + 8 * static_cast<std::size_t>(bytes.U16(tableAt + 6));
        if (layout.rows <= 0 || static_cast<std::size_t>(layout.rowBytes) * static_cast<std::size_t>(layout.rows) > kMaxImageBytes)
            return 0;
        // The rows are unpacked solely to learn their length, since packed rows can't be skipped
        // otherwise; the pixels are then discarded.
        std::vector<BYTE> ignored;
        const long long used = UnpackPictPixels(bytes, data, layout, ignored);
        if (used < 0)
            return 0;
        return static_cast<int>(data - at + static_cast<std::size_t>(used));
    }
    case 0x17: case 0x18: case 0x19: return 2;
    case 0x1A: case 0x1B: {
        // Each component is a 16-bit word and only its high byte is used, so 0x8000 becomes 128.
        const COLORREF color = RGB(bytes.U8(at + 2), bytes.U8(at + 4), bytes.U8(at + 6));
        if (opcode == 0x1A)
            m_state.m_fillColor = m_state.m_lineColor = color;
        else
            m_state.m_fillBackColor = color;
        return 8;
    }
    case 0x1C: case 0x1E: return 2;
    case 0x1D: case 0x1F: return 8;
    case 0x20: {
        const CDPoint from = Point(bytes.S16(at + 2), bytes.S16(at + 4));
        const CDPoint to = Point(bytes.S16(at + 6), bytes.S16(at + 8));
        // Between comments 150 and 151 this line is neither drawn nor allowed to move the pen, but
        // its length is still answered so that reading stays in step.
        if (!m_bInTextBlock) {
            startChain();
            AddLineTo(from, to);
            m_pen = to;
        }
        return 10;
    }
    case 0x21: {
        const CDPoint to = Point(bytes.S16(at + 2), bytes.S16(at + 4));
        if (!m_bLineOpen)
            startChain();
        AddLineTo(m_pen, to);
        m_pen = to;
        return 6;
    }
    case 0x22: {
        const short v = bytes.S16(at + 2);
        const short h = bytes.S16(at + 4);
        // The start point is stored vertical first, the offsets horizontal first, and the offsets
        // are signed bytes: FE moves 2 pixels to the left.
        const int dh = static_cast<signed char>(bytes.U8(at + 6));
        const int dv = static_cast<signed char>(bytes.U8(at + 7));
        if (!m_bInTextBlock) {
            const CDPoint from = Point(v, h);
            const CDPoint to = Point(static_cast<short>(v + dv), static_cast<short>(h + dh));
            startChain();
            AddLineTo(from, to);
            m_pen = to;
        }
        return 8;
    }
    case 0x23: {
        const int dh = static_cast<signed char>(bytes.U8(at + 2));
        const int dv = static_cast<signed char>(bytes.U8(at + 3));
        // The offset is relative to the pen, so it is scaled and added directly instead of going
        // through Point, which takes picture coordinates.
        const CDPoint to = m_pen + CDPoint(dh * m_unitScale, dv * m_unitScale);
        if (!m_bLineOpen)
            startChain();
        AddLineTo(m_pen, to);
        m_pen = to;
        return 4;
    }
    case 0x24: case 0x25: case 0x26: case 0x27: case 0x2F: case 0x2E: return dataLength(4);
    case 0x28: {
        // One byte holds the count, so a text has at most 255 bytes, and 0 is possible. It starts
        // right behind that byte, at 7.
        const int count = bytes.U8(at + 6);
        m_pen = Point(bytes.S16(at + 2), bytes.S16(at + 4));
        AddText(at + 7, count);
        return count + 7;
    }
    case 0x29: case 0x2A: {
        // The movement is an unsigned byte, so these opcodes move the pen only right or down, by
        // up to 255 pixels.
        const int move = bytes.U8(at + 2);
        const int count = bytes.U8(at + 3);
        if (opcode == 0x29)
            m_pen.x += move * m_unitScale;
        else
            m_pen.y += move * m_unitScale;
        AddText(at + 4, count);
        return count + 4;
    }
    case 0x2B: {
        const int count = bytes.U8(at + 4);
        m_pen.x += bytes.U8(at + 2) * m_unitScale;
        m_pen.y += bytes.U8(at + 3) * m_unitScale;
        AddText(at + 5, count);
        return count + 5;
    }
    case 0x2C: {
        const int length = bytes.U8(at + 6);
        const BYTE* name = bytes.At(at + 7, static_cast<std::size_t>(length));
        // The name is given with its length, as it has no terminating zero in the file.
        m_font.SetFaceName(std::string_view(reinterpret_cast<const char*>(name), static_cast<std::size_t>(length)));
        m_pen = CDPoint(0, 0);
        return length + 7;
    }
    case 0x2D: return 12;
    case 0x90: case 0x91: case 0x98: case 0x99: case 0x9A: case 0x9B:
        return AddPixelImage(opcode, at);
    case 0xA0:
        // Comment 151 ends the text block that 150 opens under 0xA1; other comment kinds are
        // passed over.
        if (bytes.U16(at + 2) == 151)
            m_bInTextBlock = 0;
        return 4;
    case 0xA1:
        if (bytes.U16(at + 2) == 150)
            m_bInTextBlock = 1;
        return bytes.U16(at + 4) + 6;
    // The end of the picture: 0 makes the caller's loop stop.
    case 0xFF: return 0;
    case 0x02FF: return 4;
    case 0x0C00: return 26;
    default: break;
    }
    if ((opcode >= 0x40 && opcode <= 0x47))
        return 10;
    if ((opcode >= 0x65 && opcode <= 0x67))
        return 14;
    if ((opcode >= 0x6D && opcode <= 0x6F))
        return 6;
    if ((opcode >= 0x75 && opcode <= 0x77) || (opcode >= 0x85 && opcode <= 0x87))
        return dataLength(2);
    if ((opcode >= 0x92 && opcode <= 0x97) || (opcode >= 0x9C && opcode <= 0x9F) ||
        (opcode >= 0xA2 && opcode <= 0xAF))
        return dataLength(4);
    // The opcodes kept for later versions say their own length: the high byte gives the data
    // words up to 0x7FFF, none up to 0x80FF, and a 32-bit length after the opcode above.
    if (opcode >= 0x0100 && opcode <= 0x7FFF)
        return 2 + 2 * (opcode >> 8);
    if (opcode >= 0x8100) {
        const std::uint32_t length = bytes.U32(at + 2);
        // A length beyond the whole data stops the reading before the sum is narrowed to int.
        if (length > m_data.size())
            return 0;
        return static_cast<int>(6 + length);
    }
    // What remains is treated as an opcode without data.
    return 2;
}
