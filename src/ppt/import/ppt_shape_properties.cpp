// The property tables of Office drawing shapes turned into figure cells: rotation, text
// anchoring, pictures, free-form geometry, fill, line and shadow.

#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "ppt/import/ppt_importer.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/stream.h"
#include "text/text_block.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

/// Property classes by id.
enum class PropertyClass { Transform, Protection, Text, GeometricText, Blip, Geometry, Fill, Line,
                           Shadow, Other };

// The limits are tested in rising order, so each test needs only its upper bound: 135 passes 118
// and 127 and stops at 191, which makes it Text. Ids above 575 fall through to Other. The order of
// the tests must stay as it is.
PropertyClass ClassOfProperty(std::uint16_t id)
{
    if (id <= 118)
        return PropertyClass::Transform;
    if (id <= 127)
        return PropertyClass::Protection;
    if (id <= 191)
        return PropertyClass::Text;
    if (id <= 255)
        return PropertyClass::GeometricText;
    if (id <= 319)
        return PropertyClass::Blip;
    if (id <= 383)
        return PropertyClass::Geometry;
    if (id <= 447)
        return PropertyClass::Fill;
    if (id <= 511)
        return PropertyClass::Line;
    if (id <= 575)
        return PropertyClass::Shadow;
    return PropertyClass::Other;
}

bool TakesGeometry(CFigure* figure)
{
    const FigureType type = figure->GetType();
    return type == FigureType::Geometry || type == FigureType::Connector;
}

// Guards both places that call ImportPicture, the blip number and the fill picture, so other
// figure types ignore those properties.
bool IsPictureFigure(CFigure* figure)
{
    const FigureType type = figure->GetType();
    return type == FigureType::Picture || type == FigureType::Metafile;
}

/// A fill-pattern name and the FillPattern it gives.
struct PatternName {
    std::u16string_view name;
    int pattern;
};

/// The 48 fill-pattern names that fillBlipName is compared with.
const std::array<PatternName, 48>& PatternNames()
{
    static const std::array<PatternName, 48> names{{
        {u"5%", 10}, {u"10%", 10}, {u"20%", 10}, {u"25%", 9}, {u"30%", 9}, {u"40%", 9},
        {u"50%", 8}, {u"60%", 8}, {u"70%", 8}, {u"75%", 11}, {u"80%", 11}, {u"90%", 11},
        {u"Светлый диагональный 1", 32}, {u"Светлый диагональный 2", 33},
        {u"Темный диагональный 1", 32}, {u"Темный диагональный 2", 33},
        {u"Широкий диагональный 1", 4}, {u"Широкий диагональный 2", 5},
        {u"Светлый вертикальный", 31}, {u"Светлый горизонтальный", 30},
        {u"Частый вертикальный", 31}, {u"Частый горизонтальный", 30},
        {u"Темный вертикальный", 23}, {u"Темный горизонтальный", 22},
        {u"Штриховой диагональный 1", 15}, {u"Штриховой диагональный 2", 15},
        {u"Штриховой горизонтальный", 15}, {u"Штриховой вертикальный", 15},
        {u"Мелкое конфетти", 11}, {u"Крупное конфетти", 14}, {u"Зигзаг", 35}, {u"Волны", 35},
        {u"Диагональный кирпич", 7}, {u"Горизонтальный кирпич", 13}, {u"Плетенка", 36},
        {u"Шотландка", 28}, {u"Уголки", 16}, {u"Точечная сетка", 6},
        {u"Алмазная решетка (точечная)", 14}, {u"Дранка", 36}, {u"Шпалера", 29},
        {u"Сферы", 19}, {u"Мелкая сетка", 6}, {u"Крупная сетка", 6},
        {u"Мелкая шашечная доска", 11}, {u"Крупная шашечная доска", 13},
        {u"Алмазная решетка (контур)", 7}, {u"Алмазная решетка", 26},
    }};
    return names;
}

