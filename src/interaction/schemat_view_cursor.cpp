// The cursor and the message-pane prompt by tool, drag state, modifiers and what lies under
// the pointer, and the glue target the tools that glue would use.

#include "app/hyperlink.h"
#include "app/main_frm.h"
#include "app/toolbar.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_records.h"
#include "figures/group_figure.h"
#include "platform/framework/app.h"
#include "platform/framework/cursor_images.h"
#include "platform/framework/string_table.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Chooses a cursor number and a message-pane prompt for the pointer's position. UpdateCursor is
// the entry: during a captured drag it asks DragCursor, otherwise IdleCursor, which tests handles,
// selection frames and figures in an order that depends on the tool. The search for a glue target
// runs along the same path and leaves its result in m_NewTargetFrame and m_pCursorFigure, so
// choosing a cursor also changes the view's state. The number kept in m_nCursorId decides whether
// a cursor has to be loaded again, and the last one loaded is shared by the views through one
// file-level handle.
constexpr UINT kReadyPrompt = 33141;
constexpr UINT kPageToPrompt = 33146;
// Tested with "less than", so handles are hit-tested for up to 25 selected figures; from 26 on
// only when m_bHandleKindsShown is set.
constexpr int kMaxHandleFigures = 26;

HCURSOR g_ViewClassCursor = 0;

bool IsGuide(CFigure* figure)
{
    return figure && figure->GetType() == FigureType::Guide;
}

int GuideCursor(CFigure* guide)
{
    return guide->IsHorizontalGuide() ? 148 : 149;
}

/// d reduced into [0, pi].
double ReduceHalfTurn(double d)
{
    // Opposite directions look alike to a two-headed cursor, so half turns can be dropped: 225
    // degrees becomes 45, and -45 becomes 135. Exactly pi stays pi, which the callers treat like
    // 0.
    while (d > kPi)
        d -= kPi;
    while (d < 0.0)
        d += kPi;
    return d;
}

// Takes degrees and returns radians: 22 gives about 0.384.
double Degrees(double degrees)
{
    return degrees * kPi / 180.0;
}

/// The figure's direction on the page: its angle times the flips its parent hands down, plus
/// the angle handed down.
double PageAngle(CFigure& figure)
{
    const FigureTransform& parent = figure.GetParentTransform();
    // One flip turns the sense of the angle round and two cancel out. A figure at 30 degrees in a
    // parent flipped once and turned by 90 gives -30 + 90 = 60.
    return figure.Angle.GetValue() * (parent.flipX * parent.flipY) + parent.angle;
}

bool CtrlDown()
{
    // GetKeyState sets the high bit of its short result while the key is down, which makes the
    // result negative.
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftDown()
{
    return GetKeyState(VK_SHIFT) < 0;
}

/// A device rectangle with left <= right and top <= bottom.
RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

RECT Around(POINT p, int grow)
{
    // The frame reaches the given distance to each side, so a grow of 5 makes a square 10 units
    // wide.
    return RECT{p.x - grow, p.y - grow, p.x + grow, p.y + grow};
}

} // namespace

// Gives the cursor last stored by ShowViewClassCursor or UpdateCursor in whichever view ran it,
// and 0 before either has stored one.
HCURSOR CSchematView::GetViewClassCursor()
{
    return g_ViewClassCursor;
}

void CSchematView::ShowViewClassCursor(UINT id)
{
    // The cursor is loaded before anything is stored, so a failed load leaves the number, the
    // handle and the window as they were.
    const HCURSOR cursor = LoadCursor(id);
    if (!cursor)
        return;
    m_nCursorId = static_cast<int>(id);
    m_hCursor = cursor;
    g_ViewClassCursor = cursor;
    SetWindowCursor(this, cursor);
    // Shows the cursor at once; setting the window's cursor alone would take effect only at the
    // next mouse message.
    SetCursor(cursor);
}

