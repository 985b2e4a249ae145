// Adding, removing, detaching and renumbering the sections and rows of a geometry figure, and
// the small row queries that the view and the shape table use.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "view/draw_context.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace {

// Edits the sections and rows of a geometry figure and answers point, kind and visibility queries
// about them. A section owns its rows in m_Rows, while each row also stores its own row and
// section numbers, so inserting or removing has to bring those numbers back in step with the
// vector positions. A closed section keeps its closing row last, which is why appending and
// detaching work just before it. Cells are released from the page's links when their row or
// section leaves. Detaching hands ownership to the caller, and reattaching takes it back.
std::size_t At(int index)
{
    return static_cast<std::size_t>(index);
}

// The point of the pair that the choice asks for: leftmost takes the smaller x (p on a tie),
// otherwise the larger (q on a tie).
CDPoint Choose(CDPoint p, CDPoint q, BOOL leftmost)
{
    if (p.x > q.x)
        return leftmost ? q : p;
    return leftmost ? p : q;
}

} // namespace

// ---- Queries

int CGeometryFigure::GetRowKind(int section, int row)
{
    // A missing section or row gives kind 0 rather than an error.
    const CGeometrySection* found = GetGeometrySection(section);
    const CGeometryRow* hit = found ? found->GetRow(row) : nullptr;
    return hit ? hit->GetKind() : 0;
}

BOOL CGeometryFigure::IsSectionVisible(int section)
{
    // A section that does not exist counts as not visible.
    const CGeometrySection* found = GetGeometrySection(section);
    return found && found->m_Visible.GetByte() != 0 ? TRUE : FALSE;
}

// Gives the page position of one part of a row, both in out and as the return value. Part X is the
// end point, part 1 the pair A and B. Parts from 2 up ask a path row for its axis handle, and
// other rows give the pair C and D.
CDPoint CGeometryFigure::GetGeometryPoint(CDPoint& out, int section, int row, int part)
{
    const CGeometrySection* found = GetGeometrySection(section);
    CGeometryRow* hit = found ? found->GetRow(row) : nullptr;
    // Set before the lookups are judged, so the early returns give a default point and never the
    // caller's old value.
    out = CDPoint();
    if (!hit)
        return out;
    CDPoint local = hit->GetEndPoint();
    if (part != RowPart::X) {
        auto* path = dynamic_cast<CPathRow*>(hit);
        if (part >= 2 && path) {
            local = path->GetAxisHandle(part);
        } else {
            const int first = part == 1 ? RowPart::A : RowPart::C;
            const CCell* x = hit->GetCell(first);
            // The second coordinate is read from the part after the first, so B must directly
            // follow A, and D must follow C, in RowPart.
            const CCell* y = hit->GetCell(first + 1);
            if (!x || !y)
                return out;
            local = CDPoint(x->GetValue(), y->GetValue());
        }
    }
    out = LocalToPage(local);
    return out;
}

// Compares squared distances, which order the same way as real ones and need no root: offsets of 3
// and 4 count as 25. On a tie the earlier row stays, because only a smaller distance replaces the
// best.
int CGeometryFigure::FindNearestVertex(double x, double y, CDPoint& out)
{
    bool found = false;
    double best = 0.0;
    out = CDPoint();
    for (const auto& section : m_Sections) {
        for (const auto& row : section->m_Rows) {
            if (row->GetKind() == RowKind::SplineStart)
                continue;
            const CDPoint page = LocalToPage(row->GetEndPoint());
            const double dx = page.x - x;
            const double dy = page.y - y;
            const double distance = dx * dx + dy * dy;
            // The found flag lets the first candidate win at any distance; best starts at 0, which
            // no later distance could beat.
            if (!found || distance < best) {
                found = true;
                best = distance;
                out = page;
            }
        }
    }
    return 1;
}

