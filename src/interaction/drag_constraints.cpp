// The shaping of the drag point: Shift squares boxes and turns lines to multiples of 45 degrees,
// an aspect-locked stamp keeps its proportions, turns and the rubber band never snap, and moves
// snap their figures' points. Also the moving figures' bounds and the handles a drag moves.

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <cmath>

namespace {

CDPoint operator-(CDPoint a, CDPoint b)
{
    return CDPoint(a.x - b.x, a.y - b.y);
}

/// The neighbouring point of a marked path point: the end of the row before it (or, with the
/// side flag, the end of the row after it); for a control point of a row, the row's own end.
/// FALSE when the point has no neighbour.
BOOL GetPathPointAnchor(CFigure* figure, const SelectedHandle& handle, BOOL otherSide,
                        CDPoint& anchor)
{
    // Only a CGeometryFigure has path points to measure from. For any other figure, or a negative
    // section or row, the function returns before it writes the anchor.
    auto* geometry = dynamic_cast<CGeometryFigure*>(figure);
    if (!geometry || handle.section < 0 || handle.row < 0)
        return FALSE;
    const CGeometrySection* section = geometry->GetGeometrySection(handle.section);
    if (!section)
        return FALSE;
    // Index 0 is a row's end and a higher index one of its control points. A control point is
    // measured from its own row's end, so the side flag has no effect on it.
    if (handle.index > 0) {
        if (!section->GetRow(handle.row))
            return FALSE;
        geometry->GetGeometryPoint(anchor, handle.section, handle.row, 0);
        return TRUE;
    }
    const int neighbour = otherSide ? handle.row + 1 : handle.row - 1;
    // Row 3 takes its anchor from the end of row 2, or of row 4 with the side flag. Row 0 has
    // nothing before it, so without the flag it gives no anchor.
    if (neighbour < 0 || !section->GetRow(neighbour))
        return FALSE;
    geometry->GetGeometryPoint(anchor, handle.section, neighbour, 0);
    return TRUE;
}

} // namespace

// The shared rules.

namespace {

// The direction of a drag from its press point, as -1 or 1 on each axis, and its unsigned extent
// on each axis.
struct Signs {
    double sx;
    double sy;
    double dx;
    double dy;
};

Signs SignsOf(CDPoint current, CDPoint press)
{
    // A difference of zero counts as positive, so a drag exactly along one axis still has a
    // direction on the other and can be squared.
    return {current.x - press.x < 0 ? -1.0 : 1.0, current.y - press.y < 0 ? -1.0 : 1.0,
            std::fabs(current.x - press.x), std::fabs(current.y - press.y)};
}

// Lengthens the shorter side to match the longer one and keeps the quadrant of the drag. With the
// press at (0, 0) and the pointer at (30, -10), the y side grows by 20 in the negative direction
// and the point becomes (30, -30).
void SquareRule(CDPoint& current, CDPoint press)
{
    const Signs s = SignsOf(current, press);
    if (s.dy <= s.dx)
        current.y += (s.dx - s.dy) * s.sy;
    else
        current.x += (s.dy - s.dx) * s.sx;
}

} // namespace

