// The drawing view's start of the print preview: the same preparation as printing, then the
// preview window in place of the document windows.

#include "app/schemat_app.h"
#include "document/schemat_doc.h"
#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "view/draw_context.h"
#include "view/pr_view.h"
#include "view/schemat_view.h"

#include <memory>

namespace {

constexpr UINT AFX_IDP_COMMAND_FAILURE = 61705;

/// The preview window: one at a time, kept until the next preview replaces it.
std::unique_ptr<CPrView>& PreviewWindow()
{
    static std::unique_ptr<CPrView> s_Preview;
    return s_Preview;
}

} // namespace

BOOL CSchematView::IsPrintPreviewShown()
{
    const std::unique_ptr<CPrView>& preview = PreviewWindow();
    return preview && preview->IsWindow() && preview->IsWindowVisible() ? TRUE : FALSE;
}

void CSchematView::OnFilePrintPreview()
{
    if (!m_pDoc)
        return;
    if (IsEditingText())
        EndTextEdit(FALSE);
    CSchematApp::SetPrinterOrientationAndScale(m_pDoc->GetOrientation(), m_pDoc->GetPrintScale(),
                                               m_pDoc);
    if (!CheckPrintableArea())
        return;
    if (!DoPrintPreview(CPrView::kToolbarId, this))
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
}

BOOL CSchematView::DoPrintPreview(UINT /*toolbarId*/, CSchematView* printView)
{
    if (!printView)
        return FALSE;
    CWnd* host = AfxGetMainWnd();
    if (!host)
        host = GetTopLevelParent();
    std::unique_ptr<CPrView>& preview = PreviewWindow();
    if (preview)
        preview->ClosePreview();
    preview = std::make_unique<CPrView>();
    if (!preview->Create(host)) {
        preview.reset();
        return FALSE;
    }
    if (!preview->SetPrintView(printView)) {
        // No printer to prepare: the preview closes without a word.
        m_pContext->SaveViewState();
        preview->ClosePreview();
        preview.reset();
        return TRUE;
    }
    preview->BringWindowToTop();
    preview->ShowWindow(SW_SHOW);
    preview->SetFocus();
    preview->UpdateWindow();
    UpdateFrameTitle(TRUE);
    return TRUE;
}
