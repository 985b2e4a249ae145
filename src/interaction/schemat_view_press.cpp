// The press of the left button on the drawing view: the press body records the points and opens
// the press's edit step, then the classifiers decide, in a fixed order, what the press acts on.

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_records.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "platform/framework/wnd.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

namespace {

/// Above this many selected figures handles are not tested unless some are marked.
constexpr std::size_t kMaxHandleTestedFigures = 25;

// HitHandles asks this while Ctrl is down: for these four tools it then skips the handle test, so
// the press goes on to the text and figure tests.
bool IsPathTool(int tool)
{
    return tool == ToolLine || tool == ToolSector || tool == ToolArc || tool == ToolSpline;
}

// HitHandles reads the recorded section and row, and moves the point onto the hit, for these two
// types alone. A figure of another type that reaches the default case keeps the reset pressed
// handle and the pressed position.
bool IsGeometryOrConnector(CFigure* figure)
{
    const FigureType type = figure->GetType();
    return type == FigureType::Geometry || type == FigureType::Connector;
}

/// The current section and row index a geometry figure's handle test recorded.
SelectedHandle CurrentRowHandle(CFigure* figure, int index)
{
    // Section and row stay -1 for a figure that is no CGeometryFigure, and the row also when there
    // is no current row. The values come from the last handle test, so call this straight after
    // GetHandleAt, before another test can replace them.
    SelectedHandle handle{-1, -1, index};
    if (auto* geometry = dynamic_cast<CGeometryFigure*>(figure)) {
        handle.section = geometry->GetCurSection();
        if (const CGeometryRow* row = geometry->GetCurRow())
            handle.row = row->GetRowIndex();
    }
    return handle;
}

/// A plain text figure: no line and no fill, and a text block that covers the figure unturned.
bool IsPlainTextFigure(CFigure* figure, CTextBlock* block)
{
    // The comparisons are exact, with no tolerance. For a figure 4 wide and 2 high, the block must
    // be 4 by 2 with its pin at (2, 1) and its angle 0; the smallest shift makes it an ordinary
    // text block, which HitSelectedText presses on its own instead of pressing the figure.
    return figure->GetLineFormat().LineStyle == 0 && figure->GetFillFormat().FillPattern == 0 &&
           block->GetTextAngle() == 0.0 && block->GetTextWidth() == figure->Width.GetValue() &&
           block->GetTextHeight() == figure->Height.GetValue() &&
           block->GetTextPinX() == figure->Width.GetValue() / 2 &&
           block->GetTextPinY() == figure->Height.GetValue() / 2;
}

} // namespace

