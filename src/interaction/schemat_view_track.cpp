// The work of one mouse move: outside a drag it records the pointer and refreshes the status
// bar; during a drag it snaps and constrains the point, turns a press state into its drag state
// on the first move, and tracks the drag with XOR outlines. The model changes only on release,
// apart from a path or connector made on the first move of its tool.

#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/pen.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

// A kTrack value goes to SetTrackMode ahead of BeginTracking. During a path-point drag the
// target's mode is also lent to the other figures for the length of one call.
constexpr int kTrackNone = -1;
constexpr int kTrackRotate = 0;
constexpr int kTrackTextRotate = 2;
constexpr int kTrackMove = 3;
constexpr int kTrackTextBlock = 4;
constexpr int kTrackPathPoints = 5;
constexpr int kTrackBoxHandle = 6;
constexpr int kTrackTextHandle = 7;
constexpr int kTrackPath = 8;
constexpr int kTrackBetweenPoints = 9;
constexpr int kTrackLineEnd = 14;
/// Above this many moved figures one box stands for their outlines.
constexpr int kMaxMoveOutlines = 5;
/// A spline knot is emitted once a collected point lies this far (zoomed units) off the chord.
constexpr double kSplineDeviation = 20.0;
// Row kinds for AddDrawnRow. Its third argument matters to the caller only for kRowArcTo, which
// gets the pointer there; the other kinds get a default point.
constexpr int kRowLineTo = 1;
constexpr int kRowArcTo = 2;
constexpr int kRowEllipseTo = 3;
constexpr int kRowSplineKnot = 4;
constexpr int kRowSplineStart = 5;
constexpr int kEditNewSection = 27;
/// "There is not enough memory to complete current operation."
constexpr UINT kNotEnoughMemory = 33197;

/// The XOR pen of the drag outlines for the length of one move; pen and raster operation
/// return at the end.
class XorPen {
public:
    // Without a surface or a device context m_pSurface stays null: the destructor then restores
    // nothing and Surface() returns null, which DrawDeviceLine accepts.
    explicit XorPen(CDrawContext& context) : m_pSurface(context.GetSurface())
    {
        if (!m_pSurface || !m_pSurface->GetDC()) {
            m_pSurface = nullptr;
            return;
        }
        // White under XOR flips the colour bits, so black turns white and white turns black.
        // Drawing the same outline twice brings the old pixels back, which is how the drag code
        // erases: it repeats the last drawing before it changes the tracked state.
        m_Pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        m_pOldPen = m_pSurface->SelectPen(&m_Pen);
        m_nOldRop = m_pSurface->SetROP2(R2_XORPEN);
    }
    ~XorPen()
    {
        if (!m_pSurface)
            return;
        m_pSurface->SetROP2(m_nOldRop);
        // The old pen must go back here, because m_Pen is destroyed right after this body and a
        // pen must not be deleted while it is still selected.
        m_pSurface->SelectPen(m_pOldPen);
    }
    // A copy would restore the pen and raster operation a second time, so copying is ruled out.
    XorPen(const XorPen&) = delete;
    XorPen& operator=(const XorPen&) = delete;
    CGdiSurface* Surface() const { return m_pSurface; }

private:
    CGdiSurface* m_pSurface = nullptr;
    CPen m_Pen;
    CPen* m_pOldPen = nullptr;
    int m_nOldRop = 0;
};

void DrawDeviceLine(CGdiSurface* surface, POINT a, POINT b)
{
    if (!surface)
        return;
    surface->MoveTo(a.x, a.y);
    surface->LineTo(b.x, b.y);
}

/// A routed connector records where its controls are before a drag reshapes its route.
void PrepareRouteUndo(CFigure& figure)
{
    // The rotation states call this before BeginTracking. Figures that are not connectors, and
    // connectors without routing, pass through unchanged.
    if (auto* connector = dynamic_cast<CConnectorFigure*>(&figure); connector && figure.IsRouted())
        connector->RecordControlPositions();
}

/// The marked path points of an entry as the geometry figure lists them.
VertexList MarksAsVertices(const SelectionEntry& entry)
{
    VertexList vertices;
    vertices.reserve(entry.handles.size());
    // A negative handle index becomes 0, so -1 and 0 both name the row's first vertex; section and
    // row are taken as they are.
    for (const SelectedHandle& handle : entry.handles)
        vertices.push_back(VertexRef{handle.section, handle.row, std::max(handle.index, 0)});
    return vertices;
}

} // namespace

