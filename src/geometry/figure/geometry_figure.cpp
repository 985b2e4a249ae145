/*
 * Builds, tears down, hit-tests, snaps, measures, re-anchors and copies a figure made of geometry
 * sections and one text block. Most operations walk m_Sections, leave the geometry to each row and
 * combine the answers. The text block may be absent: some methods test m_TextBlock and do without
 * it, others call OwnText, which makes it. m_CurRow is a plain pointer to a row that a section
 * owns, so DeleteSections and CopyGeometryFrom reset it. Measuring with exact 0 also places the
 * line ends, and the outline hit test later reads those placements.
 */
#include "geometry/figure/geometry_figure.h"

#include "core/numeric_functions.h"
#include "geometry/figure/empty_text_values.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/line_end.h"
#include "geometry/start_row.h"
#include "platform/gdi/rgn.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// Only the byte 1 counts as on here; the hit tests and bounds below treat any other value as off.
bool IsOn(const CBoolCell& cell)
{
    return cell.GetByte() == 1;
}

} // namespace

// ---- Construction and destruction

CGeometryFigure::CGeometryFigure() : m_TextBlock(std::make_unique<CTextBlock>(this, FALSE))
{
    // No parent is given here, so the block is placed by the figure's own m_ParentTransform; the
    // constructor with a parent uses GetChildTransform.
    m_TextBlock->SetOwnerPlacement(m_ParentTransform);
    m_ShowText.SetValue(1);
    m_CurRow = nullptr;
    m_CurSection = 0;
    InitDblClick();
}

// Leaves m_TextBlock null and sets m_bTextUnread, so that a reader does not pay for a block that
// the stored text may not need.
CGeometryFigure::CGeometryFigure(ForReading) : m_bTextUnread(true)
{
    m_ShowText.SetValue(1);
    m_CurRow = nullptr;
    m_CurSection = 0;
    InitDblClick();
}

CGeometryFigure::CGeometryFigure(CFigure* parent, CDPoint pagePoint)
    : CFigure(parent, pagePoint), m_TextBlock(std::make_unique<CTextBlock>(this, TRUE))
{
    // The base constructor has already taken the parent and the page point, so the child transform
    // can be asked for here.
    m_TextBlock->SetOwnerPlacement(GetChildTransform());
    m_ShowText.SetValue(1);
    InitFirstSection(pagePoint);
    // Set here as well because InitFirstSection returns before its own assignment when the section
    // cannot be made.
    m_DragIndex = 1;
    InitDblClick();
}

CGeometryFigure::~CGeometryFigure()
{
    // Runs while the members still exist, so the base part is released first and the rows go
    // before their sections.
    DeleteSections();
}

