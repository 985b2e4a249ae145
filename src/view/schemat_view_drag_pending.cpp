// Stand-ins for the drag point constraints, the dragged-handle list and the status bar of the
// mouse engine's handlers, so that the tracking and the release link and run before those
// land: the step is the pointer's own move and a move keeps its total offset. This file goes
// when the constraints (TrackDragPoint, FinishDragPoint, GetMoveBounds, CollectDraggedHandles)
// and UpdateStatusBar are defined beside the handlers.

#include "figure/figure.h"
#include "view/draw_context.h"
#include "view/mouse_states.h"
#include "view/schemat_view.h"

// FIXME: replaced by the handlers' own constraints and status bar (drag_constraints.cpp,
// schemat_view_drag_status.cpp); delete this file when they are merged.
CDPoint CSchematView::TrackDragPoint()
{
    const CDPoint step(m_ptCurrent.x - m_ptPrevious.x, m_ptCurrent.y - m_ptPrevious.y);
    m_ptMoveOffset = CDPoint(m_ptMoveOffset.x - step.x, m_ptMoveOffset.y - step.y);
    return step;
}

CDPoint CSchematView::FinishDragPoint()
{
    return CDPoint(-m_ptMoveOffset.x, -m_ptMoveOffset.y);
}

void CSchematView::GetMoveBounds(CDPoint& minimum, CDPoint& maximum)
{
    BOOL first = TRUE;
    for (CFigure* figure : GetSelectedFigures())
        figure->UnionBounds(minimum, maximum, first);
}

void CSchematView::CollectDraggedHandles(int kind)
{
    m_DraggedHandles.clear();
    for (std::size_t i = 0; i < m_Selection.size(); ++i) {
        const SelectionEntry& entry = *m_Selection[i];
        if (entry.nHandleKind != kind)
            continue;
        for (const SelectedHandle& handle : entry.handles)
            m_DraggedHandles.push_back(DraggedHandle{static_cast<int>(i), handle.index, CDPoint()});
    }
}

void CSchematView::UpdateStatusBar() {}
