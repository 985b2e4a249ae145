// Deleting vertices of a geometry figure, truncating sections, and putting the removed rows
// back for undo.

#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Takes vertices out of a figure's sections and keeps what is needed to put them back.
// DeletePoints works from the highest row down through DeleteVertex, which leaves the change to
// RemoveVertex and files its payload when undo is being recorded. RecordTruncation only notes
// state, so it must run before TruncateSection moves rows out and refits the figure.
// ApplyGeometryRecord reinserts rows by the section and row index they still carry, so removal
// must leave those numbers alone while it renumbers the rows that stay.
std::size_t At(int index)
{
    return static_cast<std::size_t>(index);
}

bool IsKnot(const CGeometryRow* row)
{
    return row && row->GetKind() == RowKind::SplineKnot;
}

bool IsSplineStart(const CGeometryRow* row)
{
    return row && row->GetKind() == RowKind::SplineStart;
}

// The index of the row in its section, or -1.
int PositionOf(const CGeometrySection& section, const CGeometryRow* row)
{
    for (int i = 0; i < section.GetRowCount(); ++i) {
        if (section.m_Rows[At(i)].get() == row)
            return i;
    }
    return -1;
}

void SetPoint(CGeometryRow& row, CDPoint point)
{
    row.X.SetDouble(point.x);
    row.Y.SetDouble(point.y);
}

} // namespace

// ---- Deleting vertices

BOOL CGeometryFigure::DeleteVertex(CGeometryRow* row)
{
    std::unique_ptr<CEditPayload> removed;
    if (!RemoveVertex(row, removed))
        return FALSE;
    if (removed && IsRecordingUndo()) {
        // RemoveVertex hands back one of two payloads: a SectionStateRecord when the whole section
        // went, otherwise the removed rows. The dynamic type therefore decides which kind of undo
        // step is filed.
        const int kind = dynamic_cast<SectionStateRecord*>(removed.get())
                             ? GeometryEditKind::ReattachSection
                             : GeometryEditKind::RestoreRow;
        AddUndoRecord(std::make_unique<CEditRecord>(kind, this, std::move(removed)));
    }
    // Without a recording step nothing can put the rows back: they go with `removed`.
    return TRUE;
}

