/*
 * Turns the cells of spline rows into cubic Bezier pieces and lets them be drawn, hit, trimmed and
 * dragged. A piece has no start of its own: it takes its first two control points from the row
 * before it, so a change in one row also reshapes the piece after it. Cells hold local
 * coordinates; the RecalcPoints methods flatten them into cached page points, which drawing, hit
 * tests and line-end trimming read, so the cache must be rebuilt after cells change. During a drag
 * the figure's drag index selects the point (0), the incoming handle (1) or the outgoing one (2).
 */
#include "geometry/spline_rows.h"

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/figure_records.h"
#include "figure/figure_tool_codes.h"
#include "figure/handle_glyphs.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "platform/gdi/pen.h"
#include "platform/text/win_format.h"
#include "render/gdi_surface.h"
#include "table/shape_sheet_section.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace {

// Flattening writes points[0] and then points[1] to points[33], so the last index is 33, and the
// end point of the piece lies there.
constexpr int kLastSplinePoint = kSplinePointCount - 1;

// Grows the box just enough to hold the point. Both corners are read before they are written, so
// the caller has to pass a box that is already initialised.
void Widen(CDPoint point, CDPoint& min, CDPoint& max)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y)};
}

// The angle is in radians, from -pi to pi. Two equal points give 0, which callers rely on when
// they have no second point to aim at.
double AngleTo(CDPoint from, CDPoint to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

// Limits each axis separately, so a point far outside lands on the edge of the allowed square and
// the slope of its segment may change.
POINT ClampedDevice(POINT point)
{
    return {std::clamp<LONG>(point.x, -kRowDeviceLimit, kRowDeviceLimit),
            std::clamp<LONG>(point.y, -kRowDeviceLimit, kRowDeviceLimit)};
}

// Gives null both for a missing row and for a row of another kind, so callers can pass the result
// of GetPreviousRow or GetNextRow unchecked. The static_cast depends on the row type matching the
// class.
const CSplineKnotRow* AsKnot(const CGeometryRow* row)
{
    return row && row->GetRowType() == RowType::SplineKnot ? static_cast<const CSplineKnotRow*>(row)
                                                           : nullptr;
}

CSplineKnotRow* AsKnot(CGeometryRow* row)
{
    return row && row->GetRowType() == RowType::SplineKnot ? static_cast<CSplineKnotRow*>(row)
                                                           : nullptr;
}

const CSplineStartRow* AsStart(const CGeometryRow* row)
{
    return row && row->GetRowType() == RowType::SplineStart
               ? static_cast<const CSplineStartRow*>(row)
               : nullptr;
}

// The type test comes first and spares other figures the dynamic_cast; a null figure gives null.
CGeometryFigure* AsGeometryFigure(CFigure* figure)
{
    return figure && figure->GetType() == FigureType::Geometry
               ? dynamic_cast<CGeometryFigure*>(figure)
               : nullptr;
}

// Glyph column that replaces the caller's column while a handle is highlighted.
constexpr int kSelectedColumn = 5;

// Handles and tangent lines show only with the tools that edit vertices.
bool IsVertexTool(const CFigure* figure)
{
    // Without a context there is no tool to ask, so the handles are neither drawn nor hit.
    const CDrawContext* context = figure ? figure->GetContext() : nullptr;
    if (!context)
        return false;
    const int tool = context->GetToolCode();
    return tool == FigureToolCode::Spline || tool == FigureToolCode::Line ||
           tool == FigureToolCode::Sector || tool == FigureToolCode::InsertVertex ||
           tool == FigureToolCode::Arc;
}

// A grey line of width 1 between two local points on the context's surface.
void DrawGreyLine(CFigure& figure, CDPoint from, CDPoint to)
{
    CDrawContext* context = figure.GetContext();
    CGdiSurface* surface = context ? context->GetSurface() : nullptr;
    if (!surface)
        return;
    // The pen lives only in this function, so the previous one must be selected back before the
    // return destroys it.
    CPen pen(PS_SOLID, 1, RGB(150, 150, 150));
    CPen* previous = surface->SelectPen(&pen);
    const POINT a = figure.LocalToDevice(from);
    const POINT b = figure.LocalToDevice(to);
    surface->MoveToXY(a.x, a.y);
    surface->LineToXY(b.x, b.y);
    surface->SelectPen(previous);
}

// A handle glyph: the highlighted column, the locked glyph, or the given column.
void DrawHandleGlyph(CFigure& figure, void (*glyph)(int, int, CDrawContext*, int), CDPoint local,
                     bool highlighted, int column)
{
    const POINT device = figure.LocalToDevice(local);
    CDrawContext* context = figure.GetContext();
    // Highlighting wins over the lock: a highlighted handle keeps its own glyph even in a figure
    // with locked vertices. The locked glyph ignores the column.
    if (highlighted)
        glyph(device.x, device.y, context, kSelectedColumn);
    else if (figure.GetLockVertex())
        DrawGlyph128(device.x, device.y, context);
    else
        glyph(device.x, device.y, context, column);
}

double CaptureDistance(const CFigure& figure)
{
    const CDrawContext* context = figure.GetContext();
    return 10 * (context ? context->GetScaleByZoom() : 1.0);
}

// The test area is a square of side 2t, not a circle: with t = 10 an offset of (9, 9) is caught
// although it is about 12.7 away.
bool InBox(CDPoint local, CDPoint centre, double t)
{
    return IsPointInBox(centre.x - t, centre.y - t, centre.x + t, centre.y + t, local.x, local.y) !=
           0;
}

// A figure that is not a geometry figure gives 0, the same value as a drag of the end point
// itself.
int DragIndexOf(CFigure* figure)
{
    const CGeometryFigure* geometry = AsGeometryFigure(figure);
    return geometry ? geometry->GetDragIndex() : 0;
}

// Sets where the next LineToXY starts. Tangents and glyphs leave the surface's position elsewhere,
// so the drawing methods call this after them.
void MoveSurfaceTo(CFigure& figure, CDPoint local)
{
    CDrawContext* context = figure.GetContext();
    if (CGdiSurface* surface = context ? context->GetSurface() : nullptr) {
        const POINT device = figure.LocalToDevice(local);
        surface->MoveToXY(device.x, device.y);
    }
}

} // namespace

