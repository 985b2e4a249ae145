/*
 * Base behaviour of one row of a geometry path: its end point sits in the cells X and Y, normally
 * kept as fractions of the figure's width and height, and its drawn shape in the point list
 * m_Points. Rows find their neighbours through the section and their own row index, so both must
 * be right before start points or following rows are asked for. After a cell changes, the
 * auxiliary cells are updated first and the points after them. Drawing and export read the points,
 * while copying or resizing goes through the rebinding and factor methods.
 */
#include "geometry/geometry_row.h"

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "geometry/geometry_section.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds a device coordinate within the limit on both sides of zero.
int ClampDevice(int value)
{
    return std::clamp(value, -kRowDeviceLimit, kRowDeviceLimit);
}

} // namespace

CGeometryRow::CGeometryRow(CFigure* figure, int rowIndex, CGeometrySection* section,
                           int sectionIndex)
    : m_Figure(figure), m_Section(section), m_SectionIndex(sectionIndex), m_RowIndex(rowIndex)
{
    if (!figure)
        return;
    // The cells are tied to the figure's size from the start, with factor 0; a row made without a
    // figure skips this.
    X.MakeScaled(&figure->Width, 0.0);
    Y.MakeScaled(&figure->Height, 0.0);
}

CGeometryRow::~CGeometryRow()
{
    m_Points.clear();
}

// n counts from 1, the parts of GetCell from 0. A number outside 1 to 6, or a part without a cell,
// is ignored.
void CGeometryRow::SetCellFactor(int n, double factor)
{
    if (n < 1 || n > 6)
        return;
    if (CCell* cell = GetCell(n - 1))
        cell->SetScaleFactor(factor);
}

void CGeometryRow::FindLineEndCut(CDPoint anchor, double /*length*/, int /*direction*/,
                                  LineEndCut& out)
{
    out.row = m_RowIndex;
    out.cut = 0;
    // The last point may come from an earlier row when this one has no points.
    out.cutPoint = GetLastPoint();
    // An upright direction is answered as pi/2 whichever way it points.
    if (out.cutPoint.x == anchor.x)
        out.angle = kPi / 2;
    else
        out.angle = std::atan2(out.cutPoint.y - anchor.y, out.cutPoint.x - anchor.x);
}

// Keeps the present values of X and Y and works out their factors anew, for use when the figure's
// size no longer matches the old ones.
void CGeometryRow::UpdateFactors()
{
    if (!m_Figure)
        return;
    UpdateFactor(X, m_Figure->Width);
    UpdateFactor(Y, m_Figure->Height);
}

void CGeometryRow::MoveEndPointTo(CDPoint /*pagePoint*/)
{
    FollowEndPointMove();
}

void CGeometryRow::RebindCells()
{
    if (!m_Figure)
        return;
    RebindCell(X, m_Figure->Width);
    RebindCell(Y, m_Figure->Height);
}

void CGeometryRow::UnregisterCells()
{
    UnregisterCell(X);
    UnregisterCell(Y);
}

// Both cells are set before either is reported, so whoever handles the first report already sees
// the whole new point. The points are not rebuilt by this method itself.
void CGeometryRow::MoveBy(CDPoint vector)
{
    X.SetDouble(X.GetValue() + vector.x);
    Y.SetDouble(Y.GetValue() + vector.y);
    ReportChanged(X);
    ReportChanged(Y);
}

CCell* CGeometryRow::GetCell(int part)
{
    switch (part) {
    case RowPart::X: return &X;
    case RowPart::Y: return &Y;
    default: return nullptr;
    }
}

// Points are compared after truncation to pixels, so neighbours that fall on one pixel collapse.
// `last` is read and updated, which lets a caller chain rows. With origin 0.5 and scale 96, an x
// of 2.5 becomes 192.
void CGeometryRow::EmitPolyline(std::vector<POINT>& points, POINT& last, CDPoint origin,
                                CDPoint scale)
{
    for (const CDPoint& point : m_Points) {
        const POINT device{ClampDevice(TruncateToInt((point.x - origin.x) * scale.x)),
                           ClampDevice(TruncateToInt((point.y - origin.y) * scale.y))};
        if (device.x == last.x && device.y == last.y)
            continue;
        points.push_back(device);
        last = device;
    }
}

void CGeometryRow::CopyBaseFrom(const CGeometryRow& source, CFigure* figure)
{
    m_Figure = figure;
    m_Kind = source.m_Kind;
    m_SectionIndex = source.m_SectionIndex;
    m_RowIndex = source.m_RowIndex;
    // The section is looked up by index in the new figure, so it may be null or another section
    // until the row is placed. The points are not copied and need RecalcPoints.
    m_Section = figure ? figure->GetGeometrySection(source.m_SectionIndex) : nullptr;
    X.CopyFrom(source.X);
    Y.CopyFrom(source.Y);
}

