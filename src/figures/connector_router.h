#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <cstddef>
#include <vector>

/// One candidate point of an orthogonal route, with what the search has found for it so far.
struct RouteNode {
    CDPoint point;
    int level = -1;  // segments from the begin node on the best path; -1 unreached
    int parent = -1; // index of the previous node on that path; -1 none
    int cost = -1;   // length of that path, truncated at each step; -1 none
};

/// A channel line of the router: horizontal (p1.y == p2.y) or vertical (p1.x == p2.x).
struct RouteLine {
    CDPoint p1;
    CDPoint p2;
};

/// The orthogonal router of a connector, in the connector's local units. It lays channel lines
/// around the obstacle boxes at a margin, makes candidate nodes where they cross, and searches
/// the nodes by number of segments first (at most five) and length second.
///
/// Boxes are normalised rectangles: left <= right, top <= bottom. Sides of a box: 0 the edge
/// y = top, 1 the edge x = left, 2 the edge y = bottom, 3 the edge x = right; -1 none.
class CConnectorRouter {
public:
    /// The most segments a route may have.
    static constexpr int kMaxSegments = 5;
    /// Nodes beyond this number are not made, so that no input makes the search unbounded.
    static constexpr std::size_t kMaxNodes = 4096;
    /// Lines beyond this number are not made.
    static constexpr std::size_t kMaxLines = 1024;

    /// Forgets the nodes, lines and path; the margin is kept.
    void Clear();
    void SetMargin(double margin) { m_Margin = margin; }
    double GetMargin() const { return m_Margin; }

    // ---- Building the channel graph. Each answers which boxes the search must use: 2 both,
    // 1 or -1 the one named by `code`, 0 none.

    /// No obstacle: two nodes halfway across the longer distance.
    int RouteFree(CDPoint begin, CDPoint end);
    /// The ends on two different boxes, p on a, q on c. An end off its box makes the other
    /// box the only obstacle (RouteAroundFigure with codes -1 and 1).
    int RouteBetweenBoxes(const CDRect& a, CDPoint p, const CDRect& c, CDPoint q);
    /// One obstacle; p lies on the box, q is the other end. Answers `code`, or 0 (RouteFree)
    /// when p is off the box or at its centre.
    int RouteAroundFigure(const CDRect& box, CDPoint p, CDPoint q, int code);

    // ---- The search.

    /// Expands the nodes level by level until the end node is reached or five levels are done.
    void SearchRoute(const CDRect* box1, const CDRect* box2);
    /// The path from the begin node to the end node along the parent links; one node (the end
    /// node) when the end was not reached.
    void BuildPath();

    // ---- Rules shared with the connector.

    /// The side of the box that the point belongs to; -1 at the centre.
    static int GetSideOfBox(const CDRect& box, CDPoint p);
    /// Whether the box holds the point, with a tolerance of 1e-8.
    static bool IsInside(const CDRect& box, CDPoint p) { return box.PtInRect(p) != FALSE; }
    /// Whether an axis-parallel segment keeps clear of the boxes (either may be none).
    bool IsSegmentClear(CDPoint from, CDPoint to, BOOL vertical, const CDRect* box1,
                        const CDRect* box2) const;
    /// Removes from a normalised line the part strictly inside the box; answers 1 with the
    /// second piece in `rest` when the line was split.
    static int ClipHorizontalLine(RouteLine& line, const CDRect& box, RouteLine* rest);
    static int ClipVerticalLine(RouteLine& line, const CDRect& box, RouteLine* rest);
    /// A box grown by the amount on all four sides.
    static CDRect Inflate(const CDRect& box, double amount);

    // ---- Accessors.

    const std::vector<RouteNode>& GetNodes() const { return m_Nodes; }
    const std::vector<RouteLine>& GetHorizontalLines() const { return m_Horizontal; }
    const std::vector<RouteLine>& GetVerticalLines() const { return m_Vertical; }
    const std::vector<CDPoint>& GetPath() const { return m_Path; }
    std::vector<CDPoint>& GetPath() { return m_Path; }

private:
    /// Appends a node unless one with exactly the same point is listed.
    void AddRouteNode(CDPoint point);
    /// Puts the begin node (level 0, cost 0) and the end node in front of the listed nodes.
    void InitEndNodes(CDPoint begin, CDPoint end);
    void AddHorizontal(double y, double x1, double x2);
    void AddVertical(double x, double y1, double y2);
    void NormalizeLines();
    /// Clips every line by the box, appending split-off pieces, which are clipped in turn.
    void ClipLinesBy(const CDRect& box);
    void AddCrossingNodes();
    void ExpandNode(std::size_t index, const CDRect* box1, const CDRect* box2);
    /// The stub that leads from an end on a box out to the region's border.
    void AddStub(const CDRect& box, const CDRect& region, CDPoint p, int side);

    double m_Margin = 50.0;
    CDPoint m_Begin;
    CDPoint m_End;
    std::vector<RouteNode> m_Nodes; // node 0 the begin, node 1 the end, once InitEndNodes ran
    std::vector<RouteLine> m_Horizontal;
    std::vector<RouteLine> m_Vertical;
    std::vector<CDPoint> m_Path; // begin first
};