// Takes one pointer position through conversion, status bar, glue search and constraint, then
// hands the resulting step to TrackDragState. The status bar is refreshed in both paths, but only
// a tracking move can change the drag state.
void CSchematView::OnMouseMoveBody(UINT nFlags, CDPoint devicePoint, BOOL tracking)
{
    m_ptCurrent = m_pContext->DeviceToDocPoint(devicePoint);
    // The raw copy keeps the converted pointer position from before the glue search and
    // TrackDragPoint.
    m_ptCurrentRaw = m_ptCurrent;
    BindShownFigure();
    m_nMouseFlags = nFlags;
    if (!tracking) {
        UpdateStatusBar();
        return;
    }
    // The page holds its flushes until the release.
    if (CPage* page = m_pContext->GetPage())
        page->SetUpdatesHeld(TRUE);
    if (IsSnapActive())
        FindGlueTarget(m_ptCurrent);
    UpdateStatusBar();
    const CDPoint step = TrackDragPoint();
    // An exactly zero step ends the move here, so a press state stays a press state, the dead zone
    // is not marked as left and no outline is redrawn.
    if (step.x == 0.0 && step.y == 0.0)
        return;
    m_bLeftDeadZone = TRUE;
    m_bRestMoved = TRUE;
    // The shown preview is dealt with before any XOR outline is drawn, and the flag is cleared so
    // that this happens once per shown preview.
    if (m_bPreviewShown) {
        DrawDragPreview(FALSE);
        m_bPreviewShown = 0;
    }
    TrackDragState(step);
}

// Settles the selection first, then saves placements, fills the drag list and the common box, and
// finally puts the listed figures into tracking. Without a shown figure the lists stay empty, yet
// the drag action still becomes DragMove.
void CSchematView::StartMoveDrag()
{
    ClearHighlights();
    // Pressing a figure outside the selection selects it only now, on the first real move. Shift
    // keeps the rest of the selection; otherwise it is dropped first, so the pressed figure is
    // dragged alone.
    if (m_pPressedFigure && FindSelectionIndex(m_pPressedFigure) < 0) {
        if (!(m_nMouseFlags & MK_SHIFT))
            DeselectByLayer(-1);
        SelectFigure(m_pPressedFigure, TRUE);
    }
    int first = -1;
    if (CountSelectedNonGuides(&first) > 0) {
        // The pointer may leave the window and carry the figures away by an OLE drag.
        if (GetCapture() == this)
            ReleaseCapture();
        m_bLeaveTracking = FALSE;
    }
    // This list is read after the pressed figure was added, so that figure takes part in the drag.
    std::vector<CFigure*> selected = GetSelectedFigures();
    std::vector<CFigure*>& dragList = m_pContext->GetDragList();
    dragList.clear();
    m_nBoxCount = 0;
    bool firstBox = true;
    // This decides only whether bounds are collected. DragMove decides about drawing from
    // m_nBoxCount, which leaves out guides and skipped members: six selected figures with one
    // guide collect bounds here, but count 5 and are still drawn as separate outlines.
    const bool box = selected.size() > static_cast<std::size_t>(kMaxMoveOutlines);
    if (m_pShownFigure) {
        for (CFigure* member : MembersInDrawingOrder(selected)) {
            // A member that is not free of the selected targets enters neither the move list nor
            // the drag list, so the step is not applied to it directly.
            if (!member->IsFreeOfTargets(selected))
                continue;
            // The placement has to be saved before BeginTracking and ApplyTracking touch the
            // figure. DragMove later walks this list, not the selection.
            m_MoveList.push_back(member->SavePlacement());
            dragList.push_back(member);
            if (!box || member->GetType() == FigureType::Guide)
                continue;
            CDPoint low;
            CDPoint high;
            if (member->IsRouted()) {
                member->GetBounds(low, high);
            } else {
                // The four corner records are mapped to the page one by one and their minimum and
                // maximum taken, so a turned figure's box encloses its turned corners. A routed
                // figure uses its bounds instead.
                bool firstCorner = true;
                for (int corner : {0, 2, 4, 6}) {
                    const CDPoint p = member->LocalToPage(member->HandleRecordPoint(corner));
                    if (firstCorner) {
                        low = high = p;
                        firstCorner = false;
                    }
                    low = CDPoint(std::min(low.x, p.x), std::min(low.y, p.y));
                    high = CDPoint(std::max(high.x, p.x), std::max(high.y, p.y));
                }
            }
            // The first box replaces whatever m_rcDragBox held from before; later ones widen it.
            // Boxes (0,0)-(2,1) and (1,-1)-(3,4) give (0,-1)-(3,4).
            if (firstBox) {
                m_rcDragBox = CDRect(low.x, low.y, high.x, high.y);
                firstBox = false;
            } else {
                m_rcDragBox = CDRect(
                    std::min(m_rcDragBox.left, low.x), std::min(m_rcDragBox.top, low.y),
                    std::max(m_rcDragBox.right, high.x), std::max(m_rcDragBox.bottom, high.y));
            }
            ++m_nBoxCount;
        }
    }
    m_pContext->SetDragAction(DragMove);
    StartRestTimer();
    for (CFigure* figure : dragList) {
        figure->SetTrackMode(kTrackMove);
        figure->BeginTracking(&selected);
    }
}