// A row stores just its end; it starts where the previous row ends. The first row has no
// predecessor and answers its own end.
CDPoint CGeometryRow::GetStartPoint() const
{
    if (const CGeometryRow* previous = GetPreviousRow())
        return previous->GetEndPoint();
    return GetEndPoint();
}

// Walks back to the nearest row that has points, starting with this one; when none has any the
// result is a default point.
CDPoint CGeometryRow::GetLastPoint() const
{
    for (const CGeometryRow* row = this; row; row = row->GetPreviousRow()) {
        if (!row->m_Points.empty())
            return row->m_Points.back();
    }
    return {};
}

void CGeometryRow::MoveSurfaceToPoint()
{
    if (!m_Figure || !m_Figure->GetContext())
        return;
    const POINT device = m_Figure->LocalToDevice(GetEndPoint());
    m_Figure->GetContext()->GetSurface()->MoveToXY(device.x, device.y);
}

CDPoint CGeometryRow::NearestPointOnSegment(CDPoint a, CDPoint b, CDPoint p)
{
    constexpr double kTolerance = 1e-4;
    CDPoint r;
    // Upright and level segments are handled apart because the slope formula below would divide by
    // zero for them.
    if (CompareWithTolerance(a.x, b.x, kTolerance) == 0) {
        r = {a.x, p.y};
    } else if (CompareWithTolerance(a.y, b.y, kTolerance) == 0) {
        r = {p.x, a.y};
    } else {
        // The foot of the perpendicular from P, intersecting the segment's line with the
        // line through P of slope m.
        const double m = -(b.x - a.x) / (b.y - a.y);
        const double c = p.y - m * p.x;
        // k is the height at which the segment's line, of slope -1/m, meets x = 0. For a (0,0), b
        // (4,4), p (4,0): m = -1, c = 4, k = 0, so r.x = -4 / -2 = 2 and r.y = 2.
        const double k = a.y + a.x / m;
        r.x = (k - c) / (m + 1 / m);
        r.y = m * r.x + c;
    }
    // A foot farther from either end than the segment is long lies outside it; the end nearer to p
    // is taken then, and a on a tie.
    const double d = SquaredDistance(a, b);
    if (SquaredDistance(r, b) > d || SquaredDistance(r, a) > d)
        return SquaredDistance(p, a) > SquaredDistance(p, b) ? b : a;
    return r;
}

CDPoint CGeometryRow::CircleCrossing(CDPoint p1, CDPoint p2, CDPoint centre, double radius)
{
    const CDPoint q1{p1.x - centre.x, p1.y - centre.y};
    const CDPoint q2{p2.x - centre.x, p2.y - centre.y};
    const CDPoint mid{(q1.x + q2.x) / 2, (q1.y + q2.y) / 2};
    const double a = q1.y - q2.y;
    const double b = q2.x - q1.x;
    const double length = std::sqrt(a * a + b * b);
    // The two points practically coincide and give no direction, and the code below divides by the
    // length.
    if (length < 1e-7)
        return centre + mid;

    const double t = -a * q1.x - b * q1.y;
    // The sign makes -(t * s) the distance from the centre to the line, never negative, and a * s,
    // b * s the unit normal pointing from the centre toward it.
    const double s = t > 0 ? -1 / length : 1 / length;
    const double k = radius != 0.0 ? std::clamp(-(t * s) / radius, -1.0, 1.0) : 1.0;
    const double phi = std::atan2(b * s, a * s);
    // The crossings lie at alpha to either side of the normal. For radius 5 and a line from (3,0)
    // to (3,10) about the centre, the distance is 3, k is 0.6 and the crossings are (3,4) and
    // (3,-4); the middle (3,5) picks (3,4). The clamp on k keeps acos defined when the line misses
    // the circle.
    const double alpha = std::acos(k);
    const CDPoint c1{radius * std::cos(phi + alpha), radius * std::sin(phi + alpha)};
    const CDPoint c2{radius * std::cos(phi - alpha), radius * std::sin(phi - alpha)};
    const double d1 = SquaredDistance(c1, mid);
    const double d2 = SquaredDistance(c2, mid);
    if (d1 < d2)
        return centre + c1;
    if (d1 > d2)
        return centre + c2;

    // Both crossings equally far from the chord's middle (the line misses the circle): go
    // from the end nearer the centre toward the other by what separates it from the circle.
    const bool firstNearer = Sqr(q1.x) + Sqr(q1.y) < Sqr(q2.x) + Sqr(q2.y);
    const CDPoint near = firstNearer ? q1 : q2;
    const CDPoint far = firstNearer ? q2 : q1;
    const double e = radius - std::sqrt(Sqr(near.x) + Sqr(near.y));
    return centre + CDPoint(((length - e) * near.x + e * far.x) / length,
                            ((length - e) * near.y + e * far.y) / length);
}

