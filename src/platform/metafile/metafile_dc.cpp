// Recording enhanced metafiles. The device context hands every call to the recorder before it
// draws: lines, polylines, polygons, rectangles, ellipses, arcs, text and paths are written as
// the records of those calls (in device pixels, with the pens, brushes, fonts and modes they
// use), and their pixels are not recorded again. What has no record of its own (region fills,
// FillRect, DrawText, blits, single pixels) is recorded as the device lays it out: fills as
// regions, text as the region it covers, blits as StretchDIBits.

#include "platform/metafile/metafile_dc.h"

#include "platform/metafile/byte_block.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc_backend.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/raster_backend.h"
#include "platform/gdi/rgn.h"
#include "platform/text/code_page.h"

#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

// Object slots of the metafile's handle table.
constexpr DWORD kPenSlot = 1;
constexpr DWORD kBrushSlot = 2;
constexpr DWORD kFontSlot = 3;
// Slot 0 of a handle table stands for the metafile itself, so three slots in use make a count of
// 4. The header carries this count, and a further slot would need it raised.
constexpr WORD kHandleCount = 4;
// GetDeviceBounds answers a square of this reach around the origin instead of a surface's size, so
// negative coordinates lie inside it too.
constexpr int kDeviceLimit = 32767;

/// Writes one record at the end of the metafile's bytes: its type, its size (filled in by
/// Finish), then its fields. Records are written one at a time, each finished before the
/// next begins.
class CRecordWriter {
public:
    // m_Start is taken before the type is appended, so it marks the record's first byte. The
    // second value holds the place of the size at m_Start + 4, unknown until the fields are in.
    CRecordWriter(CByteBlock& out, DWORD type) : m_Out(out), m_Start(out.size())
    {
        Dword(type).Dword(0);
    }

    CRecordWriter& Dword(DWORD value)
    {
        // Shifting takes the lowest byte first, so the layout is little-endian on whatever machine
        // records: 0x01020304 is stored as 04 03 02 01.
        const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                               static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        m_Out.Append(bytes, 4);
        return *this;
    }
    CRecordWriter& Long(LONG value) { return Dword(static_cast<DWORD>(value)); }
    CRecordWriter& Rect(const RECT& r)
    {
        return Long(r.left).Long(r.top).Long(r.right).Long(r.bottom);
    }
    CRecordWriter& Bytes(std::span<const BYTE> bytes)
    {
        m_Out.Append(bytes);
        return *this;
    }
    std::size_t Size() const { return m_Out.size() - m_Start; }
    /// Pads the record to a multiple of four bytes and writes its size.
    void Finish() const
    {
        // The padding comes before the size is taken, because the stored size covers it: 14 bytes
        // grow to 16 and the record says 16. CEmfRecordReader ends its walk on a size that is not
        // a multiple of 4.
        while (Size() % 4)
            m_Out.Append(BYTE{0});
        const auto size = static_cast<DWORD>(Size());
        for (int i = 0; i < 4; ++i)
            m_Out[m_Start + 4 + static_cast<std::size_t>(i)] = static_cast<BYTE>(size >> (8 * i));
    }

private:
    // The writer keeps a reference and an offset but no pointer into the bytes, so the buffer may
    // move as it grows. The offset loses its meaning once the buffer is cleared.
    CByteBlock& m_Out;
    std::size_t m_Start;
};

