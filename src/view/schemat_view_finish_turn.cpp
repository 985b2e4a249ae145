// Finishing turns: the release of rotation-handle drags and of a turn of the whole selection,
// and the two operations that turn a set of figures and record the turn.

#include "figure/figure.h"
#include "view/schemat_view.h"

BOOL CSchematView::RotateSelectionBy(double, CDPoint, const std::vector<CFigure*>*)
{
    return TRUE; // FIXME: waits for the view's mouse members
}

BOOL CSchematView::RecordRotation(double, CDPoint, const std::vector<CFigure*>*)
{
    return TRUE; // FIXME: waits for the view's mouse members
}

BOOL CSchematView::FinishRotate()
{
    return FALSE; // FIXME: waits for the view's mouse members
}

BOOL CSchematView::FinishRotateSelection()
{
    return FALSE; // FIXME: waits for the view's mouse members
}