// Shapes the current point for the running drag action and returns the step to apply. Most cases
// adjust m_ptCurrent, some also the press or previous point, and then fall to the subtraction at
// the end. The figure press, the moves and the scroll return a step of their own.
CDPoint CSchematView::TrackDragPoint()
{
    const int action = m_pContext->GetDragAction();
    const int tool = m_pContext->GetToolCode();
    const BOOL shift = (m_nMouseFlags & MK_SHIFT) != 0;
    const BOOL snapping = IsSnapActive();
    auto octant = [&](CDPoint anchor) {
        // The angle is taken from the raw pointer, not the snapped point, so that snapping cannot
        // turn the line off its multiple of 45 degrees.
        m_ptCurrent = ConstrainTo45Degrees(anchor, m_ptCurrentRaw);
    };
    // When the shaped point falls on the press point the raw pointer replaces it, otherwise a
    // small movement would leave a line of no length.
    auto equalPoint = [&] {
        if (m_ptCurrent == m_ptPress)
            m_ptCurrent = m_ptCurrentRaw;
    };
    // All three points change together. Replacing only the current one would mix a raw and a
    // snapped position in the step returned below.
    auto raw = [&] {
        m_ptCurrent = m_ptCurrentRaw;
        m_ptPrevious = m_ptPrevRaw;
        m_ptPress = m_ptPressRaw;
    };
    switch (action) {
    case PressFigure:
        // The offset is stored as press minus current, the opposite sign of the returned step.
        // FinishDragPoint relies on this sign when it negates the offset.
        m_ptMoveOffset = m_ptPressRaw - m_ptCurrentRaw;
        return m_ptCurrentRaw - m_ptPressRaw;
    case PressPathEnd:
        // The new piece continues from the end of the figure's current row, not from where the
        // button went down. Row points are local to the figure and have to be carried to the page
        // first.
        if (auto* geometry = dynamic_cast<CGeometryFigure*>(m_pTarget)) {
            if (const CGeometryRow* row = geometry->GetCurRow())
                m_ptPress = geometry->LocalToPage(row->GetEndPoint());
        }
        // Previous is set to the same point, so the first step covers the whole way from the
        // path's end to the pointer.
        m_ptPrevious = m_ptPress;
        m_ptCurrent = m_ptCurrentRaw;
        break;
    case DragRectangle:
    case DragTextBox:
    case DragEllipse:
        if (shift)
            SquareRule(m_ptCurrent, m_ptPress);
        break;
    // The offset is cleared before the snap step, so nothing of an earlier move is left in it.
    case PressTextBlock: m_ptMoveOffset = CDPoint(); return SnapTextBlockStep();
    case PressNewFigure:
        if (snapping)
            FindGlueTarget(m_ptPress);
        // The box-like tools can be squared with Shift. The other tools, apart from the text box,
        // only get protection against a zero length.
        if (tool == ToolText || tool == ToolRectangle || tool == ToolEllipse) {
            if (shift)
                SquareRule(m_ptCurrent, m_ptPress);
        } else if (tool != ToolTextBox) {
            equalPoint();
        }
        break;
    case PressRotationHandle:
    case PressTextRotation:
    case DragRotate:
    case DragTextRotate:
    case DragRubberBand: raw(); break;
    case DragConnector:
        if (shift)
            octant(m_ptPress);
        break;
    case DragPathPoints: ConstrainPathPoint(shift); break;
    case DragPath:
    case DragContinuePath: ConstrainPath(tool, shift); break;
    case DragControlPoint:
    case PressControlPoint: ConstrainControlPoint(shift); break;
    case DragMove: return SnapMoveStep();
    case DragLineEnd: ConstrainLineEnd(shift); break;
    case DragTextBlock: return SnapTextBlockStep();
    case PressStamp:
        if (snapping)
            FindGlueTarget(m_ptPress);
        ConstrainStamp(shift);
        break;
    case DragStamp: ConstrainStamp(shift); break;
    case DragScroll:
        // The page follows the pointer, so the document point under it stays where it was:
        // the hand's step is the pointer's move on the screen.
        return CDPoint(m_ptMouseDevice.x - m_ptPrevMouseDevice.x,
                       m_ptMouseDevice.y - m_ptPrevMouseDevice.y);
    default: break;
    }
    // The step is relative to the previous point, not to the press, so a caller that adds up the
    // steps gets the whole drag.
    return m_ptCurrent - m_ptPrevious;
}

