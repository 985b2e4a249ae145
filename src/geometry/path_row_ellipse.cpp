// The bodies of the path-row operations for elliptical arcs (EllipseTo): the cached points, the
// axis line and handles, the bounds, and the fits that rebuild the ellipse from the cells after
// every change; the aspect and angle solver behind the ellipse formulas, and the change of kind
// between ArcTo and EllipseTo after a resize.
//
// The ellipse of a row: the curve's centre, semi-axis a (radius) along the axis angle D and b
// (radius2) across it; the point of parameter t is the centre plus (a cos t, b sin t) turned
// by D. The fits work in the ellipse frame, the local frame turned by -D about the origin,
// where the ellipse is axis-parallel.

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/figure_records.h"
#include "geometry/curve_math.h"
#include "geometry/path_row.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// The limit is applied to counts while they are doubles, before they are cast to int.
constexpr double kMaxCachedPoints = 4000;
constexpr double kAxisLineCap = 6400.0; // device units
constexpr int kDragEllipse = 6;         // the drag action of the ellipse tool

void Widen(CDPoint point, CDPoint& min, CDPoint& max)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y)};
}

CDPoint Middle(CDPoint a, CDPoint b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

bool IsFinite(CDPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// A cell holding a formula that the user wrote rather than the generated ellipse formula.
bool HoldsOwnFormula(const CCell& cell)
{
    return cell.IsFormula() && !cell.IsEllipseFormula();
}

// The turn of the ellipse frame: the cosine and sine of the axis angle.
struct Frame {
    double c = 1.0;
    double s = 0.0;

    // The angle is read once. A frame built before D changes keeps turning by the old angle, which
    // KeepEllipseOnChord uses to compare the old chord with the new one.
    explicit Frame(double angle) : c(std::cos(angle)), s(std::sin(angle)) {}
    CDPoint In(CDPoint p) const { return ToEllipseFrame(p, c, s); }
    CDPoint Out(CDPoint p) const { return FromEllipseFrame(p, c, s); }
};

// The frame point of parameter t on the axis-parallel ellipse about a frame centre.
CDPoint FramePoint(CDPoint centre, double a, double b, double t)
{
    // t is the ellipse parameter, not the angle seen from the centre. With a = 20, b = 10 and t =
    // kPi / 4 the offset is about (14.1, 7.1), which is seen at roughly 27 degrees.
    const CosineSine at = CurveCosSin(t);
    return {centre.x + a * at.cosine, centre.y + b * at.sine};
}

void PutValue(CDoubleCell& cell, double value)
{
    // Unlike PutPlain this does not clear a formula first. A value that is not finite leaves the
    // cell as it was.
    if (std::isfinite(value))
        cell.SetDouble(value);
}

// A relative coordinate of magnitude at most 1e-7 is taken as 0.
CDPoint DropTiny(CDPoint p)
{
    return {std::fabs(p.x) <= 1e-7 ? 0.0 : p.x, std::fabs(p.y) <= 1e-7 ? 0.0 : p.y};
}

double SweepTail(double sweep)
{
    // Noise around zero becomes exactly 0, because the drawing, caching and fitting code tests the
    // sweep with == 0.
    return std::fabs(sweep) < 1e-6 ? 0.0 : sweep;
}

} // namespace

// ---- Points, drawing, handles and bounds

CDPoint CPathRow::EllipsePointAt(double parameter) const
{
    // The stored centre is in local coordinates and has to be turned into the frame before the
    // axis offsets are added. The frame is rebuilt on each call, so EllipseRecalcPoints does the
    // same work with a single frame.
    const Frame frame(D().GetValue());
    return frame.Out(FramePoint(frame.In(Arc().center), Arc().radius, Arc().radius2, parameter));
}

CDPoint CPathRow::GetAxisHandle(int part) const
{
    const CDPoint m = GetControlPoint();
    const double half =
        PointDistance(m, GetChordMiddle()) * std::sqrt(std::fabs(std::fabs(C().GetValue()) - 1));
    const double angle = D().GetValue();
    // When C or D gives no usable length or direction, the handle falls back to the control point.
    if (!std::isfinite(half) || !std::isfinite(angle))
        return m;
    // Part 2 lies in the direction of the axis angle, and any other part on the opposite side.
    const double sign = part == 2 ? 1.0 : -1.0;
    return {m.x + sign * half * std::cos(angle), m.y + sign * half * std::sin(angle)};
}

void CPathRow::EllipseRecalcPoints(const PageMapping* mapping)
{
    m_Points.clear();
    const CDPoint p0 = GetStartPoint();
    const CDPoint end = GetEndPoint();
    const double d = D().GetValue();
    const bool finite = std::isfinite(Arc().radius) && std::isfinite(Arc().radius2) &&
                        std::isfinite(Arc().sweep) && std::isfinite(Arc().startAngle) &&
                        IsFinite(Arc().center) && std::isfinite(d);
    // Degenerate rows cache just their end and so become a straight line. Unlike the circular arc,
    // this method leaves at least one point in the cache on every path.
    if (Arc().radius <= 0 || Arc().radius2 <= 0 || Arc().sweep == 0 || !finite ||
        (std::fabs(p0.x - end.x) <= 1e-5 && std::fabs(p0.y - end.y) <= 1e-5)) {
        m_Points.push_back(ToPage(end, mapping));
        return;
    }
    // This is 90 points per half turn, or one for every 2 degrees: a sweep of 2 radians gives 57.
    // Short arcs still get 10.
    const double steps = std::min(std::fabs(Arc().sweep) * 90 / kPi, kMaxCachedPoints);
    const int n = std::max(static_cast<int>(steps), 10);
    const double a = Arc().radius;
    const double b = Arc().radius2;
    const CDPoint c = Arc().center;
    const double start = Arc().startAngle;
    const double sweep = Arc().sweep;
    // The vector gets its final size before the pointer is taken. Growing it later would leave
    // that pointer dangling.
    m_Points.resize(static_cast<std::size_t>(n));
    CDPoint* out = m_Points.data();
    // The form of the points is chosen once for the row; each loop writes the points in place.
    // The last point is computed from the curve, not taken from X and Y.
    const auto place = [&](auto local) {
        for (int i = 1; i <= n; ++i) {
            // The last parameter is start + sweep itself, free of the rounding in n * sweep / n.
            const double t = i < n ? start + i * sweep / n : start + sweep;
            const CosineSine at = CurveCosSin(t);
            const CDPoint point = local(at.cosine, at.sine);
            out[i - 1] = mapping ? mapping->Map(point) : ToPage(point);
        }
    };
    // With the axis level no turning is needed, and the centre can be used in local coordinates
    // directly.
    if (std::fabs(d) <= 1e-5) {
        place([&](double cosine, double sine) {
            return CDPoint{c.x + a * cosine, c.y + b * sine};
        });
    } else if (std::fabs(d - kPi / 2) <= 1e-5) {
        // A quarter turn takes (x, y) to (-y, x), so the offset (a cos t, b sin t) becomes (-b sin
        // t, a cos t).
        place([&](double cosine, double sine) {
            return CDPoint{c.x - b * sine, c.y + a * cosine};
        });
    } else {
        const Frame frame(d);
        const CDPoint centre = frame.In(c);
        place([&](double cosine, double sine) {
            return frame.Out(CDPoint{centre.x + a * cosine, centre.y + b * sine});
        });
    }
}

void CPathRow::EllipseDrawRow(CDPoint from, int fromCut, CDPoint to, int toCut)
{
    // Both semi-axes at 0 is the mark SolveEllipse leaves for coinciding ends or a zero aspect,
    // and such a row is not drawn. Its other straight rows have radius2 at 1, so they get past
    // this test and appear as a line.
    if (m_Points.empty() || (Arc().radius == 0 && Arc().radius2 == 0))
        return;
    ArcDrawRow(from, fromCut, to, toCut);
    CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    if (!context || !context->GetSurface() || m_Figure->GetTrackMode() != 11 || Arc().sweep == 0 ||
        !IsControlTool())
        return;
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    if (std::fabs(p0.x - p1.x) <= 1e-5 && std::fabs(p0.y - p1.y) <= 1e-5)
        return;
    // The axis through the control point, shown while the control point is dragged.
    const CDPoint m = GetControlPoint();
    // The limit is converted along both axes and the smaller result is used, so a very flat
    // ellipse does not produce an endless axis line.
    const double cap =
        std::min(context->DeviceToDocX(kAxisLineCap), context->DeviceToDocY(kAxisLineCap));
    const double length =
        PointDistance(m, GetChordMiddle()) * std::sqrt(std::fabs(std::fabs(C().GetValue()) - 1));
    const double half = std::min(cap, length);
    const double angle = D().GetValue();
    if (!std::isfinite(half) || !std::isfinite(angle))
        return;
    CGdiSurface* surface = context->GetSurface();
    CPen pen(PS_SOLID, 1, RGB(150, 150, 150));
    CPen* previous = surface->SelectPen(&pen);
    const POINT from2 =
        m_Figure->LocalToDevice({m.x + half * std::cos(angle), m.y + half * std::sin(angle)});
    const POINT to3 = m_Figure->LocalToDevice(
        {m.x + -1.0 * half * std::cos(angle), m.y + -1.0 * half * std::sin(angle)});
    surface->MoveToXY(from2.x, from2.y);
    surface->LineToXY(to3.x, to3.y);
    // The earlier pen must be selected again before the local pen goes out of scope, as a GDI pen
    // may not be destroyed while it is selected.
    surface->SelectPen(previous);
    // The axis line has moved the surface's position, and the next row may draw on from it without
    // a MoveToXY of its own.
    MoveSurfaceToPoint();
}

// The boxes are tested in order and the first hit wins, so where a handle overlaps the control
// point the handle is taken. h is half the side of a box. Only with take set does the figure's
// drag index change, so a mere hover leaves it alone.
BOOL CPathRow::EllipseHitControlPoint(CDPoint local, HandleHit& hit, double h, BOOL take)
{
    const CDPoint m = GetControlPoint();
    const CDPoint handle2 = GetAxisHandle(2);
    const CDPoint handle3 = GetAxisHandle(3);
    // With no axis length and no sweep the handles are the control point itself.
    const bool onControl = handle2 == m && Arc().sweep == 0;
    const std::array<std::pair<CDPoint, int>, 3> tests{{
        {handle2, onControl ? 1 : 2},
        {handle3, onControl ? 1 : 3},
        {m, 1},
    }};
    for (const auto& [point, part] : tests) {
        if (!IsPointInBox(point.x - h, point.y - h, point.x + h, point.y + h, local.x, local.y))
            continue;
        hit.kind = RowHandleKind::ControlPoint;
        hit.index = part;
        hit.point = ToPage(point);
        if (take)
            SetFigureDragIndex(part);
        return TRUE;
    }
    return FALSE;
}

void CPathRow::EllipseExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                   BOOL exact)
{
    if (!exact || !m_Figure) {
        for (const CDPoint& point : m_Points)
            Widen(point, min, max);
        return;
    }
    const CDPoint p0 = GetStartPoint();
    // Both ends are counted before any early return, so a flat or degenerate row still contributes
    // its chord to the bounds.
    Widen(m_Figure->LocalToParent(transform, p0), min, max);
    Widen(m_Figure->LocalToParent(transform, GetEndPoint()), min, max);
    if (Arc().radius == 0 || Arc().radius2 == 0 || (X.GetValue() == p0.x && Y.GetValue() == p0.y) ||
        !std::isfinite(Arc().sweep))
        return;
    // One point per degree from the start. The end is already counted, and for a sweep below one
    // degree n is 0 and the loop is skipped.
    const int n = static_cast<int>(std::min(std::fabs(Arc().sweep) * 180 / kPi, kMaxCachedPoints));
    for (int i = 0; i < n; ++i)
        Widen(m_Figure->LocalToParent(transform,
                                      EllipsePointAt(Arc().startAngle + i * Arc().sweep / n)),
              min, max);
}

