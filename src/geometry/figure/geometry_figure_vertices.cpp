// Vertex editing of a geometry figure: the handles the drawing tools pick, the marks of a
// selected figure, tracking a drag of vertices, control points or the current row's point,
// closing a path by dropping one end on the other, and moving vertices for undo and redo.

#include "document/edit_record.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

namespace {

// Values of m_TrackMode handled here. The two vertex list modes, 5 and 11, share most of their
// code, while 8 works on m_CurRow alone.
constexpr int kModeEndPoints = 5;
constexpr int kModeNudge = 6;
constexpr int kModeCurrentRow = 8;
constexpr int kModeControlPoints = 11;
// Two points count as the same when neither coordinate differs by more than this.
constexpr double kCoincident = 0.00001;

// The index must not be negative, because the cast would turn it into a huge position.
std::size_t At(int index)
{
    return static_cast<std::size_t>(index);
}

// The tools that show and pick the vertices of a geometry figure.
bool IsVertexTool(int tool)
{
    return tool == FigureToolCode::Sector || tool == FigureToolCode::Line ||
           tool == FigureToolCode::Arc || tool == FigureToolCode::Spline ||
           tool == FigureToolCode::InsertVertex;
}

// The cells of a vertex's part: X and Y, A and B, or C and D.
std::pair<CCell*, CCell*> CellPair(CGeometryRow& row, int part)
{
    // Part 0 gives X and Y, part 1 gives A and B, and any other number falls through to C and D.
    // Either pointer may be null, which the pair helpers test for.
    const int first = part == 0 ? RowPart::X : part == 1 ? RowPart::A : RowPart::C;
    return {row.GetCell(first), row.GetCell(first + 1)};
}

// The part has to match too: a row listed for its control point is not found when asked for with
// part 0.
bool Holds(const VertexList& list, int section, int row, int part)
{
    return std::find(list.begin(), list.end(), VertexRef{section, row, part}) != list.end();
}

} // namespace

// ---- Helpers

CGeometryRow* CGeometryFigure::RowAt(int section, int row) const
{
    // Vertex lists can hold sections that are not there, so the section is tested before indexing
    // and callers check the result for null.
    if (section < 0 || section >= static_cast<int>(m_Sections.size()))
        return nullptr;
    return m_Sections[At(section)]->GetRow(row);
}

// The reach follows the zoom scale: a scale of 0.5 gives 5 local units, and 10 is used when there
// is no context.
double CGeometryFigure::GetCaptureDistance() const
{
    return 10 * (m_pContext ? m_pContext->GetScaleByZoom() : 1.0);
}

// The reach is a square with its border included. At distance 10 an offset of (10, 10) is captured
// and (11, 0) is not. Both points must be in local coordinates.
BOOL CGeometryFigure::IsInCaptureSquare(CDPoint point, CDPoint centre) const
{
    const double t = GetCaptureDistance();
    return std::fabs(point.x - centre.x) <= t && std::fabs(point.y - centre.y) <= t ? TRUE : FALSE;
}

// A vector must not pick up the figure's offset, so the mapped origin is subtracted. If the
// mapping only takes away (3, 4), the vector (1, 0) maps to (-2, -4), the origin to (-3, -4), and
// the difference is (1, 0) again.
CDPoint CGeometryFigure::PageVectorToLocal(CDPoint vector)
{
    const CDPoint origin = PageToLocal(CDPoint());
    const CDPoint moved = PageToLocal(vector);
    return {moved.x - origin.x, moved.y - origin.y};
}

// The x cell is tied to Width and the y cell to Height. If either cell is missing, neither is
// touched.
void CGeometryFigure::MakePairProportional(CGeometryRow& row, int part, BOOL report)
{
    const auto [x, y] = CellPair(row, part);
    if (!x || !y)
        return;
    MakeCellProportional(x, &Width);
    MakeCellProportional(y, &Height);
    if (report) {
        OnCellChanged(x);
        OnCellChanged(y);
    }
}