// The RGNDATA of a region: header and rectangles.
std::vector<BYTE> RegionData(const CRegion& region)
{
    const std::vector<RECT> rects = region.GetRects();
    std::vector<BYTE> bytes;
    auto put = [&bytes](DWORD value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    // The header takes 32 bytes: its size, the type, the count, the bytes of the rectangles and
    // the bounding box. Each rectangle adds 16, so two rectangles make 64 bytes in all.
    put(32);
    put(RDH_RECTANGLES);
    put(static_cast<DWORD>(rects.size()));
    put(static_cast<DWORD>(rects.size() * 16));
    const RECT box = region.GetBox();
    for (const LONG v : {box.left, box.top, box.right, box.bottom})
        put(static_cast<DWORD>(v));
    for (const RECT& r : rects) {
        for (const LONG v : {r.left, r.top, r.right, r.bottom})
            put(static_cast<DWORD>(v));
    }
    return bytes;
}

// A bottom-up 32-bit DIB (header and rows) of pixels given top row first.
std::pair<std::vector<BYTE>, std::vector<BYTE>> MakeDib(LONG width, LONG height,
                                                        const std::vector<DWORD>& pixels)
{
    std::vector<BYTE> info;
    auto put = [&info](DWORD value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            info.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    // A BITMAPINFOHEADER of 40 bytes with one plane and 32 bits per pixel. The positive height
    // means that the bottom row comes first, which is why the loop below runs from height - 1 down
    // to 0.
    put(40, 4);
    put(static_cast<DWORD>(width), 4);
    put(static_cast<DWORD>(height), 4);
    put(1, 2);
    put(32, 2);
    put(BI_RGB, 4);
    put(static_cast<DWORD>(width * height * 4), 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    std::vector<BYTE> bits;
    bits.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (LONG y = height - 1; y >= 0; --y) {
        for (LONG x = 0; x < width; ++x) {
            const DWORD p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)];
            // The bytes go out as blue, green, red and a zero. At four bytes per pixel a row is
            // already a multiple of four, so it needs no padding.
            bits.insert(bits.end(), {static_cast<BYTE>(p), static_cast<BYTE>(p >> 8),
                                     static_cast<BYTE>(p >> 16), 0});
        }
    }
    return {std::move(info), std::move(bits)};
}

// Swaps red and blue, since a COLORREF has red in its low byte and a DIB pixel has blue there:
// RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
DWORD ToPixel(COLORREF color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The pen a record needs: style, width in device pixels (0 for the one-pixel pens the device
// draws), colour, and for geometric pens their ends and joins.
struct CPenKey {
    UINT style = PS_SOLID;
    LONG width = 0;
    COLORREF color = 0;
    bool geometric = false;
    UINT endCap = 0;
    UINT join = 0;

    // Fields that do not apply are compared too, so they must keep their defaults. PenOf leaves
    // endCap and join at 0 for a pen that is not geometric; other values would make an equal pen
    // be created again.
    friend bool operator==(const CPenKey&, const CPenKey&) = default;
};

// The brush a record needs: none, solid, hatched, or an 8 x 8 tile of colours.
struct CBrushKey {
    enum class Kind { Null, Solid, Hatched, Tile };

    Kind kind = Kind::Null;
    COLORREF color = 0;
    UINT hatch = 0;
    std::array<COLORREF, 64> tile{};

    // As with pens, the fields a kind does not use stay at their defaults: a solid key has hatch 0
    // and an untouched tile, so two solid keys differ only by colour.
    friend bool operator==(const CBrushKey&, const CBrushKey&) = default;
};

// Face names are compared up to their terminator, so leftover characters after it do not make two
// fonts differ.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// The bounding box of points, right and bottom included (the records' inclusive bounds).
RECT PointBounds(std::span<const POINT> points)
{
    // With inclusive bounds a right edge below the left one marks an empty box, since {0, 0, 0, 0}
    // would already cover one pixel.
    if (points.empty())
        return {0, 0, -1, -1};
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

// Whether every point fits the 16-bit coordinates of the compact records.
bool FitShorts(std::span<const POINT> points)
{
    // One point is enough to decide for the whole record: 32767 still fits, 32768 sends all its
    // points to the 32-bit form.
    return std::all_of(points.begin(), points.end(), [](const POINT& p) {
        return p.x >= SHRT_MIN && p.x <= SHRT_MAX && p.y >= SHRT_MIN && p.y <= SHRT_MAX;
    });
}

// The points as 32-bit pairs, or as 16-bit pairs in a compact record (padded by Finish).
void WritePoints(CRecordWriter& record, std::span<const POINT> points, bool compact)
{
    for (const POINT& p : points) {
        if (!compact) {
            record.Long(p.x).Long(p.y);
            continue;
        }
        // Keeps the low 16 bits, which loses nothing once FitShorts has agreed: -2 becomes 0xFFFE
        // and is stored as FE FF.
        const auto x = static_cast<WORD>(p.x);
        const auto y = static_cast<WORD>(p.y);
        record.Bytes(std::array<BYTE, 4>{static_cast<BYTE>(x), static_cast<BYTE>(x >> 8),
                                         static_cast<BYTE>(y), static_cast<BYTE>(y >> 8)});
    }
}

// The text of a TextOut call as logged: the bytes between the quotes.
std::string_view LoggedText(std::string_view text)
{
    // Anything without both quotes gives an empty text. The length test keeps a single quote from
    // counting as the opening and the closing one.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return {};
    return text.substr(1, text.size() - 2);
}

} // namespace

/// The device of a metafile device context: it keeps the records written so far and the state
/// they leave (pen, brush, mix mode, clip), writing state records only when what is drawn next
/// needs another.
class CEmfRecordingBackend : public CDCBackend {
public:
    /// The bytes a recording starts with room for: a page of a few hundred figures.
    static constexpr std::size_t kFirstReserve = std::size_t{64} << 10;
    /// A streamed recording writes its records out whenever this many bytes have gathered:
    /// they pass through the cache in pieces instead of lying whole in fresh memory.
    static constexpr std::size_t kStreamBlock = std::size_t{256} << 10;

    // Clears what an earlier recording left behind. The modes and colours start at the defaults of
    // a fresh device context, because the setters skip a value equal to the remembered one: a
    // wrong start here would leave out a record the player needs. Pen, brush and font start as
    // none, so their first use creates them.
    void Start(CDC* reference, const RECT* frame, const char* description)
    {
        m_RecordCount = 0;
        m_Recording = true;
        m_Bounds.reset();
        m_Pen.reset();
        m_Brush.reset();
        m_Font.reset();
        m_Suppress = false;
        m_PositionKnown = false;
        m_TextColor = 0;
        m_TextAlign = 0;
        m_PolyFillMode = ALTERNATE;
        m_StretchMode = BLACKONWHITE;
        m_Rop2 = R2_COPYPEN;
        m_BkMode = OPAQUE;
        m_BkColor = RGB(255, 255, 255);
        m_BrushOrg = {0, 0};
        m_Clip.reset();
        m_LastPoint.reset();
        m_Stream = nullptr;
        m_Streamed = 0;
        m_StreamFailed = false;
        // The capabilities are all asked for now and kept, so later questions and the header do
        // not go back to the reference device.
        for (int i = 0; i < static_cast<int>(m_Caps.size()); ++i)
            m_Caps[static_cast<std::size_t>(i)] =
                reference ? reference->GetDeviceCaps(i) : GetScreenDeviceCaps(i);
        m_Caps[TECHNOLOGY] = DT_METAFILE;
        m_Frame = frame ? std::optional<RECT>(*frame) : std::nullopt;
        m_Description.clear();
        if (description) {
            // Two texts, each ended by '\0', and one more '\0'.
            const char* part = description;
            // The character after the first text is read to see whether a second one follows, so a
            // description with a single text must end with two '\0'. An empty first text gives no
            // description at all.
            for (int i = 0; i < 2 && *part; ++i) {
                const QString text = QString::fromLatin1(part);
                m_Description += text.toStdU16String();
                m_Description.push_back(u'\0');
                part += std::strlen(part) + 1;
            }
            // "App" and "Title" make 3 + 1 + 5 + 1 + 1 = 11 characters, and the header states this
            // count with the terminators included.
            if (!m_Description.empty())
                m_Description.push_back(u'\0');
        }
        // Room for the header, written by Finish: the records follow it in the same bytes.
        m_Records.Clear();
        m_Records.Reserve(kFirstReserve);
        // The room depends on the description, so this has to come after m_Description is built.
        m_Records.Resize(HeaderSize());
    }

    bool IsRecording() const { return m_Recording; }

    /// From now on the records go to `file` as they are made (see CMetaFileDC::StreamTo).
    bool StreamTo(std::FILE* file)
    {
        // A stream can only be set before the first record. Calls that merely set state, such as
        // SetBkColor, write nothing and may come earlier.
        if (!file || !m_Recording || m_Stream || m_RecordCount != 0)
            return false;
        m_Stream = file;
        return true;
    }
    bool IsStreaming() const { return m_Stream != nullptr; }

    /// A call made on the device context, before it is carried out. The calls that have
    /// records of their own are written here, with the state they draw in; the device then
    /// records nothing for their pixels.
    void OnCall(const CDCCallView& call, CMetaFileDC& dc)
    {
        if (!m_Recording)
            return;
        switch (call.op) {
        // The restored state may have another current position, so the next LineTo has to write a
        // move of its own.
        case DCOp::RestoreDC: m_PositionKnown = false; return;
        case DCOp::SelectClipPath:
            // The path is used up; the clip it makes comes with the next record that draws.
            Write(Record(EMR_ABORTPATH));
            return;
        case DCOp::SetViewportOrg:
        case DCOp::SetWindowOrg:
        case DCOp::SetViewportExt:
        case DCOp::SetWindowExt:
        case DCOp::SetMapMode:
        case DCOp::SetBkColor:
        case DCOp::SetBkMode:
        case DCOp::SetTextColor:
        case DCOp::SetROP2:
        case DCOp::SetPolyFillMode:
        case DCOp::SetStretchBltMode:
        case DCOp::SetTextAlign:
        case DCOp::SetBrushOrg:
        case DCOp::SelectObject:
        case DCOp::SelectPalette:
        case DCOp::SelectClipRgn:
        case DCOp::RealizePalette:
        case DCOp::SaveDC:
        case DCOp::ExtSelectClipRgn:
        case DCOp::IntersectClipRect:
        case DCOp::ExcludeClipRect: return; // the records that need the state bring it with them
        // This runs before the device draws, and the answer decides what the drawing does: true
        // means that the call is already written and the device methods only widen the bounds,
        // false lets them write records. The flag stays until the next call that gets here.
        default: m_Suppress = RecordCall(call, dc); return;
        }
    }

    /// The whole metafile: header, the records, EMR_EOF.
    CByteBlock Finish()
    {
        // The closing records come first, because the header states the final number of records
        // and the final size.
        WriteClosingRecords();
        const CByteBlock header = MakeHeader(m_Records.size());
        CByteBlock bytes = std::move(m_Records);
        // The header record is exactly as long as the room Start reserved, so it drops into place
        // and no record has to move.
        std::memcpy(bytes.data(), header.data(), header.size());
        return bytes;
    }

    /// Ends a streamed recording: the records left are written out, and the header record is
    /// answered; empty when a write failed.
    std::optional<CByteBlock> FinishStream()
    {
        WriteClosingRecords();
        // Write sends the records off only once a full block has gathered, so the remainder is
        // still in memory here.
        FlushStream();
        if (m_Stream && std::fflush(m_Stream) != 0)
            m_StreamFailed = true;
        // The stream is only let go, not closed; that stays with whoever opened it.
        m_Stream = nullptr;
        if (m_StreamFailed)
            return std::nullopt;
        // m_Streamed includes the room for the header, so it is the size of the whole metafile.
        // What went out at the start of the stream was only filler, and the answered header
        // belongs in its place.
        return MakeHeader(m_Streamed);
    }

    /// The objects deselected and deleted, and EMR_EOF; the recording ends.
    void WriteClosingRecords()
    {
        // Write does not look at this flag, so the records below still go out, while drawing from
        // now on leaves no records.
        m_Recording = false;
        // Stock objects are selected first, because an object should not be deleted while it is
        // selected.
        Select(ENHMETA_STOCK_OBJECT | BLACK_PEN);
        Select(ENHMETA_STOCK_OBJECT | WHITE_BRUSH);
        if (m_Font)
            Select(ENHMETA_STOCK_OBJECT | SYSTEM_FONT);
        if (m_Pen)
            Write(Record(EMR_DELETEOBJECT).Dword(kPenSlot));
        if (m_Brush)
            Write(Record(EMR_DELETEOBJECT).Dword(kBrushSlot));
        if (m_Font)
            Write(Record(EMR_DELETEOBJECT).Dword(kFontSlot));
        // No palette entries, the offset 16 where they would begin, and the record's own size
        // repeated at its end: 8 bytes of type and size and three fields make 20.
        Write(Record(EMR_EOF).Dword(0).Dword(16).Dword(20));
    }

    /// The header record of a metafile of `total` bytes, its records included.
    CByteBlock MakeHeader(std::size_t total) const
    {
        // A device without a usable resolution counts as 96 dpi, which also keeps the divisions
        // below from dividing by zero.
        const int dpiX = m_Caps[LOGPIXELSX] > 0 ? m_Caps[LOGPIXELSX] : 96;
        const int dpiY = m_Caps[LOGPIXELSY] > 0 ? m_Caps[LOGPIXELSY] : 96;
        // m_Bounds excludes its right and bottom edges while the header includes them, so {20, 20,
        // 50, 50} is written as 20, 20, 49, 49. With nothing drawn the box is empty.
        const RECT bounds = m_Bounds ? RECT{m_Bounds->left, m_Bounds->top, m_Bounds->right - 1,
                                            m_Bounds->bottom - 1}
                                     : RECT{0, 0, -1, -1};
        RECT frame{};
        // A frame given by the caller is written as it stands. Otherwise it follows from the
        // bounds: at 96 dpi a right edge at pixel 96 becomes 2540, which is one inch.
        if (m_Frame) {
            frame = *m_Frame;
        } else if (m_Bounds) {
            // The bounds in 0.01 mm, their last pixel included.
            frame = {MulDivRound(m_Bounds->left, 2540, dpiX),
                     MulDivRound(m_Bounds->top, 2540, dpiY),
                     MulDivRound(m_Bounds->right, 2540, dpiX),
                     MulDivRound(m_Bounds->bottom, 2540, dpiY)};
        }
        const DWORD descriptionOffset = m_Description.empty() ? 0 : kEnhMetaHeaderFullSize;
        CByteBlock headerBytes;
        CRecordWriter header(headerBytes, EMR_HEADER);
        header.Rect(bounds).Rect(frame).Dword(ENHMETA_SIGNATURE).Dword(0x10000);
        // The offset of nBytes, 48 here: 8 bytes of type and size, two rectangles of 16, the
        // signature and the version. The value covers the whole metafile, so it is patched in at
        // the end.
        const std::size_t bytesAt = header.Size();
        // The header is built in a buffer of its own and never passes through Write, so 1 is added
        // to count it. Written as a DWORD, the handle count gives nHandles 4 and sReserved 0 at
        // once.
        header
            .Dword(0) // nBytes, filled below
            .Dword(static_cast<DWORD>(m_RecordCount + 1))
            .Dword(kHandleCount) // nHandles and sReserved
            .Dword(static_cast<DWORD>(m_Description.size()))
            .Dword(descriptionOffset)
            .Dword(0) // nPalEntries
            .Long(m_Caps[HORZRES])
            .Long(m_Caps[VERTRES])
            .Long(m_Caps[HORZSIZE])
            .Long(m_Caps[VERTSIZE])
            .Dword(0)
            .Dword(0)
            .Dword(0)
            .Long(MulDivRound(m_Caps[HORZRES], 25400, dpiX))
            .Long(MulDivRound(m_Caps[VERTRES], 25400, dpiY));
        for (const char16_t c : m_Description)
            header.Bytes(std::array<BYTE, 2>{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8)});
        header.Finish();
        for (int i = 0; i < 4; ++i)
            headerBytes[bytesAt + static_cast<std::size_t>(i)] =
                static_cast<BYTE>(static_cast<DWORD>(total) >> (8 * i));
        return headerBytes;
    }

    /// The size of the header record: its fields and the description, padded to four bytes.
    std::size_t HeaderSize() const
    {
        // Must agree with what MakeHeader produces, since the room is reserved by this number. A
        // description of 11 characters gives 108 + 22 = 130, rounded up to 132.
        return (kEnhMetaHeaderFullSize + m_Description.size() * 2 + 3) & ~std::size_t{3};
    }

    // The device.

    int GetDeviceCaps(int index) const override
    {
        return index >= 0 && index < static_cast<int>(m_Caps.size())
                   ? m_Caps[static_cast<std::size_t>(index)]
                   : 0;
    }
    RECT GetDeviceBounds() const override
    {
        return {-kDeviceLimit, -kDeviceLimit, kDeviceLimit, kDeviceLimit};
    }

    // While a call is suppressed, the fills and lines below need only boxes for the header's
    // bounds, so exact shapes need not be worked out.
    bool MeasuresBoxesOnly() const override { return m_Suppress; }

    void FillRegion(const CRegion& area, const CFillSpec& fill, int rop2,
                    const CRegion* clip) override
    {
        if (!m_Recording || area.IsEmpty())
            return;
        // The call has its own record already. What is still missing is how far the drawing
        // reaches, and the laid-out area tells it.
        if (m_Suppress) {
            AddBounds(area.GetBox(), clip);
            return;
        }
        if (fill.kind == CFillSpec::Kind::Tile && fill.opaque != ~std::uint64_t{0}) {
            // A tile painted only in part (a hatch in TRANSPARENT mode): the painted pixels
            // become the area.
            const std::optional<CRegion> painted = OpaquePart(area, fill);
            if (!painted || painted->IsEmpty())
                return;
            FillPainted(*painted, fill, rop2, clip);
            return;
        }
        FillPainted(area, fill, rop2, clip);
    }

    void DrawThinLine(POINT from, POINT to, const CThinLineSpec& line, int& phase,
                      const CRegion* clip) override
    {
        if (!m_Recording)
            return;
        if (m_Suppress) {
            // The end points are pixels and the box excludes its far edges, hence the + 1: a line
            // from (10, 4) to (0, 0) gives {0, 0, 11, 5}.
            AddBounds({std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                       std::max(from.y, to.y) + 1},
                      clip);
            return;
        }
        SetClip(clip);
        SetRop2(line.rop2);
        // Background mode and colour only show in the gaps of a styled line, so a solid line
        // writes no records for them.
        if (line.style != PS_SOLID) {
            SetBkMode(line.opaqueGaps ? OPAQUE : TRANSPARENT);
            if (line.opaqueGaps)
                SetBkColor(line.gapColor);
        }
        SetPen(CPenKey{line.style, 0, line.color});
        // A line going on from the last one keeps the pen's pattern running.
        if (phase == 0 || !m_LastPoint || m_LastPoint->x != from.x || m_LastPoint->y != from.y)
            Write(Record(EMR_MOVETOEX).Long(from.x).Long(from.y));
        m_PositionKnown = false; // the player's current position is no longer the DC's
        Write(Record(EMR_LINETO).Long(to.x).Long(to.y));
        m_LastPoint = to;
        // The pattern advances by the longer of the two spans: from (0, 0) to (10, 4) it moves on
        // by 10. The caller passes the phase on to the next segment.
        phase += std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
        AddBounds({std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                   std::max(from.y, to.y) + 1},
                  clip);
    }

    void FillMask(const CCoverageMask& mask, COLORREF color, const CRegion* clip) override
    {
        if (!m_Recording)
            return;
        if (m_Suppress) {
            AddBounds(mask.bounds, clip);
            return;
        }
        // The covered pixels as runs, row by row.
        std::vector<POINT> points;
        std::vector<int> counts;
        for (LONG y = mask.bounds.top; y < mask.bounds.bottom; ++y) {
            // The inner loop moves x past each run, so the for statement has no step. Covered
            // pixels 3 to 5 of row 7 become the rectangle (3, 7), (6, 7), (6, 8), (3, 8).
            for (LONG x = mask.bounds.left; x < mask.bounds.right;) {
                if (!mask.IsCovered(x, y)) {
                    ++x;
                    continue;
                }
                const LONG start = x;
                while (x < mask.bounds.right && mask.IsCovered(x, y))
                    ++x;
                points.insert(points.end(), {{start, y}, {x, y}, {x, y + 1}, {start, y + 1}});
                counts.push_back(4);
            }
        }
        if (counts.empty())
            return;
        // The runs do not overlap and share one direction, so WINDING simply joins them into one
        // region.
        const std::optional<CRegion> covered = CRegion::FromPolygons(points, counts, WINDING);
        if (!covered)
            return;
        CFillSpec fill;
        fill.color = color;
        FillPainted(*covered, fill, R2_COPYPEN, clip);
    }

    BOOL Blit(const CBlitSpec& blit, const CRegion* clip) override
    {
        if (!m_Recording)
            return FALSE;
        const RECT& d = blit.dest;
        // Without width or height there is nothing to draw, which counts as success and leaves no
        // record.
        if (d.left == d.right || d.top == d.bottom)
            return TRUE;
        // The state comes before Record is called for the blit. Both append to the same bytes, so
        // a state record written later would land inside the unfinished blit record.
        SetClip(clip);
        SetStretchMode(blit.stretchMode);
        if (blit.pattern)
            SetBrush(*blit.pattern);
        const RECT box{std::min(d.left, d.right), std::min(d.top, d.bottom),
                       std::max(d.left, d.right), std::max(d.top, d.bottom)};
        // Without a source bitmap the raster operation works on the brush and the destination
        // alone, so a record without image data is enough.
        if (!blit.sourceBitmap) {
            CRecordWriter record = Record(EMR_BITBLT);
            record.Rect({box.left, box.top, box.right - 1, box.bottom - 1})
                .Long(d.left)
                .Long(d.top)
                .Long(d.right - d.left)
                .Long(d.bottom - d.top)
                .Dword(blit.rop)
                .Long(0)
                .Long(0);
            // The identity transform for the source. The record stores the bit patterns of the
            // floats, and memcpy reads them without breaking the aliasing rules.
            for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
                DWORD raw = 0;
                std::memcpy(&raw, &v, sizeof raw);
                record.Dword(raw);
            }
            // The remaining source fields, among them the offsets and sizes of the bitmap header
            // and bits, are zero because no bitmap follows.
            record.Dword(0).Dword(0).Dword(0).Dword(0).Dword(0).Dword(0);
            Write(record);
            AddBounds(box, clip);
            return TRUE;
        }
        // The source rectangle's pixels, in the direction the source runs.
        const CBitmapObject& source = *blit.sourceBitmap;
        const RECT& s = blit.source;
        const LONG sx0 = std::min(s.left, s.right), sx1 = std::max(s.left, s.right);
        const LONG sy0 = std::min(s.top, s.bottom), sy1 = std::max(s.top, s.bottom);
        const LONG width = sx1 - sx0, height = sy1 - sy0;
        // The product is taken in 64 bits, so two large sides cannot wrap round below the limit of
        // 33554432 pixels. State records already written may stay, since they match the remembered
        // state.
        if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxMetaBitmapPixels)
            return FALSE;
        // Starts out black. Pixels of the source rectangle that lie outside the bitmap are skipped
        // below and stay that way.
        std::vector<DWORD> pixels(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        for (LONG y = 0; y < height; ++y) {
            const LONG sy = s.top <= s.bottom ? sy0 + y : sy1 - 1 - y;
            if (sy < 0 || sy >= source.height)
                continue;
            const DWORD* row = source.Row(sy);
            for (LONG x = 0; x < width; ++x) {
                const LONG sx = s.left <= s.right ? sx0 + x : sx1 - 1 - x;
                if (sx < 0 || sx >= source.width)
                    continue;
                DWORD pixel = row[sx] & 0x00FFFFFF;
                // Monochrome sources take the destination's text (0) and background (1) colours.
                if (source.IsMono())
                    pixel = ToPixel(pixel ? blit.destBkColor : blit.destTextColor);
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)] = pixel;
            }
        }
        const auto [info, bits] = MakeDib(width, height, pixels);
        // The destination keeps its direction; the source now runs forwards.
        const LONG cx = (d.right - d.left) * (s.left <= s.right ? 1 : -1);
        const LONG cy = (d.bottom - d.top) * (s.top <= s.bottom ? 1 : -1);
        const LONG x = cx == d.right - d.left ? d.left : d.right;
        const LONG y = cy == d.bottom - d.top ? d.top : d.bottom;
        // The fixed fields take 80 bytes, so the bitmap header begins at 80 and, being 40 bytes
        // long, is followed by the bits at 120.
        CRecordWriter record = Record(EMR_STRETCHDIBITS);
        record.Rect({box.left, box.top, box.right - 1, box.bottom - 1})
            .Long(x)
            .Long(y)
            .Long(0)
            .Long(0)
            .Long(width)
            .Long(height)
            .Dword(80)
            .Dword(static_cast<DWORD>(info.size()))
            .Dword(static_cast<DWORD>(80 + info.size()))
            .Dword(static_cast<DWORD>(bits.size()))
            .Dword(0)
            .Dword(blit.rop)
            .Long(cx)
            .Long(cy);
        record.Bytes(info).Bytes(bits);
        Write(record);
        AddBounds(box, clip);
        return TRUE;
    }

    COLORREF GetPixel(int, int) const override { return CLR_INVALID; }

    COLORREF SetPixel(int x, int y, COLORREF color, const CRegion* clip) override
    {
        if (!m_Recording)
            return CLR_INVALID;
        if (m_Suppress) {
            AddBounds({x, y, x + 1, y + 1}, clip);
            // Answers the colour as if it had been set, just as when the pixel is recorded, so the
            // caller sees no difference.
            return color & 0x00FFFFFF;
        }
        SetClip(clip);
        Write(Record(EMR_SETPIXELV).Long(x).Long(y).Dword(color & 0x00FFFFFF));
        AddBounds({x, y, x + 1, y + 1}, clip);
        return color & 0x00FFFFFF;
    }

