#pragma once

#include "geometry/geometry_row.h"

#include <cstdint>

class CDrawContext;

/// The curve of an arc row, computed from its cells and never stored: kept apart from the
/// row, since most path rows are straight lines that never use it.
struct PathArcState {
    CDPoint center;
    double radius = 0.0;
    double radius2 = 0.0; // the second semi-axis, or an ArcTo's straight marker
    double startAngle = 0.0;
    double sweep = 0.0;
    double ctrlAngle = 0.0;
    CDPoint relCenter; // the centre over Width and Height
    CDPoint auxPoint;
    CDPoint handleStart; // local position of an axis handle when its drag began
};

/// A row that continues a path as a straight line (LineTo), a circular arc through a control
/// point (ArcTo) or an arc of an ellipse through a control point with an aspect and an axis
/// angle (EllipseTo). The kind may change while the figure is edited; the operations whose
/// body depends on the curve run the body of the current kind.
///
/// Cells by kind: X, Y the end point; A, B the segment's midpoint (LineTo, kept scaled) or the
/// control point; C, D the second arc point (ArcTo) or the aspect and axis angle (EllipseTo).
/// The curve members are a cache computed from the cells and never stored; the curve and the
/// C and D cells are kept apart from the row, in one slot made when either is first needed.
class CPathRow : public CGeometryRow {
public:
    /// Plain cells, a LineTo.
    CPathRow();
    /// A row of the kind in the figure's section: every cell scaled by Width or Height with
    /// factor 0, a quarter sweep.
    CPathRow(CFigure* figure, int rowIndex, CGeometrySection* section, int sectionIndex, int kind);
    ~CPathRow() override;

    void MoveToFigure(CFigure* target) override;
    void AddFigureAngle(CFigure& source) override;
    void WriteDefaultFormulas() override;
    void PrepareCells() override;
    void GetBounds(CDPoint& min, CDPoint& max) override;
    int SetControlPoint(CDPoint pagePoint) override;
    void TrimAtStart(double length, LineEndCut& out, BOOL trims) override;
    void TrimAtEnd(double length, LineEndCut& out, BOOL trims) override;
    void BuildShapeSheetRow(CShapeSheetRow& row) override;
    void FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out) override;
    void DrawRow(CDPoint from, int fromCut, CDPoint to, int toCut) override;
    BOOL HitTestRow(std::vector<POINT>* points, CDPoint pagePoint) override;
    BOOL GetNearestPoint(CDPoint pagePoint, CDPoint& out) override;
    BOOL HitTestVertex(CDPoint local, HandleHit& hit, BOOL take) override;
    void DrawHandles(int selection, int column) override;
    void ExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                      BOOL exact) override;
    void UpdateAuxCells() override;
    void UpdateFactors() override;
    void UpdateAuxCellsAndFactors() override;
    void UnionHandleRects(CDRect& rect, int tool) override;
    /// After a resize: an ArcTo no longer circular becomes an EllipseTo, an EllipseTo that has
    /// become a circle an ArcTo again.
    void ReclassifyArc() override;
    /// The aspect (at least 1) and axis angle (0 to pi) of the ellipse through the row's points
    /// about the centre given relative to Width and Height; (0, 0) when none is found.
    CDPoint EllipseAspectAngle(CDPoint relativeCentre) override;
    void MoveEndPointTo(CDPoint pagePoint) override;
    /// Part 0 the end point, 1 the control point, 2 and 3 the ellipse axis handles (from
    /// m_HandleStart); higher parts do nothing.
    void OffsetPart(CDPoint vector, int part) override;
    void RebindCells() override;
    void UnregisterCells() override;
    void MoveBy(CDPoint vector) override;
    void RecalcPoints() override;
    void RecalcPointsInOrder(const PageMapping* mapping) override;
    int GetRowType() const override { return RowType::Path; }
    CCell* GetCell(int part) override;
    CCell* FindCell(int part) override;
    double GetParameter() const override { return Arc().sweep; }
    [[nodiscard]] std::unique_ptr<CGeometryRow> Clone(CFigure* figure) const override;

    /// Copies the row whole for the figure, except the axis handle's drag start and the points.
    void CopyFrom(const CPathRow& source, CFigure* figure);

    CDPoint GetControlPoint() const { return {A.GetValue(), B.GetValue()}; }
    void SetHandleStart(CDPoint start) { Arc().handleStart = start; }
    /// The arc's two auxiliary values, as a drawing tool starts a row.
    void SetAuxValues(double first, double second);
    /// Where the ellipse axis handles 2 and 3 lie (local units), their distance from the
    /// control point capped at 6400 device units.
    void GetAxisHandles(CDPoint& handle2, CDPoint& handle3) const;
    /// Ellipse axis handle 2 for part 2, handle 3 for any other part (local units, uncapped).
    CDPoint GetAxisHandle(int part) const;

private:
    // Where the curve lives: kNoArc or kQuarterArc (none yet; the curve reads as all zero, or
    // as a quarter sweep the way a row made for a kind starts), else a slot of the curve store
    // plus kFirstArcSlot. Declared first, it takes the four bytes the base class leaves free.
    static constexpr std::uint32_t kNoArc = 0;
    static constexpr std::uint32_t kQuarterArc = 1;
    static constexpr std::uint32_t kFirstArcSlot = 2;
    std::uint32_t m_ArcSlot = kNoArc;