// Finds the row that must leave, saves the old state, moves points or formulas to neighbours, then
// takes the row out. On FALSE, `removed` is left untouched. The bounding box is not refitted here;
// DeletePoints does that once after its last deletion.
BOOL CGeometryFigure::RemoveVertex(CGeometryRow* row, std::unique_ptr<CEditPayload>& removed)
{
    if (!row)
        return FALSE;
    const int s = row->GetSectionIndex();
    CGeometrySection* section = GetGeometrySection(s);
    // The position is searched by pointer rather than read from the row, so a row that is no
    // longer in the section is refused.
    const int given = section ? PositionOf(*section, row) : -1;
    if (given < 0)
        return FALSE;
    const int n = section->GetRowCount();
    int index = given;
    // Asking for a SplineStart means deleting the knot after it. `given` keeps the row that was
    // asked for, and goes into the record as requestedRow.
    if (IsSplineStart(row) && index + 1 < n)
        ++index;
    auto& rows = section->m_Rows;

    // Too few rows would stay: the whole section goes, unless it is the only one.
    if (n <= 2 || (IsKnot(rows[At(index)].get()) && n == 3)) {
        // With a start and one more row, or a start, SplineStart and single knot, nothing drawable
        // would remain after the deletion. The figure must keep at least one section, so the last
        // one is refused.
        if (GetGeometrySectionCount() == 1)
            return FALSE;
        Invalidate();
        std::unique_ptr<SectionStateRecord> state = DetachSection(s);
        if (!state)
            return FALSE;
        removed = std::move(state);
        return TRUE;
    }

    const bool closed = section->IsClosed();
    const int last = n - 1;
    // Which row leaves the array, and which row's point or formulas change with it.
    enum class Case { Plain, ClosedLast, ClosedThreeRowOne, StartClosed, StartOpen };
    Case what = Case::Plain;
    int leaving = index;
    if (closed && index == last) {
        what = Case::ClosedLast;
    } else if (closed && index == 1 && n == 3) {
        what = Case::ClosedThreeRowOne;
    } else if (index == 0) {
        if (closed && n > 3) {
            what = Case::StartClosed;
            leaving = last;
        } else if (closed) {
            // A closed section of three rows: the closing row goes and the path opens.
            what = Case::ClosedLast;
            leaving = last;
        } else {
            what = Case::StartOpen;
            // Row 1 may be a SplineStart that later knots still need, so the first knot, row 2,
            // gives its point to the start and leaves instead.
            leaving = IsSplineStart(rows[1].get()) && n > 2 ? 2 : 1;
        }
    }
    const bool leavingIsLast = leaving == last;
    CGeometryRow* leavingRow = rows[At(leaving)].get();
    // True when the leaving knot is the only one of its spline: a SplineStart stands right before
    // it and no knot follows. The SplineStart would then have nothing to begin, so both rows go.
    const bool withSplineStart = IsKnot(leavingRow) &&
                                 (leavingIsLast || !IsKnot(rows[At(leaving + 1)].get())) &&
                                 leaving >= 1 && IsSplineStart(rows[At(leaving - 1)].get());
    // Reached, for example, by deleting row 0 of [Start, SplineStart, SplineKnot]: the knot in row
    // 2 would leave and take the SplineStart along, so only the start would remain.
    if (withSplineStart && n == 3)
        return FALSE; // refused before anything changed

    Invalidate();
    // Everything saved here must be read before the switch below moves points and before the
    // closed and filled flags are cleared. localOrigin is local (0, 0) in parent coordinates,
    // which lets undo find the old origin after the figure has been refitted.
    auto record = std::make_unique<PointsPayload5>();
    record->size = CDPoint(Width.GetValue(), Height.GetValue());
    record->origin = CDPoint(OriginX.GetValue(), OriginY.GetValue());
    record->negatedPin = GetNegLocPin();
    record->localOrigin = LocalToParent(FigureTransform(), CDPoint());
    record->closed = section->m_Closed;
    record->filled = section->m_Filled.GetByte();
    record->requestedRow = given;

    int refresh = leaving;
    switch (what) {
    case Case::ClosedLast:
        // In a closed section of five rows, deleting row 4 gives its end point to row 3, which
        // then gets the closing formulas; the old point of row 3 is saved. With three rows, or
        // when the start was asked for, the last row simply goes.
        if (n > 3 && index == last) {
            CGeometryRow& before = *rows[At(last - 1)];
            record->savedPoint = before.GetEndPoint();
            record->overwritten = last - 1;
            SetPoint(before, rows[At(last)]->GetEndPoint());
            WriteClosingFormulas(s, before);
            record->closedBy = last - 1;
        }
        // `refresh` is the index, after the removal, of the row whose auxiliary cells need
        // updating.
        refresh = last - 1; // the new last row
        break;
    case Case::ClosedThreeRowOne: {
        CGeometryRow& start = *rows[0];
        record->savedPoint = start.GetEndPoint();
        record->overwritten = 0;
        // With rows 0, 1 and 2, the start moves to row 1's point and row 2 still ends at the old
        // start.
        SetPoint(start, rows[1]->GetEndPoint());
        CGeometryRow& closing = *rows[2];
        // For section 0 the closing formulas name Geometry1.X1 and Geometry1.Y1. Left in place
        // they would pull row 2 onto the moved start and shrink the line to nothing, so they
        // become proportional to the size. reclose tells undo to write them again.
        if (closing.X.GetFormula() == FormatWin("Geometry%d.X1", s + 1) &&
            closing.Y.GetFormula() == FormatWin("Geometry%d.Y1", s + 1)) {
            MakeCellProportional(&closing.X, &Width);
            MakeCellProportional(&closing.Y, &Height);
            record->reclose = 2;
        }
        refresh = 1;
        break;
    }
    // With five rows ending at P0, P1, P2, P3 and P0, the start takes P3, row 3 becomes the
    // closing row and row 4 leaves. The path then runs P3, P1, P2 and back to P3.
    case Case::StartClosed: {
        CGeometryRow& start = *rows[0];
        record->savedPoint = start.GetEndPoint();
        record->overwritten = 0;
        CGeometryRow& before = *rows[At(last - 1)];
        SetPoint(start, before.GetEndPoint());
        WriteClosingFormulas(s, before);
        record->closedBy = last - 1;
        refresh = 1;
        break;
    }
    case Case::StartOpen: {
        CGeometryRow& start = *rows[0];
        record->savedPoint = start.GetEndPoint();
        record->overwritten = 0;
        SetPoint(start, rows[At(leaving)]->GetEndPoint());
        if (leaving == 2)
            rows[1]->UpdateAuxCells();
        refresh = 1;
        break;
    }
    // No other point changes. The row that moves into the gap is refreshed, or the start when an
    // open section loses its last row and nothing moves up.
    case Case::Plain:
        if (!closed && index == last)
            refresh = 0;
        break;
    }

    const int first = withSplineStart ? leaving - 1 : leaving;
    const int count = withSplineStart ? 2 : 1;
    for (int i = first; i < first + count; ++i)
        ReleaseRowCellsOf(*rows[At(i)]);
    // Only the rows after the gap get new numbers. The leaving rows keep theirs, which is where
    // undo inserts them again.
    for (int i = first + count; i < n; ++i)
        rows[At(i)]->SetRowIndex(i - count);
    std::unique_ptr<CGeometryRow> second;
    if (withSplineStart)
        second = std::move(rows[At(first)]);
    // Ownership moves out first, so the erase drops empty pointers and the rows live on in the
    // record. With a SplineStart, `first` is that row and `leaving` the knot after it.
    std::unique_ptr<CGeometryRow> taken = std::move(rows[At(leaving)]);
    rows.erase(rows.begin() + first, rows.begin() + first + count);
    taken->ClearPoints();
    if (second)
        second->ClearPoints();
    if (m_CurRow == taken.get() || (second && m_CurRow == second.get()))
        m_CurRow = nullptr;
    record->row = std::move(taken);
    record->second = std::move(second);
    record->rowIndex = leaving;

    // `refresh` was worked out for one leaving row; a second one below it shifts the target down
    // by one more.
    if (withSplineStart)
        refresh = std::max(refresh - 1, 0);
    if (CGeometryRow* update = section->GetRow(refresh))
        update->UpdateAuxCells();
    // A start and a single further row enclose no area, so the section can be neither filled nor
    // closed. The record already holds the former values.
    if (section->GetRowCount() <= 2) {
        section->m_Filled.SetValue(0);
        section->m_Closed = 0;
    }
    removed = std::move(record);
    return TRUE;
}

