// The enhanced-metafile interpreter: the records of a metafile, walked once with their sizes
// checked, become imported-vector items in document units.

#include "exchange/emf_importer.h"

#include "core/fill_patterns.h"
#include "core/numeric_conversion.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/metafile/emf_dib.h"
#include "platform/text/code_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr double kStoredPi = 3.1415926535;
// An arc whose start lies closer than this to the current position on both axes gets no joining
// line in AddArcTo.
constexpr double kPositionTolerance = 0.00001;
constexpr int kAnsiCodePage = 1252;
constexpr DWORD kEtoOpaque = 2;

/// The line style of a pen style (PS_ value).
int LineStyleOfPen(DWORD style)
{
    // Style 5 is the only one that gives 0, the line style the importer also uses for fills
    // without an outline. Unlisted values fall back to line style 1.
    switch (style) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 5;
    case 3: return 3;
    case 4: return 4;
    case 5: return 0;
    default: return 1;
    }
}

/// A 32-bit count that fits the record: at most (size - offset) / itemSize items from offset.
bool CountFits(std::span<const BYTE> r, std::size_t offset, std::uint64_t count,
               std::size_t itemSize)
{
    // The offset is tested first so that the subtraction cannot wrap, and the size is divided
    // instead of multiplying the count, which could overflow. A 40-byte record with offset 28 and
    // 4-byte items passes for at most 3 items.
    return offset <= r.size() && count <= (r.size() - offset) / itemSize;
}

CDPoint Point16(std::span<const BYTE> r, std::size_t offset)
{
    return {static_cast<double>(ReadShort(r, offset)), static_cast<double>(ReadShort(r, offset + 2))};
}

} // namespace

// The factor 10 brings the wanted size to the 0.01 mm of the header's frame, so that ReadHeader
// can divide one by the other. A width of 500 becomes 5000, or 50 mm.
CEmfImporter::CEmfImporter(HENHMETAFILE metafile, double width, double height, double scale)
    : CVectorImporter(scale), m_hMetafile(metafile), m_wantedWidth(width * 10),
      m_wantedHeight(height * 10)
{
    m_state.m_fillColor = RGB(255, 255, 255);
    m_state.m_fillBackColor = 0;
    m_state.m_lineColor = 0;
    m_state.m_fillPattern = 0;
    m_state.m_lineWidth = 1;
    m_state.m_lineStyle = 1;
    const std::span<const BYTE> bytes = GetEnhMetaFileBytes(metafile);
    // The screen context serves only to measure fonts in AddText. If it cannot be created, the
    // constructor returns before the header test, so the result has no items and nothing is
    // thrown.
    m_pScreen = std::make_unique<CDC>();
    if (!m_pScreen->CreateDC("DISPLAY", nullptr, nullptr, nullptr))
        return;
    if (bytes.size() < 8 || ReadDword(bytes, 0) != EMR_HEADER)
        throw 0;
    Walk(bytes);
}

// Defined here because the header only declares CDC, and destroying the unique_ptr needs the
// complete type.
CEmfImporter::~CEmfImporter() = default;

void CEmfImporter::Walk(std::span<const BYTE> bytes)
{
    CEmfRecordReader reader(bytes);
    CEmfRecord record;
    // A record that would run past the bytes ends the walk as the end of the file would.
    while (!IsFull() && reader.Next(record))
        Interpret(record);
    // Frees the stored records even when the walk stopped before an EMR_EOF record.
    m_objects.clear();
}

