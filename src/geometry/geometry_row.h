#pragma once

#include "core/cell.h"
#include "core/geometric_types.h"
#include "geometry/row_points.h"
#include "platform/win_types.h"

#include <cstddef>
#include <memory>
#include <vector>

class CArchiveEx;
class CFigure;
class CGeometrySection;
class CShapeSheetRow;
struct FigureTransform;
struct HandleHit;

/// The kind of a geometry row, kept in the row and changed when a path row switches kind.
struct RowKind {
    static constexpr int Start = 0;
    static constexpr int LineTo = 1;
    static constexpr int ArcTo = 2;
    static constexpr int EllipseTo = 3;
    static constexpr int SplineKnot = 4;
    static constexpr int SplineStart = 5;
};

/// The class of a geometry row, by which file readers choose the class to make; path rows of
/// every kind share one code.
struct RowType {
    static constexpr int Base = 0;
    static constexpr int Start = 1;
    static constexpr int Path = 2;
    static constexpr int SplineKnot = 4;
    static constexpr int SplineStart = 5;
};

/// The cells of a row by part number.
struct RowPart {
    static constexpr int X = 0;
    static constexpr int Y = 1;
    static constexpr int A = 2;
    static constexpr int B = 3;
    static constexpr int C = 4;
    static constexpr int D = 5;
};

/// What a row's vertex hit test writes into HandleHit::kind, with HandleHit::index 0 for an end
/// point and 1 for a control point.
struct RowHandleKind {
    static constexpr int EndPoint = 5;
    static constexpr int ControlPoint = 11;
};

/// A line end placed on a path: its tip and direction into the path, and where the path's own
/// drawing stops under it (the row, the point index at which that row is cut, -1 for no cut,
/// and the page point the cut path runs to).
struct LineEndCut {
    CDPoint tip;
    double angle = 0.0;
    int row = 0;
    int cut = -1;
    CDPoint cutPoint;
};

/// A figure's local-to-page mapping taken once for a pass over many points: the arithmetic of
/// CFigure::LocalToParent with the figure's placement and parent transform, step by step, so
/// that every point comes out exactly as the figure's LocalToPage gives it.
struct PageMapping {
    CDPoint negLocPin;
    bool flipX = false;
    bool flipY = false;
    bool turns = false;
    bool outerTurns = false;
    double sine = 0.0;
    double cosine = 1.0;
    CDPoint origin;
    double outerFlipX = 1.0;
    double outerFlipY = 1.0;
    double outerSine = 0.0;
    double outerCosine = 1.0;
    CDPoint offset;

    CDPoint Map(CDPoint local) const
    {
        CDPoint v = local + negLocPin;
        if (flipX)
            v.x = -v.x;
        if (flipY)
            v.y = -v.y;
        if (turns)
            v = {v.x * cosine - v.y * sine, v.x * sine + v.y * cosine};
        v = v + origin;
        double px = v.x * outerFlipX;
        double py = v.y * outerFlipY;
        if (outerTurns) {
            const double rotatedX = px * outerCosine - py * outerSine;
            py = px * outerSine + py * outerCosine;
            px = rotatedX;
        }
        return {px + offset.x, py + offset.y};
    }
};

/// Device coordinates of rows are limited to this range.
inline constexpr int kRowDeviceLimit = 32000;

/// One row of a geometry section: the path from the previous row's end point to this row's end
/// point (X, Y, figure-local units). The row keeps its piece of the path flattened into page
/// points (m_Points), rebuilt by RecalcPoints after every change of its cells.
///
/// The coordinate cells are normally scaled cells of the figure's Width (X, A, C) or Height
/// (Y, B, D), so that the path follows the figure's size. The row belongs to its section, and
/// points to its figure and section, which outlive it.
class CGeometryRow {
public:
    CGeometryRow(const CGeometryRow&) = delete;
    CGeometryRow& operator=(const CGeometryRow&) = delete;
    virtual ~CGeometryRow();

    /// Rows come from a pool that hands out memory in the order rows are made, so that the
    /// rows of one figure, and of figures made one after another, lie together for the passes
    /// that walk every row.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;

    // ---- The row operations. The base bodies do nothing or give the neutral answer unless
    // said otherwise; the row classes replace them.

