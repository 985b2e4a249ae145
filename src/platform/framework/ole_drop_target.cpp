#include "platform/framework/ole_drop_target.h"

#include "platform/framework/wnd.h"

BOOL COleDropTarget::Register(CWnd* window)
{
    if (!window || !window->IsWindow())
        return FALSE;
    m_pWnd = window;
    return TRUE;
}
