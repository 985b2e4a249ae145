// The bodies of the path-row operations for circular arcs (ArcTo), and those that circular and
// elliptical arcs share: the polyline drawing, the hit test, the nearest point and the handle
// boxes. Angles are measured with atan2 in the figure's local frame, where y grows downward, so
// a positive sweep turns clockwise on the screen.

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "geometry/curve_math.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>

namespace {

// Ends nearer than this (squared distance) make a row of no length.
constexpr double kCoincidentEnds = 0.001;
// More points than a few turns need are never cached, whatever a damaged sweep says.
constexpr double kMaxCachedPoints = 4000;

// A NaN coordinate leaves its bound as it was, because std::min and std::max return their first
// argument when the comparison fails. Keep the running bound first in each call.
void Widen(CDPoint point, CDPoint& min, CDPoint& max)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y)};
}

POINT ClampedDevice(POINT point)
{
    return {std::clamp<LONG>(point.x, -kRowDeviceLimit, kRowDeviceLimit),
            std::clamp<LONG>(point.y, -kRowDeviceLimit, kRowDeviceLimit)};
}

CDPoint Middle(CDPoint a, CDPoint b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

} // namespace

// ---- Cell writes shared by the arc and ellipse fits

void CPathRow::PutPlain(CDoubleCell& cell, double value)
{
    // A value that is not finite is dropped and the cell keeps what it held, so a fit that divides
    // by zero cannot spoil the row's cells.
    if (!std::isfinite(value))
        return;
    // An unguarded formula is removed before the number is written. A guarded one is not cleared
    // here.
    if (m_Figure && cell.IsFormula() && !cell.IsGuarded())
        m_Figure->ClearCellFormula(&cell, TRUE);
    cell.SetDouble(value);
}

void CPathRow::PutProportional(CDPoint local)
{
    // Both coordinates must be finite or neither is written, so the control point never ends up
    // half old and half new.
    if (!std::isfinite(local.x) || !std::isfinite(local.y))
        return;
    A.SetDouble(local.x);
    B.SetDouble(local.y);
    if (!m_Figure)
        return;
    // The values go in first, then A is tied to Width and B to Height. Without a figure there is
    // no size to tie them to, and only the values are written.
    m_Figure->MakeCellProportional(&A, &m_Figure->Width);
    m_Figure->MakeCellProportional(&B, &m_Figure->Height);
}

// Turns a local point into fractions of the figure's size: (30, 20) in a figure 120 wide and 40
// high becomes (0.25, 0.5). Each axis is handled alone, so a zero width leaves target.x untouched
// while target.y is still stored. EllipseAspectAngle multiplies such fractions by the size again.
void CPathRow::StoreRelative(CDPoint& target, CDPoint local) const
{
    if (!m_Figure)
        return;
    const double width = m_Figure->Width.GetValue();
    const double height = m_Figure->Height.GetValue();
    if (width != 0.0 && std::isfinite(local.x / width))
        target.x = local.x / width;
    if (height != 0.0 && std::isfinite(local.y / height))
        target.y = local.y / height;
}

const CGeometryRow* CPathRow::CurrentRow() const
{
    // The cast gives null both for a null figure and for a figure of another class, so callers
    // only have to compare the result.
    const auto* figure = dynamic_cast<const CGeometryFigure*>(m_Figure);
    return figure ? figure->GetCurRow() : nullptr;
}

void CPathRow::SetFigureDragIndex(int part)
{
    if (auto* figure = dynamic_cast<CGeometryFigure*>(m_Figure))
        figure->SetDragIndex(part);
}

// The angle is absolute, so callers add the start angle to an offset themselves. With the centre
// at (10, 10) and a radius of 5, an angle of kPi / 2 gives (10, 15), which is below the centre.
CDPoint CPathRow::ArcPointAt(double angle) const
{
    const CosineSine at = CurveCosSin(angle);
    return {Arc().center.x + Arc().radius * at.cosine, Arc().center.y + Arc().radius * at.sine};
}

// ---- Shared by ArcTo and EllipseTo

