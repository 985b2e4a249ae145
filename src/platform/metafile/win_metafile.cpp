// Windows metafiles: their records played onto a device context, and turned into enhanced
// metafiles by playing them into a metafile device context.

#include "platform/metafile/win_metafile.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "platform/metafile/emf_dib.h"
#include "platform/metafile/metafile_dc.h"
#include "platform/metafile/metafile_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Record functions.
constexpr WORD META_EOF = 0x0000;
// The high byte of a function number is its nominal count of parameter words. StretchDib relies on
// that to recognise a blit without a bitmap.
constexpr WORD META_SETBKCOLOR = 0x0201;
constexpr WORD META_SETBKMODE = 0x0102;
constexpr WORD META_SETMAPMODE = 0x0103;
constexpr WORD META_SETROP2 = 0x0104;
constexpr WORD META_SETPOLYFILLMODE = 0x0106;
constexpr WORD META_SETSTRETCHBLTMODE = 0x0107;
constexpr WORD META_SETTEXTCOLOR = 0x0209;
constexpr WORD META_SETWINDOWORG = 0x020B;
constexpr WORD META_SETWINDOWEXT = 0x020C;
constexpr WORD META_SETVIEWPORTORG = 0x020D;
constexpr WORD META_SETVIEWPORTEXT = 0x020E;
constexpr WORD META_OFFSETWINDOWORG = 0x020F;
constexpr WORD META_LINETO = 0x0213;
constexpr WORD META_MOVETO = 0x0214;
constexpr WORD META_EXCLUDECLIPRECT = 0x0415;
constexpr WORD META_INTERSECTCLIPRECT = 0x0416;
constexpr WORD META_ARC = 0x0817;
constexpr WORD META_ELLIPSE = 0x0418;
constexpr WORD META_PIE = 0x081A;
constexpr WORD META_RECTANGLE = 0x041B;
constexpr WORD META_ROUNDRECT = 0x061C;
constexpr WORD META_PATBLT = 0x061D;
constexpr WORD META_SAVEDC = 0x001E;
constexpr WORD META_SETPIXEL = 0x041F;
constexpr WORD META_TEXTOUT = 0x0521;
constexpr WORD META_POLYGON = 0x0324;
constexpr WORD META_POLYLINE = 0x0325;
constexpr WORD META_RESTOREDC = 0x0127;
constexpr WORD META_SELECTOBJECT = 0x012D;
constexpr WORD META_SETTEXTALIGN = 0x012E;
constexpr WORD META_CHORD = 0x0830;
constexpr WORD META_EXTTEXTOUT = 0x0A32;
constexpr WORD META_SETDIBTODEV = 0x0D33;
constexpr WORD META_POLYPOLYGON = 0x0538;
constexpr WORD META_DIBBITBLT = 0x0940;
constexpr WORD META_DIBSTRETCHBLT = 0x0B41;
constexpr WORD META_DIBCREATEPATTERNBRUSH = 0x0142;
constexpr WORD META_STRETCHDIB = 0x0F43;
constexpr WORD META_DELETEOBJECT = 0x01F0;
constexpr WORD META_CREATEPALETTE = 0x00F7;
constexpr WORD META_CREATEPATTERNBRUSH = 0x01F9;
constexpr WORD META_CREATEPENINDIRECT = 0x02FA;
constexpr WORD META_CREATEFONTINDIRECT = 0x02FB;
constexpr WORD META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr WORD META_CREATEREGION = 0x06FF;

// Bounds how many states a metafile can leave saved on the device context; further META_SAVEDC
// records are passed over.
constexpr int kMaxSavedStates = 1024;
// Straight segments that stand in for the curved side of a pie or chord, whatever its sweep.
constexpr int kArcSteps = 64;

struct CWinMetaHeader {
    WORD type = 0;
    WORD headerWords = 0;
    DWORD sizeWords = 0;
    WORD objectCount = 0;
};

// Accepts memory (1) and disk (2) metafiles with the standard header of nine words, 18 bytes.
// Callers check this before they build a CWmfRecordReader, which starts right behind the header
// without testing that it is there.
std::optional<CWinMetaHeader> ReadWinMetaHeader(std::span<const BYTE> bytes)
{
    if (bytes.size() < kWinMetaHeaderSize)
        return std::nullopt;
    CWinMetaHeader header;
    header.type = ReadWord(bytes, 0);
    header.headerWords = ReadWord(bytes, 2);
    header.sizeWords = ReadWord(bytes, 6) | (DWORD{ReadWord(bytes, 8)} << 16);
    header.objectCount = ReadWord(bytes, 10);
    if ((header.type != 1 && header.type != 2) || header.headerWords != 9)
        return std::nullopt;
    return header;
}

/// Walks the records after the header; each record's size (in words) is checked against what
/// is left.
class CWmfRecordReader {
public:
    explicit CWmfRecordReader(std::span<const BYTE> bytes)
        : m_Bytes(bytes), m_Offset(kWinMetaHeaderSize)
    {
    }

