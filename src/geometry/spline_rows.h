#pragma once

#include "geometry/geometry_row.h"

#include <array>

/// The four control points of one cubic Bézier piece and its flattening into 34 points: the
/// start point, then the curve at the parameters s/32 for s = 0..32 (so the start point twice
/// and the end point last).
inline constexpr int kSplinePointCount = 34;
using SplinePoints = std::array<CDPoint, kSplinePointCount>;
void FlattenBezier(const std::array<CDPoint, 4>& control, SplinePoints& points);

/// The row that begins a spline: the spline starts at the end point of the row before it, and
/// A, B hold the outgoing handle of that start point (local units). X and Y follow the previous
/// row's point; the one cached point is that start point in page units. A SplineKnot follows.
class CSplineStartRow : public CGeometryRow {
public:
    /// Plain cells of 0.0 and one cached point.
    CSplineStartRow();
    /// A row of the figure's section: X, A scaled by Width and Y, B by Height, factor 0.
    CSplineStartRow(CFigure* figure, int rowIndex, CGeometrySection* section, int sectionIndex);

    void MoveToFigure(CFigure* target) override;
    void TrimAtStart(double length, LineEndCut& out, BOOL trims) override;
    /// "<n>.SplineStart" with X, Y, A, B.
    void BuildShapeSheetRow(CShapeSheetRow& row) override;
    void FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out) override;
    /// Places the start point's handle toward the first knot's incoming handle, half the
    /// distance to the first knot away.
    void RecomputeHandles() override;
    /// Draws the first knot whole while the spline is drawn or its handles are dragged, after
    /// the tangent line when this row is dragged.
    void DrawRow(CDPoint from, int fromCut, CDPoint to, int toCut) override;
    /// The tangent line and the handle (A, B), only with a vertex tool.
    void DrawHandles(int selection, int column) override;
    /// The handle (A, B) as part 1, only with a vertex tool and unlocked vertices.
    BOOL HitTestVertex(CDPoint local, HandleHit& hit, BOOL take) override;
    /// The box round the handle (A, B), whatever the tool.
    void UnionHandleRects(CDRect& rect, int tool) override;
    /// Drag index 0 moves the point, any other the handle.
    void MoveEndPointTo(CDPoint pagePoint) override;
    /// Part 0 the point, 1 the handle; then the row follows its start point again.
    void OffsetPart(CDPoint vector, int part) override;
    /// The grey line from the spline's start point to the handle.
    void DrawTangent();
    void ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                      BOOL exact) override;
    /// Keeps X and Y on the previous row's point (the handle moves along while tracking).
    void UpdateAuxCells() override;
    void UpdateFactors() override;
    void RebindCells() override;
    void UnregisterCells() override;
    void MoveBy(CDPoint vector) override;
    /// The start point, then the first knot, whose curve depends on this row's handle.
    void RecalcPoints() override;
    /// The start point only.
    void RecalcPointsInOrder(const PageMapping* mapping) override;
    int GetRowType() const override { return RowType::SplineStart; }
    CCell* GetCell(int part) override;
    [[nodiscard]] std::unique_ptr<CGeometryRow> Clone(CFigure* figure) const override;

    /// The base copy, then A and B whole.
    void CopyFrom(const CSplineStartRow& source, CFigure* figure);
    /// The spline's start point (the previous row's X and Y), local units; this row's own
    /// point when it has no previous row.
    CDPoint GetSplineStart() const;

    CDoubleCell A;
    CDoubleCell B;
};

/// A point of a spline with its incoming handle (A, B) and outgoing handle (C, D), normally
/// symmetric about the point (C = 2X - A, D = 2Y - B). The row's piece of the curve is the
/// Bézier from the previous point through the previous outgoing handle and this incoming
/// handle, cached as 34 page points.
class CSplineKnotRow : public CGeometryRow {
public:
    CSplineKnotRow();
    /// A row of the figure's section: X, A, C scaled by Width and Y, B, D by Height, factor 0.
    CSplineKnotRow(CFigure* figure, int rowIndex, CGeometrySection* section, int sectionIndex);

    void MoveToFigure(CFigure* target) override;
    void TrimAtEnd(double length, LineEndCut& out, BOOL trims) override;
    /// "<n>.SplineKnot" with X, Y, A, B; C and D are not shown.
    void BuildShapeSheetRow(CShapeSheetRow& row) override;
    void FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out) override;
    /// Places both handles smoothly: parallel to the chord between the neighbours, 0.4 times
    /// the distance to the nearer one; the last knot points its incoming handle at the
    /// previous knot's outgoing one. Single precision as the stored shapes were made.
    void RecomputeHandles() override;
    /// The cached points from the cuts; a knot dragged in modes 5 and 11 draws its tangent
    /// line first. Nothing while the points are not valid.
    void DrawRow(CDPoint from, int fromCut, CDPoint to, int toCut) override;
    BOOL HitTestRow(std::vector<POINT>* points, CDPoint pagePoint) override;
    /// The tangent line, the point and the handles, only with a vertex tool; the selection's
    /// tens digit highlights the point, units 1 the handle (A, B), 2 the handle (C, D).
    void DrawHandles(int selection, int column) override;
    /// The handle (A, B) as part 1, the point as part 0, the handle (C, D) as part 2 before
    /// another knot; only with a vertex tool and unlocked vertices.
    BOOL HitTestVertex(CDPoint local, HandleHit& hit, BOOL take) override;
    /// The boxes round both handles, whatever the tool.
    void UnionHandleRects(CDRect& rect, int tool) override;
    /// Keeps the handles mirrored about the point by the drag index during a drag (mode 6
    /// mirrors the incoming one; mode 5 and no drag change nothing).
    void UpdateAuxCells() override;
    /// Drag index 0 moves the point with both handles, 1 the handle (A, B), 2 (C, D); while
    /// the last knot is placed (mode 8) the two knots before it are smoothed again.
    void MoveEndPointTo(CDPoint pagePoint) override;
    /// Part 0 moves the point and, on unguarded axes, both handles; 1 and 2 a handle.
    void OffsetPart(CDPoint vector, int part) override;
    /// The grey line through the handles, or from (A, B) to the point without an outgoing
    /// handle; only with a vertex tool.
    void DrawTangent();
    /// Whether the knot shows its outgoing handle: it is followed by another knot.
    bool HasOutgoingHandle() const;
    /// The flattened point of the piece nearest to the page point (the first on a tie).
    BOOL GetNearestPoint(CDPoint pagePoint, CDPoint& out) override;
    void ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                      BOOL exact) override;
    void UpdateFactors() override;
    void RebindCells() override;
    void UnregisterCells() override;
    void MoveBy(CDPoint vector) override;
    void RecalcPoints() override;
    void RecalcPointsInOrder(const PageMapping* mapping) override;
    int GetRowType() const override { return RowType::SplineKnot; }
    CCell* GetCell(int part) override;
    [[nodiscard]] std::unique_ptr<CGeometryRow> Clone(CFigure* figure) const override;

    /// The base copy, then A, B, C and D whole.
    void CopyFrom(const CSplineKnotRow& source, CFigure* figure);
    /// The piece's control points P0..P3 in local units.
    std::array<CDPoint, 4> GetControlPoints() const;
    BOOL ArePointsValid() const { return m_PointsValid != 0; }

    CDoubleCell A;
    CDoubleCell B;
    CDoubleCell C;
    CDoubleCell D;

protected:
    int m_PointsValid = 0; // 1 after RecalcPoints, 0 after RecomputeHandles: nothing is drawn
};