/// Reads the complex data of the entry (at most its length) into bytes.
std::vector<BYTE> ReadComplexData(CStream& stream, const CPptImporter::ShapeProperty& entry)
{
    // Callers must check the size of the result: it is empty for an entry without complex data and
    // shorter than dataLength when the stream ends early. The stream is left behind the data,
    // which is harmless for the property loop because the table has been read into memory by then
    // and ApplyShapeProperties seeks to the record's end afterwards.
    std::vector<BYTE> bytes;
    if (!entry.complex || entry.dataLength == 0)
        return bytes;
    bytes.resize(entry.dataLength);
    // Errors are cleared before the read so that an earlier failure is not carried into it, and
    // again after it so that a short read is not carried into the next one.
    stream.ClearError();
    stream.Seek(entry.dataOffset);
    const std::uint32_t got = stream.Read(bytes.data(), entry.dataLength);
    bytes.resize(got);
    stream.ClearError();
    return bytes;
}

// Goes from the highest byte down, so bytes 34 12 with width 2 give 0x12 and then 0x1234. There is
// no bounds check: the caller must make sure that at + width lies within the bytes.
std::uint32_t LittleEndian(const std::vector<BYTE>& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

void SetRowCell(CCell& cell, double value)
{
    cell.ClearFormula();
    cell.SetValue(value);
}

/// adjustValue to adjust10Value.
bool IsAdjustValue(std::uint16_t id)
{
    return id >= 327 && id <= 336;
}

/// Hands an adjust value (adjustValue to adjust10Value) to the figure's adjustment cell of
/// that number, the X of its user row, when the figure has one: library items keep their
/// adjustments there and the rows that follow them read them. The value is held to a few
/// boxes either way, so that no outline reaches far past its shape.
void ApplyAdjustValue(CFigure* figure, const CPptImporter::ShapeProperty& entry)
{
    // Zero-based: id 327 gives cell 0 and id 336 gives cell 9. The subtraction relies on the
    // caller having tested the id with IsAdjustValue.
    const auto number = static_cast<std::size_t>(entry.id - 327);
    const auto cells = figure->GetUserCells();
    if (number >= cells.size())
        return;
    // The stored 32 bits are signed, so 0xFFFFFFFF is -1 and not a huge number that the clamp
    // would turn into the upper limit. The limits come to -86400 and 108000.
    const double value = static_cast<std::int32_t>(entry.value);
    cells[number]->X.SetValue(std::clamp(value, -4 * 21600.0, 5 * 21600.0));
}

void SetSectionsFilled(CFigure* figure, BYTE filled)
{
    for (int i = 0; i < figure->GetGeometrySectionCount(); ++i)
        if (CGeometrySection* section = figure->GetGeometrySection(i))
            section->m_Filled.SetByte(filled);
}

} // namespace

// The high byte chooses how the rest is read. 0x08 takes the low byte as a scheme index, 0x01 to
// 0x07 are themselves the index, and other values leave the low 24 bits as a direct colour. So
// 0x08000004 is scheme colour 4, which is 0x99CC00 in the default scheme. An index above 7 gives
// colour 0. MapColor then turns the colour into the number that callers store as a byte.
int CPptImporter::ConvertColor(std::uint32_t value)
{
    const std::uint32_t high = value >> 24;
    int schemeIndex = -1;
    COLORREF color = value & 0xFFFFFF;
    if (high == 0x08)
        schemeIndex = static_cast<int>(value & 0xFF);
    else if (high >= 0x01 && high <= 0x07)
        schemeIndex = static_cast<int>(high);
    if (schemeIndex >= 0) {
        const PptColorScheme& scheme = m_pScheme ? *m_pScheme : DefaultColorScheme();
        color = schemeIndex <= 7 ? scheme.GetColor(schemeIndex) : 0;
    }
    return MapColor(color);
}