    // Answers the next record whole, its size and function included, so parameters begin at byte 6
    // of `record`. On false, `record` is left as it was but `function` may already have been
    // overwritten.
    bool Next(WORD& function, std::span<const BYTE>& record)
    {
        // The subtraction is unsigned and would wrap if the offset passed the end. The header
        // check made by the callers and the size check below keep the offset within the data.
        if (m_Done || m_Count >= kMaxEnhMetaRecords || m_Bytes.size() - m_Offset < 6)
            return false;
        // Doubled in 64 bits because the count of words comes from the data: 0x80000000 words
        // would become 0 bytes in 32 bits. The minimum of 6 bytes covers the size and function
        // fields and makes every accepted record move the offset forward.
        const std::uint64_t size = std::uint64_t{ReadDword(m_Bytes, m_Offset)} * 2;
        function = ReadWord(m_Bytes, m_Offset + 4);
        if (size < 6 || size > m_Bytes.size() - m_Offset) {
            m_Done = true;
            return false;
        }
        record = m_Bytes.subspan(m_Offset, static_cast<std::size_t>(size));
        m_Offset += static_cast<std::size_t>(size);
        ++m_Count;
        // The end record is still answered to the caller, and the next call stops. Bytes behind it
        // are not read as records.
        if (function == META_EOF)
            m_Done = true;
        return true;
    }

private:
    std::span<const BYTE> m_Bytes;
    std::size_t m_Offset;
    std::size_t m_Count = 0;
    bool m_Done = false;
};

// A packed DIB (header, colour table, rows) at `offset` of the record.
std::optional<CMetaDib> ReadPackedDib(std::span<const BYTE> record, std::size_t offset, UINT usage,
                                      DWORD rows = 0)
{
    if (offset >= record.size())
        return std::nullopt;
    const std::span<const BYTE> dib = record.subspan(offset);
    // Offsets of BITMAPINFOHEADER: bit count at 14, compression at 16, colours used at 32. A
    // header under 40 bytes, such as the 12-byte core header, is refused because it lays these
    // fields out differently.
    const DWORD headerSize = ReadDword(dib, 0);
    const WORD bitCount = ReadWord(dib, 14);
    const DWORD compression = ReadDword(dib, 16);
    const DWORD used = ReadDword(dib, 32);
    if (headerSize < 40 || headerSize > dib.size())
        return std::nullopt;
    std::uint64_t infoSize = headerSize;
    // A plain 40-byte header is followed by three DWORD colour masks. Longer headers hold the
    // masks inside themselves, so nothing is added for them.
    if (compression == BI_BITFIELDS && headerSize == 40)
        infoSize += 12;
    if (bitCount <= 8) {
        // A count of 0 means the full table, and a larger count than the depth allows is cut down
        // to it. With 4 bits per pixel and a count of 0, 16 entries of 4 bytes follow a 40-byte
        // header, so the rows start at byte 104. DIB_PAL_COLORS tables hold 2-byte indexes
        // instead.
        const DWORD colors = used != 0 ? std::min<DWORD>(used, 1u << bitCount) : (1u << bitCount);
        infoSize += std::uint64_t{colors} * (usage == DIB_PAL_COLORS ? 2 : 4);
    }
    if (infoSize > dib.size())
        return std::nullopt;
    // The rows start where the header and table end, so infoSize serves both as the length of the
    // one and the offset of the other; what is left of the record is the space for rows.
    return ReadMetaDib(dib, 0, static_cast<DWORD>(infoSize), static_cast<DWORD>(infoSize),
                       static_cast<DWORD>(dib.size() - infoSize), rows);
}

// Plays one metafile onto a device context. Play feeds the records to PlayRecord, which draws or
// changes the context's state; create records fill a table of objects that select and delete
// records address by index. The device context and the bytes are held by reference and must
// outlive the player.
class CWmfPlayer {
public:
    CWmfPlayer(CDC& dc, std::span<const BYTE> bytes, WORD objectCount) : m_DC(dc), m_Bytes(bytes)
    {
        // The header's count fixes the size of the table; it does not grow during play.
        m_Objects.resize(objectCount);
    }

    void Play()
    {
        // Restoring to this level at the end also drops the states the metafile saved and never
        // restored. It has to come before the objects are deleted, since it takes the metafile's
        // pens, brushes and fonts out of the device context.
        const int saved = m_DC.SaveDC();
        CWmfRecordReader reader(m_Bytes);
        WORD function = 0;
        std::span<const BYTE> record;
        while (reader.Next(function, record))
            PlayRecord(function, record);
        if (saved > 0)
            m_DC.RestoreDC(saved);
        for (auto& object : m_Objects) {
            if (object)
                object->DeleteObject();
        }
    }

private:
    // Parameters are counted in words from byte 6, behind the size and function, so word 2 is at
    // byte 10. Most records store the arguments of the call in reverse, which is why a point is
    // read as x from word 1 and y from word 0.
    short S(std::span<const BYTE> r, std::size_t word) const { return ReadShort(r, 6 + word * 2); }
    WORD W(std::span<const BYTE> r, std::size_t word) const { return ReadWord(r, 6 + word * 2); }
    DWORD D(std::span<const BYTE> r, std::size_t word) const { return ReadDword(r, 6 + word * 2); }