void CGeometryFigure::InitFirstSection(CDPoint pagePoint)
{
    // Keeps the address after ownership moves into m_Sections; the vector holds pointers, so its
    // growth does not move the section.
    CGeometrySection* section = nullptr;
    try {
        auto created = std::make_unique<CGeometrySection>(this);
        section = created.get();
        m_Sections.push_back(std::move(created));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Holds the new section's index only while the row is made, since the row must know its
    // section; it goes back to 0 at the end.
    m_CurSection = GetGeometrySectionCount() - 1;
    try {
        auto row = std::make_unique<CStartRow>(this, section, m_CurSection);
        // The row gets the point twice: the cached point in page units, and the X and Y cells in
        // local units.
        row->SetCachedPoints({pagePoint});
        CGeometryRow& added = section->AppendRow(std::move(row));
        const CDPoint local = PageToLocal(pagePoint);
        added.X.SetDouble(local.x);
        added.Y.SetDouble(local.y);
        m_CurRow = &added;
    } catch (const std::bad_alloc&) {
        // The figure keeps its section without rows.
    }
    m_DragIndex = 1;
    m_CurSection = 0;
}

void CGeometryFigure::DeleteSections()
{
    // The qualified call is needed: the override of ReleaseSections calls DeleteSections, so an
    // unqualified call would recurse without end.
    CFigure::ReleaseSections();
    // Rows go before their section, which does not own them in the stored design.
    for (auto& section : m_Sections) {
        if (!section)
            continue;
        section->m_Rows.clear();
        section.reset();
    }
    m_Sections.clear();
    // The row it pointed to is gone, so keeping the pointer would leave it dangling.
    m_CurRow = nullptr;
}

// ---- Sections and runs

CGeometrySection* CGeometryFigure::GetGeometrySection(int index)
{
    // The range is checked before the cast because -1 as std::size_t would become a huge index.
    // GetGeometryRowCount and IsGeometrySectionVisible rely on the null answer.
    if (index < 0 || index >= GetGeometrySectionCount())
        return nullptr;
    return m_Sections[static_cast<std::size_t>(index)].get();
}

BOOL CGeometryFigure::IsGeometrySectionVisible(int index)
{
    const CGeometrySection* section = GetGeometrySection(index);
    return section && section->m_Visible.GetByte() != 0 ? TRUE : FALSE;
}

// Takes ownership and answers the new index, so a third section gets 2. A null section is not
// stored and gives -1. The section indexes kept in its rows are not changed here.
int CGeometryFigure::AppendGeometrySection(std::unique_ptr<CGeometrySection> section)
{
    if (!section)
        return -1;
    m_Sections.push_back(std::move(section));
    return GetGeometrySectionCount() - 1;
}

int CGeometryFigure::GetGeometryRowCount(int section)
{
    const CGeometrySection* found = GetGeometrySection(section);
    return found ? found->GetRowCount() : -1;
}

// Goes through OwnText, so even this count creates the block of a figure that had only the default
// empty text.
int CGeometryFigure::GetCharRunCount()
{
    return static_cast<int>(OwnText().GetCharRunCount());
}

int CGeometryFigure::GetParaRunCount()
{
    return static_cast<int>(OwnText().GetParaRunCount());
}

BOOL CGeometryFigure::HasTextTransformSection()
{
    return OwnText().HasTextTransformSection();
}

void CGeometryFigure::RecalcTextLayout()
{
    // Without a block, m_pEmptyText must be set, because the state is read from it and the new
    // extent is written back to it.
    if (!m_TextBlock) {
        // The default empty text is laid out on a block of its values as this figure's; the
        // figure keeps the extent, as its block would. Laying out reads only values, so the
        // block has those of the state without the formulas that tie its placement to the
        // box; text of no size reads 0 in every placement cell. One such block serves every
        // figure: it differs from one made for this figure only in the lines and extent of
        // its last layout, which laying out sets anew.
        EmptyTextState& state = *m_pEmptyText;
        const CDPoint size = state.sizeless ? CDPoint() : state.box;
        // One block per thread, so figures laid out on different threads do not share it and no
        // lock is needed.
        thread_local std::unique_ptr<CTextBlock> scratch;
        if (!scratch) {
            // Filled before it is stored in scratch: if setting the values throws, scratch stays
            // null and the next call starts afresh.
            auto made = std::make_unique<CTextBlock>(nullptr, FALSE);
            SetEmptyTextValues(*made, size, state.font);
            scratch = std::move(made);
        } else {
            ResetEmptyTextValues(*scratch, size, state.font);
        }
        CTextBlock& block = *scratch;
        // Replaces the extent left by the figure laid out before with this figure's own last
        // extent.
        block.SetLaidOutBounds(state.boundsMin, state.boundsMax);
        // The shared block was made with a null owner, so the figure it stands for is passed for
        // each layout.
        block.RecalcLayoutAs(this);
        // Copied back at once, since the next figure to use the block overwrites its extent.
        state.boundsMin = block.GetLaidOutMin();
        state.boundsMax = block.GetLaidOutMax();
        return;
    }
    m_TextBlock->RecalcLayout();
}

void CGeometryFigure::ReleaseSections()
{
    DeleteSections();
}

// The constructors call this, and a virtual call during construction reaches this version, so an
// override in a derived class takes no part then.
void CGeometryFigure::InitDblClick()
{
    m_DblClick.action = 2; // edit the figure's text
}

std::string CGeometryFigure::GetText()
{
    // No block means nothing was typed, so the empty answer is given without making one.
    return m_TextBlock ? m_TextBlock->GetText() : std::string();
}

BOOL CGeometryFigure::HasInvalidTransform()
{
    if (CFigure::HasInvalidTransform())
        return TRUE;
    // Both sides must be exactly 0: a flat figure of width 5 and height 0 passes this test.
    return Width.GetValue() == 0.0 && Height.GetValue() == 0.0;
}

// ---- Hit tests

BOOL CGeometryFigure::HitsShownText(CDPoint pagePoint)
{
    // Tests m_TextBlock instead of calling OwnText, so a hit test never creates a block; default
    // empty text has nothing to hit.
    return GetShowText() && m_TextBlock && m_TextBlock->HitTestText(pagePoint);
}

BOOL CGeometryFigure::HitsVisibleOutline(CDPoint pagePoint)
{
    for (const auto& section : m_Sections) {
        if (!IsOn(section->m_Visible))
            continue;
        // Line ends never placed have type 0, which nothing hits.
        const CGeometrySection::LineEnds* ends = section->FindLineEnds();
        if (ends && (ends->begin.HitTestLineEnd(pagePoint) || ends->end.HitTestLineEnd(pagePoint)))
            return TRUE;
        for (const auto& row : section->m_Rows) {
            // With a null list the row only answers whether it is hit; HitTest passes a list to
            // collect the row's points instead.
            if (row->HitTestRow(nullptr, pagePoint))
                return TRUE;
        }
    }
    return FALSE;
}

CFigure* CGeometryFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    // The stages run from the base test through text and outline to the fill. A base miss ends the
    // search, and the first later hit answers this.
    if (!CFigure::HitTest(pagePoint, layerTest))
        return nullptr;
    if (HitsShownText(pagePoint))
        return this;

    // A figure that shows text and has no line is not hit on its outline.
    const bool textOnly =
        GetShowText() && m_TextBlock && m_TextBlock->GetTextLength() != 0 && m_Line.LineStyle == 0;
    if (!textOnly && HitsVisibleOutline(pagePoint))
        return this;

    // Without a fill pattern the inside does not count, so a miss on text and outline is final.
    if (m_Fill.FillPattern == 0)
        return nullptr;
    // With a limit rectangle in the context, filled sections are tested row by row and no points
    // are collected, so no region is built and only a row hit answers this.
    const bool limited = m_pContext && !m_pContext->GetLimitRect().IsEmpty();
    std::optional<CRgn> region;
    std::vector<POINT> points;
    for (const auto& section : m_Sections) {
        if (!IsOn(section->m_Visible) || !IsOn(section->m_Filled))
            continue;
        // The list is reused for each section; points left from the one before would join two
        // outlines into one polygon.
        points.clear();
        for (const auto& row : section->m_Rows) {
            if (limited) {
                if (row->HitTestRow(nullptr, pagePoint))
                    return this;
                continue;
            }
            row->HitTestRow(&points, pagePoint);
        }
        // Two points or fewer enclose no area.
        if (points.size() <= 2)
            continue;
        // Overlapping filled sections combine by exclusive or, so that an inner one is a hole.
        const int count = static_cast<int>(points.size());
        // The first polygon becomes the region itself. If creating it fails, region is empty again
        // and the next usable section starts it.
        if (!region) {
            region.emplace();
            if (!region->CreatePolygonRgn(points.data(), count, ALTERNATE))
                region.reset();
            continue;
        }
        // With an outer square from 0 to 100 and an inner one from 40 to 60 on both axes, (50, 50)
        // lies in both and drops out, while (20, 20) lies in one and stays.
        CRgn polygon;
        if (polygon.CreatePolygonRgn(points.data(), count, ALTERNATE))
            CombineRgn(*region, *region, polygon, RGN_XOR);
    }
    if (!region)
        return nullptr;
    const POINT device = m_pContext ? m_pContext->DocToDevicePoint(pagePoint) : pagePoint.ToPoint();
    return PtInRegion(*region, device.x, device.y) ? this : nullptr;
}

