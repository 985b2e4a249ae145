#include "table/grid_frame.h"

#include "app/child_frm.h"
#include "app/frame_list.h"
#include "app/schemat_app.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "library/library_bar.h"
#include "platform/framework/string_table.h"
#include "table/grid_view.h"

namespace {

constexpr UINT kPageString = 33192;
// "\nItem Properties\nItem Properties": the window's name is its third field.
constexpr UINT kItemPropertiesString = 238;

std::string ThirdField(const std::string& text)
{
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return {};
    const std::size_t end = text.find('\n', second + 1);
    return text.substr(second + 1, end == std::string::npos ? end : end - second - 1);
}

} // namespace

CGridFrame::CGridFrame()
{
    JoinFrameList(this);
}

CGridFrame::~CGridFrame()
{
    LeaveFrameList(this);
}

std::string CGridFrame::BuildTitle(std::string_view documentTitle, const std::string& pageName,
                                   int pageIndex, int objectId)
{
    std::string title = CChildFrame::CutDocumentTitle(documentTitle);
    if (pageName.empty())
        title += " - " + LoadString(kPageString) + "-" + std::to_string(pageIndex + 1);
    else
        title += " - " + pageName;
    title += " - " + ThirdField(LoadString(kItemPropertiesString));
    title += " - ObjID" + std::to_string(objectId);
    return title;
}

void CGridFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!addToTitle)
        return;
    auto* document = dynamic_cast<CSchematDoc*>(GetActiveDocument());
    auto* view = dynamic_cast<CGridView*>(GetActiveView());
    CFigure* figure = view ? view->GetFigure() : nullptr;
    if (!document || !figure)
        return;
    const CPage* page = figure->GetPage();
    const CDrawing& drawing = document->GetDrawing();
    int pageIndex = 0;
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        if (drawing.GetPage(i) == page)
            pageIndex = i;
    }
    const std::string pageName = page ? page->GetName() : std::string();
    SetWindowTextIfChanged(BuildTitle(document->GetTitle(), pageName, pageIndex, figure->GetId()));
}

BOOL CGridFrame::Create(DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                        CCreateContext* context)
{
    const COpenDocuments& lists = GetOpenDocuments();
    const bool atSavedPlace =
        lists.m_nWorkspaceLoading != 0 && (lists.m_nPendingPlacementFlags & 3U) == 0;
    return CMDIChildWnd::Create(style, atSavedPlace ? lists.m_PendingNormalRect : rect, parent,
                                context);
}

void CGridFrame::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt)
{
    CMDIChildWnd::OnUpdateFrameMenu(activate, activateWnd, menuAlt);
    if (auto* document = dynamic_cast<CSchematDoc*>(GetActiveDocument()))
        document->UpdateUndoMenu();
}

BOOL CGridFrame::OnToolTipText(UINT id, std::string& text)
{
    const CSchematApp* app = GetSchematApp();
    const CLibraryBar* libraries = app ? app->GetLibraryBar() : nullptr;
    const int item = static_cast<int>(id - kLibraryToolIds);
    if (id < kLibraryToolIds || !libraries || !libraries->HasItemAt(item))
        return CMDIChildWnd::GetToolTipText(id, text);
    if (!libraries->GetItemToolTipText(item, text))
        return FALSE;
    // The tip's own buffer holds 79 characters and the terminating zero.
    constexpr std::size_t kTipLength = 79;
    if (text.size() > kTipLength)
        text.resize(kTipLength);
    return TRUE;
}