// Tells the context about both cells without altering them, for use once their values are final.
void CGeometryFigure::ReportPair(CGeometryRow& row, int part)
{
    const auto [x, y] = CellPair(row, part);
    if (!m_pContext || !x || !y)
        return;
    m_pContext->CellChanged(x, this);
    m_pContext->CellChanged(y, this);
}

// Both callers first put the two ends of the path on the same point, and last must be the last row
// of the given section. The fill is switched on together with the closed flag.
void CGeometryFigure::CloseSection(int section, CGeometryRow& last)
{
    CGeometrySection& found = *m_Sections[At(section)];
    found.m_Filled.SetValue(1);
    found.m_Closed = 1;
    WriteClosingFormulas(section, last);
}

// ---- Handles and marks

BOOL CGeometryFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, const VertexList* vertices,
                                  BOOL take)
{
    const int tool = m_pContext ? m_pContext->GetToolCode() : FigureToolCode::Select;
    // Text handles are answered before the vertex lock is looked at, so the lock does not affect
    // them.
    if (tool == FigureToolCode::TextBox)
        return OwnText().HitTestHandles(pagePoint, hit);
    if (!IsVertexTool(tool))
        return CFigure::GetHandleAt(pagePoint, hit, 0, take);
    if (GetLockVertex())
        return FALSE;
    const CDPoint local = PageToLocal(pagePoint);
    // The lowest section index wins when handles of several sections overlap.
    for (int s = 0; s < GetGeometrySectionCount(); ++s) {
        CGeometrySection& section = *m_Sections[At(s)];
        // An empty section has to be skipped, because front() and back() below need at least one
        // row.
        if (section.m_Visible.GetByte() == 0 || section.m_Rows.empty())
            continue;
        // The two ends of an open path are tried before the rows test their own vertices, and the
        // first point is tried before the last.
        if (!section.IsClosed()) {
            CGeometryRow* end = section.m_Rows.front().get();
            if (!IsInCaptureSquare(local, end->GetEndPoint())) {
                end = section.m_Rows.back().get();
                if (!IsInCaptureSquare(local, end->GetEndPoint()))
                    end = nullptr;
            }
            // At a last spline knot the control point in A and B wins over the end point when both
            // are within reach; otherwise a control point lying on the end could not be picked.
            if (end && end != section.m_Rows.front().get() &&
                end->GetKind() == RowKind::SplineKnot) {
                const CCell* a = end->GetCell(RowPart::A);
                const CCell* b = end->GetCell(RowPart::B);
                const CDPoint control(a->GetValue(), b->GetValue());
                if (IsInCaptureSquare(local, control)) {
                    hit.kind = RowHandleKind::ControlPoint;
                    hit.index = 1;
                    hit.point = LocalToPage(control);
                    // Without take, the hit is only described; with it, the row, index and section
                    // become the figure's current ones for the drag or drawing that follows.
                    if (take) {
                        m_CurRow = end;
                        m_DragIndex = 1;
                        m_CurSection = s;
                    }
                    return TRUE;
                }
            }
            if (end) {
                hit.point = LocalToPage(end->GetEndPoint());
                hit.index = 0;
                const bool listed = vertices && Holds(*vertices, s, end->GetRowIndex(), 0);
                // An end already in the vertex list, or found with the InsertVertex tool, answers
                // with the end point mode 5. Other ends answer 10, and only those reset
                // m_DragIndex on take.
                hit.kind = listed || tool == FigureToolCode::InsertVertex ? kModeEndPoints : 10;
                if (take) {
                    m_CurRow = end;
                    m_CurSection = s;
                    if (hit.kind == 10)
                        m_DragIndex = 0;
                }
                return TRUE;
            }
        }
        // Reached by closed sections and by open ones with neither end in reach. The row fills in
        // the hit itself, so m_DragIndex can be copied from it.
        for (const auto& row : section.m_Rows) {
            if (row->HitTestVertex(local, hit, take)) {
                if (take) {
                    m_CurRow = row.get();
                    m_DragIndex = hit.index;
                    m_CurSection = s;
                }
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CGeometryFigure::DrawMarks(const VertexList* vertices, BOOL plain)
{
    // Marks are left out while a drag is running, as m_TrackMode is -1 only between drags.
    if (IsLayerBlocked(1) || m_TrackMode != -1)
        return;
    const int tool = m_pContext ? m_pContext->GetToolCode() : FigureToolCode::Select;
    if (tool == FigureToolCode::Text || tool == FigureToolCode::TextBox) {
        CTextBlock& block = OwnText();
        block.DrawFrame();
        if (tool == FigureToolCode::TextBox)
            block.DrawHandles({}, 0, 0);
        return;
    }
    if (!IsVertexTool(tool)) {
        CFigure::DrawMarks({}, 0, 0);
        return;
    }
    if (GetAlignBox())
        DrawSelection(0);
    // Sections and rows are drawn last to first, so where handles overlap the lowest index ends up
    // on top, in line with GetHandleAt testing the lowest first.
    for (int s = GetGeometrySectionCount() - 1; s >= 0; --s) {
        CGeometrySection& section = *m_Sections[At(s)];
        if (section.m_Visible.GetByte() == 0)
            continue;
        for (int r = section.GetRowCount() - 1; r >= 0; --r) {
            int code = 0;
            if (!plain && vertices) {
                int counted = 0;
                for (const VertexRef& vertex : *vertices) {
                    if (vertex.section != s || vertex.row != r)
                        continue;
                    // The code packs the listed parts of one row: the end point adds 10 and
                    // another part adds its number. End point and part 1 give 11, parts 1 and 2
                    // give 3. Counting stops after two entries.
                    code += vertex.part == 0 ? 10 : vertex.part;
                    if (++counted == 2)
                        break;
                }
            }
            section.m_Rows[At(r)]->DrawHandles(code, 0);
        }
    }
}

// ---- Tracking

void CGeometryFigure::Track(VertexList& vertices)
{
    switch (m_TrackMode) {
    case kModeEndPoints:
    case kModeControlPoints: {
        // The loop runs over a copy, so it does not depend on the caller's list while cell changes
        // are being reported.
        const VertexList copy = vertices;
        for (const VertexRef& vertex : copy) {
            CGeometryRow* row = RowAt(vertex.section, vertex.row);
            if (!row)
                continue;
            if (row->GetKind() == RowKind::LineTo && vertex.part != 0) {
                // A control point of a straight segment bends it into an arc.
                if (IsRecordingUndo())
                    AddUndoRecord(std::make_unique<CEditRecord>(
                        GeometryEditKind::SetRowKind, this,
                        std::make_unique<RowKindRecord>(vertex.section, vertex.row,
                                                        RowKind::LineTo)));
                row->SetKind(RowKind::ArcTo);
                MakeCellProportional(row->GetCell(RowPart::C), &Width);
                MakeCellProportional(row->GetCell(RowPart::D), &Height);
            }
            // The cells are looked up after the possible change of kind. Their old formulas are
            // cleared first, then each cell is tied to the figure's size.
            const auto [x, y] = CellPair(*row, vertex.part);
            ClearCellFormula(x, TRUE);
            ClearCellFormula(y, TRUE);
            MakePairProportional(*row, vertex.part, TRUE);
        }
        return;
    }
    case kModeNudge: return;
    case kModeCurrentRow:
        if (m_CurRow)
            MakePairProportional(*m_CurRow, 0, TRUE);
        return;
    default: return;
    }
}

void CGeometryFigure::DrawTracking(void* argument)
{
    CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    const int mode = m_TrackMode;
    if (mode != kModeEndPoints && mode != kModeControlPoints && mode != kModeCurrentRow) {
        CFigure::DrawTracking(argument);
        return;
    }
    if (!surface || !surface->GetDC())
        return;
    // Every exit below this point has to restore the previous line style.
    const int previousStyle = surface->SetLineStyle(1);
    CGeometryRow* const current = m_CurRow;
    // A row is drawn on from the end of the row before it, so the pen is put there first. The
    // Start row has no previous row and leaves the pen where it is.
    const auto drawFromPrevious = [this](CGeometryRow& row) {
        if (const CGeometryRow* previous = row.GetPreviousRow()) {
            const POINT from = LocalToDevice(previous->GetEndPoint());
            m_pContext->GetSurface()->MoveToXY(from.x, from.y);
        }
        row.DrawRow({}, -1, {}, -1);
    };

    if (mode == kModeCurrentRow) {
        CGeometrySection* section = current ? current->GetSection() : nullptr;
        if (current && section) {
            const int index = current->GetRowIndex();
            if (index != 0) {
                drawFromPrevious(*current);
                if (current->GetKind() == RowKind::SplineKnot) {
                    // The knots before the last one change with it.
                    for (int r = section->GetLastIndex() - 1;
                         r >= section->GetLastIndex() - 2 && r >= 1; --r) {
                        CGeometryRow* row = section->GetRow(r);
                        if (!row || row == current || row->GetKind() != RowKind::SplineKnot)
                            break;
                        drawFromPrevious(*row);
                    }
                }
            } else if (section->GetRow(1) &&
                       section->GetRow(1)->GetKind() == RowKind::SplineStart) {
                // Moving the first point of a spline changes its first knots, so rows 2 and 3 are
                // drawn as far as they are knots.
                for (int r = 2; r <= 3; ++r) {
                    CGeometryRow* row = section->GetRow(r);
                    if (!row || row->GetKind() != RowKind::SplineKnot)
                        break;
                    drawFromPrevious(*row);
                }
            } else {
                current->DrawRow({}, -1, {}, -1);
                // Row 1 begins at the Start row's point and therefore moves with it.
                if (CGeometryRow* next = section->GetRow(1))
                    drawFromPrevious(*next);
            }
        }
        surface->SetLineStyle(previousStyle);
        return;
    }

    // The cast is unchecked: in the vertex modes the argument must be a VertexList or null.
    const auto* vertices = static_cast<const VertexList*>(argument);
    if (!vertices) {
        surface->SetLineStyle(previousStyle);
        return;
    }
    // The work list starts as the dragged vertices and gains the neighbours whose shape changes
    // with them. The loop below runs over the original list, so neighbours do not pull in their
    // own neighbours there.
    VertexList work = *vertices;
    const auto holdsRow = [&work](int section, int row) {
        return std::any_of(work.begin(), work.end(), [&](const VertexRef& v) {
            return v.section == section && v.row == row;
        });
    };
    // The part is ignored in the test, so a row already in the list under another part is not
    // added again.
    const auto add = [&](int section, int row, int part) {
        if (RowAt(section, row) && !holdsRow(section, row))
            work.push_back({section, row, part});
    };
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        const VertexRef vertex = (*vertices)[i];
        const CGeometrySection* section = GetGeometrySection(vertex.section);
        const CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (!section || !row)
            continue;
        const int last = section->GetLastIndex();
        // A moved end point is also where the next row begins. In a closed section with rows 0 to
        // 4, row 2 brings in row 3, row 4 brings in row 1, and row 0 brings in rows 4 and 1.
        if (vertex.part == 0) {
            if (vertex.row != 0) {
                if (vertex.row != last)
                    add(vertex.section, vertex.row + 1, vertex.part);
                else if (section->IsClosed())
                    add(vertex.section, 1, vertex.part);
            } else {
                if (section->IsClosed())
                    add(vertex.section, last, vertex.part);
                add(vertex.section, 1, vertex.part);
            }
        } else {
            const int kind = row->GetKind();
            // A control point of a spline row also shapes the knot after it, so that knot is drawn
            // too.
            if ((kind == RowKind::SplineKnot || kind == RowKind::SplineStart) &&
                vertex.row != last) {
                const CGeometryRow* next = section->GetRow(vertex.row + 1);
                if (next && next->GetKind() == RowKind::SplineKnot)
                    add(vertex.section, vertex.row + 1, vertex.part);
            }
        }
    }
    // add() can lengthen the list during this loop, so it goes by index, reads the size afresh and
    // copies the entry; a reference could dangle after push_back. Each SplineStart brings in the
    // row after it.
    for (std::size_t i = 0; i < work.size(); ++i) {
        const VertexRef vertex = work[i];
        const CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (row && row->GetKind() == RowKind::SplineStart)
            add(vertex.section, vertex.row + 1, vertex.part);
    }
    // Each row once: the first entry stays, part 0 drawn as a moved end.
    VertexList drawn;
    for (const VertexRef& vertex : work) {
        // The Start row has no segment to draw; its move shows in the neighbours added above.
        if (vertex.row == 0)
            continue;
        const bool seen = std::any_of(drawn.begin(), drawn.end(), [&](const VertexRef& v) {
            return v.section == vertex.section && v.row == vertex.row;
        });
        if (!seen)
            drawn.push_back(vertex);
    }
    for (const VertexRef& vertex : drawn) {
        CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (!row)
            continue;
        // Each row is drawn as if it alone were being dragged, with the figure's current row and
        // mode set to match. Both are put back after the loop.
        m_CurRow = row;
        m_TrackMode = vertex.part == 0 ? kModeEndPoints : kModeControlPoints;
        drawFromPrevious(*row);
    }
    m_TrackMode = mode;
    m_CurRow = current;
    surface->SetLineStyle(previousStyle);
}

// In the vertex modes the point is a page vector to move by; in mode 8 it is handed to the current
// row as the place for its end point.
void CGeometryFigure::ApplyTracking(CDPoint point, VertexList* vertices)
{
    switch (m_TrackMode) {
    case kModeEndPoints:
    case kModeControlPoints:
        if (vertices)
            MoveVertexList(point, *vertices);
        return;
    case kModeCurrentRow: {
        if (!m_CurRow)
            return;
        const int tool = m_pContext ? m_pContext->GetToolCode() : FigureToolCode::Select;
        // With the Sector tool and a row whose parameter is not zero, the row sees the end point
        // mode for the length of this one call; mode 8 is set again right after it.
        if (vertices && tool == FigureToolCode::Sector && m_CurRow->GetParameter() != 0)
            m_TrackMode = kModeEndPoints;
        m_CurRow->MoveEndPointTo(point);
        m_TrackMode = kModeCurrentRow;
        return;
    }
    default: return;
    }
}

// Works in a fixed order: note the control points, move the end points, update the neighbours,
// then move the control points from their noted values. Without the notes, a control point already
// shifted by its end's update would start from the wrong place.
void CGeometryFigure::MoveVertexList(CDPoint vector, const VertexList& vertices)
{
    const CDPoint v = PageVectorToLocal(vector);
    struct Saved {
        double a = 0, b = 0, c = 0, d = 0;
    };
    // Runs parallel to the vertex list. Entries for end points and missing rows stay zero and are
    // not read later.
    std::vector<Saved> saved(vertices.size());
    // Tells whether a row has any length between its ends: a gap of 0.000005 in x with equal y
    // counts as none.
    const auto endsDiffer = [](const CGeometryRow& row) {
        const CDPoint start = row.GetStartPoint();
        const CDPoint end = row.GetEndPoint();
        return std::fabs(end.x - start.x) > kCoincident || std::fabs(end.y - start.y) > kCoincident;
    };
    const auto value = [](CGeometryRow& row, int part) {
        const CCell* cell = row.GetCell(part);
        return cell ? cell->GetValue() : 0.0;
    };
    const auto put = [](CGeometryRow& row, int part, double number) {
        if (CCell* cell = row.GetCell(part))
            cell->SetValue(number);
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const VertexRef& vertex = vertices[i];
        CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (!row || vertex.part == 0)
            continue;
        Saved& keep = saved[i];
        auto* path = dynamic_cast<CPathRow*>(row);
        // Part 1 of a path row keeps C and D as well, since updating an arc's end may change all
        // four cells.
        if (vertex.part == 1) {
            keep.a = value(*row, RowPart::A);
            keep.b = value(*row, RowPart::B);
            if (path) {
                keep.c = value(*row, RowPart::C);
                keep.d = value(*row, RowPart::D);
            }
        } else if (path && endsDiffer(*row)) {
            // The axis handle's position is noted before the end points move, as it could not be
            // found again from the changed row.
            path->SetHandleStart(path->GetAxisHandle(vertex.part));
        } else {
            keep.c = value(*row, RowPart::C);
            keep.d = value(*row, RowPart::D);
        }
    }
    for (const VertexRef& vertex : vertices) {
        if (vertex.part == 0)
            MoveRowPoint(v, vertex.section, vertex.row, 0);
    }

    const int mode = m_TrackMode;
    // The figure describes an end point drag while rows are updated here; the caller's mode comes
    // back after the control points are done.
    m_TrackMode = kModeEndPoints;
    m_DragIndex = 0;
    // A neighbour whose own end point is listed is skipped, because the loop below gives it its
    // own turn.
    const auto followEnd = [&](CGeometryRow* row, int section) {
        if (!row || Holds(vertices, section, row->GetRowIndex(), 0))
            return;
        row->UpdateAuxCells();
        row->RecalcPoints();
    };
    for (const VertexRef& vertex : vertices) {
        CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (!row || vertex.part != 0)
            continue;
        row->UpdateAuxCells();
        followEnd(row->GetNextRow(), vertex.section);
        const CGeometrySection* section = row->GetSection();
        // In a closed section the last row ends at the Start row's point, so it has to follow
        // although it is not the next row.
        if (vertex.row == 0 && section && section->IsClosed() && section->GetRowCount() > 1)
            followEnd(section->m_Rows.back().get(), vertex.section);
    }

    m_TrackMode = kModeControlPoints;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const VertexRef& vertex = vertices[i];
        CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (!row || vertex.part == 0)
            continue;
        const Saved& keep = saved[i];
        const bool path = row->GetRowType() == RowType::Path;
        if (vertex.part == 1) {
            // With A at 3 noted and a local vector of (1, 0), the move starts from 3 again,
            // whatever the end point step left in the cell.
            put(*row, RowPart::A, keep.a);
            put(*row, RowPart::B, keep.b);
            if (path) {
                put(*row, RowPart::C, keep.c);
                put(*row, RowPart::D, keep.d);
            }
            // MoveVertices comes here without going through Track, so a straight segment may still
            // need to become an arc before its control point can move.
            if (row->GetKind() == RowKind::LineTo)
                row->SetKind(RowKind::ArcTo);
            MoveRowPoint(v, vertex.section, vertex.row, vertex.part);
        } else if (path && endsDiffer(*row)) {
            // No cells are put back here: this move goes with the handle start noted before the
            // end points moved.
            MoveRowPoint(v, vertex.section, vertex.row, vertex.part);
        } else if (!path) {
            put(*row, RowPart::C, keep.c);
            put(*row, RowPart::D, keep.d);
            MoveRowPoint(v, vertex.section, vertex.row, vertex.part);
        }
        // Set before the update so that the figure names the part that has just moved.
        m_DragIndex = vertex.part;
        row->UpdateAuxCells();
    }

    // Points are recalculated only after all cells hold their new values. A spline knot also
    // affects the row after it, so that one is recalculated too.
    m_TrackMode = mode;
    for (const VertexRef& vertex : vertices) {
        CGeometryRow* row = RowAt(vertex.section, vertex.row);
        if (!row)
            continue;
        row->RecalcPoints();
        CGeometryRow* next = row->GetNextRow();
        if (row->GetKind() == RowKind::SplineKnot && next)
            next->RecalcPoints();
    }
}

// Finishes a drag according to its mode. The vertex modes report the moved cells, close paths
// whose ends have met and refit the figure; mode 8 has its own version below.
void CGeometryFigure::RecalcAfterChange(VertexList* vertices)
{
    switch (m_TrackMode) {
    case kModeCurrentRow: RecalcAfterRowDrag(); return;
    case kModeEndPoints:
    case kModeControlPoints: {
        if (vertices) {
            const VertexList copy = *vertices;
            for (const VertexRef& vertex : copy) {
                if (CGeometryRow* row = RowAt(vertex.section, vertex.row))
                    ReportPair(*row, vertex.part);
            }
        }
        // Goes through all sections, not just those in the list. At scale 1, ends at (0,0) and
        // (6,-8) are joined, while (0,0) and (12,0) stay apart. Start plus one segment is too
        // short to close.
        for (int s = 0; s < GetGeometrySectionCount(); ++s) {
            CGeometrySection& section = *m_Sections[At(s)];
            if (section.IsClosed() || section.GetRowCount() <= 2)
                continue;
            CGeometryRow& first = *section.m_Rows.front();
            CGeometryRow& last = *section.m_Rows.back();
            if (!IsInCaptureSquare(last.GetEndPoint(), first.GetEndPoint()))
                continue;
            // The end that was dragged jumps to the other one. If the first point is listed it
            // takes the last point's place, even when both were moved; otherwise the last point
            // gives way.
            const bool firstMoved = vertices && Holds(*vertices, s, 0, 0);
            if (firstMoved) {
                first.X.SetDouble(last.X.GetValue());
                first.Y.SetDouble(last.Y.GetValue());
                // Row 1 begins at the point just changed; it exists because the section has more
                // than two rows.
                section.m_Rows[1]->UpdateAuxCells();
            } else {
                last.X.SetDouble(first.X.GetValue());
                last.Y.SetDouble(first.Y.GetValue());
                last.UpdateAuxCells();
            }
            // The fill cell is recorded before CloseSection sets it to 1, so undo gets the old
            // value.
            if (IsRecordingUndo())
                AddUndoRecord(std::make_unique<CEditRecord>(EditKind::CellEdit, this,
                                                            MakeCellEditPayload(section.m_Filled)));
            CloseSection(s, last);
            // The last point and the first are now one, so an entry such as section 0, row 4, part
            // 0 is renamed to row 0. The caller's own list is changed for this.
            if (vertices) {
                for (VertexRef& vertex : *vertices) {
                    if (vertex.section == s && vertex.row == section.GetLastIndex() &&
                        vertex.part == 0)
                        vertex.row = 0;
                }
            }
        }
        // Both steps wait until every section has been handled, so the figure is fitted to the
        // final points.
        ConvertDegenerateArcs();
        FitToContents();
        return;
    }
    default: return;
    }
}

void CGeometryFigure::RecalcAfterRowDrag()
{
    CGeometryRow* row = m_CurRow;
    CGeometrySection* section = GetGeometrySection(m_CurSection);
    // The current row must belong to the current section; otherwise nothing is recalculated.
    if (!row || !section || row->GetSection() != section)
        return;
    const int upper = section->GetLastIndex();
    const int index = row->GetRowIndex();
    if (index == 0) {
        CGeometryRow* splineStart = section->GetRow(1);
        if (splineStart && splineStart->GetKind() == RowKind::SplineStart) {
            splineStart->RecomputeHandles();
            // Knots near a moved first point get new handles, except the last row: last index 4
            // covers rows 3 and 2, last index 3 only row 2, and last index 2 neither.
            if (upper >= 4 && section->GetRow(3)->GetKind() == RowKind::SplineKnot)
                section->GetRow(3)->RecomputeHandles();
            if (upper >= 3 && section->GetRow(2)->GetKind() == RowKind::SplineKnot)
                section->GetRow(2)->RecomputeHandles();
        }
    } else if (section->m_Rows.back()->GetKind() == RowKind::SplineKnot) {
        // The handles of the last knot are renewed whichever later row was dragged.
        section->m_Rows.back()->RecomputeHandles();
    }
    ReportPair(*row, 0);
    // A closed path has no free ends to join, so it leaves here, before the refit and with its
    // current row kept.
    if (section->IsClosed())
        return;
    const bool isEnd = index == 0 || index == upper;
    if (isEnd && section->GetRowCount() > 2) {
        // Here the dragged end takes the place of the other one, which stays put.
        CGeometryRow& other = index == 0 ? *section->m_Rows.back() : *section->m_Rows.front();
        if (IsInCaptureSquare(row->GetEndPoint(), other.GetEndPoint())) {
            row->X.SetDouble(other.X.GetValue());
            row->Y.SetDouble(other.Y.GetValue());
            const int action = m_pContext ? m_pContext->GetDragAction() : 0;
            if (action != 3 && action != 6)
                row->UpdateAuxCells();
            // The closing formulas belong to the last row, even when the Start row was the one
            // dragged.
            CloseSection(m_CurSection, *section->m_Rows.back());
        }
    }
    ConvertDegenerateArcs();
    FitToContents();
    // After an end has been dropped, the figure forgets its current row and section; after an
    // inner point they stay current.
    if (isEnd) {
        m_CurRow = nullptr;
        m_DragIndex = -1;
        m_CurSection = -1;
    }
}

// ---- Undo and redo of a vertex move

void CGeometryFigure::MoveVertices(CDPoint vector, const VertexList& vertices,
                                   const std::vector<BYTE>* closed)
{
    // Called before anything changes, so that the area of the old outline is repainted as well.
    Invalidate();
    if (closed) {
        // Flags are matched to sections by position, and the shorter of the two lists sets the
        // limit. A null pointer leaves the closed states alone.
        for (int s = 0; s < GetGeometrySectionCount() && At(s) < closed->size(); ++s) {
            CGeometrySection& section = *m_Sections[At(s)];
            const BYTE wanted = (*closed)[At(s)] != 0 ? 1 : 0;
            if (section.m_Closed == wanted || section.m_Rows.size() < 2)
                continue;
            CGeometryRow& last = *section.m_Rows.back();
            if (wanted == 0) {
                section.m_Closed = 0;
                // Opening a path replaces the closing formulas of the last point with ones tied to
                // the figure's size, so the point no longer follows the first.
                MakeCellProportional(&last.X, &Width);
                MakeCellProportional(&last.Y, &Height);
            } else {
                // The fill is not touched, unlike in CloseSection, because RecalcAfterChange
                // records that cell on its own.
                section.m_Closed = 1;
                WriteClosingFormulas(s, last);
            }
        }
    }
    // Formulas are settled before the move and the cells are reported to the context after it, so
    // the context hears of the final values. The page vector is converted inside MoveVertexList.
    for (const VertexRef& vertex : vertices) {
        if (CGeometryRow* row = RowAt(vertex.section, vertex.row))
            MakePairProportional(*row, vertex.part, TRUE);
    }
    MoveVertexList(vector, vertices);
    for (const VertexRef& vertex : vertices) {
        if (CGeometryRow* row = RowAt(vertex.section, vertex.row))
            ReportPair(*row, vertex.part);
    }
    FitToContents();
    AddChangeFlags(ChangeBit::Geometry | ChangeBit::Rows);
}

// One byte per section in section order, the form MoveVertices takes as its closed argument.
std::vector<BYTE> CGeometryFigure::GetClosedFlags() const
{
    std::vector<BYTE> flags;
    for (const auto& section : m_Sections)
        flags.push_back(section->m_Closed);
    return flags;
}
