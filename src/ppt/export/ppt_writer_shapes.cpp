// Slides and notes pages, and the figures of a page as Office drawing shapes: free forms with
// their text boxes, groups and picture frames.

#include "app/hyperlink.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt/export/ppt_writer.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/memory_stream.h"
#include "text/text_block.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>

namespace {

/// Document units (0.1 mm) to master units for boxes and frames.
constexpr double kBoxScale = 2.26;

/// The whole document units a reader of these files takes from master units: divided by 2.26
/// and truncated toward zero.
std::int64_t UnitsOfMasterValue(std::int64_t value)
{
    return static_cast<std::int64_t>(static_cast<double>(value) / kBoxScale);
}

/// The master units of a coordinate in document units: the value nearest to the coordinate
/// times 2.26 that a reader turns back into the coordinate rounded to whole units, so that a
/// saved box opens again where it was and saving and opening it again moves nothing.
LONG MasterUnitsOf(double units)
{
    // Beyond this the master units, and sums of a few of them, would not fit in 32 bits.
    constexpr double kLimit = 2.0e8;
    const double bounded = std::isnan(units) ? 0 : std::clamp(units, -kLimit, kLimit);
    // Halves round up, so that a box a reader put half a unit off comes back to the same place.
    const auto whole = static_cast<std::int64_t>(std::floor(bounded + 0.5));
    auto value = static_cast<std::int64_t>(static_cast<double>(whole) * kBoxScale);
    if (whole >= 0) {
        while (UnitsOfMasterValue(value) < whole)
            ++value;
        while (value > 0 && UnitsOfMasterValue(value - 1) == whole)
            --value;
    } else {
        while (UnitsOfMasterValue(value) > whole)
            --value;
        while (value < 0 && UnitsOfMasterValue(value + 1) == whole)
            ++value;
    }
    return static_cast<LONG>(value);
}

double AngleInTurn(double angle)
{
    const double turn = 2 * std::numbers::pi;
    double a = std::fmod(angle, turn);
    if (a < 0)
        a += turn;
    return a;
}

/// Boxes at these angles are stored standing on their side.
bool IsUprightAngle(double a)
{
    return (a > 0.78539816 && a < 2.35619) || (a > 3.92699 && a < 5.497787);
}

LONG HundredthsOfDegrees(double a)
{
    return static_cast<LONG>(a * 180 / 3.1415926535 * 100);
}

/// The anchor of a box standing on its side: the flat box turned a quarter about its middle.
/// A reader turns it back about the anchor's middle in whole units (each side halved and
/// truncated), so the middle is chosen among the nearest whole ones to give the flat box back.
CLongRect StandingAnchor(const CLongRect& flat)
{
    const auto turnBack = [](const CLongRect& a) {
        const LONG cx = a.left / 2 + a.right / 2;
        const LONG cy = a.top / 2 + a.bottom / 2;
        return CLongRect(cx + a.top - cy, cy + cx - a.right, cx + a.bottom - cy,
                         cy + cx - a.left);
    };
    const double x = (flat.left + flat.right) / 2.0;
    const double y = (flat.top + flat.bottom) / 2.0;
    const double hw = (flat.right - flat.left) / 2.0;
    const double hh = (flat.bottom - flat.top) / 2.0;
    const CLongRect turned(static_cast<LONG>(x - hh), static_cast<LONG>(y - hw),
                           static_cast<LONG>(x + hh), static_cast<LONG>(y + hw));
    // Of the middles that give the flat box back, the one nearest the exact turn.
    CLongRect best = turned;
    LONG bestDistance = -1;
    const LONG mx = flat.left / 2 + flat.right / 2;
    const LONG my = flat.top / 2 + flat.bottom / 2;
    for (LONG dy = -2; dy <= 2; ++dy)
        for (LONG dx = -2; dx <= 2; ++dx) {
            const LONG cx = mx + dx;
            const LONG cy = my + dy;
            const CLongRect standing(cx + cy - flat.bottom, flat.left - cx + cy,
                                     cx + cy - flat.top, flat.right - cx + cy);
            const CLongRect back = turnBack(standing);
            if (back.left != flat.left || back.top != flat.top || back.right != flat.right ||
                back.bottom != flat.bottom)
                continue;
            const LONG distance = std::abs(standing.left - turned.left) +
                                  std::abs(standing.top - turned.top) +
                                  std::abs(standing.right - turned.right) +
                                  std::abs(standing.bottom - turned.bottom);
            if (bestDistance < 0 || distance < bestDistance) {
                best = standing;
                bestDistance = distance;
            }
        }
    return best;
}

CLongRect JustifiedRect(double left, double top, double right, double bottom)
{
    CLongRect rect(static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                   static_cast<LONG>(bottom));
    rect.Justify();
    return rect;
}

bool HasVisibleGeometry(CFigure* figure)
{
    const int count = figure->GetGeometrySectionCount();
    for (int i = 0; i < count; ++i) {
        CGeometrySection* section = figure->GetGeometrySection(i);
        if (section != nullptr && section->m_Visible.GetByte() != 0)
            return true;
    }
    return false;
}

bool IsSkippedFigure(CFigure* figure)
{
    return figure == nullptr || figure->IsLayerBlocked(1);
}

const CHyperlink* OwnLink(CFigure* figure)
{
    const CHyperlink* link = figure->GetHyperlink();
    return link != nullptr && link->GetKind() != CHyperlink::None ? link : nullptr;
}

/// Turns points about a centre by one angle, as RotatePointAbout does, with the angle's cosine
/// and sine taken once for all the points.
class CTurnAbout {
public:
    CTurnAbout(CDPoint centre, double angle)
        : m_Centre(centre), m_None(angle == 0.0), m_Cosine(m_None ? 1.0 : std::cos(angle)),
          m_Sine(m_None ? 0.0 : std::sin(angle))
    {
    }