void CSchematView::ShowToolOnToolBars(int tool)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame)
        return;
    // Pairs of tool code and button command. A tool that is not listed leaves the standard toolbar
    // as it is, so a new drawing tool needs its pair here.
    static constexpr std::pair<int, UINT> kToolButtons[] = {
        {ToolSector, 32787},    {ToolLine, 32777},      {ToolArc, 32788},
        {ToolRectangle, 32790}, {ToolSpline, 32789},    {ToolEllipse, 32791},
        {ToolConnector, 32823}, {ToolConnectionPoint, 32824}, {ToolDirectConnector, 33214},
    };
    // This tool has its button on the format toolbar and is therefore handled apart from the
    // table.
    if (tool == ToolInsertVertex) {
        if (CToolBarEx* second = frame->GetFormatToolBar())
            second->SelectAlternative(33158);
        return;
    }
    for (const auto& [code, id] : kToolButtons) {
        if (code != tool)
            continue;
        if (CToolBarEx* main = frame->GetStandardToolBar())
            main->SelectAlternative(id);
        return;
    }
}

// ---- Pieces of the decision.

int CSchematView::ResizeCursor(CFigure& figure, int subIndex, bool textHandle)
{
    // The result depends on the direction of the handle on the page, not on its index alone, so
    // that the arrow follows a turned figure.
    double d = PageAngle(figure);
    if (textHandle) {
        // A text handle turns with its block as well as with the figure, so the block's own angle
        // is added.
        if (CTextBlock* block = figure.GetTextBlock(0))
            d += block->GetSignedPlacement().angle;
    }
    static constexpr double kOffsets[4] = {0.0, 3 * kPi / 4, kPi / 2, kPi / 4};
    // Handles four apart lie on one axis and share an offset: 1 and 5 both add 135 degrees. Adding
    // 8 before the second remainder keeps a negative index in range, so -1 becomes 7 and then 3.
    d += kOffsets[((subIndex % 8) + 8) % 4];
    d = ReduceHalfTurn(d);
    // The limits cut the half turn into sectors of about 45 degrees, the one round 0 continuing at
    // 157. On an unturned figure handle 0 gives 147, handle 3 at 45 degrees 148, handle 2 at 90
    // degrees 146 and handle 1 at 135 degrees 149.
    const double a = Degrees(22);
    const double b = Degrees(67);
    const double c = Degrees(112);
    const double e = Degrees(157);
    if (d < a || d > e)
        return 147;
    if (d > a && d < b)
        return 148;
    if (d > b && d < c)
        return 146;
    if (d > c && d < e)
        return 149;
    return 146; // exactly on a limit
}

int CSchematView::ControlCursor(CFigure& figure, int row)
{
    const auto controls = figure.GetControls();
    // A row outside the figure's controls gets the general cursor 144 instead of reading past the
    // end.
    if (row < 0 || row >= static_cast<int>(controls.size()))
        return 144;
    const bool x = controls[static_cast<std::size_t>(row)]->XBehaviour.GetValue() == 1;
    const bool y = controls[static_cast<std::size_t>(row)]->YBehaviour.GetValue() == 1;
    // A direction is shown only if exactly one of the two behaviours is 1; with both or neither,
    // no single axis stands out.
    if (x == y)
        return 144;
    double d = PageAngle(figure);
    // The angle found so far is that of the x axis, so a quarter turn leads to y. Unturned, an x
    // behaviour of 1 ends at 148 and a y behaviour of 1 at 149.
    if (y)
        d += kPi / 2;
    d = ReduceHalfTurn(d);
    const double a = Degrees(22);
    const double b = Degrees(67);
    const double c = Degrees(112);
    const double e = Degrees(157);
    if (d < a || d > e)
        return 148;
    if (d > a && d < b)
        return 146;
    if (d > b && d < c)
        return 149;
    if (d > c && d < e)
        return 147;
    return 149;
}

BOOL CSchematView::HandleTestSelection(CDPoint point, bool skipHidden, CFigure*& figure,
                                       HandleHit& hit)
{
    // Cleared before the first test, so a FALSE result comes with a null figure; hit is written
    // only on success.
    figure = nullptr;
    if (!(m_Selection.size() < static_cast<std::size_t>(kMaxHandleFigures) || m_bHandleKindsShown))
        return FALSE;
    for (SelectionEntry* entry : m_Selection) {
        CFigure* candidate = entry ? entry->pFigure : nullptr;
        // An entry whose active figure is not the selected figure itself is passed over. Figures
        // on a blocked layer are passed over only if the caller asks for it.
        if (!candidate || (skipHidden && candidate->IsLayerBlocked(1)) ||
            entry->pActive != candidate)
            continue;
        HandleHit answer;
        // The first entry in selection order with a handle at the point wins, even if a later one
        // has a handle there too.
        if (candidate->GetHandleAt(point, answer, 0, FALSE)) {
            figure = candidate;
            hit = answer;
            return TRUE;
        }
    }
    return FALSE;
}

