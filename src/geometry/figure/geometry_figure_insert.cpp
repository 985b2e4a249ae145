// Inserting a vertex into a path and splitting a path at a point of one of its segments.

#include "core/numeric_functions.h"
#include "geometry/curve_math.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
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
        const double angle = row.D.GetValue();
        c = std::cos(angle);
        s = std::sin(angle);
        k = std::fabs(row.C.GetValue());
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
                                                            int sectionIndex, int rowIndex,
                                                            CDPoint p)
{
    CGeometrySection* section = split.GetSection();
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
    std::unique_ptr<CGeometryRow> created = MakeSplitRow(kind, split, section, row, p);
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
    SettleSplitRows(added, split);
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
