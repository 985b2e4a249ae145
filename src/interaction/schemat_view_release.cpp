// The release of the left button: the common frame around every drag's finish. The point is
// snapped and constrained once more, the case of the drag action runs, the edit step the press
// opened is closed, and the view returns to no drag with no target. The cases that are clicks
// (selection rules, handle marks, the rubber band, the zoom box and the scroll hand) live here.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/wait_cursor.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "text/editing/text_edit_ctrl.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Passing this to SetTrackMode ends a figure's tracking.
constexpr int kTrackNone = -1;

/// What a handle press released without a drag marks, and how the target repaints around it.
struct HandleMarkRule {
    // The drag action is the key of the lookup, so each action should have one row; a second row
    // for it would not be reached.
    int action;
    int kind;
    bool repaintBefore;
    bool endTrackingBefore;
    bool repaintAfter;
    // When set, a release without a target marks nothing. In rows without it, MarkHandle is called
    // even with a null target.
    bool needsTarget;
};

// The two path rows repaint and end tracking after the mark; the other rows that repaint do it
// before. Where a row does not end tracking, OnLButtonUpBody does so for the target later. An
// action missing from the table marks no handle.
constexpr HandleMarkRule kHandleMarkRules[] = {
    {PressPathEnd, SelectedHandleKind::GeometryPoint, false, false, true, false},
    {PressPathPoint, SelectedHandleKind::GeometryPoint, false, false, true, false},
    {PressBoxHandle, SelectedHandleKind::BoxHandle, true, true, false, true},
    {PressRotationHandle, SelectedHandleKind::RotationHandle, true, true, false, true},
    {PressLineEnd, SelectedHandleKind::LineEnd, true, true, false, true},
    {PressPin, SelectedHandleKind::Pin, false, false, false, true},
    {PressTextHandle, SelectedHandleKind::TextBlockHandle, true, false, false, true},
    {PressTextRotation, SelectedHandleKind::TextBlockRotation, true, false, false, true},
    {PressConnectionPoint, SelectedHandleKind::ConnectionPoint, true, false, false, false},
    {PressNewConnectionPoint, SelectedHandleKind::ConnectionPoint, true, false, false, false},
    {PressControlPoint, SelectedHandleKind::ControlPoint, false, false, false, false},
};

} // namespace