/// The linked figure of a hit figure, below the shown group.
CFigure* CSchematView::LinkedFigureOf(CFigure* hit) const
{
    return hit ? CFigure::FindLinkedAncestor(hit, m_pShownFigure) : nullptr;
}

BOOL CSchematView::FrameTarget(CFigure& figure, CDPoint point, RECT& frame)
{
    // A connection point comes before the figure's other glue points, so where both lie under the
    // pointer the small frame round the connection point is shown.
    const int point_ = figure.FindConnectionPointAt(point);
    if (CConnectRow* row = point_ >= 0 ? figure.GetConnectionPoint(point_) : nullptr) {
        frame = Around(figure.LocalToDevice(CDPoint(row->X.GetValue(), row->Y.GetValue())), 5);
        return TRUE;
    }
    CDPoint probe = point;
    // Three kinds of answer come back: -1 for no glue, -2 for glue to the whole figure, and
    // otherwise the index of a handle, which is checked against the handle list before use.
    const int glue = figure.HitGluePoint(probe, FALSE);
    if (glue == -1)
        return FALSE;
    const auto& handles = figure.GetHandles();
    if (glue == -2) {
        frame = WholeFigureFrame(figure);
        return TRUE;
    }
    if (glue < 0 || glue >= static_cast<int>(handles.size()))
        return FALSE;
    frame = Around(figure.LocalToDevice(CDPoint(handles[static_cast<std::size_t>(glue)].x,
                                                handles[static_cast<std::size_t>(glue)].y)),
                   5);
    if (frame.left == frame.right)
        ++frame.right;
    if (frame.top == frame.bottom)
        ++frame.bottom;
    return TRUE;
}

RECT CSchematView::WholeFigureFrame(CFigure& figure)
{
    const auto& handles = figure.GetHandles();
    RECT frame{};
    bool first = true;
    // The smallest upright device rectangle round four handles, so a turned figure gets the box
    // round it: points (10,10), (30,20), (20,40) and (0,30) give left 0, top 10, right 30, bottom
    // 40.
    for (std::size_t i : {0u, 2u, 4u, 6u}) {
        if (i >= handles.size())
            break;
        const POINT p = figure.LocalToDevice(CDPoint(handles[i].x, handles[i].y));
        if (first) {
            frame = RECT{p.x, p.y, p.x, p.y};
            first = false;
            continue;
        }
        frame.left = std::min(frame.left, p.x);
        frame.top = std::min(frame.top, p.y);
        frame.right = std::max(frame.right, p.x);
        frame.bottom = std::max(frame.bottom, p.y);
    }
    // A flat figure would give a rectangle without area, so each empty side is widened by one
    // device unit. A figure without handles ends as the square from (0,0) to (1,1).
    if (frame.left == frame.right)
        ++frame.right;
    if (frame.top == frame.bottom)
        ++frame.bottom;
    return frame;
}

// Looks in three places and stops at the first hit: the shown group's children, the given members,
// then figures nested inside the children. A miss leaves the frame and m_pCursorFigure untouched,
// so callers clear both beforehand.
BOOL CSchematView::GlueSearch(CDPoint point, const std::vector<CFigure*>& members)
{
    const auto found = [&](CFigure& figure, RECT frame) {
        m_NewTargetFrame = Normalised(frame);
        m_pCursorFigure = &figure;
        figure.Invalidate();
        return TRUE;
    };
    // The figure being dragged is left out, otherwise it could be offered as its own glue target.
    const auto eligible = [&](CFigure* figure, bool want2D) {
        return figure && figure->Is2D() == want2D && !figure->IsLayerBlocked(1) &&
               figure != m_pTarget;
    };
    RECT frame{};
    if (m_pShownFigure) {
        // The whole list is run through for 2D figures before the others get a turn, so a 2D
        // figure wins even over an earlier child that is not 2D.
        for (bool want2D : {true, false})
            for (const auto& owned : m_pShownFigure->GetChildren())
                if (CFigure* child = owned.get();
                    eligible(child, want2D) && FrameTarget(*child, point, frame))
                    return found(*child, frame);
    }
    for (bool want2D : {true, false})
        for (CFigure* member : members)
            if (eligible(member, want2D) && FrameTarget(*member, point, frame))
                return found(*member, frame);
    CDrawing* drawing = m_pDoc ? &m_pDoc->GetDrawing() : nullptr;
    if (!m_pShownFigure || !drawing || !drawing->GetShowConnectionPoints() ||
        !drawing->GetConnectionPointsInGroups())
        return FALSE;
    for (BOOL want2D : {TRUE, FALSE}) {
        // Within each pass the connection points of all children are tried before their edge
        // midpoints.
        for (int kind = 0; kind < 2; ++kind) {
            for (const auto& owned : m_pShownFigure->GetChildren()) {
                CFigure* child = owned.get();
                if (!child || child->IsLayerBlocked(1) || child == m_pTarget)
                    continue;
                CFigure* member = nullptr;
                const int index = kind == 0 ? child->FindConnectionPointDeep(point, member, want2D)
                                            : child->FindEdgeMidpointDeep(point, member, want2D);
                if (index < 0 || !member)
                    continue;
                // A nested hit counts only if a frame can be made for it too; otherwise the search
                // goes on with the next child.
                if (FrameTarget(*member, point, frame))
                    return found(*member, frame);
            }
        }
    }
    return FALSE;
}