void CEmfImporter::Interpret(const CEmfRecord& record)
{
    // Offsets count from the start of the whole record: the type is at 0, the size at 4, and the
    // first field of its own at 8.
    const std::span<const BYTE> r = record.bytes;
    switch (record.type) {
    case EMR_HEADER: ReadHeader(r); return;
    case EMR_SETWINDOWEXTEX:
        m_windowExt = {ReadLong(r, 8), ReadLong(r, 12)};
        RecomputeMapping();
        return;
    case EMR_SETVIEWPORTEXTEX:
        m_viewportExt = {ReadLong(r, 8), ReadLong(r, 12)};
        RecomputeMapping();
        return;
    case EMR_EOF:
        CloseFigure();
        m_objects.clear();
        return;
    case EMR_SETMAPMODE: SetMapMode(ReadLong(r, 8)); return;
    case EMR_SETTEXTCOLOR:
        m_font.m_color = ReadDword(r, 8) & 0xFFFFFF;
        // Patterned fills are drawn in the text colour, so a new text colour has to reach them
        // too. A fill with pattern 1 keeps its own colour unless m_bPatternBrush marks the 1 as
        // matched from a bitmap brush.
        if (m_state.m_fillPattern != 1 || m_bPatternBrush) {
            m_state.m_fillColor = m_font.m_color;
            m_bStyleSent = 0;
        }
        return;
    case EMR_SETBKCOLOR:
        m_state.m_fillBackColor = ReadDword(r, 8) & 0xFFFFFF;
        m_bStyleSent = 0;
        return;
    case EMR_MOVETOEX:
        // Outside a bracket, a move ends the open figure and begins another. Inside one it only
        // changes the position, because a new path would split the figures that are to be filled
        // or stroked together.
        if (!m_bInPath) {
            CloseFigure();
            AddPathBegin(CVectorPathBegin());
            m_figureState = 2;
        }
        SendStyle();
        m_position = Scaled(ReadLong(r, 8), ReadLong(r, 12));
        // Remembered for EMR_CLOSEFIGURE, which draws its closing line back to this point.
        m_figureStart = m_position;
        return;
    case EMR_SELECTOBJECT: SelectObject(ReadDword(r, 8)); return;
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEPEN: StoreObject(r); return;
    case EMR_DELETEOBJECT: DeleteObject(ReadDword(r, 8)); return;
    case EMR_ELLIPSE: AddEllipse(r); return;
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT: AddRectangle(r); return;
    case EMR_LINETO: {
        SendStyle();
        if (m_figureState == 0)
            AddPathBegin(CVectorPathBegin());
        // This also turns a 1 into a 2 inside a bracket. That does no harm, since the state is
        // only ever compared with 0 and m_bInPath is what tells whether a bracket is open.
        m_figureState = 2;
        const CDPoint to = Scaled(ReadLong(r, 8), ReadLong(r, 12));
        AddLine(CVectorLine(m_position, to));
        m_position = to;
        return;
    }
    case EMR_ARCTO: AddArcTo(r); return;
    // The bracket stays open until a fill or stroke record ends it, or until EndOpenFigure does;
    // EMR_ENDPATH falls to the default case and changes nothing.
    case EMR_BEGINPATH:
        CloseFigure();
        AddPathBegin(CVectorPathBegin());
        m_figureState = 1;
        m_bInPath = 1;
        return;
    case EMR_CLOSEFIGURE:
        AddLine(CVectorLine(m_position, m_figureStart));
        m_position = m_figureStart;
        return;
    case EMR_FILLPATH:
    case EMR_STROKEPATH: {
        // A fill must show no outline and a stroke no fill, so a copy of the style is altered and
        // m_state stays intact. Clearing m_bStyleSent afterwards makes the next figure send the
        // full style again.
        CVectorStyle style = m_state;
        if (record.type == EMR_FILLPATH)
            style.m_lineStyle = 0;
        else
            style.m_fillPattern = 0;
        AddStyle(style);
        AddPathEnd(CVectorPathEnd(record.type == EMR_FILLPATH ? 1 : 0));
        m_bInPath = 0;
        m_figureState = 0;
        m_bStyleSent = 0;
        return;
    }
    case EMR_STROKEANDFILLPATH:
        AddPathEnd(CVectorPathEnd(1));
        m_bInPath = 0;
        m_figureState = 0;
        return;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS: AddBlit(r, record.type); return;
    case EMR_EXTTEXTOUTA: AddText(r, false); return;
    case EMR_EXTTEXTOUTW: AddText(r, true); return;
    case EMR_POLYGON16: AddPoly(r, true); return;
    case EMR_POLYLINE16: AddPoly(r, false); return;
    case EMR_POLYBEZIERTO16: AddBezierTo(r); return;
    case EMR_POLYPOLYGON16: AddPolyPolygon(r); return;
    default: return;
    }
}

// ---- Mapping