void CPathRow::ArcDrawRow(CDPoint from, int fromCut, CDPoint to, int toCut)
{
    CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    if (!context || m_Points.empty())
        return;
    CGdiSurface* surface = context->GetSurface();
    if (!surface)
        return;
    const int count = static_cast<int>(m_Points.size());
    int first = 0;
    // A cut of -1 means the row is not cut at that end. Without a start cut there is no MoveToXY,
    // and the line goes on from wherever the surface's position already is, so rows must be drawn
    // in order.
    if (fromCut != -1) {
        const POINT start = ToDevice(from);
        surface->MoveToXY(start.x, start.y);
        first = std::max(fromCut + 1, 0);
    }
    // m is one past the last cached point to draw. With an end cut the points from toCut onward
    // are left out and the line finishes at "to" instead.
    const int m = toCut != -1 ? std::clamp(toCut, 0, count) : count;
    if (m > 1) {
        // About four segments per pixel of radius: a tiny radius would overflow the step, so it
        // stays between 1 and the point count.
        const double quotient = m / (4 * context->DocToDeviceX(Arc().radius));
        // With 60 points and a radius of 5 pixels the quotient is 60 / 20 = 3, so every third
        // point is drawn. With a radius of 100 pixels it is 0.15 and the step stays 1.
        int step = 1;
        if (quotient >= m)
            step = m;
        else if (quotient >= 1)
            step = static_cast<int>(quotient);
        // The loop stops short of point m - 1, which is drawn separately below, so the curve
        // reaches its last point whatever the step is.
        for (int i = first; i < m - 1; i += step) {
            const POINT p = ToDevice(m_Points[static_cast<std::size_t>(i)]);
            surface->LineToXY(p.x, p.y);
        }
    }
    if (m > 0) {
        const POINT last = ToDevice(m_Points[static_cast<std::size_t>(m - 1)]);
        surface->LineToXY(last.x, last.y);
    }
    if (toCut != -1) {
        const POINT end = ToDevice(to);
        surface->LineToXY(end.x, end.y);
    }
}

BOOL CPathRow::ArcHitTestRow(std::vector<POINT>* points, CDPoint pagePoint)
{
    // There are two uses. Given a vector, the row only appends its device points, held within
    // kRowDeviceLimit, and returns FALSE without testing anything. Without one it decides whether
    // the row is hit.
    if (points) {
        for (const CDPoint& point : m_Points)
            points->push_back(ClampedDevice(ToDevice(point)));
        return FALSE;
    }
    if (!m_Figure || m_Points.empty())
        return FALSE;
    const CGeometryRow* previous = GetPreviousRow();
    // The cache does not contain the row's start, so the first segment begins at the previous
    // row's last point. With no previous row it shrinks to the first cached point.
    CDPoint start = previous ? previous->GetLastPoint() : m_Points.front();
    CDrawContext* context = m_Figure->GetContext();
    // Without a limit rectangle the test is the distance from pagePoint to each segment. With one,
    // pagePoint is ignored and the row is hit as soon as a part of it touches the rectangle.
    if (!context || context->GetLimitRect().IsEmpty()) {
        for (const CDPoint& point : m_Points) {
            if (m_Figure->IsNearSegment(pagePoint, start, point))
                return TRUE;
            start = point;
        }
        return FALSE;
    }
    CDRect limit = context->GetLimitRect();
    limit.NormalizeRect();
    for (const CDPoint& point : m_Points) {
        // The crossing test is needed for a long segment that passes through the rectangle with
        // both ends outside it.
        if (limit.PtInRect(start) || limit.PtInRect(point) ||
            SegmentCrossesRect(start, point, limit))
            return TRUE;
        start = point;
    }
    return FALSE;
}

// Walks the cached polyline and keeps the closest foot on a segment. The result is TRUE even for
// an empty cache, where out is simply pagePoint, so a caller cannot use the return value to detect
// an empty row.
BOOL CPathRow::ArcGetNearestPoint(CDPoint pagePoint, CDPoint& out)
{
    out = pagePoint;
    if (m_Points.empty())
        return TRUE;
    const CGeometryRow* previous = GetPreviousRow();
    CDPoint start = previous ? previous->GetLastPoint() : m_Points.front();
    double best = -1;
    for (const CDPoint& point : m_Points) {
        const CDPoint foot = NearestPointOnSegment(start, point, pagePoint);
        const double distance = SquaredDistance(foot, pagePoint);
        // A negative best means that no segment has been measured yet. On a tie the earlier
        // segment wins.
        if (best < 0 || distance < best) {
            best = distance;
            out = foot;
        }
        start = point;
    }
    return TRUE;
}