/// The glued-end feedback of the drag actions 15, 36 and 43: the target frame of the dragged
/// end's glue.
int CSchematView::GluedEndFeedback(int cursor, bool setCursor)
{
    // Cleared first, so that without a target, or with an end that is not glued, no frame from an
    // earlier move remains.
    m_NewTargetFrame = RECT{};
    m_pCursorFigure = nullptr;
    CFigure* target = m_pTarget;
    if (!target)
        return cursor;
    const bool routed = target->IsRouted() != 0;
    if (setCursor)
        cursor = routed ? 103 : 105;
    // Active handle 0 stands for the begin of the connector; any other value is treated as the
    // end.
    const bool end = target->GetActiveHandle() != 0;
    CFigure* glued = end ? target->GetEndConnect() : target->GetBeginConnect();
    const int kind = end ? target->GetEndConnectKind() : target->GetBeginConnectKind();
    m_pCursorFigure = glued;
    if (!glued)
        return cursor;
    if (setCursor)
        cursor = routed ? 142 : 107;
    RECT frame{};
    // Kind 1 frames the whole glued figure; otherwise the frame goes round the dragged end itself.
    if (kind == 1) {
        frame = WholeFigureFrame(*glued);
    } else {
        CDPoint local = end ? CDPoint(target->EndX().GetValue(), target->EndY().GetValue())
                            : CDPoint(target->BeginX().GetValue(), target->BeginY().GetValue());
        // The end's cells are in the group's units, so they are taken to the page first and only
        // then to device points.
        const CDPoint page = m_pShownFigure ? m_pShownFigure->LocalToPage(local) : local;
        frame = Around(m_pContext->DocToDevicePoint(page), 5);
    }
    m_NewTargetFrame = Normalised(frame);
    return cursor;
}

int CSchematView::DragCursor(int action)
{
    const int tool = m_pContext->GetToolCode();
    // A result of -1 tells UpdateCursor to keep the cursor of the press. DragConnector and
    // DragLineEnd also refresh the glue frame, so this is more than a lookup.
    switch (action) {
    case DragConnector:
    case DragLineEnd: return GluedEndFeedback(m_nCursorId, true);
    case PressConnectionPoint:
    case DragConnectionPoint: return 144;
    case DragGuide: return m_pTarget && m_pTarget->IsHorizontalGuide() ? 148 : 149;
    case DragRubberBand:
        if (tool == ToolZoomBox)
            return IsAltDown() ? 315 : 314;
        return 130;
    case DragControlPoint:
    // Only the general cursor 144 is exchanged for 131; a directional one chosen by ControlCursor
    // before the press stays during the drag.
    case PressControlPoint: return m_nCursorId == 144 ? 131 : m_nCursorId;
    case DragMove:
        // Ctrl is tested first, so a guide dragged with Ctrl shows the copy cursor and not its
        // own.
        if (CtrlDown())
            return 264;
        if (IsGuide(m_pPressedFigure))
            return GuideCursor(m_pPressedFigure);
        return 379;
    case DragScroll: return 1196;
    case PressStamp:
    case DragStamp: {
        // In this state the stamp takes no part in gluing, so the target frame is left alone.
        if (GetStampState(TRUE) == 2)
            return 154;
        m_NewTargetFrame = RECT{};
        m_pCursorFigure = nullptr;
        const int cursor = (m_nMouseFlags & MK_SHIFT) != 0 ? 157 : 153;
        // During the drag the frame follows glue the target already has; the false keeps the
        // stamp's own cursor. At the press there may be no glue yet, so a target is searched for.
        if (action == DragStamp)
            GluedEndFeedback(cursor, false);
        else
            GlueSearch(m_ptCurrent, m_pContext->GetDragList());
        return cursor;
    }
    default: return -1;
    }
}