    void AddObject(std::unique_ptr<CGdiObject> object)
    {
        // A new object takes the lowest free place; one that could not be made holds it
        // anyway, so that later indexes keep their meaning.
        for (auto& slot : m_Objects) {
            // With no free place left the loop ends and the new object is destroyed with the
            // parameter.
            if (!slot) {
                slot = object ? std::move(object) : std::make_unique<CGdiObject>();
                return;
            }
        }
    }

    // An index out of range, an empty place or a placeholder without a handle leaves the current
    // selection as it is.
    void Select(WORD index)
    {
        if (index >= m_Objects.size() || !m_Objects[index] || !m_Objects[index]->m_hObject)
            return;
        const HGDIOBJ handle = m_Objects[index]->m_hObject;
        if (GetObjectType(handle) == OBJ_REGION) {
            m_DC.SelectClipRgn(static_cast<CRgn*>(m_Objects[index].get()));
            return;
        }
        m_DC.SelectObject(handle);
    }

    void Delete(WORD index)
    {
        if (index >= m_Objects.size() || !m_Objects[index])
            return;
        // Moving the object out frees its place at once, so the next create record can reuse the
        // index whether or not the deletion below succeeds.
        std::unique_ptr<CGdiObject> object = std::move(m_Objects[index]);
        const HGDIOBJ handle = object->m_hObject;
        // An object should not be deleted while it is selected, so a stock object takes its place
        // first. Comparing handles rather than wrappers finds it however it was selected.
        if (m_DC.GetCurrentPen() && m_DC.GetCurrentPen()->m_hObject == handle)
            m_DC.SelectStockObject(BLACK_PEN);
        if (m_DC.GetCurrentBrush() && m_DC.GetCurrentBrush()->m_hObject == handle)
            m_DC.SelectStockObject(WHITE_BRUSH);
        if (m_DC.GetCurrentFont() && m_DC.GetCurrentFont()->m_hObject == handle)
            m_DC.SelectStockObject(SYSTEM_FONT);
        // If the deletion is refused, the wrapper moves to m_Retired and lives as long as the
        // player.
        if (handle && !object->DeleteObject())
            m_Retired.push_back(std::move(object));
    }

    // Reads `count` points starting at parameter word `word`, stored x before y, unlike the
    // reversed arguments of other records. A record too short for all of them gives an empty
    // vector, so callers compare the size with the count they asked for.
    std::vector<POINT> Points(std::span<const BYTE> r, std::size_t word, std::size_t count) const
    {
        std::vector<POINT> points;
        const std::size_t at = 6 + word * 2;
        // Dividing the space left by 4 bytes per point, instead of multiplying the count, keeps a
        // huge count from overflowing.
        if (at > r.size() || count > (r.size() - at) / 4)
            return points;
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            points.push_back({ReadShort(r, at + i * 4), ReadShort(r, at + i * 4 + 2)});
        return points;
    }

