/*
 * Keeps a path's first point in two forms: the X and Y cells in local units, and one cached page
 * point derived from them. Drawing, HitTestRow and EmitPolyline read the cache, while the vertex
 * handle and its hit test read the cells, so a cell change must be followed by RecalcPoints before
 * the path is drawn. MoveEndPointTo does this itself and refreshes the neighbouring or closing row
 * too; OffsetPart and ShiftPoint change cells and leave the cache as it was.
 */
#include "geometry/start_row.h"

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/handle_glyphs.h"
#include "geometry/geometry_section.h"
#include "render/gdi_surface.h"
#include "table/shape_sheet_section.h"
#include "view/draw_context.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr int kTrackDrawing = 8;
constexpr int kSelectedColumn = 5;

// Limits each axis on its own, so a far-off point may change direction as seen from the origin.
POINT ClampedDevice(POINT point)
{
    return {std::clamp<LONG>(point.x, -kRowDeviceLimit, kRowDeviceLimit),
            std::clamp<LONG>(point.y, -kRowDeviceLimit, kRowDeviceLimit)};
}

// Only ever grows the box, so the caller must seed min and max before the first call.
void Widen(CDPoint point, CDPoint& min, CDPoint& max)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y)};
}

bool IsKnot(const CGeometryRow* row)
{
    return row && row->GetKind() == RowKind::SplineKnot;
}

} // namespace

CStartRow::CStartRow()
{
    m_Kind = RowKind::Start;
    m_Points.assign(1, CDPoint());
}

CStartRow::CStartRow(CFigure* figure, CGeometrySection* section, int sectionIndex)
    : CGeometryRow(figure, 0, section, sectionIndex)
{
    m_Kind = RowKind::Start;
    m_Points.assign(1, CDPoint());
}

void CStartRow::MoveToFigure(CFigure* target)
{
    UnregisterCells(); // the old page's registry must not keep the cells
    X.ClearFormula();
    Y.ClearFormula();
    // Converted before m_Figure changes, so that the point keeps its page position under the new
    // figure. Without a target the local numbers are kept as plain values.
    const CDPoint local = target ? target->PageToLocal(ToPage(GetEndPoint())) : GetEndPoint();
    X.SetDouble(local.x);
    Y.SetDouble(local.y);
    m_Figure = target;
    if (!target)
        return;
    X.MakeScaled(&target->Width, 0.0);
    Y.MakeScaled(&target->Height, 0.0);
}

void CStartRow::BuildShapeSheetRow(CShapeSheetRow& row)
{
    row.AddLabel(std::to_string(m_RowIndex + 1) + ".Start");
    row.AddCellWithRef(&X, "Width*");
    row.AddCellWithRef(&Y, "Height*");
}

void CStartRow::DrawRow(CDPoint /*from*/, int /*fromCut*/, CDPoint /*to*/, int /*toCut*/)
{
    if (!m_Figure || !m_Figure->GetContext() || m_Points.empty())
        return;
    const POINT device = ToDevice(m_Points.front());
    m_Figure->GetContext()->GetSurface()->MoveToXY(device.x, device.y);
}

BOOL CStartRow::HitTestRow(std::vector<POINT>* points, CDPoint /*pagePoint*/)
{
    // Contributes its point to the caller's outline but reports no hit, since a lone point has no
    // line to click on.
    if (points && !m_Points.empty())
        points->push_back(ClampedDevice(ToDevice(m_Points.front())));
    return FALSE;
}

BOOL CStartRow::HitTestVertex(CDPoint local, HandleHit& hit, BOOL /*take*/)
{
    if (!m_Figure || m_Figure->GetLockVertex())
        return FALSE;
    const CDrawContext* context = m_Figure->GetContext();
    // Half the box side, in local units: with a zoom scale of 2, h is 20 and a point at x = 100
    // gives a box from 80 to 120.
    const double h = 10 * (context ? context->GetScaleByZoom() : 1.0);
    const double x = X.GetValue();
    const double y = Y.GetValue();
    if (!IsPointInBox(x - h, y - h, x + h, y + h, local.x, local.y))
        return FALSE;
    hit.kind = RowHandleKind::EndPoint;
    hit.index = 0;
    hit.point = ToPage(GetEndPoint());
    return TRUE;
}

void CStartRow::DrawHandles(int selection, int column)
{
    if (!m_Figure)
        return;
    const POINT device = m_Figure->LocalToDevice(GetEndPoint());
    CDrawContext* context = m_Figure->GetContext();
    if (m_Figure->GetLockVertex()) {
        DrawGlyph128(device.x, device.y, context);
        return;
    }
    // The tens digit of selection marks the point itself: 12 / 10 is 1 and picks the selected
    // column, 2 / 10 is 0 and keeps the column passed in.
    DrawGlyph48(device.x, device.y, context, selection / 10 != 0 ? kSelectedColumn : column);
}