    CDPoint operator()(CDPoint point) const
    {
        if (m_None)
            return point;
        const double dx = point.x - m_Centre.x;
        const double dy = point.y - m_Centre.y;
        return {m_Centre.x + dx * m_Cosine - dy * m_Sine, m_Centre.y + dx * m_Sine + dy * m_Cosine};
    }

private:
    CDPoint m_Centre;
    bool m_None;
    double m_Cosine;
    double m_Sine;
};

/// Whether the figure's box, turned by its angle, covers exactly its rotated bounds.
bool BoxFitsOutline(CFigure* figure, double a)
{
    if (CDPoint extent; a == 0 && StraightOutlineExtents(figure, extent))
        return extent.x == figure->Width.GetValue() && extent.y == figure->Height.GetValue();
    CDPoint min;
    CDPoint max;
    figure->GetRotatedBounds(FigureTransform(), min, max, 1);
    const double w = figure->Width.GetValue();
    const double h = figure->Height.GetValue();
    if (max.x - min.x == w && max.y - min.y == h)
        return true;
    if (a == 0)
        return false;
    const CTurnAbout turn(CDPoint(w / 2, h / 2), a);
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    bool first = true;
    for (const CDPoint corner : {CDPoint(0, 0), CDPoint(w, h), CDPoint(w, 0), CDPoint(0, h)}) {
        const CDPoint p = turn(corner);
        x0 = first ? p.x : std::min(x0, p.x);
        y0 = first ? p.y : std::min(y0, p.y);
        x1 = first ? p.x : std::max(x1, p.x);
        y1 = first ? p.y : std::max(y1, p.y);
        first = false;
    }
    return static_cast<LONG>(x1 - x0) == static_cast<LONG>(max.x - min.x) &&
           static_cast<LONG>(y1 - y0) == static_cast<LONG>(max.y - min.y);
}

/// A copy of the figure whose box is fitted to its outline: the local frame is moved so that
/// the box starts at the outline, which keeps every point where it was on the page.
std::unique_ptr<CFigure> FittedCopy(CFigure* figure)
{
    std::unique_ptr<CFigure> copy = figure->Clone();
    if (!copy)
        return nullptr;
    for (CCell* cell : {static_cast<CCell*>(&copy->OriginX), static_cast<CCell*>(&copy->OriginY),
                        static_cast<CCell*>(&copy->Width), static_cast<CCell*>(&copy->Height),
                        static_cast<CCell*>(&copy->Angle), static_cast<CCell*>(&copy->LocPinX),
                        static_cast<CCell*>(&copy->LocPinY)})
        cell->ClearFormula();
    const double angle = copy->Angle.GetValue();
    copy->Angle.SetValue(0.0);
    CDPoint min;
    CDPoint max;
    copy->GetRotatedBounds(FigureTransform(), min, max, 1);
    // The outline's corners in the unrotated local frame.
    double x0 = 0;
    double y0 = 0;
    bool first = true;
    for (const CDPoint corner : {min, max, CDPoint(min.x, max.y), CDPoint(max.x, min.y)}) {
        const CDPoint local = copy->ParentToLocal(FigureTransform(), corner);
        x0 = first ? local.x : std::min(x0, local.x);
        y0 = first ? local.y : std::min(y0, local.y);
        first = false;
    }
    copy->LocPinX.SetValue(copy->LocPinX.GetValue() - x0);
    copy->LocPinY.SetValue(copy->LocPinY.GetValue() - y0);
    copy->SetBoundsBox(min, max);
    copy->Width.SetValue(max.x - min.x);
    copy->Height.SetValue(max.y - min.y);
    copy->Angle.SetValue(angle);
    copy->UpdateNegLocPin();
    // A clone's rows hold no page points until placed: the outline is written from them.
    copy->RecalcGeometry();
    return copy;
}

/// Brings a line of memory towards the processor without waiting for it.
void PrefetchLine(const void* address)
{
    __builtin_prefetch(address);
}

void PrefetchBytes(const void* address, std::size_t bytes)
{
    const auto* first = static_cast<const char*>(address);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        PrefetchLine(first + offset);
}

/// Asks for the memory of the figures a few places after the one being written. Each figure's
/// cells, sections, rows and text are read once, in a chain of pointers, and each read would
/// wait on memory in turn; instead, the figure k places ahead gets stage k: the furthest gets
/// its object, the next its lists, then their entries, so that each stage follows only
/// pointers the stage before brought in, and the figure is near when its turn comes.
void PrefetchAhead(std::span<const std::unique_ptr<CFigure>> figures, std::size_t current)
{
    constexpr std::size_t kStages = 7;
    // A long outline's rows would only push each other out: its first rows are asked for.
    static constexpr std::size_t kRowsAhead = 32;
    const auto rowsOf = [](const std::unique_ptr<CGeometrySection>& section) {
        return section == nullptr ? std::span<const std::unique_ptr<CGeometryRow>>()
                                  : std::span(section->m_Rows).first(
                                        std::min(section->m_Rows.size(), kRowsAhead));
    };
    for (std::size_t stage = 1; stage <= kStages; ++stage) {
        if (current + stage >= figures.size())
            return;
        CFigure* figure = figures[current + stage].get();
        if (figure == nullptr)
            continue;
        if (stage == kStages) {
            PrefetchLine(figure);
            continue;
        }
        if (figure->GetType() != FigureType::Geometry)
            continue;
        auto* shape = static_cast<CGeometryFigure*>(figure);
        CTextBlock* block = shape->GetTextBlock();
        const auto& sections = shape->GetSections();
        switch (stage) {
        case 6:
            PrefetchBytes(shape, sizeof(CGeometryFigure));
            break;
        case 5:
            PrefetchLine(sections.data());
            if (block != nullptr)
                PrefetchBytes(block, sizeof(CTextBlock));
            break;
        case 4:
            for (const auto& section : sections)
                PrefetchBytes(section.get(), sizeof(CGeometrySection));
            if (block != nullptr) {
                PrefetchLine(block->GetCharRuns().data());
                PrefetchLine(block->GetParaRuns().data());
            }
            break;
        case 3:
            for (const auto& section : sections) {
                const auto rows = rowsOf(section);
                PrefetchBytes(rows.data(), rows.size_bytes());
            }
            if (block != nullptr) {
                for (const auto& run : block->GetCharRuns())
                    PrefetchBytes(run.get(), sizeof(CharRun));
                for (const auto& run : block->GetParaRuns())
                    PrefetchBytes(run.get(), sizeof(ParaRun));
            }
            break;
        case 2:
            // The rows: their kind and figure, X and Y, and their page points' list.
            for (const auto& section : sections)
                for (const auto& row : rowsOf(section))
                    if (row != nullptr) {
                        PrefetchBytes(row.get(), 128);
                        PrefetchLine(&row->X);
                        PrefetchLine(&row->Y);
                        PrefetchLine(&row->GetPoints());
                    }
            break;
        default:
            for (const auto& section : sections)
                for (const auto& row : rowsOf(section))
                    if (row != nullptr)
                        PrefetchLine(row->GetPoints().data());
            break;
        }
    }
}

} // namespace