// Finds the point next to a vertex or control handle, in page coordinates. For a handle (part not
// 0) the candidates are the ends of the row's own segment; for a vertex they are the rows before
// and after it. FALSE means there is no such row, or a handle was asked of a Start row, and out is
// then left untouched.
BOOL CGeometryFigure::GetNeighbourPoint(CDPoint& out, const VertexRef& vertex, BOOL leftmost)
{
    const CGeometrySection* section = GetGeometrySection(vertex.section);
    CGeometryRow* row = section ? section->GetRow(vertex.row) : nullptr;
    if (!row)
        return FALSE;
    const auto pointOf = [this](const CGeometryRow* of) { return LocalToPage(of->GetEndPoint()); };
    const CDPoint own = pointOf(row);

    if (vertex.part != 0) {
        const CGeometryRow* previous = row->GetPreviousRow();
        switch (row->GetKind()) {
        case RowKind::Start: return FALSE;
        case RowKind::EllipseTo:
            // Handles of an ellipse other than part 1 lead to the control point; part 1 is treated
            // like the handle of a line or arc.
            if (vertex.part != 1) {
                const auto* path = static_cast<const CPathRow*>(row);
                out = LocalToPage(path->GetControlPoint());
                return TRUE;
            }
            [[fallthrough]];
        case RowKind::LineTo:
        case RowKind::ArcTo:
            // The segment runs from the previous row's end to this row's end, so one of those two
            // is the answer; without a previous row only the own end is left.
            out = previous ? Choose(own, pointOf(previous), leftmost) : own;
            return TRUE;
        default: out = own; return TRUE;
        }
    }

    const int last = section->GetLastIndex();
    // Row 1 follows the first point, or row 2 when row 1 only begins a spline.
    const auto firstNext = [section]() -> const CGeometryRow* {
        const CGeometryRow* next = section->GetRow(1);
        if (next && next->GetKind() == RowKind::SplineStart && section->GetRow(2))
            next = section->GetRow(2);
        return next;
    };
    const CGeometryRow* next = nullptr;
    const CGeometryRow* previous = nullptr;
    // The two ends of an open section have a single neighbour, so leftmost plays no part for them.
    // Both return here, which leaves only inner rows of an open section for the code below.
    if (!section->IsClosed()) {
        if (vertex.row == 0) {
            next = firstNext();
            out = next ? pointOf(next) : own;
            return TRUE;
        }
        if (vertex.row == last) {
            out = pointOf(section->GetRow(last - 1));
            return TRUE;
        }
    }
    // In a closed section the first and last rows stand for the same corner and share their
    // neighbours: with rows 0 to 4, both row 0 and row 4 lie between rows 1 and 3.
    if (vertex.row == 0 || vertex.row == last) {
        next = firstNext();
        previous = section->GetRow(last - 1);
    } else {
        next = section->GetRow(vertex.row + 1);
        // A spline start is stepped over when a row follows it, as firstNext does for row 1.
        if (next && next->GetKind() == RowKind::SplineStart && section->GetRow(vertex.row + 2))
            next = section->GetRow(vertex.row + 2);
        previous = section->GetRow(vertex.row - 1);
    }
    // A missing neighbour is replaced by the vertex itself. With equal x, leftmost yields the next
    // row and otherwise the previous one, so the order of p and q matters.
    const CDPoint p = next ? pointOf(next) : own;
    const CDPoint q = previous ? pointOf(previous) : own;
    out = Choose(p, q, leftmost);
    return TRUE;
}

// ---- Kinds 16 and 17

void CGeometryFigure::SetRowKind(const RowKindRecord& record)
{
    CGeometrySection* section = GetGeometrySection(record.section);
    CGeometryRow* row = section ? section->GetRow(record.row) : nullptr;
    // The range test relies on Start being the lowest and SplineStart the highest kind; a record
    // outside it changes nothing.
    if (!row || record.kind < RowKind::Start || record.kind > RowKind::SplineStart)
        return;
    row->SetKind(record.kind);
}