// Adds the row that the following moves will stretch. It works on m_pTarget, so the caller must
// set the target first; a target that is not a geometry figure is left alone.
void CSchematView::AppendPathRow(BOOL continuing)
{
    auto* path = dynamic_cast<CGeometryFigure*>(m_pTarget);
    if (!path)
        return;
    const int tool = m_pContext->GetToolCode();
    // A continued path puts its row at the pointer. A new path starts its row at the press point,
    // and the next move passes the pointer to ApplyTracking in TrackPath.
    const CDPoint at = continuing ? m_ptCurrent : m_ptPress;
    switch (tool) {
    case ToolLine: path->AddDrawnRow(at, kRowLineTo, CDPoint()); break;
    case ToolSector: path->AddDrawnRow(at, kRowArcTo, m_ptCurrent); break;
    case ToolArc: path->AddDrawnRow(at, kRowEllipseTo, CDPoint()); break;
    case ToolSpline: {
        const CDPoint knot = continuing ? m_ptPrevious : m_ptCurrent;
        const CDPoint start = continuing ? m_ptCurrent : m_ptPress;
        path->AddDrawnRow(start, kRowSplineStart, CDPoint());
        path->AddDrawnRow(knot, kRowSplineKnot, CDPoint());
        // The point buffer starts with two entries, so TrackPath has a chord origin in entry 0 and
        // one point to test against the chord on the next move.
        m_pSplinePoints[0] = continuing ? m_ptPrevious : m_ptPress;
        m_pSplinePoints[1] = m_ptCurrent;
        m_nSplinePoints = 2;
        break;
    }
    default: break;
    }
}

// The text, rectangle and ellipse tools only change the drag action here and create no figure.
// Path and connector tools create theirs at once, select it and make it the target, so that later
// moves can track a real figure.
void CSchematView::StartToolDrag()
{
    const int tool = m_pContext->GetToolCode();
    const CDrawing* drawing = m_pContext->GetDrawing();
    const int layer = drawing ? drawing->GetCurrentLayer() : 0;
    switch (tool) {
    case ToolText:
    case ToolTextBox: m_pContext->SetDragAction(DragTextBox); return;
    case ToolRectangle: m_pContext->SetDragAction(DragRectangle); return;
    case ToolEllipse: m_pContext->SetDragAction(DragEllipse); return;
    case ToolLine:
    case ToolSector:
    case ToolArc:
    case ToolSpline: {
        if (m_nMouseFlags & MK_CONTROL) {
            // Ctrl appends a new section to the first selected geometry figure or connector.
            CFigure* host = nullptr;
            // The search stops at the first match in selection order. If there is none, the cast
            // below yields null and control falls through to making a new path, as without Ctrl.
            for (CFigure* figure : GetSelectedFigures()) {
                const FigureType type = figure->GetType();
                if (type == FigureType::Geometry || type == FigureType::Connector) {
                    host = figure;
                    break;
                }
            }
            if (auto* path = dynamic_cast<CGeometryFigure*>(host)) {
                m_pTarget = path;
                path->SetTrackMode(kTrackPath);
                m_pContext->SetDragAction(DragContinuePath);
                // A routed connector gives up its routing before StartPath adds a section to its
                // geometry.
                if (auto* connector = dynamic_cast<CConnectorFigure*>(path);
                    connector && connector->IsRouted())
                    connector->DropRouting();
                // StartPath comes before the edit record because the record needs the section
                // number it returns. Without a document the section is still added, just not
                // recorded.
                const int section = path->StartPath(m_ptPress);
                if (m_pDoc)
                    m_pDoc->RecordEdit(
                        std::make_unique<CEditRecord>(kEditNewSection, path, section));
                AppendPathRow(TRUE);
                path->SetTrackMode(kTrackPath);
                path->BeginTracking(nullptr);
                return;
            }
        }
        if (!(m_nMouseFlags & MK_SHIFT))
            DeselectByLayer(-1);
        m_pContext->SetDragAction(DragPath);
        if (!m_pShownFigure)
            return;
        auto made = std::make_unique<CGeometryFigure>(m_pShownFigure, m_ptPress);
        InitNewFigure(*made, kTrackPath);
        // The plain pointer is taken before the move, since made is empty once AddChild has
        // received ownership.
        CGeometryFigure* path = made.get();
        m_pShownFigure->AddChild(std::move(made));
        m_pTarget = path;
        // The target assignment above must come first, as AppendPathRow finds the path through
        // m_pTarget.
        AppendPathRow(FALSE);
        SelectFigure(path, TRUE);
        path->BeginTracking(nullptr);
        return;
    }
    case ToolConnector:
    case ToolDirectConnector: {
        m_pContext->SetDragAction(DragConnector);
        if (!m_pShownFigure)
            return;
        std::unique_ptr<CFigure> made;
        // The orthogonal connector is created from the press point alone and needs the
        // between-points mode; the direct one is a geometry figure built from press point and
        // pointer, and gets no mode here.
        if (tool == ToolConnector) {
            made = CConnectorFigure::CreateOrthogonal(m_pShownFigure, m_ptPress);
            made->SetTrackMode(kTrackBetweenPoints);
        } else {
            made = std::make_unique<CGeometryFigure>(m_pShownFigure, m_ptPress, m_ptCurrent);
        }
        made->SetLayer(layer);
        CFigure* connector = made.get();
        m_pShownFigure->AddChild(std::move(made));
        if (!(m_nMouseFlags & MK_SHIFT))
            DeselectByLayer(-1);
        SelectFigure(connector, TRUE);
        // The former target loses its active handle before the new connector takes its place; -1
        // stands for no handle.
        if (m_pTarget)
            m_pTarget->SetActiveHandle(-1);
        m_pTarget = connector;
        connector->BeginTracking(nullptr);
        return;
    }
    default: return;
    }
}