private:
    // ---- the calls recorded as calls

    bool RecordCall(const CDCCallView& call, CMetaFileDC& dc)
    {
        // An argument the call did not bring reads as 0 instead of reaching past the end.
        const auto arg = [&call](std::size_t i) {
            return i < call.args.size() ? static_cast<LONG>(call.args[i]) : 0;
        };
        // Records hold device pixels, so the mapping is applied here. This is why OnCall writes
        // nothing when the window, the viewport or the mapping mode changes.
        const auto device = [&dc](LONG x, LONG y) {
            POINT point{x, y};
            dc.LPtoDP(&point);
            return point;
        };
        const auto devicePoints = [this, &dc](std::span<const POINT> points) {
            // The vector is reused to save an allocation per call. The answered span looks into
            // it, so it only holds until the next use of this helper.
            std::vector<POINT>& result = m_DevicePoints;
            result.assign(points.begin(), points.end());
            if (!result.empty())
                dc.LPtoDP(result.data(), static_cast<int>(result.size()));
            return std::span<const POINT>(result);
        };

        switch (call.op) {
        case DCOp::MoveTo: {
            // The player and the device context are at the same point after this record, so a
            // following LineTo needs no move of its own.
            const POINT p = device(arg(0), arg(1));
            Write(Record(EMR_MOVETOEX).Long(p.x).Long(p.y));
            m_PositionKnown = true;
            return true;
        }
        case DCOp::BeginPath: Write(Record(EMR_BEGINPATH)); return true;
        case DCOp::EndPath: Write(Record(EMR_ENDPATH)); return true;
        case DCOp::CloseFigure: Write(Record(EMR_CLOSEFIGURE)); return true;
        case DCOp::AbortPath: Write(Record(EMR_ABORTPATH)); return true;
        case DCOp::FillPath:
        case DCOp::StrokePath:
        case DCOp::StrokeAndFillPath:
            // The path is painted with the pen, brush and modes of this moment, so they are
            // brought up to date just before the record.
            SyncShape(dc);
            // The bounds in the record are left empty. The real extent reaches the header through
            // AddBounds while the device draws the suppressed call.
            Write(Record(call.op == DCOp::FillPath     ? EMR_FILLPATH
                         : call.op == DCOp::StrokePath ? EMR_STROKEPATH
                                                       : EMR_STROKEANDFILLPATH)
                      .Rect({0, 0, -1, -1}));
            return true;
        case DCOp::LineTo: {
            SyncLine(dc);
            // The call has not been carried out yet, so the current position is still the start of
            // the line. Afterwards both sides stand at its end, and m_PositionKnown stays true.
            KnowPosition(dc);
            const POINT p = device(arg(0), arg(1));
            Write(Record(EMR_LINETO).Long(p.x).Long(p.y));
            return true;
        }
        case DCOp::Polyline:
        case DCOp::Polygon: {
            if (call.points.empty())
                return true; // nothing is drawn
            const bool line = call.op == DCOp::Polyline;
            if (line)
                SyncLine(dc);
            else
                SyncShape(dc);
            const std::span<const POINT> points = devicePoints(call.points);
            // As the system's own recorder does, points that all fit 16 bits are stored in
            // the compact records, which readers of metafiles expect.
            const bool compact = FitShorts(points);
            // The fixed part is 28 bytes. A hundred points add 400 bytes in the compact form and
            // 800 in the other.
            CRecordWriter record = Record(line ? (compact ? EMR_POLYLINE16 : EMR_POLYLINE)
                                               : (compact ? EMR_POLYGON16 : EMR_POLYGON));
            record.Rect(PointBounds(points)).Dword(static_cast<DWORD>(points.size()));
            WritePoints(record, points, compact);
            Write(record);
            return true;
        }
        case DCOp::PolyPolygon: {
            if (call.points.empty() || call.counts.empty())
                return true;
            SyncShape(dc);
            const std::span<const POINT> points = devicePoints(call.points);
            const bool compact = FitShorts(points);
            CRecordWriter record = Record(compact ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON);
            // All counts come first and then all points in one run: a triangle and a square are
            // stored as 3, 4 and then seven points.
            record.Rect(PointBounds(points))
                .Dword(static_cast<DWORD>(call.counts.size()))
                .Dword(static_cast<DWORD>(points.size()));
            for (const int count : call.counts)
                record.Dword(static_cast<DWORD>(count));
            WritePoints(record, points, compact);
            Write(record);
            return true;
        }
        case DCOp::Rectangle:
        case DCOp::Ellipse: {
            RECT box{arg(0), arg(1), arg(2), arg(3)};
            dc.LPtoDP(&box);
            SyncShape(dc);
            Write(Record(call.op == DCOp::Rectangle ? EMR_RECTANGLE : EMR_ELLIPSE).Rect(box));
            return true;
        }
        case DCOp::Arc:
        case DCOp::ArcTo: {
            RECT box{arg(0), arg(1), arg(2), arg(3)};
            dc.LPtoDP(&box);
            const POINT start = device(arg(4), arg(5));
            const POINT end = device(arg(6), arg(7));
            SyncLine(dc);
            // ArcTo joins the current position to the start of the arc with a line, so the player
            // has to be there. A plain Arc does not use the position.
            if (call.op == DCOp::ArcTo)
                KnowPosition(dc);
            Write(Record(call.op == DCOp::Arc ? EMR_ARC : EMR_ARCTO)
                      .Rect(box)
                      .Long(start.x)
                      .Long(start.y)
                      .Long(end.x)
                      .Long(end.y));
            return true;
        }
        case DCOp::TextOut: RecordText(dc, arg(0), arg(1), LoggedText(call.text)); return true;
        // Answering false leaves the call to the device methods, which then write their own
        // records for what is laid out.
        default: return false;
        }
    }

    void RecordText(CMetaFileDC& dc, LONG x, LONG y, std::string_view bytes)
    {
        SetClip(dc.GetDeviceClip());
        // The charset of this font also decides below how the bytes become UTF-16.
        const LOGFONT font = SyncFont(dc);
        SetTextColor(dc.ResolveColor(dc.GetTextColor()) & 0x00FFFFFF);
        SetBkMode(dc.GetBkMode());
        SetBkColor(dc.ResolveColor(dc.GetBkColor()) & 0x00FFFFFF);
        const UINT align = dc.GetTextAlign();
        SetTextAlign(align);
        const bool updatePosition = (align & TA_UPDATECP) != 0;
        // With TA_UPDATECP the text begins at the current position and the coordinates of the call
        // are ignored, so the player's position has to be right first.
        if (updatePosition)
            KnowPosition(dc);
        POINT reference{x, y};
        if (updatePosition)
            reference = dc.GetCurrentPosition();
        dc.LPtoDP(&reference);

        const std::u16string units = CharsetToUtf16(bytes, font.lfCharSet);
        // The advance of each character in device pixels: from the extents of single-byte
        // text, else the width shared out evenly.
        std::vector<LONG> advances(units.size(), 0);
        if (!bytes.empty()) {
            std::vector<int> extents(bytes.size(), 0);
            SIZE size{};
            dc.GetTextExtentExPoint(bytes, 0, nullptr, extents.data(), &size);
            // The extents run up from the start of the text, so each advance is the difference of
            // two neighbours: 7, 15, 20 give 7, 8, 5. Scaling the running totals instead of the
            // single advances keeps rounding errors from adding up.
            if (units.size() == bytes.size()) {
                int previous = 0;
                for (std::size_t i = 0; i < units.size(); ++i) {
                    const int at = dc.ScaleLengthX(extents[i]);
                    advances[i] = at - previous;
                    previous = at;
                }
            } else if (!units.empty()) {
                // Bytes and characters do not pair up here, as with double-byte charsets. A width
                // of 40 over three characters gives 13 each, and the remainder is dropped.
                const auto share =
                    static_cast<LONG>(dc.ScaleLengthX(size.cx) / static_cast<int>(units.size()));
                std::fill(advances.begin(), advances.end(), share);
            }
        }
        const auto count = static_cast<DWORD>(units.size());
        const DWORD stringOffset = 76;
        // The string begins after the 76 fixed bytes and is padded to a multiple of four: three
        // characters take 6 bytes, padded to 8, so the advances begin at 84.
        const DWORD dxOffset = stringOffset + ((count * 2 + 3) & ~DWORD{3});
        CRecordWriter record = Record(EMR_EXTTEXTOUTW);
        record.Rect({0, 0, -1, -1})
            .Dword(1) // GM_COMPATIBLE
            .Dword(0)
            .Dword(0)
            .Long(reference.x)
            .Long(reference.y)
            .Dword(count)
            .Dword(stringOffset)
            .Dword(0)
            .Rect({0, 0, -1, -1})
            .Dword(dxOffset);
        for (const char16_t c : units)
            record.Bytes(std::array<BYTE, 2>{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8)});
        // Makes good the rounding in dxOffset; without it an odd count would put the advances two
        // bytes before their stated offset.
        if (count % 2)
            record.Bytes(std::array<BYTE, 2>{0, 0});
        for (const LONG advance : advances)
            record.Long(advance);
        Write(record);
    }

    /// Makes the player's current position the device context's, when it may not be.
    void KnowPosition(const CMetaFileDC& dc)
    {
        if (m_PositionKnown)
            return;
        POINT p = dc.GetCurrentPosition();
        dc.LPtoDP(&p);
        Write(Record(EMR_MOVETOEX).Long(p.x).Long(p.y));
        m_PositionKnown = true;
    }

    // Brings the player's clip, mix mode, background and pen in line with the device context. It
    // may write several records, so it must run before the record of the line is begun.
    void SyncLine(CMetaFileDC& dc)
    {
        SetClip(dc.GetDeviceClip());
        SetRop2(dc.GetROP2());
        SetBkMode(dc.GetBkMode());
        SetBkColor(dc.ResolveColor(dc.GetBkColor()) & 0x00FFFFFF);
        SetPen(PenOf(dc));
    }

    void SyncShape(CMetaFileDC& dc)
    {
        SyncLine(dc);
        SetPolyFillMode(dc.GetPolyFillMode());
        // The device context's origin serves as the default. BrushOf replaces it with the fill's
        // own origin when the brush has a pattern.
        POINT origin = dc.GetBrushOrg();
        const CBrushKey brush = BrushOf(dc, origin);
        SetBrush(brush, origin);
    }

    static CPenKey PenOf(const CMetaFileDC& dc)
    {
        const CPen* pen = dc.GetCurrentPen();
        const CPenObject* object = FindPenObject(pen ? pen->m_hObject : 0);
        // A missing pen and a null pen give the same key, so changing from one to the other writes
        // nothing.
        if (!object || object->logPen.lopnStyle == PS_NULL)
            return {PS_NULL, 0, 0};
        CPenKey key;
        key.style = object->logPen.lopnStyle & PS_STYLE_MASK;
        key.width =
            object->logPen.lopnWidth.x > 0 ? dc.ScaleLengthX(object->logPen.lopnWidth.x) : 0;
        key.color = dc.ResolveColor(object->logPen.lopnColor) & 0x00FFFFFF;
        key.geometric = object->geometric;
        if (key.geometric) {
            // Scaling may bring a thin geometric pen down to 0, so the width is held at one pixel
            // or more.
            key.width = std::max<LONG>(key.width, 1);
            key.endCap = object->endCap;
            key.join = object->join;
        }
        return key;
    }

    static CBrushKey BrushOf(CMetaFileDC& dc, POINT& origin)
    {
        const CBrush* brush = dc.GetCurrentBrush();
        const HGDIOBJ handle = brush ? brush->m_hObject : 0;
        const CBrushObject* object = FindBrushObject(handle);
        CBrushKey key;
        if (!object || object->logBrush.lbStyle == BS_NULL)
            return key;
        if (object->logBrush.lbStyle == BS_SOLID) {
            key.kind = CBrushKey::Kind::Solid;
            key.color = dc.ResolveColor(object->logBrush.lbColor) & 0x00FFFFFF;
            return key;
        }
        const std::optional<CFillSpec> fill = dc.GetBrushFill(handle);
        // A brush whose fill cannot be had is recorded as a null brush, so the shape keeps its
        // outline and stays unfilled.
        if (!fill)
            return key;
        origin = fill->origin;
        // Hatches up to HS_DIAGCROSS can be named by number in the record. Any other patterned
        // brush is stored as its 8 x 8 colours.
        if (object->logBrush.lbStyle == BS_HATCHED && object->logBrush.lbHatch <= HS_DIAGCROSS) {
            key.kind = CBrushKey::Kind::Hatched;
            key.color = dc.ResolveColor(object->logBrush.lbColor) & 0x00FFFFFF;
            key.hatch = static_cast<UINT>(object->logBrush.lbHatch);
            return key;
        }
        key.kind = CBrushKey::Kind::Tile;
        key.tile = fill->tile;
        return key;
    }

    LOGFONT SyncFont(const CMetaFileDC& dc)
    {
        const CFont* current = dc.GetCurrentFont();
        const CFontObject* object = FindFontObject(current ? current->m_hObject : 0);
        if (!object)
            object = FindFontObject(GetStockObject(SYSTEM_FONT));
        LOGFONT font{};
        if (object)
            font = object->logFont;
        // Outside MM_TEXT the height is in logical units, while the metafile is played in device
        // pixels, so it is converted before the comparison with the last font.
        if (dc.GetMapMode() != MM_TEXT) {
            const int height = dc.ScaleLengthY(font.lfHeight);
            font.lfHeight = font.lfHeight < 0 ? -height : height;
        }
        if (m_Font && SameFont(*m_Font, font))
            return font;
        // The slot has to be free before a new font goes into it, so the old one is deselected and
        // deleted first.
        if (m_Font) {
            Select(ENHMETA_STOCK_OBJECT | SYSTEM_FONT);
            Write(Record(EMR_DELETEOBJECT).Dword(kFontSlot));
        }
        CRecordWriter record = Record(EMR_EXTCREATEFONTINDIRECTW);
        record.Dword(kFontSlot)
            .Long(font.lfHeight)
            .Long(font.lfWidth)
            .Long(font.lfEscapement)
            .Long(font.lfOrientation)
            .Long(font.lfWeight)
            .Bytes(std::array<BYTE, 8>{font.lfItalic, font.lfUnderline, font.lfStrikeOut,
                                       font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision,
                                       font.lfQuality, font.lfPitchAndFamily});
        // strnlen stops at LF_FACESIZE, so a name filling the whole array without a terminator is
        // not read past its end.
        const std::size_t faceLength = strnlen(font.lfFaceName, LF_FACESIZE);
        std::u16string face =
            CharsetToUtf16(std::string_view(font.lfFaceName, faceLength), ANSI_CHARSET);
        // The record has a fixed field for the name: shorter names are filled up with '\0', longer
        // ones are cut, and the last character is made a terminator in either case.
        face.resize(LF_FACESIZE, u'\0');
        face.back() = u'\0';
        for (const char16_t c : face)
            record.Bytes(std::array<BYTE, 2>{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8)});
        Write(record);
        Select(kFontSlot);
        // The converted font is remembered, not the one selected. The same font under another
        // mapping scale therefore counts as different and is created again.
        m_Font = font;
        return font;
    }

    void SetTextColor(COLORREF color)
    {
        // The state setters share this pattern: an unchanged value writes nothing, a new one is
        // written and then remembered. A state record written past them would leave the remembered
        // value wrong.
        if (color == m_TextColor)
            return;
        Write(Record(EMR_SETTEXTCOLOR).Dword(color));
        m_TextColor = color;
    }

    void SetTextAlign(UINT align)
    {
        if (align == m_TextAlign)
            return;
        Write(Record(EMR_SETTEXTALIGN).Dword(align));
        m_TextAlign = align;
    }

    void SetPolyFillMode(int mode)
    {
        if (mode == m_PolyFillMode)
            return;
        Write(Record(EMR_SETPOLYFILLMODE).Long(mode));
        m_PolyFillMode = mode;
    }

    void SetStretchMode(int mode)
    {
        if (mode == m_StretchMode)
            return;
        Write(Record(EMR_SETSTRETCHBLTMODE).Long(mode));
        m_StretchMode = mode;
    }

    // ---- the device's records

    static LONG MulDivRound(LONG value, LONG numerator, LONG denominator)
    {
        // Calculated in double, because the product can exceed 32 bits. 1920 pixels at 96 dpi give
        // 1920 * 25400 / 96 = 508000 micrometres.
        const double result = static_cast<double>(value) * numerator / denominator;
        return static_cast<LONG>(std::lround(result));
    }

    /// A record begun at the end of the records; Write finishes it.
    CRecordWriter Record(DWORD type) { return CRecordWriter(m_Records, type); }

    void Write(const CRecordWriter& record)
    {
        // The record is complete after this and its writer must not be used again, since the flush
        // below may clear the bytes it points into.
        record.Finish();
        ++m_RecordCount;
        // Flushing happens between records only, so the size field of a record being built is
        // still in memory when Finish fills it in.
        if (m_Stream && m_Records.size() >= kStreamBlock)
            FlushStream();
    }

    /// The records gathered go to the stream. After a failed write the records are still
    /// counted but dropped, so that memory stays bounded; the end reports the failure.
    void FlushStream()
    {
        if (!m_Stream)
            return;
        const std::size_t size = m_Records.size();
        // With nothing left to write, 0 bytes asked and 0 written are equal, so an empty flush
        // does not count as a failure.
        if (!m_StreamFailed && std::fwrite(m_Records.data(), 1, size, m_Stream) != size)
            m_StreamFailed = true;
        m_Streamed += size;
        m_Records.Clear();
    }

    void AddBounds(RECT box, const CRegion* clip)
    {
        // Only the clip's bounding box is used, so the bounds may be larger than what shows: {0,
        // 0, 50, 50} under a clip box {20, 20, 100, 100} counts as {20, 20, 50, 50}.
        if (clip) {
            const RECT c = clip->GetBox();
            box = {std::max(box.left, c.left), std::max(box.top, c.top),
                   std::min(box.right, c.right), std::min(box.bottom, c.bottom)};
        }
        // A box wholly outside the clip comes out of the step above with its sides crossed, and
        // joining it would wrongly widen the bounds.
        if (box.right <= box.left || box.bottom <= box.top)
            return;
        if (!m_Bounds) {
            m_Bounds = box;
            return;
        }
        m_Bounds =
            RECT{std::min(m_Bounds->left, box.left), std::min(m_Bounds->top, box.top),
                 std::max(m_Bounds->right, box.right), std::max(m_Bounds->bottom, box.bottom)};
    }

    void Select(DWORD object) { Write(Record(EMR_SELECTOBJECT).Dword(object)); }

    void SetClip(const CRegion* clip)
    {
        const bool same = clip ? (m_Clip && *m_Clip == *clip) : !m_Clip;
        if (same)
            return;
        if (!clip) {
            // No region data together with RGN_COPY takes the clip away. A clip that is an empty
            // region is another case: it is written as a region without rectangles and hides
            // everything.
            Write(Record(EMR_EXTSELECTCLIPRGN).Dword(0).Dword(RGN_COPY));
            m_Clip.reset();
            return;
        }
        const std::vector<BYTE> data = RegionData(*clip);
        Write(Record(EMR_EXTSELECTCLIPRGN)
                  .Dword(static_cast<DWORD>(data.size()))
                  .Dword(RGN_COPY)
                  .Bytes(data));
        m_Clip = *clip;
    }

    void SetRop2(int rop2)
    {
        if (rop2 == m_Rop2)
            return;
        Write(Record(EMR_SETROP2).Long(rop2));
        m_Rop2 = rop2;
    }

    void SetBkMode(int mode)
    {
        if (mode == m_BkMode)
            return;
        Write(Record(EMR_SETBKMODE).Long(mode));
        m_BkMode = mode;
    }

    void SetBkColor(COLORREF color)
    {
        if (color == m_BkColor)
            return;
        Write(Record(EMR_SETBKCOLOR).Dword(color));
        m_BkColor = color;
    }

    void SetPen(const CPenKey& wanted)
    {
        if (m_Pen && *m_Pen == wanted)
            return;
        // The old pen leaves the slot before the new one is created in it; the stock pen stands in
        // between.
        if (m_Pen) {
            Select(ENHMETA_STOCK_OBJECT | BLACK_PEN);
            Write(Record(EMR_DELETEOBJECT).Dword(kPenSlot));
        }
        if (wanted.geometric) {
            // The record is 52 bytes long, the type and size and eleven fields of four bytes. Both
            // offsets therefore point at its end, with sizes of 0.
            Write(Record(EMR_EXTCREATEPEN)
                      .Dword(kPenSlot)
                      .Dword(52) // offBmi, cbBmi, offBits, cbBits: no pattern
                      .Dword(0)
                      .Dword(52)
                      .Dword(0)
                      .Dword(PS_GEOMETRIC | wanted.style | wanted.endCap | wanted.join)
                      .Long(wanted.width)
                      .Dword(BS_SOLID)
                      .Dword(wanted.color)
                      .Dword(0)
                      .Dword(0));
        } else {
            Write(Record(EMR_CREATEPEN)
                      .Dword(kPenSlot)
                      .Dword(wanted.style)
                      .Long(wanted.width)
                      .Long(0)
                      .Dword(wanted.color));
        }
        Select(kPenSlot);
        m_Pen = wanted;
    }

    void SetBrush(const CFillSpec& fill)
    {
        CBrushKey key;
        // Whatever is not solid arrives as colours, so a hatched fill drawn through the device is
        // stored as a tile too.
        key.kind =
            fill.kind == CFillSpec::Kind::Solid ? CBrushKey::Kind::Solid : CBrushKey::Kind::Tile;
        if (key.kind == CBrushKey::Kind::Solid)
            key.color = fill.color;
        else
            key.tile = fill.tile;
        SetBrush(key, fill.origin);
    }

    /// Selects the brush; patterned brushes are realised at `origin`, so a new origin makes
    /// the brush again.
    void SetBrush(const CBrushKey& key, POINT origin)
    {
        const bool patterned =
            key.kind == CBrushKey::Kind::Tile || key.kind == CBrushKey::Kind::Hatched;
        // A solid or null brush looks the same at any origin, so no record is written for it and
        // m_BrushOrg keeps the last origin actually sent.
        if (patterned && (origin.x != m_BrushOrg.x || origin.y != m_BrushOrg.y)) {
            Write(Record(EMR_SETBRUSHORGEX).Long(origin.x).Long(origin.y));
            m_BrushOrg = origin;
            if (m_Brush && m_Brush->kind != CBrushKey::Kind::Solid &&
                m_Brush->kind != CBrushKey::Kind::Null) {
                Select(ENHMETA_STOCK_OBJECT | WHITE_BRUSH);
                Write(Record(EMR_DELETEOBJECT).Dword(kBrushSlot));
                // Forgetting the brush here makes the code below create it again, even for an
                // equal key, and keeps the slot from being deleted a second time.
                m_Brush.reset();
            }
        }
        if (m_Brush && *m_Brush == key)
            return;
        if (m_Brush) {
            Select(ENHMETA_STOCK_OBJECT | WHITE_BRUSH);
            Write(Record(EMR_DELETEOBJECT).Dword(kBrushSlot));
        }
        if (key.kind != CBrushKey::Kind::Tile) {
            const DWORD style = key.kind == CBrushKey::Kind::Null      ? BS_NULL
                                : key.kind == CBrushKey::Kind::Hatched ? BS_HATCHED
                                                                       : BS_SOLID;
            Write(Record(EMR_CREATEBRUSHINDIRECT)
                      .Dword(kBrushSlot)
                      .Dword(style)
                      .Dword(key.color)
                      .Dword(key.hatch));
        } else {
            std::vector<DWORD> pixels;
            for (const COLORREF c : key.tile)
                pixels.push_back(ToPixel(c));
            // The fixed part is 32 bytes. The header's 40 bytes follow it, and the 64 pixels of 4
            // bytes, 256 in all, begin at 72.
            const auto [info, bits] = MakeDib(8, 8, pixels);
            Write(Record(EMR_CREATEDIBPATTERNBRUSHPT)
                      .Dword(kBrushSlot)
                      .Dword(0)
                      .Dword(32)
                      .Dword(static_cast<DWORD>(info.size()))
                      .Dword(static_cast<DWORD>(32 + info.size()))
                      .Dword(static_cast<DWORD>(bits.size()))
                      .Bytes(info)
                      .Bytes(bits));
        }
        Select(kBrushSlot);
        m_Brush = key;
    }

    void FillPainted(const CRegion& area, const CFillSpec& fill, int rop2, const CRegion* clip)
    {
        SetClip(clip);
        SetRop2(rop2);
        SetBrush(fill);
        const std::vector<BYTE> data = RegionData(area);
        const RECT box = area.GetBox();
        // The record names its brush by slot number, so SetBrush must have filled the slot before
        // this point.
        Write(Record(EMR_FILLRGN)
                  .Rect({box.left, box.top, box.right - 1, box.bottom - 1})
                  .Dword(static_cast<DWORD>(data.size()))
                  .Dword(kBrushSlot)
                  .Bytes(data));
        AddBounds(box, clip);
    }

    static std::optional<CRegion> OpaquePart(const CRegion& area, const CFillSpec& fill)
    {
        std::vector<POINT> points;
        std::vector<int> counts;
        const RECT box = area.GetBox();
        for (LONG y = box.top; y < box.bottom; ++y) {
            // Works like the runs in FillMask: each stretch of painted pixels in a row becomes a
            // one-pixel-high rectangle whose right edge is excluded.
            for (LONG x = box.left; x < box.right;) {
                bool painted = false;
                fill.GetColorAt(x, y, painted);
                if (!painted) {
                    ++x;
                    continue;
                }
                const LONG start = x;
                while (x < box.right) {
                    fill.GetColorAt(x, y, painted);
                    if (!painted)
                        break;
                    ++x;
                }
                points.insert(points.end(), {{start, y}, {x, y}, {x, y + 1}, {start, y + 1}});
                counts.push_back(4);
            }
        }
        // An empty region says that nothing is painted, while no region at all says that building
        // it failed. FillRegion draws nothing in either case.
        if (counts.empty())
            return CRegion();
        const std::optional<CRegion> pattern = CRegion::FromPolygons(points, counts, WINDING);
        // The runs were looked for in the bounding box, so they are cut back to the area, which
        // may have holes or slanted edges.
        return pattern ? CRegion::Combine(area, *pattern, RGN_AND) : std::nullopt;
    }

    bool m_Recording = false;
    std::array<int, 128> m_Caps{};
    std::optional<RECT> m_Frame;
    std::u16string m_Description;
    CByteBlock m_Records;
    std::size_t m_RecordCount = 0;
    // In device pixels, with the right and bottom edges excluded; none until something visible is
    // drawn.
    std::optional<RECT> m_Bounds;
    // Describes what is in the pen slot of the player's handle table; none means that the slot is
    // empty. m_Brush and m_Font do the same for theirs.
    std::optional<CPenKey> m_Pen;
    std::optional<CBrushKey> m_Brush;
    std::optional<LOGFONT> m_Font;
    bool m_Suppress = false;      // the current call is recorded as a call: no pixel records
    bool m_PositionKnown = false; // the player's current position is the device context's
    COLORREF m_TextColor = 0;
    UINT m_TextAlign = 0;
    int m_PolyFillMode = ALTERNATE;
    int m_StretchMode = BLACKONWHITE;
    int m_Rop2 = R2_COPYPEN;
    int m_BkMode = OPAQUE;
    COLORREF m_BkColor = RGB(255, 255, 255);
    POINT m_BrushOrg{};
    std::optional<CRegion> m_Clip;
    std::optional<POINT> m_LastPoint;
    std::vector<POINT> m_DevicePoints; // the points of the last poly call, in device pixels
    std::FILE* m_Stream = nullptr;     // where a streamed recording's records go
    std::size_t m_Streamed = 0;        // the bytes written there, the header's room included
    bool m_StreamFailed = false;
};