// The counterpart of TrackDragPoint for the end of a drag. It applies the same shaping once more,
// so the final point obeys the rule shown while dragging, but for a move it returns the whole
// distance instead of the last step.
CDPoint CSchematView::FinishDragPoint()
{
    const int action = m_pContext->GetDragAction();
    const int tool = m_pContext->GetToolCode();
    const BOOL shift = (m_nMouseFlags & MK_SHIFT) != 0;
    switch (action) {
    case DragRectangle:
    case DragTextBox:
    case DragEllipse:
        if (shift)
            SquareRule(m_ptCurrent, m_ptPress);
        break;
    case PressNewFigure:
        if ((tool == ToolText || tool == ToolRectangle || tool == ToolEllipse) && shift)
            SquareRule(m_ptCurrent, m_ptPress);
        break;
    case DragRotate:
    case DragTextRotate:
    case DragRubberBand:
        // As in tracking, the three points go back to raw together to keep the step consistent.
        m_ptCurrent = m_ptCurrentRaw;
        m_ptPrevious = m_ptPrevRaw;
        m_ptPress = m_ptPressRaw;
        break;
    case DragConnector:
        if (shift)
            m_ptCurrent = ConstrainTo45Degrees(m_ptPress, m_ptCurrentRaw);
        break;
    case DragPathPoints: ConstrainPathPoint(shift); break;
    case DragPath:
    case DragContinuePath: ConstrainPath(tool, shift); break;
    case DragControlPoint:
    case PressControlPoint: ConstrainControlPoint(shift); break;
    case DragMove:
    // The move is not snapped again; the stored offset is negated. An offset of (-4, 1), press
    // minus current, gives a total move of (4, -1).
    case DragTextBlock: return CDPoint() - m_ptMoveOffset;
    case DragLineEnd: ConstrainLineEnd(shift); break;
    case PressStamp:
        if (IsSnapActive())
            FindGlueTarget(m_ptPress);
        ConstrainStamp(shift);
        break;
    case DragStamp: ConstrainStamp(shift); break;
    default: break;
    }
    return m_ptCurrent - m_ptPrevious;
}

void CSchematView::ConstrainPathPoint(BOOL shift)
{
    if (!shift)
        return;
    // Looks for the one selected figure with marked points. Entries without marks are passed over,
    // so other selected figures do not prevent the constraint.
    const SelectionEntry* marked = nullptr;
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->handles.empty())
            continue;
        if (marked)
            return; // marks in two figures: no constraint
        marked = entry;
    }
    // With several points marked there is no single neighbour to measure the angle from, so they
    // move freely.
    if (!marked || marked->handles.size() != 1)
        return;
    CDPoint anchor = m_ptPress;
    // The left Shift key takes the anchor from the other side of the point.
    const BOOL otherSide = m_bLeftShiftDown ? TRUE : FALSE;
    // When the point has no neighbour on the chosen side, m_ptCurrent stays as it was.
    if (GetPathPointAnchor(marked->pFigure, marked->handles.front(), otherSide, anchor))
        m_ptCurrent = ConstrainTo45Degrees(anchor, m_ptCurrentRaw);
}

void CSchematView::ConstrainPath(int tool, BOOL shift)
{
    // Only lines and arcs are turned to multiples of 45 degrees; a spline ignores Shift here.
    if ((tool == ToolLine || tool == ToolArc) && shift)
        m_ptCurrent = ConstrainTo45Degrees(m_ptPress, m_ptCurrentRaw);
    // Once a spline has a non-zero box count, its point may coincide with the press point. In the
    // other cases the raw pointer is taken, as for a new line.
    const bool knotEmitted = tool == ToolSpline && m_nBoxCount != 0;
    if (!knotEmitted && m_ptCurrent == m_ptPress)
        m_ptCurrent = m_ptCurrentRaw;
}

void CSchematView::ConstrainControlPoint(BOOL shift)
{
    if (!shift || !m_pTarget)
        return;
    const int active = m_pTarget->GetActiveHandle();
    const auto controls = m_pTarget->GetControls();
    // The active handle is used as an index into the control rows, so it must be checked against
    // both ends of the list.
    if (active < 0 || static_cast<std::size_t>(active) >= controls.size())
        return;
    const CControlRow& row = *controls[static_cast<std::size_t>(active)];
    // A value of 1 in either behaviour cell leaves the point without the 45 degree rule, even if
    // the other axis has another value.
    if (row.XBehaviour.GetValue() == 1 || row.YBehaviour.GetValue() == 1)
        return;
    // The angle is measured from the row's XDyn and YDyn point, which is local to the figure and
    // needs LocalToPage before it can be compared with the pointer.
    const CDPoint anchor =
        m_pTarget->LocalToPage(CDPoint(row.XDyn.GetValue(), row.YDyn.GetValue()));
    m_ptCurrent = ConstrainTo45Degrees(anchor, m_ptCurrentRaw);
}

