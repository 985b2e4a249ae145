// The interactive side of a connector: its handles, the drags of its ends and controls, its
// drag feedback, and connection points kept on its route.

#include "document/edit_record.h"
#include "figure/figure_tool_codes.h"
#include "figures/connector_figure.h"
#include "geometry/geometry_section.h"
#include "platform/gdi/pen.h"
#include "platform/text/win_format.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The drag modes that GetTrackMode is compared with. For a 1-D connector, 5, 8 and 11 give up the
// automatic route when the drag begins, while 9 and 14 route again at every step of the drag.
constexpr int kTrackRotate = 0;
constexpr int kTrackMoveRows = 5;
constexpr int kTrackVertex = 8;
constexpr int kTrackDrawConnector = 9;
constexpr int kTrackRowPart = 11;
constexpr int kTrackEnd = 14;
constexpr int kConnectionPointTool = 13;
// Half the side of the hit square before scaling: at a scale of 1 a handle is hit up to 10 units
// away in x and in y.
constexpr double kHitPixels = 10.0;
constexpr double kThinLine = 2.0;
constexpr BYTE kMaxHandleBehaviour = 4;
constexpr double kAttachSquared = 9.0; // 3 units from the route, squared
// Lengths up to this count as zero. A foot on a vertex then refers to that vertex alone, and d1 /
// d2 is not taken with d2 at zero.
constexpr double kSameDistance = 1e-6;

bool IsNear(CDPoint a, CDPoint b, double half)
{
    return std::fabs(a.x - b.x) <= half && std::fabs(a.y - b.y) <= half;
}

// The root is left out because squares compare in the same order; a caller that needs the length
// takes the root itself.
double SquaredHandleDistance(CDPoint a, CDPoint b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool IsToolOf(int tool, std::initializer_list<int> tools)
{
    for (const int t : tools) {
        if (t == tool)
            return true;
    }
    return false;
}

// The context hears of the change first; a figure without a context still handles its own cell.
void ReportCell(CFigure& figure, CCell& cell)
{
    if (CDrawContext* context = figure.GetContext())
        context->CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

} // namespace

// ---- Handles

BOOL CConnectorFigure::GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive)
{
    // Takes the first handle found under the pointer, controls before ends and height handles. A
    // 2-D connector, one without a context, and the drawing tools listed below go to the base
    // class.
    if (Is2D() || !m_pContext)
        return CGeometryFigure::GetHandleAt(pagePoint, hit, ignored, setActive);
    const int tool = m_pContext->GetToolCode();
    if (IsToolOf(tool, {FigureToolCode::TextBox, FigureToolCode::Sector, FigureToolCode::Line,
                        FigureToolCode::Arc, FigureToolCode::Spline, FigureToolCode::InsertVertex}))
        return CGeometryFigure::GetHandleAt(pagePoint, hit, ignored, setActive);
    // Cleared before the search, so that a miss leaves no handle active from an earlier hit.
    if (setActive) {
        m_ActiveHandle = -1;
        SetCurRow(nullptr);
    }
    const double half = kHitPixels * m_pContext->GetScaleByZoom();
    const CDPoint local = PageToLocal(pagePoint);
    CFigure* parent = GetParent();
    // The end cells hold parent coordinates, so they reach the page through the parent; without a
    // parent they are taken as page coordinates.
    auto endInPage = [&](int end) {
        const CDPoint p = end == 0 ? CDPoint(BeginX().GetValue(), BeginY().GetValue())
                                   : CDPoint(EndX().GetValue(), EndY().GetValue());
        return parent ? parent->LocalToPage(p) : p;
    };

    std::optional<HandleHit> found;
    // The test of found keeps the first match. Where both ends lie under the pointer the begin
    // wins, because tryEnds tries it first.
    auto tryEnd = [&](int end, int kind) {
        const CDPoint point = endInPage(end);
        if (!found && IsNear(pagePoint, point, half))
            found = HandleHit{end, kind, point};
    };
    auto tryEnds = [&](int kind, bool honourLocks) {
        if (!honourLocks || !GetLockBegin())
            tryEnd(0, kind);
        if (!honourLocks || !GetLockEnd())
            tryEnd(1, kind);
    };
    // Handle 7 is at the middle of the edge y = 0 and handle 3 at the middle of y = h. With a
    // height of 4 and a half size of 10, a pointer between them matches both, and 7 is taken. A
    // routed connector or a locked height offers neither.
    auto tryHeightHandles = [&]() {
        if (found || GetLockHeight() || m_routed)
            return;
        const double w = Width.GetValue();
        const double h = Height.GetValue();
        if (IsNear(local, CDPoint(w / 2, 0), half))
            found = HandleHit{7, HandleHitKind::Size, {}};
        else if (IsNear(local, CDPoint(w / 2, h), half))
            found = HandleHit{3, HandleHitKind::Size, {}};
    };

    // Rotate is not in this list: it can hit controls too, but it reports the ends as rotation
    // handles instead.
    const bool selectTools = IsToolOf(
        tool, {FigureToolCode::Select, FigureToolCode::Rectangle, FigureToolCode::Ellipse,
               FigureToolCode::Connector, FigureToolCode::DirectConnector, FigureToolCode::Stamp});
    if ((selectTools || tool == FigureToolCode::Rotate) && GetCtrlHandles()) {
        const auto controls = GetControls();
        for (std::size_t i = 0; i < controls.size() && !found; ++i) {
            const CControlRow& control = *controls[i];
            if (!control.m_ShowHandle || control.XBehaviour.GetByte() > kMaxHandleBehaviour ||
                control.YBehaviour.GetByte() > kMaxHandleBehaviour)
                continue;
            if (IsNear(local, CDPoint(control.X.GetValue(), control.Y.GetValue()), half))
                found = HandleHit{static_cast<int>(i), HandleHitKind::Control, {}};
        }
    }
    if (!found && selectTools && GetObjHandles()) {
        // On a thin straight connector the height handles come before the ends.
        const bool endsFirst = Height.GetValue() > kThinLine || GetLockHeight();
        // With height 1.5 and no height lock, a pointer over both an end and a height handle gets
        // the height handle. A locked height puts the ends first, since there are no height
        // handles to find.
        if (endsFirst)
            tryEnds(HandleHitKind::End, true);
        tryHeightHandles();
        if (!endsFirst)
            tryEnds(HandleHitKind::End, true);
    } else if (!found && tool == FigureToolCode::Rotate && GetObjHandles()) {
        // The false makes tryEnds pass over the locks of the two ends; for rotation it is the
        // rotation lock that hides them.
        if (!GetLockRotate())
            tryEnds(HandleHitKind::Rotation, false);
        tryHeightHandles();
    }
    if (!found)
        return FALSE;
    // Written after a hit alone, so a miss in this search leaves the caller's hit as it was.
    hit = *found;
    if (setActive)
        m_ActiveHandle = found->index;
    return TRUE;
}