CFigure* CGeometryFigure::HitTextBlock(CDPoint pagePoint)
{
    return HitsShownText(pagePoint) ? this : nullptr;
}

CFigure* CGeometryFigure::HitOutline(CDPoint pagePoint)
{
    if (!CFigure::HitTest(pagePoint, 3))
        return nullptr;
    return HitsVisibleOutline(pagePoint) ? this : nullptr;
}

// ---- Snapping

BOOL CGeometryFigure::SnapToFigure(CDPoint pagePoint, CDPoint& out)
{
    // A cheap rejection before every row is asked for its nearest point; out stays untouched
    // whenever the answer is FALSE.
    if (!IsNearBounds(pagePoint))
        return FALSE;
    std::optional<CDPoint> best;
    double bestDistance = 0.0;
    for (const auto& section : m_Sections) {
        for (const auto& row : section->m_Rows) {
            CDPoint candidate;
            if (!row->GetNearestPoint(pagePoint, candidate))
                continue;
            // Squared distances order the candidates as true ones would, without a root: 3 and 4
            // become 9 and 16. Rows of hidden sections compete too.
            const double distance = SquaredDistance(candidate, pagePoint);
            // Ties keep the earlier row.
            if (best && !(distance < bestDistance))
                continue;
            best = candidate;
            bestDistance = distance;
        }
    }
    if (!best)
        return FALSE;
    out = *best;
    return TRUE;
}

