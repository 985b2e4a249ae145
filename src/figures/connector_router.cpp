/*
 * Finds a right-angled route between two points past up to two boxes. A Route method lays out
 * candidate nodes, mostly where channel lines cross, and returns a code for the boxes that count.
 * SearchRoute then spreads from the begin over nodes that share an x or a y, and BuildPath follows
 * the parent links back from the end. These steps share m_Nodes, where index 0 is the begin and 1
 * the end, and must run in this order. Nodes and lines pile up, so Clear has to come before a new
 * route.
 */
#include "figures/connector_router.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

constexpr double kClearance = 0.5; // how near a segment may come to a box edge

// A path length as the search keeps it: truncated toward zero, held inside int.
int TruncateCost(double cost)
{
    // The test is negated so that a NaN also ends here and counts as the longest path. An ordinary
    // cost of 12.9 becomes 12.
    if (!(cost < static_cast<double>(INT_MAX)))
        return INT_MAX;
    if (!(cost > 0.0))
        return 0;
    return static_cast<int>(cost);
}

// Both ends are included, so 0 to 5 and 5 to 9 overlap.
bool Overlaps(double lo, double hi, double from, double to)
{
    return lo <= to && hi >= from;
}

// A box seen with x and y exchanged, so that one test serves both directions.
CDRect Transposed(const CDRect& box)
{
    return CDRect(box.top, box.left, box.bottom, box.right);
}

// Whether a vertical segment at x from lo to hi runs through the box or along one of its
// vertical sides. Boxes without height take no part.
bool HitsBox(double x, double lo, double hi, const CDRect& box)
{
    if (box.bottom - box.top == 0.0)
        return false;
    // Half a unit outside either vertical side still goes on to the tests below; farther out
    // cannot hit.
    if (x < box.left - kClearance || x > box.right + kClearance)
        return false;
    // A crossing has to span the whole height, less half a unit at each end. A segment that only
    // reaches part-way in does not count, which lets a route leave the box from a glued end inside
    // it. For a box from 0 to 10, a segment from 4 to 30 passes and one from 0.4 to 9.6 is a hit.
    if (hi >= box.bottom - kClearance && lo <= box.top + kClearance)
        return true; // crosses it
    const bool nearSide =
        std::fabs(x - box.left) <= kClearance || std::fabs(x - box.right) <= kClearance;
    return nearSide && Overlaps(lo, hi, box.top - kClearance, box.bottom + kClearance);
}

// Whether a vertical segment outside two boxes keeps the margin from the nearer one.
bool TooNearBetween(double x, double lo, double hi, const CDRect& b1, const CDRect& b2,
                    double margin)
{
    auto overlapsBox = [lo, hi](const CDRect& b) {
        return Overlaps(lo, hi, b.top - kClearance, b.bottom + kClearance);
    };
    // Left of both boxes. With a margin of 50 and a left side at 100, a segment at 60 is only 40
    // away and too near, provided it runs beside that box in height.
    if (x <= b1.left + kClearance && x <= b2.left + kClearance) {
        if ((b1.left - x < margin && overlapsBox(b1)) || (b2.left - x < margin && overlapsBox(b2)))
            return true;
    }
    // Not right of both boxes: here the segment may run between them, where no margin is asked
    // for, so a narrow gap can still be used.
    if (x < b1.right - kClearance || x < b2.right - kClearance)
        return false;
    return (x - b1.right < margin && overlapsBox(b1)) || (x - b2.right < margin && overlapsBox(b2));
}

} // namespace

void CConnectorRouter::Clear()
{
    m_Nodes.clear();
    m_Horizontal.clear();
    m_Vertical.clear();
    m_Path.clear();
}

CDRect CConnectorRouter::Inflate(const CDRect& box, double amount)
{
    return CDRect(box.left - amount, box.top - amount, box.right + amount, box.bottom + amount);
}