void CConnectorFigure::DrawMarks(std::span<const int> marks, int colour, int markKind)
{
    // With this tool a 1-D connector shows its selection in place of the marks, and nothing on a
    // blocked layer or during a drag.
    if (!Is2D() && m_pContext && m_pContext->GetToolCode() == kConnectionPointTool) {
        if (IsLayerBlocked(1) || IsTracked())
            return;
        DrawSelection(colour);
        return;
    }
    // The base marks leave out the height handles of a routed connector and the controls
    // whose segments are not shown.
    CGeometryFigure::DrawMarks(marks, colour, markKind);
}

// ---- Controls

void CConnectorFigure::MoveControl(CDPoint pagePoint, int index)
{
    // Moves one inner segment of the route. Control 0 belongs to the segment next to the last one,
    // and higher indexes go back towards the begin. The new place is kept as a pin for later
    // routes and also written straight into the two rows of the segment.
    const auto controls = GetControls();
    CGeometrySection* section = FirstSection();
    if (!IsRouting() || !section || index < 0 || index >= kPinCount ||
        index >= static_cast<int>(controls.size())) {
        CGeometryFigure::MoveControl(pagePoint, index);
        return;
    }
    Invalidate();
    CControlRow& control = *controls[static_cast<std::size_t>(index)];
    SegmentPin& pin = m_Pins[static_cast<std::size_t>(index)];
    // WriteRouteRows sets XBehaviour to 1 when the two rows of the segment differ in x, so
    // non-zero means a horizontal segment, which moves in y alone.
    const bool horizontal = control.XBehaviour.GetByte() != 0;
    if (control.m_ShowHandle) {
        const CDPoint p = PageToLocal(pagePoint);
        CFigure* parent = GetParent();
        // Kept in parent coordinates, like the ends, because the connector's own frame can change
        // before ApplySegmentPins turns the pin back into a local point.
        pin.position = parent ? parent->PageToLocal(pagePoint) : pagePoint;
        if (control.XBehaviour.GetByte() == 0) {
            control.X.SetValue(p.x);
            control.XDyn.SetValue(p.x);
            MakeCellProportional(&control.X, &Width);
            ReportCell(*this, control.X);
            // State 1 holds the x of a vertical segment and state 2, below, the y of a horizontal
            // one. ApplySegmentPins drops the pins when the state no longer fits the segment's
            // direction.
            pin.state = 1;
        }
        if (control.YBehaviour.GetByte() == 0) {
            control.Y.SetValue(p.y);
            control.YDyn.SetValue(p.y);
            MakeCellProportional(&control.Y, &Height);
            ReportCell(*this, control.Y);
            pin.state = 2;
        }
    }
    const int n = section->GetRowCount();
    // Rows are counted from the end, because WriteRouteRows leaves the spare rows at the begin.
    // With 7 rows and index 1 the segment lies between rows 4 and 3; both get the same coordinate,
    // or the segment would slant.
    for (const int r : {n - 2 - index, n - 3 - index}) {
        CGeometryRow* row = section->GetRow(r);
        if (!row)
            continue;
        if (horizontal) {
            row->Y.SetValue(control.Y.GetValue());
            MakeCellProportional(&row->Y, &Height);
            OnCellChanged(&row->Y);
        } else {
            row->X.SetValue(control.X.GetValue());
            MakeCellProportional(&row->X, &Width);
            OnCellChanged(&row->X);
        }
    }
    PlaceControls();
    SetTrackMode(-1);
    Invalidate();
    NotifyRowCells();
}

