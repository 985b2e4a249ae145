// The mouse handlers of the drawing view: presses, moves, releases, capture and the dead zone,
// the edge auto-scroll, the right-button selection, the control prompt and the tool commands.

#include "app/app_settings.h"
#include "app/schemat_app.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/cursor_push.h"
#include "platform/framework/popup_window.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/ruler_bar.h"
#include "view/schemat_view.h"

namespace {

/// The dead zone: a squared distance in device pixels below this keeps a press a click.
constexpr int kDeadZoneSquared = 9;
/// The program's arrow cursor, which an activated view shows.
constexpr UINT kArrowCursor = 253;
/// Width of the bands inside the client edges that start the edge auto-scroll.
constexpr int kAutoScrollBand = 10;
/// The client rectangle grown by this stops the edge auto-scroll.
constexpr int kAutoScrollStopMargin = 2;

// The differences are widened to 64 bits before they are squared, so points far apart cannot
// overflow. With the limit of 9, an offset of (2, 2) gives 8 and still counts as a click, while
// (3, 0) gives 9 and does not.
bool WithinDeadZone(POINT a, CPoint b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy < kDeadZoneSquared;
}

// The right and bottom edges are excluded: x equal to rect.right lies outside, although
// IsInAutoScrollBand still accepts it.
bool Contains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

} // namespace

// ---- Press.

void CSchematView::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_dRulerStepX == 0.0 || !m_pContext)
        return;
    // A press that closes an object edited in place does nothing else.
    if (CloseInPlaceItem())
        return;
    // The edit is closed, committed and painted before the press is handled, so the hit tests that
    // follow work on the drawing the user sees.
    if (IsEditingText()) {
        EndTextEdit(TRUE);
        CommitChange();
        UpdateWindow();
    }
    // A negative key state means Escape is down now. The press is then dropped, but a text edit
    // has already been ended above.
    if (GetKeyState(VK_ESCAPE) < 0)
        return;
    m_ptMouseDevice = point;
    CDC* dc = GetDC();
    // The context only borrows this DC for the length of the handler; its pointer is cleared at
    // the end because the DC does not outlive the call.
    m_pContext->SetDC(dc);
    OnPrepareDC(dc);
    OnLButtonDownBody(nFlags, CDPoint(point.x, point.y));
    // OnLButtonUp ignores a release without the capture unless figures are being moved, so without
    // this most releases would be lost.
    if (GetCapture() != this)
        SetCapture();
    UpdateCursor(m_ptPress);
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
}

// ---- Move.

BOOL CSchematView::IsInAutoScrollBand(const RECT& client, POINT point)
{
    // The right and bottom bands include the edge itself: in a client 200 wide, x from 0 to 9 and
    // from 191 to 200 are in a band, and 190 is not. One coordinate in a band is enough; the other
    // is not looked at, so the caller first makes sure that the point is in the client.
    return (point.x >= 0 && point.x < kAutoScrollBand) ||
           (point.y >= 0 && point.y < kAutoScrollBand) ||
           (point.x > client.right - kAutoScrollBand && point.x <= client.right) ||
           (point.y > client.bottom - kAutoScrollBand && point.y <= client.bottom);
}