int CConnectorRouter::GetSideOfBox(const CDRect& box, CDPoint p)
{
    // The sides are 0 top, 1 left, 2 bottom and 3 right. Distances are measured in half heights
    // and half widths, so that a long box does not favour its short sides. In a box 40 wide and 20
    // high, the point (30, 8) gives 0.8, 1.2, 1.5 and 0.5, hence side 3.
    const double height = box.bottom - box.top;
    const double width = box.right - box.left;
    // A flat box has to leave before the divisions below. Without height the side is 0, and
    // without width 1.
    if (height == 0.0)
        return 0;
    if (width == 0.0)
        return 1;
    const double distances[4] = {
        (p.y - box.top) / (height / 2),    // side 0
        (box.bottom - p.y) / (height / 2), // side 2
        (p.x - box.left) / (width / 2),    // side 1
        (box.right - p.x) / (width / 2),   // side 3
    };
    const int sides[4] = {0, 2, 1, 3};
    int side = -1;
    // The centre is at 1.0 from every side and so gets -1. On a tie the side listed first wins. A
    // point outside also gets a side, which is why callers test IsInside as well.
    double best = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (distances[i] < best) {
            best = distances[i];
            side = sides[i];
        }
    }
    return side;
}

// ---- Nodes and lines

void CConnectorRouter::AddRouteNode(CDPoint point)
{
    // A full list or a point already present adds nothing. Level, parent and cost of -1 mark a
    // node that the search has not reached.
    if (m_Nodes.size() >= kMaxNodes)
        return;
    for (const RouteNode& node : m_Nodes) {
        if (node.point.x == point.x && node.point.y == point.y)
            return;
    }
    m_Nodes.push_back(RouteNode{point, -1, -1, -1});
}

void CConnectorRouter::InitEndNodes(CDPoint begin, CDPoint end)
{
    // The ends go to the front, so nodes added earlier move up by two; this has to happen before
    // the search stores parent indexes. The begin starts at level 0 with cost 0, which is what
    // sets the search going.
    m_Begin = begin;
    m_End = end;
    const RouteNode ends[2] = {RouteNode{begin, 0, -1, 0}, RouteNode{end, -1, -1, -1}};
    m_Nodes.insert(m_Nodes.begin(), std::begin(ends), std::end(ends));
}

void CConnectorRouter::AddHorizontal(double y, double x1, double x2)
{
    // A line beyond kMaxLines is dropped; the route then has fewer channels to choose from.
    if (m_Horizontal.size() < kMaxLines)
        m_Horizontal.push_back(RouteLine{CDPoint(x1, y), CDPoint(x2, y)});
}

void CConnectorRouter::AddVertical(double x, double y1, double y2)
{
    if (m_Vertical.size() < kMaxLines)
        m_Vertical.push_back(RouteLine{CDPoint(x, y1), CDPoint(x, y2)});
}

void CConnectorRouter::NormalizeLines()
{
    // Clipping and the crossing test expect p1 to have the smaller coordinate. Stubs may be laid
    // from the larger to the smaller one, so this has to run before ClipLinesBy.
    for (RouteLine& line : m_Horizontal) {
        if (line.p1.x > line.p2.x)
            std::swap(line.p1, line.p2);
    }
    for (RouteLine& line : m_Vertical) {
        if (line.p1.y > line.p2.y)
            std::swap(line.p1, line.p2);
    }
}

int CConnectorRouter::ClipVerticalLine(RouteLine& line, const CDRect& box, RouteLine* rest)
{
    const double x = line.p1.x;
    const double a = line.p1.y;
    const double b = line.p2.y;
    // The comparisons are strict, so a line along a side of the box or ending on its edge is left
    // alone.
    if (!(box.left < x && x < box.right && box.top < b && box.bottom > a))
        return 0;
    // The box lies inside the line. A line from 0 to 100 and a box from 30 to 60 leave 0 to 30 in
    // line and 60 to 100 in rest. This is the one case that returns 1.
    if (box.top > a && box.bottom < b) {
        line.p2.y = box.top;
        if (rest)
            *rest = RouteLine{CDPoint(x, box.bottom), CDPoint(x, b)};
        return 1;
    }
    // One end is in the box and is drawn back to the edge: a line from 0 to 50 and a box from 30
    // to 80 leave 0 to 30.
    if (box.top > a)
        line.p2.y = box.top;
    else if (box.bottom < b)
        line.p1.y = box.bottom;
    // A box that covers the whole line leaves it as it is.
    return 0;
}