namespace {

/// FlattenBezier into kSplinePointCount points from `points` on.
void FlattenBezierInto(const std::array<CDPoint, 4>& control, CDPoint* points)
{
    // The pass with s = 0 yields control[0] again, so points 0 and 1 are equal and the curve
    // proper starts at index 1.
    points[0] = control[0];
    for (int s = 0; s <= 32; ++s) {
        // The reduction overwrites its input, so each step starts from a fresh copy of the control
        // points.
        std::array<CDPoint, 4> work = control;
        // The weights add up to 32, and the factor 0.03125 is 1/32, so each pass is a true
        // weighted mean. Being a power of two, the factor adds no rounding of its own.
        const double a = 32 - s;
        const double b = s;
        // Three passes of de Casteljau's reduction at t = s/32, scaled by 1/32 pass by pass.
        for (int k = 4; k >= 2; --k) {
            // Runs upwards because work[i] is replaced from work[i + 1], which must still hold the
            // value of the previous pass.
            for (int j = 0; j < k - 1; ++j) {
                const std::size_t i = static_cast<std::size_t>(j);
                work[i] = CDPoint((a * work[i].x + b * work[i + 1].x) * 0.03125,
                                  (a * work[i].y + b * work[i + 1].y) * 0.03125);
            }
        }
        // For s = 16 and x values 0, 0, 32, 32 the passes give 0, 16, 32, then 8, 24, then 16,
        // which is stored in points[17]. With s = 32 the last control point goes to points[33].
        points[s + 1] = work[0];
    }
}

} // namespace

// Flattens into a caller's array, which lets a row work in local coordinates without disturbing
// its cached page points.
void FlattenBezier(const std::array<CDPoint, 4>& control, SplinePoints& points)
{
    FlattenBezierInto(control, points.data());
}

// ---- CSplineStartRow

CSplineStartRow::CSplineStartRow()
{
    m_Kind = RowKind::SplineStart;
    m_Points.assign(1, CDPoint());
}

CSplineStartRow::CSplineStartRow(CFigure* figure, int rowIndex, CGeometrySection* section,
                                 int sectionIndex)
    : CGeometryRow(figure, rowIndex, section, sectionIndex)
{
    m_Kind = RowKind::SplineStart;
    m_Points.assign(1, CDPoint());
    // Without a figure there is no Width or Height to tie the handle to, so A and B stay as they
    // were constructed.
    if (!figure)
        return;
    A.MakeScaled(&figure->Width, 0.0);
    B.MakeScaled(&figure->Height, 0.0);
}

// The end point of the previous row is the real start; X and Y are a copy that UpdateAuxCells
// refreshes. The copy counts only when no row comes before this one.
CDPoint CSplineStartRow::GetSplineStart() const
{
    const CGeometryRow* previous = GetPreviousRow();
    return previous ? previous->GetEndPoint() : GetEndPoint();
}

void CSplineStartRow::CopyFrom(const CSplineStartRow& source, CFigure* figure)
{
    CopyBaseFrom(source, figure);
    A.CopyFrom(source.A);
    B.CopyFrom(source.B);
}