void CSchematView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_dRulerStepX == 0.0 || !m_pContext)
        return;
    RECT client;
    GetClientRect(&client);
    // The capture marks a drag in progress. While it is held, the leave flag is set without asking
    // Windows for a leave message.
    BOOL tracking = GetCapture() == this;
    if (tracking)
        m_bLeaveTracking = TRUE;
    if (!m_bLeaveTracking) {
        TrackMouseLeave();
        m_bLeaveTracking = TRUE;
    }
    // A client from 0 to 200 grows to -2 up to 201. A pointer within that stops the timer, and the
    // end of this method starts it again if the pointer is still in a band.
    const RECT grown{client.left - kAutoScrollStopMargin, client.top - kAutoScrollStopMargin,
                     client.right + kAutoScrollStopMargin, client.bottom + kAutoScrollStopMargin};
    if (Contains(grown, point))
        StopScrollTimer();
    if (m_pParentFrame && m_pParentFrame->GetActiveView() == this) {
        POINT screen = point;
        ClientToScreen(&screen);
        if (auto* ruler = dynamic_cast<CRulerBar*>(m_pParentFrame->GetHorzRuler()))
            ruler->ShowPosition(screen);
        if (auto* ruler = dynamic_cast<CRulerBar*>(m_pParentFrame->GetVertRuler()))
            ruler->ShowPosition(screen);
    }
    const int action = m_pContext->GetDragAction();
    if (action == DragMove) {
        // A move of figures gives the capture up, so a release outside the window may never
        // arrive: a move without the left button finishes the drag as that release would.
        if ((nFlags & MK_LBUTTON) == 0) {
            // This works without the capture because OnLButtonUp lets DragMove through.
            OnLButtonUp(nFlags, point);
            return;
        }
        tracking = TRUE;
    }
    // The press point is kept in document coordinates and turned back into pixels here, so the
    // limit is the same at every zoom. Once m_bLeftDeadZone is set, coming back near the press no
    // longer holds the drag.
    if (tracking && !m_bLeftDeadZone &&
        WithinDeadZone(m_pContext->DocToDevicePoint(m_ptPressRaw), point))
        return;

    CDC* dc = GetDC();
    OnPrepareDC(dc);
    // The old positions are saved before the body runs; SnapDropStep, for one, takes its step as
    // m_ptCurrent minus m_ptPrevious.
    m_ptPrevious = m_ptCurrent;
    m_ptPrevRaw = m_ptCurrentRaw;
    m_ptPrevMouseDevice = m_ptMouseDevice;
    m_ptMouseDevice = point;
    m_pContext->SetDC(dc);
    m_pContext->SetClientRect(client);
    OnMouseMoveBody(nFlags, CDPoint(point.x, point.y), tracking);
    UpdateCursor(m_ptCurrent);
    if (!tracking)
        ShowControlPrompt(CDPoint(point.x, point.y));
    DrawToolFeedback();
    {
        // The surface has a block of its own so that it is destroyed before the DC it draws on is
        // released.
        CGdiSurface surface(dc);
        DrawConnectTargetFrames(&surface);
    }
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);

    // The edge auto-scroll, never with the scroll hand.
    if (!tracking || m_pContext->GetToolCode() == ToolScrollHand)
        return;
    bool arm = false;
    if (!Contains(client, point)) {
        // A move of figures leaves the window through the drag of the selection instead.
        int firstIndex = -1;
        // Outside the client, a move with at least one selected figure that is no guide does not
        // scroll, since OnMouseLeave passes it on to StartDrag. A move of guides alone does
        // scroll.
        arm = !(m_pContext->GetDragAction() == DragMove && CountSelectedNonGuides(&firstIndex) > 0);
    } else {
        arm = IsInAutoScrollBand(client, point) && HasScrollBar();
    }
    if (arm && HasScrollBar()) {
        // The point is stored even when the setting turns auto-scrolling off; only the timer
        // depends on the setting.
        m_ptAutoScroll = point;
        SetLastMousePoint(point);
        if (GetAppSettings().m_nAutoScrolling != 0)
            StartScrollTimer();
    }
}