void CEmfImporter::ReadHeader(std::span<const BYTE> r)
{
    // If the header cannot be parsed, the scales stay at 1.0 and the object table stays empty, so
    // later create and select records have no effect except for stock objects.
    const std::optional<ENHMETAHEADER> header = ParseEnhMetaHeader(r);
    if (!header)
        return;
    // A reference device without size counts as 0.01 mm per pixel's worth of one unit.
    const double millimetres = header->szlMillimeters.cx;
    // Document units are 0.1 mm, hence the factor 10: a device 320 mm and 1280 pixels wide gives
    // 320 * 10 / 1280 = 2.5 units per pixel.
    const double pixels = header->szlDevice.cx;
    m_unit = pixels > 0 && millimetres > 0 ? millimetres * 10 / pixels : 1.0;
    m_baseUnit = m_unit;
    const double frameWidth =
        static_cast<double>(header->rclFrame.right) - header->rclFrame.left;
    const double frameHeight =
        static_cast<double>(header->rclFrame.bottom) - header->rclFrame.top;
    // Each axis is stretched on its own, so the picture's proportions may change. A wanted width
    // of 10000 over a frame of 20000 gives 0.5; a wanted size of 0 keeps the metafile's own.
    m_stretchX = m_wantedWidth > 0 && frameWidth != 0 ? m_wantedWidth / frameWidth : 1.0;
    m_stretchY = m_wantedHeight > 0 && frameHeight != 0 ? m_wantedHeight / frameHeight : 1.0;
    m_xScale = m_unit * m_stretchX;
    m_yScale = m_unit * m_stretchY;
    // The base scales stay fixed after this. RecomputeMapping starts from them each time, so
    // repeated extent records do not multiply up, and AddBackgroundBox uses them for device
    // coordinates.
    m_baseXScale = m_xScale;
    m_baseYScale = m_yScale;
    m_handleCount = header->nHandles;
    // The table never grows later; an object index at or beyond nHandles is ignored wherever it is
    // used.
    m_objects.assign(static_cast<std::size_t>(m_handleCount), {});
}

void CEmfImporter::SetMapMode(int mode)
{
    m_mapMode = mode;
    // Each fixed mode is given as 0.1 mm per logical unit: mode 4 counts hundredths of an inch,
    // 0.254 mm, hence 2.54. Modes 7 and 8 take their scales from RecomputeMapping, which the
    // extent records call.
    switch (mode) {
    case 1: m_unit = m_baseUnit; break;
    case 2: m_unit = 1.0; break;
    case 3: m_unit = 0.1; break;
    case 4: m_unit = 2.54; break;
    case 5: m_unit = 0.254; break;
    case 6: m_unit = 0.1763888888888889; break;
    default: return;
    }
    m_xScale = m_unit * m_stretchX;
    m_yScale = m_unit * m_stretchY;
}

void CEmfImporter::RecomputeMapping()
{
    // Zero extents would divide by zero or collapse the picture, so the previous scales stay.
    // Outside modes 7 and 8 the extents are stored but do not affect the mapping.
    if (m_windowExt.cx == 0 || m_viewportExt.cx == 0 || (m_mapMode != 7 && m_mapMode != 8))
        return;
    const double vx = m_viewportExt.cx;
    const double wx = m_windowExt.cx;
    m_unit = vx * m_baseUnit / wx;
    // With a viewport of 500, a window of 1000 and a base scale of 2.5, one logical unit becomes
    // 1.25 document units.
    m_xScale = vx * m_baseXScale / wx;
    // Mode 7 keeps both axes in proportion by using the horizontal ratio for y as well. Mode 8
    // scales y by its own extents, and a window height of 0 leaves the y scale as it was.
    if (m_mapMode == 7)
        m_yScale = m_baseYScale * vx / wx;
    else if (m_windowExt.cy != 0)
        m_yScale = m_baseYScale * m_viewportExt.cy / m_windowExt.cy;
}

// ---- Objects

void CEmfImporter::StoreObject(std::span<const BYTE> r)
{
    const DWORD index = ReadDword(r, 8);
    if (index >= m_objects.size())
        return;
    // The raw record is kept and read only when selected, so pen widths and font sizes follow the
    // mapping in force at selection, not at creation. Storing at a used index replaces the older
    // object.
    m_objects[index].assign(r.begin(), r.end());
}

void CEmfImporter::DeleteObject(DWORD index)
{
    // Selecting copies the values into m_state or m_font, so deleting a selected object does not
    // change the current drawing style. An emptied slot makes later selections do nothing.
    if (index < m_objects.size())
        m_objects[index].clear();
}

void CEmfImporter::SelectObject(DWORD index)
{
    if (index & ENHMETA_STOCK_OBJECT) {
        SelectStockObject(index & ~ENHMETA_STOCK_OBJECT);
        return;
    }
    if (index >= m_objects.size() || m_objects[index].empty())
        return;
    const std::span<const BYTE> r = m_objects[index];
    switch (ReadDword(r, 0)) {
    case EMR_CREATEPEN: SelectPen(r, false); return;
    case EMR_EXTCREATEPEN: SelectPen(r, true); return;
    case EMR_CREATEBRUSHINDIRECT: SelectBrush(r); return;
    case EMR_CREATEMONOBRUSH: SelectMonoBrush(r); return;
    case EMR_EXTCREATEFONTINDIRECTW: SelectFont(r); return;
    default: return;
    }
}

