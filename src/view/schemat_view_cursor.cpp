// The cursor and the message-pane prompt by tool, drag state, modifiers and what lies under
// the pointer.

#include "view/schemat_view.h"

namespace {
HCURSOR g_ViewClassCursor = 0;
} // namespace

HCURSOR CSchematView::GetViewClassCursor()
{
    return g_ViewClassCursor;
}

void CSchematView::UpdateCursor(CDPoint)
{
    // FIXME: waits for the view's mouse members.
}