void CSchematView::OnMouseLeave()
{
    // Windows drops a leave request once it has sent the message, so the cleared flag makes the
    // next OnMouseMove ask again.
    m_bLeaveTracking = FALSE;
    m_TipWnd.Hide();
    if (!m_pContext || m_pContext->GetDragAction() != DragMove)
        return;
    int first = -1;
    // With nothing but guides selected there is nothing to hand over, and the move stays in this
    // view.
    if (CountSelectedNonGuides(&first) == 0)
        return;
    StopScrollTimer();
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    RECT client;
    GetClientRect(&client);
    // Only the first edge that matches counts, in the order left, top, right, bottom: past the top
    // left corner the cursor is pushed by (-2, 0), not diagonally.
    if (cursor.x <= client.left)
        PushCursorBy(-2, 0);
    else if (cursor.y <= client.top)
        PushCursorBy(0, -2);
    else if (cursor.x >= client.right)
        PushCursorBy(2, 0);
    else if (cursor.y >= client.bottom)
        PushCursorBy(0, 2);
    // The selection leaves the window: it goes on as a drag to other windows and programs.
    StartDrag();
}

// ---- Release.

void CSchematView::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_dRulerStepX == 0.0 || !m_pContext)
        return;
    // DragMove is let through because a move of figures runs without the capture; any other
    // release without it belongs to no press of this view.
    if (GetCapture() != this && m_pContext->GetDragAction() != DragMove)
        return;
    CDC* dc = GetDC();
    OnPrepareDC(dc);
    CDPoint release(point.x, point.y);
    // A release that never left the dead zone is taken to be at the press point, so a shaky click
    // moves nothing. Pressed at (100, 100) and released at (101, 102), the squared distance is 5,
    // below 9, and the release becomes (100, 100).
    if (!m_bLeftDeadZone && WithinDeadZone(m_pContext->DocToDevicePoint(m_ptPress), point))
        release = m_pContext->DocToDevicePointD(m_ptPress);
    if (GetCapture() == this)
        ReleaseCapture();
    m_pContext->SetDC(dc);
    const BOOL changed = OnLButtonUpBody(nFlags, release);
    {
        // DeviceToDocPoint converts its argument in place, hence the copy.
        CDPoint at = release;
        UpdateCursor(m_pContext->DeviceToDocPoint(at));
    }
    // Both frames are emptied so that no target frame of this drag carries over into the next one.
    m_NewTargetFrame = RECT{};
    m_OldTargetFrame = RECT{};
    m_pContext->SetDC(nullptr);
    // CommitChange must run after the DC has been given back and the context's pointer cleared.
    // The handles are drawn here only when nothing changed.
    if (changed) {
        ReleaseDC(dc);
        CommitChange();
        return;
    }
    {
        CGdiSurface surface(dc);
        DrawSelectionHandles(&surface, TRUE);
    }
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
}

// Ends a press for which no release will come. The body gets the press point and no key flags, as
// if the button had come up where it went down. Unlike OnLButtonUp, this sets no DC on the context
// and draws no handles.
void CSchematView::EndCapture()
{
    if (!m_pContext)
        return;
    const CDPoint release = m_pContext->DocToDevicePointD(m_ptPress);
    if (GetCapture() == this)
        ReleaseCapture();
    const BOOL changed = OnLButtonUpBody(0, release);
    m_NewTargetFrame = RECT{};
    m_OldTargetFrame = RECT{};
    if (changed)
        CommitChange();
}

void CSchematView::OnActivateView(BOOL activate, CView* /*activeView*/, CView* /*oldView*/)
{
    if (!m_pShownFigure || !m_pContext)
        return;
    if (activate) {
        m_bInactive = 0;
        BindShownFigure();
        ShowToolOnToolBars(m_pContext->GetToolCode());
        m_bSkipScroll = 1; // the scroll message that activation brings is not a scroll
        FillLayerCombo();
        ShowViewClassCursor(kArrowCursor);
    } else {
        // Pending input is finished in a fixed order: the text edit first, then the keyboard
        // action, then a mouse drag.
        if (EndTextEdit(TRUE))
            CommitChange();
        EndKeyboardAction(0, 0, 0);
        // A drag started from a drawing view keeps the capture while it runs.
        const bool dragging = GetDragRecord().startView != nullptr;
        // The drag action is tested as well as the capture, because a move of figures holds no
        // capture and would otherwise stay open in an inactive view.
        if (!dragging && (GetCapture() == this || m_pContext->GetDragAction() != DragNone))
            EndCapture();
        m_bInactive = 1;
    }
    m_TipWnd.Hide();
}