void CEmfImporter::SelectStockObject(DWORD stock)
{
    // Pattern 1 is a solid fill and 0 is none. The flag must be cleared here, or a later text
    // colour would overwrite the colour of this brush.
    auto brush = [this](COLORREF color, int pattern) {
        m_state.m_fillColor = color;
        m_state.m_fillPattern = pattern;
        m_bPatternBrush = 0;
        m_bStyleSent = 0;
    };
    auto pen = [this](COLORREF color, int style) {
        m_state.m_lineWidth = 1;
        m_state.m_lineStyle = style;
        m_state.m_lineColor = color;
        m_bStyleSent = 0;
    };
    // The font goes out with each text item and is not part of the style, so m_bStyleSent is left
    // alone.
    auto font = [this](const char* face) {
        m_font.m_angle = 0;
        m_font.m_style = 0;
        m_font.m_size = 10;
        m_font.SetFaceName(face);
    };
    switch (stock) {
    case 0: brush(RGB(255, 255, 255), 1); return;
    case 1: brush(RGB(192, 192, 192), 1); return;
    case 2: brush(RGB(128, 128, 128), 1); return;
    case 3: brush(RGB(64, 64, 64), 1); return;
    case 4: brush(0, 1); return;
    case 5: brush(RGB(255, 255, 255), 0); return;
    case 6: pen(RGB(255, 255, 255), 1); return;
    case 7: pen(0, 1); return;
    case 8: pen(0, 0); return;
    case 10: font("Terminal"); return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 16: font("System"); return;
    default: return;
    }
}

void CEmfImporter::SelectPen(std::span<const BYTE> r, bool extended)
{
    // An extended pen's style also carries cap, join and type bits above the low four, which the
    // mask removes: 0x10202 becomes 2, which gives line style 5.
    const DWORD style = extended ? ReadDword(r, 28) & 0xF : ReadDword(r, 12);
    const double width = extended ? static_cast<double>(ReadDword(r, 32)) : ReadLong(r, 16);
    // m_unit leaves out the stretch to the wanted size, so fitting the picture to a size does not
    // thicken its lines.
    const double scaled = width * m_unit;
    // Truncated, within the range of an int; a pen of no width draws one unit wide.
    int lineWidth = std::isfinite(scaled) && std::fabs(scaled) < 1e9 ? static_cast<int>(scaled) : 1;
    if (lineWidth == 0)
        lineWidth = 1;
    m_state.m_lineWidth = lineWidth;
    m_state.m_lineStyle = LineStyleOfPen(style);
    m_state.m_lineColor = ReadDword(r, extended ? 40 : 24) & 0xFFFFFF;
    m_bStyleSent = 0;
}

void CEmfImporter::SelectBrush(std::span<const BYTE> r)
{
    switch (ReadDword(r, 12)) {
    case 0:
        m_state.m_fillColor = ReadDword(r, 16) & 0xFFFFFF;
        m_state.m_fillPattern = 1;
        break;
    case 1: m_state.m_fillPattern = 0; break;
    case 2:
        m_state.m_fillColor = m_font.m_color;
        // The cap keeps a large value from turning negative when it is cast to int.
        m_state.m_fillPattern = static_cast<int>(std::min<DWORD>(ReadDword(r, 20), 255));
        break;
    default: return;
    }
    m_bStyleSent = 0;
}

void CEmfImporter::SelectMonoBrush(std::span<const BYTE> r)
{
    const DWORD offBits = ReadDword(r, 24);
    const DWORD cbBits = ReadDword(r, 28);
    // Eight rows, 4 bytes apart, within the record and the bits it declares.
    if (cbBits < 29 || !CountFits(r, offBits, 29, 1) || offBits + std::uint64_t{cbBits} > r.size())
        return;
    BYTE pattern[8];
    // Only the first byte of each 4-byte row holds the eight pixels, so the last one read is at 7
    // * 4 = 28 and 29 bytes suffice. The bits are inverted because a 0 bit in a monochrome brush
    // stands for the text colour, which is the fill colour here.
    for (std::size_t row = 0; row < 8; ++row)
        pattern[row] = static_cast<BYTE>(~r[offBits + row * 4]);
    m_state.m_fillPattern = MatchFillPattern(pattern);
    // When nothing matches, the pattern is 0, so the brush does not fill.
    m_bPatternBrush = m_state.m_fillPattern != 0 ? 1 : 0;
    m_state.m_fillColor = m_font.m_color;
    m_bStyleSent = 0;
}

