// Routing of a connector: the obstacle boxes of the glued targets, the driver of the router,
// the pinned segments and the route written into the rows.

#include "document/edit_record.h"
#include "figures/connector_figure.h"
#include "geometry/geometry_section.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>

namespace {

constexpr double kMarginUnits = 50.0; // 5 mm on paper, times the drawing scale
// Equal to ConnectorEditKind::SetRouteStyle, so running the record puts the route style back.
constexpr int kRouteStyleKind = 46;

// The smallest box around the points, in whatever order they come: (5, 9) and (2, 4) give left 2,
// top 4, right 5, bottom 9. Starting from the first point keeps the origin out of the box.
CDRect BoxOf(std::initializer_list<CDPoint> points)
{
    CDRect box;
    bool first = true;
    for (const CDPoint p : points) {
        if (first) {
            box = CDRect(p.x, p.y, p.x, p.y);
            first = false;
            continue;
        }
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

CDRect Shrunk(const CDRect& box, double amount)
{
    return CDRect(box.left + amount, box.top + amount, box.right - amount, box.bottom - amount);
}

} // namespace

void CConnectorFigure::ClearRoute()
{
    m_Router.Clear();
}

BOOL CConnectorFigure::GetRouteSegmentBox(CConnectorFigure& target, BOOL beginEnd, CDRect& out)
{
    // Finds the segment of the target's route on which this connector's end lies and gives its box
    // in this connector's local coordinates. The target's whole box would cover the empty space
    // between its segments as well.
    CGeometrySection* section = target.FirstSection();
    if (!section)
        return FALSE;
    CFigure* parent = GetParent();
    const CDPoint end = beginEnd ? CDPoint(BeginX().GetValue(), BeginY().GetValue())
                                 : CDPoint(EndX().GetValue(), EndY().GetValue());
    const CDPoint page = parent ? parent->LocalToPage(end) : end;
    const CDPoint point = target.PageToLocal(page);
    for (int i = 1; i < section->GetRowCount(); ++i) {
        const CDPoint a = section->GetRow(i - 1)->GetEndPoint();
        const CDPoint b = section->GetRow(i)->GetEndPoint();
        // A point exactly on the start of a segment is left to the segment that ends there. This
        // also passes over the spare rows of no length that WriteRouteRows leaves at the begin.
        if (a == point)
            continue;
        if (!target.IsNearSegment(point, a, b))
            continue;
        out = BoxOf({PageToLocal(target.LocalToPage(a)), PageToLocal(target.LocalToPage(b))});
        return TRUE;
    }
    return FALSE;
}

CDRect CConnectorFigure::GetObstacleBox(CFigure* target)
{
    if (!target)
        return CDRect();
    auto* connector = dynamic_cast<CConnectorFigure*>(target);
    // On another routed connector the obstacle is the one segment under the end. When no such
    // segment is found, the target's whole box is used as for other figures.
    if (connector && connector->IsRouting()) {
        CDRect box;
        if (GetRouteSegmentBox(*connector, target == GetBeginConnect() ? TRUE : FALSE, box))
            return box;
    }
    const double w = target->Width.GetValue();
    const double h = target->Height.GetValue();
    // All four corners are needed because the target may be turned against this connector. For a
    // square turned by 45 degrees, two opposite corners would give a box without width or height.
    return BoxOf({PageToLocal(target->LocalToPage(CDPoint(0, 0))),
                  PageToLocal(target->LocalToPage(CDPoint(w, h))),
                  PageToLocal(target->LocalToPage(CDPoint(0, h))),
                  PageToLocal(target->LocalToPage(CDPoint(w, 0)))});
}

int CConnectorFigure::Reroute()
{
    // Fills the router with candidate nodes and returns the boxes that the search must respect: 0
    // for none, 1 for the begin's, -1 for the end's, 2 for both. The nodes are added to those
    // already there, so ClearRoute has to come first.
    m_BeginPoint = ParentPointToLocal(CDPoint(BeginX().GetValue(), BeginY().GetValue()));
    m_EndPoint = ParentPointToLocal(CDPoint(EndX().GetValue(), EndY().GetValue()));
    m_Router.SetMargin(kMarginUnits * (m_pContext ? m_pContext->GetDrawingScale() : 1.0));
    CFigure* begin = GetBeginConnect();
    CFigure* end = GetEndConnect();
    if (!begin && !end)
        return m_Router.RouteFree(m_BeginPoint, m_EndPoint);
    if (begin && end && begin == end)
        return m_Router.RouteAroundFigure(GetObstacleBox(begin), m_BeginPoint, m_EndPoint, 1);
    if (begin && end)
        return m_Router.RouteBetweenBoxes(GetObstacleBox(begin), m_BeginPoint, GetObstacleBox(end),
                                          m_EndPoint);
    if (begin)
        return m_Router.RouteAroundFigure(GetObstacleBox(begin), m_BeginPoint, m_EndPoint, 1);
    // The router starts from the glued point, so the end is passed first here. The code -1 tells
    // it so, and the finished path still runs from begin to end.
    return m_Router.RouteAroundFigure(GetObstacleBox(end), m_EndPoint, m_BeginPoint, -1);
}

void CConnectorFigure::RecalcRoute()
{
    if (!IsRouting())
        return;
    ClearRoute();
    // The code can name fewer boxes than there are glued ends: when the begin does not lie inside
    // its own box, RouteBetweenBoxes goes on with the end's box alone and does not return 2.
    const int use = Reroute();
    const CDRect beginBox = GetObstacleBox(GetBeginConnect());
    const CDRect endBox = GetObstacleBox(GetEndConnect());
    const CDRect* first = nullptr;
    const CDRect* second = nullptr;
    if (use == 1 || use == 2)
        first = &beginBox;
    if (use == 2)
        second = &endBox;
    if (use == -1)
        first = &endBox;
    m_Router.SearchRoute(first, second);
    m_Router.BuildPath();
    // BuildPath leaves a single point when the search did not reach the end.
    if (m_Router.GetPath().size() <= 1) {
        // Around the obstacles it takes more than five segments: search again without them.
        ClearRoute();
        // ClearRoute also removed the nodes, so the graph is built again before the second search;
        // the levels of the first search are gone with them.
        Reroute();
        m_Router.SearchRoute(nullptr, nullptr);
        m_Router.BuildPath();
    }
    ApplySegmentPins();
}

void CConnectorFigure::GetShrunkBoxes(double amount, CDRect& begin, CDRect& end,
                                      const CDRect*& first, const CDRect*& second)
{
    // first is filled before second: with the end alone glued, first points to its box. The
    // pointers refer to the caller's begin and end, which must live as long as they are used.
    first = nullptr;
    second = nullptr;
    if (GetBeginConnect()) {
        begin = Shrunk(GetObstacleBox(GetBeginConnect()), amount);
        first = &begin;
    }
    if (GetEndConnect()) {
        end = Shrunk(GetObstacleBox(GetEndConnect()), amount);
        (first ? second : first) = &end;
    }
}

void CConnectorFigure::ClearSegmentPins()
{
    // During a drag the pins are kept, so a place where they do not fit for a moment does not lose
    // them.
    if (IsTracked())
        return;
    if (GetRouteStyle() == 0)
        return; // nothing pinned: nothing to record
    // The record has to be made before the states are cleared, because it holds the route style as
    // it is now.
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(kRouteStyleKind, this, GetRouteStyle()));
    for (SegmentPin& pin : m_Pins)
        pin.state = 0;
}

void CConnectorFigure::ApplySegmentPins()
{
    std::vector<CDPoint>& path = m_Router.GetPath();
    if (path.size() <= 2) {
        ClearSegmentPins();
        return;
    }
    // The number of inner nodes. A path of six points has c = 4; pin 0 then moves nodes 3 and 4,
    // pin 1 nodes 2 and 3.
    const int c = static_cast<int>(path.size()) - 2;
    CDRect beginBox;
    CDRect endBox;
    const CDRect* box1 = nullptr;
    const CDRect* box2 = nullptr;
    // The boxes are drawn in a little, so that a segment exactly on an edge is not refused for
    // touching it.
    GetShrunkBoxes(m_pContext ? m_pContext->GetDrawingScale() : 1.0, beginBox, endBox, box1, box2);
    auto inside = [&](CDPoint p) {
        return (box1 && CConnectorRouter::IsInside(*box1, p)) ||
               (box2 && CConnectorRouter::IsInside(*box2, p));
    };
    bool clearAtEnd = false;
    for (int i = kPinCount - 1; i >= 0; --i) {
        const SegmentPin& pin = m_Pins[static_cast<std::size_t>(i)];
        if (pin.state == 0)
            continue;
        // Pin i needs i + 2 inner nodes; otherwise its segment would include an end, which may not
        // move. With c = 2, pin 0 fits and pin 1 drops the pins.
        if (c < i + 2) {
            if (i > 0) {
                ClearSegmentPins();
                return;
            }
            clearAtEnd = true;
            continue;
        }
        const std::size_t pi = static_cast<std::size_t>(c - 1 - i);
        const std::size_t qi = static_cast<std::size_t>(c - i);
        CDPoint p = path[pi];
        CDPoint q = path[qi];
        const CDPoint pinned = ParentPointToLocal(pin.position);
        const bool vertical = p.y != q.y;
        // The new route may run this segment in the other direction, and then the pinned
        // coordinate no longer means anything for it.
        if (pin.state != (vertical ? 1 : 2)) {
            ClearSegmentPins();
            return;
        }
        if (vertical) {
            p.x = pinned.x;
            q.x = pinned.x;
        } else {
            p.y = pinned.y;
            q.y = pinned.y;
        }
        // Moving the segment also lengthens or shortens its two neighbours, so they are tested
        // along with it. The bound on c above keeps both indexes inside the path.
        const CDPoint before = path[pi - 1];
        const CDPoint after = path[qi + 1];
        const BOOL along = vertical ? TRUE : FALSE;
        const BOOL across = vertical ? FALSE : TRUE;
        if (!m_Router.IsSegmentClear(p, q, along, box1, box2) ||
            !m_Router.IsSegmentClear(before, p, across, box1, box2) ||
            !m_Router.IsSegmentClear(q, after, across, box1, box2) || inside(p) || inside(q)) {
            ClearSegmentPins();
            return;
        }
        // Written back at once, because the next lower pin starts from the node at qi and has to
        // see it moved.
        path[pi] = p;
        path[qi] = q;
    }
    if (clearAtEnd)
        ClearSegmentPins();
}

void CConnectorFigure::WriteRouteRows()
{
    if (!IsRouting())
        return;
    CGeometrySection* section = FirstSection();
    const std::vector<CDPoint>& path = m_Router.GetPath();
    const int n = section ? section->GetRowCount() : 0;
    // A path that does not reach the end, or needs more rows than the section has, leaves the
    // rows as they are.
    if (path.size() < 2 || static_cast<int>(path.size()) > n)
        return;
    // The section keeps its number of rows. With 7 rows and a path of five points, k is 3: row 0
    // is the begin, row 6 the end, rows 3 to 5 the inner nodes, and rows 1 and 2 lie on the begin.
    const int k = static_cast<int>(path.size()) - 2;
    const CDPoint begin = ParentPointToLocal(CDPoint(BeginX().GetValue(), BeginY().GetValue()));
    const CDPoint end = ParentPointToLocal(CDPoint(EndX().GetValue(), EndY().GetValue()));
    auto put = [section](int index, CDPoint p) {
        CGeometryRow* row = section->GetRow(index);
        row->X.SetValue(p.x);
        row->Y.SetValue(p.y);
    };
    put(n - 1, end);
    put(0, begin);
    for (int j = 0; j < k; ++j)
        put(n - 1 - k + j, path[static_cast<std::size_t>(j + 1)]);
    for (int i = 1; i <= n - k - 2; ++i)
        put(i, begin);
    m_SegmentCount = k + 1;
    for (const auto& row : section->m_Rows) {
        MakeCellProportional(&row->X, &Width);
        MakeCellProportional(&row->Y, &Height);
    }
    NotifyRowCells();

    const auto controls = GetControls();
    // With k = 3, two controls are shown and placed. With k = 1 none is shown, yet control 0 is
    // still placed and gets its behaviours.
    const int shown = k <= 1 ? 0 : std::min(k - 1, kPinCount);
    const int placed = k <= 0 ? 0 : std::min(std::max(k - 1, 1), kPinCount);
    for (int i = 0; i < static_cast<int>(controls.size()) && i < kPinCount; ++i) {
        CControlRow& control = *controls[static_cast<std::size_t>(i)];
        control.m_ShowHandle = i < shown ? 1 : 0;
        if (i >= placed)
            continue;
        PlaceControl(i);
        const CGeometryRow* a = section->GetRow(n - 3 - i);
        const CGeometryRow* b = section->GetRow(n - 2 - i);
        if (!a || !b)
            continue;
        // A behaviour of 1 fixes that coordinate. A horizontal segment differs in x, so its
        // control keeps x and moves in y, which is how MoveControl reads it.
        control.XBehaviour.SetValue(a->X.GetValue() != b->X.GetValue() ? 1 : 0);
        control.YBehaviour.SetValue(a->Y.GetValue() != b->Y.GetValue() ? 1 : 0);
    }
    for (const auto& control : controls) {
        MakeCellProportional(&control->X, &Width);
        MakeCellProportional(&control->Y, &Height);
    }
    if (m_pContext)
        m_pContext->RequestHandleCheck();
}