// ---- Right press.

void CSchematView::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (m_dRulerStepX == 0.0 || !m_pContext)
        return;
    // A right press during a left-button drag is ignored, so the selection cannot change under the
    // drag.
    if (GetCapture() == this)
        return;
    if (IsEditingText()) {
        EndTextEdit(TRUE);
        CommitChange();
        UpdateWindow();
    }
    CDC* dc = GetDC();
    OnPrepareDC(dc);
    m_pContext->SetDC(dc);
    BindShownFigure();
    RightButtonSelect(nFlags, CDPoint(point.x, point.y));
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
}

// Hit testing goes through the nearby members from last to first and stops at the first hit, so
// the later member wins where two overlap. A point on the frame of a selected figure counts as a
// hit too.
void CSchematView::RightButtonSelect(UINT nFlags, CDPoint devicePoint)
{
    CDPoint point = devicePoint;
    m_pContext->DeviceToDocPoint(point);
    m_ptCurrent = point;
    m_nMouseFlags = nFlags;
    CFigure* hit = nullptr;
    if (m_pShownFigure) {
        const std::vector<CFigure*> members = MembersNear(point);
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            CFigure* member = *it;
            if (!member || member->IsLayerBlocked(3))
                continue;
            if (member->HitTest(point, 3) || HitSelectionFrame(member, point)) {
                hit = member;
                break;
            }
        }
    }
    // A figure already selected keeps the others selected and moves to the front; Ctrl also makes
    // it the active one of its entry. An unselected figure replaces the selection, or joins it at
    // the front with Shift. A press on nothing clears the selection, with or without Shift.
    if (hit) {
        const int index = FindSelectionIndex(hit);
        if (index >= 0) {
            if ((nFlags & MK_CONTROL) != 0)
                m_Selection[static_cast<std::size_t>(index)]->pActive = hit;
            m_nSelectionRefsSize = static_cast<std::size_t>(-1); // names counted anew
            MoveSelectionToFront(hit);
        } else if ((nFlags & MK_SHIFT) == 0) {
            DeselectByLayer(-1);
            SelectFigure(hit, TRUE);
        } else {
            SelectFigure(hit, TRUE);
            MoveSelectionToFront(hit);
        }
        hit->SetTrackMode(-1);
        hit->Invalidate();
    } else {
        DeselectByLayer(-1);
    }
    if (CDC* dc = m_pContext->GetDC()) {
        CGdiSurface surface(dc);
        DrawSelectionHandles(&surface, TRUE);
    }
    m_ptPrevious = m_ptCurrent;
    m_NewTargetFrame = RECT{};
    m_OldTargetFrame = RECT{};
}

// ---- Control prompt.

void CSchematView::ShowControlPrompt(CDPoint point)
{
    const int tool = m_pContext ? m_pContext->GetToolCode() : ToolSelect;
    const bool listed = tool == ToolSelect || tool == ToolRotate || tool == ToolRectangle ||
                        tool == ToolEllipse || tool == ToolConnector ||
                        tool == ToolDirectConnector || tool == ToolStamp;
    if (listed) {
        CDPoint document = point;
        m_pContext->DeviceToDocPoint(document);
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry->pFigure;
            if (!figure)
                continue;
            CFigure* parent = figure->GetParent();
            // HitControl expects the coordinates of the figure's parent; a figure without a parent
            // takes the document point as it is.
            const int row = figure->HitControl(parent ? parent->PageToLocal(document) : document);
            const auto controls = figure->GetControls();
            if (row < 0 || static_cast<std::size_t>(row) >= controls.size())
                continue;
            const CControlRow& control = *controls[static_cast<std::size_t>(row)];
            // A control without a comment does not end the search; the remaining selected figures
            // are still tried.
            if (control.m_Comment.empty())
                continue;
            // The tip is placed at the control, not at the pointer: its local position is
            // converted to the page, then to device pixels, then to the screen.
            POINT at = m_pContext->DocToDevicePoint(
                figure->LocalToPage(CDPoint(control.X.GetValue(), control.Y.GetValue())));
            ClientToScreen(&at);
            m_TipWnd.ShowTip(control.m_Comment, at);
            return;
        }
    }
    m_TipWnd.Hide();
}