// ---- Connection points on the route

BOOL CConnectorFigure::AttachPointToRoute(CConnectRow& row, CDPoint local)
{
    // Finds the point of the route nearest to local and ties the row to it with formulas on the
    // geometry rows, so that the connection point follows the route. When it returns FALSE the row
    // has not been touched, and the caller places it.
    const CGeometrySection* section = FirstSection();
    if (!section || section->GetRowCount() < 2)
        return FALSE;
    int best = -1;
    double bestSquared = 0.0;
    CDPoint bestFoot;
    for (int i = 1; i < section->GetRowCount(); ++i) {
        const CDPoint a = section->GetRow(i - 1)->GetEndPoint();
        const CDPoint b = section->GetRow(i)->GetEndPoint();
        const CDPoint foot = CGeometryRow::NearestPointOnSegment(a, b, local);
        const double squared = SquaredHandleDistance(foot, local);
        // The comparison is strict, so a point equally near to two segments, as at a corner, stays
        // with the earlier one.
        if (best == -1 || squared < bestSquared) {
            best = i;
            bestSquared = squared;
            bestFoot = foot;
        }
    }
    // The limit itself is outside: a point 2.9 units away gives 8.41 and attaches, one at exactly
    // 3 gives 9 and does not.
    if (bestSquared >= kAttachSquared)
        return FALSE;
    const CDPoint a = section->GetRow(best - 1)->GetEndPoint();
    const CDPoint b = section->GetRow(best)->GetEndPoint();
    const double d1 = std::sqrt(SquaredHandleDistance(bestFoot, a));
    const double d2 = std::sqrt(SquaredHandleDistance(bestFoot, b));
    std::string x;
    std::string y;
    // Formula rows count from 1 and section rows from 0, so the start of the segment, row best -
    // 1, is named with best and its end with best + 1.
    if (d1 <= kSameDistance) {
        x = FormatWin("Geometry1.X%d", best);
        y = FormatWin("Geometry1.Y%d", best);
    } else if (d2 > kSameDistance) {
        // The foot divides the segment in the ratio d1 to d2. From x = 0 to x = 10 with the foot
        // at 2.5, r is 2.5 / 7.5 = 0.333333, and (0 + 0.333333 * 10) / 1.333333 gives 2.5 again.
        const double r = d1 / d2;
        x = FormatWin("(Geometry1.X%d+%f*Geometry1.X%d)/%f", best, r, best + 1, r + 1);
        y = FormatWin("(Geometry1.Y%d+%f*Geometry1.Y%d)/%f", best, r, best + 1, r + 1);
    } else {
        x = FormatWin("Geometry1.X%d", best + 1);
        y = FormatWin("Geometry1.Y%d", best + 1);
    }
    // The links of the old formula go first, and Compile comes last because it needs the new
    // formula in place.
    auto write = [this](CDoubleCell& cell, double value, const std::string& formula) {
        ReleaseCellLinks(&cell);
        cell.SetValue(value);
        cell.SetFormula(formula);
        cell.Compile(this);
    };
    write(row.X, bestFoot.x, x);
    write(row.Y, bestFoot.y, y);
    return TRUE;
}

void CConnectorFigure::AddConnectionPoint(CDPoint pagePoint)
{
    if (!IsRouting()) {
        CGeometryFigure::AddConnectionPoint(pagePoint);
        return;
    }
    const CDPoint local = PageToLocal(pagePoint);
    CConnectRow& row = AppendConnectionPoint(std::make_unique<CConnectRow>());
    // Too far from the route to attach: the point stays where it was clicked and is made
    // proportional to the connector's size.
    if (!AttachPointToRoute(row, local)) {
        row.X.SetValue(local.x);
        row.Y.SetValue(local.y);
        MakeCellProportional(&row.X, &Width);
        MakeCellProportional(&row.Y, &Height);
    }
    // Undo removes the row just appended. The count is taken after the append, so with three
    // points now the record names index 2.
    if (IsRecordingUndo())
        AddUndoRecord(
            std::make_unique<CEditRecord>(EditKind::RemoveConnectionRow, this,
                                          static_cast<int>(GetConnectionPoints().size()) - 1));
}