// ---- Fitting

void CPathRow::EllipseUpdateAuxCells()
{
    // The ellipse tool's drag action comes before any track mode. In modes 5 and 8 the sign of C
    // then decides: zero or negative means the quarter is still being chosen, positive means the
    // shape is settled and only follows its chord. A NaN in C fails both comparisons and reaches
    // SolveEllipse, which treats it as 0.
    const CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    if (context && context->GetDragAction() == kDragEllipse) {
        HalfEllipse();
        return;
    }
    const int mode = m_Figure ? m_Figure->GetTrackMode() : -1;
    if ((mode == 5 || mode == 8) && C().GetValue() <= 0) {
        QuarterEllipse(mode);
        return;
    }
    if ((mode == 5 || mode == 8) && C().GetValue() > 0) {
        KeepEllipseOnChord();
        return;
    }
    if (mode == 16) {
        MoveEllipseRows();
        return;
    }
    SolveEllipse();
}

// X and Y hold the dragged point on entry and the real end of the row on return. From a start at
// (0, 0), a drag to (30, 20) gives the end (60, 0), the centre (30, 0), semi-axes 30 and 20 and an
// aspect of 1.5.
void CPathRow::HalfEllipse()
{
    const CDPoint p0 = GetStartPoint();
    // The dragged point is copied here because X and Y are overwritten next, and the rest of the
    // fit still needs it.
    const CDPoint p = GetEndPoint();
    // The end mirrors the start across the upright through the dragged point.
    PutValue(X, 2 * p.x - p0.x);
    PutValue(Y, p0.y);
    double a = std::fabs(p0.x - p.x);
    double b = std::fabs(p0.y - p.y);
    double d = 0;
    // The longer semi-axis has to be a, which keeps the aspect at 1 or more. Swapping the two
    // means turning the axis by a quarter.
    if (a < b) {
        d = kPi / 2;
        std::swap(a, b);
    }
    PutValue(D(), d);
    Arc().center = {p.x, p0.y};
    Arc().radius = a;
    Arc().radius2 = b;
    if (b == 0) {
        // The pointer level with the start (or on it) gives no ellipse yet: a flat row of
        // finite aspect that caches only its end point.
        Arc().sweep = 0;
        PutValue(C(), 1.0);
        PutProportional(Middle(p0, GetEndPoint()));
        StoreRelative(Arc().relCenter, Arc().center);
        return;
    }
    const double k = a / b;
    PutValue(C(), k);
    Arc().sweep = -kPi;
    const Frame frame(d);
    const CDPoint centre = frame.In(Arc().center);
    // The start parameter is measured in the frame, with the aspect taken into account, so that
    // FramePoint leads back to p0.
    Arc().startAngle = PointAngleK(frame.In(p0), centre, k);
    if (Arc().startAngle < 0)
        Arc().startAngle += kTwoPi;
    Arc().ctrlAngle = Arc().sweep / 2;
    PutProportional(frame.Out(FramePoint(centre, a, b, Arc().startAngle + Arc().ctrlAngle)));
    StoreRelative(Arc().auxPoint,
                  frame.Out(FramePoint(centre, a, b, Arc().startAngle + Arc().ctrlAngle / 2)));
    // Equal semi-axes, as from a drag of 30 across and 30 down, make a circle, and the row changes
    // kind.
    if (a == b)
        m_Kind = RowKind::ArcTo;
    StoreRelative(Arc().relCenter, Arc().center);
}