void CPathRow::UnionHandleRects(CDRect& rect, int tool)
{
    if (tool != FigureToolCode::Sector && tool != FigureToolCode::Arc)
        return;
    // The handles lie on either side of the control point along the axis angle D. If the control
    // point is 10 from the chord's middle and C is 5, each is 10 * sqrt(4) = 20 away. With C at 1
    // both fall on the control point. GetAxisHandle and EllipseDrawRow use the same length, so the
    // three must change together.
    const CDPoint m = GetControlPoint();
    const double half =
        PointDistance(m, GetChordMiddle()) * std::sqrt(std::fabs(std::fabs(C().GetValue()) - 1));
    const double angle = D().GetValue();
    if (!std::isfinite(half) || !std::isfinite(angle))
        return;
    const CDPoint handle = ToPage({m.x + half * std::cos(angle), m.y + half * std::sin(angle)});
    const CDPoint control = ToPage(m);
    // The opposite handle is found by mirroring the first through the control point in page
    // coordinates.
    UniteHandleBox(rect, {2 * control.x - handle.x, 2 * control.y - handle.y});
    UniteHandleBox(rect, handle);
}

// ---- ArcTo

void CPathRow::ArcRecalcPoints(const PageMapping* mapping)
{
    // The cache is emptied before the radius is checked. A negative radius, which
    // FitArcToMovedEnds sets for ends that coincide, therefore leaves no points, and the row is
    // neither drawn nor hit.
    m_Points.clear();
    if (Arc().radius < 0)
        return;
    const CDPoint end = GetEndPoint();
    const bool finite = std::isfinite(Arc().radius) && std::isfinite(Arc().sweep) &&
                        std::isfinite(Arc().startAngle) && std::isfinite(Arc().center.x) &&
                        std::isfinite(Arc().center.y);
    // A row without a usable circle caches only its end, which together with the previous row's
    // last point makes a straight line.
    if (Arc().sweep == 0 || Arc().radius <= 0 || Arc().radius2 == -1 || !finite) {
        m_Points.push_back(ToPage(end, mapping));
        return;
    }
    // This is 60 points per half turn, or one for every 3 degrees: a sweep of 2 radians gives 38.
    // The cap is applied while the count is still a double, since casting a huge value to int
    // would be undefined.
    const double steps = std::min(std::floor(std::fabs(Arc().sweep) * 60 / kPi), kMaxCachedPoints);
    const int n = std::max(static_cast<int>(steps), 10);
    m_Points.reserve(static_cast<std::size_t>(n));
    // The start point is left out because the previous row supplies it. The end is taken from the
    // cells rather than from the circle, so rounding opens no gap before the next row.
    for (int i = 1; i < n; ++i)
        m_Points.push_back(ToPage(ArcPointAt(Arc().startAngle + i * Arc().sweep / n), mapping));
    m_Points.push_back(ToPage(end, mapping));
}

BOOL CPathRow::ArcHitControlPoint(CDPoint local, HandleHit& hit, double h, BOOL /*take*/)
{
    return LineHitControlPoint(local, hit, h);
}

void CPathRow::ArcExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                               BOOL exact)
{
    if (Arc().radius < 0)
        return;
    // The quick form trusts the cached points, so they must be up to date. The exact form ignores
    // the cache and sends fresh curve points through the given transform.
    if (!exact || !m_Figure) {
        for (const CDPoint& point : m_Points)
            Widen(point, min, max);
        return;
    }
    if (Arc().sweep == 0 || Arc().radius2 == -1) {
        Widen(m_Figure->LocalToParent(transform, GetStartPoint()), min, max);
        Widen(m_Figure->LocalToParent(transform, GetEndPoint()), min, max);
        return;
    }
    if (!std::isfinite(Arc().sweep))
        return;
    // One point per degree, the last at the end of the sweep.
    const int n = static_cast<int>(std::min(std::fabs(Arc().sweep) * 180 / kPi, kMaxCachedPoints));
    // A sweep below one degree makes n zero. The loop then does not run, nothing is divided by n,
    // and the end point below is still counted.
    for (int i = 0; i < n; ++i)
        Widen(
            m_Figure->LocalToParent(transform, ArcPointAt(Arc().startAngle + i * Arc().sweep / n)),
            min, max);
    Widen(m_Figure->LocalToParent(transform, ArcPointAt(Arc().startAngle + Arc().sweep)), min, max);
}