    // Arcs go to the device context as they are. Pies and chords are built here as polygons, which
    // the device context fills with the current brush and outlines with the current pen.
    void ArcShape(WORD function, std::span<const BYTE> r)
    {
        const RECT box{S(r, 7), S(r, 6), S(r, 5), S(r, 4)};
        const POINT start{S(r, 3), S(r, 2)};
        const POINT end{S(r, 1), S(r, 0)};
        if (function == META_ARC) {
            m_DC.Arc(box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
            return;
        }
        const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
        const double rx = std::abs(box.right - box.left) / 2.0,
                     ry = std::abs(box.bottom - box.top) / 2.0;
        // y is taken to grow downwards, so it is negated to make angles grow counter-clockwise;
        // the points below subtract the sine for the same reason.
        const double a0 = std::atan2(-(start.y - cy), start.x - cx);
        double a1 = std::atan2(-(end.y - cy), end.x - cx);
        // Keeps the sweep counter-clockwise and above zero. A start straight above the centre (90
        // degrees) and an end to its right (0) become 90 to 360, a sweep of 270 degrees; equal
        // angles give the full turn.
        if (a1 <= a0)
            a1 += 2 * 3.14159265358979323846;
        std::vector<POINT> points;
        // Both ends are included, which makes 65 points. Polygon closes the outline, so a chord
        // gets its straight side from the last point to the first, and a pie gets two radii
        // through the centre added below.
        for (int i = 0; i <= kArcSteps; ++i) {
            const double a = a0 + (a1 - a0) * i / kArcSteps;
            points.push_back({static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                              static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
        }
        if (function == META_PIE)
            points.push_back(
                {static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))});
        m_DC.Polygon(points.data(), static_cast<int>(points.size()));
    }

    void Text(std::span<const BYTE> r, bool extended)
    {
        if (!extended) {
            const WORD count = W(r, 0);
            const std::size_t at = 8;
            // The string is padded to a whole word, and the position follows it, y first. Five
            // characters take 6 bytes from byte 8, so y is at 14 and x at 16, and the record needs
            // 18 bytes.
            const std::size_t padded = (std::size_t{count} + 1) / 2 * 2;
            if (at + padded + 4 > r.size())
                return;
            const std::string text(reinterpret_cast<const char*>(r.data() + at), count);
            const short y = ReadShort(r, at + padded);
            const short x = ReadShort(r, at + padded + 2);
            DrawText(x, y, text);
            return;
        }
        const short y = S(r, 0), x = S(r, 1);
        const WORD count = W(r, 2);
        const WORD options = W(r, 3);
        std::size_t at = 14;
        RECT box{};
        // Bits 0x2 (opaque) and 0x4 (clipped) are the options that use a rectangle, and it is
        // stored only with one of them. Its sides come in the order left, top, right, bottom, and
        // it moves the text from byte 14 to byte 22.
        const bool hasRect = (options & 0x6) != 0;
        if (hasRect) {
            box = {ReadShort(r, at), ReadShort(r, at + 2), ReadShort(r, at + 4),
                   ReadShort(r, at + 6)};
            at += 8;
        }
        if (at > r.size() || count > r.size() - at)
            return;
        const std::string text(reinterpret_cast<const char*>(r.data() + at), count);
        // The background is filled before the text that lies on it, and before the clip region is
        // narrowed.
        if (options & 0x2)
            m_DC.FillSolidRect(&box, m_DC.GetBkColor());
        const bool clipped = (options & 0x4) != 0;
        if (clipped) {
            // This save is paired with the restore after the text, so the clip does not reach
            // later records and m_Depth need not count it.
            m_DC.SaveDC();
            m_DC.IntersectClipRect(&box);
        }
        DrawText(x, y, text);
        if (clipped)
            m_DC.RestoreDC(-1);
    }

    /// Draws the text in the selected font as the mapping shows it: stretched when the mapping
    /// scales x and y differently, its escapement mirrored when the mapping mirrors an axis. The
    /// device context scales only the font's height, so the width is given in device pixels.
    void DrawText(int x, int y, std::string_view text)
    {
        const CFont* current = m_DC.GetCurrentFont();
        const CFontObject* object = FindFontObject(current ? current->m_hObject : 0);
        // Stock fonts, and a selection without a font object, are drawn without the stretching
        // below.
        if (!object || object->stock) {
            DrawMetafileText(m_DC, x, y, text);
            return;
        }
        const SIZE window = m_DC.GetWindowExt();
        const SIZE viewport = m_DC.GetViewportExt();
        // A window extent of 0 makes the scale infinite or not a number. StretchedFontWidth
        // answers 0 for such scales, which leaves the face its own width.
        const double scaleX = static_cast<double>(viewport.cx) / window.cx;
        const double scaleY = static_cast<double>(viewport.cy) / window.cy;
        LOGFONT font = object->logFont;
        LOGFONT measured = font;
        const int height = m_DC.ScaleLengthY(font.lfHeight);
        // StretchedFontWidth wants the height in device pixels but the width still in logical
        // units, hence the separate copy; `font` keeps its logical height because the device
        // context scales that itself. With scaleX 2 and scaleY 1, a width of 10 becomes 20, and a
        // width of 0 in a face averaging 7 pixels becomes 14.
        measured.lfHeight = font.lfHeight < 0 ? -height : height;
        font.lfWidth = StretchedFontWidth(measured, std::abs(scaleX), std::abs(scaleY));
        // The product is negative when exactly one axis is mirrored, which reverses the sense of
        // rotation: 900 tenths of a degree become -900. Mirroring both axes leaves the angles as
        // they are.
        if (scaleX * scaleY < 0) {
            font.lfEscapement = -(font.lfEscapement % 3600);
            font.lfOrientation = -(font.lfOrientation % 3600);
        }
        if (std::memcmp(&font, &object->logFont, sizeof font) == 0) {
            DrawMetafileText(m_DC, x, y, text);
            return;
        }
        CFont drawn;
        if (!drawn.CreateFontIndirect(&font))
            return;
        // `drawn` is destroyed on return, so the earlier font has to be selected again before
        // that.
        CFont* previous = m_DC.SelectObject(&drawn);
        DrawMetafileText(m_DC, x, y, text);
        if (previous)
            m_DC.SelectObject(previous);
    }

    /// The size in device pixels of a blit's destination given in logical units: the device
    /// context places a blit at its logical position and takes its size as it is.
    SIZE DeviceSize(int x, int y, int cx, int cy) const
    {
        // Converting both corners, not the lengths, keeps the sign: under a mapping that mirrors
        // an axis, a positive logical size comes out negative. At two pixels per unit, a width of
        // 100 gives 200.
        POINT corners[2] = {{x, y}, {x + cx, y + cy}};
        m_DC.LPtoDP(corners, 2);
        return {corners[1].x - corners[0].x, corners[1].y - corners[0].y};
    }

    void PatBlt(int x, int y, int cx, int cy, DWORD rop)
    {
        const SIZE size = DeviceSize(x, y, cx, cy);
        m_DC.PatBlt(x, y, size.cx, size.cy, rop);
    }

    // Plays the four records that carry a packed DIB. They differ in where the bitmap starts and
    // in how the source row is counted, so each layout is read on its own before StretchDIBits is
    // called.
    void StretchDib(WORD function, std::span<const BYTE> r)
    {
        const DWORD rop = D(r, 0);
        const std::size_t words = r.size() / 2;
        if (function == META_STRETCHDIB) {
            const UINT usage = W(r, 2);
            // Eleven parameter words precede the DIB: two for the raster operation, one for the
            // colour usage, four for the source and four for the destination.
            const std::optional<CMetaDib> dib = ReadPackedDib(r, 6 + 11 * 2, usage);
            if (!dib)
                return;
            const SIZE size = DeviceSize(S(r, 10), S(r, 9), S(r, 8), S(r, 7));
            m_DC.StretchDIBits(S(r, 10), S(r, 9), size.cx, size.cy, S(r, 6), S(r, 5), S(r, 4),
                               S(r, 3), dib->bits.data(), dib->GetInfo(), usage, rop);
            return;
        }
        if (function == META_SETDIBTODEV) {
            const UINT usage = W(r, 0);
            // Word 1 is the number of rows the record carries, which may be a band of the picture,
            // so it is passed on as the row count.
            const std::optional<CMetaDib> dib = ReadPackedDib(r, 6 + 9 * 2, usage, W(r, 1));
            if (!dib)
                return;
            // For a bottom-up DIB the source row counts from the start of the whole picture, while
            // the bits begin at the band's first scan in word 2. Row 40 of a band starting at scan
            // 32 is therefore row 8 of the data.
            const LONG ySrc = dib->GetHeader().biHeight < 0 ? S(r, 3) : S(r, 3) - S(r, 2);
            const short cy = S(r, 5);
            // This record copies pixel for pixel, so its size is used as device pixels for source
            // and destination alike and does not go through DeviceSize.
            m_DC.StretchDIBits(S(r, 8), S(r, 7), S(r, 6), cy, S(r, 4), ySrc, S(r, 6), cy,
                               dib->bits.data(), dib->GetInfo(), usage, SRCCOPY);
            return;
        }
        const bool stretch = function == META_DIBSTRETCHBLT;
        // A record exactly as long as its function number says has no bitmap. For META_DIBBITBLT,
        // 0x09 parameter words and 3 words of size and function make 12; for the stretching record
        // 0x0B gives 14.
        if (words == (function >> 8) + 3u) {
            // No bitmap: the brush alone; a reserved word comes before the destination.
            const std::size_t d = stretch ? 7 : 5;
            PatBlt(S(r, d + 3), S(r, d + 2), S(r, d + 1), S(r, d), rop);
            return;
        }
        // With a bitmap there is no reserved word: the destination follows the source directly,
        // and the DIB starts at word 8, or at word 10 when the source has a size of its own.
        const std::size_t dibWord = stretch ? 10 : 8;
        const std::optional<CMetaDib> dib = ReadPackedDib(r, 6 + dibWord * 2, DIB_RGB_COLORS);
        if (!dib)
            return;
        short sx = 0, sy = 0, scx = 0, scy = 0, x = 0, y = 0, cx = 0, cy = 0;
        if (stretch) {
            scy = S(r, 2), scx = S(r, 3), sy = S(r, 4), sx = S(r, 5);
            cy = S(r, 6), cx = S(r, 7), y = S(r, 8), x = S(r, 9);
        } else {
            sy = S(r, 2), sx = S(r, 3), cy = S(r, 4), cx = S(r, 5), y = S(r, 6), x = S(r, 7);
            // Without a size of its own, the source takes the logical size of the destination.
            // DeviceSize is applied to the destination alone, so the mapping can still stretch the
            // picture.
            scx = cx, scy = cy;
        }
        const LONG height = dib->GetHeight();
        // The record counts source rows from the top, StretchDIBits from the bottom for a
        // bottom-up DIB. In a picture 48 rows high, 16 rows from row 8 start at 48 - 8 - 16 = 24
        // from below.
        const LONG fromBelow = dib->GetHeader().biHeight < 0 ? sy : height - sy - scy;
        const SIZE size = DeviceSize(x, y, cx, cy);
        m_DC.StretchDIBits(x, y, size.cx, size.cy, sx, fromBelow, scx, scy, dib->bits.data(),
                           dib->GetInfo(), DIB_RGB_COLORS, rop);
    }

    // Carries out one record on the device context or the object table; functions without a case,
    // the end record among them, are passed over.
    void PlayRecord(WORD function, std::span<const BYTE> r)
    {
        switch (function) {
        // Colours are cut to their low 24 bits here and in the records below, so the top byte
        // cannot turn them into palette references.
        case META_SETBKCOLOR: m_DC.SetBkColor(D(r, 0) & 0x00FFFFFF); break;
        case META_SETBKMODE: m_DC.SetBkMode(W(r, 0)); break;
        case META_SETMAPMODE: m_DC.SetMapMode(W(r, 0)); break;
        case META_SETROP2: m_DC.SetROP2(W(r, 0)); break;
        case META_SETPOLYFILLMODE: m_DC.SetPolyFillMode(W(r, 0)); break;
        case META_SETSTRETCHBLTMODE: m_DC.SetStretchBltMode(W(r, 0)); break;
        case META_SETTEXTCOLOR: m_DC.SetTextColor(D(r, 0) & 0x00FFFFFF); break;
        case META_SETTEXTALIGN: m_DC.SetTextAlign(W(r, 0)); break;
        case META_SETWINDOWORG: m_DC.SetWindowOrg(S(r, 1), S(r, 0)); break;
        case META_SETWINDOWEXT: m_DC.SetWindowExt(S(r, 1), S(r, 0)); break;
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
            // The viewport belongs to the device the picture is played on, which places it.
            break;
        case META_OFFSETWINDOWORG: {
            const CPoint origin = m_DC.GetWindowOrg();
            m_DC.SetWindowOrg(origin.x + S(r, 1), origin.y + S(r, 0));
            break;
        }
        case META_LINETO: m_DC.LineTo(S(r, 1), S(r, 0)); break;
        case META_MOVETO: m_DC.MoveTo(S(r, 1), S(r, 0)); break;
        case META_EXCLUDECLIPRECT: m_DC.ExcludeClipRect(S(r, 3), S(r, 2), S(r, 1), S(r, 0)); break;
        case META_INTERSECTCLIPRECT:
            m_DC.IntersectClipRect(S(r, 3), S(r, 2), S(r, 1), S(r, 0));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD: ArcShape(function, r); break;
        case META_ELLIPSE: m_DC.Ellipse(S(r, 3), S(r, 2), S(r, 1), S(r, 0)); break;
        case META_RECTANGLE: m_DC.Rectangle(S(r, 3), S(r, 2), S(r, 1), S(r, 0)); break;
        // Words 0 and 1 are the size of the corner ellipse, so the box starts at word 2.
        case META_ROUNDRECT: m_DC.Rectangle(S(r, 5), S(r, 4), S(r, 3), S(r, 2)); break;
        case META_PATBLT: PatBlt(S(r, 5), S(r, 4), S(r, 3), S(r, 2), D(r, 0)); break;
        case META_SAVEDC:
            // m_Depth counts the saves that succeeded, so that META_RESTOREDC can be held to
            // states the metafile made itself.
            if (m_Depth < kMaxSavedStates && m_DC.SaveDC() > 0)
                ++m_Depth;
            break;
        case META_RESTOREDC: {
            const short level = S(r, 0);
            // Relative levels are followed, and no further back than the metafile's own saves;
            // otherwise a record could undo the state Play saved or one of the caller's. At depth
            // 3, level -2 leaves depth 1, while -4, 0 and positive levels do nothing.
            if (level < 0 && -level <= m_Depth) {
                m_DC.RestoreDC(level);
                m_Depth += level;
            }
            break;
        }
        case META_SETPIXEL: m_DC.SetPixel(S(r, 3), S(r, 2), D(r, 0) & 0x00FFFFFF); break;
        case META_TEXTOUT: Text(r, false); break;
        case META_EXTTEXTOUT: Text(r, true); break;
        case META_POLYGON:
        case META_POLYLINE: {
            const std::vector<POINT> points = Points(r, 1, W(r, 0));
            // Points gives an empty vector for a short record, so the size is compared with the
            // count; a count of 0 is passed over as well.
            if (points.size() != W(r, 0) || points.empty())
                break;
            if (function == META_POLYGON)
                m_DC.Polygon(points.data(), static_cast<int>(points.size()));
            else
                m_DC.Polyline(points.data(), static_cast<int>(points.size()));
            break;
        }
        case META_POLYPOLYGON: {
            const WORD groups = W(r, 0);
            // The table of counts is checked before it is read. The points of all groups follow it
            // in one run, so with two groups they start at word 3.
            if (6 + 2 + std::size_t{groups} * 2 > r.size())
                break;
            std::vector<int> counts;
            std::size_t total = 0;
            for (WORD i = 0; i < groups; ++i) {
                counts.push_back(W(r, 1 + std::size_t{i}));
                total += static_cast<std::size_t>(counts.back());
            }
            const std::vector<POINT> points = Points(r, 1 + std::size_t{groups}, total);
            if (points.size() != total || counts.empty())
                break;
            m_DC.PolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()));
            break;
        }
        case META_SELECTOBJECT: Select(W(r, 0)); break;
        case 0x012C: Select(W(r, 0)); break; // META_SELECTCLIPREGION
        case META_DELETEOBJECT: Delete(W(r, 0)); break;
        case META_CREATEPENINDIRECT: {
            auto pen = std::make_unique<CPen>();
            // The style word can also hold line cap and join bits, which the mask removes; an
            // unknown style is drawn solid.
            UINT style = W(r, 0) & PS_STYLE_MASK;
            if (style > PS_INSIDEFRAME)
                style = PS_SOLID;
            // The width is stored as a point: word 1 is its x, taken without its sign, and the y
            // in word 2 is not used. The colour follows in words 3 and 4.
            pen->CreatePen(static_cast<int>(style), S(r, 1) < 0 ? -S(r, 1) : S(r, 1),
                           (W(r, 3) | (DWORD{W(r, 4)} << 16)) & 0x00FFFFFF);
            AddObject(std::move(pen));
            break;
        }
        // Styles other than null and hatched, and hatches out of range, become a solid brush of
        // the record's colour.
        case META_CREATEBRUSHINDIRECT: {
            auto brush = std::make_unique<CBrush>();
            const WORD style = W(r, 0);
            const COLORREF color = D(r, 1) & 0x00FFFFFF;
            const WORD hatch = W(r, 3);
            if (style == BS_NULL) {
                const LOGBRUSH logBrush{BS_NULL, 0, 0};
                brush->CreateBrushIndirect(&logBrush);
            } else if (style == BS_HATCHED && hatch <= HS_DIAGCROSS) {
                brush->CreateHatchBrush(hatch, color);
            } else {
                brush->CreateSolidBrush(color);
            }
            AddObject(std::move(brush));
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            auto brush = std::make_unique<CBrush>();
            const std::optional<CMetaDib> dib = ReadPackedDib(r, 10, W(r, 1));
            // When the DIB cannot be read or turned into a bitmap, the brush keeps no handle but
            // is still added, so it occupies its index and Select passes over it.
            if (dib) {
                CBitmap bitmap;
                const HBITMAP picture =
                    CreateBitmapFromDib(dib->GetInfo(), dib->bits.data(), W(r, 1), 0, 0,
                                        static_cast<UINT>(dib->GetHeight()));
                if (picture && bitmap.Attach(picture))
                    brush->CreatePatternBrush(&bitmap);
            }
            AddObject(std::move(brush));
            break;
        }
        case META_CREATEFONTINDIRECT: {
            LOGFONT font;
            font.lfHeight = S(r, 0);
            font.lfWidth = S(r, 1);
            font.lfEscapement = S(r, 2);
            font.lfOrientation = S(r, 3);
            font.lfWeight = std::clamp<LONG>(S(r, 4), 0, 1000);
            // Five 16-bit values fill bytes 6 to 15, eight one-byte fields bytes 16 to 23, and the
            // face name starts at 24. A record that ends before byte 24 leaves the one-byte fields
            // at their defaults.
            const std::size_t at = 16;
            if (at + 8 <= r.size()) {
                font.lfItalic = r[at];
                font.lfUnderline = r[at + 1];
                font.lfStrikeOut = r[at + 2];
                font.lfCharSet = r[at + 3];
                font.lfOutPrecision = r[at + 4];
                font.lfClipPrecision = r[at + 5];
                font.lfQuality = r[at + 6];
                font.lfPitchAndFamily = r[at + 7];
            }
            // Copies up to LF_FACESIZE - 1 characters, which leaves room for the terminating zero,
            // and stops early at a zero or at the end of the record.
            for (std::size_t i = 0; i + 1 < LF_FACESIZE && at + 8 + i < r.size(); ++i) {
                const char c = static_cast<char>(r[at + 8 + i]);
                if (c == '\0')
                    break;
                font.lfFaceName[i] = c;
            }
            auto object = std::make_unique<CFont>();
            object->CreateFontIndirect(&font);
            AddObject(std::move(object));
            break;
        }
        // No object is made for these, but a placeholder takes the index the metafile expects them
        // to use.
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEREGION: AddObject(nullptr); break;
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB:
        case META_SETDIBTODEV: StretchDib(function, r); break;
        default: break;
        }
    }

    CDC& m_DC;
    // The whole metafile with its header, which CWmfRecordReader skips.
    std::span<const BYTE> m_Bytes;
    // Indexed by the object numbers of the records; a null entry is a free place.
    std::vector<std::unique_ptr<CGdiObject>> m_Objects;
    std::vector<std::unique_ptr<CGdiObject>> m_Retired;
    // States saved by META_SAVEDC and not yet restored; the one Play saves is not counted.
    int m_Depth = 0;
};