// The order matters: the final points must be known before the drag action finishes, a new figure
// must be completed before the edit step closes, and the target and pressed handle may be cleared
// only after that. The result says whether the page needs its updates flushed and its scroll
// ranges checked.
BOOL CSchematView::OnLButtonUpBody(UINT nFlags, CDPoint devicePoint)
{
    BindShownFigure();
    m_nSplinePoints = 0;
    if (m_nAutoScrollTimer != 0) {
        // The last position the auto-scroll reached is tracked before the release.
        m_ptPrevious = m_ptCurrent;
        m_ptPrevRaw = m_ptCurrentRaw;
        OnMouseMoveBody(nFlags, devicePoint, TRUE);
        DrawToolFeedback();
    }
    StopRestTimer();
    StopScrollTimer();
    CDPoint point = devicePoint;
    m_ptCurrentRaw = m_pContext->DeviceToDocPoint(point);
    m_ptCurrent = m_ptCurrentRaw;
    // Kept from before the finish, since the cases below may change the action in the context. It
    // picks the finishing case, and later code compares against it.
    const int action = m_pContext->GetDragAction();
    // An optional object lets the wait cursor appear only when the drag is no scroll, and be
    // removed before the function ends.
    std::optional<CWaitCursor> wait;
    if (action != DragScroll)
        wait.emplace();
    if (m_DragPreviewBitmap.GetSafeHandle())
        m_DragPreviewBitmap.DeleteObject();
    m_pDragImage.reset(); // ---- the drag picture goes with its drag
    m_nMouseFlags = nFlags;
    // Builds the layout Windows uses for a keyboard state: bit 0x80 for a key held down, bit 1 for
    // a toggled one. Caps Lock switched on but not held gives 0x01, and held as well gives 0x81.
    for (int key = 0; key < 256; ++key) {
        const short state = GetKeyState(key);
        m_KeyState[static_cast<std::size_t>(key)] =
            static_cast<BYTE>((state < 0 ? 0x80 : 0) | (state & 1));
    }
    // Only m_ptCurrent moves to the glue target. m_ptCurrentRaw keeps the true position, which the
    // click tests and the text caret use.
    if (IsSnapActive())
        FindGlueTarget(m_ptCurrent);
    CPage* releasedPage = m_pContext->GetPage();
    if (releasedPage)
        releasedPage->SetUpdatesHeld(FALSE);
    // The counter is compared after the final flush. If it was 7 and is still 7, nothing has
    // recomputed the scroll ranges and they must be updated; if it is 8, a flush has done it.
    const std::uint64_t flushesBefore = releasedPage ? releasedPage->GetScrollRangeFlushes() : 0;
    // Whether a move's change, once flushed, leaves the scroll ranges up to date: its last
    // change is closed by a flush and nothing after it touches the figures (a copy connecting
    // its copies from a source may).
    const bool moveFlushesRanges = action == DragMove && !m_pConnectSource;
    // Called after the snap and before the finish, because its offset is what FinishMove and
    // FinishTextBlockMove apply.
    const CDPoint offset = FinishDragPoint();

    const BOOL result = FinishDragAction(action, offset);

    // The figure a drawing tool made is recorded, connected and, for a text box, edited.
    const int finished = m_pContext->GetDragAction();
    // The action is read again after the finish. A finishing function that made nothing leaves a
    // null target, and completion is skipped. It runs before EndEdit so that its changes belong to
    // the same edit step as the figure.
    if (m_pTarget && (finished == DragRectangle || finished == DragTextBox ||
                      finished == DragEllipse || finished == DragPath || finished == DragStamp))
        CompleteCreation(finished);
    if (m_pTarget)
        m_pTarget->SetTrackMode(kTrackNone);
    if (m_pDoc && CDrawContext::IsRecordingUndo(m_pContext.get()))
        m_pDoc->EndEdit();
    bool zoomRestored = false;
    if (m_pTextEditor && (m_pTextEditor->GetStyleFlags() & CTextEditCtrl::kZoomRestorePending)) {
        // The editor zoomed the view for editing: a click (or a path-point press) zooms back.
        m_pTextEditor->ClearStyleFlags(CTextEditCtrl::kZoomRestorePending);
        const float before = m_pTextEditor->GetZoomBeforeAutoZoom();
        // A click means that the raw press and release points are exactly equal; one pixel of
        // movement keeps the editing zoom. A stored zoom of zero counts as none.
        if ((m_ptPressRaw == m_ptCurrentRaw || action == PressPathPoint) && before > 0.0F) {
            zoomRestored = true;
            // The scroll offset and origin are put back only if the zoom was really set. The
            // offset goes first, then the scroll bars, then the position, and AfterZoomChange runs
            // on the final state.
            if (SetEditZoom(before)) {
                m_pContext->GetScrollOffset() = m_SavedScrollOffset;
                UpdateScrollPositions();
                ScrollToPosition(static_cast<int>(m_SavedOrigin.x),
                                 static_cast<int>(m_SavedOrigin.y), FALSE);
                AfterZoomChange(TRUE);
            }
            // Zeroed so that the same zoom is not restored a second time.
            m_pTextEditor->SetZoomBeforeAutoZoom(0.0F);
        }
    }
    // Cleared only now, as the steps above still use the target and FinishDragAction needs the
    // pressed handle. Nothing of this drag may remain for the next press or mouse move.
    m_pTarget = nullptr;
    m_pPressedFigure = nullptr;
    m_PressedHandle = SelectedHandle{};
    m_pContext->SetDragAction(DragNone);
    m_nBoxCount = 0;
    m_pContext->GetDragList().clear();
    m_pDraggedText = nullptr;
    // The normal cursor returns before the flush and the range update.
    wait.reset();
    if (result) {
        CPage* page = m_pContext->GetPage();
        if (page)
            page->FlushUpdates();
        // Each computation of the ranges measures every figure of the page: a move whose
        // flush already brought them up to date does not measure them again.
        const bool rangesCurrent = moveFlushesRanges && !zoomRestored && page &&
                                   page == releasedPage &&
                                   page->GetScrollRangeFlushes() != flushesBefore;
        // The update is skipped only if the move was a plain one, the zoom was not restored, the
        // page is the same as at the start and its counter has moved. If one of these fails, the
        // ranges are measured again.
        if (m_pDoc && !rangesCurrent)
            m_pDoc->UpdateScrollRanges();
    }
    return result;
}

