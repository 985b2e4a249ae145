// The view's transient lists: the selection entries, the drag snapshots, the drop preview
// figures and the saved page view states, each emptied with what it owns.

#include "figure/figure.h"
#include "view/schemat_view.h"

void CSchematView::ClearSelectionEntries()
{
    ClearSelection();
}

void CSchematView::ClearDragSnapshots()
{
    m_MoveList.clear();
}

void CSchematView::DeletePreviewFigures()
{
    for (CFigure* figure : m_PreviewFigures)
        delete figure;
    m_PreviewFigures.clear();
}

void CSchematView::ClearPageViewStates()
{
    for (PageViewState* state : m_PageViewStates)
        delete state;
    m_PageViewStates.clear();
}
