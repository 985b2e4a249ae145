// Inserting a vertex into a path and splitting a path at a point of one of its segments.

#include "core/numeric_functions.h"
#include "document/edit_record.h"
#include "geometry/curve_math.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "view/draw_context.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

bool IsArcKind(int kind)
{
    return kind == RowKind::ArcTo || kind == RowKind::EllipseTo;
}

// The frame in which an arc row's curve is a circle: turned by the ellipse's axis angle and
// stretched across it by the aspect (an ArcTo is a circle already).
struct CircleFrame {
    double c = 1.0;
    double s = 0.0;
    double k = 1.0;

    explicit CircleFrame(const CPathRow& row)
    {
        if (row.GetKind() != RowKind::EllipseTo)
            return;
        const double angle = row.D().GetValue();
        c = std::cos(angle);
        s = std::sin(angle);
        k = std::fabs(row.C().GetValue());
    }
    CDPoint In(CDPoint p) const
    {
        const CDPoint f = ToEllipseFrame(p, c, s);
        return {f.x, f.y * k};
    }
    CDPoint Out(CDPoint q) const { return FromEllipseFrame({q.x, q.y / k}, c, s); }
};

// The point of the arc row's curve nearest to p along the ray from the curve's centre (in the
// circle frame), so that a vertex put there lies on the curve and not on its flattening. The
// point itself when the row is not a proper arc.
CDPoint OntoCurve(const CGeometryRow& row, CDPoint p)
{
    const auto* arc = dynamic_cast<const CPathRow*>(&row);
    if (!arc || !IsArcKind(row.GetKind()))
        return p;
    const CircleFrame frame(*arc);
    if (!(frame.k > 0.0) || !std::isfinite(frame.k))
        return p;
    const CDPoint a = frame.In(row.GetStartPoint());
    const CDPoint b = frame.In(arc->GetControlPoint());
    const CDPoint e = frame.In(row.GetEndPoint());
    const double d = 2 * (a.x * (b.y - e.y) + b.x * (e.y - a.y) + e.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12)
        return p;
    const double a2 = a.x * a.x + a.y * a.y;
    const double b2 = b.x * b.x + b.y * b.y;
    const double e2 = e.x * e.x + e.y * e.y;
    const CDPoint centre((a2 * (b.y - e.y) + b2 * (e.y - a.y) + e2 * (a.y - b.y)) / d,
                         (a2 * (e.x - b.x) + b2 * (a.x - e.x) + e2 * (b.x - a.x)) / d);
    const double radius = std::hypot(a.x - centre.x, a.y - centre.y);
    const CDPoint q = frame.In(p);
    const double distance = std::hypot(q.x - centre.x, q.y - centre.y);
    if (!(distance > 0.0) || !std::isfinite(radius))
        return p;
    return frame.Out({centre.x + (q.x - centre.x) * radius / distance,
                      centre.y + (q.y - centre.y) * radius / distance});
}

bool SamePoint(CDPoint a, CDPoint b, double tolerance)
{
    return CompareWithTolerance(a.x, b.x, tolerance) == 0 &&
           CompareWithTolerance(a.y, b.y, tolerance) == 0;
}

} // namespace

// ---- Inserting a vertex

CDPoint CGeometryFigure::SplitPointOnRow(const CGeometryRow& row, const CDPoint& point)
{
    CDPoint snapped = point;
    if (!SnapToFigure(point, snapped))
        snapped = point;
    return OntoCurve(row, PageToLocal(snapped));
}

std::unique_ptr<CGeometryRow> CGeometryFigure::MakeSplitRow(int kind, CGeometryRow& split,
                                                            CGeometrySection& target,
                                                            int sectionIndex, int rowIndex,
                                                            CDPoint p)
{
    CGeometrySection* section = &target;
    std::unique_ptr<CGeometryRow> row;
    if (kind == RowKind::SplineKnot) {
        row = std::make_unique<CSplineKnotRow>(this, rowIndex, section, sectionIndex);
    } else if (IsArcKind(kind) && split.GetKind() == kind) {
        // The first piece takes over the split row's curve, so both pieces keep to it.
        row = split.Clone(this);
    } else {
        row = std::make_unique<CPathRow>(this, rowIndex, section, sectionIndex, kind);
    }
    if (!row)
        return nullptr;
    row->SetFigure(this);
    row->SetSection(section);
    row->SetSectionIndex(sectionIndex);
    row->SetRowIndex(rowIndex);
    row->SetKind(kind);
    row->X.SetDouble(p.x);
    row->Y.SetDouble(p.y);
    if (auto* path = dynamic_cast<CPathRow*>(row.get()); path && !IsArcKind(kind)) {
        path->A.SetDouble(0.0);
        path->B.SetDouble(0.0);
    }
    return row;
}

