#include "ppt/export/escher_properties.h"

#include "core/fill_patterns.h"
#include "core/format_groups.h"
#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "ppt/export/escher_blip_store.h"
#include "storage/stream/stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

/// Room reserved in every list: a shape's list holds about twenty entries.
constexpr std::size_t kInitialPropertyRoom = 24;
/// Lists up to this size are sorted and written from the stack.
constexpr std::size_t kSortRoom = 64;
/// Complex data up to this size goes out in the same write as the fixed part.
constexpr std::size_t kComplexRoom = 512;
constexpr double kGeometryScale = 2.26;
constexpr double kPolylineScale = 576.0 / 254.0;
constexpr double kAngleTolerance = 1e-6;
constexpr double kProductSlack = 1e-7;

/// The low 24 bits of the colour at the index, or the default outside the table.
std::uint32_t TableColor(std::span<const COLORREF> colors, int index, std::uint32_t fallback)
{
    if (index < 0 || static_cast<std::size_t>(index) >= colors.size())
        return fallback;
    return colors[static_cast<std::size_t>(index)] & 0xFFFFFF;
}

/// The arrowhead of an arrow number, 0 for none.
std::uint32_t ArrowheadOf(int arrow)
{
    switch (arrow) {
    case 1:
    case 3:
    case 7:
    case 16:
    case 20: return 2;
    case 2:
    case 4:
    case 5:
    case 6:
    case 8:
    case 17: return 1;
    case 12:
    case 13: return 4;
    case 26:
    case 27: return 3;
    default: return 0;
    }
}

constexpr std::uint32_t kDashOfLineStyle[17] = {0, 0, 1, 3, 4, 5, 8, 1, 2, 10, 2, 1, 2, 4, 7, 5, 9};

/// A vertex coordinate in 16 bits: negative ones become 0, larger ones 65535.
std::uint32_t VertexCoordinate(double value)
{
    if (!(value >= 0.0))
        return 0;
    return static_cast<std::uint32_t>(std::min(value, 65535.0));
}

/// Calls visit with each of the figure's geometry sections in their order; no list is made,
/// as every shape asks several times.
template <typename Visit>
void ForEachSectionOf(CFigure* figure, Visit&& visit)
{
    const int count = figure->GetGeometrySectionCount();
    for (int i = 0; i < count; ++i)
        if (CGeometrySection* section = figure->GetGeometrySection(i))
            visit(section);
}

/// The figure's first geometry section, nullptr when it has none.
CGeometrySection* FirstSectionOf(CFigure* figure)
{
    const int count = figure->GetGeometrySectionCount();
    for (int i = 0; i < count; ++i)
        if (CGeometrySection* section = figure->GetGeometrySection(i))
            return section;
    return nullptr;
}

} // namespace

CEscherPropertyList::CEscherPropertyList()
{
    m_Entries.reserve(kInitialPropertyRoom);
}

CEscherPropertyList::CEscherPropertyList(CEscherBlipStore* store, CStream* pictures,
                                         const CLongRect& anchor)
    : m_Store(store), m_Pictures(pictures), m_Anchor(anchor), m_HasAnchor(TRUE)
{
    m_Entries.reserve(kInitialPropertyRoom);
}

CEscherPropertyList::~CEscherPropertyList() = default;

void CEscherPropertyList::Reset(CEscherBlipStore* store, CStream* pictures, const CLongRect* anchor)
{
    Clear();
    m_Store = store;
    m_Pictures = pictures;
    m_Anchor = anchor != nullptr ? *anchor : CLongRect();
    m_HasAnchor = anchor != nullptr ? TRUE : FALSE;
}

void CEscherPropertyList::AddProperty(std::uint16_t id, BOOL blip, std::uint32_t value,
                                      std::vector<BYTE> complex)
{
    const auto length = static_cast<std::uint32_t>(complex.size());
    BYTE* room = AddComplexRoom(id, blip, value, length);
    if (length != 0)
        std::memcpy(room, complex.data(), length);
}

