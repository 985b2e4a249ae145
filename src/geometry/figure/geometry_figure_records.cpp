// Running the edit records of a geometry figure's sections and rows for undo and redo, and
// building their inverses.

#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "view/draw_context.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// ---- Payloads

GeometryRowPayload::GeometryRowPayload(std::unique_ptr<CGeometryRow> detached)
    : row(std::move(detached))
{
}

// Defined where geometry_row.h is included, because destroying the held unique_ptr needs the
// complete row type.
GeometryRowPayload::~GeometryRowPayload() = default;

SectionStateRecord::SectionStateRecord() = default;

SectionStateRecord::~SectionStateRecord() = default;

PointsPayload5::PointsPayload5() = default;

PointsPayload5::~PointsPayload5() = default;

RowRefPayload::~RowRefPayload() = default;

// The count is the number of rows that stay, not the number cut. MakeGeometryInverse refuses a
// truncation when the section has no more rows than that.
TruncatePayload::TruncatePayload(int sectionIndex, int startValue, int rowCount)
    : section(sectionIndex), start(startValue), count(rowCount)
{
}

TruncatePayload::~TruncatePayload() = default;

// ---- Running

namespace {

// The Rows bit makes ProcessChangeFlags work out again whether each section is closed, which a
// changed, removed or returned row can alter.
constexpr DWORD kRowsChanged = ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows;

} // namespace

// Applies one record to this figure and answers whether it took effect. Kinds that take something
// out leave it in the record's payload, from where HandOverGeometryCarried passes it to the
// inverse. Build that inverse before calling this, since MakeGeometryInverse reads the state that
// is about to change. Cases that break out share the change notice at the end; those that return
// directly skip it.
BOOL CGeometryFigure::RunGeometryRecord(CEditRecord& record)
{
    const int kind = record.GetKind();
    BOOL done = FALSE;
    switch (kind) {
    case GeometryEditKind::SetRowKind: {
        const auto* payload = record.GetPayloadAs<RowKindRecord>();
        if (!payload || GetRowKind(payload->section, payload->row) == 0)
            return FALSE; // no such row: a Start row never changes its kind
        SetRowKind(*payload);
        done = TRUE;
        break;
    }
    case GeometryEditKind::OffsetControl: {
        const auto* payload = record.GetPayloadAs<RowOffsetRecord>();
        const CGeometrySection* section = payload ? GetGeometrySection(payload->section) : nullptr;
        if (!section || !section->GetRow(payload->row))
            return FALSE;
        OffsetRowControl(*payload);
        done = TRUE;
        break;
    }
    case GeometryEditKind::DetachLastRow: {
        // The record's value is the section index; which row goes needs no storing, as it is the
        // last one.
        std::unique_ptr<CGeometryRow> row = DetachLastRow(record.GetValue());
        if (!row)
            return FALSE;
        // The record keeps the row until its inverse takes it over.
        record.SetPayload(std::make_unique<GeometryRowPayload>(std::move(row)));
        done = TRUE;
        break;
    }
    case GeometryEditKind::ReattachRow: {
        auto* payload = record.GetPayloadAs<GeometryRowPayload>();
        if (!payload || !ReattachRow(payload->row))
            return FALSE;
        done = TRUE;
        break;
    }
    case GeometryEditKind::ReattachSection: {
        auto* payload = record.GetPayloadAs<SectionStateRecord>();
        return payload && ReattachSection(*payload);
    }
    case GeometryEditKind::DetachSection: {
        std::unique_ptr<SectionStateRecord> state = DetachSection(record.GetValue());
        if (!state)
            return FALSE;
        record.SetPayload(std::move(state));
        return TRUE;
    }
    case GeometryEditKind::MoveVertices: {
        const auto* payload = record.GetPayloadAs<PointBytesPayload>();
        if (!payload)
            return FALSE;
        // Every vertex is checked before the first one moves, so a list with one missing row is
        // refused whole instead of being half applied.
        for (const VertexRef& vertex : payload->vertices) {
            if (!RowAt(vertex.section, vertex.row))
                return FALSE;
        }
        // An empty closed list means the record carries no closed flags, which is passed on as a
        // null pointer.
        MoveVertices(payload->vector, payload->vertices,
                     payload->closed.empty() ? nullptr : &payload->closed);
        if (m_pContext)
            m_pContext->AddChangedFigure(this);
        return TRUE;
    }
    case GeometryEditKind::DeleteVertex: {
        auto* payload = record.GetPayloadAs<RowRefPayload>();
        const CGeometrySection* section = payload ? GetGeometrySection(payload->section) : nullptr;
        CGeometryRow* row = section ? section->GetRow(payload->row) : nullptr;
        if (!row)
            return FALSE;
        // What goes stays with the record until its inverse takes it over.
        payload->removed.reset();
        if (!RemoveVertex(row, payload->removed))
            return FALSE;
        // The current row may be the one just removed, or may belong to a section that went with
        // it, so the pointer must not outlive the deletion.
        m_CurRow = nullptr;
        FitToContents();
        return TRUE;
    }
    case GeometryEditKind::RestoreRow: {
        auto* payload = record.GetPayloadAs<PointsPayload5>();
        // One row goes back through the same routine as many, as a list of one.
        return payload && RestoreVertices({payload});
    }
    case GeometryEditKind::RestoreRows: {
        auto* payload = record.GetPayloadAs<TruncationUndoPayload>();
        if (!payload)
            return FALSE;
        // These pointers are borrowed: the payload still owns the records while RestoreVertices
        // works on them.
        std::vector<PointsPayload5*> records;
        for (const auto& element : payload->records)
            records.push_back(element.get());
        return RestoreVertices(records);
    }
    case GeometryEditKind::Truncate: {
        auto* payload = record.GetPayloadAs<TruncatePayload>();
        if (!payload)
            return FALSE;
        // Each run starts with an empty list, because HandOverGeometryCarried pairs its entries
        // with the inverse's records by count and position.
        payload->removed.clear();
        return TruncateSection(payload->section, payload->start, payload->count, &payload->removed);
    }
    default: return FALSE;
    }
    if (done) {
        AddChangeFlags(kRowsChanged);
        if (m_pContext)
            m_pContext->AddChangedFigure(this);
    }
    return done;
}