CMetaFileDC::CMetaFileDC() : CMetaFileDC(new CEmfRecordingBackend) {}

// The base class owns the recorder, and m_Recorder is a second, borrowed pointer to it that gives
// access to the recording methods. It must not be deleted here.
CMetaFileDC::CMetaFileDC(CEmfRecordingBackend* recorder)
    : CDC(std::unique_ptr<CDCBackend>(recorder)), m_Recorder(recorder)
{
    SetCallSink(this);
}

CMetaFileDC::~CMetaFileDC()
{
    // The sink is taken away while this object is still whole, so that no call made during the
    // base class's destruction reaches OnCall.
    SetCallSink(nullptr);
}

void CMetaFileDC::OnCall(const CDCCallView& call)
{
    m_Recorder->OnCall(call, *this);
}

BOOL CMetaFileDC::CreateEnhanced(CDC* reference, const char* fileName, const RECT* frame,
                                 const char* description)
{
    // One recording at a time: a running one is left untouched. After it is closed the same device
    // context can start another.
    if (m_Recorder->IsRecording())
        return FALSE;
    m_Recorder->Start(reference, frame, description);
    m_FileName = fileName ? fileName : "";
    return TRUE;
}

BOOL CMetaFileDC::StreamTo(std::FILE* file)
{
    return m_Recorder->StreamTo(file) ? TRUE : FALSE;
}