void CStartRow::ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                             BOOL exact)
{
    // The exact form starts from the cells and the given transform; the other uses the cached page
    // point and is only as fresh as the last RecalcPoints.
    if (exact && m_Figure) {
        Widen(m_Figure->LocalToParent(transform, GetEndPoint()), min, max);
        return;
    }
    for (const CDPoint& point : m_Points)
        Widen(point, min, max);
}

void CStartRow::MoveEndPointTo(CDPoint pagePoint)
{
    const CDPoint local = ToLocal(pagePoint);
    X.SetDouble(local.x);
    Y.SetDouble(local.y);
    UpdateAuxCells();
    RecalcPoints();
    // Between starting a path and adding its first row the section holds only this row.
    CGeometryRow* first = GetNextRow();
    // The next row begins at this point, so its cached points are stale as soon as this one moves.
    if (first) {
        first->UpdateAuxCells();
        first->RecalcPoints();
    }
    if (m_Figure && m_Figure->GetTrackMode() == kTrackDrawing) {
        if (!first || first->GetKind() != RowKind::SplineStart)
            return;
        // A spline being drawn: the knots after its start re-derive their handles.
        CGeometryRow* second = m_Section->GetRow(2);
        if (!IsKnot(second))
            return;
        // Handles come before points: a knot's RecomputeHandles marks its points invalid and
        // RecalcPoints makes them valid again. The second knot goes before the third, whose curve
        // uses the second's outgoing handle.
        second->RecomputeHandles();
        second->RecalcPoints();
        if (CGeometryRow* third = m_Section->GetRow(3); IsKnot(third)) {
            third->RecomputeHandles();
            third->RecalcPoints();
        }
        return;
    }
    if (!m_Section || !m_Section->IsClosed())
        return;
    CGeometryRow* last = m_Section->GetRow(m_Section->GetLastIndex());
    if (!last || last == this)
        return;
    last->X.ForceRecalc();
    last->Y.ForceRecalc();
    last->UpdateAuxCells();
    last->RecalcPoints();
}

void CStartRow::OffsetPart(CDPoint vector, int part)
{
    if (part != 0)
        return;
    X.SetDouble(X.GetValue() + vector.x);
    Y.SetDouble(Y.GetValue() + vector.y);
    FollowClosingRow(vector);
}

void CStartRow::FollowClosingRow(CDPoint /*moved*/)
{
    if (!m_Section || !m_Section->IsClosed())
        return;
    CGeometryRow* last = m_Section->GetRow(m_Section->GetLastIndex());
    if (!last || last == this)
        return;
    // Must be read before the recalculation, because the handle shift is the distance the closing
    // point really moved, not the vector passed in. From (10, 5) to (13, 5), both handles move by
    // (3, 0).
    const CDPoint before = last->GetEndPoint();
    last->X.ForceRecalc();
    last->Y.ForceRecalc();
    if (last->GetRowType() != RowType::SplineKnot)
        return;
    // The knot's handles keep their places relative to its end point.
    const CDPoint after = last->GetEndPoint();
    const CDPoint delta{after.x - before.x, after.y - before.y};
    // Parts 1 and 2 are the two handles; part 0 would move the already updated point a second
    // time.
    last->OffsetPart(delta, 1);
    last->OffsetPart(delta, 2);
}

void CStartRow::RecalcPoints()
{
    RecalcPointsInOrder(nullptr);
}

void CStartRow::RecalcPointsInOrder(const PageMapping* mapping)
{
    SetSinglePoint(ToPage(GetEndPoint(), mapping));
}

void CStartRow::EmitPolyline(std::vector<POINT>& points, POINT& last, CDPoint origin, CDPoint scale)
{
    if (m_Points.empty())
        return;
    const CDPoint& point = m_Points.front();
    // Shifts by the origin first, then scales: x = 30 with origin 10 and scale 2 gives 40, before
    // the limit is applied.
    const POINT device{std::clamp(TruncateToInt((point.x - origin.x) * scale.x), -kRowDeviceLimit,
                                  kRowDeviceLimit),
                       std::clamp(TruncateToInt((point.y - origin.y) * scale.y), -kRowDeviceLimit,
                                  kRowDeviceLimit)};
    points.push_back(device);
    last = device;
}

std::unique_ptr<CGeometryRow> CStartRow::Clone(CFigure* figure) const
{
    try {
        auto copy = std::make_unique<CStartRow>();
        copy->CopyFrom(*this, figure);
        return copy;
    } catch (const std::bad_alloc&) {
        // Running out of memory yields null instead of an exception, so callers must check the
        // result.
        return nullptr;
    }
}

// Unlike OffsetPart, this does not bring a closed section's last row along.
void CStartRow::ShiftPoint(CDPoint vector)
{
    X.SetDouble(X.GetValue() + vector.x);
    Y.SetDouble(Y.GetValue() + vector.y);
}
