// Finishing stamps: a click places a copy of the stamp, a drag sizes or draws it.

#include "figure/figure.h"
#include "view/schemat_view.h"

// FIXME: every operation here waits for the view's mouse members.
BOOL CSchematView::FinishStampClick()
{
    return FALSE;
}
BOOL CSchematView::FinishStampDrag()
{
    return FALSE;
}
BOOL CSchematView::StampViewFigure(CDPoint)
{
    return FALSE;
}
void CSchematView::SizeFigureToDragRect(CFigure*) {}