bool StraightOutlineExtents(CFigure* figure, CDPoint& extent)
{
    if (figure == nullptr || figure->Angle.GetValue() != 0.0)
        return false;
    bool any = false;
    CDPoint low;
    CDPoint high;
    const int count = figure->GetGeometrySectionCount();
    for (int i = 0; i < count; ++i) {
        CGeometrySection* section = figure->GetGeometrySection(i);
        if (section == nullptr)
            return false;
        if (section->m_Visible.GetByte() == 0)
            continue;
        const int rows = section->GetRowCount();
        if (rows == 0)
            return false;
        for (int r = 0; r < rows; ++r) {
            CGeometryRow* row = section->GetRow(r);
            if (row == nullptr || row->GetFigure() != figure ||
                row->GetKind() != (r == 0 ? RowKind::Start : RowKind::LineTo))
                return false;
            const CDPoint p = row->GetEndPoint();
            low = any ? CDPoint(std::min(low.x, p.x), std::min(low.y, p.y)) : p;
            high = any ? CDPoint(std::max(high.x, p.x), std::max(high.y, p.y)) : p;
            any = true;
        }
    }
    if (!any)
        return false;
    // At no angle each placed coordinate follows its own local one alone (a shift, or a
    // mirror when flipped), so the outermost points stay outermost once placed.
    const CDPoint a = figure->LocalToParent(FigureTransform(), low);
    const CDPoint b = figure->LocalToParent(FigureTransform(), high);
    extent = CDPoint(std::abs(b.x - a.x), std::abs(b.y - a.y));
    return true;
}