// Sets up the state that the drag and the release read: the action in the context, the target or
// the pressed figure, the pressed handle and the points. Resets come first because a classifier
// writes only the fields its own case needs and leaves the others as they were.
void CSchematView::OnLButtonDownBody(UINT nFlags, CDPoint devicePoint)
{
    BindShownFigure();
    m_pPressedFigure = nullptr;
    // A press that finds no target must not act on the previous press's figure.
    m_pTarget = nullptr;
    // The conversion changes its argument in place, so it works on a copy and devicePoint stays in
    // device units.
    CDPoint point = devicePoint;
    m_pContext->DeviceToDocPoint(point);
    m_ptCurrent = point;
    m_ptCurrentRaw = point;
    m_ptPress = point;
    m_ptPressRaw = point;
    m_nMouseFlags = nFlags;
    // The classifiers and PressOnEmptyArea replace this value.
    m_pContext->SetDragAction(DragNone);
    if (m_pDoc)
        m_pDoc->UpdateSelectionFrames();

    // This is the context's own list, not a copy. It takes the active members that lie inside a
    // selected figure, and ToolPressHit tries them after the direct children of the shown figure.
    // The release empties it again.
    std::vector<CFigure*>& reached = m_pContext->GetDragList();
    reached.clear();
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pActive && entry->pActive != entry->pFigure)
            reached.push_back(entry->pActive);
    }
    // A running keyboard action ends before the press opens its own step.
    EndKeyboardAction(0, 0, 0);

    // The last entry of the selection that is neither a guide nor routed becomes the source, hence
    // the reverse walk. It stays null with connection mode 0 or when no entry qualifies. The
    // release checks it too, when it decides whether a move has left the scroll ranges current.
    m_pConnectSource = nullptr;
    if (m_pContext->GetConnectionMode() != 0) {
        for (auto it = m_Selection.rbegin(); it != m_Selection.rend(); ++it) {
            CFigure* figure = (*it)->pFigure;
            if (figure && figure->GetType() != FigureType::Guide && !figure->IsRouted()) {
                m_pConnectSource = figure;
                break;
            }
        }
    }
    // The step must be open before the classifiers run, because ToolPressHit can already change
    // the drawing by adding a connection point. The release ends the step, or cancels it when no
    // case finishes the drag.
    if (m_pDoc)
        m_pDoc->BeginEdit();

    // Evaluation stops at the first TRUE, so the order is the priority: the space bar beats the
    // tool's own targets, those beat handles, handles beat the selection's text and frames, and
    // these beat other figures. A classifier that returns FALSE passes the press on, together with
    // any changes it has made.
    const BOOL classified =
        CheckSpaceScroll() || ToolPressHit() || HitHandles() || HitSelectedText() || HitFigure();
    m_bFirstTrackingMove = TRUE;
    if (!classified)
        PressOnEmptyArea();
    // Read back from the context because the classifiers report their choice there. Only presses
    // that start a new figure or a stamp are snapped here; handle presses have already put the
    // point where they need it.
    const int action = m_pContext->GetDragAction();
    if (action == PressNewFigure || action == PressStamp)
        SnapCurrentPoint();
    m_bLeftDeadZone = FALSE;
    // The press point is taken again since a classifier or the snap may have moved m_ptCurrent.
    // With a pin at (10, 5) pressed at (10.2, 5.1), m_ptPress becomes (10, 5) while m_ptPressRaw
    // keeps (10.2, 5.1), which the release compares to tell a click from a drag.
    m_ptPress = m_ptCurrent;
    m_ptPrevious = m_ptCurrent;
    m_ptPrevRaw = m_ptCurrentRaw;
    m_nBoxCount = 0;
}

BOOL CSchematView::CheckSpaceScroll()
{
    // GetKeyState returns a negative value while the key is down, so zero or more means the space
    // bar is up. Being the first classifier, this scrolls with whichever tool is chosen.
    if (GetKeyState(VK_SPACE) >= 0)
        return FALSE;
    m_pContext->SetDragAction(DragScroll);
    return TRUE;
}

