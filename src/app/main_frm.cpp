#include "app/main_frm.h"

#include "app/schemat_app.h"
#include "platform/framework/framework_ids.h"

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
    // FIXME: the print loop; until it comes the request is counted and the user told.
    ++m_nPrintRequests;
    std::fprintf(stderr, "Schemograph: printing is not available yet\n");
}