void CSchematView::InitNewFigure(CFigure& figure, int trackMode)
{
    figure.SetTrackMode(trackMode);
    const CDrawing* drawing = m_pContext->GetDrawing();
    figure.SetLayer(drawing ? drawing->GetCurrentLayer() : 0);
    // A figure drawn inside a turned or flipped group stands unturned on the page.
    const FigureTransform& parent = figure.GetParentTransform();
    // The parent's angle is cancelled, with its sign reversed by a single flip. For a parent angle
    // of 0.5, flip factors 1 and 1 pass -0.5 to NormalizeAngle, factors -1 and 1 pass +0.5, and
    // two factors of -1 pass -0.5 again.
    figure.Angle.SetDouble(NormalizeAngle(0.0 - parent.angle * parent.flipX * parent.flipY));
}

// Stretches the path's last part to the pointer. For the spline tool it first decides whether the
// points collected so far still lie near a straight chord; if not, it fixes a knot and starts
// collecting anew.
void CSchematView::TrackPath()
{
    auto* path = dynamic_cast<CGeometryFigure*>(m_pTarget);
    if (!path)
        return;
    if (m_pContext->GetToolCode() == ToolSpline && m_nSplinePoints != 0) {
        const int n = m_nSplinePoints;
        const CDPoint p0 = m_pSplinePoints[0];
        const double a0 = std::atan2(m_ptCurrent.y - p0.y, m_ptCurrent.x - p0.x);
        const double perUnitX = m_pContext->GetPixelsPerUnitX();
        const double perUnitY = m_pContext->GetPixelsPerUnitY();
        // The document-to-device scale divided by the pixels per unit leaves the zoom factor, so
        // the deviation limit follows what is seen on screen. A zero divisor falls back to a
        // factor of 1.
        const double fx = perUnitX != 0.0 ? m_pContext->GetDocToDeviceX() / perUnitX : 1.0;
        const double fy = perUnitY != 0.0 ? m_pContext->GetDocToDeviceY() / perUnitY : 1.0;
        // A full buffer counts as not straight. That forces a knot and keeps the append below from
        // writing past the last slot.
        bool straight = n < kMaxSplinePoints;
        for (int i = 1; straight && i < n; ++i) {
            const CDPoint p = m_pSplinePoints[static_cast<std::size_t>(i)];
            const double r = std::hypot(fx * (p.x - p0.x), fy * (p.y - p0.y));
            const double ai = std::atan2(p.y - p0.y, p.x - p0.x);
            // Distance times the sine of the angle between point and chord is the distance from
            // the chord. At zoom 1, with origin (0,0) and pointer (100,0), the point (50,25) gives
            // 25 and forces a knot, while (50,10) gives 10 and collecting goes on.
            if (std::fabs(std::sin(ai - a0) * r) >= kSplineDeviation)
                straight = false;
        }
        if (straight) {
            m_pSplinePoints[static_cast<std::size_t>(n)] = m_ptCurrent;
            ++m_nSplinePoints;
        } else {
            // The knot goes to the last collected point, not to the pointer. The pointer then
            // becomes the origin of the next chord, with nothing to test until another point is
            // added.
            path->AddDrawnRow(m_pSplinePoints[static_cast<std::size_t>(n - 1)], kRowSplineKnot,
                              CDPoint());
            m_pSplinePoints[0] = m_ptCurrent;
            m_nSplinePoints = 1;
            m_nBoxCount = 1;
        }
    }
    XorPen pen(*m_pContext);
    // Nothing is on screen before the first tracking move, so an erasing draw would leave a stray
    // outline. Later moves erase, apply and draw, in that order.
    if (m_bFirstTrackingMove)
        m_bFirstTrackingMove = FALSE;
    else
        DrawTargetFeedback();
    // The typed null picks the vertex-list form of ApplyTracking instead of the BOOL form used by
    // the other drags, and says that no vertices are marked.
    path->ApplyTracking(m_ptCurrent, static_cast<VertexList*>(nullptr));
    DrawTargetFeedback();
}