// ---- Bounds

void CGeometryFigure::PlaceLineEndsForBounds(CDPoint& min, CDPoint& max)
{
    const double scale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    for (const auto& section : m_Sections) {
        // Line ends need an open, visible path with a segment: row 0 is the start, so at least one
        // more row must follow.
        if (!IsOn(section->m_Visible) || IsOn(section->m_Filled) || section->GetRowCount() < 2)
            continue;
        // Row 1 draws the first segment. In a section of two rows it is also the last row and is
        // trimmed at both ends.
        CGeometryRow* first = section->GetRow(1);
        // A row without cached points has nothing to trim, so this end keeps its earlier placement
        // and adds nothing to the box.
        if (!first->GetPoints().empty()) {
            LineEndCut cut;
            const double length = GetLineEndLength(m_Line.BeginArrow, m_Line.ArrowSize) * scale;
            first->TrimAtStart(length, cut, LineEndTrimsPath(m_Line.BeginArrow));
            // The cut is kept on the section, not only used for the box, so the placement outlasts
            // this call.
            section->m_FirstRow = cut.row;
            section->m_BeginCut = cut.cut;
            CGeometrySection::LineEnds& ends = section->GetLineEnds();
            ends.beginCutPoint = cut.cutPoint;
            LineEnd& lineEnd = ends.begin;
            lineEnd.SetSizeIndex(m_Line.ArrowSize);
            lineEnd.SetType(m_Line.BeginArrow);
            lineEnd.SetTip(cut.tip, cut.angle);
            // Clamped before the cast because a width of -1 would become 4294967295 as an unsigned
            // number.
            lineEnd.SetLineWidth(static_cast<std::uint32_t>(std::max(m_Line.LineWidth, 0)));
            lineEnd.GetLineEndBounds(min, max);
        }
        CGeometryRow* last = section->GetRow(section->GetLastIndex());
        if (!last->GetPoints().empty()) {
            LineEndCut cut;
            const double length = GetLineEndLength(m_Line.EndArrow, m_Line.ArrowSize) * scale;
            last->TrimAtEnd(length, cut, LineEndTrimsPath(m_Line.EndArrow));
            section->m_LastRow = cut.row;
            section->m_EndCut = cut.cut;
            CGeometrySection::LineEnds& ends = section->GetLineEnds();
            ends.endCutPoint = cut.cutPoint;
            LineEnd& lineEnd = ends.end;
            lineEnd.SetSizeIndex(m_Line.ArrowSize);
            lineEnd.SetType(m_Line.EndArrow);
            lineEnd.SetTip(cut.tip, cut.angle);
            lineEnd.SetLineWidth(static_cast<std::uint32_t>(std::max(m_Line.LineWidth, 0)));
            lineEnd.GetLineEndBounds(min, max);
        }
    }
}

int CGeometryFigure::GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                      int exact)
{
    // The section whose first row seeds the box. Starting from a real point matters: a box begun
    // at a fixed (0, 0) would take in that point even when the outline lies far away.
    CGeometrySection* lastVisible = nullptr;
    for (const auto& section : m_Sections) {
        if (IsOn(section->m_Visible))
            lastVisible = section.get();
    }
    bool haveBounds = false;
    if (lastVisible) {
        if (const CGeometryRow* row = lastVisible->GetRow(0))
            min = max = LocalToParent(transform, row->GetEndPoint());
        else
            min = max = LocalToParent(transform, CDPoint());
        haveBounds = true;
        for (auto section = m_Sections.rbegin(); section != m_Sections.rend(); ++section) {
            if (!IsOn((*section)->m_Visible))
                continue;
            for (auto row = (*section)->m_Rows.rbegin(); row != (*section)->m_Rows.rend(); ++row)
                (*row)->ExtendBounds(transform, min, max, exact);
        }
        // Exact bounds stop at the rows' points, before line ends, line width, text and the base's
        // share are added.
        if (exact)
            return TRUE;
        PlaceLineEndsForBounds(min, max);
        const double scale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
        // A LineWidth of 5 halves to 2, so a scale of 1.5 gives 3.0 and not 3.75.
        const double half = (m_Line.LineWidth / 2) * scale; // integer halving, as stored
        min = {min.x - half, min.y - half};
        max = {max.x + half, max.y + half};
    }
    if (GetShowText() && m_TextBlock && m_TextBlock->GetTextLength() != 0) {
        // The last argument is TRUE when no visible section gave a box, so min and max hold
        // nothing to widen yet.
        m_TextBlock->GetTextBounds(min, max, haveBounds ? FALSE : TRUE);
        haveBounds = true;
    }
    if (!haveBounds) {
        GetBoxCornerBounds(transform, min, max);
        return FALSE;
    }
    // Comes last so that the base works on a box that already holds outline and text.
    CFigure::GetRotatedBounds(transform, min, max, exact);
    return TRUE;
}