// Builds a quarter ellipse over the box spanned by the chord. The centre is one of the two box
// corners that are not ends of the row, and the control point goes to the middle of the quarter.
void CPathRow::QuarterEllipse(int trackMode)
{
    CDPoint p0 = GetStartPoint();
    CDPoint p1 = GetEndPoint();
    double a = std::fabs(p1.x - p0.x);
    double b = std::fabs(p1.y - p0.y);
    // The first move that goes anywhere chooses the corner once: a mostly level move takes the
    // other corner.
    if ((a != 0 || b != 0) && Arc().auxPoint.x == 0) {
        // auxPoint holds two flags here, not a point. x records that the corner has been chosen,
        // so later moves cannot flip the curve, and y tells which corner it is. A first move of 8
        // across and 3 down switches y from 0 to 1.
        Arc().auxPoint.x = 1.0;
        if (b <= a)
            Arc().auxPoint.y = Arc().auxPoint.y == 0 ? 1.0 : 0.0;
    }
    if (a <= 1e-6 || b <= 1e-6) {
        const CDPoint middle = Middle(p0, p1);
        PutPlain(A, middle.x);
        PutPlain(B, middle.y);
        // A C of -1 keeps the row on this path in modes 5 and 8, so an ellipse can still form once
        // the ends move apart on both axes.
        PutValue(C(), -1);
        PutValue(D(), 0);
        Arc().sweep = 0;
        if (trackMode == 5)
            m_Kind = RowKind::LineTo;
        return;
    }
    const bool otherCorner = Arc().auxPoint.y != 0;
    CDPoint centre = otherCorner ? CDPoint(p0.x, p1.y) : CDPoint(p1.x, p0.y);
    double d = 0;
    if (a < b) {
        // Both lengths become negative. Their quotient k stays positive, but the guide point moves
        // to the opposite side of the centre, where the quarter lies once the frame is turned. The
        // signs are dropped again after the guide has been used.
        const double oldA = a;
        a = -b;
        b = -oldA;
        d = kPi / 2;
    }
    PutValue(D(), d);
    const Frame frame(d);
    if (d != 0) {
        centre = frame.In(centre);
        p0 = frame.In(p0);
        p1 = frame.In(p1);
    }
    // A guide point on the quarter that runs the right way round.
    double g = 0;
    double s = 0;
    if (!otherCorner) {
        // The slope of the chord decides which way the guide quarter runs. Ends with equal x would
        // divide by zero, so the difference in y stands in for the slope.
        g = p0.x != p1.x ? (p0.y - p1.y) / (p0.x - p1.x) : p1.y - p0.y;
        s = p0.x > p1.x ? 0 : kPi;
    } else {
        g = p1.x != p0.x ? (p1.y - p0.y) / (p1.x - p0.x) : p0.y - p1.y;
        s = p1.x > p0.x ? 0 : kPi;
    }
    const double guideSweep = g > 0 ? -kPi / 2 : kPi / 2;
    const double k = a / b;
    const CDPoint guide = FramePoint(centre, a, b, s + guideSweep / 2);
    s = PointAngleK(p0, centre, k);
    if (s < 0)
        s += kTwoPi;
    double sweep = PointAngleK(p1, centre, k) - s;
    // The sign of det tells which way p0, the guide and p1 run round, and this is all the guide is
    // used for. For p0 (0, 0), p1 (20, 10) and the centre (20, 0), the guide is about (5.9, 7.1),
    // det is negative and the sweep is -kPi / 2.
    const double det = (guide.y - p0.y) * (guide.x - p1.x) - (p0.x - guide.x) * (p1.y - guide.y);
    sweep = DirectSweep(sweep, det > 0);
    if (det > 0 && sweep < 0)
        sweep += kTwoPi;
    a = std::fabs(a);
    b = std::fabs(b);
    Arc().radius = a;
    Arc().radius2 = b;
    Arc().startAngle = s;
    Arc().sweep = sweep;
    Arc().ctrlAngle = sweep / 2;
    const CDPoint control = FramePoint(centre, a, b, s + Arc().ctrlAngle);
    // The sign written here steers the next update. A positive aspect in mode 5 hands the row over
    // to KeepEllipseOnChord, while a negative one in mode 8 brings it back here.
    PutValue(C(), trackMode == 5 ? k : -k);
    Arc().center = frame.Out(centre);
    PutProportional(frame.Out(control));
    StoreRelative(Arc().relCenter, Arc().center);
    Arc().sweep = SweepTail(Arc().sweep);
}