void CGeometryFigure::SettleSplitRows(CGeometryRow& first, CGeometryRow& second)
{
    // An arc's first piece ends at the split point on the curve, and the second piece starts
    // there: each places its control point in the middle of its own part of the curve.
    if (IsArcKind(first.GetKind()) && first.GetKind() == second.GetKind()) {
        auto& one = static_cast<CPathRow&>(first);
        auto& two = static_cast<CPathRow&>(second);
        PlaceArcControls(one, two);
    }
    second.UpdateAuxCells();
    first.UpdateAuxCells();
    if (first.GetKind() == RowKind::SplineKnot) {
        first.RecomputeHandles();
        second.RecomputeHandles();
        if (CGeometryRow* before = first.GetPreviousRow())
            before->RecomputeHandles();
    }
}

void CGeometryFigure::PlaceArcControls(CPathRow& first, CPathRow& second)
{
    // In the circle frame: the curve from the first piece's start through the old control
    // point to the second piece's end, split at the shared point.
    const CircleFrame frame(first);
    const CDPoint a = frame.In(first.GetStartPoint());
    const CDPoint m = frame.In(second.GetControlPoint());
    const CDPoint p = frame.In(first.GetEndPoint());
    const CDPoint e = frame.In(second.GetEndPoint());
    const double d = 2 * (a.x * (m.y - e.y) + m.x * (e.y - a.y) + e.x * (a.y - m.y));
    if (std::fabs(d) < 1e-12 || !(frame.k > 0.0))
        return;
    const double a2 = a.x * a.x + a.y * a.y;
    const double m2 = m.x * m.x + m.y * m.y;
    const double e2 = e.x * e.x + e.y * e.y;
    const CDPoint c((a2 * (m.y - e.y) + m2 * (e.y - a.y) + e2 * (a.y - m.y)) / d,
                    (a2 * (e.x - m.x) + m2 * (a.x - e.x) + e2 * (m.x - a.x)) / d);
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    const auto angleOf = [&c](CDPoint q) { return std::atan2(q.y - c.y, q.x - c.x); };
    const double twoPi = 2 * 3.14159265358979323846;
    // The direction in which the curve runs: the one that passes the old control point.
    const auto along = [twoPi](double from, double to, double direction) {
        double t = (to - from) * direction;
        t = std::fmod(t, twoPi);
        if (t < 0)
            t += twoPi;
        return t;
    };
    const double a0 = angleOf(a);
    const double total = along(a0, angleOf(e), 1.0);
    const double direction = along(a0, angleOf(m), 1.0) <= total ? 1.0 : -1.0;
    const double sweep = along(a0, angleOf(e), direction);
    const double split = std::min(along(a0, angleOf(p), direction), sweep);
    const auto pointAt = [&](double t) {
        const double angle = a0 + direction * t;
        return frame.Out({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    };
    const CDPoint one = pointAt(split / 2);
    const CDPoint two = pointAt((split + sweep) / 2);
    first.A.SetDouble(one.x);
    first.B.SetDouble(one.y);
    second.A.SetDouble(two.x);
    second.B.SetDouble(two.y);
}

BOOL CGeometryFigure::InsertVertex(int section, int row, const CDPoint& point)
{
    Invalidate();
    CGeometrySection* path = GetGeometrySection(section);
    if (!path || row < 1 || row >= path->GetRowCount())
        return FALSE;
    CGeometryRow& split = *path->GetRow(row);
    const CDPoint p = SplitPointOnRow(split, point);
    const double tolerance = 0.001 * (m_pContext ? m_pContext->GetDrawingScale() : 1.0);
    if (SamePoint(split.GetEndPoint(), p, tolerance))
        return FALSE;

    int kind = split.GetKind();
    if (kind != RowKind::SplineKnot &&
        SamePoint(path->GetRow(row - 1)->GetEndPoint(), p, tolerance))
        kind = RowKind::LineTo;
    std::unique_ptr<CGeometryRow> created = MakeSplitRow(kind, split, *path, section, row, p);
    if (!created)
        return FALSE;

    SetTrackMode(16);
    path->m_Rows.insert(path->m_Rows.begin() + row, std::move(created));
    for (int i = row + 1; i < path->GetRowCount(); ++i)
        path->GetRow(i)->SetRowIndex(i);
    CGeometryRow& added = *path->GetRow(row);
    // The pieces' control points are placed on the old curve, so the curves are derived from
    // them as outside a drag.
    SetTrackMode(-1);
    const CDPoint oldControl(split.GetCell(RowPart::A) ? split.GetCell(RowPart::A)->GetValue() : 0,
                             split.GetCell(RowPart::B) ? split.GetCell(RowPart::B)->GetValue() : 0);
    SettleSplitRows(added, split);
    if (IsArcKind(split.GetKind()) && IsRecordingUndo()) {
        // The split arc's control point moved to the middle of its piece; once the vertex is
        // taken away again (the record after this one, run first), it goes back. The record
        // names the row where it stands then.
        const CDPoint moved(split.GetCell(RowPart::A)->GetValue(),
                            split.GetCell(RowPart::B)->GetValue());
        if (moved.x != oldControl.x || moved.y != oldControl.y)
            AddUndoRecord(std::make_unique<CEditRecord>(
                GeometryEditKind::OffsetControl, this,
                std::make_unique<RowOffsetRecord>(section, row, oldControl.x - moved.x,
                                                  oldControl.y - moved.y)));
    }
    if (kind == RowKind::SplineKnot) {
        for (CGeometryRow* knot : {&added, &split}) {
            for (int part = RowPart::A; part <= RowPart::D; ++part) {
                if (CCell* cell = knot->GetCell(part))
                    MakeCellProportional(cell,
                                         part % 2 == 0 ? static_cast<CCell*>(&Width) : &Height);
            }
        }
        CGeometryRow& before = *path->GetRow(row - 1);
        const int lastPart = before.GetKind() == RowKind::SplineKnot ? RowPart::D : RowPart::B;
        for (int part = RowPart::A; part <= lastPart; ++part) {
            if (CCell* cell = before.GetCell(part))
                MakeCellProportional(cell, part % 2 == 0 ? static_cast<CCell*>(&Width) : &Height);
        }
        m_DragIndex = 0;
    }
    m_CurSection = section;
    m_CurRow = &added;
    MakeCellProportional(&added.X, &Width);
    MakeCellProportional(&added.Y, &Height);
    for (CGeometryRow* piece : {&added, &split}) {
        piece->UpdateFactors();
        piece->RecalcPoints();
    }

    FitToContents();
    if (m_pContext)
        m_pContext->BeginChange();
    ProcessChangeFlags();
    if (m_pContext)
        m_pContext->EndChange();
    Invalidate();
    return TRUE;
}

// ---- Splitting a path

BOOL CGeometryFigure::SplitSection(int section, int row, const CDPoint& point)
{
    Invalidate();
    CGeometrySection* old = GetGeometrySection(section);
    if (!old || row < 1 || row >= old->GetRowCount())
        return FALSE;
    const CDPoint p = SplitPointOnRow(*old->GetRow(row), point);

    for (int i = 0; i < old->GetRowCount(); ++i)
        ReleaseRowCells(section, i);
    ReleaseSectionCells(*old);
    int vIndex = -1;
    CGeometrySection* v = old->CloneForFigure(this, &vIndex);
    if (!v)
        return FALSE;
    // The copied rows belong to the copy.
    for (const auto& copied : v->m_Rows) {
        copied->SetSection(v);
        copied->SetSectionIndex(vIndex);
    }
    // The old section goes to the record that puts it back (or away when nothing records).
    std::unique_ptr<SectionStateRecord> state = MakeSectionState(section);
    if (m_CurRow && m_CurRow->GetSection() == old)
        m_CurRow = nullptr;
    state->section = std::move(m_Sections[static_cast<std::size_t>(section)]);
    m_Sections.erase(m_Sections.begin() + section);
    --vIndex;
    RenumberSections(section);
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(GeometryEditKind::ReattachSection, this,
                                                    std::move(state)));
    state.reset();

    const int kind = v->GetRow(row)->GetKind();
    const bool reopen = v->IsClosed();
    if (reopen) {
        v->m_Filled.SetByte(0);
        v->m_Closed = 0;
        CGeometryRow& last = *v->GetRow(v->GetLastIndex());
        MakeCellProportional(&last.X, &Width);
        MakeCellProportional(&last.Y, &Height);
    }
    const int zIndex = AppendGeometrySection(std::make_unique<CGeometrySection>(this));
    CGeometrySection& z = *m_Sections[static_cast<std::size_t>(zIndex)];
    z.m_Filled.SetByte(0);
    z.m_Closed = 0;
    if (IsRecordingUndo() && !reopen) {
        AddUndoRecord(std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, vIndex));
        AddUndoRecord(std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, zIndex));
    }

    // The rows from the split row on go to Z; the split row heads it.
    z.m_Rows.insert(z.m_Rows.begin(), std::make_move_iterator(v->m_Rows.begin() + row),
                    std::make_move_iterator(v->m_Rows.end()));
    v->m_Rows.erase(v->m_Rows.begin() + row, v->m_Rows.end());
    for (const auto& moved : z.m_Rows) {
        moved->SetSectionIndex(zIndex);
        moved->SetSection(&z);
    }
    SetTrackMode(16);
    SplitRowsAt(*v, vIndex, z, zIndex, kind, p);
    // The pieces' control points lie on the old curve; the curves follow from them.
    SetTrackMode(-1);

    FitToContents();
    if (m_pContext)
        m_pContext->BeginChange();
    ProcessChangeFlags();
    if (m_pContext)
        m_pContext->EndChange();

    if (reopen) {
        JoinTwoSections(v, &z);
        if (m_pContext)
            m_pContext->BeginChange();
        RederiveRows();
        FitToContents();
        AddChangeFlags(ChangeBit::Rows);
        m_CurRow = nullptr;
        if (m_pContext)
            m_pContext->EndChange();
        if (IsRecordingUndo())
            AddUndoRecord(
                std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, this, vIndex));
    }
    Invalidate();
    return TRUE;
}