// Runs in two stages. The first switch turns a press state into its drag state; the cases that
// return leave tracking to the next move, while those that break run on into the second switch
// with the same step. A state that is already a drag passes the first switch unchanged.
void CSchematView::TrackDragState(CDPoint step)
{
    int action = m_pContext->GetDragAction();
    bool firstMove = false;
    // First moves of the press states.
    switch (action) {
    case PressFigure:
        StartMoveDrag();
        action = DragMove;
        // Tells the second switch that no outline exists yet, so this same move draws without
        // erasing.
        firstMove = true;
        break;
    case PressTextBlock:
        m_pContext->SetDragAction(DragTextBlock);
        action = DragTextBlock;
        StartRestTimer();
        if (m_pTarget) {
            m_pDraggedText = m_pTarget;
            m_pTarget->SetTrackMode(kTrackTextBlock);
            m_pTarget->BeginTracking(nullptr);
        }
        firstMove = true;
        break;
    // The selected figures are put into tracking here, but the later moves of this drag do not
    // apply anything to them: they turn only a box and a line from the rotation centre.
    case PressRotateSelection: {
        m_pTarget = nullptr;
        std::vector<CFigure*> selected = GetSelectedFigures();
        std::vector<CFigure*>& dragList = m_pContext->GetDragList();
        dragList = selected;
        for (CFigure* figure : selected) {
            PrepareRouteUndo(*figure);
            figure->SetTrackMode(kTrackRotate);
            figure->BeginTracking(&selected);
        }
        m_pContext->SetDragAction(DragRotateSelection);
        StartRestTimer();
        m_dDragAngle = 0.0;
        return;
    }
    case PressRotationHandle:
    case PressTextRotation: {
        const bool text = action == PressTextRotation;
        const int kind =
            text ? SelectedHandleKind::TextBlockRotation : SelectedHandleKind::RotationHandle;
        // The pressed handle is marked before the handles of its kind are collected, so it can be
        // among them. The angle lists are emptied because they are refilled alongside.
        MarkHandleForDrag(m_PressedHandle, m_pTarget, kind);
        m_HandleAngles.clear();
        m_HandleAngleOffsets.clear();
        CollectDraggedHandles(kind);
        std::vector<CFigure*>& dragList = m_pContext->GetDragList();
        dragList.clear();
        for (const DraggedHandle& item : m_DraggedHandles) {
            CFigure* figure = FigureOfDraggedHandle(item);
            if (!figure)
                continue;
            if (!text)
                PrepareRouteUndo(*figure);
            figure->SetTrackMode(text ? kTrackTextRotate : kTrackRotate);
            figure->BeginTracking(nullptr);
            dragList.push_back(figure);
            // The starting angle goes into both lists. m_HandleAngles is then overwritten with the
            // last applied angle on later moves, while the offsets list keeps the start value
            // during these moves.
            const double offset = GetAngleSnapOffset(figure, item.ptOffset, m_ptCurrent);
            m_HandleAngles.push_back(offset);
            m_HandleAngleOffsets.push_back(offset);
        }
        m_pContext->SetDragAction(text ? DragTextRotate : DragRotate);
        if (!text)
            StartRestTimer();
        return;
    }
    case PressPin:
        MarkHandleForDrag(m_PressedHandle, m_pTarget, SelectedHandleKind::Pin);
        CollectDraggedHandles(SelectedHandleKind::Pin);
        m_pContext->SetDragAction(DragPin);
        return;
    case PressPathEnd:
        if (m_pTarget) {
            m_pTarget->SetTrackMode(kTrackPath);
            m_pContext->SetDragAction(DragContinuePath);
            ClearHandleStates();
            if (auto* connector = dynamic_cast<CConnectorFigure*>(m_pTarget);
                connector && connector->IsRouted())
                connector->DropRouting();
            // The continuation is recorded before AppendPathRow makes the path longer. The
            // rectangle tool gets the record but no row.
            RecordPathContinuation();
            if (m_pContext->GetToolCode() != ToolRectangle)
                AppendPathRow(TRUE);
            m_pTarget->SetTrackMode(kTrackPath);
            m_pTarget->BeginTracking(nullptr);
        } else {
            m_pContext->SetDragAction(DragContinuePath);
        }
        return;
    case PressPathPoint:
        MarkHandleForDrag(m_PressedHandle, m_pTarget, SelectedHandleKind::GeometryPoint);
        // Path points belong to the entry's pActive figure, not to its pFigure. Entries without
        // marked handles stay out of the drag.
        for (SelectionEntry* entry : m_Selection) {
            if (entry->handles.empty() || !entry->pActive)
                continue;
            entry->pActive->SetTrackMode(kTrackPathPoints);
            entry->pActive->BeginTracking(nullptr);
        }
        m_pContext->SetDragAction(DragPathPoints);
        action = DragPathPoints;
        break;
    case PressBoxHandle:
    case PressTextHandle:
    case PressLineEnd: {
        // The three handle drags share one setup; kind, tracking mode and following drag state are
        // chosen by the same press state and have to stay matched.
        const int kind = action == PressBoxHandle    ? SelectedHandleKind::BoxHandle
                         : action == PressTextHandle ? SelectedHandleKind::TextBlockHandle
                                                     : SelectedHandleKind::LineEnd;
        const int mode = action == PressBoxHandle    ? kTrackBoxHandle
                         : action == PressTextHandle ? kTrackTextHandle
                                                     : kTrackLineEnd;
        MarkHandleForDrag(m_PressedHandle, m_pTarget, kind);
        CollectDraggedHandles(kind);
        std::vector<CFigure*>& dragList = m_pContext->GetDragList();
        dragList.clear();
        for (const DraggedHandle& item : m_DraggedHandles) {
            CFigure* figure = FigureOfDraggedHandle(item);
            if (!figure)
                continue;
            // The active handle is set before BeginTracking, so the figure knows which handle is
            // dragged when tracking starts.
            figure->SetActiveHandle(item.nHandle);
            figure->SetTrackMode(mode);
            figure->BeginTracking(nullptr);
            dragList.push_back(figure);
        }
        const int next = action == PressBoxHandle    ? DragBoxHandle
                         : action == PressTextHandle ? DragTextHandle
                                                     : DragLineEnd;
        m_pContext->SetDragAction(next);
        if (action == PressBoxHandle) {
            StartRestTimer();
            RecordBoxHandleDragStart();
        } else if (action == PressTextHandle) {
            RecordTextHandleDragStart();
        }
        return;
    }
    case PressNewFigure: StartToolDrag(); return;
    case PressControlPoint:
        MarkHandleForDrag(m_PressedHandle, m_pTarget, SelectedHandleKind::ControlPoint);
        CollectDraggedHandles(SelectedHandleKind::ControlPoint);
        m_pContext->SetDragAction(DragControlPoint);
        return;
    case PressConnectionPoint:
        MarkHandleForDrag(m_PressedHandle, m_pTarget, SelectedHandleKind::ConnectionPoint);
        CollectDraggedHandles(SelectedHandleKind::ConnectionPoint);
        m_pContext->SetDragAction(DragConnectionPoint);
        return;
    case PressNewConnectionPoint:
        // The handle is marked but not collected, unlike for an existing connection point.
        MarkHandleForDrag(m_PressedHandle, m_pTarget, SelectedHandleKind::ConnectionPoint);
        m_pContext->SetDragAction(DragNewConnectionPoint);
        return;
    case PressStamp: StartStampDrag(); return;
    default: break;
    }

    // Every move of the drag states.
    switch (action) {
    case DragMove: {
        if (m_nPreviewTimer == 0)
            StartRestTimer();
        XorPen pen(*m_pContext);
        // Erasing and drawing follow the same rule: no outline exists while the pointer is at the
        // press point. From press (0,0), a move to (1,0) only draws, a return to (0,0) only
        // erases, and a move to (2,0) only draws again.
        const bool erase = !firstMove && !(m_ptPrevious == m_ptPress);
        const bool draw = !(m_ptCurrent == m_ptPress);
        const bool box = m_nBoxCount > kMaxMoveOutlines;
        for (const auto& snapshot : m_MoveList) {
            CFigure* figure = snapshot->figure;
            // A blocked figure is neither moved nor outlined, though its placement stays in the
            // move list.
            if (!figure || figure->IsLayerBlocked(3))
                continue;
            if (!box && erase)
                figure->DrawTracking(nullptr);
            // The step is applied even when a box stands for the outlines, so the figures'
            // tracking state keeps up with the box.
            figure->ApplyTracking(step, FALSE);
            if (!box && draw)
                figure->DrawTracking(nullptr);
        }
        if (box) {
            if (erase) {
                // DrawRubberBand draws m_RubberBand, so the old box is put there for erasing
                // before the step shifts it. A left edge of 10 with a step of 2 is erased at 10
                // and drawn at 12.
                m_RubberBand = m_rcDragBox;
                DrawRubberBand();
            }
            m_rcDragBox = CDRect(m_rcDragBox.left + step.x, m_rcDragBox.top + step.y,
                                 m_rcDragBox.right + step.x, m_rcDragBox.bottom + step.y);
            m_RubberBand = m_rcDragBox;
            if (draw)
                DrawRubberBand();
        }
        return;
    }
    case DragGuide:
    case DragTextBlock: {
        if (action == DragTextBlock && m_nPreviewTimer == 0)
            StartRestTimer();
        CFigure* target = m_pTarget;
        // Only a guide is held back by its layer here; a text block just needs a target.
        if (!target || (action == DragGuide && target->IsLayerBlocked(3)))
            return;
        XorPen pen(*m_pContext);
        if (!(m_ptPrevious == m_ptPress) && !firstMove)
            DrawTargetFeedback();
        target->ApplyTracking(step, FALSE);
        if (action == DragTextBlock || !(m_ptCurrent == m_ptPress))
            DrawTargetFeedback();
        return;
    }
    case DragRotateSelection: {
        if (m_nPreviewTimer == 0)
            StartRestTimer();
        // This is the whole angle since the press, not the change since the last move.
        m_dDragAngle = SnapDragAngle(m_ptRotationCentre, m_ptCurrent, m_ptPress);
        CDPoint low;
        CDPoint high;
        GetMoveBounds(low, high);
        const CDRect bounds(low.x, low.y, high.x, high.y);
        XorPen pen(*m_pContext);
        CGdiSurface* surface = pen.Surface();
        const POINT centre = m_pContext->DocToDevicePoint(m_ptRotationCentre);
        const auto drawBox = [&]() {
            // The index wraps, so the fourth side runs from corner 3 back to corner 0 and closes
            // the box.
            for (std::size_t i = 0; i < m_RotatedBox.size(); ++i)
                DrawDeviceLine(surface, m_pContext->DocToDevicePoint(m_RotatedBox[i]),
                               m_pContext->DocToDevicePoint(m_RotatedBox[(i + 1) % 4]));
        };
        if (!(m_ptPrevious == m_ptPress)) {
            DrawDeviceLine(surface, centre, m_pContext->DocToDevicePoint(m_ptPrevious));
            drawBox();
        }
        const CDPoint corners[4] = {
            CDPoint(bounds.left, bounds.top), CDPoint(bounds.right, bounds.top),
            CDPoint(bounds.right, bounds.bottom), CDPoint(bounds.left, bounds.bottom)};
        // The old corners are overwritten only after the erasing draw has used them. The unturned
        // bounds are turned by the whole angle, so rounding errors do not add up over many moves.
        for (std::size_t i = 0; i < 4; ++i)
            m_RotatedBox[i] = RotatePointAbout(m_ptRotationCentre, corners[i], m_dDragAngle);
        DrawDeviceLine(surface, centre, m_pContext->DocToDevicePoint(m_ptCurrent));
        drawBox();
        return;
    }
    case DragRotate:
    case DragTextRotate: {
        if (action == DragRotate && m_nPreviewTimer == 0)
            StartRestTimer();
        XorPen pen(*m_pContext);
        // What the last move drew is erased: nothing before the first drawing move (the move
        // that set the drag up drew nothing), everything after, the press point included.
        if (!m_bFirstTrackingMove)
            DrawRotationFeedback(m_ptPrevious);
        m_bFirstTrackingMove = FALSE;
        // Handles and angles are paired by index, and the loop ends with the shorter list.
        for (std::size_t i = 0; i < m_DraggedHandles.size() && i < m_HandleAngles.size(); ++i) {
            const DraggedHandle& item = m_DraggedHandles[i];
            CFigure* figure = FigureOfDraggedHandle(item);
            if (!figure)
                continue;
            const double angle = SnapDragAngle(item.ptOffset, m_ptCurrent, m_ptPress);
            // The figure gets only the change of angle, carried in x. With 0.30 stored, a snapped
            // angle of 0.50 applies 0.20, and 0.60 on the next move applies 0.10.
            figure->ApplyTracking(CDPoint(angle - m_HandleAngles[i], 0.0), FALSE);
            m_HandleAngles[i] = angle;
        }
        DrawRotationFeedback(m_ptCurrent);
        return;
    }
    case DragBoxHandle:
    case DragTextHandle:
    case DragLineEnd: {
        if (action != DragLineEnd && m_nPreviewTimer == 0)
            StartRestTimer();
        XorPen pen(*m_pContext);
        if (!m_bFirstTrackingMove)
            DrawHandleDragFeedback();
        for (const DraggedHandle& item : m_DraggedHandles) {
            CFigure* figure = FigureOfDraggedHandle(item);
            if (!figure)
                continue;
            // Handle drags pass an absolute position, not the step. The offset keeps the grip
            // where it was taken: offset (-2,1) with the pointer at (50,40) gives (48,41).
            const CDPoint position(item.ptOffset.x + m_ptCurrent.x,
                                   item.ptOffset.y + m_ptCurrent.y);
            figure->ApplyTracking(position, FALSE);
        }
        DrawHandleDragFeedback();
        m_bFirstTrackingMove = FALSE;
        return;
    }
    case DragPathPoints: {
        XorPen pen(*m_pContext);
        const int targetMode = m_pTarget ? m_pTarget->GetTrackMode() : kTrackPathPoints;
        // Figures are drawn and moved in the target's mode, then get their own mode back, so the
        // loan does not outlast the call.
        const auto inTargetMode = [&](SelectionEntry& entry, auto&& work) {
            CFigure* figure = entry.pActive;
            const int own = figure->GetTrackMode();
            figure->SetTrackMode(targetMode);
            work(*figure, entry);
            figure->SetTrackMode(own);
        };
        // The flag is read once before the loop. Clearing it inside would make the second figure
        // erase an outline that was never drawn.
        const bool first = m_bFirstTrackingMove != FALSE;
        m_bFirstTrackingMove = FALSE;
        for (SelectionEntry* entry : m_Selection) {
            if (entry->handles.empty() || !entry->pActive)
                continue;
            VertexList marks = MarksAsVertices(*entry);
            inTargetMode(*entry, [&](CFigure& figure, SelectionEntry&) {
                auto* path = dynamic_cast<CGeometryFigure*>(&figure);
                if (!first)
                    figure.DrawTracking(&marks);
                // Only geometry figures take the step, limited to their marked vertices; drawing
                // goes through the base class for the others too.
                if (path)
                    path->ApplyTracking(step, &marks);
                figure.DrawTracking(&marks);
            });
        }
        return;
    }
    case DragControlPoint: {
        XorPen pen(*m_pContext);
        for (const DraggedHandle& item : m_DraggedHandles) {
            CFigure* figure = FigureOfDraggedHandle(item);
            if (!figure)
                continue;
            const auto controls = figure->GetControls();
            // The handle number indexes the control rows, so a number outside the present rows is
            // skipped.
            if (item.nHandle < 0 || static_cast<std::size_t>(item.nHandle) >= controls.size())
                continue;
            const CControlRow& control = *controls[static_cast<std::size_t>(item.nHandle)];
            if (!control.m_ShowHandle)
                continue;
            // The line starts at the control's present position, which this drag does not write;
            // only the far end follows the pointer, after the figure has constrained it.
            const POINT anchor = m_pContext->DocToDevicePoint(
                figure->LocalToPage(CDPoint(control.XDyn.GetValue(), control.YDyn.GetValue())));
            if (!(m_ptPrevious == m_ptPress)) {
                const CDPoint was = figure->ConstrainControlPoint(
                    CDPoint(item.ptOffset.x + m_ptPrevious.x, item.ptOffset.y + m_ptPrevious.y),
                    item.nHandle);
                DrawDeviceLine(pen.Surface(), anchor, m_pContext->DocToDevicePoint(was));
            }
            const CDPoint now = figure->ConstrainControlPoint(
                CDPoint(item.ptOffset.x + m_ptCurrent.x, item.ptOffset.y + m_ptCurrent.y),
                item.nHandle);
            DrawDeviceLine(pen.Surface(), anchor, m_pContext->DocToDevicePoint(now));
        }
        return;
    }
    case DragPath:
    case DragContinuePath: TrackPath(); return;
    case DragConnector: {
        if (!m_pTarget)
            return;
        XorPen pen(*m_pContext);
        if (m_bFirstTrackingMove)
            m_bFirstTrackingMove = FALSE;
        else
            m_pTarget->DrawTracking(nullptr);
        m_pTarget->ApplyTracking(m_ptCurrent, FALSE);
        m_pTarget->DrawTracking(nullptr);
        return;
    }
    case DragScroll: ScrollByHand(m_ptCurrent); return;
    case DragStamp:
        // An outline is drawn only in stamp state 1. In other states the move just makes sure the
        // rest timer is running.
        if (GetStampState(TRUE) == 1) {
            if (!m_pTarget)
                return;
            XorPen pen(*m_pContext);
            if (m_bFirstTrackingMove)
                m_bFirstTrackingMove = FALSE;
            else
                m_pTarget->DrawTracking(nullptr);
            m_pTarget->ApplyTracking(m_ptCurrent, FALSE);
            m_pTarget->DrawTracking(nullptr);
        } else if (m_nPreviewTimer == 0) {
            StartRestTimer();
        }
        return;
    default: return;
    }
}