void CSchematView::ConstrainLineEnd(BOOL shift)
{
    if (!shift || !m_pTarget)
        return;
    // The anchor is the end that stays put: dragging handle 1 measures from the begin point, any
    // other handle from the end point.
    const CDPoint fixed =
        m_pTarget->GetActiveHandle() == 1
            ? CDPoint(m_pTarget->BeginX().GetValue(), m_pTarget->BeginY().GetValue())
            : CDPoint(m_pTarget->EndX().GetValue(), m_pTarget->EndY().GetValue());
    CFigure* parent = m_pTarget->GetParent();
    // Begin and end are given in the parent's coordinates, so the parent converts them, not the
    // figure itself. A figure without a parent already has them on the page.
    const CDPoint anchor = parent ? parent->LocalToPage(fixed) : fixed;
    m_ptCurrent = ConstrainTo45Degrees(anchor, m_ptCurrentRaw);
}

void CSchematView::ConstrainStamp(BOOL shift)
{
    // State 2 is shaped as a box, squared or kept in proportion. Any other state is treated like a
    // line below, with the 45 degree rule and the zero-length check.
    if (GetStampState(TRUE) == 2) {
        // The view's stamp figure gives the proportions, else the library bar's item.
        CFigure* stamp = m_pStampFigure ? m_pStampFigure : GetLibraryStampFigure();
        const bool locked =
            IsLibraryItemAspectLocked() || (m_pStampFigure && m_pStampFigure->GetLockAspect());
        // Without an aspect lock the stamp behaves like a rectangle: free, or square with Shift.
        // With the lock, Shift has no effect.
        if (!locked) {
            if (shift)
                SquareRule(m_ptCurrent, m_ptPress);
            return;
        }
        const double w = std::fabs(stamp->Width.GetValue());
        const double h = std::fabs(stamp->Height.GetValue());
        // Both sides are divisors below. The negated test also stops a NaN, which a plain
        // comparison with zero would let through.
        if (!(w > 0.0 && h > 0.0))
            return;
        const double sx = m_ptCurrent.x - m_ptPress.x < 0 ? -1.0 : 1.0;
        const double sy = m_ptCurrent.y - m_ptPress.y < 0 ? -1.0 : 1.0;
        const double dx = std::fabs(m_ptCurrent.x - m_ptPress.x);
        const double dy = std::fabs(m_ptCurrent.y - m_ptPress.y);
        // The axis with the larger share of the stamp's size decides and the other follows. For a
        // 40 by 20 stamp dragged 30 by 30 the shares are 0.75 and 1.5, so the height rules and the
        // width becomes 30 * 40 / 20 = 60.
        if (dy / h <= dx / w)
            m_ptCurrent.y = m_ptPress.y + dx * h / w * sy;
        else
            m_ptCurrent.x = m_ptPress.x + dy * w / h * sx;
        return;
    }
    if (shift)
        m_ptCurrent = ConstrainTo45Degrees(m_ptPress, m_ptCurrentRaw);
    if (m_ptCurrent == m_ptPress)
        m_ptCurrent = m_ptCurrentRaw;
}

void CSchematView::GetMoveBounds(CDPoint& minimum, CDPoint& maximum)
{
    // The full list is built first because IsFreeOfTargets judges each figure against all the
    // others that move.
    CFigureList figures;
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pFigure)
            figures.push_back(entry->pFigure);
    }
    bool first = true;
    for (CFigure* figure : figures) {
        if (figure->GetType() == FigureType::Guide || !figure->IsFreeOfTargets(figures))
            continue;
        const CDPoint low = figure->GetBoundsMin();
        const CDPoint high = figure->GetBoundsMax();
        // The first counted figure sets both corners, so the caller's values do not widen the
        // bounds. If no figure counts, the corners keep what the caller passed.
        if (first) {
            minimum = low;
            maximum = high;
            first = false;
        }
        minimum.x = std::min(minimum.x, low.x);
        minimum.y = std::min(minimum.y, low.y);
        maximum.x = std::max(maximum.x, high.x);
        maximum.y = std::max(maximum.y, high.y);
    }
}