void CEmfImporter::SelectFont(std::span<const BYTE> r)
{
    const LONG height = ReadLong(r, 12);
    // The record gives tenths of a degree; the negative factor also reverses the direction, so 900
    // becomes -90.
    m_font.m_angle = ReadLong(r, 20) * -0.1;
    if (height == 0) {
        m_font.m_size = 10;
    } else {
        // The sign of the height is dropped, so cell and character heights are treated alike. A
        // height of -20 at a scale of 2.5 is 50 units of 0.1 mm, and 50 / 254 * 72 = 14.17 rounds
        // to 14 points.
        const double points = std::fabs(static_cast<double>(height)) * m_yScale / 254 * 72;
        m_font.m_size = std::isfinite(points) && points < 1e6 ? RoundToInt(points) : 10;
    }
    std::u16string face;
    // The face name field holds 32 characters and need not end in a zero, so the loop is bounded
    // as well.
    for (std::size_t i = 0; i < 32; ++i) {
        const WORD c = ReadWord(r, 40 + i * 2);
        if (c == 0)
            break;
        face.push_back(static_cast<char16_t>(c));
    }
    m_font.SetFaceName(Utf16ToCodePage(face, kAnsiCodePage));
    m_bStyleSent = 0;
}

// ---- Figures

void CEmfImporter::SendStyle()
{
    // Styles are sent lazily: selecting objects only clears the flag, so several selections in a
    // row cost one style item.
    if (m_bStyleSent)
        return;
    AddStyle(m_state);
    m_bStyleSent = 1;
}

void CEmfImporter::CloseFigure()
{
    // Unlike EndOpenFigure, this leaves m_figureState and m_bInPath alone. The move and begin-path
    // records rely on that only briefly, as they open the next path and set the state right after.
    if (m_figureState != 0)
        AddPathEnd(CVectorPathEnd(0));
}

void CEmfImporter::EndOpenFigure()
{
    if (m_figureState == 0)
        return;
    AddPathEnd(CVectorPathEnd(0));
    m_bInPath = 0;
    m_figureState = 0;
}

// Draws the four edges one after another and returns to `a`. The caller supplies the path begin
// and end.
void CEmfImporter::AddBox(CDPoint a, CDPoint b)
{
    AddLine(CVectorLine(a, CDPoint(b.x, a.y)));
    AddLine(CVectorLine(CDPoint(b.x, a.y), b));
    AddLine(CVectorLine(b, CDPoint(a.x, b.y)));
    AddLine(CVectorLine(CDPoint(a.x, b.y), a));
}

void CEmfImporter::AddEllipse(std::span<const BYTE> r)
{
    if (!m_bStyleSent)
        AddStyle(m_state);
    if (!m_bInPath) {
        CloseFigure();
        AddPathBegin(CVectorPathBegin());
    }
    CVectorArc arc;
    arc.m_corner1 = Scaled(ReadLong(r, 8), ReadLong(r, 12));
    arc.m_corner2 = Scaled(ReadLong(r, 16), ReadLong(r, 20));
    arc.m_startAngle = 0;
    // Two half arcs over the same corners make the full ellipse, meeting exactly because both use
    // the same constant.
    arc.m_endAngle = kStoredPi;
    AddArc(arc);
    arc.m_startAngle = kStoredPi;
    arc.m_endAngle = 2 * kStoredPi;
    AddArc(arc);
    AddPathEnd(CVectorPathEnd(1));
}

void CEmfImporter::AddRectangle(std::span<const BYTE> r)
{
    if (!m_bStyleSent)
        AddStyle(m_state);
    if (!m_bInPath) {
        CloseFigure();
        AddPathBegin(CVectorPathBegin());
    }
    AddPathBegin(CVectorPathBegin());
    // The corner size of a rounded rectangle is not read, so it is drawn with square corners.
    AddBox(Scaled(ReadLong(r, 8), ReadLong(r, 12)), Scaled(ReadLong(r, 16), ReadLong(r, 20)));
    AddPathEnd(CVectorPathEnd(1));
}