// Finds the centre where the perpendicular bisectors of p0-k and k-p1 meet. For (0, 0), (1, -1)
// and (2, 0), det is 2 and t is -0.5, which gives the centre (1, 0) and radius 1. The sign of det
// tells which way round the three points run. On failure nothing in the arc has been changed, and
// the caller must make the row straight.
bool CPathRow::FitCircle(CDPoint p0, CDPoint k, CDPoint p1)
{
    if (!DefinesCircle(p0, k, p1))
        return false;
    const CDPoint e = Middle(p0, k);
    const CDPoint f = Middle(k, p1);
    const CDPoint u{k.y - p0.y, p0.x - k.x};
    const CDPoint w{p1.y - k.y, k.x - p1.x};
    const double det = u.x * w.y - u.y * w.x;
    Arc().center = {};
    if (det != 0) {
        const double t = ((f.x - e.x) * w.y - (f.y - e.y) * w.x) / det;
        Arc().center = {e.x + t * u.x, e.y + t * u.y};
    }
    Arc().radius = PointDistance(p0, Arc().center);
    Arc().startAngle = PointAngle(p0, Arc().center);
    // The sweep is the difference of the two measured angles, taken before the start angle is
    // moved up into the range from 0.
    Arc().sweep = PointAngle(p1, Arc().center) - Arc().startAngle;
    if (Arc().startAngle < 0)
        Arc().startAngle += kTwoPi;
    Arc().sweep = DirectSweep(Arc().sweep, det > 0);
    return true;
}

// The successful arc fits all end here. A sweep that is only rounding noise becomes exactly 0,
// since other code compares it with 0. A radius2 of 0 marks a real circle, while -1 marks a
// straight row. The centre must be final by now, as its relative copy is made here.
void CPathRow::FinishArcFit()
{
    if (std::fabs(Arc().sweep) < 1e-6)
        Arc().sweep = 0;
    StoreRelative(Arc().relCenter, Arc().center);
    Arc().radius2 = 0;
}

void CPathRow::ArcUpdateAuxCells()
{
    // The track mode selects what is held fixed during the fit. Without a figure, and in the other
    // modes, the circle is rebuilt from the control point.
    switch (m_Figure ? m_Figure->GetTrackMode() : -1) {
    case 8: FitArcWhileDrawn(); return;
    case 5: FitArcToMovedEnds(); return;
    case 16: FitArcToMovedRows(); return;
    default: FitArcThroughControl(); return;
    }
}

// Here C and D hold a second point that the circle has to pass through, not an aspect and an
// angle. The control point is then placed halfway along the sweep.
void CPathRow::FitArcWhileDrawn()
{
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    // FitArcToMovedEnds recognises exactly this state, with sweep 0, radius2 -1 and the control
    // point on the chord's middle, so the three must stay in step.
    const auto straighten = [&] {
        Arc().sweep = 0;
        Arc().radius2 = -1;
        const CDPoint middle = Middle(p0, p1);
        PutPlain(A, middle.x);
        PutPlain(B, middle.y);
    };
    if (SquaredDistance(p0, p1) <= kCoincidentEnds) {
        straighten();
        return;
    }
    const CGeometryRow* current = CurrentRow();
    CDPoint q{C().GetValue(), D().GetValue()};
    // A second point lying exactly on an end is moved to the opposite end. Which end is tested
    // depends on whether this row or the section's first row is the current one.
    if (current == this && q == p0) {
        PutPlain(C(), p1.x);
        PutPlain(D(), p1.y);
    } else if (current && m_Section && current == m_Section->GetRow(0) && q == p1) {
        PutPlain(C(), p0.x);
        PutPlain(D(), p0.y);
    }
    // The cells are read again because either branch above may have rewritten them.
    q = {C().GetValue(), D().GetValue()};
    if (!FitCircle(p0, q, p1)) {
        straighten();
        return;
    }
    Arc().ctrlAngle = Arc().sweep / 2;
    PutProportional(ArcPointAt(Arc().startAngle + Arc().ctrlAngle));
    const double a = PointAngle(q, Arc().center);
    // auxPoint is used here as an angle, not as a point: x is the offset of the second point from
    // the start, or back from the end when another row is current. The 1 in y marks it as set, and
    // FitArcToMovedEnds relies on that.
    Arc().auxPoint = {current == this ? a - Arc().startAngle : (Arc().startAngle + Arc().sweep) - a,
                      1.0};
    FinishArcFit();
}