CPage* CPptWriter::GetPageSlot(int index) const
{
    CPage* page = m_pDrawing->GetPage(index);
    return page != nullptr && page->GetRoot() != nullptr ? page : nullptr;
}

// ---- Slides and notes pages

BOOL CPptWriter::WriteSlide(int index)
{
    if (index < 0 || index >= m_SlideCount)
        return FALSE;
    CPage* page = GetPageSlot(index);
    if (page == nullptr)
        return TRUE; // an empty slot has no slide, as the slide lists leave it out
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    writer.Set(kMarkSlide + static_cast<std::uint32_t>(index), stream.Tell());
    writer.OpenContainer(1006, 0);
    writer.WriteAtomHeader(24, 1007, 2, 0);
    stream.WriteUInt32(16);
    for (int i = 0; i < 8; ++i)
        stream.WriteByte(0);
    stream.WriteUInt32(0x80000000);
    stream.WriteUInt32(static_cast<std::uint32_t>(index) + 256);
    stream.WriteUInt16(7);
    stream.WriteUInt16(0);
    CConnectorRuleList rules;
    WriteEmptyDrawingStart();
    WritePageShapes(rules, 0, 0, 0, page);
    writer.EndGroup();
    rules.Write(stream);
    writer.CloseContainer();
    writer.CloseContainer();
    WriteColorScheme(1);
    writer.CloseContainer();
    return TRUE;
}

