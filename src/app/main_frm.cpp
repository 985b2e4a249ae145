#include "app/main_frm.h"

#include "app/schemat_app.h"
#include "platform/framework/framework_ids.h"
#include "view/schemat_view_print.h" // ---- printing

#include <cstdio>

CMainFrame::CMainFrame()
{
    AddCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (GetTitle().empty())
        SetTitle("Schemograph");
    return CMDIFrameWnd::PreCreateWindow(cs);
}

void CMainFrame::OnClose()
{
    if (CSchematApp* app = GetSchematApp())
        app->SaveSettings();
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnFilePrintDirect()
{
    // ---- printing: the active drawing view prints on the default printer, without the dialog.
    ++m_nPrintRequests;
    PrintActiveViewDirect(this);
}