// A standard exception during the copy becomes a null result, which the caller has to check. The
// half-filled copy is freed by its unique_ptr.
std::unique_ptr<CGeometryRow> CSplineStartRow::Clone(CFigure* figure) const
{
    try {
        auto copy = std::make_unique<CSplineStartRow>();
        copy->CopyFrom(*this, figure);
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The pointer refers to a member of the row and is valid as long as the row is. Parts this row
// kind lacks, such as C and D, give null.
CCell* CSplineStartRow::GetCell(int part)
{
    switch (part) {
    case RowPart::X: return &X;
    case RowPart::Y: return &Y;
    case RowPart::A: return &A;
    case RowPart::B: return &B;
    default: return nullptr;
    }
}

// Carries the points over through page coordinates, so they stay where they are on the page. With
// a null target the row is just detached: its formulas are dropped and no coordinates are
// converted.
void CSplineStartRow::MoveToFigure(CFigure* target)
{
    UnregisterCells(); // the old page's registry must not keep the cells
    for (CCell* cell : {static_cast<CCell*>(&X), static_cast<CCell*>(&Y), static_cast<CCell*>(&A),
                        static_cast<CCell*>(&B)})
        cell->ClearFormula();
    if (target) {
        // Both points are read and converted while the row still belongs to the old figure;
        // m_Figure changes only after the new values are stored.
        const CDPoint point = target->PageToLocal(ToPage(GetEndPoint()));
        const CDPoint handle = target->PageToLocal(ToPage({A.GetValue(), B.GetValue()}));
        X.SetDouble(point.x);
        Y.SetDouble(point.y);
        A.SetDouble(handle.x);
        B.SetDouble(handle.y);
    }
    m_Figure = target;
    if (!target)
        return;
    // Ties the new values to the target's size, x cells to Width and y cells to Height. This has
    // to follow the SetDouble calls, which supply the values to be expressed that way.
    target->MakeCellProportional(&X, &target->Width);
    target->MakeCellProportional(&Y, &target->Height);
    target->MakeCellProportional(&A, &target->Width);
    target->MakeCellProportional(&B, &target->Height);
}

void CSplineStartRow::BuildShapeSheetRow(CShapeSheetRow& row)
{
    // Labels count from 1 while row indices count from 0: row index 1 shows as 2.SplineStart.
    row.AddLabel(FormatWin("%d.SplineStart", m_RowIndex + 1));
    row.AddCellWithRef(&X, "Width*");
    row.AddCellWithRef(&Y, "Height*");
    row.AddCellWithRef(&A, "Width*");
    row.AddCellWithRef(&B, "Height*");
}

// Aims the handle at the incoming handle of the next knot, at half the distance to that knot's
// point. With the start at (0, 0), the knot at (10, 0) and its handle at (6, 8), r is 5 and the
// handle becomes (3, 4). The knot's own handle must therefore be up to date first.
void CSplineStartRow::RecomputeHandles()
{
    const CGeometryRow* previous = GetPreviousRow();
    const CSplineKnotRow* next = AsKnot(GetNextRow());
    if (!previous || !next)
        return; // a spline without a start point or a knot keeps its handle
    const CDPoint start = previous->GetEndPoint();
    const double angle = std::atan2(next->B.GetValue() - start.y, next->A.GetValue() - start.x);
    const double r = std::hypot(start.x - next->X.GetValue(), start.y - next->Y.GetValue()) / 2;
    A.SetDouble(start.x + std::cos(angle) * r);
    B.SetDouble(start.y + std::sin(angle) * r);
}

// The next knot takes its first two control points from this row, so its cached curve would be out
// of date if only this row were rebuilt.
void CSplineStartRow::RecalcPoints()
{
    RecalcPointsInOrder(nullptr);
    if (CSplineKnotRow* next = AsKnot(GetNextRow()))
        next->RecalcPoints();
}

// Rebuilds this row's single point and, unlike RecalcPoints, leaves the next knot to the caller.
void CSplineStartRow::RecalcPointsInOrder(const PageMapping* mapping)
{
    m_Points.assign(1, ToPage(GetSplineStart(), mapping));
}

// Copies the end point of the previous row into X and Y. In a first row they are the original
// values and stay untouched.
void CSplineStartRow::UpdateAuxCells()
{
    const CGeometryRow* previous = GetPreviousRow();
    if (!previous)
        return;
    // The shift of the handle is the new start minus the old X and Y, so it has to be taken before
    // those are overwritten. With X = 2, A = 5 and a new start at 3, A becomes 6. A second call
    // finds X equal to the start and shifts by nothing.
    const CDPoint start = previous->GetEndPoint();
    if (m_Figure && m_Figure->GetTrackMode() != -1) {
        // The handle moves with the start point.
        A.SetDouble(A.GetValue() + start.x - X.GetValue());
        B.SetDouble(B.GetValue() + start.y - Y.GetValue());
        m_Figure->MakeCellProportional(&A, &m_Figure->Width);
        m_Figure->MakeCellProportional(&B, &m_Figure->Height);
    }
    X.SetDouble(start.x);
    Y.SetDouble(start.y);
    if (m_Figure && m_Figure->GetContext() && m_Figure->GetContext()->GetPage()) {
        m_Figure->MakeCellProportional(&X, &m_Figure->Width);
        m_Figure->MakeCellProportional(&Y, &m_Figure->Height);
    }
}

void CSplineStartRow::UpdateFactors()
{
    CGeometryRow::UpdateFactors();
    // This may move A and B, so their factors are computed after it.
    UpdateAuxCells();
    if (!m_Figure)
        return;
    UpdateFactor(A, m_Figure->Width);
    UpdateFactor(B, m_Figure->Height);
}

void CSplineStartRow::RebindCells()
{
    CGeometryRow::RebindCells();
    if (!m_Figure)
        return;
    RebindCell(A, m_Figure->Width);
    RebindCell(B, m_Figure->Height);
}

void CSplineStartRow::UnregisterCells()
{
    // The handle cells have to leave the registry together with those of the base class, or it
    // would keep cells of a row that has moved away.
    CGeometryRow::UnregisterCells();
    UnregisterCell(A);
    UnregisterCell(B);
}

// The handle moves with the point, which keeps its offset. All four values are set before the
// first ReportChanged, so a reaction to one report does not meet a half-moved row.
void CSplineStartRow::MoveBy(CDPoint vector)
{
    X.SetDouble(X.GetValue() + vector.x);
    Y.SetDouble(Y.GetValue() + vector.y);
    A.SetDouble(A.GetValue() + vector.x);
    B.SetDouble(B.GetValue() + vector.y);
    for (CCell* cell : {static_cast<CCell*>(&X), static_cast<CCell*>(&Y), static_cast<CCell*>(&A),
                        static_cast<CCell*>(&B)})
        ReportChanged(*cell);
}

void CSplineStartRow::ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                   BOOL exact)
{
    // In exact mode the row adds nothing: the flattened points of a knot after it begin at the
    // same start point.
    if (exact || !m_Figure)
        return;
    Widen(m_Figure->LocalToParent(transform, GetEndPoint()), min, max);
}

void CSplineStartRow::DrawTangent()
{
    if (m_Figure && IsVertexTool(m_Figure))
        DrawGreyLine(*m_Figure, GetSplineStart(), {A.GetValue(), B.GetValue()});
}

// Draws no curve of its own. It shows the tangent while it is the current row and may hand the
// drawing on to the next row.
void CSplineStartRow::DrawRow(CDPoint /*from*/, int /*fromCut*/, CDPoint /*to*/, int /*toCut*/)
{
    CGeometryFigure* figure = AsGeometryFigure(m_Figure);
    if (!figure)
        return;
    const int mode = figure->GetTrackMode();
    const bool current = figure->GetCurRow() == this;
    if ((mode == 8 || mode == 5 || mode == 11) && current) {
        DrawTangent();
        // The tangent line left the surface's position at the handle, while the next piece is
        // drawn from the spline's start.
        MoveSurfaceTo(*figure, GetSplineStart());
    }
    if (IsLastRow())
        return;
    // Mode 8 goes on to the next row in any case, modes 5 and 11 only while another row is the
    // current one; other modes stop here.
    if (mode != 8 && !((mode == 11 || mode == 5) && !current))
        return;
    // A cut of -1 means uncut at both ends, so the knot ignores the two empty points.
    if (CGeometryRow* next = GetNextRow())
        next->DrawRow({}, -1, {}, -1);
}

// Finds the tip and direction of the line end at the start of the path and, with trims set, where
// the line has to begin so that it leaves room for it. A length of 0 fills in just the row and an
// uncut mark; tip and angle keep their old values.
void CSplineStartRow::TrimAtStart(double length, LineEndCut& out, BOOL trims)
{
    if (length == 0) {
        out.row = m_RowIndex;
        out.cut = -1;
        return;
    }
    const CGeometryRow* previous = GetPreviousRow();
    out.tip = previous && !previous->GetPoints().empty() ? previous->GetPoints().front()
                                                         : ToPage(GetSplineStart());
    CSplineKnotRow* knot = AsKnot(GetNextRow());
    if (trims) {
        // The search runs forward from the tip, beginning in the first knot. Without one the
        // general search of the base class answers.
        if (knot)
            knot->FindLineEndCut(out.tip, length, 1, out);
        else
            CGeometryRow::FindLineEndCut(out.tip, length, 1, out);
        return;
    }
    out.row = m_RowIndex;
    out.cut = -1;
    // Points 0 and 1 of the knot both repeat the start point.
    const CDPoint toward = knot && knot->GetPoints().size() > 2 ? knot->GetPoints()[2] : out.tip;
    // Without a usable knot the target equals the tip, and the angle is 0.
    out.angle = AngleTo(out.tip, toward);
}

// This row has no length to search, so it passes the walk on in the same direction. Row 0 is
// excluded: from row 1 with direction -1 the index is 0, and the walk ends here.
void CSplineStartRow::FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out)
{
    const int index = m_RowIndex + direction;
    if (index != 0 && m_Section) {
        if (CGeometryRow* row = m_Section->GetRow(index)) {
            row->FindLineEndCut(anchor, length, direction, out);
            return;
        }
    }
    // The walk has reached the spline's start point.
    out.angle = AngleTo(anchor, ToPage(GetSplineStart()));
    out.row = m_RowIndex;
    out.cut = 0;
    // The cut falls on the anchor itself, since the whole way back to the start lies within the
    // length.
    out.cutPoint = anchor;
}