// Builds the record that undoes the given one, without running either. It must be called before
// the record runs, since row kinds, row counts and closed flags are read from the figure as it
// stands. Where the record will take out rows or a section, the inverse starts without them and is
// filled by HandOverGeometryCarried afterwards. Null means that no inverse can be made.
std::unique_ptr<CEditRecord> CGeometryFigure::MakeGeometryInverse(const CEditRecord& record)
{
    const int kind = record.GetKind();
    switch (kind) {
    case GeometryEditKind::SetRowKind: {
        const auto* payload = record.GetPayloadAs<RowKindRecord>();
        if (!payload || GetRowKind(payload->section, payload->row) == 0)
            return nullptr;
        // The inverse has the same kind of record but carries the row's present kind, so running
        // it puts that kind back.
        return std::make_unique<CEditRecord>(
            kind, this,
            std::make_unique<RowKindRecord>(payload->section, payload->row,
                                            GetRowKind(payload->section, payload->row)));
    }
    case GeometryEditKind::OffsetControl: {
        const auto* payload = record.GetPayloadAs<RowOffsetRecord>();
        if (!payload)
            return nullptr;
        // An offset is undone by its negative: dA 2 and dB -1 become -2 and 1.
        return std::make_unique<CEditRecord>(
            kind, this,
            std::make_unique<RowOffsetRecord>(payload->section, payload->row, -payload->dA,
                                              -payload->dB));
    }
    case GeometryEditKind::DetachLastRow:
        // The row comes over from the record once it has run.
        return std::make_unique<CEditRecord>(GeometryEditKind::ReattachRow, this,
                                             std::make_unique<GeometryRowPayload>());
    case GeometryEditKind::ReattachRow: {
        const auto* payload = record.GetPayloadAs<GeometryRowPayload>();
        // The section index is read from the row itself, so the payload must still hold it; once
        // the record has run, the figure may have taken it.
        if (!payload || !payload->row)
            return nullptr;
        return std::make_unique<CEditRecord>(GeometryEditKind::DetachLastRow, this,
                                             payload->row->GetSectionIndex());
    }
    case GeometryEditKind::ReattachSection: {
        const auto* payload = record.GetPayloadAs<SectionStateRecord>();
        if (!payload || !payload->section)
            return nullptr;
        return std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, payload->index);
    }
    case GeometryEditKind::DetachSection:
        // The section and the box come over from the record once it has run.
        return std::make_unique<CEditRecord>(GeometryEditKind::ReattachSection, this,
                                             std::make_unique<SectionStateRecord>());
    case GeometryEditKind::MoveVertices: {
        const auto* payload = record.GetPayloadAs<PointBytesPayload>();
        if (!payload)
            return nullptr;
        auto inverse = std::make_unique<PointBytesPayload>();
        inverse->vector = CDPoint(-payload->vector.x, -payload->vector.y);
        inverse->vertices = payload->vertices;
        // The flags are those in force before the move, taken only when the record carries flags
        // of its own.
        if (!payload->closed.empty())
            inverse->closed = GetClosedFlags();
        return std::make_unique<CEditRecord>(kind, this, std::move(inverse));
    }
    case GeometryEditKind::DeleteVertex: {
        const auto* payload = record.GetPayloadAs<RowRefPayload>();
        const CGeometrySection* section = payload ? GetGeometrySection(payload->section) : nullptr;
        const CGeometryRow* row = section ? section->GetRow(payload->row) : nullptr;
        if (!row)
            return nullptr;
        // What goes comes over from the record once it has run: a whole section when too few
        // rows would stay, otherwise one row.
        int index = payload->row;
        const int n = section->GetRowCount();
        // For a SplineStart the test below looks at the row after it, if there is one. In a
        // section of a start row, a SplineStart and a SplineKnot, deleting row 1 tests row 2,
        // finds the knot with n at 3, and so expects the whole section to go.
        if (row->GetKind() == RowKind::SplineStart && index + 1 < n)
            ++index;
        // This choice has to agree with what RemoveVertex really takes out: if the payload types
        // differ, HandOverGeometryCarried refuses and the inverse stays empty.
        if (n <= 2 || (section->GetRow(index)->GetKind() == RowKind::SplineKnot && n == 3))
            return std::make_unique<CEditRecord>(GeometryEditKind::ReattachSection, this,
                                                 std::make_unique<SectionStateRecord>());
        return std::make_unique<CEditRecord>(GeometryEditKind::RestoreRow, this,
                                             std::make_unique<PointsPayload5>());
    }
    case GeometryEditKind::RestoreRow: {
        const auto* payload = record.GetPayloadAs<PointsPayload5>();
        if (!payload || !payload->row)
            return nullptr;
        // The row asked for can differ from the row taken, and the repeat must ask for the same
        // one. With requestedRow 1 and rowIndex 2 the new record deletes at 1; a negative
        // requestedRow falls back to rowIndex.
        const int row = payload->requestedRow >= 0 ? payload->requestedRow : payload->rowIndex;
        return std::make_unique<CEditRecord>(
            GeometryEditKind::DeleteVertex, this,
            std::make_unique<RowRefPayload>(payload->row->GetSectionIndex(), row));
    }
    case GeometryEditKind::RestoreRows: {
        const auto* payload = record.GetPayloadAs<TruncationUndoPayload>();
        if (!payload || payload->records.empty() || !payload->records.front()->row)
            return nullptr;
        const int section = payload->records.front()->row->GetSectionIndex();
        // Counted before the rows return, so it is the number to keep when cutting again: a
        // section now at 3 rows with 2 waiting gives a count of 3.
        const int count = GetGeometryRowCount(section);
        if (count < 1)
            return nullptr;
        return std::make_unique<CEditRecord>(
            GeometryEditKind::Truncate, this,
            std::make_unique<TruncatePayload>(section, payload->start, count));
    }
    case GeometryEditKind::Truncate: {
        const auto* payload = record.GetPayloadAs<TruncatePayload>();
        // A truncation that would cut nothing, or leave no row at all, has no inverse.
        if (!payload || GetGeometryRowCount(payload->section) <= payload->count ||
            payload->count < 1)
            return nullptr;
        auto inverse = std::make_unique<TruncationUndoPayload>();
        inverse->start = payload->start;
        // Prepares the records while the rows are still in place; the row objects themselves
        // arrive after the run.
        RecordTruncation(*payload, inverse->records);
        return std::make_unique<CEditRecord>(GeometryEditKind::RestoreRows, this,
                                             std::move(inverse));
    }
    default: return nullptr;
    }
}