// Works in two passes: first the fixed 6-byte entries, then the place of each complex entry's data
// behind them. The stream must stand at the first entry on the call and is left right behind the
// fixed entries. Complex data is only located here; ReadComplexData fetches it later by dataOffset
// and dataLength.
std::vector<CPptImporter::ShapeProperty> CPptImporter::ReadPropertyTable(std::uint32_t length,
                                                                          std::uint32_t count)
{
    CStream& stream = *m_pDocStream;
    const std::uint32_t start = stream.Tell();
    const std::uint64_t end = std::uint64_t{start} + length;
    // The count is held to what the record can contain, so that a wrong count cannot reserve a
    // huge vector or read past the record: length 20 with count 10 gives 3 entries.
    count = std::min<std::uint32_t>(count, length / 6);
    std::vector<ShapeProperty> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        ShapeProperty entry;
        stream.ReadUInt16(id);
        stream.ReadUInt32(entry.value);
        // The entries read before the failure are kept.
        if (stream.GetError() != kStreamNoError)
            break;
        // The low 14 bits are the id and the top bit marks complex data; the bit between them is
        // dropped. 0xC145 gives id 325 with complex data.
        entry.id = id & 0x3FFF;
        entry.complex = (id & 0x8000) != 0 ? TRUE : FALSE;
        entries.push_back(entry);
    }
    // Complex data follows the table in the order of the entries; each lies where the ones
    // before it end, and none reaches past the record.
    std::uint64_t cursor = std::uint64_t{start} + std::uint64_t{count} * 6;
    for (ShapeProperty& entry : entries) {
        if (!entry.complex)
            continue;
        // Testing the cursor first keeps the unsigned end - cursor from wrapping. Data that does
        // not fit moves the cursor to the end, so every complex entry after it comes out empty
        // too, since its place could no longer be known.
        if (cursor >= end || entry.value > end - cursor) {
            entry.dataLength = 0;
            cursor = end;
            continue;
        }
        entry.dataOffset = static_cast<std::uint32_t>(cursor);
        entry.dataLength = entry.value;
        // The vertex and segment arrays may give a length without their 6-byte header (our
        // own writer and other programs do so for the vertices): the header's element count
        // and size tell, and the data then spans the header too.
        if ((entry.id == 325 || entry.id == 326) && end - cursor >= 6 &&
            entry.value <= end - cursor - 6) {
            std::uint16_t elements = 0;
            std::uint16_t allocated = 0;
            std::uint16_t elementSize = 0;
            stream.Seek(static_cast<std::uint32_t>(cursor));
            stream.ReadUInt16(elements);
            stream.ReadUInt16(allocated);
            stream.ReadUInt16(elementSize);
            // An element size of 0xFFF0 means 4 bytes. With 10 elements and a given length of 40,
            // 10 * 4 matches, so the data spans 46 bytes; a given length of 46 does not match and
            // is taken as it is.
            const std::uint32_t size = elementSize == 0xFFF0 ? 4 : elementSize;
            if (stream.GetError() == kStreamNoError && entry.value > 0 &&
                std::uint64_t{elements} * size == entry.value)
                entry.dataLength = entry.value + 6;
            stream.ClearError();
        }
        // Moves by the corrected length, not by the given value; otherwise the data of every later
        // complex entry would be looked for 6 bytes too early.
        cursor += entry.dataLength;
    }
    stream.Seek(static_cast<std::uint32_t>(std::uint64_t{start} + std::uint64_t{count} * 6));
    return entries;
}

