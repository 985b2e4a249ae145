// Keyboard navigation: the arrow keys move the selection (with Shift by grid steps), Ctrl with
// Left or Right turns it (with the text tools, the first figure's text block), and with marked
// handles they move or turn the handles. A held key is one undo step, from its first key-down to
// the release of any key.

#include "core/numeric_conversion.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "platform/framework/key_data.h"
#include "platform/framework/wnd.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "interaction/acting_figures.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

/// Hides the drawing's guides while it lives: the repaint of a keyboard turn's step shows the
/// turned figures without the guides across them.
class GuidesHidden {
public:
    // The flag is saved before it is cleared, and a null drawing is tolerated. The object has to
    // outlive the CommitChange call that follows the turn, which is why OnKeyDownBody holds it
    // until it returns.
    explicit GuidesHidden(CDrawing* drawing)
        : m_pDrawing(drawing), m_bShown(drawing ? drawing->GetShowGuides() : FALSE)
    {
        if (m_pDrawing)
            m_pDrawing->SetShowGuides(FALSE);
    }
    ~GuidesHidden()
    {
        if (m_pDrawing)
            m_pDrawing->SetShowGuides(m_bShown);
    }
    // A copy would show the guides again as soon as it died, while the first object still means to
    // hide them.
    GuidesHidden(const GuidesHidden&) = delete;
    GuidesHidden& operator=(const GuidesHidden&) = delete;

private:
    CDrawing* m_pDrawing;
    BOOL m_bShown;
};
constexpr int kTrackNone = -1;
constexpr int kTrackMove = 3;
/// The change bits a keyboard step leaves for the end of the action (glue to guides, moved
/// ends).
constexpr DWORD kKeyStepClearedFlags = 0x80000 | 0x400000 | 0x800000;
// Distance in device pixels that a scroll goes beyond what is needed to reach the point, so the
// moved edge does not end up right at the window border.
constexpr double kKeyScrollMargin = 10.0;

// Windows numbers Left, Up, Right and Down consecutively, so a range test covers the four. The
// distance from VK_LEFT is the direction used throughout: 0 left, 1 up, 2 right, 3 down. Even
// values are horizontal, and 2 and 3 go forward.
bool IsArrowKey(UINT key)
{
    return key >= static_cast<UINT>(VK_LEFT) && key <= static_cast<UINT>(VK_DOWN);
}

double Degrees(double radians)
{
    return radians * 180.0 / kPi;
}

/// The turn that takes the angle (radians) to the whole degree below (Left) or above its
/// nearest whole degree; with Shift a tenth of a degree.
double FirstTurnStep(double angle, bool left, bool shift)
{
    if (shift)
        return left ? -kPi / 1800.0 : kPi / 1800.0;
    // At 30.4 degrees the nearest whole degree is 30, so Left returns -1.4 degrees and Right 0.6,
    // both in radians. After this step the angle is a whole degree, and the one-degree repeats
    // keep it there.
    const int nearest = RoundToInt(Degrees(angle));
    return (nearest + (left ? -1 : 1)) * kPi / 180.0 - angle;
}

using MovedSet = CActingFigures;

} // namespace

// ---- Key messages.

void CSchematView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Both Shift keys arrive as VK_SHIFT; the scan code in the low byte of nFlags tells the left
    // one apart.
    if (nChar == static_cast<UINT>(VK_SHIFT) && (nFlags & 0xFF) == key_data::kLeftShiftScanCode)
        m_bLeftShiftDown = TRUE;
    OnKeyDownBody(nChar, nRepCnt, nFlags);
}

void CSchematView::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == static_cast<UINT>(VK_SHIFT) && (nFlags & 0xFF) == key_data::kLeftShiftScanCode)
        m_bLeftShiftDown = FALSE;
    EndKeyboardAction(nChar, nRepCnt, nFlags);
}

void CSchematView::OnKillFocus(CWnd* newWnd)
{
    // The key's release may go to the window that takes the focus, so the action ends here;
    // otherwise its edit would stay open. The Shift flag is cleared for the same reason.
    EndKeyboardAction(0, 0, 0);
    m_bLeftShiftDown = FALSE;
    CView::OnKillFocus(newWnd);
}