// Handles the tools that look for points on figures. The connector tools and the stamp need a
// connection or glue point under the press to claim it; the connection point tool works on the
// figure under the cursor and either grabs an existing point or adds one. Other tools get FALSE at
// once.
BOOL CSchematView::ToolPressHit()
{
    const int tool = m_pContext->GetToolCode();
    // The stamp looks for a target figure only in state 1. In other states the press goes on to
    // the later classifiers, where HitFigure and PressOnEmptyArea treat state 0 as the select
    // tool.
    if (tool == ToolStamp && GetStampState(FALSE) != 1)
        return FALSE;
    if (tool == ToolConnector || tool == ToolDirectConnector || tool == ToolStamp) {
        if (!m_pShownFigure)
            return FALSE;
        const CDPoint point = m_ptCurrent;
        CFigure* target = nullptr;
        // Tries one figure, connection points before glue points. A connection point also becomes
        // the figure's active handle; a glue point sets only the target.
        auto tryFigure = [&](CFigure* figure) {
            const int connection = figure->HitConnectionPoint(point);
            if (connection >= 0) {
                figure->SetActiveHandle(connection);
                target = figure;
                return true;
            }
            // The glue test gets a copy, so the figures tried after this one are still tested at
            // the pressed position.
            CDPoint glue = point;
            if (figure->HitGluePoint(glue, FALSE) != -1) {
                target = figure;
                return true;
            }
            return false;
        };
        // The first child in list order that answers wins, and within this pass a glue point on an
        // early child beats a connection point on a later one.
        for (const auto& child : m_pShownFigure->GetChildren()) {
            CFigure* member = child.get();
            if (member && !member->IsLayerBlocked(1) && tryFigure(member))
                break;
        }
        // Active members inside groups come second; the loop over direct children does not reach
        // them by itself.
        if (!target) {
            for (CFigure* figure : m_pContext->GetDragList()) {
                if (figure && tryFigure(figure))
                    break;
            }
        }
        const CDrawing* drawing = m_pDoc ? &m_pDoc->GetDrawing() : nullptr;
        // The two searches inside groups run only when the drawing both shows connection points
        // and allows them in groups.
        const bool deep =
            drawing && drawing->GetShowConnectionPoints() && drawing->GetConnectionPointsInGroups();
        if (!target && deep) {
            for (const auto& child : m_pShownFigure->GetChildren()) {
                CFigure* member = child.get();
                if (!member || member->IsLayerBlocked(1))
                    continue;
                // A match with want2D TRUE is preferred to one with FALSE, but only within the
                // same member: the next member is tried after both have failed. The snap gets a
                // fresh copy of the point each time, so one attempt cannot shift the next.
                for (const BOOL want2D : {TRUE, FALSE}) {
                    CFigure* found = nullptr;
                    CDPoint at = point;
                    const int index = member->SnapToConnectionPoint(at, found, want2D);
                    if (index >= 0 && found) {
                        found->SetActiveHandle(index);
                        target = found;
                        break;
                    }
                }
                if (target)
                    break;
            }
        }
        // Glue points have their own pass over all members, so here, unlike in the first pass, a
        // connection point in the last member beats a glue point in the first.
        if (!target && deep) {
            for (const auto& child : m_pShownFigure->GetChildren()) {
                CFigure* member = child.get();
                if (!member || member->IsLayerBlocked(1))
                    continue;
                for (const BOOL want2D : {TRUE, FALSE}) {
                    CFigure* found = nullptr;
                    CDPoint at = point;
                    if (member->SnapToGluePoint(at, found, 0, want2D) != -1 && found) {
                        target = found;
                        break;
                    }
                }
                if (target)
                    break;
            }
        }
        if (!target)
            return FALSE;
        // Only m_pTarget is set; m_pPressedFigure stays null. ReleaseClick relies on this and
        // copies the target across for the connector tools.
        m_pTarget = target;
        if (tool == ToolStamp) {
            m_pContext->SetDragAction(PressStamp);
            if (GetStampState(TRUE) == 0)
                TakeStampFromSelection();
        } else {
            m_pContext->SetDragAction(PressNewFigure);
        }
        return TRUE;
    }
    if (tool != ToolConnectionPoint)
        return FALSE;

    CFigure* figure = m_pCursorFigure;
    if (!figure)
        return FALSE;
    // Clears the active handle of the direct children first, so that a point picked by an earlier
    // press does not stay active beside the one chosen below.
    if (m_pShownFigure) {
        for (const auto& child : m_pShownFigure->GetChildren()) {
            if (child)
                child->SetActiveHandle(-1);
        }
    }
    // An unselected figure joins the selection, which is emptied first unless Shift is down. This
    // happens before the point test, so the selection has changed even if the press is then passed
    // on.
    if (FindSelectionIndex(figure) < 0) {
        if ((m_nMouseFlags & MK_SHIFT) == 0)
            DeselectByLayer(-1);
        SelectFigure(figure, TRUE);
    }
    const int connection = figure->HitConnectionPoint(m_ptCurrent);
    if (connection < 0) {
        // With Ctrl down no point is added. The press goes on to the next classifiers with the
        // figure now selected.
        if ((m_nMouseFlags & MK_CONTROL) != 0)
            return FALSE;
        // Snapping moves the copy, so the new point lands on the glue target while m_ptCurrent
        // stays where the button went down.
        CDPoint at = m_ptCurrent;
        if (IsSnapActive())
            FindGlueTarget(at);
        figure->AddConnectionPoint(at);
        // The last row is taken as the new one: with three points before, the size is now 4 and
        // the index 3. That index becomes both the active handle and the pressed handle, which the
        // release marks.
        const int last = static_cast<int>(figure->GetConnectionPoints().size()) - 1;
        figure->SetActiveHandle(last);
        m_pContext->SetDragAction(PressNewConnectionPoint);
        figure->SetTrackMode(13);
        m_pTarget = figure;
        m_PressedHandle = SelectedHandle{-1, -1, last};
        return TRUE;
    }
    m_pContext->SetDragAction(PressConnectionPoint);
    figure->SetActiveHandle(connection);
    // The existing point's drag draws no outline of the figure; the mode only marks the figure
    // as being tracked.
    figure->SetTrackMode(13);
    m_pTarget = figure;
    m_PressedHandle = SelectedHandle{-1, -1, connection};
    // The row holds coordinates in the figure's own system. Converting them to the page puts the
    // current point exactly on the connection point, and the press body then copies it as the
    // start of the drag.
    const auto& row = *figure->GetConnectionPoints()[static_cast<std::size_t>(connection)];
    m_ptCurrent = figure->LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue()));
    return TRUE;
}

