#include "document/schemat_doc.h"
#include "platform/framework/cmd_ui.h"
#include "view/schemat_view.h"
#include "view/schemat_view_arrange.h"

BOOL CSchematView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (code == CN_UPDATE_COMMAND_UI && extra && UpdateCommandUI(*static_cast<CCmdUI*>(extra)))
        return TRUE;
    // The view's own command groups run when the route reaches the active view; a query only
    // learns of the table-driven ones, which can be looked up without running, and of the page
    // commands (the page tabs and New Window are enabled through it).
    // ---- Esc
    if (code == CN_COMMAND && id == kEscapeCommand) {
        if (handlerInfo)
            handlerInfo->pTarget = this;
        else
            OnEscape();
        return TRUE;
    }
    // ---- end of Esc
    if (code == CN_COMMAND) {
        if (handlerInfo) {
            if (FindArrangeCommand(id) || id == kSetActivePageCommand || id == kNewWindowCommand) {
                handlerInfo->pTarget = this;
                return TRUE;
            }
        } else if (OnPageCommand(id) || OnZoomCommand(id) || OnToolCommand(id) ||
                   OnTextCommand(id, static_cast<int>(GetCommandHighWord())) ||
                   OnArrangeCommand(id)) {
            return TRUE;
        }
    }
    return CView::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CSchematView::CreateView(CFrameWnd* frame, UINT id, CCreateContext* context)
{
    auto* document = dynamic_cast<CSchematDoc*>(context ? context->m_pCurrentDoc : nullptr);
    return Create(WS_VISIBLE, RECT{0, 0, 0, 0}, frame, id, document);
}