int CConnectorRouter::ClipHorizontalLine(RouteLine& line, const CDRect& box, RouteLine* rest)
{
    // The line and the box are both turned over, clipped as a vertical case and turned back. piece
    // has a meaning only when split is 1.
    RouteLine swapped{CDPoint(line.p1.y, line.p1.x), CDPoint(line.p2.y, line.p2.x)};
    RouteLine piece;
    const int split = ClipVerticalLine(swapped, Transposed(box), &piece);
    line = RouteLine{CDPoint(swapped.p1.y, swapped.p1.x), CDPoint(swapped.p2.y, swapped.p2.x)};
    if (split && rest)
        *rest = RouteLine{CDPoint(piece.p1.y, piece.p1.x), CDPoint(piece.p2.y, piece.p2.x)};
    return split;
}

void CConnectorRouter::ClipLinesBy(const CDRect& box)
{
    // Pieces split off are appended and clipped when the loop reaches them; every split makes
    // pieces that no longer overlap the box, so the loop ends.
    for (std::size_t i = 0; i < m_Horizontal.size(); ++i) {
        RouteLine rest;
        // The line is changed in a copy and written back before push_back, which may move the
        // elements of the vector.
        RouteLine line = m_Horizontal[i];
        const int split = ClipHorizontalLine(line, box, &rest);
        m_Horizontal[i] = line;
        if (split && m_Horizontal.size() < kMaxLines)
            m_Horizontal.push_back(rest);
    }
    for (std::size_t i = 0; i < m_Vertical.size(); ++i) {
        RouteLine rest;
        RouteLine line = m_Vertical[i];
        const int split = ClipVerticalLine(line, box, &rest);
        m_Vertical[i] = line;
        if (split && m_Vertical.size() < kMaxLines)
            m_Vertical.push_back(rest);
    }
}

void CConnectorRouter::AddCrossingNodes()
{
    // Runs on normalized and clipped lines. Line ends are included, so a stub that just reaches a
    // channel still gives a node there.
    for (const RouteLine& h : m_Horizontal) {
        for (const RouteLine& v : m_Vertical) {
            const double x = v.p1.x;
            const double y = h.p1.y;
            if (x >= h.p1.x && x <= h.p2.x && y >= v.p1.y && y <= v.p2.y)
                AddRouteNode(CDPoint(x, y));
        }
    }
}

// ---- The channel graphs

int CConnectorRouter::RouteFree(CDPoint begin, CDPoint end)
{
    // Without boxes two nodes are enough, for a path with its middle segment halfway between the
    // ends. From (0, 0) to (10, 40) they are (5, 0) and (5, 40). When the ends share an x, both
    // nodes fall on the ends and are dropped as duplicates, which leaves a straight line.
    InitEndNodes(begin, end);
    if (std::fabs(begin.x - end.x) <= std::fabs(begin.y - end.y)) {
        const double x = (begin.x + end.x) / 2;
        AddRouteNode(CDPoint(x, begin.y));
        AddRouteNode(CDPoint(x, end.y));
    } else {
        const double y = (begin.y + end.y) / 2;
        AddRouteNode(CDPoint(begin.x, y));
        AddRouteNode(CDPoint(end.x, y));
    }
    return 0;
}

void CConnectorRouter::AddStub(const CDRect& box, const CDRect& region, CDPoint p, int side)
{
    // Links the box to the edge of the region on the side p leaves by. Where the two edges
    // coincide the line would have no length, so a single node is added. A flat box can be left
    // either way, so its stub crosses the whole region; flat boxes come with side 0 or 1, hence no
    // such test in the other cases.
    switch (side) {
    case 0:
        if (box.bottom - box.top == 0.0)
            AddVertical(p.x, region.top, region.bottom);
        else if (box.top != region.top)
            AddVertical(p.x, box.top, region.top);
        else
            AddRouteNode(CDPoint(p.x, box.top));
        return;
    case 1:
        if (box.right - box.left == 0.0)
            AddHorizontal(p.y, region.left, region.right);
        else if (box.left != region.left)
            AddHorizontal(p.y, box.left, region.left);
        else
            AddRouteNode(CDPoint(box.left, p.y));
        return;
    case 2:
        if (box.bottom != region.bottom)
            AddVertical(p.x, box.bottom, region.bottom);
        else
            AddRouteNode(CDPoint(p.x, box.bottom));
        return;
    case 3:
        if (box.right != region.right)
            AddHorizontal(p.y, box.right, region.right);
        else
            AddRouteNode(CDPoint(box.right, p.y));
        return;
    default: return;
    }
}