// Keeps the sweep and rebuilds the circle over the new chord. A chord of 10 with a sweep of kPi /
// 2 gives a radius of 5 / sin(kPi / 4), about 7.07.
void CPathRow::FitArcToMovedEnds()
{
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    const CDPoint middle = Middle(p0, p1);
    if (Arc().sweep == 0 && A.GetValue() == middle.x && B.GetValue() == middle.y &&
        Arc().radius2 == -1) {
        // A row left straight by an earlier fit has no sweep to keep, so it starts again with a
        // quarter turn.
        Arc().sweep = kPi / 2;
        Arc().ctrlAngle = Arc().sweep / 2;
    }
    const double a = Arc().ctrlAngle;
    if (SquaredDistance(p0, p1) <= kCoincidentEnds) {
        Arc().radius = -1;
        Arc().radius2 = -1;
        PutPlain(A, middle.x);
        PutPlain(B, middle.y);
        return;
    }
    // A straight row whose control point is off the chord's middle has no circle to rebuild:
    // it stays straight, its control point on the middle.
    const double radius = (PointDistance(p0, p1) / 2) / std::sin(std::fabs(Arc().sweep) / 2);
    if (Arc().sweep == 0 || !std::isfinite(radius)) {
        Arc().sweep = 0;
        Arc().radius2 = -1;
        PutPlain(A, middle.x);
        PutPlain(B, middle.y);
        return;
    }
    Arc().radius = radius;
    // phi is the direction from the centre to the end where a clockwise arc begins: p0 for a
    // positive sweep, p1 for a negative one. For p0 (0, 0), p1 (10, 0) and a sweep of kPi / 2, phi
    // is -3/4 kPi and the centre is (5, 5).
    if (Arc().sweep > 0) {
        const double theta = std::atan2(p1.y - p0.y, p1.x - p0.x);
        const double phi = theta - kPi / 2 - std::fabs(Arc().sweep) / 2;
        Arc().center = {p0.x - radius * std::cos(phi), p0.y - radius * std::sin(phi)};
    } else {
        const double theta = std::atan2(p0.y - p1.y, p0.x - p1.x);
        const double phi = theta - kPi / 2 - std::fabs(Arc().sweep) / 2;
        Arc().center = {p1.x - radius * std::cos(phi), p1.y - radius * std::sin(phi)};
    }
    Arc().startAngle = PointAngle(p0, Arc().center);
    if (Arc().startAngle < 0)
        Arc().startAngle += kTwoPi;
    PutProportional(ArcPointAt(Arc().startAngle + a));
    // With no offset stored by FitArcWhileDrawn, the second point goes a sixteenth of the control
    // angle along the arc.
    if (Arc().auxPoint.y == 0)
        Arc().auxPoint.x = a / 16;
    const double o = Arc().auxPoint.x;
    const CDPoint second = CurrentRow() == this ? ArcPointAt(Arc().startAngle + o)
                                                : ArcPointAt(Arc().startAngle + Arc().sweep - o);
    PutPlain(C(), second.x);
    PutPlain(D(), second.y);
    FinishArcFit();
}

// Takes the centre and radius as they stand and only measures the angles of the two ends again.
void CPathRow::FitArcToMovedRows()
{
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    Arc().startAngle = PointAngle(p0, Arc().center);
    Arc().sweep = PointAngle(p1, Arc().center) - Arc().startAngle;
    if (Arc().startAngle < 0)
        Arc().startAngle += kTwoPi;
    // The sign of the old control angle chooses the direction, so it must be read before the next
    // statement replaces it.
    Arc().sweep = DirectSweep(Arc().sweep, Arc().ctrlAngle > 0);
    Arc().ctrlAngle = Arc().sweep / 2;
    PutProportional(ArcPointAt(Arc().startAngle + Arc().ctrlAngle));
    // auxPoint is a relative point on the arc here, unlike the angular offset that
    // FitArcWhileDrawn keeps in it. EllipseAspectAngle reads it as the fourth point of the curve.
    StoreRelative(Arc().auxPoint, ArcPointAt(Arc().startAngle + Arc().ctrlAngle / 2));
    FinishArcFit();
}

void CPathRow::FitArcThroughControl()
{
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    const CDPoint m = GetControlPoint();
    // Radius and sweep are cleared first, so when no circle fits the row is left straight, with no
    // values from the previous fit.
    Arc().radius = 0;
    Arc().sweep = 0;
    if (SquaredDistance(p0, p1) <= kCoincidentEnds || !FitCircle(p0, m, p1)) {
        Arc().radius2 = -1;
        return;
    }
    Arc().ctrlAngle = PointAngle(m, Arc().center) - Arc().startAngle;
    StoreRelative(Arc().auxPoint, ArcPointAt(Arc().startAngle + Arc().ctrlAngle / 2));
    FinishArcFit();
}
