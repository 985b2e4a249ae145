// Finishing handle and point drags: the records taken when such a drag starts, the release of
// each drag with its records, and the insertion of a vertex by a click.

#include "figure/figure.h"
#include "view/schemat_view.h"

// FIXME: every operation here waits for the view's mouse members.
BOOL CSchematView::RecordBoxHandleDragStart()
{
    return FALSE;
}
BOOL CSchematView::RecordTextHandleDragStart()
{
    return FALSE;
}
BOOL CSchematView::RecordPathContinuation()
{
    return FALSE;
}
BOOL CSchematView::RecordPathEdits()
{
    return FALSE;
}
BOOL CSchematView::FinishPathPoints()
{
    return FALSE;
}
BOOL CSchematView::FinishBoxHandles()
{
    return FALSE;
}
BOOL CSchematView::FinishControlPoint()
{
    return FALSE;
}
BOOL CSchematView::FinishConnectionPoint()
{
    return FALSE;
}
BOOL CSchematView::FinishNewConnectionPoint()
{
    return FALSE;
}
BOOL CSchematView::FinishLineEnd()
{
    return FALSE;
}
BOOL CSchematView::FinishPin()
{
    return FALSE;
}
BOOL CSchematView::InsertVertexAtClick()
{
    return FALSE;
}

BOOL CSchematView::FinishDragCase(int, BOOL* handled)
{
    if (handled)
        *handled = FALSE;
    return FALSE;
}
