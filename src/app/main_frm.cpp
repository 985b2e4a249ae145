#include "app/main_frm.h"

#include "app/schemat_app.h"
#include "platform/framework/framework_ids.h"
#include "platform/gdi/dc.h"
#include "view/schemat_view.h"

#include <cstdio>
#include <utility>

namespace {

constexpr UINT_PTR kPictureTimer = 1;

} // namespace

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

void CMainFrame::WritePagePictureLater(std::string path)
{
    m_strPicturePath = std::move(path);
    SetTimer(kPictureTimer, 1000);
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id != kPictureTimer)
        return;
    KillTimer(id);
    WritePagePicture();
}

void CMainFrame::WritePagePicture() const
{
    CMDIChildWnd* child = MDIGetActive();
    auto* view = child ? dynamic_cast<CSchematView*>(child->GetActiveView()) : nullptr;
    if (!view || m_strPicturePath.empty())
        return;
    // A repaint still pending would leave the picture behind the screen.
    view->UpdateWindow();
    RECT client;
    view->GetClientRect(&client);
    std::FILE* file = std::fopen(m_strPicturePath.c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", static_cast<int>(client.right),
                 static_cast<int>(client.bottom));
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            const COLORREF color = view->m_OffscreenDC.GetPixel(x, y);
            const unsigned char rgb[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    std::fclose(file);
    const RECT page = view->GetPageRect();
    POINT corner{0, 0};
    view->ClientToScreen(&corner);
    if (std::FILE* info = std::fopen((m_strPicturePath + ".txt").c_str(), "w")) {
        std::fprintf(info, "%d %d %d %d %d %d\n", static_cast<int>(page.left),
                     static_cast<int>(page.top), static_cast<int>(page.right),
                     static_cast<int>(page.bottom), static_cast<int>(corner.x),
                     static_cast<int>(corner.y));
        std::fclose(info);
    }
}