BOOL CPptWriter::WriteNotes(int index)
{
    if (index < 0 || index >= m_SlideCount)
        return FALSE;
    CPage* page = GetPageSlot(index);
    if (page == nullptr)
        return TRUE;
    CStream& stream = *m_pDocStream;
    CPptEscherWriter& writer = *m_pWriter;
    writer.Set(kMarkNotes + static_cast<std::uint32_t>(index), stream.Tell());
    writer.OpenContainer(1008, 0);
    writer.WriteAtomHeader(8, 1009, 1, 0);
    stream.WriteUInt32(static_cast<std::uint32_t>(index) + 256);
    stream.WriteUInt16(3);
    stream.WriteUInt16(0);
    CConnectorRuleList rules;
    WriteEmptyDrawingStart();
    WritePageShapes(rules, 2, 0, 0, page);
    writer.EndGroup();
    WriteFixedBackgroundShape(9150350, 6864350, 0x00080000);
    rules.Write(stream);
    writer.CloseContainer();
    writer.CloseContainer();
    WriteColorScheme(1);
    writer.CloseContainer();
    return TRUE;
}

void CPptWriter::WritePageShapes(CConnectorRuleList& rules, int pageKind, LONG xOffset,
                                 LONG yOffset, CPage* page)
{
    if (pageKind == 2 || page == nullptr || page->GetRoot() == nullptr)
        return;
    const auto children = page->GetRoot()->GetChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        PrefetchAhead(children, i);
        CFigure* figure = children[i].get();
        if (IsSkippedFigure(figure))
            continue;
        switch (figure->GetType()) {
        case FigureType::Geometry:
        case FigureType::Connector:
            WriteGeometryShape(rules, figure, xOffset, yOffset, nullptr);
            break;
        case FigureType::Group: WriteGroupShape(rules, figure, xOffset, yOffset, nullptr); break;
        case FigureType::Picture:
        case FigureType::Metafile: WritePictureShape(rules, figure, xOffset, yOffset); break;
        default: break;
        }
    }
}

// ---- Shapes

void CPptWriter::ComputeBox(CFigure* figure, LONG xOffset, LONG yOffset, CLongRect& flat,
                            CLongRect& anchor, double& angle)
{
    const double a = AngleInTurn(figure->Angle.GetValue());
    const double w = figure->Width.GetValue();
    const double h = figure->Height.GetValue();
    const CTurnAbout turn(CDPoint(w / 2, h / 2), -a);
    CDPoint p1 = figure->LocalToParent(FigureTransform(), turn(CDPoint(0, 0)));
    CDPoint p2 = figure->LocalToParent(FigureTransform(), turn(CDPoint(w, h)));
    if (p1.x > p2.x) {
        const double moved = std::trunc(p1.x);
        p1.x = p2.x;
        p2.x = moved;
    }
    if (p1.y > p2.y) {
        const double moved = std::trunc(p1.y);
        p1.y = p2.y;
        p2.y = moved;
    }
    // Each side from its own place on the page, relative to where a reader puts the parent.
    const double x0 = static_cast<double>(UnitsOfMasterValue(xOffset));
    const double y0 = static_cast<double>(UnitsOfMasterValue(yOffset));
    const LONG parentX = MasterUnitsOf(x0);
    const LONG parentY = MasterUnitsOf(y0);
    const double left = xOffset + MasterUnitsOf(x0 + p1.x) - parentX;
    const double top = yOffset + MasterUnitsOf(y0 + p1.y) - parentY;
    const double right = xOffset + MasterUnitsOf(x0 + p1.x + w) - parentX;
    const double bottom = yOffset + MasterUnitsOf(y0 + p1.y + h) - parentY;
    flat = JustifiedRect(left, top, right, bottom);
    anchor = flat;
    if (IsUprightAngle(a)) {
        anchor = StandingAnchor(flat);
        anchor.Justify();
    }
    angle = a;
}

