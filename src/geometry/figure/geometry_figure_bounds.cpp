// The bounds queries of a geometry figure, and the placing and drawing of the line ends of its
// open paths with the drawn range of each path that they leave.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/line_end.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>

namespace {

// Answers what area a figure covers and whether it shows anything, and fits line ends to its open
// paths. The whole-figure queries read the stored m_BoundsMin and m_BoundsMax, while
// GetSectionBounds and GetFilledDeviceRect work their result out from the rows. PlaceLineEnds
// serves both drawing and measuring: it trims the outer rows, stores the remaining range and cuts
// in the section, and sets up the line end objects. DrawLineEnds resets that stored range before
// placing, so cuts from an earlier call do not linger.
void Widen(CDPoint& min, CDPoint& max, CDPoint point)
{
    min.x = std::min(min.x, point.x);
    min.y = std::min(min.y, point.y);
    max.x = std::max(max.x, point.x);
    max.y = std::max(max.y, point.y);
}

LONG ClampedDevice(LONG value)
{
    return std::clamp<LONG>(value, -kRowDeviceLimit, kRowDeviceLimit);
}

} // namespace

// ---- What the figure shows

BOOL CGeometryFigure::HasVisibleSection()
{
    return std::any_of(m_Sections.begin(), m_Sections.end(),
                       [](const auto& section) { return section->m_Visible.GetValue() != 0; });
}

// A figure without a visible section still counts when its text is switched on and not empty.
BOOL CGeometryFigure::ShowsSomething()
{
    if (HasVisibleSection())
        return TRUE;
    return m_ShowText.GetValue() != 0 && m_TextBlock && m_TextBlock->GetTextLength() > 0;
}

// Fills min and max even when the result is FALSE, so the return value alone tells whether
// anything shows.
BOOL CGeometryFigure::GetBounds(CDPoint& min, CDPoint& max)
{
    min = m_BoundsMin;
    max = m_BoundsMax;
    return ShowsSomething();
}

// On FALSE, min, max and first stay untouched, so a caller can gather several figures in one
// running union.
BOOL CGeometryFigure::GetBoundsIfVisible(CDPoint& min, CDPoint& max, BOOL& first)
{
    if (GetNonPrinting() || IsLayerBlocked(1) || !ShowsSomething())
        return FALSE;
    UnionBounds(min, max, first);
    return TRUE;
}

// TRUE as soon as one side crosses the rectangle: bounds from x 5 to 15 against 0 to 10 give TRUE
// despite the overlap. Touching an edge does not count, and a figure that is not shown gives
// FALSE.
BOOL CGeometryFigure::LiesOutsideRect(const CDRect& rect)
{
    if (GetNonPrinting() || IsLayerBlocked(1) || !ShowsSomething())
        return FALSE;
    return m_BoundsMin.x < rect.left || m_BoundsMin.y < rect.top || m_BoundsMax.x > rect.right ||
           m_BoundsMax.y > rect.bottom;
}

// ---- Line ends

double CGeometryFigure::GetSectionDrawingScale() const
{
    return m_pContext ? m_pContext->GetDrawingScale() : 1.0;
}

// Returns a bit mask of the ends placed: 1 for begin, 2 for end, 3 for both. The section's range
// and cuts are rewritten even when draw is FALSE; needPoints skips a row that has no points.
int CGeometryFigure::PlaceLineEnds(CGeometrySection& section, COLORREF colour, BOOL draw,
                                   BOOL needPoints)
{
    int placed = 0;
    CGeometryRow* first = section.GetRow(1);
    CGeometryRow* last = section.GetRow(section.GetLastIndex());
    CGdiSurface* surface = draw && m_pContext ? m_pContext->GetSurface() : nullptr;
    const double scale = GetSectionDrawingScale();
    auto place = [&](LineEnd& end, int type, const LineEndCut& cut) {
        end.SetSizeIndex(m_Line.ArrowSize);
        end.SetType(type);
        end.SetColor(colour);
        end.SetTip(cut.tip, cut.angle);
        // A negative width must become 0 before the cast, or -1 would turn into 4294967295.
        end.SetLineWidth(static_cast<std::uint32_t>(std::max(0, m_Line.LineWidth)));
        if (surface)
            end.DrawLineEnd(surface);
    };
    if (first && (!needPoints || !first->GetPoints().empty())) {
        LineEndCut cut;
        first->TrimAtStart(GetLineEndLength(m_Line.BeginArrow, m_Line.ArrowSize) * scale, cut,
                           LineEndTrimsPath(m_Line.BeginArrow));
        section.m_FirstRow = cut.row;
        section.m_BeginCut = cut.cut;
        CGeometrySection::LineEnds& ends = section.GetLineEnds();
        ends.beginCutPoint = cut.cutPoint;
        place(ends.begin, m_Line.BeginArrow, cut);
        placed |= 1;
    }
    if (last && (!needPoints || !last->GetPoints().empty())) {
        LineEndCut cut;
        last->TrimAtEnd(GetLineEndLength(m_Line.EndArrow, m_Line.ArrowSize) * scale, cut,
                        LineEndTrimsPath(m_Line.EndArrow));
        section.m_LastRow = cut.row;
        section.m_EndCut = cut.cut;
        CGeometrySection::LineEnds& ends = section.GetLineEnds();
        ends.endCutPoint = cut.cutPoint;
        place(ends.end, m_Line.EndArrow, cut);
        placed |= 2;
    }
    return placed;
}