// Sends each action to its finish. TRUE makes the caller flush the page and bring the scroll
// ranges up to date; the click cases return FALSE.
BOOL CSchematView::FinishDragAction(int action, CDPoint offset)
{
    switch (action) {
    case PressFigure:
    case PressNewFigure: ReleaseClick(); return FALSE;
    case PressTextBlock:
        if (m_pTarget)
            m_pTarget->Invalidate();
        ReleaseClick();
        return FALSE;
    case DragRectangle:
    case DragTextBox:
    case DragEllipse:
        // The new figure becomes the target, which is how the caller finds it to complete it.
        m_pTarget = action == DragRectangle ? FinishRectangleDrag()
                    : action == DragEllipse ? FinishEllipseDrag()
                                            : FinishTextBoxDrag();
        m_pContext->SetPageModified(TRUE);
        return TRUE;
    case DragPath:
    case DragContinuePath: return FinishPathDrag(action);
    case DragConnector: return FinishConnectorDrag();
    case PressTextOnFigure: {
        CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
        if (!block)
            return FALSE;
        // Uses the raw point, so a snap cannot move the caret away from the clicked character.
        // FlipCorrect adjusts the local point before the character lookup.
        CDPoint local = block->PageToText(m_ptCurrentRaw);
        block->FlipCorrect(local);
        const int index = block->CharIndexFromPoint(local);
        // An equal start and end make a caret without selected text: a click at character 5 gives
        // {5, 5}.
        const CHARRANGE range{index, index};
        BeginTextEdit(m_pTarget, &range, TRUE, TRUE);
        return FALSE;
    }
    case PressPathEnd:
    case PressPathPoint:
    case PressBoxHandle:
    case PressTextHandle:
    case PressRotationHandle:
    case PressTextRotation:
    case PressLineEnd:
    case PressConnectionPoint:
    case PressControlPoint:
    case PressPin: return ReleaseHandleMark(action);
    // ReleaseHandleMark returns FALSE, but the press has already added the point to the figure, so
    // this case reports a change.
    case PressNewConnectionPoint: ReleaseHandleMark(action); return TRUE;
    case DragRubberBand: ReleaseRubberBand(); return FALSE;
    case DragMove: return FinishMove(offset);
    case DragTextBlock: return FinishTextBlockMove(offset);
    case DragScroll: {
        m_pContext->SetPageModified(TRUE);
        RECT client{};
        GetClientRect(&client);
        m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(client));
        // The comparison is by the text of the name, not by pointer. Rulers are redrawn only when
        // the parent frame has this class name.
        if (m_pParentFrame &&
            std::string_view(m_pParentFrame->GetRuntimeClassName()) == "CChildFrame")
            RedrawRulers(TRUE, TRUE);
        return TRUE;
    }
    case DragNewConnectionPoint:
    case DragPathPoints:
    case DragBoxHandle:
    case DragTextHandle:
    case DragControlPoint:
    case DragConnectionPoint:
    case DragLineEnd:
    case DragPin:
    case DragRotate:
    case DragRotateSelection:
    case DragTextRotate:
    case DragGuide:
    case PressStamp:
    case DragStamp: {
        BOOL handled = FALSE;
        // The two answers are separate: handled says whether a case took the action, changed is
        // that case's result. An action nobody took is cancelled.
        const BOOL changed = FinishDragCase(action, &handled);
        return handled ? changed : CancelWaitingDrag();
    }
    default: return FALSE;
    }
}

BOOL CSchematView::CancelWaitingDrag()
{
    // A drag state that no finishing case takes ends its tracking and drops its step, leaving
    // the drawing as before the press.
    std::vector<CFigure*> tracked = m_pContext->GetDragList();
    // The target may be in the copied list already; it is then reset and repainted twice.
    if (m_pTarget)
        tracked.push_back(m_pTarget);
    for (CFigure* figure : tracked) {
        figure->SetTrackMode(kTrackNone);
        figure->Invalidate();
    }
    m_DraggedHandles.clear();
    // A stamp copy made for the drag leaves the page again.
    const int action = m_pContext->GetDragAction();
    if ((action == DragStamp || action == PressStamp) && m_pTarget && m_pShownFigure) {
        // The copy is removed only if it is a direct child of the shown figure; a negative index
        // leaves it alone.
        const int index = m_pShownFigure->IndexOf(m_pTarget);
        if (index >= 0) {
            // The figure must leave the selection, give up its id and be unlinked while it still
            // belongs to the page. TakeChild then hands its ownership to a local pointer, which
            // destroys it at the end of this block.
            DeselectFigure(m_pTarget, TRUE);
            m_pTarget->ReleaseId();
            m_pTarget->Unlink(FALSE);
            std::unique_ptr<CFigure> gone =
                m_pShownFigure->TakeChild(static_cast<std::size_t>(index));
            if (m_pStampFigure == m_pTarget)
                ClearStamp(); // the stamp group had become this copy
            // The figure is about to be destroyed. A null target keeps the release body from
            // ending the tracking of a deleted object.
            m_pTarget = nullptr;
        }
    }
    if (m_pDoc)
        m_pDoc->CancelEdit();
    // TRUE makes the caller flush the page and update the ranges, so the cancelled drag also
    // disappears from the screen.
    return TRUE;
}