// Keeps the aspect and the sweep, and scales and turns the ellipse so that it spans the new chord.
// Ends that coincide have no direction to follow, so the row is left as it was until they part.
void CPathRow::KeepEllipseOnChord()
{
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    if (std::fabs(p0.x - p1.x) <= 1e-5 && std::fabs(p0.y - p1.y) <= 1e-5)
        return;
    const auto finish = [&](CDPoint control) {
        PutProportional(control);
        StoreRelative(Arc().relCenter, Arc().center);
        Arc().sweep = SweepTail(Arc().sweep);
    };
    if (Arc().sweep == 0) {
        finish(Middle(p0, p1));
        return;
    }
    const double k = std::fabs(C().GetValue());
    double d = D().GetValue();
    if (!HoldsOwnFormula(D())) {
        // The axis turns with the chord.
        const Frame old(d);
        // The old ends are computed about the origin without the centre, since only the direction
        // from one to the other is needed.
        const CDPoint start = old.Out({Arc().radius * std::cos(Arc().startAngle),
                                       Arc().radius2 * std::sin(Arc().startAngle)});
        const CDPoint end = old.Out({Arc().radius * std::cos(Arc().startAngle + Arc().sweep),
                                     Arc().radius2 * std::sin(Arc().startAngle + Arc().sweep)});
        // The axis turns by as much as the chord did: if the chord went from 0 to 30 degrees, the
        // axis gains 30 degrees.
        d = d - PointAngle(end, start) + PointAngle(p1, p0);
        if (!std::isfinite(d))
            return;
        // An axis looks the same after half a turn, so the angle is brought between 0 and kPi. The
        // remainder is taken first to keep the loops below short.
        d = std::fmod(d, kPi);
        while (d < 0)
            d += kPi;
        while (d > kPi)
            d -= kPi;
        D().SetDouble(d);
        if (!D().IsGuarded()) {
            // The angle now belongs to the ellipse: a scaled cell stops following Height, so
            // that a resize before the ellipse formula is written does not turn the arc.
            if (D().IsScaled())
                D().DeleteTokens();
            D().SetKind(CellKind::Formula);
            D().SetKind(CellKind::EllipseFormula);
        }
        // The angle is read back so that the fit goes by what the cell now holds.
        d = D().GetValue();
    }
    const Frame frame(d);
    const CDPoint f0 = frame.In(p0);
    const CDPoint f1 = frame.In(p1);
    // The middle parameter of the arc follows from the chord alone, and half the sweep leads back
    // from it to the start. With k = 1, a sweep of kPi / 2 and a chord from (0, 0) to (10, 0), it
    // is atan2(-10, 0) = -kPi / 2, so s is -3/4 kPi.
    double s = Arc().sweep < 0 ? std::atan2(f1.x - f0.x, (f0.y - f1.y) * k) - Arc().sweep / 2
                           : std::atan2(f0.x - f1.x, (f1.y - f0.y) * k) - Arc().sweep / 2;
    double a = 0;
    double b = 0;
    // The size comes from the horizontal span of the chord in the frame. When that span or its
    // divisor is zero, the vertical span is used instead. For the chord of 10 above, b is 10 /
    // 1.414, about 7.07.
    const double cosines = std::cos(s) - std::cos(s + Arc().sweep);
    if (cosines != 0 && f1.x != f0.x) {
        b = std::fabs(((f1.x - f0.x) / k) / cosines);
        a = k * b;
    } else {
        a = std::fabs(((f1.y - f0.y) * k) / (std::sin(s) - std::sin(s + Arc().sweep)));
        b = a / k;
    }
    // A chord that no ellipse of this shape spans leaves the row as it was.
    if (!std::isfinite(a) || !std::isfinite(b) || b == 0)
        return;
    Arc().radius = a;
    Arc().radius2 = b;
    // The centre is the start minus its offset on the ellipse, so the curve passes exactly through
    // the start.
    const CDPoint centre{f0.x - a * std::cos(s), f0.y - b * std::sin(s)};
    const CDPoint control = frame.Out(FramePoint(centre, a, b, s + Arc().ctrlAngle));
    StoreRelative(Arc().auxPoint, frame.Out(FramePoint(centre, a, b, s + Arc().ctrlAngle / 2)));
    Arc().center = frame.Out(centre);
    // s is brought into range only after the points have been computed, and stored after that.
    if (s < 0)
        s += kTwoPi;
    else if (s > kTwoPi)
        s -= kTwoPi;
    Arc().startAngle = s;
    // This comes last because it makes the relative copy of the centre, which must already be the
    // new one.
    finish(control);
}