// Applies one property table to a figure and leaves the stream at the record's end whatever
// happens in between. A null figure only skips the table. The entries act in table order on shared
// state, m_nGradient and m_bSectionsFilled, so both are reset for each table before the loop.
void CPptImporter::ApplyShapeProperties(std::uint32_t length, CFigure* figure,
                                        std::uint32_t count)
{
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{stream.Tell()} + length;
    if (figure != nullptr) {
        const std::vector<ShapeProperty> entries = ReadPropertyTable(length, count);
        // Set before the entries are applied, so that a fill property in the table can replace it.
        figure->SetFillPattern(1);
        m_nGradient = 0;
        m_bSectionsFilled = FALSE;
        // The index is passed by reference: a vertex entry also takes the segment entry behind it
        // and moves the index past it.
        for (std::size_t i = 0; i < entries.size(); ++i)
            ApplyProperty(figure, entries, i, figure->GetType() == FigureType::Group);
        // The gradient bits come from separate entries, so the pattern can be chosen only after
        // the loop. Bit 0 says there is a gradient, and bits 1 and 2 pick the pattern: ids 384
        // with value 7 and 395 without 396 give 3, so index 1 and pattern 51.
        if ((m_nGradient & 1) != 0) {
            static constexpr int kPatterns[4] = {53, 51, 52, 50};
            const int pattern = kPatterns[(m_nGradient >> 1) & 3];
            if (figure->GetType() == FigureType::Group) {
                auto* group = static_cast<CGroupFigure*>(figure);
                // A library group's last child is its text holder and keeps its own pattern; the
                // comparison subtracts 1 only when there is a child to leave out.
                const std::size_t children =
                    group->GetChildCount() - (m_bLibraryGroup && group->GetChildCount() > 0);
                for (std::size_t c = 0; c < children; ++c)
                    group->GetChild(c)->SetFillPattern(pattern);
            } else {
                figure->SetFillPattern(pattern);
            }
        }
    }
    // Clears what the properties may have left behind, then goes to the end worked out before the
    // table was read, because complex data and pictures can move the stream anywhere.
    stream.ClearError();
    stream.Seek(static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu)));
}

// Sends one entry to the method for its class. With toChildren set, text, fill and line entries go
// to the group's children and the other classes still go to the group itself. The index moves on
// only when a geometry entry uses up its successor.
void CPptImporter::ApplyProperty(CFigure* figure, const std::vector<ShapeProperty>& entries,
                                 std::size_t& index, BOOL toChildren)
{
    const ShapeProperty& entry = entries[index];
    const PropertyClass kind = ClassOfProperty(entry.id);
    if (toChildren && (kind == PropertyClass::Text || kind == PropertyClass::Fill ||
                       kind == PropertyClass::Line)) {
        // A group hands these classes to its children; a library group keeps its text holder
        // (the last child) out of fill and line.
        auto* group = static_cast<CGroupFigure*>(figure);
        std::size_t children = group->GetChildCount();
        if (kind != PropertyClass::Text && m_bLibraryGroup && children > 0)
            --children;
        for (std::size_t c = 0; c < children; ++c) {
            CFigure* child = group->GetChild(c);
            if (child == nullptr)
                continue;
            if (kind == PropertyClass::Text) {
                // Text anchoring goes only to children that can hold geometry, while fill and line
                // go to all children but a library group's text holder.
                if (TakesGeometry(child))
                    ApplyTextProperty(child, entry);
            } else if (kind == PropertyClass::Fill) {
                ApplyFillProperty(child, entry);
            } else {
                ApplyLineProperty(child, entry);
            }
        }
        return;
    }
    switch (kind) {
    case PropertyClass::Transform: ApplyTransformProperty(figure, entry); break;
    case PropertyClass::Protection: ApplyProtectionProperty(figure, entry); break;
    case PropertyClass::Text: ApplyTextProperty(figure, entry); break;
    case PropertyClass::GeometricText: ApplyGeometricTextProperty(figure, entry); break;
    case PropertyClass::Blip: ApplyBlipProperty(figure, entry); break;
    case PropertyClass::Geometry:
        // The call may advance index, but entry still refers to the property that came in, so the
        // test below looks at the right id.
        ApplyGeometryProperty(figure, entries, index);
        // Adjust values only move the points of a library copy, whose paths are filled or open
        // as its item has them (an open path filled would close it, a lid filled cut a hole).
        if (IsAdjustValue(entry.id))
            break;
        // Runs after the call above, so that a section just built from the vertices is filled as
        // well. The flag makes this happen once a table; while the figure has no section it stays
        // unset and a later geometry property can still do it.
        if (!m_bSectionsFilled && TakesGeometry(figure) && figure->GetGeometrySectionCount() > 0) {
            SetSectionsFilled(figure, 1);
            m_bSectionsFilled = TRUE;
        }
        break;
    case PropertyClass::Fill: ApplyFillProperty(figure, entry); break;
    case PropertyClass::Line: ApplyLineProperty(figure, entry); break;
    case PropertyClass::Shadow: ApplyShadowProperty(figure, entry); break;
    case PropertyClass::Other: ApplyOtherProperty(figure, entry); break;
    }
}