// The first key-down of an arrow chooses the action: Ctrl turns, marked handles are moved,
// otherwise figures or a text block move. It stores the choice in m_nKeyMode, and repeated
// key-downs then take one further step each until EndKeyboardAction resets the mode. A mode other
// than KeyNone goes with an open edit, so paths that give up must leave the mode at KeyNone.
void CSchematView::OnKeyDownBody(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const bool arrow = IsArrowKey(nChar);
    if (m_nKeyMode == KeyNone && !arrow)
        return;
    // The remainder drops the 4 that Shift adds: a move begun with Shift and Right has direction 6
    // and matches the Right key's 2. Pressing Shift during a held move counts as another key and
    // ends it.
    if (m_nKeyMode == KeyMoveFigures &&
        (!arrow || nChar - static_cast<UINT>(VK_LEFT) != static_cast<UINT>(m_nKeyDirection % 4))) {
        // Another key ends the move; it moves nothing itself.
        EndKeyboardAction(nChar, nRepCnt, nFlags);
        return;
    }
    if (!m_pContext || m_pContext->GetDragAction() != 0 || m_Selection.empty())
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (m_nKeyMode) {
    // The stored direction is used, not the present state of Shift, so a held move keeps the step
    // size it began with.
    case KeyMoveFigures: KeyboardMoveStep(m_nKeyDirection, FALSE); return;
    case KeyRotate: {
        // One degree per repeat, or a tenth with Shift. Left and Right set the sense; another key
        // arriving during the turn continues in the last one, where direction 0 means negative.
        double step = kPi / 180.0;
        if (nChar == static_cast<UINT>(VK_LEFT)) {
            step = -step;
            m_nKeyDirection = 0;
        } else if (nChar == static_cast<UINT>(VK_RIGHT)) {
            m_nKeyDirection = 2;
        } else if (m_nKeyDirection == 0) {
            step = -step;
        }
        if (shift)
            step *= 0.1;
        // Sums the steps, because the undo record made at the end covers the whole turn.
        m_dDragAngle += step;
        const GuidesHidden hidden(m_pContext->GetDrawing());
        KeyboardRotateBy(step);
        CommitChange();
        return;
    }
    case KeyMoveHandles: KeyboardHandleStep(m_nKeyDirection, FALSE); return;
    default: break;
    }

    // A new action.
    const int arrowCode = static_cast<int>(nChar - static_cast<UINT>(VK_LEFT));
    if (GetKeyState(VK_CONTROL) < 0) {
        m_dDragAngle = 0.0;
        int first = -1;
        // Ctrl with Up or Down, or a selection of guides alone, returns before a mode is set or an
        // edit opened.
        if ((nChar != static_cast<UINT>(VK_LEFT) && nChar != static_cast<UINT>(VK_RIGHT)) ||
            CountSelectedNonGuides(&first) == 0 || first < 0)
            return;
        CFigure* figure = m_Selection[static_cast<std::size_t>(first)]->pFigure;
        if (!figure)
            return;
        const bool left = nChar == static_cast<UINT>(VK_LEFT);
        const int tool = m_pContext->GetToolCode();
        CTextBlock* block =
            tool == ToolText || tool == ToolTextBox ? figure->GetTextBlock(0) : nullptr;
        m_nKeyMode = KeyRotate;
        m_nKeyDirection = static_cast<BYTE>(arrowCode);
        // The edit stays open across all repeats and is closed by EndKeyboardAction, which makes
        // the held key one undo step.
        if (m_pDoc)
            m_pDoc->BeginEdit();
        double step = 0.0;
        if (block) {
            // A non-null m_pTarget is what tells KeyboardRotateBy and EndKeyboardAction to work on
            // the text block; the other branch clears it so that they take the selection.
            m_pTarget = figure;
            block->GetPinInPage(m_ptRotationCentre);
            step = FirstTurnStep(block->GetTextAngle(), left, shift);
        } else {
            m_pTarget = nullptr;
            // The pivot is fixed here for the whole action, so repeats turn about the same point.
            // The first non-guide figure's angle sets the step, and the others turn by that same
            // amount, whatever their own angles.
            m_ptRotationCentre = GetSelectionPinCenter(GetSelectedFigures());
            step = FirstTurnStep(figure->Angle.GetValue(), left, shift);
        }
        m_dDragAngle = step;
        const GuidesHidden hidden(m_pContext->GetDrawing());
        KeyboardRotateBy(step);
        CommitChange();
        return;
    }

    m_ptMoveOffset = CDPoint();
    // Directions 4 to 7 are the same four arrows moving by grid steps; code that needs the axis
    // alone takes the value modulo 4.
    const int direction = arrowCode + (shift ? 4 : 0);
    const bool marked = std::any_of(m_Selection.begin(), m_Selection.end(), [](const auto* entry) {
        return entry && entry->nHandleKind != SelectedHandleKind::None;
    });
    if (marked) {
        m_nKeyMode = KeyMoveHandles;
        if (m_pDoc)
            m_pDoc->BeginEdit();
        m_nKeyDirection = static_cast<BYTE>(direction);
        m_dDragAngle = 0.0;
        KeyboardHandleStep(direction, TRUE);
        return;
    }

    m_nKeyMode = KeyMoveFigures;
    m_KeyMoveList.clear();
    m_pTarget = nullptr;
    const int tool = m_pContext->GetToolCode();
    if (tool == ToolText || tool == ToolTextBox) {
        // The text tools move the first selected figure's text block only.
        CFigure* figure = m_Selection.front()->pFigure;
        if (figure && figure->GetTextBlock(0))
            m_pTarget = figure;
    } else {
        for (const SelectionEntry* entry : m_Selection)
            if (entry && entry->pFigure)
                m_KeyMoveList.push_back(entry->pFigure);
    }
    {
        // The set is built from all the selected figures before the list is thinned, so each
        // figure is judged against the full selection. Those that are not free of it are not moved
        // directly.
        const MovedSet set(m_KeyMoveList);
        std::erase_if(m_KeyMoveList, [&set](CFigure* figure) { return !set.IsFree(*figure); });
    }
    // Nothing is left to move, so the mode is taken back before an edit is opened.
    if (m_KeyMoveList.empty() && !m_pTarget) {
        m_nKeyMode = KeyNone;
        return;
    }
    if (m_pDoc)
        m_pDoc->BeginEdit();
    m_nKeyDirection = static_cast<BYTE>(direction);
    KeyboardMoveStep(direction, TRUE);
}