// ---- CSplineKnotRow

CSplineKnotRow::CSplineKnotRow()
{
    m_Kind = RowKind::SplineKnot;
    m_Points.assign(kSplinePointCount, CDPoint());
}

CSplineKnotRow::CSplineKnotRow(CFigure* figure, int rowIndex, CGeometrySection* section,
                               int sectionIndex)
    : CGeometryRow(figure, rowIndex, section, sectionIndex)
{
    m_Kind = RowKind::SplineKnot;
    // The cache gets its full size at once, because trimming uses it only when it holds exactly
    // kSplinePointCount points. They are zero until the first recalculation.
    m_Points.assign(kSplinePointCount, CDPoint());
    if (!figure)
        return;
    A.MakeScaled(&figure->Width, 0.0);
    B.MakeScaled(&figure->Height, 0.0);
    C.MakeScaled(&figure->Width, 0.0);
    D.MakeScaled(&figure->Height, 0.0);
}

void CSplineKnotRow::CopyFrom(const CSplineKnotRow& source, CFigure* figure)
{
    CopyBaseFrom(source, figure);
    A.CopyFrom(source.A);
    B.CopyFrom(source.B);
    C.CopyFrom(source.C);
    D.CopyFrom(source.D);
}

std::unique_ptr<CGeometryRow> CSplineKnotRow::Clone(CFigure* figure) const
{
    try {
        auto copy = std::make_unique<CSplineKnotRow>();
        copy->CopyFrom(*this, figure);
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

CCell* CSplineKnotRow::GetCell(int part)
{
    switch (part) {
    case RowPart::X: return &X;
    case RowPart::Y: return &Y;
    case RowPart::A: return &A;
    case RowPart::B: return &B;
    case RowPart::C: return &C;
    case RowPart::D: return &D;
    default: return nullptr;
    }
}

// Returns start, outgoing handle of the previous row, own incoming handle and own end, in local
// coordinates. This row's C and D do not appear: they shape the next knot's piece, which reads
// them from here.
std::array<CDPoint, 4> CSplineKnotRow::GetControlPoints() const
{
    const CDPoint end = GetEndPoint();
    const CDPoint incoming(A.GetValue(), B.GetValue());
    const CGeometryRow* previous = GetPreviousRow();
    if (const CSplineStartRow* start = AsStart(previous)) {
        // Asks for the true start instead of reading X and Y, so a copy not yet refreshed does no
        // harm.
        const CDPoint p0 = start->GetSplineStart();
        return {p0, CDPoint(start->A.GetValue(), start->B.GetValue()), incoming, end};
    }
    if (const CSplineKnotRow* knot = AsKnot(previous))
        return {knot->GetEndPoint(), CDPoint(knot->C.GetValue(), knot->D.GetValue()), incoming,
                end};
    // A knot after another row kind starts at that row's point without an outgoing handle; a
    // knot in row 0 is a piece of no length.
    const CDPoint p0 = previous ? previous->GetEndPoint() : end;
    return {p0, p0, previous ? incoming : end, end};
}

void CSplineKnotRow::MoveToFigure(CFigure* target)
{
    UnregisterCells();
    for (CCell* cell : {static_cast<CCell*>(&X), static_cast<CCell*>(&Y), static_cast<CCell*>(&A),
                        static_cast<CCell*>(&B), static_cast<CCell*>(&C), static_cast<CCell*>(&D)})
        cell->ClearFormula();
    if (target) {
        // As in the start row, the point and both handles pass through page coordinates before
        // m_Figure changes.
        const CDPoint point = target->PageToLocal(ToPage(GetEndPoint()));
        const CDPoint incoming = target->PageToLocal(ToPage({A.GetValue(), B.GetValue()}));
        const CDPoint outgoing = target->PageToLocal(ToPage({C.GetValue(), D.GetValue()}));
        X.SetDouble(point.x);
        Y.SetDouble(point.y);
        A.SetDouble(incoming.x);
        B.SetDouble(incoming.y);
        C.SetDouble(outgoing.x);
        D.SetDouble(outgoing.y);
    }
    m_Figure = target;
    if (!target)
        return;
    X.MakeScaled(&target->Width, 0.0);
    A.MakeScaled(&target->Width, 0.0);
    C.MakeScaled(&target->Width, 0.0);
    Y.MakeScaled(&target->Height, 0.0);
    B.MakeScaled(&target->Height, 0.0);
    D.MakeScaled(&target->Height, 0.0);
}

void CSplineKnotRow::BuildShapeSheetRow(CShapeSheetRow& row)
{
    row.AddLabel(FormatWin("%d.SplineKnot", m_RowIndex + 1));
    row.AddCellWithRef(&X, "Width*");
    row.AddCellWithRef(&Y, "Height*");
    row.AddCellWithRef(&A, "Width*");
    row.AddCellWithRef(&B, "Height*");
}

// Places both handles on one line through the point, so the curve passes the knot without a
// corner. An inner knot follows its two neighbours, the last knot follows the handle before it.
void CSplineKnotRow::RecomputeHandles()
{
    // DrawRow skips the knot until a recalculation sets the flag again. This holds after the early
    // returns below too, so callers must follow up with RecalcPoints.
    m_PointsValid = 0;
    const CGeometryRow* previous = GetPreviousRow();
    if (!previous)
        return; // a knot in row 0 has no neighbours to follow
    const double x = X.GetValue();
    const double y = Y.GetValue();
    const CDPoint p = previous->GetEndPoint();
    float angle = 0.0F;
    double r = 0.0;
    if (const CGeometryRow* next = IsLastRow() ? nullptr : GetNextRow()) {
        const CDPoint n = next->GetEndPoint();
        // The handles lie parallel to the chord from the next point to the previous one, each
        // 0.4 times the distance to the nearer neighbour.
        angle = static_cast<float>(std::atan2(p.y - n.y, p.x - n.x));
        // Squared distances suffice to find the nearer neighbour, and one root is taken at the
        // end. With neighbours at (0, 0) and (40, 0) and the point at (10, 0), d is 100 and r
        // about 4, so the handles land near x = 6 and x = 14.
        const double d1 = Sqr(x - p.x) + Sqr(y - p.y);
        const double d2 = Sqr(x - n.x) + Sqr(y - n.y);
        const double d = d2 > d1 ? d1 : d2;
        r = std::sqrt(static_cast<float>(d)) * 0.4F;
    } else {
        const CSplineKnotRow* knot = AsKnot(previous);
        // When the point lies exactly on the previous outgoing handle there is no direction to
        // follow, so the stored handles stay.
        if (!knot || (x == knot->C.GetValue() && y == knot->D.GetValue()))
            return;
        // The last knot points its incoming handle at the previous outgoing one.
        angle = static_cast<float>(std::atan2(knot->D.GetValue() - y, knot->C.GetValue() - x));
        // Half the distance to the previous point. From (0, 0) with an outgoing handle at (0, 8)
        // to a point at (6, 8) the distance is 10 and r is 5, which puts the incoming handle near
        // (1, 8) and the outgoing one near (11, 8).
        r = 0.5 * std::hypot(x - p.x, y - p.y);
    }
    const double turn = angle; // the single-precision angle, its cosine and sine in double
    A.SetDouble(x + std::cos(turn) * r);
    B.SetDouble(y + std::sin(turn) * r);
    // Mirrors the incoming handle through the point. A and B are read back from their cells, so
    // this must come after they are set.
    C.SetDouble(x + (x - A.GetValue()));
    D.SetDouble(y + (y - B.GetValue()));
}

void CSplineKnotRow::RecalcPoints()
{
    RecalcPointsInOrder(nullptr);
}

void CSplineKnotRow::RecalcPointsInOrder(const PageMapping* mapping)
{
    m_PointsValid = 1;
    // FlattenBezierInto writes without checking bounds, so the cache must have its full size
    // before the call.
    m_Points.resize(kSplinePointCount);
    // The control points are converted before flattening, which takes four conversions in place of
    // one for each of the 34 points.
    std::array<CDPoint, 4> control = GetControlPoints();
    for (CDPoint& point : control)
        point = ToPage(point, mapping);
    FlattenBezierInto(control, m_Points.data());
}

void CSplineKnotRow::UpdateFactors()
{
    // A drag may have moved the opposite handle, so it is mirrored before the factors are taken
    // from the cells.
    UpdateAuxCells();
    CGeometryRow::UpdateFactors();
    if (!m_Figure)
        return;
    UpdateFactor(A, m_Figure->Width);
    UpdateFactor(B, m_Figure->Height);
    UpdateFactor(C, m_Figure->Width);
    UpdateFactor(D, m_Figure->Height);
}

void CSplineKnotRow::RebindCells()
{
    CGeometryRow::RebindCells();
    if (!m_Figure)
        return;
    RebindCell(A, m_Figure->Width);
    RebindCell(B, m_Figure->Height);
    RebindCell(C, m_Figure->Width);
    RebindCell(D, m_Figure->Height);
}

void CSplineKnotRow::UnregisterCells()
{
    CGeometryRow::UnregisterCells();
    UnregisterCell(A);
    UnregisterCell(B);
    UnregisterCell(C);
    UnregisterCell(D);
}

// Point and handles move alike, which keeps the tangent at the knot. The next knot reads the point
// and the outgoing handle from here, so its piece changes as well.
void CSplineKnotRow::MoveBy(CDPoint vector)
{
    X.SetDouble(X.GetValue() + vector.x);
    Y.SetDouble(Y.GetValue() + vector.y);
    A.SetDouble(A.GetValue() + vector.x);
    B.SetDouble(B.GetValue() + vector.y);
    C.SetDouble(C.GetValue() + vector.x);
    D.SetDouble(D.GetValue() + vector.y);
    for (CCell* cell : {static_cast<CCell*>(&X), static_cast<CCell*>(&Y), static_cast<CCell*>(&A),
                        static_cast<CCell*>(&B), static_cast<CCell*>(&C), static_cast<CCell*>(&D)})
        ReportChanged(*cell);
}

void CSplineKnotRow::ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                  BOOL exact)
{
    // Brings the opposite handle up to date during a drag, so asking for bounds can change cells.
    UpdateAuxCells();
    if (!exact || !m_Figure) {
        // The quick way uses the cached points as they are. The exact way below flattens the cells
        // again and converts from local to parent coordinates, leaving the cache alone.
        for (const CDPoint& point : m_Points)
            Widen(point, min, max);
        return;
    }
    SplinePoints points;
    FlattenBezier(GetControlPoints(), points);
    for (const CDPoint& point : points)
        Widen(m_Figure->LocalToParent(transform, point), min, max);
}

// Finds the nearest of the flattened points, not the nearest place on the curve between them. On a
// tie the earlier point wins, and the answer is TRUE in every case.
BOOL CSplineKnotRow::GetNearestPoint(CDPoint pagePoint, CDPoint& out)
{
    const CDPoint local = ToLocal(pagePoint);
    SplinePoints points;
    FlattenBezier(GetControlPoints(), points);
    const CDPoint* best = &points[0];
    double bestDistance = SquaredDistance(points[0], local);
    for (const CDPoint& point : points) {
        const double distance = SquaredDistance(point, local);
        if (distance < bestDistance) {
            best = &point;
            bestDistance = distance;
        }
    }
    // The search ran in local coordinates, so the winner has to be converted back to the page.
    out = ToPage(*best);
    return TRUE;
}

// Draws the piece as a chain of lines. A cut of -1 means that end is whole; otherwise the line
// begins at `from` or stops at `to`, and the cut index tells which cached points are left out.
void CSplineKnotRow::DrawRow(CDPoint from, int fromCut, CDPoint to, int toCut)
{
    CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    if (!context || m_PointsValid == 0 || m_Points.empty())
        return;
    const CGeometryFigure* figure = AsGeometryFigure(m_Figure);
    const int mode = m_Figure->GetTrackMode();
    if ((mode == 5 || mode == 11) && figure && figure->GetCurRow() == this) {
        DrawTangent();
        const CGeometryRow* previous = GetPreviousRow();
        // The end point of a start row is merely a copy, so the step goes back to the row that
        // holds the real start.
        if (previous && previous->GetRowType() == RowType::SplineStart)
            previous = previous->GetPreviousRow();
        if (previous)
            MoveSurfaceTo(*m_Figure, previous->GetEndPoint());
    }
    // Both line ends cut this piece and their cuts have passed each other, so nothing is left to
    // draw.
    if (fromCut > toCut && toCut != -1)
        return;
    CGdiSurface* surface = context->GetSurface();
    const int count = static_cast<int>(m_Points.size());
    // An uncut start makes no move of its own: the first line runs from wherever the surface
    // stands, so the preceding drawing must have left it at the start of the piece.
    int first = 0;
    if (fromCut != -1) {
        const POINT start = ToDevice(from);
        surface->MoveToXY(start.x, start.y);
        first = fromCut + 1;
    }
    // The point at toCut itself is left out. With fromCut = 5 and toCut = 20 the line goes from
    // `from` through points 6 to 19 and ends at `to`.
    const int end = toCut != -1 ? std::min(toCut, count) : count;
    for (int i = std::max(first, 0); i < end; ++i) {
        const POINT point = ToDevice(m_Points[static_cast<std::size_t>(i)]);
        surface->LineToXY(point.x, point.y);
    }
    if (toCut != -1) {
        const POINT point = ToDevice(to);
        surface->LineToXY(point.x, point.y);
    }
}

// Has two uses. Given a list, it appends the clamped device outline and returns FALSE without
// testing; otherwise it tests the page point or the context's limit rectangle.
BOOL CSplineKnotRow::HitTestRow(std::vector<POINT>* points, CDPoint pagePoint)
{
    if (points) {
        for (const CDPoint& point : m_Points)
            points->push_back(ClampedDevice(ToDevice(point)));
        return FALSE;
    }
    if (!m_Figure || m_Points.size() < 2)
        return FALSE;
    CDrawContext* context = m_Figure->GetContext();
    // With no limit rectangle set, the point itself is tested against each segment.
    if (!context || context->GetLimitRect().IsEmpty()) {
        for (std::size_t i = 1; i < m_Points.size(); ++i) {
            if (m_Figure->IsNearSegment(pagePoint, m_Points[i - 1], m_Points[i]))
                return TRUE;
        }
        return FALSE;
    }
    CDRect limit = context->GetLimitRect();
    // Edges may come in reversed order, which would spoil the containment tests below.
    limit.NormalizeRect();
    for (std::size_t i = 1; i < m_Points.size(); ++i) {
        // The ends are tested first. The crossing test is still needed for a segment that passes
        // through the rectangle with both ends outside.
        if (limit.PtInRect(m_Points[i - 1]) || limit.PtInRect(m_Points[i]) ||
            SegmentCrossesRect(m_Points[i - 1], m_Points[i], limit))
            return TRUE;
    }
    return FALSE;
}

// Counterpart of the start row's TrimAtStart for the end of the path: the search goes backward
// from the last point. A length of 0 again leaves tip and angle untouched.
void CSplineKnotRow::TrimAtEnd(double length, LineEndCut& out, BOOL trims)
{
    if (length == 0) {
        out.row = GetLastRowIndex();
        out.cut = -1;
        return;
    }
    out.tip = m_Points.empty() ? GetLastPoint() : m_Points.back();
    if (trims) {
        FindLineEndCut(out.tip, length, -1, out);
        return;
    }
    out.row = GetLastRowIndex();
    out.cut = -1;
    // Without trimming, the direction comes from point 31, two steps before the end at 33. An
    // incomplete cache falls back to the tip and so to an angle of 0.
    const CDPoint toward = m_Points.size() == kSplinePointCount
                               ? m_Points[static_cast<std::size_t>(kLastSplinePoint - 2)]
                               : out.tip;
    out.angle = AngleTo(out.tip, toward);
}

// Looks for the first cached point farther from the anchor than the length, then cuts the segment
// leading to it. The distance is measured straight from the anchor, not along the curve, so a
// neighbour can continue with the same anchor and length.
void CSplineKnotRow::FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out)
{
    const int step = direction < 0 ? -1 : 1;
    if (m_Points.size() == kSplinePointCount) {
        const auto at = [this](int i) { return m_Points[static_cast<std::size_t>(i)]; };
        const auto beyond = [&](int i) {
            return std::hypot(at(i).x - anchor.x, at(i).y - anchor.y) > length;
        };
        // Point 0 is never tested: backward the walk starts at point 32, forward at point 1.
        int found = -1;
        if (step < 0) {
            for (int d = kLastSplinePoint - 1; d >= 1 && found < 0; --d) {
                if (beyond(d))
                    found = d;
            }
        } else {
            for (int d = 1; d <= kLastSplinePoint && found < 0; ++d) {
                if (beyond(d))
                    found = d;
            }
        }
        if (found >= 0) {
            // The found point lies outside the circle around the anchor and the one passed just
            // before it is the inner side, so the crossing is sought between these two.
            out.cutPoint = CircleCrossing(at(found), at(found - step), anchor, length);
            out.angle = AngleTo(anchor, out.cutPoint);
            out.row = m_RowIndex;
            // The index names the point on the dropped side. If a backward walk finds point 30,
            // the cut is 31 and DrawRow draws up to 30 and then to the cut point; a forward walk
            // that finds 5 stores 4, and DrawRow resumes at 5.
            out.cut = found - step;
            return;
        }
    }
    // The whole piece lies within the length, so the search goes on in the adjacent row.
    if (CGeometryRow* neighbour = m_Section ? m_Section->GetRow(m_RowIndex + step) : nullptr) {
        neighbour->FindLineEndCut(anchor, length, direction, out);
        return;
    }
    CGeometryRow::FindLineEndCut(anchor, length, direction, out);
    // With no row left, the base class fills in the result, but its cut is replaced by an index
    // that suits this row's cache.
    out.cut = kLastSplinePoint;
}

