// Rows added by the drawing tools: each press continues the current path at its end, or before
// its first point when the tool continues from the Start row.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"

#include <cstddef>
#include <memory>

namespace {

// Only the two spline kinds have row classes of their own here; the other kinds become a path row
// that is told its kind. The row is not yet in the section, so the caller must append or insert
// it.
std::unique_ptr<CGeometryRow> MakeRow(CFigure* figure, int kind, int index,
                                      CGeometrySection* section, int sectionIndex)
{
    switch (kind) {
    case RowKind::SplineStart:
        return std::make_unique<CSplineStartRow>(figure, index, section, sectionIndex);
    case RowKind::SplineKnot:
        return std::make_unique<CSplineKnotRow>(figure, index, section, sectionIndex);
    default: return std::make_unique<CPathRow>(figure, index, section, sectionIndex, kind);
    }
}

// A part the row has no cell for is skipped, so callers can write the same parts whatever the
// kind.
void SetPlain(CGeometryRow& row, int part, double value)
{
    if (CCell* cell = row.GetCell(part))
        cell->SetValue(value);
}

// Relies on the y part being numbered directly after its x part.
void SetPlainPoint(CGeometryRow& row, int firstPart, CDPoint point)
{
    SetPlain(row, firstPart, point.x);
    SetPlain(row, firstPart + 1, point.y);
}

} // namespace

// Returns the new row, or null with the section unchanged. The current row decides the direction:
// the Start row grows the path backwards, another one or none appends at the end.
CGeometryRow* CGeometryFigure::AddDrawnRow(CDPoint pagePoint, int kind, CDPoint secondPoint)
{
    if (kind < RowKind::LineTo || kind > RowKind::SplineStart)
        return nullptr;
    CGeometrySection* section = GetGeometrySection(m_CurSection);
    if (!section || section->m_Rows.empty())
        return nullptr;
    const CDPoint p = PageToLocal(pagePoint);
    // The count before the insertion, which is also the index of an appended row.
    const int n = section->GetRowCount();
    auto& rows = section->m_Rows;
    CGeometryRow& start = *rows.front();
    const bool isPath =
        kind == RowKind::LineTo || kind == RowKind::ArcTo || kind == RowKind::EllipseTo;

    // The current row need not be the last one; the new row still goes to the end.
    if (m_CurRow != &start) {
        std::unique_ptr<CGeometryRow> made = MakeRow(this, kind, n, section, m_CurSection);
        CGeometryRow& row = section->AppendRow(std::move(made));
        SetPlainPoint(row, RowPart::X, p);
        switch (kind) {
        case RowKind::SplineStart:
            SetPlainPoint(row, RowPart::A, p);
            m_DragIndex = 0;
            break;
        case RowKind::SplineKnot:
            // A and B take the end point of the row before the new knot, while X, Y and C, D take
            // the pressed point.
            SetPlainPoint(row, RowPart::A, rows[static_cast<std::size_t>(n - 1)]->GetEndPoint());
            SetPlainPoint(row, RowPart::C, p);
            m_DragIndex = 0;
            break;
        default:
            SetPlainPoint(row, RowPart::C,
                          kind == RowKind::ArcTo ? PageToLocal(secondPoint) : CDPoint());
            static_cast<CPathRow&>(row).SetAuxValues(0, 0);
            m_DragIndex = n;
            break;
        }
        m_CurRow = &row;
        row.UpdateAuxCells();
        return &row;
    }

    // Continuing before the first point: the rows after the Start row (after the SplineStart
    // for a knot) move up by one.
    const int insertAt = kind == RowKind::SplineKnot ? 2 : 1;
    if (kind == RowKind::SplineKnot && (n < 2 || rows[1]->GetKind() != RowKind::SplineStart))
        return nullptr; // a knot before the first point follows the SplineStart put there
    // Renumbering comes before the insertion, while positions still match: with three rows and
    // insertAt 1, rows 1 and 2 become 2 and 3.
    for (int i = insertAt; i < n; ++i)
        rows[static_cast<std::size_t>(i)]->SetRowIndex(i + 1);
    std::unique_ptr<CGeometryRow> made = MakeRow(this, kind, insertAt, section, m_CurSection);
    CGeometryRow& row = *made;
    rows.insert(rows.begin() + insertAt, std::move(made));
    // Read before the Start row is moved below, since the new row has to end at the old first
    // point.
    const CDPoint first = start.GetEndPoint();
    if (isPath) {
        auto& path = static_cast<CPathRow&>(row);
        if (n == 1) {
            SetPlainPoint(row, RowPart::X, p);
            m_CurRow = &row;
            path.SetAuxValues(0, 0);
        } else {
            // With Start (0,0), LineTo (4,0) and a press at (-2,1), the new row ends at (0,0) and
            // Start moves to (-2,1). Start stays current, so the next press prepends again.
            SetPlainPoint(row, RowPart::X, first);
            SetPlainPoint(start, RowPart::X, p);
            m_CurRow = &start;
            path.SetAuxValues(0, kind == RowKind::ArcTo ? 0 : 1);
        }
        SetPlainPoint(row, RowPart::C,
                      kind == RowKind::ArcTo ? PageToLocal(secondPoint) : CDPoint());
        row.UpdateAuxCells();
        return &row;
    }
    if (kind == RowKind::SplineStart) {
        // Start is not moved yet; it stays current so that a following knot can be put in at index
        // 2.
        SetPlainPoint(row, RowPart::X, first);
        SetPlainPoint(row, RowPart::A, first);
        m_DragIndex = 0;
        m_CurRow = &start;
        row.UpdateAuxCells();
        return &row;
    }
    SetPlainPoint(*rows[1], RowPart::A, p);
    m_DragIndex = 0;
    // Three rows mean Start, SplineStart and this first knot, so drawing goes on from the knot at
    // the end; in a longer path Start stays current.
    m_CurRow = section->GetRowCount() == 3 ? &row : &start;
    SetPlainPoint(row, RowPart::X, p);
    SetPlainPoint(row, RowPart::A, p);
    row.UpdateAuxCells();
    return &row;
}