BYTE* CEscherPropertyList::AddComplexRoom(std::uint16_t id, BOOL blip, std::uint32_t value,
                                          std::uint32_t length)
{
    if (blip)
        id |= kBlipFlag;
    if (length != 0)
        id |= kComplexFlag;
    const std::uint64_t bit = IdBit(id);
    const auto found = (m_IdBits & bit) == 0
                           ? m_Entries.end()
                           : std::find_if(m_Entries.begin(), m_Entries.end(),
                                          [&](const Entry& entry) {
                                              return (entry.id & kIdMask) == (id & kIdMask);
                                          });
    m_IdBits |= bit;
    const auto offset = static_cast<std::uint32_t>(m_Complex.size());
    if (length != 0) {
        m_Complex.resize(m_Complex.size() + length);
        m_HasComplex = TRUE;
    }
    if (found == m_Entries.end()) {
        m_BodyLength += 6 + length;
        m_Entries.push_back(Entry{id, value, offset, length});
    } else {
        m_BodyLength -= found->length;
        m_BodyLength += length;
        *found = Entry{id, value, offset, length};
    }
    return m_Complex.data() + offset;
}

void CEscherPropertyList::Write(CStream& stream, std::uint16_t version) const
{
    const auto header = static_cast<std::uint16_t>(GetCount() << 4 | (version & 0xF));
    constexpr std::size_t kRoom = kSortRoom;
    if (m_Entries.empty() || m_Entries.size() > kRoom || stream.IsByteSwapped()) {
        WriteFieldByField(stream, header);
        return;
    }
    // The entries by id, in their order of addition among equal ids (an insertion sort of
    // keys, id above index: lists hold a few dozen entries, mostly in order), and the header
    // with the fixed part in one write, as shapes write thousands of tables.
    static_assert(kRoom <= 256, "an index takes the key's low byte");
    std::array<std::uint32_t, kRoom> keys; // filled up to count below
    const std::size_t count = m_Entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t key = static_cast<std::uint32_t>(m_Entries[i].id & kIdMask) << 8 |
                                  static_cast<std::uint32_t>(i);
        std::size_t at = i;
        for (; at > 0 && keys[at - 1] > key; --at)
            keys[at] = keys[at - 1];
        keys[at] = key;
    }
    std::array<const Entry*, kRoom> sorted; // filled up to count below
    for (std::size_t i = 0; i < count; ++i)
        sorted[i] = &m_Entries[keys[i] & 0xFF];
    std::array<BYTE, 8 + 6 * kRoom + kComplexRoom> bytes; // written up to `at` below
    const auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    };
    put(0, header, 2);
    put(2, 0xF00B, 2);
    put(4, m_BodyLength, 4);
    std::size_t at = 8;
    for (std::size_t i = 0; i < count; ++i) {
        put(at, sorted[i]->id, 2);
        put(at + 2, sorted[i]->value, 4);
        at += 6;
    }
    // Short complex data (a small outline's vertices and segments) joins the same write.
    std::size_t complexBytes = 0;
    for (std::size_t i = 0; i < count && m_HasComplex; ++i)
        complexBytes += sorted[i]->length;
    const bool joined = complexBytes <= kComplexRoom;
    for (std::size_t i = 0; i < count && m_HasComplex && joined; ++i)
        if (const Entry* entry = sorted[i]; entry->length != 0) {
            std::memcpy(bytes.data() + at, ComplexOf(*entry), entry->length);
            at += entry->length;
        }
    stream.Write(bytes.data(), static_cast<std::uint32_t>(at));
    if (!m_HasComplex || joined)
        return;
    for (std::size_t i = 0; i < count; ++i)
        if (const Entry* entry = sorted[i]; entry->length != 0)
            stream.Write(ComplexOf(*entry), entry->length);
}

void CEscherPropertyList::WriteFieldByField(CStream& stream, std::uint16_t header) const
{
    stream.WriteUInt16(header);
    stream.WriteUInt16(0xF00B);
    stream.WriteUInt32(m_BodyLength);
    if (m_Entries.empty())
        return;
    std::vector<const Entry*> sorted;
    sorted.reserve(m_Entries.size());
    for (const Entry& entry : m_Entries)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
        return (a->id & kIdMask) < (b->id & kIdMask);
    });
    for (const Entry* entry : sorted) {
        stream.WriteUInt16(entry->id);
        stream.WriteUInt32(entry->value);
    }
    if (!m_HasComplex)
        return;
    for (const Entry* entry : sorted)
        if (entry->length != 0)
            stream.Write(ComplexOf(*entry), entry->length);
}

BOOL CEscherPropertyList::Find(std::uint16_t id, std::uint32_t* value) const
{
    for (const Entry& entry : m_Entries)
        if ((entry.id & kIdMask) == (id & kIdMask)) {
            if (value != nullptr)
                *value = entry.value;
            return TRUE;
        }
    return FALSE;
}

void CEscherPropertyList::Clear()
{
    m_Entries.clear();
    m_Complex.clear();
    m_IdBits = 0;
    m_BodyLength = 0;
    m_HasComplex = FALSE;
}