// ---- Steps.

double CSchematView::KeyGridStepPixels(double spacing)
{
    // Turns the grid spacing into a step near 20 pixels that still fits the grid: a whole fraction
    // of a wide spacing or a whole multiple of a narrow one. The sign of the spacing is ignored.
    const double s = std::fabs(spacing);
    // Written as a negation so that NaN is caught along with zero; these and infinity fall back to
    // one pixel.
    if (!(s > 0.0) || !std::isfinite(s))
        return 1.0;
    // For a spacing of 50, n is 2: a third is 16.7 and a half is 25, and 16.7 lies closer to 20.
    if (s > 20.0) {
        const double n = std::trunc(s / 20.0);
        return std::fabs(s / (n + 1) - 20.0) < std::fabs(s / n - 20.0) ? s / (n + 1) : s / n;
    }
    // For a spacing of 7, n is 2: three spacings make 21 and two make 14, so 21 is taken. On a
    // tie, as with 8 (16 or 24), the smaller multiple wins.
    const double n = std::trunc(20.0 / s);
    return std::fabs(s * (n + 1) - 20.0) < std::fabs(s * n - 20.0) ? s * (n + 1) : s * n;
}

// Gives the step lengths for both axes as positive values in document units; KeyStepOffset picks
// the axis and the sign.
CDPoint CSchematView::GetKeyStep(int direction)
{
    CDPoint pixels(1.0, 1.0);
    if (direction >= 4) {
        if (m_dGridStepX == 0.0 || m_dGridStepY == 0.0)
            ComputeGridSteps();
        pixels = CDPoint(KeyGridStepPixels(m_dGridStepX), KeyGridStepPixels(m_dGridStepY));
    }
    const double zoom = m_pContext->GetZoom();
    const double scale = m_pContext->GetDrawingScale();
    const double ppuX = m_pContext->GetPixelsPerUnitX();
    const double ppuY = m_pContext->GetPixelsPerUnitY();
    // Avoids a division by zero; the pixel values are then returned unconverted.
    if (zoom == 0.0 || ppuX == 0.0 || ppuY == 0.0)
        return pixels;
    // One pixel at drawing scale 1, zoom 2 and 4 pixels per unit becomes 1 * (1 / 2) / 4 = 0.125
    // units.
    return CDPoint(pixels.x * (scale / zoom) / ppuX, pixels.y * (scale / zoom) / ppuY);
}