void CPptImporter::ApplyTransformProperty(CFigure* figure, const ShapeProperty& entry)
{
    if (entry.id != 4)
        return;
    // The value is in degrees with 16 fraction bits, of which only the signed whole part is used.
    // 0x005A0000 is 90 degrees; 0xFFA60000 is -90, which becomes 270 and then about 4.712 radians.
    int degrees = static_cast<std::int16_t>(entry.value >> 16);
    if (degrees < 0)
        degrees += 360;
    figure->Angle.SetValue((degrees % 360) * 3.1415926535 / 180.0);
}

void CPptImporter::ApplyTextProperty(CFigure* figure, const ShapeProperty& entry)
{
    if (entry.id != 135)
        return;
    CTextBlock* text = figure->GetTextBlock(0);
    if (text == nullptr)
        return;
    // Ten anchor values fold onto three alignments, so 4 gives the same alignment as 1. A value
    // above 9 leaves the alignment as it was.
    switch (entry.value) {
    case 0: case 3: case 6: case 8: text->VerticalAlign.SetByte(0); break;
    case 1: case 4: text->VerticalAlign.SetByte(1); break;
    case 2: case 5: case 7: case 9: text->VerticalAlign.SetByte(2); break;
    default: break;
    }
}

void CPptImporter::ApplyBlipProperty(CFigure* figure, const ShapeProperty& entry)
{
    // The limit is tested before the cast, so a value too large for a picture number is ignored
    // and not cut down to some other picture.
    if (entry.id == 260 && IsPictureFigure(figure) && entry.value <= 0xFFFF)
        ImportPicture(static_cast<int>(entry.value), figure);
}