// Takes the centre and both semi-axes as they stand and measures the parameters of the two ends
// again. The control point is put back in the middle of the sweep.
void CPathRow::MoveEllipseRows()
{
    const double k = std::fabs(C().GetValue());
    // A negative C left by QuarterEllipse becomes a plain positive aspect.
    PutValue(C(), k);
    const Frame frame(D().GetValue());
    const CDPoint f0 = frame.In(GetStartPoint());
    const CDPoint f1 = frame.In(GetEndPoint());
    const CDPoint centre = frame.In(Arc().center);
    double s = PointAngleK(f0, centre, k);
    if (s < 0)
        s += kTwoPi;
    Arc().startAngle = s;
    Arc().sweep = DirectSweep(PointAngleK(f1, centre, k) - s, Arc().ctrlAngle > 0);
    Arc().ctrlAngle = Arc().sweep / 2;
    PutProportional(
        frame.Out(FramePoint(centre, Arc().radius, Arc().radius2, s + Arc().ctrlAngle)));
    StoreRelative(Arc().auxPoint, frame.Out(FramePoint(centre, Arc().radius, Arc().radius2,
                                                       s + Arc().ctrlAngle / 2)));
    Arc().center = frame.Out(centre);
    StoreRelative(Arc().relCenter, Arc().center);
    Arc().relCenter = DropTiny(Arc().relCenter);
    Arc().sweep = SweepTail(Arc().sweep);
}