void CEscherPropertyList::AddRotation(LONG angle)
{
    if (angle == 0)
        return;
    if (angle < 0)
        angle = (angle + 36000) % 36000;
    const auto fixed = static_cast<std::uint32_t>(static_cast<std::int64_t>(angle) * 655 + 32768);
    AddSimple(0x0004, fixed & 0xFFFF0000u);
}

void CEscherPropertyList::AddFillProperties(const FillFormat& fill,
                                            std::span<const COLORREF> colors, BOOL anyFilled)
{
    AddSimple(0x0087, 1);
    AddSimple(0x0181, TableColor(colors, fill.FillForegnd.GetByte(), 0xFFFFFF));
    AddSimple(0x0183, TableColor(colors, fill.FillBackgnd, 0));
    const int pattern = fill.FillPattern;
    if (pattern == 0 || !anyFilled)
        AddSimple(0x01BF, 0x00100000);
    if (pattern >= kFirstTablePattern && pattern <= kLastFillPattern) {
        if (m_Store == nullptr || m_Pictures == nullptr)
            return;
        AddSimple(0x0180, 1);
        AddSimple(0x01BD, 0);
        const auto& rows = FillPatternTable[static_cast<std::size_t>(pattern - kFirstTablePattern)];
        const int blip = m_Store->AddPatternBlip(*m_Pictures, rows);
        AddSimple(0x0186, static_cast<std::uint32_t>(blip), TRUE);
        return;
    }
    // Patterns outside the table and the gradients write a solid fill.
    switch (pattern) {
    case 50:
        AddSimple(0x0180, 7);
        AddSimple(0x018B, 0xFFA60000);
        AddSimple(0x018C, 100);
        break;
    case 51:
        AddSimple(0x0180, 7);
        AddSimple(0x018B, 0xFFA60000);
        break;
    case 52:
        AddSimple(0x0180, 7);
        AddSimple(0x018C, 100);
        break;
    case 53: AddSimple(0x0180, 7); break;
    default: break;
    }
}

void CEscherPropertyList::AddFillProperties(CFigure* figure, std::span<const COLORREF> colors,
                                            CGeometrySection* section)
{
    if (section == nullptr)
        section = FirstSectionOf(figure);
    BOOL anyFilled = FALSE;
    ForEachSectionOf(figure, [&anyFilled](CGeometrySection* each) {
        if (each->m_Filled.GetByte() != 0 && each->m_Visible.GetByte() != 0)
            anyFilled = TRUE;
    });
    AddFillProperties(figure->GetFillFormat(), colors, anyFilled);
    AddLineProperties(figure, colors, section);
    AddShadowProperties(figure, colors);
}

void CEscherPropertyList::AddLineProperties(const LineFormat& line,
                                            std::span<const COLORREF> colors, BOOL openPath)
{
    const std::uint32_t color = TableColor(colors, line.LineColor, 0);
    AddSimple(0x01C0, color);
    AddSimple(0x01C2, color ^ 0xFFFFFF);
    if (line.LineWidth > 1)
        AddSimple(0x01CB, static_cast<std::uint32_t>(line.LineWidth) * 3600);
    AddSimple(0x017F, 0x1001);
    std::uint32_t booleans = 0x00080008;
    if (openPath) {
        const std::uint32_t begin = ArrowheadOf(line.BeginArrow);
        const std::uint32_t end = ArrowheadOf(line.EndArrow);
        if (line.BeginArrow != 0 || line.EndArrow != 0)
            booleans = 0x00180018;
        if (begin != 0)
            AddSimple(0x01D0, begin);
        if (end != 0)
            AddSimple(0x01D1, end);
        std::uint32_t size = 0xFFFFFFFF;
        if (line.ArrowSize == 0 || line.ArrowSize == 1)
            size = 0;
        else if (line.ArrowSize == 2)
            size = 1;
        else if (line.ArrowSize == 3 || line.ArrowSize == 4)
            size = 2;
        if (size != 0xFFFFFFFF)
            for (std::uint16_t id = 0x01D2; id <= 0x01D5; ++id)
                AddSimple(id, size);
    }
    if (line.LineStyle == 0) {
        AddSimple(0x01FF, 0x00090000);
        return;
    }
    AddSimple(0x01FF, booleans);
    const std::uint32_t dash =
        line.LineStyle > 0 && line.LineStyle <= 16 ? kDashOfLineStyle[line.LineStyle] : 0;
    if (dash != 0)
        AddSimple(0x01CE, dash);
}