// Adds the recorded differences to the present values of A and B instead of setting absolute ones,
// so the result depends on where the control point stands when the record is applied. Both cells
// must exist, or neither is changed.
void CGeometryFigure::OffsetRowControl(const RowOffsetRecord& record)
{
    CGeometrySection* section = GetGeometrySection(record.section);
    CGeometryRow* row = section ? section->GetRow(record.row) : nullptr;
    CCell* a = row ? row->GetCell(RowPart::A) : nullptr;
    CCell* b = row ? row->GetCell(RowPart::B) : nullptr;
    if (!a || !b)
        return;
    a->SetValue(a->GetValue() + record.dA);
    b->SetValue(b->GetValue() + record.dB);
}

// ---- Rows

void CGeometryFigure::MoveRowPoint(CDPoint vector, int section, int row, int part)
{
    const CGeometrySection* found = GetGeometrySection(section);
    if (CGeometryRow* hit = found ? found->GetRow(row) : nullptr)
        hit->OffsetPart(vector, part);
}

// Takes the row before the section, the reverse of MoveRowPoint. Both are int, so swapped
// arguments compile without complaint.
void CGeometryFigure::OffsetRowEnd(double dx, double dy, int row, int section)
{
    const CGeometrySection* found = GetGeometrySection(section);
    if (CGeometryRow* hit = found ? found->GetRow(row) : nullptr) {
        hit->X.SetDouble(hit->X.GetValue() + dx);
        hit->Y.SetDouble(hit->Y.GetValue() + dy);
    }
}

// Adds a row that starts with no length, on the end point of the last real row. Returns the
// section's last index, which in a closed section belongs to the closing row, one past the new
// row. A missing or empty section gives -1, as there is no point to start from.
int CGeometryFigure::AppendRow(int section)
{
    CGeometrySection* found = GetGeometrySection(section);
    if (!found || found->m_Rows.empty())
        return -1;
    const int count = found->GetRowCount();
    const bool closed = found->IsClosed() && count >= 2;
    // The closing row is passed over. In a closed section of 5 rows the point comes from row 3,
    // the new row becomes 4 and the closing row moves to 5; in an open one it comes from row 4 and
    // the new row becomes 5.
    const CGeometryRow& lastReal = *found->m_Rows[At(closed ? count - 2 : count - 1)];
    const CDPoint point = lastReal.GetEndPoint();
    // The very last row decides between knot and line, even when it is the closing row.
    const bool knot = found->m_Rows.back()->GetKind() == RowKind::SplineKnot;

    std::unique_ptr<CGeometryRow> row;
    if (knot)
        row = std::make_unique<CSplineKnotRow>(this, count, found, section);
    else
        row = std::make_unique<CPathRow>(this, count, found, section, RowKind::LineTo);
    // Kept as a plain pointer because row is moved into the section below and is empty afterwards.
    // The object itself does not move.
    CGeometryRow* added = row.get();
    added->X.SetDouble(point.x);
    added->Y.SetDouble(point.y);
    if (closed) {
        CGeometryRow& closing = *found->m_Rows.back();
        closing.SetRowIndex(count);
        added->SetRowIndex(count - 1);
        found->m_Rows.insert(std::prev(found->m_Rows.end()), std::move(row));
    } else {
        found->AppendRow(std::move(row));
    }

    if (knot) {
        auto& spline = static_cast<CSplineKnotRow&>(*added);
        // Both handles start on the knot itself, and the values are in place before any cell is
        // tied to the box.
        spline.A.SetDouble(point.x);
        spline.B.SetDouble(point.y);
        spline.C.SetDouble(point.x);
        spline.D.SetDouble(point.y);
        spline.RecomputeHandles();
        // Horizontal cells are tied to Width, and the vertical ones in the next loop to Height.
        for (CCell* cell : {static_cast<CCell*>(&spline.X), static_cast<CCell*>(&spline.A),
                            static_cast<CCell*>(&spline.C)})
            MakeCellProportional(cell, &Width);
        for (CCell* cell : {static_cast<CCell*>(&spline.Y), static_cast<CCell*>(&spline.B),
                            static_cast<CCell*>(&spline.D)})
            MakeCellProportional(cell, &Height);
    } else {
        auto& line = static_cast<CPathRow&>(*added);
        line.A.SetDouble(point.x);
        line.B.SetDouble(point.y);
        MakeCellProportional(&line.X, &Width);
        MakeCellProportional(&line.A, &Width);
        MakeCellProportional(&line.Y, &Height);
        MakeCellProportional(&line.B, &Height);
    }
    added->RecalcPoints();
    return found->GetLastIndex();
}