// ---- Tools.

void CSchematView::AddSelectionMarksToChange()
{
    // This runs on both sides of a tool change, so the change area covers the marks of the old
    // tool, which must go, and those of the new one, which must appear.
    const int tool = m_pContext->GetToolCode();
    for (SelectionEntry* entry : m_Selection) {
        if (!entry->pFigure)
            continue;
        entry->pFigure->Invalidate();
        CFigure* active = entry->pActive ? entry->pActive : entry->pFigure;
        if (!active->GetContext())
            continue;
        CDRect area;
        active->AddToolMarksToRect(area, tool);
        if (!area.IsEmpty())
            m_pContext->AddChangeRect(area);
    }
}

void CSchematView::PrepareToolChange()
{
    // A figure holds one context at a time, and it may be that of another view. It is bound to
    // this one before its marks are measured.
    if (m_pShownFigure && m_pShownFigure->GetContext() != m_pContext.get())
        BindShownFigure();
    AddSelectionMarksToChange();
}

void CSchematView::FinishToolChange()
{
    BindShownFigure();
    const BOOL edited = EndTextEdit(TRUE);
    AddSelectionMarksToChange();
    if (IsWindow() && m_pDoc) {
        CDC* dc = GetDC();
        OnPrepareDC(dc);
        // The area is read before SetDC and put back after it, so the marks gathered in both steps
        // are kept whatever SetDC does to it.
        const CDRect change = m_pContext->GetChangeRect();
        m_pContext->SetDC(dc);
        m_pContext->SetChangeRect(change);
        if (edited) {
            CommitChange();
        } else {
            CGdiSurface surface(dc);
            DrawSelectionHandles(&surface, TRUE);
        }
        ReleaseDC(dc);
        m_pContext->SetDC(nullptr);
    }
    // The area is emptied so that the next tool change does not start with this one's marks.
    m_pContext->SetChangeRect(CDRect());
}

// The order matters: PrepareToolChange must still see the old tool, and FinishToolChange the new
// one.
void CSchematView::ChangeTool(int tool)
{
    PrepareToolChange();
    SetTool(tool);
    m_nToolCode = tool;
    if (tool != ToolZoomBox && tool != ToolScrollHand)
        ClearHandleStates();
    FinishToolChange();
    // Connection points must be visible to be worked on, so this tool turns them on for the whole
    // drawing, which is why all views are updated.
    if (tool == ToolConnectionPoint && m_pDoc && !m_pDoc->GetDrawing().GetShowConnectionPoints()) {
        m_pDoc->GetDrawing().SetShowConnectionPoints(TRUE);
        m_pDoc->DeselectInAllViews(-3);
        m_pDoc->UpdateAllViews();
    }
}

// FALSE means that the command is not in the tool table, so the caller can offer it elsewhere.
BOOL CSchematView::OnToolCommand(UINT id)
{
    for (const ToolCommand& command : kToolCommands) {
        if (command.id == id) {
            ChangeTool(command.tool);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CSchematView::UpdateToolCommandUI(CCmdUI& ui)
{
    for (const ToolCommand& command : kToolCommands) {
        if (command.id == ui.m_nID) {
            ui.Enable(TRUE);
            // The check mark follows the tool code of the context; without a context no tool is
            // checked.
            ui.SetCheck(m_pContext && m_pContext->GetToolCode() == command.tool ? 1 : 0);
            return TRUE;
        }
    }
    return FALSE;
}