// Relies on m_RowIndex matching the row's real position in its section.
CGeometryRow* CGeometryRow::GetPreviousRow() const
{
    if (!m_Section || m_RowIndex <= 0)
        return nullptr;
    return m_Section->GetRow(m_RowIndex - 1);
}

CGeometryRow* CGeometryRow::GetNextRow() const
{
    return m_Section ? m_Section->GetRow(m_RowIndex + 1) : nullptr;
}

// A row without a section counts as the last, so nothing looks for a follower.
bool CGeometryRow::IsLastRow() const
{
    return !m_Section || m_RowIndex >= m_Section->GetLastIndex();
}

int CGeometryRow::GetLastRowIndex() const
{
    return m_Section ? m_Section->GetLastIndex() : m_RowIndex;
}

// The next row starts at this row's end, so in track mode 5 it is refreshed as well, after this
// one.
void CGeometryRow::FollowEndPointMove()
{
    UpdateAuxCells();
    RecalcPoints();
    if (!m_Figure || m_Figure->GetTrackMode() != 5 || IsLastRow())
        return;
    if (CGeometryRow* next = GetNextRow()) {
        next->UpdateAuxCells();
        next->RecalcPoints();
    }
}

void CGeometryRow::ReportChanged(CCell& cell)
{
    if (m_Figure && m_Figure->GetContext())
        m_Figure->GetContext()->CellChanged(&cell, m_Figure);
}

// A scaled cell is tied to the new reference; another formula is compiled for this figure. If that
// fails, the cell's links are released before its formula is cleared.
void CGeometryRow::RebindCell(CCell& cell, CCell& reference)
{
    if (cell.IsScaled()) {
        RebindScaled(cell, reference);
        return;
    }
    if (cell.Compile(m_Figure))
        return;
    if (m_Figure)
        m_Figure->ReleaseCellLinks(&cell);
    cell.ClearFormula();
}

// Keeps the value and derives the factor from it: 3 over a width of 12 gives 0.25. A reference of
// 0 allows no ratio, so the formula is dropped.
void CGeometryRow::RebindScaled(CCell& cell, CCell& reference)
{
    const double referenceValue = reference.GetValue();
    if (referenceValue == 0.0) {
        cell.ClearFormula();
        return;
    }
    const double value = cell.GetValue();
    // A copied reference may name another figure's cell: the form is made again unless it is
    // this one already.
    cell.RescaleTo(&reference, value / referenceValue);
}

// Unlike RebindScaled this leaves the reference cell as it is and replaces the factor alone; cells
// that are not scaled are left untouched.
void CGeometryRow::UpdateFactor(CCell& cell, const CCell& reference)
{
    if (!cell.IsScaled())
        return;
    const double referenceValue = reference.GetValue();
    // Over a reference of 0 SetScaleFactor turns the cell into a number literal of its value.
    cell.SetScaleFactor(referenceValue != 0.0 ? cell.GetValue() / referenceValue : cell.GetValue());
}

void CGeometryRow::UnregisterCell(CCell& cell)
{
    if (m_Figure)
        m_Figure->ReleaseCellLinks(&cell);
}

CDPoint CGeometryRow::ToPage(CDPoint local) const
{
    return m_Figure ? m_Figure->LocalToPage(local) : local;
}

CDPoint CGeometryRow::ToLocal(CDPoint page) const
{
    return m_Figure ? m_Figure->PageToLocal(page) : page;
}

// Without a figure or context there is no view transformation, and the page point is converted to
// integers as it stands.
POINT CGeometryRow::ToDevice(CDPoint page) const
{
    if (!m_Figure || !m_Figure->GetContext())
        return page.ToPoint();
    return m_Figure->GetContext()->DocToDevicePoint(page);
}

void CGeometryRow::UniteHandleBox(CDRect& rect, CDPoint page)
{
    // A NaN or infinite coordinate would spoil the whole united box, so such a point adds nothing.
    if (!std::isfinite(page.x) || !std::isfinite(page.y))
        return;
    const CDRect box(page.x - 1.0, page.y - 1.0, page.x + 1.0, page.y + 1.0);
    // An empty rectangle is replaced, not united, since its corners would otherwise stretch the
    // result. A first handle at (5,5) gives the box from 4 to 6 both ways.
    if (rect.IsEmpty()) {
        rect = box;
        return;
    }
    rect.NormalizeRect();
    rect.left = std::min(rect.left, box.left);
    rect.top = std::min(rect.top, box.top);
    rect.right = std::max(rect.right, box.right);
    rect.bottom = std::max(rect.bottom, box.bottom);
}
