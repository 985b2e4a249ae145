/*
 * Passes the frame's class name, empty for null, to the other CanCloseFrame.
 */
#include "document/schemat_doc.h"
#include "platform/framework/frame_wnd.h"

BOOL CSchematDoc::CanCloseFrame(CFrameWnd* frame)
{
    return CanCloseFrame(frame ? std::string_view(frame->GetRuntimeClassName())
                               : std::string_view());
}