// ---- The document's entries

BOOL RunGeometryEditRecord(CFigure& figure, CEditRecord& record)
{
    // A figure of another type yields a null cast and answers FALSE, leaving the record alone.
    auto* geometry = dynamic_cast<CGeometryFigure*>(&figure);
    return geometry ? geometry->RunGeometryRecord(record) : FALSE;
}

std::unique_ptr<CEditRecord> MakeGeometryInverseRecord(const CEditRecord& record, CFigure& figure)
{
    auto* geometry = dynamic_cast<CGeometryFigure*>(&figure);
    return geometry ? geometry->MakeGeometryInverse(record) : nullptr;
}

namespace {

// Moves the whole payload of the run record over when it is of the type the inverse waits
// for and the inverse does not yet hold its object.
template <class Payload, class Holds>
bool MovePayload(CEditRecord& run, CEditRecord& inverse, Holds holds)
{
    auto* source = run.GetPayloadAs<Payload>();
    auto* target = inverse.GetPayloadAs<Payload>();
    if (!source || !target || !holds(*source) || holds(*target))
        return false;
    // This replaces the payload that target points to, so target must not be used afterwards.
    inverse.SetPayload(run.TakePayload());
    return true;
}

} // namespace

// Call this after the record has run, to give its inverse ownership of what was taken out. On
// false both records are left as they were. False is also the answer for kinds that carry nothing,
// such as SetRowKind, so it does not by itself mean failure.
bool HandOverGeometryCarried(CEditRecord& run, CEditRecord& inverse)
{
    switch (run.GetKind()) {
    case GeometryEditKind::DetachLastRow:
        return MovePayload<GeometryRowPayload>(
            run, inverse, [](const GeometryRowPayload& p) { return p.row != nullptr; });
    case GeometryEditKind::DetachSection:
        return MovePayload<SectionStateRecord>(
            run, inverse, [](const SectionStateRecord& p) { return p.section != nullptr; });
    case GeometryEditKind::DeleteVertex: {
        auto* payload = run.GetPayloadAs<RowRefPayload>();
        if (!payload || !payload->removed)
            return false;
        // A deletion leaves either a whole section or a single row here, and the inverse must
        // already be waiting for that same type.
        const bool section = dynamic_cast<SectionStateRecord*>(payload->removed.get()) != nullptr;
        const bool fits = section ? inverse.GetPayloadAs<SectionStateRecord>() != nullptr
                                  : inverse.GetPayloadAs<PointsPayload5>() != nullptr;
        if (!fits)
            return false;
        inverse.SetPayload(std::move(payload->removed));
        return true;
    }
    case GeometryEditKind::Truncate: {
        auto* payload = run.GetPayloadAs<TruncatePayload>();
        auto* target = inverse.GetPayloadAs<TruncationUndoPayload>();
        if (!payload || !target || payload->removed.size() != target->records.size())
            return false;
        // All pairs are checked before any row moves, so a mismatch at the last one leaves every
        // row with the run record. Each pair must agree on the row index, and the inverse's slot
        // must still be empty.
        for (std::size_t i = 0; i < target->records.size(); ++i) {
            PointsPayload5& record = *target->records[i];
            std::unique_ptr<CGeometryRow>& row = payload->removed[i];
            if (!row || record.row || row->GetRowIndex() != record.rowIndex)
                return false;
        }
        for (std::size_t i = 0; i < target->records.size(); ++i)
            target->records[i]->row = std::move(payload->removed[i]);
        // The moved entries are null by now; dropping them makes a second hand-over fail on the
        // size check.
        payload->removed.clear();
        return true;
    }
    default: return false;
    }
}