void CEmfImporter::AddArcTo(std::span<const BYTE> r)
{
    SendStyle();
    if (m_figureState == 0) {
        AddPathBegin(CVectorPathBegin());
        m_figureState = 2;
    }
    // Held as doubles so that the centre keeps its half: edges 10 and 15 give 12.5.
    const double l = ReadLong(r, 8), t = ReadLong(r, 12), rt = ReadLong(r, 16), b = ReadLong(r, 20);
    const CDPoint c((l + rt) / 2, (t + b) / 2);
    const double rx = (rt - l) / 2 * m_xScale;
    const double ry = (b - t) / 2 * m_yScale;
    auto angleOf = [&](std::size_t offset) {
        // The record gives points that fix the directions of the arc's ends, not points on the
        // arc. The offsets are scaled before atan2 so that the angle is right in document units
        // when the axes differ. With dx 0 only the sign of dy counts, and a point at the centre
        // itself gives the negative angle.
        const double dx = ReadLong(r, offset) - c.x;
        const double dy = ReadLong(r, offset + 4) - c.y;
        if (dx == 0)
            return dy > 0 ? kStoredPi / 2 : -kStoredPi / 2;
        return std::atan2(dy * m_yScale, dx * m_xScale);
    };
    const double a0 = angleOf(24);
    const double a1 = angleOf(32);
    const CDPoint start(c.x * m_xScale + rx * std::cos(a0), c.y * m_yScale + ry * std::sin(a0));
    // ArcTo joins the current position to the start of the arc; the tolerance suppresses a line of
    // practically no length.
    if (std::fabs(start.x - m_position.x) >= kPositionTolerance ||
        std::fabs(start.y - m_position.y) >= kPositionTolerance)
        AddLine(CVectorLine(m_position, start));
    CVectorArc arc;
    arc.m_corner1 = Scaled(static_cast<LONG>(l), static_cast<LONG>(t));
    arc.m_corner2 = Scaled(static_cast<LONG>(rt), static_cast<LONG>(b));
    arc.m_startAngle = a0;
    arc.m_endAngle = a1;
    AddArc(arc);
    // The end is computed by the same formula as the start, so a following line or arc continues
    // from here.
    m_position = {c.x * m_xScale + rx * std::cos(a1), c.y * m_yScale + ry * std::sin(a1)};
}

void CEmfImporter::AddPoly(std::span<const BYTE> r, bool closed)
{
    const DWORD count = ReadDword(r, 24);
    // A record that fails here leaves the open figure and the style untouched, because the check
    // comes before EndOpenFigure.
    if (!CountFits(r, 28, count, 4))
        return;
    EndOpenFigure();
    SendStyle();
    AddPathBegin(CVectorPathBegin());
    auto point = [&](DWORD i) {
        const CDPoint p = Point16(r, 28 + std::size_t{i} * 4);
        return Scaled(static_cast<LONG>(p.x), static_cast<LONG>(p.y));
    };
    for (DWORD i = 1; i < count && !IsFull(); ++i)
        AddLine(CVectorLine(point(i - 1), point(i)));
    // The closing edge is added only if the last point differs from the first. A single point is
    // its own first and last and gives no line.
    if (closed && count > 0) {
        const CDPoint first = point(0);
        const CDPoint last = point(count - 1);
        if (first.x != last.x || first.y != last.y)
            AddLine(CVectorLine(last, first));
    }
    AddPathEnd(CVectorPathEnd(closed ? 1 : 0));
}

void CEmfImporter::AddBezierTo(std::span<const BYTE> r)
{
    const DWORD count = ReadDword(r, 24);
    if (!CountFits(r, 28, count, 4))
        return;
    SendStyle();
    auto point = [&](DWORD i) {
        const CDPoint p = Point16(r, 28 + std::size_t{i} * 4);
        return Scaled(static_cast<LONG>(p.x), static_cast<LONG>(p.y));
    };
    // Each segment takes three points and starts at the current position, which then moves to its
    // end. Seven points give two segments, and the seventh is ignored.
    for (DWORD i = 0; i + 2 < count && !IsFull(); i += 3) {
        CVectorBezier bezier;
        bezier.m_points = {m_position, point(i), point(i + 1), point(i + 2)};
        AddBezier(bezier);
        m_position = bezier.m_points[3];
    }
}

void CEmfImporter::AddPolyPolygon(std::span<const BYTE> r)
{
    const DWORD polygons = ReadDword(r, 24);
    const DWORD points = ReadDword(r, 28);
    if (!CountFits(r, 32, polygons, 4))
        return;
    const std::size_t pointsAt = 32 + std::size_t{polygons} * 4;
    if (!CountFits(r, pointsAt, points, 4))
        return;
    // The polygons' counts must add up to no more than the points there are.
    std::uint64_t total = 0;
    for (DWORD i = 0; i < polygons; ++i)
        total += ReadDword(r, 32 + std::size_t{i} * 4);
    // This keeps every index the loops below form within the checked points. The sum is 64 bits
    // wide so that large counts cannot wrap past the test.
    if (total > points)
        return;
    EndOpenFigure();
    SendStyle();
    AddPathBegin(CVectorPathBegin());
    std::size_t next = 0;
    auto point = [&](std::size_t i) {
        const CDPoint p = Point16(r, pointsAt + i * 4);
        return Scaled(static_cast<LONG>(p.x), static_cast<LONG>(p.y));
    };
    for (DWORD polygon = 0; polygon < polygons && !IsFull(); ++polygon) {
        const DWORD count = ReadDword(r, 32 + std::size_t{polygon} * 4);
        for (DWORD i = 1; i < count; ++i)
            AddLine(CVectorLine(point(next + i - 1), point(next + i)));
        // The points of all polygons lie in one run: counts of 4 and 3 start at 0 and 4.
        next += count;
    }
    AddPathEnd(CVectorPathEnd(1));
}