int CSchematView::IdleCursor(CDPoint point, CFigure*& link)
{
    // A working copy: the lines below may treat the tool as Select for this one decision without
    // changing the tool in the context.
    int tool = m_pContext->GetToolCode();
    const int stamp = tool == ToolStamp ? GetStampState(FALSE) : 0;
    if (tool == ToolStamp && stamp == 0)
        tool = ToolSelect;
    // Ctrl or Shift held with the text tool makes the pointer act on figures, so text blocks are
    // not tested then.
    if (tool == ToolText && (CtrlDown() || ShiftDown()))
        tool = ToolSelect;
    const bool ctrl = CtrlDown();

    // The base cursor, which tools without a case of their own keep. What is chosen here is also
    // the answer when none of the later hit tests decides.
    int cursor = 253;
    switch (tool) {
    case ToolText:
    case ToolTextBox: cursor = 214; break;
    case ToolSector: cursor = 192; break;
    case ToolLine: cursor = 191; break;
    case ToolArc: cursor = 193; break;
    case ToolRectangle: cursor = 190; break;
    case ToolSpline: cursor = 194; break;
    case ToolEllipse: cursor = 195; break;
    // Zooming and scrolling pay no heed to figures, so both tools return before any hit test.
    case ToolZoomBox: return IsAltDown() ? 315 : 314;
    case ToolConnector: cursor = 103; break;
    case ToolScrollHand: return 1195;
    case ToolDirectConnector: cursor = 105; break;
    case ToolStamp:
        cursor = (m_nMouseFlags & MK_SHIFT) != 0 ? 158 : (stamp == 1 ? 155 : 156);
        break;
    default: break;
    }

    // With guideFirst a guide decides before links and Ctrl are looked at; without it the order is
    // link, Ctrl, guide, and then the move arrow.
    const auto figureCursor = [&](CFigure* figure, bool guideFirst) {
        // A figure that decides: its link, Ctrl's copy, a guide, or the move arrow.
        if (guideFirst && IsGuide(figure))
            return GuideCursor(figure);
        if (CFigure* linked = LinkedFigureOf(figure)) {
            link = linked;
            return 254;
        }
        if (ctrl)
            return 264;
        if (IsGuide(figure))
            return GuideCursor(figure);
        return 379;
    };
    // An empty result means that no child decided and the caller keeps its cursor. The list is
    // walked backwards so that the topmost child answers first.
    const auto scanChildrenTopFirst = [&](bool guideFirst) -> std::optional<int> {
        if (!m_pShownFigure)
            return std::nullopt;
        const std::vector<CFigure*> children = MembersNear(point);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            CFigure* child = *it;
            if (!child)
                continue;
            if (child->HitTest(point, 3))
                return figureCursor(child, guideFirst);
            // The weaker hit counts only for a linked figure; otherwise the search goes on to the
            // children below.
            if (child->HitTest(point, 1)) {
                if (CFigure* linked = LinkedFigureOf(child)) {
                    link = linked;
                    return 254;
                }
            }
        }
        return std::nullopt;
    };
    const auto frameCursor = [&](CFigure* figure) {
        // Only the figure's own hyperlink counts here, not one of an ancestor as in figureCursor,
        // and a kind of -1 is the same as having none.
        if (figure->GetHyperlink() && figure->GetHyperlink()->GetKind() != -1) {
            link = figure;
            return 254;
        }
        return ctrl ? 264 : 379;
    };

    CFigure* handleFigure = nullptr;
    HandleHit hit;
    switch (tool) {
    case ToolSelect:
    case ToolRotate:
    case ToolText:
    case ToolTextBox:
    case ToolRectangle:
    case ToolEllipse: {
        // Handles are tested before frames and figures, because they lie on top of the figure they
        // belong to and would otherwise be hidden by its own hit.
        if (HandleTestSelection(point, true, handleFigure, hit)) {
            if (IsGuide(handleFigure)) {
                // A guide's handle gives no cursor; the figure tests decide.
            } else {
                switch (hit.kind) {
                case 0:
                case 2: return 335;
                case 1: return 138;
                case 5:
                case 11:
                case 14: return 374;
                case 6:
                case 7: return ResizeCursor(*handleFigure, hit.index, hit.kind == 7);
                case 15: return ControlCursor(*handleFigure, hit.index);
                // A handle of another kind still ends the search, with the tool's base cursor.
                default: return cursor;
                }
            }
        }
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (!figure || figure->IsLayerBlocked(1))
                continue;
            // The two text tools test only text in this loop. ToolText returns 268 for a text
            // block, ToolTextBox 215 for the frame or text of block 0, and neither reaches the
            // frame test.
            if (tool == ToolText) {
                if (figure->HitTextBlock(point))
                    return 268;
                continue;
            }
            if (tool == ToolTextBox) {
                CTextBlock* block = figure->GetTextBlock(0);
                if (block && (block->HitTestFrame(point) || block->HitTestText(point)))
                    return 215;
                continue;
            }
            if (HitSelectionFrame(figure, point)) {
                // The result is stored, not returned, so for Select and Rotate a child hit further
                // down can still replace it.
                cursor = frameCursor(figure);
                break;
            }
        }
        // The text tool also reaches figures that are not selected, topmost first.
        if (tool == ToolText && m_pShownFigure) {
            const auto& children = m_pShownFigure->GetChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it && (*it)->HitTextBlock(point))
                    return 268;
        }
        if (tool == ToolSelect || tool == ToolRotate) {
            if (const std::optional<int> decided = scanChildrenTopFirst(true))
                return *decided;
        }
        if (tool == ToolRectangle || tool == ToolEllipse) {
            // The box tools look only at selected figures. Over an unselected one the drawing
            // cursor stays, since a press there can begin a new box.
            for (SelectionEntry* entry : m_Selection) {
                CFigure* figure = entry ? entry->pFigure : nullptr;
                if (!figure || figure->IsLayerBlocked(1) || !figure->HitTest(point, 3))
                    continue;
                return figureCursor(figure, false);
            }
        }
        return cursor;
    }
    case ToolSector:
    case ToolLine:
    case ToolArc:
    case ToolSpline:
        if (HandleTestSelection(point, true, handleFigure, hit)) {
            if (hit.kind == 5 || hit.kind == 6 || hit.kind == 11)
                return 374;
            if (hit.kind == 10)
                return 131;
            // Any other handle keeps the drawing cursor and also prevents the frame test below
            // from offering a move.
            return cursor;
        }
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (figure && !figure->IsLayerBlocked(1) && HitSelectionFrame(figure, point))
                return ctrl ? 264 : 379;
        }
        return cursor;
    case ToolInsertVertex: {
        // Set when a selected figure was hit on its outline or on a handle; the unselected
        // children are then not asked. A frame hit alone does not set it, so a child under the
        // pointer can still decide.
        bool noted = false;
        const bool handlesAllowed =
            m_Selection.size() < static_cast<std::size_t>(kMaxHandleFigures) || m_bHandleKindsShown;
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (!figure || figure->IsLayerBlocked(1) || entry->pActive != figure)
                continue;
            if (HitSelectionFrame(figure, point))
                cursor = frameCursor(figure);
            if (figure->HitTest(point, 3) && figure->HitOutline(point)) {
                // Replaces a cursor from the frame test just above, as the outline is the more
                // exact hit. The loop goes on, so a later entry may replace it in turn.
                cursor = ctrl ? 255 : 246;
                noted = true;
            }
            HandleHit answer;
            if (handlesAllowed && figure->GetHandleAt(point, answer, 0, FALSE)) {
                if (answer.kind == 5 || answer.kind == 6 || answer.kind == 10 || answer.kind == 11)
                    cursor = 374;
                // Any handle ends the search, though only the four kinds named above change the
                // cursor.
                noted = true;
                break;
            }
        }
        if (!noted && m_pShownFigure) {
            // Walked from the front, unlike scanChildrenTopFirst, so the earliest child in the
            // list that is hit decides.
            for (CFigure* child : MembersNear(point)) {
                if (!child)
                    continue;
                if (child->HitTest(point, 3))
                    return figureCursor(child, false);
                if (child->HitTest(point, 1)) {
                    if (CFigure* linked = LinkedFigureOf(child)) {
                        link = linked;
                        return 254;
                    }
                }
            }
        }
        return cursor;
    }
    case ToolConnectionPoint: {
        cursor = 253;
        m_pCursorFigure = nullptr;
        CFigure* candidate = nullptr;
        if (m_pShownFigure) {
            for (const auto& owned : m_pShownFigure->GetChildren()) {
                CFigure* child = owned.get();
                if (!child || child->IsLayerBlocked(3))
                    continue;
                // An existing connection point decides at once, which is why the loop goes on
                // after a candidate is found: a later child may have a point here.
                if (child->FindConnectionPointAt(point) >= 0) {
                    m_pCursorFigure = child;
                    return 144;
                }
                // The first child hit stays the candidate; later ones do not replace it.
                if (!candidate && (HitSelectionFrame(child, point) || child->HitTest(point, 3)))
                    candidate = child;
            }
        }
        // With Ctrl, m_pCursorFigure stays null, so no figure is marked as the one to receive a
        // point.
        if (ctrl)
            return candidate ? 264 : cursor;
        // With no child under the pointer the first selected figure becomes the candidate, so a
        // point can also be offered away from its figure.
        if (!candidate && !m_Selection.empty())
            candidate = m_Selection.front()->pFigure;
        if (candidate) {
            m_pCursorFigure = candidate;
            return 143;
        }
        return cursor;
    }
    case ToolConnector:
    case ToolDirectConnector: {
        // Cleared before the search, which writes only when it finds a target; otherwise the last
        // frame would stay behind as the pointer moves off.
        m_NewTargetFrame = RECT{};
        m_pCursorFigure = nullptr;
        if (GlueSearch(point, ActiveMembersOfSelection()))
            return tool == ToolConnector ? 142 : 107;
        const bool handlesAllowed =
            m_Selection.size() < static_cast<std::size_t>(kMaxHandleFigures) || m_bHandleKindsShown;
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (!figure || entry->pActive != figure)
                continue;
            // A frame hit only sets the cursor; a handle of this or a later entry can still
            // replace it, and the first handle found ends the loop.
            if (HitSelectionFrame(figure, point))
                cursor = 379;
            HandleHit answer;
            if (handlesAllowed && figure->GetHandleAt(point, answer, 0, FALSE)) {
                if (answer.kind == 6)
                    cursor = ResizeCursor(*figure, answer.index, false);
                else if (answer.kind == 14)
                    cursor = 374;
                else if (answer.kind == 15)
                    cursor = ControlCursor(*figure, answer.index);
                break;
            }
        }
        return cursor;
    }
    case ToolStamp: {
        if (stamp == 2) {
            // In this state the stamp tool works much like Select: handles first, then the
            // selection, then the children. A guide's handle is passed over here too.
            if (HandleTestSelection(point, true, handleFigure, hit) && !IsGuide(handleFigure)) {
                switch (hit.kind) {
                case 0: return 335;
                case 5:
                case 11:
                case 14: return 374;
                case 6: return ResizeCursor(*handleFigure, hit.index, false);
                case 15: return ControlCursor(*handleFigure, hit.index);
                default: return cursor;
                }
            }
            for (SelectionEntry* entry : m_Selection) {
                CFigure* figure = entry ? entry->pFigure : nullptr;
                if (!figure || figure->IsLayerBlocked(1))
                    continue;
                const bool hitFigure = figure->HitTest(point, 3) != nullptr;
                // A guide counts only when it is hit itself; other figures also count by their
                // selection frame.
                if (IsGuide(figure) && hitFigure) {
                    cursor = GuideCursor(figure);
                    break;
                }
                if (!IsGuide(figure) && (hitFigure || HitSelectionFrame(figure, point))) {
                    cursor = ctrl ? 264 : 379;
                    break;
                }
            }
            // Runs even after the loop above has chosen a cursor, so a child that is hit overrides
            // it.
            if (const std::optional<int> decided = scanChildrenTopFirst(true))
                return *decided;
            return cursor;
        }
        m_NewTargetFrame = RECT{};
        m_pCursorFigure = nullptr;
        // Over a glue target the stamp's own cursor stays; the frame left by the search is the
        // only sign of the target.
        if (GlueSearch(point, ActiveMembersOfSelection()))
            return cursor;
        // Unlike the other tools, this one also accepts handles of figures on blocked layers.
        if (HandleTestSelection(point, false, handleFigure, hit)) {
            if (hit.kind == 6)
                return ResizeCursor(*handleFigure, hit.index, false);
            if (hit.kind == 14)
                return 374;
            if (hit.kind == 15)
                return ControlCursor(*handleFigure, hit.index);
            return cursor;
        }
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (!figure || figure->IsLayerBlocked(1))
                continue;
            const bool hitFigure = figure->HitTest(point, 3) != nullptr;
            if (IsGuide(figure) && hitFigure)
                return GuideCursor(figure);
            if (!IsGuide(figure) && (hitFigure || HitSelectionFrame(figure, point)))
                return ctrl ? 264 : 379;
        }
        return cursor;
    }
    default: return cursor;
    }
}

