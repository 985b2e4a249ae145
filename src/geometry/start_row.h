#pragma once

#include "geometry/geometry_row.h"

/// The first row of every geometry section: the path's first point. Its cached points are
/// always exactly that one point in page units.
class CStartRow : public CGeometryRow {
public:
    /// Plain cells of 0.0 and the one point (0, 0).
    CStartRow();
    /// The row 0 of the section: X and Y scaled by Width and Height with factor 0.
    CStartRow(CFigure* figure, CGeometrySection* section, int sectionIndex);

    void MoveToFigure(CFigure* target) override;
    void BuildShapeSheetRow(CShapeSheetRow& row) override;
    void DrawRow(CDPoint from, int fromCut, CDPoint to, int toCut) override;
    BOOL HitTestRow(std::vector<POINT>* points, CDPoint pagePoint) override;
    BOOL HitTestVertex(CDPoint local, HandleHit& hit, BOOL take) override;
    void DrawHandles(int selection, int column) override;
    void ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                      BOOL exact) override;
    /// Moves the first point; a closed section's last row follows it at once.
    void MoveEndPointTo(CDPoint pagePoint) override;
    /// Part 0 moves the first point; a closed section's closing point follows it (a closing
    /// spline knot keeps the shape of its handles).
    void OffsetPart(CDPoint vector, int part) override;
    void RecalcPoints() override;
    void RecalcPointsInOrder(const PageMapping* mapping) override;
    int GetRowType() const override { return RowType::Start; }
    /// The one point, always appended, even when it equals `last`.
    void EmitPolyline(std::vector<POINT>& points, POINT& last, CDPoint origin,
                      CDPoint scale) override;
    [[nodiscard]] std::unique_ptr<CGeometryRow> Clone(CFigure* figure) const override;

    void CopyFrom(const CStartRow& source, CFigure* figure) { CopyBaseFrom(source, figure); }
    /// Moves the first point by a local vector without reporting the change.
    void ShiftPoint(CDPoint vector);

private:
    /// Recalculates a closed section's closing point after the first point moved.
    void FollowClosingRow(CDPoint moved);
};