// Handles adjust values on their own and otherwise builds one geometry section from a vertex entry
// and the segment entry right behind it. Vertices are first converted to figure units; then the
// segment words are walked, each using up the next vertices. The section joins the figure only
// when at least one row was built.
void CPptImporter::ApplyGeometryProperty(CFigure* figure, const std::vector<ShapeProperty>& entries,
                                         std::size_t& index)
{
    const ShapeProperty& vertexEntry = entries[index];
    if (IsAdjustValue(vertexEntry.id)) {
        ApplyAdjustValue(figure, vertexEntry);
        return;
    }
    if (vertexEntry.id != 325 || !TakesGeometry(figure))
        return;
    // Without a pSegmentInfo right after it the vertices make nothing, and that next entry is
    // applied on its own.
    if (index + 1 >= entries.size() || entries[index + 1].id != 326)
        return;
    // Takes the segment entry too, so the caller's loop does not apply it again. This holds even
    // when the data turns out too short. vertexEntry is a reference to the element and still means
    // the vertices.
    ++index;
    CStream& stream = *m_pDocStream;
    const std::vector<BYTE> vertexData = ReadComplexData(stream, vertexEntry);
    const std::vector<BYTE> segmentData = ReadComplexData(stream, entries[index]);
    // Both arrays start with a 6-byte header of count, allocated count and element size, which the
    // reads below rely on.
    if (vertexData.size() < 6 || segmentData.size() < 6)
        return;

    // Size 8 means two signed 32-bit coordinates; other sizes, 0xFFF0 among them, are read as two
    // unsigned 16-bit ones.
    const std::uint32_t elementSize = LittleEndian(vertexData, 4, 2) == 8 ? 8 : 4;
    // The header's count is held to the elements that are really there, so the reads in the loop
    // stay within the data.
    const std::size_t vertexCount = std::min<std::size_t>(LittleEndian(vertexData, 0, 2),
                                                          (vertexData.size() - 6) / elementSize);
    std::vector<CDPoint> vertices;
    vertices.reserve(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const std::size_t at = 6 + i * elementSize;
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (elementSize == 8) {
            x = static_cast<std::int32_t>(LittleEndian(vertexData, at, 4));
            y = static_cast<std::int32_t>(LittleEndian(vertexData, at + 4, 4));
        } else {
            x = LittleEndian(vertexData, at, 2);
            y = LittleEndian(vertexData, at + 2, 2);
        }
        // 576 file units become 254 figure units, so 1152 becomes 508. The product needs 64 bits,
        // since a 32-bit coordinate times 254 can overflow. The integer division also leaves whole
        // numbers, which the curve code below can compare exactly.
        vertices.emplace_back(static_cast<double>(x * 254 / 576),
                              static_cast<double>(y * 254 / 576));
    }
    const std::size_t segmentCount =
        std::min<std::size_t>(LittleEndian(segmentData, 0, 2), (segmentData.size() - 6) / 2);

    // The index the section will have once it is appended; the rows are given it before that
    // happens.
    const int sectionIndex = figure->GetGeometrySectionCount();
    auto section = std::make_unique<CGeometrySection>(figure);
    // The rows are built through this plain pointer while section keeps ownership until it is
    // handed to the figure.
    CGeometrySection* built = section.get();
    std::size_t vertex = 0;
    const auto rowIndex = [&built] { return built->GetRowCount(); };
    const auto addPoint = [&](CGeometryRow& row, CDPoint point) {
        SetRowCell(row.X, point.x);
        SetRowCell(row.Y, point.y);
    };
    const auto addStart = [&](CDPoint point) {
        auto row = std::make_unique<CStartRow>(figure, built, sectionIndex);
        row->SetRowIndex(0);
        addPoint(built->AppendRow(std::move(row)), point);
    };
    bool done = false;
    // The next vertex as a line end (the path's start when nothing is built yet); FALSE when
    // the vertices have run out.
    const auto addLineTo = [&]() {
        // Running out of vertices ends the whole path, not just the segment; the rows built so far
        // are kept.
        if (vertex >= vertices.size())
            return false;
        if (built->GetRowCount() == 0)
            addStart(vertices[vertex]);
        else
            addPoint(built->AppendRow(std::make_unique<CPathRow>(figure, rowIndex(), built,
                                                                 sectionIndex, RowKind::LineTo)),
                     vertices[vertex]);
        ++vertex;
        return true;
    };
    for (std::size_t s = 0; s < segmentCount && !done; ++s) {
        const std::uint32_t segment = LittleEndian(segmentData, 6 + s * 2, 2);
        // The top 4 bits are the kind and the low bits a count: 0x0003 draws three lines and uses
        // three vertices, 0x2001 draws one curve and uses three.
        switch (segment >> 12) {
        case 4: // moveTo
            done = !addLineTo();
            break;
        case 0: // lineTo
            for (std::uint32_t n = segment & 0xFF; n > 0 && !done; --n)
                done = !addLineTo();
            break;
        case 2: // curveTo
            for (std::uint32_t n = segment & 0xFFF; n > 0 && !done; --n) {
                // A curve that leads the path starts at its own first vertex.
                if (built->GetRowCount() == 0 || vertex == 0) {
                    if (vertex >= vertices.size()) {
                        done = true;
                        break;
                    }
                    // Traced with vertices 0 to 3 and segment 0x2001: vertex 0 becomes the start
                    // row and vertex moves to 1, so the curve has start 0, controls 1 and 2 and
                    // end 3. It also makes sure that vertex - 1 below is a valid index.
                    if (built->GetRowCount() == 0)
                        addStart(vertices[vertex]);
                    if (vertex == 0)
                        ++vertex;
                }
                // A curve needs two controls and an end; when one is missing, no part of the curve
                // is added.
                if (vertex + 2 >= vertices.size()) {
                    done = true;
                    break;
                }
                const CDPoint start = vertices[vertex - 1];
                const CDPoint control1 = vertices[vertex];
                const CDPoint control2 = vertices[vertex + 1];
                const CDPoint end = vertices[vertex + 2];
                CGeometryRow* last = built->GetRow(built->GetLastIndex());
                auto* knot = last && last->GetKind() == RowKind::SplineKnot
                                 ? static_cast<CSplineKnotRow*>(last)
                                 : nullptr;
                // True when the start lies midway between the previous curve's second control,
                // kept in the knot's A and B, and this curve's first one. With 100, 200 and 300
                // both sides are 400, so the spline goes on through the same knot. With 250 for
                // the last, 400 is compared with 350 and a new spline starts.
                if (knot != nullptr && start.x * 2 == knot->A.GetValue() + control1.x &&
                    start.y * 2 == knot->B.GetValue() + control1.y) {
                    SetRowCell(knot->C, control1.x);
                    SetRowCell(knot->D, control1.y);
                } else {
                    auto row = std::make_unique<CSplineStartRow>(figure, rowIndex(), built,
                                                                 sectionIndex);
                    // Taken before the pointer is moved away; moving a unique_ptr does not move
                    // the row, so its other cells can be set after it is appended.
                    CSplineStartRow& added = *row;
                    addPoint(built->AppendRow(std::move(row)), start);
                    SetRowCell(added.A, control1.x);
                    SetRowCell(added.B, control1.y);
                }
                vertex += 2;
                auto row = std::make_unique<CSplineKnotRow>(figure, rowIndex(), built,
                                                            sectionIndex);
                CSplineKnotRow& added = *row;
                addPoint(built->AppendRow(std::move(row)), end);
                // The second control goes into A and B, where the next curve's test for a smooth
                // join looks for it.
                SetRowCell(added.A, control2.x);
                SetRowCell(added.B, control2.y);
                ++vertex;
            }
            break;
        case 6: built->m_Filled.SetByte(1); break; // close
        default: break;                            // end, escapes and others
        }
    }
    // The unfinished section is freed here, and the figure stays as it was.
    if (built->GetRowCount() == 0)
        return;
    figure->AppendGeometrySection(std::move(section));
    // A text block without runs gets one default character run and one default paragraph run; runs
    // already there are left alone.
    if (CTextBlock* text = figure->GetTextBlock(0)) {
        if (text->GetCharRunCount() == 0)
            text->GetCharRuns().push_back(std::make_unique<CharRun>());
        if (text->GetParaRunCount() == 0)
            text->GetParaRuns().push_back(std::make_unique<ParaRun>());
    }
}