// ---- Handles and drags of the spline rows

void CSplineStartRow::DrawHandles(int selection, int column)
{
    if (!m_Figure || !IsVertexTool(m_Figure))
        return;
    DrawTangent();
    const CDPoint handle(A.GetValue(), B.GetValue());
    // The units digit of the selection stands for the handle, so any value but 0 there highlights
    // it.
    DrawHandleGlyph(*m_Figure, DrawGlyph96, handle, selection % 10 != 0, column);
    MoveSurfaceTo(*m_Figure, GetSplineStart());
}

BOOL CSplineStartRow::HitTestVertex(CDPoint local, HandleHit& hit, BOOL /*take*/)
{
    // Handles can be caught only under the conditions in which they are drawn, and a locked figure
    // refuses them although it still shows them.
    if (!m_Figure || !IsVertexTool(m_Figure) || m_Figure->GetLockVertex())
        return FALSE;
    const CDPoint handle(A.GetValue(), B.GetValue());
    if (!InBox(local, handle, CaptureDistance(*m_Figure)))
        return FALSE;
    hit.index = 1;
    hit.kind = RowHandleKind::ControlPoint;
    hit.point = ToPage(handle);
    return TRUE;
}

void CSplineStartRow::UnionHandleRects(CDRect& rect, int /*tool*/)
{
    UniteHandleBox(rect, ToPage({A.GetValue(), B.GetValue()}));
}