void CEscherPropertyList::AddLineProperties(CFigure* figure, std::span<const COLORREF> colors,
                                            CGeometrySection* section)
{
    if (section == nullptr)
        section = FirstSectionOf(figure);
    const BOOL openPath =
        section != nullptr && !section->IsClosed() && section->m_Filled.GetByte() == 0 ? TRUE
                                                                                       : FALSE;
    AddLineProperties(figure->GetLineFormat(), colors, openPath);
}

void CEscherPropertyList::AddShadowProperties(const FillFormat& fill,
                                              std::span<const COLORREF> colors)
{
    if (fill.ShadowPattern == 0)
        return;
    AddSimple(0x0201, TableColor(colors, fill.ShadowForegnd, 0xFFFFFF));
    AddSimple(0x0205, 76200);
    AddSimple(0x0206, 76200);
    AddSimple(0x023F, 0x00020002);
}

void CEscherPropertyList::AddShadowProperties(CFigure* figure, std::span<const COLORREF> colors)
{
    AddShadowProperties(figure->GetFillFormat(), colors);
}

void CEscherPropertyList::AddGeometryPoints(std::span<const std::vector<CDPoint>> sections,
                                            BOOL closeSections, const CLongRect& anchor,
                                            BOOL swapBox)
{
    m_Points.clear();
    m_SectionSizes.clear();
    for (const auto& section : sections) {
        m_Points.insert(m_Points.end(), section.begin(), section.end());
        m_SectionSizes.push_back(static_cast<std::uint32_t>(section.size()));
    }
    AddOutline(closeSections, anchor, swapBox);
}

void CEscherPropertyList::AddOutline(BOOL closeSections, const CLongRect& anchor, BOOL swapBox)
{
    const auto points = static_cast<std::uint32_t>(m_Points.size());
    const auto sectionCount = static_cast<std::uint32_t>(m_SectionSizes.size());
    const BOOL close = closeSections && sectionCount > 1 ? TRUE : FALSE;
    // The length the segments declare; a section without points takes one unit more than it.
    const std::uint32_t segmentLength = 4 * points + 8 + (close ? 2 * sectionCount : 0);
    std::uint32_t segmentBytes = 8;
    for (const std::uint32_t size : m_SectionSizes)
        segmentBytes += 2 + 4 * size - (size != 0 ? 2 : 0) + (close ? 2 : 0);
    const auto width = static_cast<std::uint32_t>(std::abs(anchor.GetWidth()));
    const auto height = static_cast<std::uint32_t>(std::abs(anchor.GetHeight()));
    AddSimple(0x0142, swapBox ? height : width);
    AddSimple(0x0143, swapBox ? width : height);
    AddSimple(0x0144, 4);

    // The bytes go straight into the list's room, vertices first.
    const auto put = [](BYTE*& out, std::uint32_t value) {
        out[0] = static_cast<BYTE>(value & 0xFF);
        out[1] = static_cast<BYTE>((value >> 8) & 0xFF);
        out += 2;
    };
    BYTE* out = AddComplexRoom(0x0145, TRUE, 4 * points, 6 + 4 * points);
    put(out, points);
    put(out, points);
    put(out, 0xFFF0);
    for (const CDPoint& point : m_Points) {
        put(out, VertexCoordinate(point.x));
        put(out, VertexCoordinate(point.y));
    }
    out = AddComplexRoom(0x0146, TRUE, segmentLength, segmentBytes);
    put(out, (segmentLength - 6) / 2);
    put(out, (segmentLength - 6) / 2);
    put(out, 2);
    for (const std::uint32_t size : m_SectionSizes) {
        put(out, 0x4000);
        for (std::uint32_t i = 0; i < size; ++i) {
            put(out, 0xAC00);
            if (i + 1 < size)
                put(out, 0x0001);
        }
        if (close)
            put(out, 0x6001);
    }
    put(out, 0x8000);
}