CFigure* CSchematView::FigureOfDraggedHandle(const DraggedHandle& item) const
{
    // An index outside the selection yields null, and the callers here skip such a handle.
    if (item.nSelection < 0 || static_cast<std::size_t>(item.nSelection) >= m_Selection.size())
        return nullptr;
    return m_Selection[static_cast<std::size_t>(item.nSelection)]->pFigure;
}

void CSchematView::StartStampDrag()
{
    m_pContext->SetDragAction(DragStamp);
    // The library bar's item comes first, else the view's own stamp figure.
    CFigure* stamp = GetLibraryStampState() != 0 ? CreateLibraryStampPreview() : CreateStampCopy();
    if (!stamp) {
        // The action was already DragStamp, so a failed creation has to reset it before the
        // message box, or later moves would go on with a stamp that does not exist.
        m_pContext->SetDragAction(DragNone);
        AfxMessageBox(kNotEnoughMemory);
        return;
    }
    // A two-dimensional stamp needs no end points: it becomes the target, and the moves that
    // follow draw it.
    if (stamp->Is2D()) {
        m_pTarget = stamp;
        StartRestTimer();
        return;
    }
    stamp->SetTrackMode(kTrackBetweenPoints);
    // End points are given in the shown figure's coordinates, so both mouse positions are
    // converted first; without a shown figure they are used as page points.
    const CDPoint begin = m_pShownFigure ? m_pShownFigure->PageToLocal(m_ptPress) : m_ptPress;
    const CDPoint end = m_pShownFigure ? m_pShownFigure->PageToLocal(m_ptCurrent) : m_ptCurrent;
    m_pContext->BeginChange();
    // The changed cells are reported to the context and to the stamp between BeginChange and
    // EndChange, which must stay paired.
    for (CDoubleCell& cell : stamp->SetEndPoints(begin, end)) {
        m_pContext->CellChanged(&cell, stamp);
        stamp->OnCellChanged(&cell);
    }
    m_pContext->EndChange();
    stamp->SetBeginConnect(nullptr);
    stamp->SetEndConnect(nullptr);
    DeselectByLayer(-1);
    SelectFigure(stamp, TRUE);
    if (m_pTarget)
        m_pTarget->SetActiveHandle(-1);
    m_pTarget = stamp;
    stamp->BeginTracking(nullptr);
    XorPen pen(*m_pContext);
    // The first outline is drawn right here, so the flag is cleared to make the next move erase it
    // before drawing again.
    m_bFirstTrackingMove = FALSE;
    stamp->ApplyTracking(m_ptCurrent, FALSE);
    stamp->DrawTracking(nullptr);
}