void CPptWriter::WriteGeometryShape(CConnectorRuleList& rules, CFigure* figure, LONG xOffset,
                                    LONG yOffset, const CHyperlink* inherited)
{
    if (!HasVisibleGeometry(figure))
        return;
    CPptEscherWriter& writer = *m_pWriter;
    CStream& stream = *m_pDocStream;
    const double a = AngleInTurn(figure->Angle.GetValue());
    std::unique_ptr<CFigure> fitted;
    if (!BoxFitsOutline(figure, a))
        fitted = FittedCopy(figure);
    CFigure* source = fitted ? fitted.get() : figure;

    CLongRect flat;
    CLongRect anchor;
    double angle = 0;
    ComputeBox(source, xOffset, yOffset, flat, anchor, angle);
    CTextBlock* block = figure->GetTextBlock(0);
    const bool hasText = block != nullptr && block->GetTextLength() != 0;
    const LONG rotation = HundredthsOfDegrees(angle);
    // Without text the shape stands as anchored; with text a group carries the turn.
    CLongRect r = anchor;
    if (hasText) {
        r = flat;
        writer.AddGroupShape(&r, rotation, nullptr, &anchor, FALSE, FALSE);
    }
    const BOOL flipX = figure->FlipX.GetByte() != 0 ? TRUE : FALSE;
    const BOOL flipY = figure->FlipY.GetByte() != 0 ? TRUE : FALSE;
    const CHyperlink* link = OwnLink(figure) != nullptr ? OwnLink(figure) : inherited;

    const int depth = writer.GetGroupDepth();
    CEscherPropertyList& properties = *m_pShapeProperties;
    {
        properties.Reset(&writer.GetBlipStore(), m_pPictures.get(), &r);
        writer.OpenContainer(CEscherWriter::kSpContainer, 0);
        std::uint32_t flags = 0xA00;
        if (flipX)
            flags |= 0x40;
        if (flipY)
            flags |= 0x80;
        const std::uint32_t id = writer.NewShapeId();
        writer.WriteShapeAtom(0, flags, id);
        rules.AddShape(0, id);
        properties.AddRotation(hasText ? 0 : rotation);
        properties.AddGeometry(source, r, 0, 0);
        const auto& colors = m_pDrawing->GetColors();
        properties.AddFillProperties(source,
                                     std::span<const COLORREF>(colors.data(), colors.size()));
        properties.Write(stream, 3);
        writer.WriteChildAnchor(r);
        WriteHyperlinks(link);
        writer.CloseContainer();
    }
    if (!hasText)
        return;

    // The text box over the text block's rectangle, in the group's flat frame.
    const double t = AngleInTurn(block->GetTextAngle());
    const double tw = block->GetTextWidth();
    const double th = block->GetTextHeight();
    const CDPoint corner =
        block->TextToFigure(RotatePointAbout(CDPoint(tw / 2, th / 2), CDPoint(0, 0), -t));
    double x1 = r.left + corner.x * kBoxScale;
    double y1 = r.top + corner.y * kBoxScale;
    double x2 = x1 + tw * kBoxScale;
    double y2 = y1 + th * kBoxScale;
    x1 = std::trunc(x1);
    y1 = std::trunc(y1);
    x2 = std::trunc(x2);
    y2 = std::trunc(y2);
    const double middleX = (r.left + r.right) / 2.0;
    const double middleY = (r.top + r.bottom) / 2.0;
    if (flipX) {
        x1 = 2 * middleX - x1;
        x2 = 2 * middleX - x2;
    }
    if (flipY) {
        y1 = 2 * middleY - y1;
        y2 = 2 * middleY - y2;
    }
    const CLongRect textRect = JustifiedRect(x1, y1, x2, y2);

    properties.Reset();
    properties.AddSimple(0x00BD, 0x00010001);
    properties.AddSimple(0x01FF, 0x00090000);
    properties.AddSimple(0x01BF, 0x00100000);
    properties.AddSimple(0x0081, 0);
    properties.AddSimple(0x0083, 0);
    properties.AddRotation(HundredthsOfDegrees(t));
    writer.SetGroupRect(depth, r);
    writer.OpenContainer(CEscherWriter::kSpContainer, 0);
    const std::uint32_t id = writer.NewShapeId();
    writer.WriteShapeAtom(202, 0xA00, id);
    rules.AddShape(0, id);
    const BYTE vertical = block->GetVAlign();
    if (vertical == 1 || vertical == 2)
        properties.AddSimple(0x0087, vertical);
    properties.AddSimple(0x00BF, 0x00020002);
    m_TextId += kTextIdStep;
    properties.AddSimple(0x0080, m_TextId);
    properties.Write(stream, 3);
    writer.WriteChildAnchor(textRect);
    WriteHyperlinks(link);
    WriteTextAtoms(*block);
    writer.CloseContainer();
    writer.EndGroup();
}

