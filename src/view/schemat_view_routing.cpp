#include "document/schemat_doc.h"
#include "platform/framework/cmd_ui.h"
#include "view/schemat_view.h"

BOOL CSchematView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (code == CN_UPDATE_COMMAND_UI && extra && UpdateCommandUI(*static_cast<CCmdUI*>(extra)))
        return TRUE;
    return CView::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CSchematView::CreateView(CFrameWnd* frame, UINT id, CCreateContext* context)
{
    auto* document = dynamic_cast<CSchematDoc*>(context ? context->m_pCurrentDoc : nullptr);
    return Create(WS_VISIBLE, RECT{0, 0, 0, 0}, frame, id, document);
}