// Signed distance from c to the next lattice point in the direction of travel. With origin 0 and
// step 5, c = 7 gives 3 forward (to 10) and -2 backward (to 5). From c = 9.7 the point 10 is only
// 0.3 away, so the result is 5.3, reaching 15.
double CSchematView::FirstKeyOffset(double c, double origin, double step, bool forward)
{
    // A zero, negative or NaN step has no lattice, so nothing moves.
    if (!(step > 0.0))
        return 0.0;
    double target = forward ? origin + step * std::ceil((c - origin) / step)
                            : origin + step * std::floor((c - origin) / step);
    // A reference on a lattice point goes a full step.
    if (std::fabs(target - c) <= step * 0.01)
        target = forward ? c + step : c - step;
    double d = target - c;
    // A step of less than half a unit goes on to the next lattice point.
    if (forward && d <= 0.5)
        d += step;
    else if (!forward && d >= -0.5)
        d -= step;
    return d;
}

// The first step brings the reference edge onto the lattice; later steps have the plain step
// length and so keep it there. Without Shift the lattice starts at zero, with Shift at the grid
// origin.
CDPoint CSchematView::KeyStepOffset(int direction, BOOL first, CDPoint reference)
{
    const CDPoint step = GetKeyStep(direction);
    const int axis = direction % 4;
    const bool horizontal = axis == 0 || axis == 2;
    const bool forward = axis >= 2;
    const double length = horizontal ? step.x : step.y;
    if (!first)
        return horizontal ? CDPoint(forward ? length : -length, 0.0)
                          : CDPoint(0.0, forward ? length : -length);
    CDPoint origin;
    if (direction >= 4) {
        origin = m_ptGridOrigin;
        // In a group window the lattice lies on the window's own origin.
        const CPage* page = m_pContext->GetPage();
        if (page && m_pShownFigure && m_pShownFigure != page->GetRoot()) {
            CDPoint windowOrigin = m_pContext->GetScrollOffset() + m_pContext->GetOrigin();
            m_pContext->DeviceToDocPoint(windowOrigin);
            // Only the reference is shifted; the result is a difference between two positions, so
            // it needs no shift back.
            reference = CDPoint(reference.x - windowOrigin.x, reference.y - windowOrigin.y);
        }
    }
    const double offset = FirstKeyOffset(horizontal ? reference.x : reference.y,
                                         horizontal ? origin.x : origin.y, length, forward);
    return horizontal ? CDPoint(offset, 0.0) : CDPoint(0.0, offset);
}

// Finds the foremost coordinate of what moves: the smallest for left and up, the largest for right
// and down. The other coordinate stays at the window's corner, so it gives ScrollKeyPointIntoView
// no cause to scroll sideways to the move. Used before a step for aligning and after it for
// scrolling.
CDPoint CSchematView::GetLeadingEdge(int direction)
{
    const int axis = direction % 4;
    const bool forward = axis >= 2;
    const bool horizontal = axis == 0 || axis == 2;
    RECT client{};
    GetClientRect(&client);
    CDPoint edge =
        forward ? CDPoint(client.right, client.bottom) : CDPoint(client.left, client.top);
    m_pContext->DeviceToDocPoint(edge);
    const auto better = [forward](double value, double best) {
        return forward ? value > best : value < best;
    };
    bool found = false;
    double best = 0.0;
    const auto take = [&](double value) {
        if (!found || better(value, best)) {
            best = value;
            found = true;
        }
    };
    if (m_KeyMoveList.empty()) {
        CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
        if (!block)
            return edge;
        const double w = block->GetTextWidth();
        const double h = block->GetTextHeight();
        // All four corners are converted, since in a turned block any of them can be the foremost.
        for (const CDPoint corner : {CDPoint(0, 0), CDPoint(w, 0), CDPoint(0, h), CDPoint(w, h)}) {
            const CDPoint p = block->TextToPage(corner);
            take(horizontal ? p.x : p.y);
        }
    } else {
        for (CFigure* figure : m_KeyMoveList) {
            if (figure->GetType() == FigureType::Guide) {
                // A guide counts only across its own line.
                const bool across = figure->IsHorizontalGuide() ? !horizontal : horizontal;
                if (across)
                    take(horizontal ? figure->OriginX.GetValue() : figure->OriginY.GetValue());
                continue;
            }
            CDPoint low;
            CDPoint high;
            if (!figure->GetBounds(low, high)) {
                low = figure->GetBoundsMin();
                high = figure->GetBoundsMax();
            }
            const CDPoint& p = forward ? high : low;
            take(horizontal ? p.x : p.y);
        }
    }
    // When nothing counted, as with a vertical guide moved up or down, the window edge itself
    // remains the reference.
    if (found)
        (horizontal ? edge.x : edge.y) = best;
    return edge;
}