int CConnectorRouter::RouteBetweenBoxes(const CDRect& a, CDPoint p, const CDRect& c, CDPoint q)
{
    // An end at the centre of its box or outside it has no side to leave by and is treated as
    // free, so the route goes around the other box alone. The code -1 tells that the remaining box
    // belongs to the end.
    const int sideP = GetSideOfBox(a, p);
    if (sideP == -1 || !IsInside(a, p))
        return RouteAroundFigure(c, q, p, -1);
    const int sideQ = GetSideOfBox(c, q);
    if (sideQ == -1 || !IsInside(c, q))
        return RouteAroundFigure(a, p, q, 1);

    const double m = m_Margin;
    // The region is the box around both figures, grown by the margin. Its four edges are the outer
    // channels, on which a route can go around both.
    const CDRect u = Inflate(CDRect(std::min(a.left, c.left), std::min(a.top, c.top),
                                    std::max(a.right, c.right), std::max(a.bottom, c.bottom)),
                             m);
    AddHorizontal(u.top, u.left, u.right);
    AddHorizontal(u.bottom, u.left, u.right);
    AddVertical(u.left, u.top, u.bottom);
    AddVertical(u.right, u.top, u.bottom);

    // vs is 1 when c lies wholly above a, 2 when wholly below, and 0 when they share some height
    // or touch. hs says the same for left and right.
    int vs = 0;
    if (c.bottom < a.top)
        vs = 1;
    if (a.bottom < c.top)
        vs = 2;
    int hs = 0;
    if (c.right < a.left)
        hs = 1;
    if (a.right < c.left)
        hs = 2;
    if (vs != 0) {
        // The channel runs in the middle of the gap: with a ending at 100 and c starting at 160 it
        // is at 130.
        const double y = a.top <= c.bottom ? (a.bottom + c.top) / 2 : (c.bottom + a.top) / 2;
        AddHorizontal(y, u.left, u.right);
    }
    if (hs != 0) {
        const double x = a.left <= c.right ? (a.right + c.left) / 2 : (c.right + a.left) / 2;
        AddVertical(x, u.top, u.bottom);
    }
    for (const CDRect* box : {&a, &c}) {
        const CDRect grown = Inflate(*box, m);
        // With no gap between the boxes in this direction, the channels are the margins of the
        // boxes themselves. Those on the edge of the region are there already.
        if (hs == 0) {
            if (grown.left != u.left)
                AddVertical(grown.left, u.top, u.bottom);
            if (grown.right != u.right)
                AddVertical(grown.right, u.top, u.bottom);
        }
        if (vs == 0) {
            if (grown.top != u.top)
                AddHorizontal(grown.top, u.left, u.right);
            if (grown.bottom != u.bottom)
                AddHorizontal(grown.bottom, u.left, u.right);
        }
    }
    AddStub(a, u, p, sideP);
    AddStub(c, u, q, sideQ);

    // The order matters: clipping needs normalized lines, and the crossings are taken last so that
    // none comes from a piece inside a box. With the ends in place first, a crossing on an end is
    // dropped as a duplicate.
    NormalizeLines();
    ClipLinesBy(a);
    ClipLinesBy(c);
    InitEndNodes(p, q);
    AddCrossingNodes();
    return 2;
}