void CPptImporter::ApplyFillProperty(CFigure* figure, const ShapeProperty& entry)
{
    switch (entry.id) {
    case 384:
        // Only marks the gradient. The pattern follows after the whole table, once 395 and 396
        // have had their turn.
        if (entry.value == 6 || entry.value == 7)
            m_nGradient |= 1;
        break;
    case 385: figure->SetFillForegnd(static_cast<BYTE>(ConvertColor(entry.value))); break;
    case 387: figure->SetFillBackgnd(static_cast<BYTE>(ConvertColor(entry.value))); break;
    case 390:
        if (IsPictureFigure(figure) && entry.value <= 0xFFFF)
            ImportPicture(static_cast<int>(entry.value), figure);
        break;
    case 391: {
        const std::vector<BYTE> data = ReadComplexData(*m_pDocStream, entry);
        std::u16string name;
        // The name is UTF-16 with the low byte first; an odd last byte is dropped. Ending zeros
        // must go, or no name would compare equal: 35 00 25 00 00 00 becomes "5%" and gives
        // pattern 10. A name outside the table leaves the pattern as it was.
        for (std::size_t i = 0; i + 1 < data.size(); i += 2)
            name.push_back(static_cast<char16_t>(GetLe16(&data[i])));
        while (!name.empty() && name.back() == u'\0')
            name.pop_back();
        for (const PatternName& pattern : PatternNames())
            if (name == pattern.name) {
                figure->SetFillPattern(pattern.pattern);
                break;
            }
        break;
    }
    // The presence of 395 or 396 counts here, not its value. Without a gradient type from 384
    // these bits have no effect.
    case 395: m_nGradient |= 2; break;
    case 396: m_nGradient |= 4; break;
    case 447:
        // Bit 0x100000 says that bit 0x10 is meant, so 0x100000 removes the fill, while 0x100010
        // and 0 leave it. The gradient bits are cleared as well, or the step after the loop would
        // set a pattern over the 0.
        if ((entry.value & 0x100000) != 0 && (entry.value & 0x10) == 0) {
            m_nGradient = 0;
            figure->SetFillPattern(0);
            SetSectionsFilled(figure, 0);
        }
        break;
    default: break;
    }
}