// Takes the last real row out and gives it to the caller. The row keeps its own row and section
// numbers, which ReattachRow uses to put it back. Null means nothing was changed.
std::unique_ptr<CGeometryRow> CGeometryFigure::DetachLastRow(int section)
{
    CGeometrySection* found = GetGeometrySection(section);
    if (!found || found->GetRowCount() < 2)
        return nullptr; // the Start row stays
    const int count = found->GetRowCount();
    const bool closed = found->IsClosed();
    // A closed section must keep its Start row and closing row, so it needs a third row to give
    // away.
    if (closed && count < 3)
        return nullptr;
    // With 5 rows in a closed section, row 3 is taken and the closing row is renumbered from 4 to
    // 3.
    const int index = closed ? count - 2 : count - 1;
    // Moved out first, so that erasing the slot destroys only an empty pointer and not the row.
    std::unique_ptr<CGeometryRow> row = std::move(found->m_Rows[At(index)]);
    found->m_Rows.erase(found->m_Rows.begin() + index);
    if (closed)
        found->m_Rows.back()->SetRowIndex(index);
    if (m_CurRow == row.get())
        m_CurRow = nullptr;
    // Passed as an object, since the row has left the section and its index may now find the
    // closing row.
    ReleaseRowCellsOf(*row);
    RecalcGeometry();
    return row;
}

// Ownership is taken only on success: after FALSE the caller still holds the row, after TRUE the
// caller's pointer is empty. The section is looked up by the number stored in the row.
BOOL CGeometryFigure::ReattachRow(std::unique_ptr<CGeometryRow>& row)
{
    if (!row)
        return FALSE;
    CGeometrySection* found = GetGeometrySection(row->GetSectionIndex());
    if (!found || found->m_Rows.empty())
        return FALSE;
    row->SetSection(found);
    row->SetFigure(this);
    const int count = found->GetRowCount();
    if (found->IsClosed() && count >= 2) {
        CGeometryRow& closing = *found->m_Rows.back();
        // The closing row comes right after the returning one: a row stored as 3 puts it at 4.
        closing.SetRowIndex(row->GetRowIndex() + 1);
        found->m_Rows.insert(std::prev(found->m_Rows.end()), std::move(row));
    } else {
        found->m_Rows.push_back(std::move(row));
    }
    RecalcGeometry();
    return TRUE;
}

// ---- Sections

int CGeometryFigure::AddGeometrySection()
{
    // The count before insertion is the new section's index. It goes to the end, so no other
    // section needs renumbering.
    const int index = GetGeometrySectionCount();
    auto section = std::make_unique<CGeometrySection>(this);
    auto start = std::make_unique<CStartRow>(this, section.get(), index);
    auto line = std::make_unique<CPathRow>(this, 1, section.get(), index, RowKind::LineTo);
    start->SetRowIndex(0);
    CGeometryRow& first = section->AppendRow(std::move(start));
    CGeometryRow& second = section->AppendRow(std::move(line));
    first.RecalcPoints();
    second.RecalcPoints();
    section->m_Filled.SetValue(0);
    section->m_Closed = 0;
    m_Sections.push_back(std::move(section));
    return index;
}