BOOL CGeometryFigure::DeletePoints(const VertexList& vertices, int pointType)
{
    if (pointType != 0 || vertices.empty())
        return FALSE;
    std::vector<std::pair<int, int>> pairs;
    for (const VertexRef& vertex : vertices)
        pairs.emplace_back(vertex.section, vertex.row);
    // Sorted ascending and taken from the back, so a deletion does not shift the rows that the
    // remaining pairs name. A vertex listed twice would otherwise delete a neighbour too.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    BOOL answer = TRUE;
    bool any = false;
    while (!pairs.empty()) {
        const auto [s, r] = pairs.back();
        pairs.pop_back();
        const CGeometrySection* section = GetGeometrySection(s);
        CGeometryRow* row = section ? section->GetRow(r) : nullptr;
        // The section count and the preceding row must be read before DeleteVertex, which may
        // remove either the section or that row.
        const int sectionsBefore = GetGeometrySectionCount();
        const bool splineStartBefore = r >= 1 && section && IsSplineStart(section->GetRow(r - 1));
        // The first failure ends the loop, but earlier deletions stand. The figure is still
        // refitted below, and the answer is FALSE.
        if (!row || !DeleteVertex(row)) {
            answer = FALSE;
            break;
        }
        any = true;
        if (GetGeometrySectionCount() == sectionsBefore) {
            // The pairs left lie before this one; a SplineStart taken with its knot is gone.
            if (splineStartBefore)
                std::erase(pairs, std::make_pair(s, r - 1));
        } else {
            // A smaller section count means the whole section went, so pairs that name it no
            // longer refer to rows.
            std::erase_if(pairs, [index = s](const auto& pair) { return pair.first == index; });
            for (auto& pair : pairs) {
                if (pair.first > s)
                    --pair.first;
            }
        }
    }
    if (any) {
        m_CurRow = nullptr;
        FitToContents();
        AddChangeFlags(ChangeBit::Rows);
    }
    return answer;
}

// ---- Truncating sections