std::optional<CByteBlock> CMetaFileDC::CloseStreamed()
{
    if (!m_Recorder->IsRecording() || !m_Recorder->IsStreaming())
        return std::nullopt;
    return m_Recorder->FinishStream();
}

HENHMETAFILE CMetaFileDC::CloseEnhanced()
{
    if (!m_Recorder->IsRecording())
        return 0;
    if (m_Recorder->IsStreaming()) {
        // The records are in the stream, not here: the recording ends without a metafile.
        m_Recorder->FinishStream();
        return 0;
    }
    CByteBlock bytes = m_Recorder->Finish();
    if (!m_FileName.empty()) {
        // The recording has ended by now, so when the file cannot be written the bytes are given
        // up and the answer is 0.
        std::ofstream file(m_FileName, std::ios::binary | std::ios::trunc);
        if (!file.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size())))
            return 0;
    }
    // The block is handed over without a copy. Above kMaxEnhMetaFileBytes the answer is 0,
    // although a named file has already been written.
    return SetEnhMetaFileBits(std::move(bytes));
}

std::unique_ptr<CMetaFileDC> CreateEnhMetaFile(CDC* reference, const char* fileName,
                                               const RECT* frame, const char* description)
{
    auto dc = std::make_unique<CMetaFileDC>();
    if (!dc->CreateEnhanced(reference, fileName, frame, description))
        return nullptr;
    return dc;
}

HENHMETAFILE CloseEnhMetaFile(std::unique_ptr<CMetaFileDC> dc)
{
    // The device context was passed in by ownership, so it is destroyed once this returns, whether
    // or not a metafile came out.
    return dc ? dc->CloseEnhanced() : 0;
}