void CGeometryFigure::DeleteSection(int index)
{
    CGeometrySection* found = GetGeometrySection(index);
    if (!found)
        return;
    // Nothing in the page may keep pointing at the cells that go.
    for (int row = 0; row < found->GetRowCount(); ++row)
        ReleaseRowCells(index, row);
    ReleaseSectionCells(*found);
    // Has to come before the rows are destroyed, because the test reads the section from the
    // current row.
    if (m_CurRow && m_CurRow->GetSection() == found)
        m_CurRow = nullptr;
    while (!found->m_Rows.empty())
        found->m_Rows.pop_back();
    m_Sections.erase(m_Sections.begin() + index);
    // Later sections have moved down one place: after section 1 of four is deleted, the former 2
    // and 3 become 1 and 2.
    RenumberSections(index);
}

void CGeometryFigure::DeleteAllSections()
{
    // Going backwards keeps the remaining indices valid and leaves nothing behind the deleted
    // section to renumber.
    for (int index = GetGeometrySectionCount() - 1; index >= 0; --index)
        DeleteSection(index);
}

// Records the figure's box as it is now. The local origin is kept in the parent's coordinates, so
// it can still be located after the figure's own transform has changed.
std::unique_ptr<SectionStateRecord> CGeometryFigure::MakeSectionState(int index)
{
    auto state = std::make_unique<SectionStateRecord>();
    state->index = index;
    state->size = CDPoint(Width.GetValue(), Height.GetValue());
    state->origin = CDPoint(OriginX.GetValue(), OriginY.GetValue());
    state->negatedPin = GetNegLocPin();
    state->oldLocalOrigin = LocalToParent(FigureTransform(), CDPoint());
    return state;
}

std::unique_ptr<SectionStateRecord> CGeometryFigure::DetachSection(int index)
{
    CGeometrySection* found = GetGeometrySection(index);
    if (!found)
        return nullptr;
    // Captured before anything is removed, so the record describes the box that belonged with this
    // section.
    std::unique_ptr<SectionStateRecord> state = MakeSectionState(index);
    for (int row = 0; row < found->GetRowCount(); ++row)
        ReleaseRowCells(index, row);
    ReleaseSectionCells(*found);
    if (m_CurRow && m_CurRow->GetSection() == found)
        m_CurRow = nullptr;
    state->section = std::move(m_Sections[At(index)]);
    m_Sections.erase(m_Sections.begin() + index);
    RenumberSections(index);
    AddChangeFlags(ChangeBit::FitToContents);
    if (m_pContext)
        m_pContext->AddChangedFigure(this);
    return state;
}