BOOL CGeometryFigure::TruncateSection(int section, int start, int count,
                                      std::vector<std::unique_ptr<CGeometryRow>>* kept)
{
    // `count` is the number of rows to keep, the start included. A `start` of 1 cuts rows after
    // the start and keeps the tail; other values keep the head. With count equal to the row count
    // no row goes, but the section is still opened and unfilled.
    CGeometrySection* found = GetGeometrySection(section);
    if (!found)
        return FALSE;
    const int n = found->GetRowCount();
    if (count < 1 || count > n)
        return FALSE;
    Invalidate();
    auto& rows = found->m_Rows;
    if (found->IsClosed() || IsClosedSection(section)) {
        // The closing row must stop following the start before the start is moved below; otherwise
        // the kept end of the path would move with it.
        MakeCellProportional(&rows.back()->X, &Width);
        MakeCellProportional(&rows.back()->Y, &Height);
    }
    found->m_Closed = 0;
    found->m_Filled.SetValue(0);

    std::vector<std::unique_ptr<CGeometryRow>> taken;
    const auto takeOut = [&](int index) {
        ReleaseRowCellsOf(*rows[At(index)]);
        std::unique_ptr<CGeometryRow> row = std::move(rows[At(index)]);
        rows.erase(rows.begin() + index);
        row->ClearPoints();
        if (m_CurRow == row.get())
            m_CurRow = nullptr;
        taken.push_back(std::move(row));
    };
    // With five rows and a count of 3, the start takes row 2's point, rows 1 and 2 go, and old
    // rows 3 and 4 become 1 and 2. Each erase closes the gap, so index 1 is taken out repeatedly.
    if (start == 1) {
        if (n > count)
            SetPoint(*rows[0], rows[At(n - count)]->GetEndPoint());
        for (int i = 0; i < n - count; ++i)
            takeOut(1);
        for (int i = 1; i < found->GetRowCount(); ++i)
            rows[At(i)]->SetRowIndex(i);
    } else {
        // Going from the back keeps the lower indexes valid. The reversal then gives ascending
        // order, as in the other branch and in the records of RecordTruncation.
        for (int i = n - 1; i >= count; --i)
            takeOut(i);
        std::reverse(taken.begin(), taken.end());
    }
    // Without `kept`, the removed rows are destroyed when `taken` goes out of scope.
    if (kept) {
        for (auto& row : taken)
            kept->push_back(std::move(row));
    }
    FitToContents();
    AddChangeFlags(ChangeBit::Rows);
    return TRUE;
}

// Makes one record for each row a truncation will remove, counting down on a copy of the row count
// without changing the section. The records hold no rows yet, and ApplyGeometryRecord refuses them
// until they do.
void CGeometryFigure::RecordTruncation(const TruncatePayload& truncation,
                                       std::vector<std::unique_ptr<PointsPayload5>>& records)
{
    const CGeometrySection* section = GetGeometrySection(truncation.section);
    if (!section || truncation.count < 1)
        return;
    int n = section->GetRowCount();
    const bool fromStart = truncation.start == 1;
    int next = fromStart ? 1 : n - 1;
    const CDPoint firstPoint = section->m_Rows.front()->GetEndPoint();
    std::vector<std::unique_ptr<PointsPayload5>> list;
    // For five rows cut to 3, the row indexes are 1 and 2 from the start, or 4 and then 3 from the
    // end. Inserting at the front turns the latter into 3, 4.
    while (n > truncation.count && next >= 0 && next < section->GetRowCount()) {
        auto record = std::make_unique<PointsPayload5>();
        record->size = CDPoint(Width.GetValue(), Height.GetValue());
        record->origin = CDPoint(OriginX.GetValue(), OriginY.GetValue());
        record->negatedPin = GetNegLocPin();
        record->localOrigin = LocalToParent(FigureTransform(), CDPoint());
        record->savedPoint = fromStart ? firstPoint : CDPoint();
        record->overwritten = fromStart ? 0 : -1;
        record->rowIndex = next;
        --n;
        if (fromStart) {
            list.push_back(std::move(record));
            ++next;
        } else {
            list.insert(list.begin(), std::move(record));
            --next;
        }
    }
    // Undo applies records in order and each sets the closed and filled state, so the last one
    // must carry the real values. Reclosing also has to wait until all rows are back, since its
    // index is that of the full section.
    if (!list.empty()) {
        PointsPayload5& lastRecord = *list.back();
        lastRecord.reclose = section->IsClosed() ? section->GetLastIndex() : -1;
        lastRecord.filled = section->m_Filled.GetByte();
        lastRecord.closed = section->m_Closed;
    }
    for (auto& record : list)
        records.push_back(std::move(record));
}

// ---- Putting rows back