void CEscherPropertyList::AddGeometry(CFigure* figure, const CLongRect& anchor, double xOffset,
                                      double yOffset)
{
    double degrees = figure->Angle.GetValue() * 180.0 / std::numbers::pi;
    if (degrees < 0)
        degrees += 360.0;
    const bool upright =
        !figure->GetText().empty() || CompareWithTolerance(degrees, 45.0, kAngleTolerance) <= 0 ||
        (degrees >= 135.0 && CompareWithTolerance(degrees, 225.0, kAngleTolerance) <= 0) ||
        degrees >= 315.0;
    // The figure's width and height span the geometry's space (geoRight and geoBottom below,
    // exchanged for a standing anchor), so the outline reaches across its box exactly and a
    // reader fitting that space onto the box gives the outline the box's size.
    const double spanX =
        std::abs(static_cast<double>(upright ? anchor.GetWidth() : anchor.GetHeight()));
    const double spanY =
        std::abs(static_cast<double>(upright ? anchor.GetHeight() : anchor.GetWidth()));
    const double width = figure->Width.GetValue();
    const double height = figure->Height.GetValue();
    const double scaleX = width > 0 && spanX > 0 ? spanX / width : kGeometryScale;
    const double scaleY = height > 0 && spanY > 0 ? spanY / height : kGeometryScale;
    m_Points.clear();
    m_SectionSizes.clear();
    ForEachSectionOf(figure, [&](CGeometrySection* section) {
        if (section->m_Visible.GetByte() == 0)
            return;
        const std::size_t first = m_Points.size();
        for (int i = 0; i < section->GetRowCount(); ++i)
            for (const CDPoint& page : section->GetRow(i)->GetPoints()) {
                // A hair over the product before it is truncated: the far side's product may
                // come out just under the whole value in binary.
                const CDPoint local = figure->PageToLocal(page);
                m_Points.push_back({local.x * scaleX + xOffset + kProductSlack,
                                    local.y * scaleY + yOffset + kProductSlack});
            }
        m_SectionSizes.push_back(static_cast<std::uint32_t>(m_Points.size() - first));
    });
    AddOutline(TRUE, anchor, upright ? FALSE : TRUE);
}

void CEscherPropertyList::AddPolylineGeometry(std::span<const std::vector<CDPoint>> sections,
                                              const CLongRect& rect, double xOffset, double yOffset)
{
    m_Points.clear();
    m_SectionSizes.clear();
    for (const auto& section : sections) {
        for (const CDPoint& point : section)
            m_Points.push_back({std::floor(point.x * kPolylineScale + xOffset),
                                std::floor(point.y * kPolylineScale + yOffset)});
        m_SectionSizes.push_back(static_cast<std::uint32_t>(section.size()));
    }
    AddOutline(FALSE, rect, FALSE);
}

BOOL CEscherPropertyList::AddPictureBlip(CFigure* figure)
{
    if (m_Store == nullptr || m_Pictures == nullptr || !m_HasAnchor)
        return FALSE;
    const int blip = m_Store->WriteBlip(*m_Pictures, figure, &m_Anchor);
    if (blip == 0)
        return FALSE;
    AddSimple(0x0104, static_cast<std::uint32_t>(blip), TRUE);
    return TRUE;
}

void CConnectorRuleList::AddShape(BYTE tag, std::uint32_t shapeId)
{
    m_Shapes.push_back(Shape{tag, shapeId});
}

void CConnectorRuleList::AddRule(BYTE tagA, BYTE tagB, BYTE tagC, std::int32_t siteA,
                                 std::int32_t siteB)
{
    m_Rules.push_back(Rule{{tagA, tagB, tagC}, {siteA, siteB}});
}

std::uint32_t CConnectorRuleList::FindShapeId(BYTE tag) const
{
    for (const Shape& shape : m_Shapes)
        if (shape.tag == tag)
            return shape.id;
    return 0;
}

void CConnectorRuleList::Write(CStream& stream) const
{
    if (m_Rules.empty())
        return;
    const std::uint32_t start = stream.Tell();
    stream.WriteUInt16(static_cast<std::uint16_t>(m_Rules.size() << 4 | 0xF));
    stream.WriteUInt16(0xF005);
    stream.WriteUInt32(0);
    std::uint32_t ruleId = 2;
    for (const Rule& rule : m_Rules) {
        stream.WriteUInt32(0xF0120001);
        stream.WriteUInt32(24);
        stream.WriteUInt32(ruleId);
        ruleId += 2;
        const std::uint32_t idA = FindShapeId(rule.tags[0]);
        const std::uint32_t idB = FindShapeId(rule.tags[1]);
        const std::uint32_t idC = FindShapeId(rule.tags[2]);
        stream.WriteUInt32(idA);
        stream.WriteUInt32(idB);
        stream.WriteUInt32(idC);
        stream.WriteLong(idC != 0 && idA != 0 ? rule.sites[0] : -1);
        stream.WriteLong(idC != 0 && idB != 0 ? rule.sites[1] : -1);
    }
    const std::uint32_t end = stream.Tell();
    stream.Seek(start + 4);
    stream.WriteUInt32(end - start - 8);
    stream.Seek(end);
}