// Finds the ellipse through the start, the control point and the end when the aspect C and the
// axis angle D are given. In the frame only the centre is unknown, and the semi-axes and
// parameters follow from it.
void CPathRow::SolveEllipse()
{
    double k = std::fabs(C().GetValue());
    // An unusable aspect becomes 0, which the test for coinciding ends below treats as a row with
    // no ellipse.
    if (!std::isfinite(k))
        k = 0;
    PutValue(C(), k);
    const CDPoint p0 = GetStartPoint();
    const CDPoint p1 = GetEndPoint();
    const CDPoint m = GetControlPoint();
    // The 1.0 in radius2 matters: EllipseDrawRow skips a row whose semi-axes are both 0, and this
    // one still has to show as a line.
    const auto straight = [&] {
        Arc().sweep = 0;
        Arc().radius = 0;
        Arc().radius2 = 1.0;
    };
    if (k == 0 || (std::fabs(p0.x - p1.x) <= 1e-4 && std::fabs(p0.y - p1.y) <= 1e-4)) {
        Arc().sweep = 0;
        Arc().radius = 0;
        Arc().radius2 = 0;
        const CDPoint middle = Middle(p0, p1);
        PutPlain(A, middle.x);
        PutPlain(B, middle.y);
        Arc().center = p1;
        return;
    }
    // The three points lie on a line when they share x, share y, or when the control point is
    // equally far along the chord on both axes. For (0, 0), (5, 10) and (10, 20) both fractions
    // are 0.5, and no ellipse passes through them.
    if ((std::fabs(m.x - p0.x) <= 0.001 && std::fabs(p1.x - p0.x) <= 0.001) ||
        (std::fabs(m.y - p0.y) <= 0.001 && std::fabs(p1.y - p0.y) <= 0.001) ||
        (p1.x != p0.x && p1.y != p0.y &&
         std::fabs((m.x - p0.x) / (p1.x - p0.x) - (m.y - p0.y) / (p1.y - p0.y)) < 1e-6)) {
        straight();
        return;
    }
    const Frame frame(D().GetValue());
    const CDPoint f0 = frame.In(p0);
    const CDPoint fm = frame.In(m);
    const CDPoint f1 = frame.In(p1);
    // The centre of (x - cx)^2 + k^2 (y - cy)^2 = const through the three frame points.
    const double k2 = k * k;
    double cx = 0;
    double cy = 0;
    // Two points with equal x lie symmetrically about the centre's level, so cy is midway between
    // them. The general form below would divide by their zero difference in x.
    if (fm.x == f0.x) {
        cy = (fm.y + f0.y) / 2;
        cx = ((f1.x * f1.x - fm.x * fm.x) + k2 * (Sqr(f1.y - cy) - Sqr(fm.y - cy))) /
             (2 * (f1.x - fm.x));
    } else if (fm.x == f1.x) {
        cy = (fm.y + f1.y) / 2;
        cx = ((f0.x * f0.x - fm.x * fm.x) + k2 * (Sqr(f0.y - cy) - Sqr(fm.y - cy))) /
             (2 * (f0.x - fm.x));
    } else {
        // The first pair of points gives cx = q * cy + p, and putting that into the second pair
        // gives cy. With k = 1 and the points (0, 0), (1, -1) and (2, 0), p and q are both 1, cy
        // is 0 and cx is 1.
        const double p =
            ((fm.x * fm.x - f0.x * f0.x) + k2 * (fm.y * fm.y - f0.y * f0.y)) / (2 * (fm.x - f0.x));
        const double q = 2 * k2 * (f0.y - fm.y) / (2 * (fm.x - f0.x));
        cy = ((f1.x * f1.x - fm.x * fm.x) + k2 * f1.y * f1.y - k2 * fm.y * fm.y -
              2 * p * (f1.x - fm.x)) /
             (2 * q * (f1.x - fm.x) + 2 * k2 * (f1.y - fm.y));
        cx = q * cy + p;
    }
    // A zero denominator: the three points fix no centre.
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        straight();
        return;
    }
    const CDPoint centre{cx, cy};
    // b is the distance from the centre to the start with x shrunk by the aspect, and a follows
    // from it.
    const double b = std::sqrt(Sqr(f0.x - cx) / k2 + Sqr(f0.y - cy));
    const double a = k * b;
    if (!std::isfinite(a) || !std::isfinite(b)) {
        straight();
        return;
    }
    double s = PointAngleK(f0, centre, k);
    if (s < 0)
        s += kTwoPi;
    double sweep = PointAngleK(f1, centre, k) - s;
    double ctrl = PointAngleK(fm, centre, k) - s;
    const double det = (fm.y - f0.y) * (fm.x - f1.x) - (f0.x - fm.x) * (f1.y - fm.y);
    // A positive det calls for a positive sweep, anything else for a negative one. Each full turn
    // added to the sweep is added to the control parameter too, so that both keep counting from
    // the same start.
    if (det > 0) {
        for (int i = 0; i < 2 && sweep < 0; ++i) {
            sweep += kTwoPi;
            ctrl += kTwoPi;
        }
    } else if (sweep > 0) {
        sweep -= kTwoPi;
        ctrl -= kTwoPi;
    } else if (sweep < -kTwoPi) {
        sweep += kTwoPi;
        ctrl += kTwoPi;
    }
    if (ctrl >= kTwoPi)
        ctrl -= kTwoPi;
    if (ctrl < 0)
        ctrl += kTwoPi;
    Arc().radius = a;
    Arc().radius2 = b;
    Arc().startAngle = s;
    Arc().sweep = sweep;
    Arc().ctrlAngle = ctrl;
    // This stores a fourth point of the ellipse relative to the figure's size. EllipseAspectAngle
    // needs it when the other three do not fix the shape.
    StoreRelative(Arc().auxPoint, frame.Out(FramePoint(centre, a, b, s + ctrl / 2)));
    Arc().center = frame.Out(centre);
    StoreRelative(Arc().relCenter, Arc().center);
    // Rounding left by turning in and out of the frame is removed, so a centre on the figure's
    // edge or corner is stored as exactly 0.
    Arc().relCenter = DropTiny(Arc().relCenter);
    Arc().sweep = SweepTail(Arc().sweep);
}

