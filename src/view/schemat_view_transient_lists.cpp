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
    // The figures were bound on the page and may read the shown group: each leaves the link
    // registry before it goes, or a change of what it read would be written to it once freed.
    // Without a document the page is not known to be there, and nothing is bound.
    for (CFigure* figure : m_PreviewFigures) {
        if (m_pDoc && figure->GetContext())
            figure->Unlink(0);
        delete figure;
    }
    m_PreviewFigures.clear();
}

void CSchematView::ClearPageViewStates()
{
    for (PageViewState* state : m_PageViewStates)
        delete state;
    m_PageViewStates.clear();
}