// Looks up the rule for the action, then repaints, ends tracking and marks in the order that row
// asks for. The handle marked is the one HitHandles or ToolPressHit recorded at the press, so it
// must run before the release body resets m_PressedHandle.
BOOL CSchematView::ReleaseHandleMark(int action)
{
    const auto rule =
        std::find_if(std::begin(kHandleMarkRules), std::end(kHandleMarkRules),
                     [action](const HandleMarkRule& r) { return r.action == action; });
    if (rule == std::end(kHandleMarkRules))
        return FALSE;
    if (rule->needsTarget && !m_pTarget)
        return FALSE;
    if (rule->repaintBefore && m_pTarget)
        m_pTarget->Invalidate();
    if (rule->endTrackingBefore && m_pTarget)
        m_pTarget->SetTrackMode(kTrackNone);
    MarkHandle(m_PressedHandle, m_pTarget, rule->kind);
    if (rule->repaintAfter && m_pTarget) {
        m_pTarget->Invalidate();
        m_pTarget->SetTrackMode(kTrackNone);
    }
    return FALSE;
}

void CSchematView::ReleaseClick()
{
    const int tool = m_pContext->GetToolCode();
    // For the connector tools ToolPressHit has set only the target. It is made the pressed figure
    // here, so the click selects it like any other, and both stored target frames are emptied.
    if ((tool == ToolConnector || tool == ToolDirectConnector) && m_pTarget) {
        m_NewTargetFrame = RECT{};
        m_OldTargetFrame = RECT{};
        m_pPressedFigure = m_pTarget;
    }
    if (InsertVertexAtClick())
        return;
    CFigure* figure = m_pPressedFigure;
    // A click on no figure clears the selection, but Shift keeps it.
    if (!figure) {
        if (!(m_nMouseFlags & MK_SHIFT))
            DeselectByLayer(-1);
        return;
    }
    // Must be read before ToggleFigureSelection, which can change the selection. Without it a
    // figure selected by this very click would look like a second click and cycle the tool or
    // enter the group.
    const bool wasSelected = FindSelectionIndex(figure) >= 0;
    if (!ToggleFigureSelection(figure))
        return;
    // Read again, as the toggle may have replaced the pressed figure.
    figure = m_pPressedFigure;
    if (FindSelectionIndex(figure) < 0) {
        SelectWithSavedOrder(figure);
    } else if (wasSelected && HitSelectionFrame(figure, m_ptCurrentRaw)) {
        CycleToolOnClick();
    } else if (wasSelected) {
        WalkIntoGroupOnClick(figure);
    }
    // Editing starts only if the figure is selected after the steps above and no editor is open.
    // Ctrl and Shift are excluded because with them the text tool only selects, as in HitFigure.
    if (tool == ToolText && !IsEditingText() && !(m_nMouseFlags & (MK_CONTROL | MK_SHIFT)) &&
        FindSelectionIndex(figure) >= 0)
        BeginTextEdit(figure, nullptr, TRUE, TRUE);
}

// Moves the active member of a selected figure by the click: a click on the active member returns
// to the outer figure, a click on something inside it goes down, and a click beside it goes up
// through the parents until a level is hit.
void CSchematView::WalkIntoGroupOnClick(CFigure* figure)
{
    CFigure* active = GetActiveFigure(figure);
    if (!active)
        return;
    const int tool = m_pContext->GetToolCode();
    // Invalidating alone leaves out the marks drawn around the figure for the tool, so their area
    // is added to the change rectangle too.
    const auto repaint = [&](CFigure* f) {
        f->Invalidate();
        CDRect area = m_pContext->GetChangeRect();
        f->AddToolMarksToRect(area, tool);
        m_pContext->SetChangeRect(area);
    };
    CFigure* hit = active->HitTestSelect(m_ptCurrentRaw);
    if (hit == active) {
        SetActiveMember(figure, figure);
        MoveSelectionToFront(figure);
        repaint(figure);
        repaint(active);
        return;
    }
    if (hit) {
        SetActiveMember(figure, hit);
        active->Invalidate();
        hit->Invalidate();
        repaint(active);
        repaint(hit);
        return;
    }
    // Up through the parents while the level finds nothing under the point.
    CFigure* level = active;
    // With A active inside H inside G, a click that misses A and H climbs from A to H to G, where
    // the loop stops without a test. A member of G under the point then becomes active; if there
    // is none, A stays active.
    while (level != figure && level->GetParent() && !level->HitTestSelect(m_ptCurrentRaw))
        level = level->GetParent();
    if (!level)
        return;
    repaint(figure);
    repaint(level);
    if (CFigure* member = level->HitTest(m_ptCurrentRaw, 3))
        SetActiveMember(figure, member);
}

