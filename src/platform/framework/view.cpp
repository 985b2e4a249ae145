/*
 * Ties a view to its document and passes commands and paints on. SetDocument and the destructor
 * keep the document's list of views in step with m_pDocument.
 */
#include "platform/framework/view.h"

#include "platform/framework/document.h"

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::SetDocument(CDocument* document)
{
    if (document == m_pDocument)
        return;
    // The new pointer is stored before either document is told, so GetDocument already gives the
    // new one during those calls.
    CDocument* old = m_pDocument;
    m_pDocument = document;
    if (old)
        old->RemoveView(this);
    if (document)
        document->AddView(this);
}

BOOL CView::CreateView(CFrameWnd* frame, UINT id, CCreateContext* context)
{
    // Attached before the window is made, so handlers run during creation can reach the document.
    if (context && context->m_pCurrentDoc)
        SetDocument(context->m_pCurrentDoc);
    if (!CreateEx(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, frame, id))
        return FALSE;
    frame->SetView(this);
    return TRUE;
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo) ? TRUE : FALSE;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}