void CGeometryFigure::SplitRowsAt(CGeometrySection& v, int vIndex, CGeometrySection& z, int zIndex,
                                  int kind, CDPoint p)
{
    CGeometryRow& split = *z.m_Rows.front();
    const auto proportional = [this](CGeometryRow& target, int lastPart) {
        for (int part = RowPart::X; part <= lastPart; ++part) {
            if (CCell* cell = target.GetCell(part))
                MakeCellProportional(cell, part % 2 == 0 ? static_cast<CCell*>(&Width) : &Height);
        }
    };
    const auto newStart = [this, &z, zIndex, p] {
        auto start = std::make_unique<CStartRow>(this, &z, zIndex);
        start->X.SetDouble(p.x);
        start->Y.SetDouble(p.y);
        return start;
    };

    std::unique_ptr<CGeometryRow> ending =
        MakeSplitRow(kind == RowKind::SplineKnot || IsArcKind(kind) ? kind : RowKind::LineTo, split,
                     v, vIndex, v.GetRowCount(), p);
    if (kind == RowKind::SplineKnot) {
        auto splineStart = std::make_unique<CSplineStartRow>(this, 1, &z, zIndex);
        splineStart->X.SetDouble(p.x);
        splineStart->Y.SetDouble(p.y);
        z.m_Rows.insert(z.m_Rows.begin(), std::move(splineStart));
        m_DragIndex = 0;
    }
    z.m_Rows.insert(z.m_Rows.begin(), newStart());
    CGeometryRow& added = v.AppendRow(std::move(ending));
    RenumberRowsOf(v);
    RenumberRowsOf(z);
    for (CGeometryRow* moved : {&added, z.GetRow(0), z.GetRow(1)}) {
        MakeCellProportional(&moved->X, &Width);
        MakeCellProportional(&moved->Y, &Height);
    }

    if (IsArcKind(kind) && added.GetKind() == kind)
        PlaceArcControls(static_cast<CPathRow&>(added), static_cast<CPathRow&>(split));
    const int vLast = v.GetLastIndex();
    for (int i = kind == RowKind::SplineKnot ? vLast - 1 : vLast; i <= vLast; ++i)
        v.GetRow(i)->UpdateAuxCells();
    const int zLast = kind == RowKind::SplineKnot ? 2 : 1;
    for (int i = 0; i <= zLast && i < z.GetRowCount(); ++i)
        z.GetRow(i)->UpdateAuxCells();
    if (kind == RowKind::SplineKnot) {
        for (int i = vLast - 1; i <= vLast; ++i)
            v.GetRow(i)->RecomputeHandles();
        for (int i = 1; i <= zLast && i < z.GetRowCount(); ++i)
            z.GetRow(i)->RecomputeHandles();
        proportional(added, RowPart::D);
        proportional(split, RowPart::D);
        CGeometryRow& before = *v.GetRow(vLast - 1);
        proportional(before, before.GetKind() == RowKind::SplineKnot ? RowPart::D : RowPart::B);
    }
    for (CGeometrySection* piece : {&v, &z}) {
        for (const auto& each : piece->m_Rows) {
            each->UpdateFactors();
            each->RecalcPoints();
        }
    }
}

void CGeometryFigure::RenumberRowsOf(CGeometrySection& section)
{
    for (int i = 0; i < section.GetRowCount(); ++i)
        section.GetRow(i)->SetRowIndex(i);
}