int CConnectorRouter::RouteAroundFigure(const CDRect& box, CDPoint p, CDPoint q, int code)
{
    const int side = GetSideOfBox(box, p);
    if (side == -1 || !IsInside(box, p)) {
        // The router's begin and end stay as the connector has them, whichever is p.
        return code == -1 ? RouteFree(q, p) : RouteFree(p, q);
    }
    const double m = m_Margin;
    const CDPoint begin = code == -1 ? q : p;
    const CDPoint end = code == -1 ? p : q;

    // Both points are in the same box, so the nodes allow paths with one corner, or with two and a
    // middle segment halfway.
    if (IsInside(box, q)) {
        const double midX = (p.x + q.x) / 2;
        const double midY = (p.y + q.y) / 2;
        AddRouteNode(CDPoint(p.x, q.y));
        AddRouteNode(CDPoint(p.x, midY));
        AddRouteNode(CDPoint(q.x, p.y));
        AddRouteNode(CDPoint(q.x, midY));
        AddRouteNode(CDPoint(midX, p.y));
        AddRouteNode(CDPoint(midX, q.y));
        // Both points leave by the same side on one line, where a direct path would run along that
        // side. These nodes lead out by the margin, along the box and back.
        if ((side == 1 || side == 3) && p.x == q.x) {
            const double x = side == 1 ? box.left - m : box.right + m;
            AddRouteNode(CDPoint(x, p.y));
            AddRouteNode(CDPoint(x, q.y));
        } else if ((side == 0 || side == 2) && p.y == q.y) {
            const double y = side == 0 ? box.top - m : box.bottom + m;
            AddRouteNode(CDPoint(p.x, y));
            AddRouteNode(CDPoint(q.x, y));
        }
        InitEndNodes(begin, end);
        AddCrossingNodes();
        return code;
    }

    // Where q lies from the box: vq is 1 above and 2 below, hq is 1 left and 2 right, and 0 means
    // within the box's extent.
    const int vq = q.y < box.top ? 1 : (q.y > box.bottom ? 2 : 0);
    const int hq = q.x < box.left ? 1 : (q.x > box.right ? 2 : 0);
    CDRect r(std::min(box.left, q.x), std::min(box.top, q.y), std::max(box.right, q.x),
             std::max(box.bottom, q.y));
    // The region ends at q on the side where q lies and one margin out on the others. With the box
    // from 0 to 100, q.y = -80 and a margin of 50, it runs from -80 to 150.
    if (vq != 1)
        r.top -= m;
    if (vq != 2)
        r.bottom += m;
    if (hq != 1)
        r.left -= m;
    if (hq != 2)
        r.right += m;

    // One channel lies halfway between the box and q, the other at the margin on the far side: -40
    // and 150 for the numbers above. With q level with the box, both are margins.
    switch (vq) {
    case 1:
        AddHorizontal((box.top + q.y) / 2, r.left, r.right);
        AddHorizontal(box.bottom + m, r.left, r.right);
        break;
    case 2:
        AddHorizontal((q.y + box.bottom) / 2, r.left, r.right);
        AddHorizontal(box.top - m, r.left, r.right);
        break;
    default:
        AddHorizontal(box.bottom + m, r.left, r.right);
        AddHorizontal(box.top - m, r.left, r.right);
        break;
    }
    switch (hq) {
    case 1:
        AddVertical((box.left + q.x) / 2, r.top, r.bottom);
        AddVertical(box.right + m, r.top, r.bottom);
        break;
    case 2:
        AddVertical((q.x + box.right) / 2, r.top, r.bottom);
        AddVertical(box.left - m, r.top, r.bottom);
        break;
    default:
        AddVertical(box.right + m, r.top, r.bottom);
        AddVertical(box.left - m, r.top, r.bottom);
        break;
    }

    // The stub from p out of its side: to the margin line, or on to the middle line towards q
    // when q lies beyond that side.
    switch (side) {
    // The exact comparison works because r.top came from the same subtraction whenever q is not
    // above. With q.y = -300, box top 0 and margin 50, the stub runs from -50 to the middle line
    // at -150.
    case 0:
        if (box.bottom - box.top == 0.0)
            AddVertical(p.x, r.top, r.bottom);
        else if (box.top - m == r.top)
            AddRouteNode(CDPoint(p.x, box.top - m));
        else
            AddVertical(p.x, box.top - m, (box.top + r.top) / 2);
        break;
    case 1:
        if (box.right - box.left == 0.0)
            AddHorizontal(p.y, r.left, r.right);
        else if (box.left - m == r.left)
            AddRouteNode(CDPoint(box.left - m, p.y));
        else
            AddHorizontal(p.y, box.left - m, (box.left + r.left) / 2);
        break;
    case 2:
        if (box.bottom + m == r.bottom)
            AddRouteNode(CDPoint(p.x, box.bottom + m));
        else
            AddVertical(p.x, box.bottom + m, (box.bottom + r.bottom) / 2);
        break;
    default:
        if (box.right + m == r.right)
            AddRouteNode(CDPoint(box.right + m, p.y));
        else
            AddHorizontal(p.y, box.right + m, (box.right + r.right) / 2);
        break;
    }
    // Lines through q in both directions join it to the channels; the search moves only between
    // nodes that share a coordinate.
    AddVertical(q.x, r.top, r.bottom);
    AddHorizontal(q.y, r.left, r.right);

    NormalizeLines();
    ClipLinesBy(box);
    InitEndNodes(begin, end);
    AddCrossingNodes();
    return code;
}