// Walks the selection in order and takes the first handle under the point. Each case sets the drag
// action and the pressed handle, and many move m_ptCurrent onto the handle, so that the press
// point, copied from it afterwards, does not carry the small miss of the mouse.
BOOL CSchematView::HitHandles()
{
    // With 25 selected figures handles are still tested; with 26 they are tested only if
    // m_bHandleKindsShown is set.
    if (m_Selection.size() > kMaxHandleTestedFigures && !m_bHandleKindsShown)
        return FALSE;
    const int tool = m_pContext->GetToolCode();
    if ((m_nMouseFlags & MK_CONTROL) != 0 && IsPathTool(tool))
        return FALSE;
    for (SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry->pFigure;
        if (!figure || figure->IsLayerBlocked(3))
            continue;
        // When a member inside the figure is the active one, the outer figure's handles are passed
        // over.
        if (entry->pActive && entry->pActive != figure)
            continue;
        HandleHit hit;
        if (!figure->GetHandleAt(m_ptCurrent, hit, 0, TRUE))
            continue;
        m_pTarget = figure;
        switch (hit.kind) {
        case HandleCode::Rotation: {
            figure->SetTrackMode(0);
            // Ctrl turns the whole selection about one common centre, but only with at least two
            // figures selected. With a single figure Ctrl changes nothing and the figure turns
            // about its own local pin.
            if (GetKeyState(VK_CONTROL) < 0 && m_Selection.size() > 1) {
                m_ptRotationCentre = GetRotationCenter(GetSelectedFigures());
                m_pContext->SetDragAction(PressRotateSelection);
            } else {
                m_ptRotationCentre = figure->LocalToPage(
                    CDPoint(figure->LocPinX.GetValue(), figure->LocPinY.GetValue()));
                m_pContext->SetDragAction(PressRotationHandle);
            }
            m_PressedHandle = SelectedHandle{-1, -1, hit.index};
            break;
        }
        case HandleCode::Pin: {
            // The origin is given in the parent's coordinates, so the parent converts it, not the
            // figure. A figure without a parent has its origin in page coordinates already.
            const CDPoint origin(figure->OriginX.GetValue(), figure->OriginY.GetValue());
            CFigure* parent = figure->GetParent();
            m_ptCurrent = parent ? parent->LocalToPage(origin) : origin;
            m_PressedHandle = SelectedHandle{-1, -1, 0};
            m_pContext->SetDragAction(PressPin);
            break;
        }
        case HandleCode::TextRotation: {
            figure->SetTrackMode(2);
            if (CTextBlock* block = figure->GetTextBlock(0))
                m_ptRotationCentre =
                    block->TextToPage(CDPoint(block->GetTextPinX(), block->GetTextPinY()));
            m_pContext->SetDragAction(PressTextRotation);
            m_PressedHandle = SelectedHandle{-1, -1, hit.index};
            break;
        }
        case HandleCode::BoxHandle: {
            figure->SetTrackMode(6);
            m_pContext->SetDragAction(PressBoxHandle);
            // The index comes from the figure's active handle, not from hit.index. The range 0 to
            // 7 guards the lookup of the handle's place; outside it the handle is still recorded
            // but the point stays as pressed.
            const int active = figure->GetActiveHandle();
            m_PressedHandle = SelectedHandle{-1, -1, active};
            if (active >= 0 && active < 8)
                m_ptCurrent = figure->LocalToPage(figure->HandleRecordPoint(active));
            break;
        }
        case HandleCode::TextHandle: {
            figure->SetTrackMode(7);
            m_pContext->SetDragAction(PressTextHandle);
            const int active = figure->GetActiveHandle();
            m_PressedHandle = SelectedHandle{-1, -1, active};
            // Without a text block the action and handle are still set, and only the move of the
            // point is left out. The index check also keeps the array access within its eight
            // handles.
            if (CTextBlock* block = figure->GetTextBlock(0)) {
                if (active >= 0 && active < 8) {
                    const HandlePoint handle =
                        block->GetHandles()[static_cast<std::size_t>(active)];
                    m_ptCurrent = block->TextToPage(CDPoint(handle.x, handle.y));
                }
            }
            break;
        }
        case HandleCode::PathEnd:
            m_pContext->SetDragAction(PressPathEnd);
            m_PressedHandle = CurrentRowHandle(figure, hit.index);
            break;
        case HandleCode::LineEnd:
            m_ptCurrent = hit.point;
            figure->SetTrackMode(14);
            m_PressedHandle = SelectedHandle{-1, -1, hit.index};
            m_pContext->SetDragAction(PressLineEnd);
            break;
        case HandleCode::ControlPoint: {
            m_pContext->SetDragAction(PressControlPoint);
            m_PressedHandle = SelectedHandle{-1, -1, hit.index};
            // An index outside the list leaves the point where it was pressed, though the press
            // still counts as one on a control point.
            const auto controls = figure->GetControls();
            if (hit.index >= 0 && static_cast<std::size_t>(hit.index) < controls.size()) {
                const CControlRow& row = *controls[static_cast<std::size_t>(hit.index)];
                m_ptCurrent = figure->LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue()));
            }
            break;
        }
        default:
            // The remaining codes serve as track modes directly, so a new handle code without its
            // own case ends up here and is treated as a path point.
            figure->SetTrackMode(hit.kind);
            m_pContext->SetDragAction(PressPathPoint);
            if (IsGeometryOrConnector(figure)) {
                m_PressedHandle = CurrentRowHandle(figure, hit.index);
                m_ptCurrent = hit.point;
                if (hit.index >= 1 && hit.index <= 3) {
                    // Pressing one point of a row's three unmarks the row's two others.
                    for (int other = 1; other <= 3; ++other) {
                        // With index 2 pressed, 1 and 3 of the same section and row are unmarked
                        // if marked; the pressed one keeps its state until the release. Other rows
                        // are not touched.
                        if (other == hit.index)
                            continue;
                        if (IsHandleMarked(m_PressedHandle.section, m_PressedHandle.row, other,
                                           figure, SelectedHandleKind::GeometryPoint))
                            UnmarkHandle(m_PressedHandle.section, m_PressedHandle.row, other,
                                         figure, SelectedHandleKind::GeometryPoint);
                    }
                }
            }
            break;
        }
        return TRUE;
    }
    return FALSE;
}

