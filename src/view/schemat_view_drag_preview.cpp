// The picture of the dragged figures that a resting move shows.

#include "view/schemat_view.h"

BOOL CSchematView::RenderDragImage()
{
    return FALSE; // FIXME: waits for the view's mouse members
}