// Scrolls just far enough to show the point plus the margin. With the right border at 800, a point
// at 812 gives 812 - 800 + 10 = 22 pixels. TRUE means the views have already been refreshed, so
// the caller need not commit the change itself.
BOOL CSchematView::ScrollKeyPointIntoView(CDPoint page, int direction)
{
    RECT client{};
    GetClientRect(&client);
    const CDPoint device = m_pContext->DocToDevicePointD(page);
    const int axis = direction < 0 ? -1 : direction % 4;
    double dx = 0.0;
    double dy = 0.0;
    // Only the two sides on the moving direction's end of the axes are tested; a negative
    // direction tests all four.
    const bool leftSide = axis == -1 || axis == 0 || axis == 1;
    const bool rightSide = axis == -1 || axis == 2 || axis == 3;
    if (leftSide && device.x < client.left)
        dx = device.x - client.left - kKeyScrollMargin;
    if (leftSide && device.y < client.top)
        dy = device.y - client.top - kKeyScrollMargin;
    if (rightSide && device.x > client.right)
        dx = device.x - client.right + kKeyScrollMargin;
    if (rightSide && device.y > client.bottom)
        dy = device.y - client.bottom + kKeyScrollMargin;
    if (dx == 0.0 && dy == 0.0)
        return FALSE;
    if (!ScrollBy(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy))))
        return FALSE;
    RedrawRulers(TRUE, TRUE);
    if (m_pDoc)
        m_pDoc->RefreshAllViews(nullptr, FALSE);
    return TRUE;
}

// Performs one step for the listed figures, or for the target's text block when the list is empty.
// Each figure goes through a complete tracking cycle per step, while its undo record is left to
// EndKeyboardAction.
void CSchematView::KeyboardMoveStep(int direction, BOOL first)
{
    if (m_KeyMoveList.empty() && !m_pTarget)
        return;
    // Worked out before anything moves, so all the figures get the same offset and keep their
    // distances.
    const CDPoint offset = KeyStepOffset(direction, first, GetLeadingEdge(direction));
    CTextBlock* block = m_KeyMoveList.empty() && m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
    const MovedSet moved(m_KeyMoveList);
    m_pContext->BeginChange();
    for (CFigure* figure : m_KeyMoveList) {
        if (first) {
            if (auto* connector = dynamic_cast<CConnectorFigure*>(figure);
                connector && figure->IsRouted())
                connector->RecordControlPositions();
            // The move of the mouse: its tracking clears the formulas the move overwrites and
            // lets go of glue the move breaks, with undo.
            figure->SetTrackMode(kTrackMove);
            figure->BeginTracking(&m_KeyMoveList);
        } else {
            // Later steps find the formulas and the glue already settled: only a 1-D figure
            // glued at one end to a figure that stays keeps that end where it is.
            figure->Invalidate();
            if (!figure->Is2D()) {
                CFigure* begin = figure->GetBeginConnect();
                CFigure* end = figure->GetEndConnect();
                // -2 stands for a held begin and -3 for a held end; -1 remains when both ends are
                // glued, neither is, or the glued partner moves along.
                int active = -1;
                if (begin && !end && !moved.HoldsOrContains(begin))
                    active = -2;
                else if (end && !begin && !moved.HoldsOrContains(end))
                    active = -3;
                figure->SetActiveHandle(active);
            }
            figure->SetTrackMode(kTrackMove);
        }
        if (figure->GetTrackMode() == kTrackMove) {
            figure->ApplyTracking(offset, FALSE);
            figure->EndTracking(0);
        }
        // Mode and change bits are reset after each step so that nothing from it is carried into
        // the next one.
        figure->SetTrackMode(kTrackNone);
        figure->ClearStateFlags(kKeyStepClearedFlags);
    }
    if (block) {
        if (first) {
            // A typed formula of the origin gives way, with undo, to the moved value.
            for (CCell* cell : {static_cast<CCell*>(&block->TextOriginX),
                                static_cast<CCell*>(&block->TextOriginY)})
                if (cell->IsFormula())
                    block->ClearFormulaUndoable(cell);
        }
        block->MoveTextBy(offset);
    }
    m_pContext->EndChange();
    // Collects the move with its sign reversed, ready for undo: steps of 3 and 5 to the right
    // leave -8.
    m_ptMoveOffset = CDPoint(m_ptMoveOffset.x - offset.x, m_ptMoveOffset.y - offset.y);
    const CDPoint step = GetKeyStep(direction);
    const CDRect& change = m_pContext->GetChangeRect();
    m_pContext->SetChangeRect(CDRect(change.left - step.x, change.top - step.y,
                                     change.right + step.x, change.bottom + step.y));
    // The edge is measured again because the figures have moved. A scroll has already refreshed
    // the views, so the commit is needed only without one.
    if (!ScrollKeyPointIntoView(GetLeadingEdge(direction), direction))
        CommitChange();
}