void CConnectorFigure::MoveConnectionPoint(CDPoint pagePoint, int index)
{
    CConnectRow* row = GetConnectionPoint(index);
    if (!IsRouting() || !row) {
        CGeometryFigure::MoveConnectionPoint(pagePoint, index);
        return;
    }
    Invalidate();
    const CDPoint local = PageToLocal(pagePoint);
    if (!AttachPointToRoute(*row, local)) {
        // An earlier attachment may have left route formulas in these cells. They go before the
        // plain values are set, or the point would still depend on the route.
        for (CDoubleCell* cell : {&row->X, &row->Y}) {
            ReleaseCellLinks(cell);
            cell->ClearFormula();
        }
        row->X.SetValue(local.x);
        row->Y.SetValue(local.y);
        MakeCellProportional(&row->X, &Width);
        MakeCellProportional(&row->Y, &Height);
    }
    ReportCell(*this, row->X);
    ReportCell(*this, row->Y);
    AddChangeFlags(ChangeBit::GluedMoved);
    SetTrackMode(-1);
}

// ---- Hit tests

CFigure* CConnectorFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    // A straight 1-D connector passes 3 in place of the caller's layerTest; the others pass it on
    // unchanged.
    if (Is2D() || m_routed)
        return CGeometryFigure::HitTest(pagePoint, layerTest);
    return CGeometryFigure::HitTest(pagePoint, 3);
}

// ---- Drags

void CConnectorFigure::BeginTracking(CFigureList* dragList)
{
    // These drags change the rows by hand, so the routing is dropped before the base class starts
    // the drag.
    const int mode = GetTrackMode();
    if (!Is2D() && (mode == kTrackMoveRows || mode == kTrackVertex || mode == kTrackRowPart))
        DropRouting();
    CGeometryFigure::BeginTracking(dragList);
}

void CConnectorFigure::ApplyTracking(CDPoint point, BOOL alternate)
{
    const int mode = GetTrackMode();
    CGeometryFigure::ApplyTracking(point, alternate);
    // The end follows the pointer (its glue looked for on the way) and the route with it.
    if (!Is2D() && (mode == kTrackDrawConnector || mode == kTrackEnd))
        RecalcRoute();
}

BOOL CConnectorFigure::EndTracking(int flags)
{
    // Read before the base call, so that the test below uses the mode of the drag that is ending,
    // whatever the base call does to it.
    const int mode = GetTrackMode();
    const BOOL valid = CGeometryFigure::EndTracking(flags);
    if (!Is2D() && mode == kTrackDrawConnector)
        FitToContents();
    return valid;
}

void CConnectorFigure::DrawTracking(void* argument)
{
    // While a routed connector is drawn or one of its ends dragged, the feedback is the router's
    // present path, which ApplyTracking has just renewed. Rotation draws nothing, and other drags
    // use the base feedback.
    const int mode = GetTrackMode();
    if (Is2D() || !m_routed) {
        CGeometryFigure::DrawTracking(argument);
        return;
    }
    if (mode == kTrackRotate)
        return;
    if (mode != kTrackDrawConnector && mode != kTrackEnd) {
        CGeometryFigure::DrawTracking(argument);
        return;
    }
    CGdiSurface* surface = m_pContext ? m_pContext->GetSurface() : nullptr;
    const std::vector<CDPoint>& path = m_Router.GetPath();
    if (!surface || !surface->GetDC() || path.size() < 2)
        return;
    std::vector<POINT> points;
    points.reserve(path.size());
    // Path nodes are local to the connector and go through the page to device points.
    for (const CDPoint node : path)
        points.push_back(m_pContext->DocToDevicePoint(LocalToPage(node)));
    CPen pen;
    pen.CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    // The old pen has to be selected back before pen goes out of scope, because GDI does not
    // delete a pen that is still selected. The transparent mode keeps the gaps between the dots
    // unfilled.
    CPen* previousPen = surface->SelectPen(&pen);
    const int previousMode = surface->SetBkMode(TRANSPARENT);
    surface->MoveTo(points.front().x, points.front().y);
    // The first point was used by MoveTo, so five nodes give a count of four.
    surface->LineToPoints(points.data() + 1, static_cast<int>(points.size()) - 1);
    surface->SetBkMode(previousMode);
    surface->SelectPen(previousPen);
}
