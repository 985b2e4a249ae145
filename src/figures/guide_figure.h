#pragma once

#include "figure/figure.h"

#include <memory>
#include <span>
#include <string>

class CGroupFigure;

/// A guide line that the user drags out of a ruler to line figures up: horizontal (a line of
/// constant y, kept in OriginY, OriginX 0) or vertical (constant x in OriginX, OriginY 0), in
/// the units of its parent. It has no box, no bounds and no handles; it is drawn across the
/// whole window at its one coordinate and hit within a band around it.
///
/// A guide is live only as a member of a page root (a parent with id 0) while the drawing shows
/// guides: elsewhere it draws nothing, hits nothing, draws no marks and repaints nothing.
class CGuideFigure : public CFigure {
public:
    /// The colour every guide is drawn in.
    static constexpr COLORREF kGuideColor = RGB(0, 180, 180);

    /// A vertical guide at 0, as a reader makes it before reading the stored orientation.
    CGuideFigure();
    /// A guide inside the parent (not yet added to it) through the page point.
    CGuideFigure(CFigure* parent, CDPoint pagePoint, BOOL horizontal);

    /// The document's part of dragging a guide out of a ruler (a ruler at the top or bottom
    /// makes a horizontal guide): a guide through the page point on the drawing's current
    /// layer, added last to the shown group, placed and measured, and left in the move drag's
    /// track mode. None unless the shown group is a page root and guides are shown. The view
    /// opens the edit step first, and selects and drags the guide afterwards.
    static CGuideFigure* PlaceFromRuler(CGroupFigure& shown, CDPoint pagePoint, BOOL horizontal);

    /// The figure part of another guide and its orientation.
    void CopyFrom(const CGuideFigure& other);
    using CFigure::CopyFrom;

    BOOL IsHorizontal() const { return m_Horizontal != 0; }
    void SetHorizontal(BOOL horizontal) { m_Horizontal = horizontal ? 1 : 0; }
    /// The one coordinate: OriginY of a horizontal guide, OriginX of a vertical one.
    double GetPosition() const { return IsHorizontal() ? OriginY.GetValue() : OriginX.GetValue(); }

    // ---- Overrides.

    FigureType GetType() override { return FigureType::Guide; }
    BOOL IsHorizontalGuide() override { return m_Horizontal != 0 ? TRUE : FALSE; }
    /// The drawing's guides-shown setting; FALSE without a drawing.
    BOOL IsShown() override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    /// The figure base, then the orientation as an int (non-zero horizontal).
    void SerializeFile(CArchiveEx& ar, int version) override;

    /// The line across the context's client rectangle in the guide colour; 1 when drawn.
    int Draw() override;
    /// The line across the window with the pen the caller selected (drag feedback).
    void DrawTracking(void* argument) override;
    /// Two dashed lines, one pixel either side of the guide, in the colour of the caller's pen;
    /// the dashes (7 pixels every 10) are anchored at the page origin.
    void DrawMarks(std::span<const int> marks, int colour, int markKind) override;
    void DrawSelectionIfIdle(int mode) override;
    void DrawSelection(int /*mode*/) override {}
    void AddToolMarksToRect(CDRect& /*rect*/, int /*toolCode*/) override {}
    /// A band of ten units about the guide, across 64000 device pixels.
    void Invalidate() override;
    /// The guide when the point lies strictly within 10 pixels (at scale by zoom) of it.
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    CFigure* HitTestSelect(CDPoint pagePoint) override { return HitTest(pagePoint, 3); }
    CFigure* HitTestDeep(CDPoint pagePoint) override { return HitTest(pagePoint, 3); }

    /// Along the guide's one axis only, unless that axis is locked.
    void MoveBy(CDPoint offset) override;
    void MoveByUndoable(CDPoint offset, const CSharedFigureList& movedTogether) override;
    void BeginTracking(CFigureList* dragList) override;
    void ApplyTracking(CDPoint point, BOOL alternate) override;
    /// Rotating and resizing are not applied to a guide; other modes end as for any figure.
    BOOL EndTracking(int flags) override;
    void SetContext(CDrawContext* context) override
    {
        if (m_pContext != context)
            NoteContextChanged();
        m_pContext = context;
    }

    // A guide has no bounds, no snapping outline, no handles and no connection points.
    BOOL GetBounds(CDPoint& /*min*/, CDPoint& /*max*/) override { return FALSE; }
    BOOL GetBoundsIfVisible(CDPoint& /*min*/, CDPoint& /*max*/, BOOL& /*first*/) override
    {
        return FALSE;
    }
    BOOL SnapToFigure(CDPoint /*pagePoint*/, CDPoint& /*out*/) override { return FALSE; }
    BOOL GetHandleAt(CDPoint /*pagePoint*/, HandleHit& /*hit*/, int /*ignored*/,
                     BOOL /*setActive*/) override
    {
        return FALSE;
    }
    CFigure* HitOutline(CDPoint /*pagePoint*/) override { return nullptr; }
    BOOL IsNearSegment(CDPoint /*point*/, CDPoint /*a*/, CDPoint /*b*/) override { return FALSE; }
    int HitConnectionPoint(CDPoint /*pagePoint*/) override { return -1; }
    int HitGluePoint(CDPoint& /*point*/, BOOL /*add*/) override { return -1; }
    int HitControl(CDPoint /*parentPoint*/) override { return -1; }
    int FindConnectionPointAt(CDPoint /*pagePoint*/) override { return -1; }
    int FindEdgeMidpointAt(CDPoint& /*point*/) override { return -1; }
    int FindConnectionPointDeep(CDPoint /*pagePoint*/, CFigure*& /*found*/,
                                BOOL /*want2D*/) override
    {
        return -1;
    }
    int FindEdgeMidpointDeep(CDPoint /*pagePoint*/, CFigure*& /*found*/, BOOL /*want2D*/) override
    {
        return -1;
    }
    int SnapToConnectionPoint(CDPoint& /*point*/, CFigure*& /*found*/, BOOL /*want2D*/) override
    {
        return -1;
    }
    int SnapToGluePoint(CDPoint& /*point*/, CFigure*& /*found*/, BOOL /*add*/,
                        BOOL /*want2D*/) override
    {
        return -1;
    }
    BOOL WriteImageMapArea(std::string& /*text*/, const std::string& /*baseName*/,
                           int /*pageIndex*/, std::span<const int> /*exportedPages*/, int /*count*/,
                           CDPoint /*origin*/, double /*scaleX*/, double /*scaleY*/) override
    {
        return FALSE;
    }
    void BuildGlueFormulas() override {}
    void CollectFiguresLinkingToPage(CFigureList& /*figures*/, CFigure* /*pageRoot*/) override {}
    void AddConnectionPoint(CDPoint /*pagePoint*/) override {}
    void SetBoundsBox(CDPoint /*min*/, CDPoint /*max*/) override {}

private:
    /// A member of a page root: the only place where a guide is live.
    bool IsOnPageRoot() const;
    /// Live, shown and with a surface to draw on.
    bool CanDraw() const;
    /// The guide's point on the device.
    POINT GetDevicePoint();
    /// The line across the client rectangle with the surface's current pen.
    void DrawLineAcross();
    /// One dashed line `offset` pixels beside the guide.
    void DrawDashedLine(int offset);

    int m_Horizontal = 0; // non-zero: a line of constant y
};