// RotateSelectionBy opens its own change, so only the text branch opens one here. The null list
// makes it take the current selection on each step.
void CSchematView::KeyboardRotateBy(double step)
{
    CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
    if (block) {
        m_pContext->BeginChange();
        block->RotateText(step, m_ptRotationCentre);
        m_pContext->EndChange();
        return;
    }
    RotateSelectionBy(step, m_ptRotationCentre, nullptr);
}

// ---- The end of an action.

void CSchematView::EndKeyboardAction(UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/)
{
    // Makes extra calls harmless, such as the key release that follows an action already ended by
    // another key.
    if (m_nKeyMode == KeyNone)
        return;
    CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
    switch (m_nKeyMode) {
    case KeyMoveFigures: {
        // RecordMove takes the forward move, so the sign is turned back; the text record below
        // stores the reversed offset as it is.
        const CDPoint total(-m_ptMoveOffset.x, -m_ptMoveOffset.y);
        // One list of the moved figures, shared by every record of the step.
        if (total.x != 0.0 || total.y != 0.0)
            RecordMove(total, m_KeyMoveList);
        if (block && m_pDoc)
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                TextEditKind::MoveText, m_pTarget, std::make_unique<PointPayload>(m_ptMoveOffset)));
        m_pContext->BeginChange();
        // Glue and parent formulas are rebuilt once here for the final position instead of after
        // each repeat.
        for (CFigure* figure : m_KeyMoveList) {
            figure->BuildGlueFormulas();
            figure->UpdateParentFormulas();
            figure->Invalidate();
        }
        if (block) {
            block->UpdateOriginFormulas();
            m_pTarget->Invalidate();
        }
        m_pContext->EndChange();
        break;
    }
    case KeyRotate:
        if (block) {
            if (m_pDoc)
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                    TextEditKind::RotateText, m_pTarget,
                    std::make_unique<TextTurnPayload>(m_ptRotationCentre, -m_dDragAngle)));
            m_pContext->BeginChange();
            block->UpdateOriginFormulas();
            m_pTarget->Invalidate();
            m_pContext->EndChange();
        } else {
            // RecordRotation reverses the angle itself, so it is given the total as turned, while
            // the text record above receives it already negated.
            const std::vector<CFigure*> selected = GetSelectedFigures();
            m_pContext->BeginChange();
            for (CFigure* figure : selected)
                if (figure)
                    figure->UpdateParentFormulas();
            m_pContext->EndChange();
            // The records name exactly the figures the turn turned (glued 1-D figures follow).
            RecordRotation(m_dDragAngle, m_ptRotationCentre, &selected);
        }
        break;
    case KeyMoveHandles: FinishKeyboardHandleMove(); break;
    default: break;
    }
    // Closes the edit opened on the first key-down; it has to follow the records so that they
    // belong to the same undo step.
    if (m_pDoc)
        m_pDoc->EndEdit();
    // Clears the state that the next action would otherwise inherit; a leftover m_pTarget, for
    // one, would send a turn of figures to a text block.
    m_ptMoveOffset = CDPoint();
    m_ptRotationCentre = CDPoint();
    m_dDragAngle = 0.0;
    m_dKeyTurnStep = 0.0;
    m_bKeyAnchor = FALSE;
    m_nKeyMode = KeyNone;
    m_KeyMoveList.clear();
    m_pTarget = nullptr;
    if (m_pDoc)
        m_pDoc->RefreshAllViews(nullptr, FALSE);
}