CDRect CSchematView::GetMoveBounds()
{
    CDPoint minimum;
    CDPoint maximum;
    // The corners start as default points, which become the rectangle when nothing in the
    // selection counts.
    GetMoveBounds(minimum, maximum);
    return CDRect(minimum.x, minimum.y, maximum.x, maximum.y);
}

// Records, for each selected figure with marked handles of this kind, where its handle lies at the
// start of the drag. Most kinds store the distance from the press point to the handle, so that
// adding the pointer's position gives the new place. The two rotation kinds store the page
// position of the pivot itself.
void CSchematView::CollectDraggedHandles(int kind)
{
    m_DraggedHandles.clear();
    for (std::size_t n = 0; n < m_Selection.size(); ++n) {
        const SelectionEntry& entry = *m_Selection[n];
        CFigure* figure = entry.pFigure;
        if (entry.nHandleKind != kind || !figure || entry.handles.empty())
            continue;
        // The entry is remembered by its position in m_Selection, so the records hold only while
        // the selection keeps its order.
        const int selection = static_cast<int>(n);
        // Only the first marked handle counts, except for connection and control points, which add
        // every marked one. The empty check above makes front() valid.
        const int i = entry.handles.front().index;
        auto add = [&](int handle, CDPoint offset) {
            m_DraggedHandles.push_back(DraggedHandle{selection, handle, offset});
        };
        CFigure* parent = figure->GetParent();
        auto fromParent = [&](CDPoint p) { return parent ? parent->LocalToPage(p) : p; };
        const CDPoint pin(figure->LocPinX.GetValue(), figure->LocPinY.GetValue());
        switch (kind) {
        case SelectedHandleKind::BoxHandle:
            if (i >= 0 && i < 8)
                add(i, figure->LocalToPage(figure->HandleRecordPoint(i)) - m_ptPress);
            break;
        // No press point is subtracted here: a turn needs the pin's page position as its centre.
        case SelectedHandleKind::RotationHandle: add(i, figure->LocalToPage(pin)); break;
        case SelectedHandleKind::LineEnd: {
            const CDPoint end =
                i == 0 ? CDPoint(figure->BeginX().GetValue(), figure->BeginY().GetValue())
                       : CDPoint(figure->EndX().GetValue(), figure->EndY().GetValue());
            // Line ends are in the parent's coordinates, unlike the other handles, which go
            // through the figure's own LocalToPage.
            add(i, fromParent(end) - m_ptPress);
            break;
        }
        case SelectedHandleKind::Pin: add(i, figure->LocalToPage(pin) - m_ptPress); break;
        case SelectedHandleKind::TextBlockHandle:
            if (CTextBlock* block = figure->GetTextBlock(0); block && i >= 0 && i < 8) {
                const HandlePoint point = block->GetHandles()[static_cast<std::size_t>(i)];
                add(i, block->TextToPage(CDPoint(point.x, point.y)) - m_ptPress);
            }
            break;
        case SelectedHandleKind::TextBlockRotation:
            if (CTextBlock* block = figure->GetTextBlock(0))
                add(i, block->TextToPage(CDPoint(block->GetTextPinX(), block->GetTextPinY())));
            break;
        case SelectedHandleKind::ConnectionPoint: {
            const auto rows = figure->GetConnectionPoints();
            for (const SelectedHandle& handle : entry.handles) {
                // An index with no row in the figure is skipped, and the remaining marks are still
                // recorded.
                if (handle.index < 0 || static_cast<std::size_t>(handle.index) >= rows.size())
                    continue;
                const auto& row = *rows[static_cast<std::size_t>(handle.index)];
                add(handle.index,
                    figure->LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue())) - m_ptPress);
            }
            break;
        }
        case SelectedHandleKind::ControlPoint: {
            const auto rows = figure->GetControls();
            for (const SelectedHandle& handle : entry.handles) {
                if (handle.index < 0 || static_cast<std::size_t>(handle.index) >= rows.size())
                    continue;
                const auto& row = *rows[static_cast<std::size_t>(handle.index)];
                add(handle.index,
                    figure->LocalToPage(CDPoint(row.X.GetValue(), row.Y.GetValue())) - m_ptPress);
            }
            break;
        }
        default: break; // geometry points record nothing
        }
    }
}