// Tests the selection from its last entry back. The text box tool looks only at text blocks, the
// scroll hand and the zoom box at nothing, and the other tools at selection frames.
BOOL CSchematView::HitSelectedText()
{
    const int tool = m_pContext->GetToolCode();
    for (auto it = m_Selection.rbegin(); it != m_Selection.rend(); ++it) {
        CFigure* figure = (*it)->pFigure;
        if (!figure)
            continue;
        if (tool == ToolTextBox) {
            CTextBlock* block = figure->GetTextBlock(0);
            if (block && (block->HitTestFrame(m_ptCurrent) || block->HitTestText(m_ptCurrent))) {
                m_pTarget = figure;
                // In a plain text figure the block and the figure coincide, so the press takes the
                // figure as a whole. Otherwise it takes the block alone, and m_pPressedFigure
                // stays null.
                if (IsPlainTextFigure(figure, block)) {
                    m_pPressedFigure = figure;
                    figure->SetTrackMode(3);
                    m_pContext->SetDragAction(PressFigure);
                } else {
                    figure->SetTrackMode(4);
                    m_pContext->SetDragAction(PressTextBlock);
                }
                return TRUE;
            }
            // The text box tool goes to the next entry here, so a selection frame does not catch
            // its press.
            continue;
        }
        if (tool == ToolScrollHand || tool == ToolZoomBox)
            continue;
        if (HitSelectionFrame(figure, m_ptCurrent)) {
            m_pPressedFigure = figure;
            m_pContext->SetDragAction(PressFigure);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CSchematView::HitFigure()
{
    if (!m_pShownFigure)
        return FALSE;
    // A local copy is changed, so the tool in the context stays as chosen. A stamp in state 0 and
    // the text tool with Ctrl or Shift both act as the select tool here.
    int tool = m_pContext->GetToolCode();
    if (tool == ToolStamp && GetStampState(FALSE) == 0)
        tool = ToolSelect;
    if (tool == ToolText && (m_nMouseFlags & (MK_CONTROL | MK_SHIFT)) != 0)
        tool = ToolSelect;
    const std::vector<CFigure*> members = MembersNear(m_ptCurrent);
    // Members are tried from the end of the list, and the first whose deep test gives a figure
    // decides. That answer may lie inside a group and need not be the member itself.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        CFigure* answer = (*it)->HitTestDeep(m_ptCurrent);
        if (!answer)
            continue;
        switch (tool) {
        case ToolSelect:
        case ToolRotate:
        case ToolConnectionPoint:
        case ToolInsertVertex:
        case ToolStamp:
            m_pPressedFigure = answer;
            m_pContext->SetDragAction(PressFigure);
            return TRUE;
        case ToolText:
            // A hit on a text block starts editing at the clicked character on release. A hit on
            // the figure outside its text sets both target and pressed figure and acts as
            // PressNewFigure.
            if (CFigure* text = answer->HitTextBlock(m_ptCurrent)) {
                m_pTarget = text;
                m_pContext->SetDragAction(PressTextOnFigure);
            } else {
                m_pTarget = answer;
                m_pContext->SetDragAction(PressNewFigure);
            }
            m_pPressedFigure = answer;
            return TRUE;
        case ToolTextBox:
        case ToolSector:
        case ToolLine:
        case ToolArc:
        case ToolRectangle:
        case ToolSpline:
        case ToolEllipse:
        case ToolConnector:
        case ToolDirectConnector:
            // On a figure already selected, the rectangle and ellipse tools press that figure; on
            // an unselected one they start a new figure. The other tools of this group start a new
            // figure in both cases.
            m_pContext->SetDragAction((tool == ToolRectangle || tool == ToolEllipse) &&
                                              FindSelectionIndex(answer) >= 0
                                          ? PressFigure
                                          : PressNewFigure);
            m_pPressedFigure = answer;
            return TRUE;
        default:
            break; // the zoom box, the scroll hand and the codes of no tool pass the figure over
        }
    }
    return FALSE;
}

// Runs only when all classifiers returned FALSE, and gives the press an action in every case, so
// no press leaves here with DragNone.
void CSchematView::PressOnEmptyArea()
{
    int tool = m_pContext->GetToolCode();
    if (tool == ToolStamp && GetStampState(FALSE) == 0)
        tool = ToolSelect;
    switch (tool) {
    case ToolText:
    case ToolTextBox:
    case ToolSector:
    case ToolLine:
    case ToolArc:
    case ToolRectangle:
    case ToolSpline:
    case ToolEllipse:
    case ToolConnector:
    case ToolDirectConnector: m_pContext->SetDragAction(PressNewFigure); break;
    case ToolScrollHand: m_pContext->SetDragAction(DragScroll); break;
    case ToolStamp:
        m_pContext->SetDragAction(PressStamp);
        // The second query passes TRUE, and if that gives state 0 the stamp is taken from the
        // current selection, as in ToolPressHit.
        if (GetStampState(TRUE) == 0)
            TakeStampFromSelection();
        break;
    // The select tool and the zoom box both land here. ReleaseRubberBand tells them apart by the
    // tool code and zooms or selects.
    default: m_pContext->SetDragAction(DragRubberBand); break;
    }
}
