/*
 * Creates the label's child window and, only if that succeeds, enables its image and sets its
 * text.
 */
#include "platform/controls/static_ctrl.h"

BOOL CStatic::Create(std::string_view text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(style | WS_CHILD, rect, parent, id))
        return FALSE;
    EnableWindowImage();
    SetWindowText(text);
    return TRUE;
}