// Moves the start point or, with any other drag index than 0, the handle. The follow-up runs last,
// once the cells hold their new values.
void CSplineStartRow::MoveEndPointTo(CDPoint pagePoint)
{
    const CDPoint local = ToLocal(pagePoint);
    if (DragIndexOf(m_Figure) == 0) {
        X.SetDouble(local.x);
        Y.SetDouble(local.y);
    } else {
        A.SetDouble(local.x);
        B.SetDouble(local.y);
    }
    FollowEndPointMove();
}

void CSplineStartRow::OffsetPart(CDPoint vector, int part)
{
    if (part == 0) {
        X.SetDouble(X.GetValue() + vector.x);
        Y.SetDouble(Y.GetValue() + vector.y);
    } else if (part == 1) {
        A.SetDouble(A.GetValue() + vector.x);
        B.SetDouble(B.GetValue() + vector.y);
    }
    // Sets X and Y to the previous row's end point again, so with such a row an offset of part 0
    // ends up where that row ends. RecalcPoints then refreshes the next knot too.
    UpdateAuxCells();
    RecalcPoints();
}

// C and D matter only to a following knot, since no other row reads them as a control point. Their
// cells keep values even when this returns false.
bool CSplineKnotRow::HasOutgoingHandle() const
{
    return !IsLastRow() && AsKnot(GetNextRow()) != nullptr;
}