void CGeometryFigure::ReanchorToBox(CDPoint min, CDPoint max)
{
    // Example without flip or angle: OriginX 20, negPin.x -5 and min.x 12 give offset.x 3 and
    // pin.x 17. A row at local -3 lay at page 20 - 5 - 3 = 12; it moves to local 0, and 17 - 5 + 0
    // is 12 again.
    const CDPoint negPin = GetNegLocPin();
    const bool flipX = FlipX.GetByte() != 0;
    const bool flipY = FlipY.GetByte() != 0;
    // Read before the cells are written, since both the offset and the turn below need the old
    // origin.
    const double originX = OriginX.GetValue();
    const double originY = OriginY.GetValue();
    CDPoint offset(flipX ? max.x - originX + negPin.x : originX + negPin.x - min.x,
                   flipY ? max.y - originY + negPin.y : originY + negPin.y - min.y);

    // On a flipped axis the local box begins at the far side: with max.x 28 in the same example,
    // offset.x is again 3 and pin.x is 23.
    const CDPoint pin(flipX ? max.x + negPin.x : min.x - negPin.x,
                      flipY ? max.y + negPin.y : min.y - negPin.y);
    // The box is given at angle 0, so the new pin is turned about the old origin by the figure's
    // angle to find its real place.
    const CDPoint placed = RotatePointAbout(CDPoint(originX, originY), pin, Angle.GetValue());
    OriginX.SetDouble(placed.x);
    OriginY.SetDouble(placed.y);
    // An origin that keeps its value (a guarded cell) keeps the rows where they are too.
    if (OriginX.GetValue() != placed.x)
        offset.x = 0.0;
    // Each axis is decided alone: a guarded OriginY stops the vertical shift, while the rows still
    // move in x.
    if (OriginY.GetValue() != placed.y)
        offset.y = 0.0;
    if (offset.x == 0.0 && offset.y == 0.0)
        return;
    for (const auto& section : m_Sections) {
        for (const auto& row : section->m_Rows)
            row->MoveBy(offset);
    }
}

// ---- Copying

void CGeometryFigure::CopyGeometryFrom(const CGeometryFigure& source)
{
    // The source must be another figure, because this figure's sections are cleared before the
    // source's are read.
    CFigure::CopyFrom(source);
    m_CurSection = 0;
    m_CurRow = nullptr;
    m_ShowText.CopyFrom(source.m_ShowText);
    // A source without a block is copied through a temporary one, so the source keeps its compact
    // state and gains no block.
    if (source.m_TextBlock)
        OwnText().CopyFrom(*source.m_TextBlock);
    else
        OwnText().CopyFrom(*source.MakeEmptyTextBlock(*source.m_pEmptyText));

    for (auto& section : m_Sections)
        section->m_Rows.clear();
    m_Sections.clear();
    for (const auto& sourceSection : source.m_Sections) {
        // Taken before the section is appended, so the count equals the index it will get.
        const int index = GetGeometrySectionCount();
        auto created = std::make_unique<CGeometrySection>(this);
        // The reference stays valid after the move below, because only the owning pointer changes
        // hands.
        CGeometrySection& section = *created;
        section.m_Visible.CopyFrom(sourceSection->m_Visible);
        section.m_Filled.CopyFrom(sourceSection->m_Filled);
        section.m_Closed = sourceSection->m_Closed;
        m_Sections.push_back(std::move(created));
        for (const auto& row : sourceSection->m_Rows) {
            // The clone still has to be told its figure, section and indexes. If the second of
            // three rows cannot be cloned, the third gets index 1.
            std::unique_ptr<CGeometryRow> clone = row->Clone(this);
            if (!clone)
                continue;
            clone->SetFigure(this);
            clone->SetSection(&section);
            clone->SetSectionIndex(index);
            // A skipped row leaves no gap in the indexes.
            clone->SetRowIndex(section.GetRowCount());
            section.AppendRow(std::move(clone));
        }
    }
}

std::unique_ptr<CFigure> CGeometryFigure::Clone()
{
    // A failure part way frees the unfinished copy and answers null, so callers must check the
    // result.
    try {
        auto copy = std::make_unique<CGeometryFigure>();
        copy->CopyGeometryFrom(*this);
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}