    /// Re-expresses the row in another figure: the cells lose their formulas, the points keep
    /// their page positions, and the cells become scaled cells of the target with factor 0
    /// (the caller sets the factors next).
    virtual void MoveToFigure(CFigure* /*target*/) {}
    virtual void AddFigureAngle(CFigure& /*source*/) {}
    virtual void WriteDefaultFormulas() {}
    virtual void ClearPoints() { m_Points.clear(); }
    /// Per-kind resets of the cells, then RebindCells.
    virtual void PrepareCells() { RebindCells(); }
    /// The row's extent in local units; the base leaves min and max alone.
    virtual void GetBounds(CDPoint& /*min*/, CDPoint& /*max*/) {}
    /// The factor of cell n (1 X, 2 Y, 3 A, 4 B, 5 C, 6 D); other numbers and cells the row
    /// lacks change nothing.
    void SetCellFactor(int n, double factor);
    virtual int SetControlPoint(CDPoint /*pagePoint*/) { return 0; }
    /// Places the begin line end on a path from row 1 (see LineEndCut).
    virtual void TrimAtStart(double /*length*/, LineEndCut& /*out*/, BOOL /*trims*/) {}
    /// Places the end line end on a path from its last row.
    virtual void TrimAtEnd(double /*length*/, LineEndCut& /*out*/, BOOL /*trims*/) {}
    virtual void BuildShapeSheetRow(CShapeSheetRow& /*row*/) {}
    /// Where the circle of the radius around the anchor leaves the path, walking forward
    /// (direction 1) or backward (-1). The base answers with this row's last point, cut 0.
    virtual void FindLineEndCut(CDPoint anchor, double length, int direction, LineEndCut& out);
    virtual void RecomputeHandles() {}
    void SetSectionIndex(int index) { m_SectionIndex = index; }
    /// Continues the path on the context's surface from its current position; a from cut
    /// other than -1 starts at the from point, a to cut other than -1 ends at the to point.
    virtual void DrawRow(CDPoint /*from*/, int /*fromCut*/, CDPoint /*to*/, int /*toCut*/) {}
    /// With a list, appends the row's device points and answers FALSE; without one, whether
    /// the row's outline is hit at the page point.
    virtual BOOL HitTestRow(std::vector<POINT>* /*points*/, CDPoint /*pagePoint*/) { return FALSE; }
    virtual BOOL GetNearestPoint(CDPoint /*pagePoint*/, CDPoint& /*out*/) { return FALSE; }
    virtual BOOL HitTestVertex(CDPoint /*local*/, HandleHit& /*hit*/, BOOL /*take*/)
    {
        return FALSE;
    }
    /// Selection code: selection / 10 for the end point, selection % 10 for the control part.
    virtual void DrawHandles(int /*selection*/, int /*column*/) {}
    /// Widens min and max by the row's cached page points (exact FALSE) or by its cell points
    /// placed with LocalToParent and the transform (exact TRUE).
    virtual void ExtendBounds(const FigureTransform& /*transform*/, CDPoint& /*min*/,
                              CDPoint& /*max*/, BOOL /*exact*/)
    {
    }
    /// Re-derives the cells that follow the row's end points.
    virtual void UpdateAuxCells() {}
    /// Each scaled cell's factor becomes its value over Width or Height; over a reference of 0
    /// the cell becomes a number literal of its value.
    virtual void UpdateFactors();
    /// UpdateAuxCells and then UpdateFactors, as binding runs them; a row may leave out what
    /// the first already did.
    virtual void UpdateAuxCellsAndFactors()
    {
        UpdateAuxCells();
        UpdateFactors();
    }
    /// Unites the boxes round the row's control handles shown under the tool into the
    /// rectangle (page units).
    virtual void UnionHandleRects(CDRect& /*rect*/, int /*tool*/) {}
    virtual void ReclassifyArc() {}
    /// The ellipse aspect (x) and angle (y) through the point; (0, 0) for rows without one.
    virtual CDPoint EllipseAspectAngle(CDPoint /*point*/) { return {}; }
    /// Moves the row's end point to the page point during a drag. The base only runs the tail
    /// that every kind shares: this row, and the next while end points are dragged, follow.
    virtual void MoveEndPointTo(CDPoint pagePoint);
    /// Moves one part of the row by a local vector during a drag; nothing is reported.
    virtual void OffsetPart(CDPoint /*vector*/, int /*part*/) {}
    /// Ties scaled cells to Width or Height again (a plain value over a reference of 0) and
    /// compiles every other cell (a plain value when it does not compile).
    virtual void RebindCells();
    /// Takes the cells that hold formulas out of the page's link registry.
    virtual void UnregisterCells();
    /// Moves the row by a local vector and reports the moved cells.
    virtual void MoveBy(CDPoint vector);
    virtual void RecalcPoints() {}
    /// RecalcPoints as one step of a pass over every row of the section in order, placing the
    /// points with the mapping of the row's figure (none: through the figure itself); the
    /// rows after this one are recalculated by the pass itself.
    virtual void RecalcPointsInOrder(const PageMapping* /*mapping*/) { RecalcPoints(); }
    virtual int GetRowType() const { return RowType::Base; }
    /// The cell of a part (RowPart), or none when the row lacks it.
    virtual CCell* GetCell(int part);
    /// GetCell for passes over every cell, which leave a new cell (a plain 0.0 that nothing
    /// reads) alone: none for a cell the row has not made yet.
    virtual CCell* FindCell(int part) { return GetCell(part); }
    /// Appends the cached points as device points ((point - origin) * scale, truncated toward
    /// zero, clamped to +-32000), dropping a point equal to `last`, which follows the list.
    virtual void EmitPolyline(std::vector<POINT>& points, POINT& last, CDPoint origin,
                              CDPoint scale);
    virtual double GetParameter() const { return 0.0; }
    /// A new row of the same class, copied for the figure; none when it cannot be made.
    [[nodiscard]] virtual std::unique_ptr<CGeometryRow> Clone(CFigure* figure) const = 0;