void CSplineKnotRow::DrawTangent()
{
    if (!m_Figure || !IsVertexTool(m_Figure))
        return;
    // Without an outgoing handle the line stops at the knot's point.
    const CDPoint to = HasOutgoingHandle() ? CDPoint(C.GetValue(), D.GetValue()) : GetEndPoint();
    DrawGreyLine(*m_Figure, {A.GetValue(), B.GetValue()}, to);
}

// The selection is read by digits: the tens mark the point, the units 1 or 2 one of the handles.
// So 10 highlights the point alone and 2 the outgoing handle alone.
void CSplineKnotRow::DrawHandles(int selection, int column)
{
    if (!m_Figure || !IsVertexTool(m_Figure))
        return;
    DrawTangent();
    DrawHandleGlyph(*m_Figure, DrawGlyph48, GetEndPoint(), selection / 10 != 0, column);
    DrawHandleGlyph(*m_Figure, DrawGlyph96, {A.GetValue(), B.GetValue()}, selection % 10 == 1,
                    column);
    if (HasOutgoingHandle())
        DrawHandleGlyph(*m_Figure, DrawGlyph96, {C.GetValue(), D.GetValue()}, selection % 10 == 2,
                        column);
    MoveSurfaceTo(*m_Figure, GetEndPoint());
}