// ---- Bitmaps and texts

void CEmfImporter::AddBlit(std::span<const BYTE> r, DWORD type)
{
    EndOpenFigure();
    const bool stretchDib = type == EMR_STRETCHDIBITS;
    const LONG xDest = ReadLong(r, 24);
    const LONG yDest = ReadLong(r, 28);
    // The records share the destination corner, but EMR_STRETCHDIBITS stores its size and the four
    // bitmap offsets and sizes elsewhere.
    const LONG cxDest = ReadLong(r, stretchDib ? 72 : 32);
    const LONG cyDest = ReadLong(r, stretchDib ? 76 : 36);
    const std::size_t bmiAt = stretchDib ? 48 : 84;
    const DWORD offBmi = ReadDword(r, bmiAt);
    const DWORD cbBmi = ReadDword(r, bmiAt + 4);
    const DWORD offBits = ReadDword(r, bmiAt + 8);
    const DWORD cbBits = ReadDword(r, bmiAt + 12);
    const CDPoint corner1 = Scaled(xDest, yDest);
    // The size is added to the truncated first corner: with a corner at 10.7, a width of 20 and a
    // scale of 2.5, the far edge is at 60, not 60.7.
    const CDPoint corner2(std::trunc(corner1.x) + cxDest * m_xScale,
                          std::trunc(corner1.y) + cyDest * m_yScale);
    // A blit without a source bitmap becomes a solid box in the current fill colour. The altered
    // style was sent in place of m_state, so the flag is cleared to have m_state sent again.
    if (offBmi == 0 || offBits == 0) {
        CVectorStyle style = m_state;
        style.m_lineStyle = 0;
        style.m_fillPattern = 1;
        AddStyle(style);
        m_bStyleSent = 0;
        AddPathBegin(CVectorPathBegin());
        AddBox(corner1, corner2);
        AddPathEnd(CVectorPathEnd(1));
        return;
    }
    const std::optional<CMetaDib> dib = ReadMetaDib(r, offBmi, cbBmi, offBits, cbBits);
    if (!dib || dib->GetHeight() == 0 || dib->GetWidth() <= 0)
        return;
    const BITMAPINFOHEADER& header = dib->GetHeader();
    const std::size_t height = static_cast<std::size_t>(dib->GetHeight());
    // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
    const std::size_t stride =
        (static_cast<std::size_t>(dib->GetWidth()) * header.biBitCount + 31) / 32 * 4;
    // Dividing avoids an overflow in stride * height and ensures that each row copied below lies
    // within the bits. A zero stride is caught before it can divide.
    if (stride == 0 || dib->bits.size() / stride < height)
        return;
    CVectorBitmap bitmap;
    bitmap.m_corner1 = corner1;
    bitmap.m_corner2 = corner2;
    bitmap.m_width = dib->GetWidth();
    bitmap.m_height = static_cast<int>(height);
    bitmap.m_bitsPerPixel = header.biBitCount;
    bitmap.m_rowBytes = static_cast<int>(stride);
    bitmap.m_dataSize = static_cast<int>(stride * height);
    bitmap.m_pBits.resize(stride * height);
    const bool topDown = header.biHeight < 0;
    for (std::size_t row = 0; row < height; ++row) {
        // The output starts with the top row, while a bitmap of positive height is stored bottom
        // row first: with 3 rows, output row 0 comes from stored row 2.
        const std::size_t from = topDown ? row : height - 1 - row;
        std::copy_n(dib->bits.begin() + static_cast<std::ptrdiff_t>(from * stride), stride,
                    bitmap.m_pBits.begin() + static_cast<std::ptrdiff_t>(row * stride));
    }
    if (header.biBitCount < 16) {
        const std::size_t full = std::size_t{1} << header.biBitCount;
        const std::size_t entries =
            header.biClrUsed != 0 ? std::min<std::size_t>(header.biClrUsed, full) : full;
        const auto* colors = reinterpret_cast<const BYTE*>(dib->GetInfo()->bmiColors);
        std::vector<BYTE>& table = bitmap.m_pColorTable;
        // The table has an 8-byte head with the last index in bytes 6 and 7, then 8 bytes per
        // entry: index, red, green and blue as 16-bit values, high byte first. 256 colours take 8
        // + 2048 = 2056 bytes.
        table.assign(8 + entries * 8, 0);
        table[6] = static_cast<BYTE>((entries - 1) >> 8);
        table[7] = static_cast<BYTE>(entries - 1);
        for (std::size_t i = 0; i < entries; ++i) {
            BYTE* entry = &table[8 + i * 8];
            entry[0] = static_cast<BYTE>(i >> 8);
            entry[1] = static_cast<BYTE>(i);
            // RGBQUAD is blue, green, red; each 8-bit value c becomes c x 257.
            const BYTE rgb[3] = {colors[i * 4 + 2], colors[i * 4 + 1], colors[i * 4]};
            for (int c = 0; c < 3; ++c) {
                entry[2 + c * 2] = rgb[c];
                entry[3 + c * 2] = rgb[c];
            }
        }
    }
    AddBitmap(bitmap);
}