// Puts a detached section back at its old number, along with the recorded box where that applies.
// An index equal to the section count is valid and means the end. The section is moved out of the
// record, so a second call with the same record returns FALSE.
BOOL CGeometryFigure::ReattachSection(SectionStateRecord& record)
{
    if (!record.section || record.index < 0 || record.index > GetGeometrySectionCount())
        return FALSE;
    if (m_pContext)
        m_pContext->AddChangedFigure(this);
    const bool restoresBox = Is2D() && !GetLockCalcWH();
    if (restoresBox) {
        // Finds the old origin in today's local coordinates. If it now lies at (2, 1), the rows
        // move by (-2, -1) and are measured from the old origin again. This must precede both the
        // insertion, as the returning rows still have their old coordinates, and the change of the
        // box, which would alter the transform.
        const CDPoint old = ParentToLocal(FigureTransform(), record.oldLocalOrigin);
        OffsetRows(CDPoint(-old.x, -old.y));
    }
    for (const auto& row : record.section->m_Rows) {
        row->SetFigure(this);
        row->SetSection(record.section.get());
    }
    m_Sections.insert(m_Sections.begin() + record.index, std::move(record.section));
    RenumberSections(record.index);
    // The closing formulas name the section by its number and compile in this figure.
    CGeometrySection& section = *m_Sections[At(record.index)];
    for (const auto& row : section.m_Rows) {
        for (int part = RowPart::X; part <= RowPart::D; ++part) {
            CCell* cell = row->FindCell(part);
            // A formula that no longer compiles is dropped, while one that does is kept.
            if (cell && cell->IsFormula() && !cell->Compile(this))
                cell->ClearFormula();
        }
    }
    if (restoresBox) {
        // The formulas are cleared before the recorded numbers go in, so these four cells come
        // back as plain values.
        for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height),
                            static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
            ClearCellFormula(cell, TRUE);
        Width.SetDouble(record.size.x);
        Height.SetDouble(record.size.y);
        OriginX.SetDouble(record.origin.x);
        OriginY.SetDouble(record.origin.y);
        SetNegLocPin(record.negatedPin.x, record.negatedPin.y);
        SetParentTransform(m_ParentTransform);
        RederiveBoxDependants(FALSE);
    }
    EvaluateTextCells();
    ClearStateFlags(ChangeBit::SizeChanged);
    AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows);
    return TRUE;
}

void CGeometryFigure::RenumberSections(int first)
{
    // A negative start is taken as 0, and a start past the end does nothing, as after deleting the
    // last section.
    for (int index = first < 0 ? 0 : first; index < GetGeometrySectionCount(); ++index) {
        for (const auto& row : m_Sections[At(index)]->m_Rows)
            row->SetSectionIndex(index);
    }
}

void CGeometryFigure::OffsetRows(CDPoint vector)
{
    if (vector.x == 0.0 && vector.y == 0.0)
        return;
    ForEachRow([vector](CGeometryRow& row) { row.MoveBy(vector); });
}

// ---- Degenerate arcs

void CGeometryFigure::ConvertDegenerateArcs()
{
    // Turns arcs and ellipses that have no usable curve into straight lines, leaving undo records
    // when undo is being recorded. Rows are visited from 1 because each is compared with the one
    // before it.
    for (int s = 0; s < GetGeometrySectionCount(); ++s) {
        CGeometrySection& section = *m_Sections[At(s)];
        for (int r = 1; r < section.GetRowCount(); ++r) {
            CGeometryRow& row = *section.m_Rows[At(r)];
            const int kind = row.GetKind();
            if (kind != RowKind::ArcTo && kind != RowKind::EllipseTo)
                continue;
            const CGeometryRow& previous = *section.m_Rows[At(r - 1)];
            const CCell* aspect = row.GetCell(RowPart::C);
            // Any one reason is enough: a parameter of 0, an ellipse whose C is -1, or an end
            // point equal to the previous one. The comparisons are exact, so nearly equal points
            // remain an arc.
            const bool degenerate =
                row.GetParameter() == 0.0 ||
                (kind == RowKind::EllipseTo && aspect && aspect->GetValue() == -1.0) ||
                (row.X.GetValue() == previous.X.GetValue() &&
                 row.Y.GetValue() == previous.Y.GetValue());
            if (!degenerate)
                continue;
            // Recorded before SetKind, while the old kind and control point can still be read.
            if (IsRecordingUndo()) {
                const CCell* a = row.GetCell(RowPart::A);
                const CCell* b = row.GetCell(RowPart::B);
                // The control point is stored as its distance from the middle of the chord. With
                // ends at x 2 and 6 and A at 5, dA is 5 - 4 = 1, and OffsetRowControl adds that 1
                // back to A.
                const double dA =
                    a ? a->GetValue() - (previous.X.GetValue() + row.X.GetValue()) / 2 : 0.0;
                const double dB =
                    b ? b->GetValue() - (previous.Y.GetValue() + row.Y.GetValue()) / 2 : 0.0;
                AddUndoRecord(
                    std::make_unique<CEditRecord>(GeometryEditKind::OffsetControl, this,
                                                  std::make_unique<RowOffsetRecord>(s, r, dA, dB)));
                AddUndoRecord(
                    std::make_unique<CEditRecord>(GeometryEditKind::SetRowKind, this,
                                                  std::make_unique<RowKindRecord>(s, r, kind)));
            }
            row.SetKind(RowKind::LineTo);
        }
    }
}