BOOL CSplineKnotRow::HitTestVertex(CDPoint local, HandleHit& hit, BOOL take)
{
    if (!m_Figure || !IsVertexTool(m_Figure) || m_Figure->GetLockVertex())
        return FALSE;
    const double t = CaptureDistance(*m_Figure);
    struct Candidate {
        CDPoint point;
        int part;
        int kind;
    };
    // The order decides where the boxes overlap: the incoming handle comes before the point, and
    // the point before the outgoing handle. A handle lying on its point can thus still be pulled
    // away.
    const Candidate candidates[] = {
        {{A.GetValue(), B.GetValue()}, 1, RowHandleKind::ControlPoint},
        {GetEndPoint(), 0, RowHandleKind::EndPoint},
        {{C.GetValue(), D.GetValue()}, 2, RowHandleKind::ControlPoint},
    };
    for (const Candidate& candidate : candidates) {
        if (candidate.part == 2 && !HasOutgoingHandle())
            continue;
        if (!InBox(local, candidate.point, t))
            continue;
        hit.index = candidate.part;
        hit.kind = candidate.kind;
        hit.point = ToPage(candidate.point);
        // Only a taking test stores the part as the drag index, which MoveEndPointTo and
        // UpdateAuxCells read later; a plain test changes nothing in the figure.
        if (take) {
            if (CGeometryFigure* figure = AsGeometryFigure(m_Figure))
                figure->SetDragIndex(candidate.part);
        }
        return TRUE;
    }
    return FALSE;
}

void CSplineKnotRow::UnionHandleRects(CDRect& rect, int /*tool*/)
{
    UniteHandleBox(rect, ToPage({A.GetValue(), B.GetValue()}));
    UniteHandleBox(rect, ToPage({C.GetValue(), D.GetValue()}));
}

// Keeps the two handles opposite each other during a drag: the one not being dragged is mirrored
// through the point.
void CSplineKnotRow::UpdateAuxCells()
{
    // Outside a drag (and while end points move) the handles stay as they are stored.
    const int mode = m_Figure ? m_Figure->GetTrackMode() : -1;
    if (mode == 5 || mode == -1)
        return;
    // Mode 6 counts as a drag of the incoming handle whatever index is stored. An index of 0
    // leaves both handles alone.
    const int drag = mode == 6 ? 1 : DragIndexOf(m_Figure);
    CDoubleCell* x = nullptr;
    CDoubleCell* y = nullptr;
    // With X = 10 and C dragged to 14, A becomes 2 * 10 - 14 = 6.
    if (drag == 2) {
        A.SetDouble(2 * X.GetValue() - C.GetValue());
        B.SetDouble(2 * Y.GetValue() - D.GetValue());
        x = &A;
        y = &B;
    } else if (drag == 1) {
        C.SetDouble(2 * X.GetValue() - A.GetValue());
        D.SetDouble(2 * Y.GetValue() - B.GetValue());
        x = &C;
        y = &D;
    }
    if (x && m_Figure) {
        // SetDouble stored a plain number, so the mirrored handle is tied to the figure's size
        // again.
        m_Figure->MakeCellProportional(x, &m_Figure->Width);
        m_Figure->MakeCellProportional(y, &m_Figure->Height);
    }
}

// Applies a drag in a fixed order: the dragged part, then the mirrored handle, then the smoothing
// of earlier rows, and last the follow-up for the moved point.
void CSplineKnotRow::MoveEndPointTo(CDPoint pagePoint)
{
    const CDPoint local = ToLocal(pagePoint);
    switch (DragIndexOf(m_Figure)) {
    case 0: {
        // The handles keep their offsets from the point: they move as far as the point does,
        // which a guarded X or Y keeps in place.
        const CDPoint before = GetEndPoint();
        X.SetDouble(local.x);
        Y.SetDouble(local.y);
        const double dx = X.GetValue() - before.x;
        const double dy = Y.GetValue() - before.y;
        A.SetDouble(A.GetValue() + dx);
        B.SetDouble(B.GetValue() + dy);
        C.SetDouble(C.GetValue() + dx);
        D.SetDouble(D.GetValue() + dy);
        break;
    }
    case 1:
        A.SetDouble(local.x);
        B.SetDouble(local.y);
        break;
    case 2:
        C.SetDouble(local.x);
        D.SetDouble(local.y);
        break;
    default: break;
    }
    UpdateAuxCells();
    if (m_Figure && m_Figure->GetTrackMode() == 8 && m_Section && IsLastRow()) {
        // Smooth the spline again behind the knot being placed. A knot further back whose
        // handle is dragged keeps the handles the drag gives it.
        const int n = m_Section->GetRowCount();
        // With n = 5 the placed knot is row 4, so rows 3 and 2 are smoothed. Fewer than three rows
        // leave no inner knot behind it.
        CGeometryRow* beforeLast = n >= 3 ? m_Section->GetRow(n - 2) : nullptr;
        if (beforeLast && beforeLast->GetRowType() == RowType::SplineKnot) {
            beforeLast->RecomputeHandles();
            beforeLast->RecalcPoints();
            if (n >= 4) {
                CGeometryRow* earlier = m_Section->GetRow(n - 3);
                // This may be the start row, which aims its handle at the incoming handle of the
                // knot after it. That knot therefore has to be recomputed first.
                earlier->RecomputeHandles();
                earlier->RecalcPoints();
            }
        }
    }
    FollowEndPointMove();
}

// Changes cells and nothing else, so unlike the start row's version it leaves the cached points to
// the caller. An unknown part is ignored.
void CSplineKnotRow::OffsetPart(CDPoint vector, int part)
{
    switch (part) {
    case 0:
        X.SetDouble(X.GetValue() + vector.x);
        Y.SetDouble(Y.GetValue() + vector.y);
        // A guarded coordinate does not move, so the handles must stay on that axis too. With X
        // guarded and a vector of (3, 4), A and C stay while B and D move by 4.
        if (!X.IsGuarded()) {
            C.SetDouble(C.GetValue() + vector.x);
            A.SetDouble(A.GetValue() + vector.x);
        }
        if (!Y.IsGuarded()) {
            D.SetDouble(D.GetValue() + vector.y);
            B.SetDouble(B.GetValue() + vector.y);
        }
        return;
    case 1:
        A.SetDouble(A.GetValue() + vector.x);
        B.SetDouble(B.GetValue() + vector.y);
        return;
    case 2:
        C.SetDouble(C.GetValue() + vector.x);
        D.SetDouble(D.GetValue() + vector.y);
        return;
    default: return;
    }
}