// The window origin and extent the metafile sets first, if it sets an extent.
std::optional<RECT> FindWindow(std::span<const BYTE> bytes)
{
    CWmfRecordReader reader(bytes);
    WORD function = 0;
    std::span<const BYTE> record;
    POINT origin{0, 0};
    // The latest origin before the first extent without a zero side counts; origins set later do
    // not. Origin (10, 20) with extent (100, -50) gives {10, 20, 110, -30}: a negative extent is
    // kept, so right may be less than left.
    while (reader.Next(function, record)) {
        if (function == META_SETWINDOWORG)
            origin = {ReadShort(record, 8), ReadShort(record, 6)};
        if (function == META_SETWINDOWEXT) {
            const LONG cx = ReadShort(record, 8), cy = ReadShort(record, 6);
            if (cx != 0 && cy != 0)
                return RECT{origin.x, origin.y, origin.x + cx, origin.y + cy};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<CPlaceableHeader> ReadPlaceableHeader(std::span<const BYTE> bytes)
{
    // An empty answer is how callers learn that the bytes start directly with the standard header.
    // When a header is answered, the data holds at least kPlaceableHeaderSize bytes, so they can
    // skip that many.
    if (bytes.size() < kPlaceableHeaderSize || ReadDword(bytes, 0) != kPlaceableMetafileKey)
        return std::nullopt;
    CPlaceableHeader header;
    header.key = ReadDword(bytes, 0);
    header.handle = ReadWord(bytes, 4);
    header.left = ReadShort(bytes, 6);
    header.top = ReadShort(bytes, 8);
    header.right = ReadShort(bytes, 10);
    header.bottom = ReadShort(bytes, 12);
    header.unitsPerInch = ReadWord(bytes, 14);
    header.reserved = ReadDword(bytes, 16);
    header.checksum = ReadWord(bytes, 20);
    return header;
}

// `bytes` must begin at the standard header, behind a placeable one. TRUE means that the header
// was accepted: a malformed record ends the playing early without changing the answer.
BOOL PlayWinMetaFile(CDC* dc, std::span<const BYTE> bytes)
{
    const std::optional<CWinMetaHeader> header = ReadWinMetaHeader(bytes);
    if (!dc || !header)
        return FALSE;
    CWmfPlayer player(*dc, bytes, header->objectCount);
    player.Play();
    return TRUE;
}

// Converts by playing the records into a recording device context. The frame is the given picture
// size if both its sides are positive, else the size of the metafile's window; with neither,
// CreateEnhanced gets no frame and uses the bounds of what is drawn.
HENHMETAFILE SetWinMetaFileBits(UINT byteCount, const BYTE* bytes, CDC* reference,
                                const METAFILEPICT* picture)
{
    if (!bytes)
        return 0;
    const std::span<const BYTE> data(bytes, byteCount);
    const std::optional<CWinMetaHeader> header = ReadWinMetaHeader(data);
    if (!header)
        return 0;
    std::unique_ptr<CMetaFileDC> dc = std::make_unique<CMetaFileDC>();
    // Without a reference, or with one that reports no resolution, 96 pixels per inch is used.
    const int dpiX = reference && reference->GetDeviceCaps(LOGPIXELSX) > 0
                         ? reference->GetDeviceCaps(LOGPIXELSX)
                         : 96;
    const int dpiY = reference && reference->GetDeviceCaps(LOGPIXELSY) > 0
                         ? reference->GetDeviceCaps(LOGPIXELSY)
                         : 96;
    const std::optional<RECT> window = FindWindow(data);
    std::optional<RECT> frame;
    if (picture && picture->xExt > 0 && picture->yExt > 0)
        frame = RECT{0, 0, picture->xExt, picture->yExt};
    else if (window)
        frame = RECT{0, 0,
                     static_cast<LONG>(std::lround(std::abs(window->right - window->left) * 2540.0 /
                                                   kDefaultWinMetaUnitsPerInch)),
                     static_cast<LONG>(std::lround(std::abs(window->bottom - window->top) * 2540.0 /
                                                   kDefaultWinMetaUnitsPerInch))};
    if (!dc->CreateEnhanced(reference, nullptr, frame ? &*frame : nullptr, nullptr))
        return 0;
    // The frame is in 0.01 mm, 2540 to the inch, so a width of 2540 at 96 pixels per inch gives a
    // viewport 96 pixels wide; at least 1 keeps a tiny frame from giving an empty viewport.
    // MM_ANISOTROPIC is set first because extents have no effect in the fixed mapping modes. The
    // viewport set here lasts through the playing, as PlayRecord skips viewport records.
    if (window && frame) {
        // The window the metafile sets fills the frame.
        const LONG width =
            std::max<LONG>(1, static_cast<LONG>(std::lround(frame->right * dpiX / 2540.0)));
        const LONG height =
            std::max<LONG>(1, static_cast<LONG>(std::lround(frame->bottom * dpiY / 2540.0)));
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowOrg(window->left, window->top);
        dc->SetWindowExt(window->right - window->left, window->bottom - window->top);
        dc->SetViewportExt(width, height);
    }
    CWmfPlayer player(*dc, data, header->objectCount);
    player.Play();
    // The caller owns the metafile answered and frees it with DeleteEnhMetaFile.
    return dc->CloseEnhanced();
}

HENHMETAFILE ConvertWindowsMetafile(std::span<const BYTE> file, CDC* reference)
{
    const std::optional<CPlaceableHeader> placeable = ReadPlaceableHeader(file);
    if (!placeable)
        return SetWinMetaFileBits(static_cast<UINT>(std::min<std::size_t>(file.size(), UINT32_MAX)),
                                  file.data(), reference, nullptr);
    // A header with 0 units per inch gets the default, which also keeps the divisions below from
    // dividing by zero. Bounds 1440 units wide at 1440 per inch make one inch, an extent of 2540.
    const int perInch =
        placeable->unitsPerInch != 0 ? placeable->unitsPerInch : kDefaultWinMetaUnitsPerInch;
    METAFILEPICT picture;
    picture.xExt = static_cast<LONG>(
        std::lround(std::abs(placeable->right - placeable->left) * 2540.0 / perInch));
    // Bounds without width or height give an extent of 0, and SetWinMetaFileBits then turns to the
    // metafile's window for the frame.
    picture.yExt = static_cast<LONG>(
        std::lround(std::abs(placeable->bottom - placeable->top) * 2540.0 / perInch));
    const std::span<const BYTE> rest = file.subspan(kPlaceableHeaderSize);
    return SetWinMetaFileBits(static_cast<UINT>(std::min<std::size_t>(rest.size(), UINT32_MAX)),
                              rest.data(), reference, &picture);
}