void CGeometryFigure::DrawLineEnds(COLORREF colour)
{
    for (const auto& section : m_Sections) {
        const bool open = section->m_Filled.GetValue() == 0 && section->m_Visible.GetValue() != 0 &&
                          section->GetRowCount() >= 2;
        // The whole path, uncut; the begin and end cuts may replace these below.
        section->m_FirstRow = 0;
        section->m_LastRow = section->GetLastIndex();
        section->m_BeginCut = -1;
        section->m_EndCut = -1;
        if (open)
            PlaceLineEnds(*section, colour, TRUE, FALSE);
    }
}

void CGeometryFigure::GetSectionBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                       BOOL noExtras, int index)
{
    if (index < 0 || index >= static_cast<int>(m_Sections.size()))
        return;
    CGeometrySection& section = *m_Sections[static_cast<std::size_t>(index)];
    const bool visible = section.m_Visible.GetValue() != 0;
    if (visible && !section.m_Rows.empty()) {
        // Starting from a point of the path drops the caller's old values; a hidden or empty
        // section keeps them as the starting box.
        min = LocalToParent(transform, section.m_Rows.front()->GetEndPoint());
        max = min;
    }
    for (auto row = section.m_Rows.rbegin(); row != section.m_Rows.rend(); ++row)
        (*row)->ExtendBounds(transform, min, max, TRUE);
    if (!noExtras) {
        if (section.m_Filled.GetValue() == 0 && section.GetRowCount() > 1) {
            // PlaceLineEnds stores a colour in each end it places, so the existing one is handed
            // back to keep measuring from changing it.
            const CGeometrySection::LineEnds* ends = section.FindLineEnds();
            const int placed = PlaceLineEnds(section, ends ? ends->begin.GetColor() : 0, FALSE,
                                             TRUE); // a line end never placed has colour 0
            if ((placed & 1) != 0)
                section.GetLineEnds().begin.GetLineEndBounds(min, max);
            if ((placed & 2) != 0)
                section.GetLineEnds().end.GetLineEndBounds(min, max);
        }
        if (visible) {
            // Half the stroke lies on each side of the path: width 4 at scale 1.0 adds 2 all
            // round.
            const double half = (m_Line.LineWidth / 2) * GetSectionDrawingScale();
            min.x -= half;
            min.y -= half;
            max.x += half;
            max.y += half;
        }
    }
    // The box was gathered in parent coordinates, and goes back to the caller in local ones.
    min = ParentToLocal(transform, min);
    max = ParentToLocal(transform, max);
}

// ---- Outlines and filled areas

BOOL CGeometryFigure::DrawOutline()
{
    if (m_Line.LineStyle == 0)
        return FALSE;
    for (const auto& section : m_Sections) {
        if (section->m_Visible.GetValue() == 0)
            continue;
        // Passing -1 for both cuts draws each row whole.
        for (const auto& row : section->m_Rows)
            row->DrawRow({}, -1, {}, -1);
    }
    return TRUE;
}

RECT CGeometryFigure::GetFilledDeviceRect()
{
    CDPoint min;
    CDPoint max;
    bool started = false;
    for (const auto& section : m_Sections) {
        if (section->m_Filled.GetValue() == 0)
            continue;
        for (const auto& row : section->m_Rows) {
            for (const CDPoint& point : row->GetPoints()) {
                if (!started) {
                    // The first point seeds both corners, so the initial values of min and max
                    // cannot stretch the box.
                    min = max = point;
                    started = true;
                }
                Widen(min, max, point);
            }
        }
    }
    if (!m_pContext)
        return RECT{};
    // Values a formula made infinite or undefined are limited like every row's device points.
    const POINT a = m_pContext->DocToDevicePoint(min);
    const POINT b = m_pContext->DocToDevicePoint(max);
    // Mapping to the device may flip an axis, so the corners are sorted again: (10, 200) and (50,
    // 20) give left 10, top 20, right 50, bottom 200.
    return RECT{ClampedDevice(std::min(a.x, b.x)), ClampedDevice(std::min(a.y, b.y)),
                ClampedDevice(std::max(a.x, b.x)), ClampedDevice(std::max(a.y, b.y))};
}