void CPptWriter::WriteGroupShape(CConnectorRuleList& rules, CFigure* figure, LONG xOffset,
                                 LONG yOffset, const CHyperlink* inherited)
{
    if (figure->GetType() != FigureType::Group)
        return;
    CPptEscherWriter& writer = *m_pWriter;
    CLongRect flat;
    CLongRect anchor;
    double angle = 0;
    ComputeBox(figure, xOffset, yOffset, flat, anchor, angle);
    writer.AddGroupShape(&flat, HundredthsOfDegrees(angle), nullptr, &anchor,
                         figure->FlipX.GetByte() != 0 ? TRUE : FALSE,
                         figure->FlipY.GetByte() != 0 ? TRUE : FALSE);
    const CHyperlink* own = OwnLink(figure);
    const CHyperlink* link = own != nullptr ? own : inherited;
    const auto members = static_cast<CGroupFigure*>(figure)->GetChildren();
    for (std::size_t i = 0; i < members.size(); ++i) {
        PrefetchAhead(members, i);
        CFigure* member = members[i].get();
        if (IsSkippedFigure(member))
            continue;
        switch (member->GetType()) {
        case FigureType::Geometry:
            WriteGeometryShape(rules, member, flat.left, flat.top, link);
            break;
        case FigureType::Group: WriteGroupShape(rules, member, flat.left, flat.top, link); break;
        case FigureType::Picture:
        case FigureType::Metafile: WritePictureShape(rules, member, flat.left, flat.top); break;
        default: break; // connectors inside groups are not written
        }
    }
    writer.EndGroup();
}

void CPptWriter::WritePictureShape(CConnectorRuleList& rules, CFigure* figure, LONG xOffset,
                                   LONG yOffset)
{
    CPptEscherWriter& writer = *m_pWriter;
    CDPoint min;
    CDPoint max;
    figure->GetRotatedBounds(FigureTransform(), min, max, 0);
    // A turned picture is framed upright over its bounds, a tenth of a millimetre larger on
    // every side. An upright one keeps its box, at the scale of every other box: a frame at
    // 576 / 254 to the unit would open larger than it was saved, on every round trip.
    const double margin = AngleInTurn(figure->Angle.GetValue()) != 0 ? 1 : 0;
    const double x0 = static_cast<double>(UnitsOfMasterValue(xOffset));
    const double y0 = static_cast<double>(UnitsOfMasterValue(yOffset));
    const LONG dx = xOffset - MasterUnitsOf(x0);
    const LONG dy = yOffset - MasterUnitsOf(y0);
    CLongRect rect(MasterUnitsOf(x0 + min.x - margin) + dx, MasterUnitsOf(y0 + min.y - margin) + dy,
                   MasterUnitsOf(x0 + max.x + margin) + dx,
                   MasterUnitsOf(y0 + max.y + margin) + dy);
    CEscherPropertyList& properties = *m_pShapeProperties;
    properties.Reset(&writer.GetBlipStore(), m_pPictures.get(), &rect);
    writer.OpenContainer(CEscherWriter::kSpContainer, 0);
    const std::uint32_t id = writer.NewShapeId();
    writer.WriteShapeAtom(75, 0xA00, id);
    rules.AddShape(0, id);
    if (properties.AddPictureBlip(figure))
        properties.AddSimple(0x007F, 0x00800080);
    rect.Justify();
    properties.Write(*m_pDocStream, 3);
    // Inside a group a frame is placed in the group's frame, as every member is.
    if (writer.GetGroupDepth() > 1)
        writer.WriteChildAnchor(rect);
    else
        writer.WriteClientAnchor(rect);
    writer.CloseContainer();
}