    // ---- Shared operations.

    /// The row's record in the program's own files after the path kind and type code: X, Y
    /// (and the old row numbers before format 35), then the cells of the row's class.
    void SerializeFile(CArchiveEx& ar, int version);

    /// Copies the kind, indexes and X and Y (with their formula texts, not compiled) from the
    /// source for the figure; the section is the figure's section at the source's index.
    void CopyBaseFrom(const CGeometryRow& source, CFigure* figure);
    /// The point the row starts from, local units: the previous row's X and Y; row 0's own.
    CDPoint GetStartPoint() const;
    /// The last cached point, or the previous rows' when this row has none; (0, 0) when no
    /// row before has one.
    CDPoint GetLastPoint() const;
    /// Makes the row's end point the current position of the context's surface.
    void MoveSurfaceToPoint();
    /// The point of the segment A-B nearest to P (A when P lies beyond both ends equally).
    static CDPoint NearestPointOnSegment(CDPoint a, CDPoint b, CDPoint p);
    /// Where the line P1-P2 crosses the circle about the centre nearest the chord's middle.
    static CDPoint CircleCrossing(CDPoint p1, CDPoint p2, CDPoint centre, double radius);

    // ---- Accessors.

    int GetKind() const { return m_Kind; }
    void SetKind(int kind) { m_Kind = kind; }
    CFigure* GetFigure() const { return m_Figure; }
    void SetFigure(CFigure* figure) { m_Figure = figure; }
    CGeometrySection* GetSection() const { return m_Section; }
    void SetSection(CGeometrySection* section) { m_Section = section; }
    int GetSectionIndex() const { return m_SectionIndex; }
    int GetRowIndex() const { return m_RowIndex; }
    void SetRowIndex(int index) { m_RowIndex = index; }
    const CRowPoints& GetPoints() const { return m_Points; }
    /// Replaces the cached points (page units), as a new row at a known page point starts.
    void SetCachedPoints(const CDPointArray& points) { m_Points.assign(points); }
    /// The row before this one in the section, or none.
    CGeometryRow* GetPreviousRow() const;
    /// The row after this one in the section, or none.
    CGeometryRow* GetNextRow() const;
    /// The end point in local units.
    CDPoint GetEndPoint() const { return {X.GetValue(), Y.GetValue()}; }

    CDoubleCell X;
    CDoubleCell Y;

protected:
    /// Plain cells of 0.0, no figure or section.
    CGeometryRow() = default;
    /// X and Y scaled cells Width * 0 and Height * 0 of the figure.
    CGeometryRow(CFigure* figure, int rowIndex, CGeometrySection* section, int sectionIndex);

    /// Whether this is the last row of its section (or has no section).
    bool IsLastRow() const;
    /// The index of the section's last row; this row's index without a section.
    int GetLastRowIndex() const;
    /// The tail every MoveEndPointTo runs after moving its point.
    void FollowEndPointMove();
    void ReportChanged(CCell& cell);
    /// RebindCells for one cell against its reference cell.
    void RebindCell(CCell& cell, CCell& reference);
    /// A scaled cell as a scaled cell of the reference with the factor that keeps its value,
    /// or a plain value when the reference reads 0.
    void RebindScaled(CCell& cell, CCell& reference);
    /// UpdateFactors for one cell against its reference cell.
    static void UpdateFactor(CCell& cell, const CCell& reference);
    void UnregisterCell(CCell& cell);
    /// Makes the page point the row's only cached point, reusing the list's place.
    void SetSinglePoint(CDPoint page)
    {
        if (m_Points.size() == 1)
            m_Points.front() = page;
        else
            m_Points.assign(1, page);
    }
    /// Converts a local point to page units through the figure; the point itself without one.
    CDPoint ToPage(CDPoint local) const;
    /// ToPage through the mapping, or through the figure without one.
    CDPoint ToPage(CDPoint local, const PageMapping* mapping) const
    {
        return mapping ? mapping->Map(local) : ToPage(local);
    }
    CDPoint ToLocal(CDPoint page) const;
    /// A page point in device pixels through the figure's context, nearest integers.
    POINT ToDevice(CDPoint page) const;
    /// Unites the box reaching 1.0 page unit on each side of a handle's page point into the
    /// rectangle; an empty rectangle becomes the box.
    static void UniteHandleBox(CDRect& rect, CDPoint page);

    CRowPoints m_Points; // page units
    CFigure* m_Figure = nullptr;
    CGeometrySection* m_Section = nullptr;
    int m_SectionIndex = 0;
    int m_RowIndex = 0;
    int m_Kind = RowKind::LineTo;
};