// ---- Cells and links

void CGeometryFigure::ReleaseRowCellsOf(CGeometryRow& row)
{
    // Links are released for all parts before any reference is removed, and even without a drawing
    // context. The loops need X to D to be consecutive, and parts the row lacks are skipped.
    for (int part = RowPart::X; part <= RowPart::D; ++part) {
        if (CCell* cell = row.FindCell(part))
            ReleaseCellLinks(cell);
    }
    if (!m_pContext)
        return;
    for (int part = RowPart::X; part <= RowPart::D; ++part) {
        if (CCell* cell = row.FindCell(part))
            m_pContext->RemoveReferences(cell, TRUE);
    }
}

void CGeometryFigure::ReleaseRowCells(int section, int row)
{
    const CGeometrySection* found = GetGeometrySection(section);
    if (CGeometryRow* hit = found ? found->GetRow(row) : nullptr)
        ReleaseRowCellsOf(*hit);
}

void CGeometryFigure::ReleaseSectionCells(CGeometrySection& section)
{
    if (!m_pContext)
        return;
    // The change is announced while the references are still there; they are removed afterwards.
    m_pContext->CellChanged(&section.m_Visible, this);
    m_pContext->CellChanged(&section.m_Filled, this);
    m_pContext->RemoveReferences(&section.m_Visible, TRUE);
    m_pContext->RemoveReferences(&section.m_Filled, TRUE);
}

void CGeometryFigure::WriteClosingFormulas(int section, CGeometryRow& row)
{
    ClearCellFormula(&row.X, TRUE);
    // The number in the name counts from 1, so section 0 gets Geometry1.X1 and Geometry1.Y1. A
    // section that changes its number needs these formulas written again.
    ClearCellFormula(&row.Y, TRUE);
    // Compiled without the parser (see CFormulaEngine::CompileSectionStart).
    const std::string name = "Geometry" + std::to_string(section + 1);
    row.X.SetFormula(name + ".X1");
    row.Y.SetFormula(name + ".Y1");
    row.X.Compile(this);
    row.Y.Compile(this);
}

void CGeometryFigure::RelinkAfterJoin()
{
    // Numbers are corrected first, so that the formulas written below start from rows that agree
    // with their positions.
    for (int s = 0; s < GetGeometrySectionCount(); ++s) {
        for (const auto& row : m_Sections[At(s)]->m_Rows) {
            if (row->GetSectionIndex() != s)
                row->SetSectionIndex(s);
        }
    }
    ReleaseGeometryCells(TRUE);
    for (const auto& section : m_Sections) {
        ClearCellFormula(&section->m_Visible, TRUE);
        ClearCellFormula(&section->m_Filled, TRUE);
        for (const auto& row : section->m_Rows) {
            for (const int part : {RowPart::X, RowPart::A, RowPart::C})
                MakeCellProportional(row->GetCell(part), &Width);
            for (const int part : {RowPart::Y, RowPart::B, RowPart::D})
                MakeCellProportional(row->GetCell(part), &Height);
            row->WriteDefaultFormulas();
        }
    }
    // A separate pass at the end, because the loop above also ties X and Y of the closing rows to
    // the box and would overwrite these formulas.
    for (int s = 0; s < GetGeometrySectionCount(); ++s) {
        CGeometrySection& section = *m_Sections[At(s)];
        if (section.IsClosed() && !section.m_Rows.empty())
            WriteClosingFormulas(s, *section.m_Rows.back());
    }
}