public:
    CDoubleCell A;
    CDoubleCell B;
    /// C and D live beside the curve, made on first use: a straight row never needs them.
    /// Until then they read as new cells (a plain 0.0).
    CDoubleCell& C() { return Part().c; }
    CDoubleCell& D() { return Part().d; }
    const CDoubleCell& C() const { return ConstPart().c; }
    const CDoubleCell& D() const { return ConstPart().d; }
    /// Whether C and D have been made.
    bool HasArcCells() const { return m_ArcSlot >= kFirstArcSlot; }

protected:
    /// The curve, made on first use from what the row reads without one.
    PathArcState& Arc();
    /// The curve, or what the row reads without one.
    const PathArcState& Arc() const;

private:
    /// What a slot of the curve store holds: the curve and the C and D cells.
    struct ArcPart {
        PathArcState arc;
        CDoubleCell c;
        CDoubleCell d;
    };
    /// The slot, made on first use with the curve the row reads without one and new cells.
    ArcPart& Part();
    /// The slot, or a part of a quarter or no curve and new cells.
    const ArcPart& ConstPart() const;

    // The store of curves: slots in chunks that never move, free slots reused.
    static std::uint32_t TakeArcSlot(const PathArcState& initial);
    static void GiveArcSlot(std::uint32_t slot) noexcept;
    static ArcPart& PartAt(std::uint32_t slot);
    static PathArcState& ArcAt(std::uint32_t slot) { return PartAt(slot).arc; }

    // The LineTo bodies of the operations that depend on the kind.
    void LineDrawRow(CDPoint from, int fromCut, CDPoint to, int toCut);
    BOOL LineHitTestRow(std::vector<POINT>* points, CDPoint pagePoint);
    BOOL LineGetNearestPoint(CDPoint pagePoint, CDPoint& out);
    void LineExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max, BOOL exact);
    void LineUpdateAuxCells();
    void LineRecalcPoints(const PageMapping* mapping);
    BOOL LineHitControlPoint(CDPoint local, HandleHit& hit, double h);
    void LineFindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out);

    // The circular and elliptical arc bodies.
    void ArcDrawRow(CDPoint from, int fromCut, CDPoint to, int toCut);
    BOOL ArcHitTestRow(std::vector<POINT>* points, CDPoint pagePoint);
    BOOL ArcGetNearestPoint(CDPoint pagePoint, CDPoint& out);
    void ArcExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max, BOOL exact);
    void ArcUpdateAuxCells();
    void ArcRecalcPoints(const PageMapping* mapping);
    BOOL ArcHitControlPoint(CDPoint local, HandleHit& hit, double h, BOOL take);
    void EllipseDrawRow(CDPoint from, int fromCut, CDPoint to, int toCut);
    void EllipseExtendBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                             BOOL exact);
    void EllipseUpdateAuxCells();
    void EllipseRecalcPoints(const PageMapping* mapping);
    BOOL EllipseHitControlPoint(CDPoint local, HandleHit& hit, double h, BOOL take);
    // The ellipse fits by drag and track mode.
    void HalfEllipse();
    void QuarterEllipse(int trackMode);
    void KeepEllipseOnChord();
    void MoveEllipseRows();
    void SolveEllipse();
    /// The arc updates by track mode.
    void FitArcWhileDrawn();
    void FitArcToMovedEnds();
    void FitArcToMovedRows();
    void FitArcThroughControl();
    bool FitCircle(CDPoint p0, CDPoint k, CDPoint p1);
    void FinishArcFit();
    /// The point of the curve at an angle (ArcTo) or parameter (EllipseTo), local units.
    CDPoint ArcPointAt(double angle) const;
    CDPoint EllipsePointAt(double parameter) const;
    /// The row that the figure is drawing or dragging, or none.
    const CGeometryRow* CurrentRow() const;
    /// Tells the figure which part of the row the drag moves.
    void SetFigureDragIndex(int part);
    /// PrepareCells of a straight row's A or B: the cell made the reference times 0, then
    /// bound against the reference.
    void PrepareMidpoint(CDoubleCell& cell, CDoubleCell& reference);
    /// Writes a finite value into a cell as a number, dropping a formula of its own first.
    void PutPlain(CDoubleCell& cell, double value);
    /// Writes a finite value into a cell, which then follows Width (x) or Height (y).
    void PutProportional(CDPoint local);
    /// Stores a point's position relative to Width and Height where the divisor is not 0.
    void StoreRelative(CDPoint& target, CDPoint local) const;
    /// The walk over the cached points of an arc row.
    void CurveFindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out);

    void OffsetAxisHandle(CDPoint vector, int part);
    /// The local point between the previous row's end point and this row's.
    CDPoint GetChordMiddle() const;
    /// Draws a handle glyph of a row part: the selected column, the locked glyph, or `column`.
    void DrawPartGlyph(void (*glyph)(int, int, CDrawContext*, int), CDPoint local, bool selected,
                       int column);
    bool IsControlTool() const;
};