// ---- The search

bool CConnectorRouter::IsSegmentClear(CDPoint from, CDPoint to, BOOL vertical, const CDRect* box1,
                                      const CDRect* box2) const
{
    // A horizontal segment is tested as a vertical one with x and y exchanged.
    const double x = vertical ? from.x : from.y;
    const double a = vertical ? from.y : from.x;
    const double b = vertical ? to.y : to.x;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    // The default boxes are not read: each test below looks at its pointer first.
    const CDRect b1 = box1 ? (vertical ? *box1 : Transposed(*box1)) : CDRect();
    const CDRect b2 = box2 ? (vertical ? *box2 : Transposed(*box2)) : CDRect();
    if (box1 && HitsBox(x, lo, hi, b1))
        return false;
    if (box2 && HitsBox(x, lo, hi, b2))
        return false;
    // The margin is enforced only when there are two boxes; around a single one the half unit in
    // HitsBox is the limit.
    if (box1 && box2 && TooNearBetween(x, lo, hi, b1, b2, m_Margin))
        return false;
    return true;
}

void CConnectorRouter::ExpandNode(std::size_t index, const CDRect* box1, const CDRect* box2)
{
    // A copy, so that the values offered stay fixed while the loop writes to the nodes.
    const RouteNode from = m_Nodes[index];
    if (from.level >= kMaxSegments)
        return;
    auto offer = [&](RouteNode& node, double length, BOOL vertical) {
        // Nodes of this level or a lower one are final, and this also refuses the node itself. A
        // node already reached at the next level may still get a cheaper parent.
        if (node.level != -1 && from.level >= node.level)
            return;
        const double cost = length + from.cost;
        // An equal cost keeps the earlier parent. The stored cost is truncated and the new one is
        // not: after 12.9 was stored as 12, an offer of 12.4 does not replace it.
        if (node.cost != -1 && !(node.cost > cost))
            return;
        if (!IsSegmentClear(from.point, node.point, vertical, box1, box2))
            return;
        node.level = from.level + 1;
        node.parent = static_cast<int>(index);
        node.cost = TruncateCost(cost);
    };
    for (RouteNode& node : m_Nodes) {
        // Exact equality is enough, because nodes on one channel take their coordinate from the
        // same line.
        if (node.point.x == from.point.x)
            offer(node, std::fabs(node.point.y - from.point.y), TRUE);
        if (node.point.y == from.point.y)
            offer(node, std::fabs(node.point.x - from.point.x), FALSE);
    }
}

void CConnectorRouter::SearchRoute(const CDRect* box1, const CDRect* box2)
{
    if (m_Nodes.size() < 2)
        return;
    // A level is a number of segments, so the first level to reach the end has the fewest. The
    // whole level is expanded before node 1 is looked at, so that the cheapest parent within it is
    // kept.
    for (int level = 0; level < kMaxSegments; ++level) {
        for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
            if (m_Nodes[i].level == level)
                ExpandNode(i, box1, box2);
        }
        if (m_Nodes[1].level != -1)
            return;
    }
}

void CConnectorRouter::BuildPath()
{
    m_Path.clear();
    if (m_Nodes.size() < 2)
        return;
    // Parent links always lead to a node of a lower level, so the walk ends within the
    // number of segments; the bound guards the loop all the same.
    int index = 1;
    for (int steps = 0; index >= 0 && steps <= kMaxSegments; ++steps) {
        const RouteNode& node = m_Nodes[static_cast<std::size_t>(index)];
        // The walk goes from the end back, so inserting at the front puts the begin first. A route
        // of three segments gives four points.
        m_Path.insert(m_Path.begin(), node.point);
        index = node.parent;
    }
    // An unreached end has no parent, so the walk stops after one point; RecalcRoute takes that
    // size as a failed search.
    if (index >= 0 || m_Path.size() < 2)
        m_Path.assign(1, m_Nodes[1].point); // unreached: the end alone
}