std::vector<CFigure*> CSchematView::ActiveMembersOfSelection() const
{
    std::vector<CFigure*> members;
    // Takes only entries whose active figure differs from the selected one. GlueSearch needs them
    // listed apart, since its first pass sees only direct children of the shown group.
    for (const SelectionEntry* entry : m_Selection)
        if (entry && entry->pActive && entry->pActive != entry->pFigure)
            members.push_back(entry->pActive);
    return members;
}

void CSchematView::SendCursorPrompt(const std::string& prompt)
{
    // The text is kept in the view even if the main window is not a CMainFrame and there is no
    // pane to show it.
    m_CursorPrompt = prompt;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->SetStatusText(0, prompt.c_str());
}

// ---- The decision.

void CSchematView::UpdateCursor(CDPoint point)
{
    std::string prompt = LoadString(kReadyPrompt);
    CFigure* link = nullptr;
    const int action = m_pContext->GetDragAction();
    // A move counts as captured even when this window does not hold the mouse, so its cursor comes
    // from DragCursor throughout.
    const bool captured = CWnd::GetCapture() == this || action == DragMove;
    int cursor = 0;
    if (captured) {
        const int chosen = DragCursor(action);
        if (chosen < 0) {
            // Drag states without a cursor of their own keep the press's cursor.
            SendCursorPrompt(prompt);
            return;
        }
        cursor = chosen;
    } else {
        // No number returned by IdleCursor is 0, so the comparison further down always finds a
        // difference and the cursor is set anew on each idle call.
        m_nCursorId = 0;
        cursor = IdleCursor(point, link);
    }

    if (cursor == 254 && link && link->GetHyperlink()) {
        const CHyperlink& hyperlink = *link->GetHyperlink();
        const int kind = hyperlink.GetKind();
        // For these kinds the prompt is the link's target text itself. A page link names its page
        // instead, and keeps the ready prompt if the page is no longer found.
        if (kind >= 1 && kind <= 3) {
            prompt = hyperlink.GetTarget();
        } else if (kind == CHyperlink::Page && m_pDoc) {
            const CDrawing& drawing = m_pDoc->GetDrawing();
            const int index = drawing.FindPageIndexByRoot(hyperlink.GetTargetPage());
            if (index >= 0 && index < drawing.GetPageCount())
                prompt = LoadString(kPageToPrompt) + " " + m_pDoc->GetPageName(index);
        }
    }
    SendCursorPrompt(prompt);

    // Holding the space bar outside a drag shows the cursor of the scroll hand for whichever tool
    // is active, but not while text is edited, where the space is typed. The prompt has already
    // been sent and stays.
    if (cursor != 1196 && GetKeyState(VK_SPACE) < 0 && !IsEditingText() && !captured)
        cursor = 1195;
    if (cursor == m_nCursorId)
        return;
    // Stored before loading, so that the next call during a drag compares with this number and
    // returns early if nothing has changed.
    m_nCursorId = cursor;
    m_hCursor = LoadCursor(static_cast<UINT>(cursor));
    if (!m_hCursor)
        return;
    g_ViewClassCursor = m_hCursor;
    SetWindowCursor(this, m_hCursor);
    // Windows sends no WM_SETCURSOR while the mouse is captured, so during a drag the change has
    // to be shown directly. Otherwise the window's cursor is picked up with the next mouse move.
    if (captured)
        SetCursor(m_hCursor);
}