void CEmfImporter::AddText(std::span<const BYTE> r, bool wide)
{
    const DWORD chars = ReadDword(r, 44);
    const DWORD offString = ReadDword(r, 48);
    if (!CountFits(r, offString, chars, wide ? 2 : 1))
        return;
    if (wide) {
        std::u16string text;
        text.reserve(chars);
        for (DWORD i = 0; i < chars; ++i)
            text.push_back(static_cast<char16_t>(ReadWord(r, offString + std::size_t{i} * 2)));
        m_font.SetTextWide(text.data(), static_cast<int>(chars));
    } else {
        m_font.SetText(reinterpret_cast<const char*>(r.data() + offString), static_cast<int>(chars));
    }
    EndOpenFigure();
    // A record without text may still paint an opaque background, so it is handled as a box.
    if (!m_font.GetText()) {
        AddBackgroundBox(r);
        return;
    }
    int ascent = 0;
    // At least 1, because the ascent is divided by it below.
    const int dpi = std::max(m_pScreen->GetDeviceCaps(LOGPIXELSY), 1);
    {
        CFont font;
        // Points become pixels for the measuring font: 12 points at 96 dpi are 16 pixels.
        const double pixels = static_cast<double>(m_font.m_size) * dpi / 72;
        const int height = std::isfinite(pixels) && pixels < 1e6 ? static_cast<int>(pixels) : 0;
        if (font.CreateFont(height, 0, 0, 0, (m_font.m_style & 1) ? 700 : 400,
                            (m_font.m_style & 2) ? 1 : 0, (m_font.m_style & 4) ? 1 : 0,
                            (m_font.m_style & 8) ? 1 : 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                            m_font.m_faceName.data())) {
            CFont* previous = m_pScreen->SelectObject(&font);
            TEXTMETRIC metrics{};
            m_pScreen->GetTextMetrics(&metrics);
            ascent = metrics.tmAscent;
            // The font was selected only to be measured, and must be out of the context before it
            // goes out of scope.
            if (previous)
                m_pScreen->SelectObject(previous);
        }
    }
    const CDPoint reference = Scaled(ReadLong(r, 36), ReadLong(r, 40));
    // The reference point is taken as the top of the text and moved down by the ascent to the
    // baseline. There are 254 units of 0.1 mm per inch, so 15 pixels at 96 dpi add about 39.7. If
    // no font could be created, the ascent is 0 and the point stays.
    m_font.m_position = {reference.x, reference.y + ascent * 254.0 / dpi};
    m_font.m_align = -1;
    // The qualification is needed because this class's own AddText hides the base one.
    CVectorImporter::AddText(m_font);
}

void CEmfImporter::AddBackgroundBox(std::span<const BYTE> r)
{
    const RECT bounds = ReadRectl(r, 8);
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top ||
        (ReadDword(r, 52) & kEtoOpaque) == 0)
        return;
    CVectorStyle style;
    style.m_fillColor = m_state.m_fillBackColor;
    style.m_fillBackColor = m_state.m_fillBackColor;
    style.m_lineColor = 0;
    style.m_fillPattern = 1;
    style.m_lineWidth = 1;
    style.m_lineStyle = 0;
    AddStyle(style);
    AddPathBegin(CVectorPathBegin());
    // The bounds are in device units, so the base scales apply whatever the current mapping is.
    // They include their last pixel, hence the 1: bounds from 10 to 19 cover 10 pixels.
    AddBox(CDPoint(bounds.left * m_baseXScale, bounds.top * m_baseYScale),
           CDPoint((bounds.right + 1.0) * m_baseXScale, (bounds.bottom + 1.0) * m_baseYScale));
    AddPathEnd(CVectorPathEnd(1));
    // If the current style had already been sent, the box's style has replaced it and it must be
    // sent again. If it is still pending, SendStyle will send it later.
    if (m_bStyleSent == 1)
        AddStyle(m_state);
}