BOOL CGeometryFigure::ApplyGeometryRecord(const std::vector<PointsPayload5*>& records)
{
    // All checks come before the first change, so a refused call leaves the figure as it was.
    // Applying moves the rows out of the records, so the same records cannot be applied twice.
    if (records.empty() || !records.front() || !records.front()->row)
        return FALSE;
    const PointsPayload5& r0 = *records.front();
    const int s = r0.row->GetSectionIndex();
    CGeometrySection* section = GetGeometrySection(s);
    if (!section)
        return FALSE;
    // Every record must hold its rows for this section at indexes that fit.
    int smallest = section->GetRowCount();
    int putBack = 0;
    for (const PointsPayload5* record : records) {
        if (!record || !record->row || record->row->GetSectionIndex() != s)
            return FALSE;
        for (const CGeometryRow* row : {record->second.get(), record->row.get()}) {
            if (!row)
                continue;
            smallest = std::min(smallest, row->GetRowIndex());
            ++putBack;
        }
    }
    // Row 0 is never removed, so an index below 1 cannot be put back. An index equal to the row
    // count is accepted and appends.
    if (smallest < 1 || smallest > section->GetRowCount())
        return FALSE;

    Invalidate();
    if (m_pContext)
        m_pContext->AddChangedFigure(this);
    const bool restoresBox = !IsLocked(LockCode::CalcWH) && Is2D();
    if (restoresBox) {
        // Finds where the old local origin lies in the present coordinates and shifts the rows so
        // that it becomes (0, 0) again. If it now lies at (-2, 0), the rows move by +2 in x. This
        // needs the current transform, so it comes before the old size and origin are written.
        const CDPoint old = ParentToLocal(FigureTransform(), r0.localOrigin);
        OffsetRows(CDPoint(-old.x, -old.y));
        for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height),
                            static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
            ClearCellFormula(cell, TRUE);
        Width.SetDouble(r0.size.x);
        Height.SetDouble(r0.size.y);
        OriginX.SetDouble(r0.origin.x);
        OriginY.SetDouble(r0.origin.y);
        SetNegLocPin(r0.negatedPin.x, r0.negatedPin.y);
        SetParentTransform(m_ParentTransform);
    }

    auto& rows = section->m_Rows;
    // Makes room in the numbering for the returning rows. These numbers are provisional; the loop
    // after the inserts sets each one from its final position.
    for (int i = smallest; i < section->GetRowCount(); ++i)
        rows[At(i)]->SetRowIndex(i + putBack);
    for (PointsPayload5* record : records) {
        // The SplineStart in `second` stood directly before the knot in `row`, so it is inserted
        // first. The lower bound of 1 keeps the start row in front.
        for (std::unique_ptr<CGeometryRow>* carried : {&record->second, &record->row}) {
            if (!*carried)
                continue;
            CGeometryRow& row = **carried;
            row.SetFigure(this);
            row.SetSection(section);
            const int at = std::clamp(row.GetRowIndex(), 1, section->GetRowCount());
            rows.insert(rows.begin() + at, std::move(*carried));
        }
        CGeometryRow& restored =
            *rows[At(std::clamp(record->rowIndex, 0, section->GetLastIndex()))];
        // The indexes in the record refer to the section with its row back, so they are looked up
        // after the insert. An index of -1 stands for no such row.
        if (CGeometryRow* overwritten = section->GetRow(record->overwritten)) {
            SetPoint(*overwritten, record->savedPoint);
            overwritten->UpdateFactors();
            restored.RebindCells();
        }
        // This row served as the closing row while the other was gone. Its point, if overwritten,
        // is already restored, so it can be made proportional again.
        if (CGeometryRow* opened = section->GetRow(record->closedBy)) {
            MakeCellProportional(&opened->X, &Width);
            MakeCellProportional(&opened->Y, &Height);
        }
        if (CGeometryRow* reclosed = section->GetRow(record->reclose))
            WriteClosingFormulas(s, *reclosed);
        section->m_Filled.SetValue(record->filled);
        section->m_Closed = record->closed;
    }
    for (int i = 0; i < section->GetRowCount(); ++i)
        rows[At(i)]->SetRowIndex(i);

    // Formulas such as Geometry1.X1 name cells by number, so compiling waits until all rows are in
    // place and renumbered.
    CompileFormulas();
    EvaluateTextCells();
    if (restoresBox)
        RederiveBoxDependants(FALSE);
    else
        AddChangeFlags(ChangeBit::PlacePin);
    AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows);
    ClearStateFlags(ChangeBit::SizeChanged);
    return TRUE;
}