void CSchematView::ReleaseRubberBand()
{
    // The corners are sorted, so the direction of the drag does not matter: from (8, 2) to (3, 6)
    // gives left 3, top 2, right 8, bottom 6.
    CDRect band(std::min(m_ptPress.x, m_ptCurrent.x), std::min(m_ptPress.y, m_ptCurrent.y),
                std::max(m_ptPress.x, m_ptCurrent.x), std::max(m_ptPress.y, m_ptCurrent.y));
    const POINT pressDevice = m_pContext->DocToDevicePoint(m_ptPress);
    const POINT currentDevice = m_pContext->DocToDevicePoint(m_ptCurrent);
    // Taken before the selection is cleared, because the figure that led it is tried first below.
    const std::vector<CFigure*> before = GetSelectedFigures();
    CFigure* first = before.empty() ? nullptr : before.front();
    const int tool = m_pContext->GetToolCode();
    const bool shift = (m_nMouseFlags & MK_SHIFT) != 0;
    // Shift keeps the selection so the band can toggle figures in it, and the zoom box leaves it
    // as it is.
    if (!shift && tool != ToolZoomBox)
        DeselectByLayer(-1);
    // Compared in device units: when both corners fall on the same pixel, there is no band to
    // erase.
    if (pressDevice.x != currentDevice.x || pressDevice.y != currentDevice.y) {
        // The last band the tracking drew is drawn once more, which erases it.
        if (CGdiSurface* surface = m_pContext->GetSurface(); surface && surface->GetDC()) {
            CPen pen;
            // White in XOR mode inverts the pixels, and inverting them twice restores them. The
            // null brush keeps the inside of the band untouched.
            pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
            CBrush null;
            null.CreateStockObject(NULL_BRUSH);
            CPen* oldPen = surface->SelectPen(&pen);
            CBrush* oldBrush = surface->SelectBrush(&null);
            const int oldRop = surface->SetROP2(R2_XORPEN);
            surface->Rectangle(RECT{std::min(pressDevice.x, currentDevice.x),
                                    std::min(pressDevice.y, currentDevice.y),
                                    std::max(pressDevice.x, currentDevice.x),
                                    std::max(pressDevice.y, currentDevice.y)});
            // The old mode, brush and pen go back before the local pen and brush are destroyed, so
            // the surface is not left with deleted objects.
            surface->SetROP2(oldRop);
            surface->SelectBrush(oldBrush);
            surface->SelectPen(oldPen);
        }
    }
    // The limit rectangle holds the band while ZoomBoxDone or the hit tests below run, and is
    // emptied at the end so that later tests are not confined to it.
    m_pContext->SetLimitRect(band);
    // Empty means no width and no height. A flat band from (3, 2) to (8, 2) still selects.
    const bool empty = band.right == band.left && band.bottom == band.top;
    if (tool == ToolZoomBox) {
        ZoomBoxDone();
    } else if (!empty) {
        const auto take = [&](CFigure* figure) {
            if (!figure->HitTest(m_ptCurrent, 3))
                return;
            // With Shift a selected figure is taken out and an unselected one is added. Without
            // Shift a figure that is still selected stays so and is not added twice.
            if (shift && FindSelectionIndex(figure) >= 0)
                DeselectFigure(figure, TRUE);
            else if (FindSelectionIndex(figure) < 0)
                SelectFigure(figure, TRUE);
        };
        if (first)
            take(first);
        if (m_pShownFigure) {
            // The children are copied into a list of their own, so changing the selection inside
            // the loop cannot disturb the iteration.
            const std::vector<CFigure*> members = [&] {
                std::vector<CFigure*> list;
                for (const auto& child : m_pShownFigure->GetChildren())
                    list.push_back(child.get());
                return list;
            }();
            for (CFigure* member : members) {
                // The first figure has been handled already. With Shift, taking it twice would
                // deselect it and then select it again.
                if (member != first)
                    take(member);
            }
        }
        // Runs once after all figures are taken, not after each change.
        RebuildSelectionOrder();
    }
    m_pContext->SetLimitRect(CDRect());
    m_pContext->SetDragAction(DragNone);
}