// ---- The aspect and angle solver, and the change of kind

CDPoint CPathRow::EllipseAspectAngle(CDPoint relativeCentre)
{
    // A straight row has no ellipse.
    if (m_Kind == RowKind::LineTo)
        return {};
    // The result carries the aspect in x and the axis angle in y, and (0, 0) means that no ellipse
    // was found. A circular arc is taken as aspect 1 at angle 0, because its C and D do not hold
    // these values.
    const bool arc = m_Kind == RowKind::ArcTo;
    const double k0 = arc ? 1.0 : C().GetValue();
    const double theta0 = arc ? 0.0 : D().GetValue();
    if (Arc().sweep == 0 || !m_Figure)
        return {};
    const double width = m_Figure->Width.GetValue();
    const double height = m_Figure->Height.GetValue();
    // The stored fractions are multiplied by the present size, so after a resize the centre and
    // the fourth point have moved with the figure, and the solver sees the stretched curve.
    const CDPoint o{width * relativeCentre.x, height * relativeCentre.y};
    const auto from = [&](CDPoint p) { return CDPoint(p.x - o.x, p.y - o.y); };
    const CDPoint u0 = from(GetStartPoint());
    const CDPoint um = from(GetControlPoint());
    CDPoint u1 = from(GetEndPoint());
    const CDPoint uq = from({width * Arc().auxPoint.x, height * Arc().auxPoint.y});
    double k = 0;
    double theta = 0;
    if (theta0 == 0 || theta0 == kPi / 2) {
        // Axis-parallel: two points about the centre give the aspect from their coordinates.
        const std::array<std::pair<CDPoint, CDPoint>, 6> pairs{
            {{u0, uq}, {uq, u1}, {um, uq}, {u0, um}, {u0, u1}, {um, u1}}};
        bool found = false;
        double x2 = 0;
        double y2 = 0;
        // With the axis level, the squared aspect is the difference of the squared x over the
        // reversed difference of the squared y. The points (20, 0) and (0, 10) give 400 / 100, an
        // aspect of 2. Mirrored points give zeros, so pairs are tried until both differences are
        // usable.
        for (const auto& [p, q] : pairs) {
            x2 = p.x * p.x - q.x * q.x;
            y2 = q.y * q.y - p.y * p.y;
            if (x2 * y2 > 0) {
                found = true;
                break;
            }
        }
        if (!found)
            return {};
        if (theta0 == 0) {
            k = std::sqrt(x2 / y2);
        } else {
            k = std::sqrt(y2 / x2);
            theta = kPi / 2;
        }
    } else {
        // A half ellipse has its ends opposite each other: the fourth point takes the end's
        // place.
        if (std::fabs(std::fabs(Arc().sweep) - kPi) < 1e-5)
            u1 = uq;
        const double x0 = u0.x, y0 = u0.y, xm = um.x, ym = um.y, x1 = u1.x, y1 = u1.y;
        const double s = y0 * y0 * xm * xm - x0 * x0 * ym * ym + x0 * x0 * y1 * y1 -
                         xm * xm * y1 * y1 + ym * ym * x1 * x1 - y0 * y0 * x1 * x1;
        const double t = (x0 * x0 + y0 * y0) * (x1 * y1 - xm * ym) +
                         (xm * xm + ym * ym) * (x0 * y0 - x1 * y1) +
                         (x1 * x1 + y1 * y1) * (xm * ym - x0 * y0);
        // The tangent of the axis angle solves a quadratic with the roots (-t + r) / s and (-t -
        // r) / s. Their product is -1, so the two candidates are at right angles: they are the two
        // axes of the ellipse.
        const double r = std::sqrt(t * t + s * s);
        double theta1 = std::atan2(r - t, s);
        double theta2 = std::atan2(-r - t, s);
        if (theta1 < 0)
            theta1 += kTwoPi;
        if (theta2 < 0)
            theta2 += kTwoPi;
        // Gives the squared aspect if the axis lay at this angle, by turning the start and control
        // points into that frame and comparing them as in the axis-parallel case.
        const auto ratio = [&](double angle) {
            const double c = std::cos(angle);
            const double e = std::sin(angle);
            return (Sqr(xm * c + ym * e) - Sqr(x0 * c + y0 * e)) /
                   (Sqr(y0 * c - x0 * e) - Sqr(ym * c - xm * e));
        };
        const double ratio1 = ratio(theta1);
        k = std::isfinite(ratio1) && ratio1 >= 0 ? std::sqrt(ratio1) : k0;
        theta = theta1;
        // The first candidate stands only if its ratio is finite and makes it the longer axis.
        // Otherwise the perpendicular one is taken.
        if (!(std::isfinite(ratio1) && k >= 1 && ratio1 > 0)) {
            const double ratio2 = ratio(theta2);
            k = std::sqrt(std::fabs(ratio2));
            theta = theta2;
        }
    }
    // A zero denominator or aspect: no ellipse.
    if (!std::isfinite(k) || k == 0 || !std::isfinite(theta))
        return {};
    // The aspect is reported for the longer axis: 0.5 at angle 0 is the same ellipse as 2 at kPi /
    // 2.
    if (k < 1) {
        k = 1 / k;
        theta += kPi / 2;
    }
    for (int i = 0; i < 2 && theta < 0; ++i)
        theta += kPi;
    // The angle can be as much as two and a half times kPi here, so two steps are enough to bring
    // it below kPi.
    for (int i = 0; i < 2 && theta >= kPi; ++i)
        theta -= kPi;
    return {k, theta};
}