void CPptImporter::ApplyLineProperty(CFigure* figure, const ShapeProperty& entry)
{
    // Gives -1 for a value without a counterpart, 0 included, and the callers then leave the arrow
    // end unchanged.
    const auto arrow = [](std::uint32_t value) {
        switch (value) {
        case 1: return 4;
        case 2: return 3;
        case 3: return 26;
        case 4: return 12;
        case 5: return 5;
        default: return -1;
        }
    };
    switch (entry.id) {
    case 448: figure->SetLineColor(static_cast<BYTE>(ConvertColor(entry.value))); break;
    // The integer division drops the rest: 12700 gives width 3.
    case 459: figure->SetLineWidth(static_cast<int>(entry.value / 3600)); break;
    case 462: {
        // A value without a pair, such as 5, leaves the line style as it was.
        static constexpr std::pair<std::uint32_t, int> kStyles[] = {
            {0, 0}, {1, 2}, {2, 8}, {3, 4}, {4, 5}, {6, 7}, {7, 14}, {8, 3}, {9, 12}, {10, 13}};
        for (const auto& [dashing, style] : kStyles)
            if (dashing == entry.value)
                figure->SetLineStyle(style);
        break;
    }
    case 464:
        if (const int value = arrow(entry.value); value >= 0)
            figure->SetBeginArrow(value);
        break;
    case 465:
        if (const int value = arrow(entry.value); value >= 0)
            figure->SetEndArrow(value);
        break;
    // Four properties share the figure's one arrow size, so the last valid one in the table
    // decides.
    case 466: case 467: case 468: case 469:
        if (entry.value <= 2)
            figure->SetArrowSize(static_cast<int>(entry.value));
        break;
    case 511:
        if ((entry.value & 0x8) == 0)
            figure->SetLineStyle(0);
        break;
    default: break;
    }
}

// Either of 517 and 518 turns the shadow pattern on by being there; its value is not used. 513
// sets only the colour and does not turn the pattern on.
void CPptImporter::ApplyShadowProperty(CFigure* figure, const ShapeProperty& entry)
{
    if (entry.id == 513)
        figure->SetShadowForegnd(static_cast<BYTE>(ConvertColor(entry.value)));
    else if (entry.id == 517 || entry.id == 518)
        figure->SetShadowPattern(1);
}