void CPathRow::ReclassifyArc()
{
    if (m_Kind != RowKind::ArcTo && m_Kind != RowKind::EllipseTo)
        return;
    bool converted = false;
    if (m_Kind == RowKind::ArcTo) {
        // A circular arc with a formula in A or B keeps its kind.
        if (A.IsFormula() || B.IsFormula())
            return;
        // The kind and the starting values 1 and 0 are set before the solver runs. An angle of 0
        // sends it down the axis-parallel branch, which suits a circle stretched along the
        // figure's width or height.
        m_Kind = RowKind::EllipseTo;
        C().SetDouble(1.0);
        D().SetDouble(0.0);
        converted = true;
    }
    const CDPoint found = EllipseAspectAngle(Arc().relCenter);
    // After a conversion both cells are filled in. Otherwise a cell that holds the user's own
    // formula or a plain number is kept.
    if (converted || (!HoldsOwnFormula(C()) && !C().IsPlainValue()))
        PutValue(C(), found.x);
    if (converted || (!HoldsOwnFormula(D()) && !D().IsPlainValue()))
        PutValue(D(), found.y);
    // An aspect that is practically 1 makes the row a circular arc again, so an arc resized evenly
    // ends up with the kind it had. This also catches the 0 that the solver returns when it finds
    // no ellipse. A formula of the user's in C or D prevents the change.
    if (C().GetValue() - 1.0 < 1e-7 && !HoldsOwnFormula(C()) && !HoldsOwnFormula(D())) {
        C().SetDouble(0);
        m_Kind = RowKind::ArcTo;
    }
}
