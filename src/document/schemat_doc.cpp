#include "document/schemat_doc.h"

#include "app/app_settings.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "core/file_utilities.h"
#include "core/formula_engine.h"
#include "document/drawing_view_link.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/server_item.h"
#include "figure/glue_point_index.h"
#include "figure/link_registry.h"
#include "figures/group_figure.h"
#include "figures/member_prefetch.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "resources/command_ids.h"
#include "storage/api/compound_storage_provider.h"
#include "view/draw_context.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;
constexpr UINT IDS_OPEN_DOCUMENT = 33177;
constexpr UINT IDS_PAGE = 33192;
/// A page's root group is laid out with this margin around its figures; the page keeps the
/// bare rectangle.
constexpr double kRootDisplayMargin = 2.0;

/// Keeps the formula compiler from dropping the links of cells while a whole tree is bound
/// again, and lets it drop them afterwards however the binding ends.
class CKeepOldLinks {
public:
    CKeepOldLinks() { g_bRemoveOldLinks = FALSE; }
    CKeepOldLinks(const CKeepOldLinks&) = delete;
    CKeepOldLinks& operator=(const CKeepOldLinks&) = delete;
    ~CKeepOldLinks() { g_bRemoveOldLinks = TRUE; }
};

/// The glue-point index of a page being bound, held by the context for the bind.
class CBindGlueIndexScope {
public:
    CBindGlueIndexScope(CDrawContext& context, CGluePointIndex& index) : m_Context(context)
    {
        m_Context.SetBindGlueIndex(&index);
    }
    CBindGlueIndexScope(const CBindGlueIndexScope&) = delete;
    CBindGlueIndexScope& operator=(const CBindGlueIndexScope&) = delete;
    ~CBindGlueIndexScope() { m_Context.SetBindGlueIndex(nullptr); }

private:
    CDrawContext& m_Context;
};

/// The drawing's load-progress window for as long as a loaded document is prepared.
class CLoadProgressScope {
public:
    CLoadProgressScope(CDrawing& drawing, CProgressDlg& progress) : m_Drawing(drawing)
    {
        m_Drawing.SetLoadProgress(&progress);
    }
    CLoadProgressScope(const CLoadProgressScope&) = delete;
    CLoadProgressScope& operator=(const CLoadProgressScope&) = delete;
    ~CLoadProgressScope() { m_Drawing.SetLoadProgress(nullptr); }

private:
    CDrawing& m_Drawing;
};

} // namespace

CSchematDoc::CSchematDoc()
{
    const CAppSettings& settings = GetAppSettings();
    m_gridColor = settings.m_GridColor;
    m_drawing.SetUnits(settings.m_nMeasureIndex);
    m_drawing.SetDocument(this);
    RegisterOpenDocument(this);
    // The document keeps its objects in compound storage and opens compound files: the engine
    // is installed with the first document (later calls do nothing).
    RegisterCompoundStorageProvider();
    const int appScale = GetAppPrinterRecord().printScale;
    m_pageSetup.nPrintScale =
        appScale > 0 && appScale <= SHRT_MAX ? static_cast<short>(appScale) : short{100};
    m_pageSetup.nOrientation = static_cast<BYTE>(ChoosePrintOrientation());
    NativeClipboardFormat(); // registers the program's clipboard format with the first document
}

CSchematDoc::~CSchematDoc()
{
    GetOpenDocuments().UnregisterDocument(this);
    UnregisterOpenDocument(this);
    ReleaseTempFiles();
    for (const DocumentDataBlock& block : m_dataBlocks)
        GlobalFree(block.block);
}

// ---- Creating contents.

void CSchematDoc::InitNewContents()
{
    if (m_drawing.GetPageCount() > 0)
        return;
    std::unique_ptr<CPage> page;
    try {
        page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
    } catch (const std::bad_alloc&) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY);
        return;
    }
    const int number = m_drawing.GetNextPageNumber();
    m_drawing.SetNextPageNumber(number + 1);
    page->SetNumber(number);
    page->SetId(0);
    page->SetName({});
    m_drawing.AddPage(std::move(page));
    RenumberPages();
    m_drawing.SetDefaultColors();

    CDrawingViewLink* view = GetFirstDrawingView();
    if (view) {
        view->SetActivePage(0);
        for (const FontDescription& font : view->GetFontComboEntries())
            m_drawing.GetFonts().push_back(font);
    }
    const auto& fonts = m_drawing.GetFonts();
    const auto arial = std::find_if(fonts.begin(), fonts.end(), [](const FontDescription& font) {
        return std::strcmp(font.name.data(), "Arial") == 0;
    });
    const int arialIndex = arial == fonts.end() ? 0 : m_drawing.FindFont("Arial", arial->charset);
    m_drawing.GetDefaultChar().Font.SetInt(std::max(arialIndex, 0));
}

BOOL CSchematDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    // While a template is read into the new document, the template brings the pages.
    if (GetOpenDocuments().m_nOpeningTemplate != 1)
        InitNewContents();
    if (m_bEmbedded) {
        m_drawing.SetPageWidth(kEmbeddedPageSize);
        m_drawing.SetPageHeight(kEmbeddedPageSize);
    }
    GetOpenDocuments().RegisterDocument(this);
    m_drawing.SetTitle(GetTitle());
    return TRUE;
}

void CSchematDoc::RenumberPages()
{
    m_drawing.SetNextPageNumber(0);
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        CPage* page = m_drawing.GetPage(i);
        if (CGroupFigure* root = page->GetRoot()) {
            root->SetParent(nullptr);
            root->OriginX.SetDouble(0.0);
            root->OriginY.SetDouble(0.0);
            root->LocPinX.SetDouble(0.0);
            root->LocPinY.SetDouble(0.0);
            root->SetNegLocPin(0.0, 0.0);
            root->SetParentTransform(FigureTransform());
        }
        const int number = m_drawing.GetNextPageNumber();
        m_drawing.SetNextPageNumber(number + 1);
        page->SetNumber(number);
    }
    // The sheet is drawn only with handles: it is loaded when first asked for.
    m_handleBitmap.DeleteObject();
    m_bHandleBitmapPending = TRUE;
}

CBitmap& CSchematDoc::GetHandleBitmap()
{
    if (m_bHandleBitmapPending) {
        m_bHandleBitmapPending = FALSE;
        m_handleBitmap.LoadBitmap(kHandleBitmapId);
    }
    return m_handleBitmap;
}

void CSchematDoc::OnDocumentLoaded()
{
    RememberFolder(GetPathName());
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        CPage* page = m_drawing.GetPage(i);
        // A root not made yet has no parent and no members: it is left to be made when asked.
        if (CGroupFigure* root = page->FindRoot())
            root->SetParent(nullptr);
        page->PurgeIds();
    }

    CDrawingViewLink* view = GetFirstDrawingView();
    CPage* first = m_drawing.GetPage(0);
    if (!view || !first || !first->GetRoot())
        return; // nothing to show: every page is laid out when a view first shows it
    view->BindToDrawing();
    view->SetActivePage(0);
    view->SetShownFigure(first->GetRoot());

    const int figureCount = first->GetRoot()->CountFigures(0);
    CProgressDlg progress;
    progress.Create();
    progress.ShowWindow(SW_SHOW);
    progress.SetRange(0, figureCount);
    progress.SetWindowText(LoadString(IDS_OPEN_DOCUMENT) + GetTitle());
    {
        const CLoadProgressScope scope(m_drawing, progress);
        view->GoToPage(0);
        CDrawContext* context = first->GetRoot()->GetContext();
        for (int i = 1; i < m_drawing.GetPageCount(); ++i)
            m_drawing.GetPage(i)->SetRootContext(context);
        for (int i = 0; i < m_drawing.GetPageCount(); ++i)
            view->AddPageTab(GetPageName(i), i);
        view->SelectPageTab(0);
    }
    progress.DestroyWindow();
}

void CSchematDoc::RememberFolder(std::string_view path)
{
    if (path.empty())
        return;
    if (CSchematApp* app = GetSchematApp())
        app->m_strLastFolder = GetFolderOfPath(std::string(path).c_str());
}

// ---- Pages.

std::string CSchematDoc::GetPageName(int index) const
{
    const CPage* page = m_drawing.GetPage(index);
    if (!page)
        return {};
    std::string name = page->GetName();
    if (!name.empty())
        return name;
    // Computed wide: an id read from a file may be the largest int.
    return LoadString(IDS_PAGE) + "-" + std::to_string(static_cast<long long>(page->GetId()) + 1);
}

namespace {

// Recalculates and measures every figure of the page that is not a group, members in order and
// nested groups where they stand, and takes each one's display rectangle while it is at hand:
// it depends on nothing the groups' measure changes. Answers the nested groups, inner ones
// first, for their own display rectangles once they are measured.
std::vector<CGroupFigure*> MeasureMembersForBind(CGroupFigure& root)
{
    std::vector<CGroupFigure*> groups;
    std::vector<std::pair<CGroupFigure*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto& [group, next] = stack.back();
        const auto members = group->GetChildren();
        if (next >= members.size()) {
            if (group != &root)
                groups.push_back(group);
            stack.pop_back();
            continue;
        }
        CMemberPrefetch::GeometryAhead(members, next);
        CFigure* child = members[next++].get();
        if (child->GetType() == FigureType::Group) {
            stack.emplace_back(static_cast<CGroupFigure*>(child), 0); // `group` is not used again
            continue;
        }
        child->RecalcGeometry();
        child->UpdateBounds();
        child->GetDisplayRect();
    }
    return groups;
}

} // namespace

void CSchematDoc::BindPageToContext(CPage& page, CDrawContext& context)
{
    CGroupFigure* root = page.GetRoot();
    if (!root)
        return;
    if (page.IsLaidOut()) {
        root->SetContext(&context);
        return;
    }
    CPage* previousPage = context.GetPage();
    g_pEvalContext = &context;
    context.SetPage(&page);
    {
        const CKeepOldLinks keepLinks;
        // The 1-D figures find their glue targets by position among the figures near their
        // ends, not among every figure of the page; the figures' dynamic partners are listed
        // once and follow the glue as it is added, not listed again for every connector.
        // Every figure is placed first, so that a 1-D figure listed before its glue targets
        // finds them as one listed after them does.
        root->PlaceMembersForBind();
        CLinkRegistry& links = page.GetLinkRegistry();
        const CPartnerCacheScope partners(&links);
        CGluePointIndex glueIndex(*root, &links);
        const CBindGlueIndexScope indexScope(context, glueIndex);
        root->AttachToContext(&context, nullptr);
    }
    page.SetLaidOut(TRUE);
    // Each figure measures its bounds and display rectangle just after its geometry, while its
    // rows are at hand; the groups then take those as measured instead of walking every figure
    // again.
    const std::vector<CGroupFigure*> groups = MeasureMembersForBind(*root);
    root->UpdateBoundsKeepingMeasured();
    for (CGroupFigure* group : groups)
        group->CFigure::GetDisplayRect();
    root->CFigure::GetDisplayRect();
    CDRect rect = root->GetDisplayRectValue();
    rect.left += kRootDisplayMargin;
    rect.top += kRootDisplayMargin;
    rect.right -= kRootDisplayMargin;
    rect.bottom -= kRootDisplayMargin;
    root->SetDisplayRectValue(rect);
    // Guide glue looks only at the guides that end the root's members: with none there, no
    // member has anything to glue to, and the members are not walked again.
    const auto members = root->GetChildren();
    if (!members.empty() && members.back()->GetType() == FigureType::Guide) {
        for (const auto& child : members)
            child->BuildGlueFormulas();
    }
    page.UpdatePageExtent(this);
    context.SetPage(previousPage);
}

// ---- The drawing views.

void CSchematDoc::AddDrawingView(CDrawingViewLink* view)
{
    if (view &&
        std::find(m_drawingViews.begin(), m_drawingViews.end(), view) == m_drawingViews.end())
        m_drawingViews.push_back(view);
}

void CSchematDoc::RemoveDrawingView(CDrawingViewLink* view)
{
    std::erase(m_drawingViews, view);
}

void CSchematDoc::AddTableView(CTableViewLink* view)
{
    if (view && std::find(m_tableViews.begin(), m_tableViews.end(), view) == m_tableViews.end())
        m_tableViews.push_back(view);
}

void CSchematDoc::RemoveTableView(CTableViewLink* view)
{
    std::erase(m_tableViews, view);
}

CDrawingViewLink* CSchematDoc::GetFirstDrawingView() const
{
    return m_drawingViews.empty() ? nullptr : m_drawingViews.front();
}

CDrawingViewLink* CSchematDoc::GetActiveDrawingView() const
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* frame = main ? main->GetActiveFrame() : nullptr;
    auto* view = dynamic_cast<CDrawingViewLink*>(frame ? frame->GetActiveView() : nullptr);
    if (!view ||
        std::find(m_drawingViews.begin(), m_drawingViews.end(), view) == m_drawingViews.end())
        return nullptr;
    return view;
}

void CSchematDoc::DeselectInAllViews(int what)
{
    for (CDrawingViewLink* view : m_drawingViews)
        view->DeselectByLayer(what);
}

void CSchematDoc::UpdateAllViews()
{
    for (CDrawingViewLink* view : m_drawingViews)
        view->Redraw();
}

// ---- Closing windows.

BOOL CSchematDoc::CanCloseFrame(std::string_view frameClassName)
{
    // Whichever window closes, the size and position of a drag it showed are over.
    if (CSchematApp* app = GetSchematApp()) {
        if (CIndicatorStatusBar* bar = app->GetStatusBar(); bar && bar->IsWindow())
            bar->ClearPositionPanes();
    }
    constexpr std::string_view kChildFrame = "CChildFrame";
    if (frameClassName != kChildFrame)
        return TRUE;
    const auto drawingWindows = std::count_if(
        m_drawingViews.begin(), m_drawingViews.end(),
        [&](const CDrawingViewLink* view) { return view->GetFrameClassName() == kChildFrame; });
    if (drawingWindows > 1)
        return TRUE;
    return SaveModified();
}

BOOL CSchematDoc::SaveModified()
{
    // An OLE server would bring its items up to date for their containers first; no other
    // program embeds or links a drawing here, so no item waits for the news.
    if (!CDocument::SaveModified())
        return FALSE;
    // The document may close: its shape table and group windows go first.
    CloseGridAndEditFrames();
    return TRUE;
}

// ---- Commands.

namespace {

struct DocumentCommand {
    UINT id;
    void (CSchematDoc::*run)();
    void (CSchematDoc::*update)(CCmdUI&);
};

constexpr DocumentCommand kDocumentCommands[] = {
    {ID_VIEW_GRID, &CSchematDoc::OnViewGrid, &CSchematDoc::OnUpdateViewGrid},
    {ID_VIEW_GUIDES, &CSchematDoc::OnViewGuides, &CSchematDoc::OnUpdateViewGuides},
    {ID_VIEW_CONNECTION_POINTS, &CSchematDoc::OnViewConnectionPoints,
     &CSchematDoc::OnUpdateViewConnectionPoints},
    {ID_VIEW_CONNECTION_POINTS_IN_GROUPS, &CSchematDoc::OnViewConnectionPointsInGroups,
     &CSchematDoc::OnUpdateViewConnectionPointsInGroups},
    {ID_FILE_SEND, &CSchematDoc::OnSend, &CSchematDoc::OnUpdateFileSend},
    {ID_DOCUMENT_PROPERTIES, nullptr, &CSchematDoc::OnUpdateFileCommands},
    {ID_FILE_SAVE, &CSchematDoc::OnFileSave, &CSchematDoc::OnUpdateFileCommands},
    {ID_FILE_SAVE_AS, &CSchematDoc::OnFileSaveAs, &CSchematDoc::OnUpdateFileCommands},
    {ID_FILE_SAVE_AS_TEMPLATE, &CSchematDoc::OnFileSaveAsTemplate,
     &CSchematDoc::OnUpdateFileCommands},
    {ID_FILE_SAVE_WORKSPACE, nullptr, &CSchematDoc::OnUpdateFileCommands},
    {ID_WINDOW_NEW, nullptr, &CSchematDoc::OnUpdateFileCommands},
    {ID_WINDOW_NEW_DRAWING, nullptr, &CSchematDoc::OnUpdateFileCommands},
    // ---- picture export
    {ID_EXPORT_GRAPHIC_FILE, &CSchematDoc::OnExportGraphicFile, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_BMP, &CSchematDoc::OnExportBmp, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_JPEG, &CSchematDoc::OnExportJpeg, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_GIF, &CSchematDoc::OnExportGif, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_EMF, &CSchematDoc::OnExportEmf, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_EPS, &CSchematDoc::OnExportEps, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_DXF, &CSchematDoc::OnExportDxf, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_TIFF, &CSchematDoc::OnExportTiff, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_PNG, &CSchematDoc::OnExportPng, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_TGA, &CSchematDoc::OnExportTga, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_HTML, &CSchematDoc::OnExportHtml, &CSchematDoc::OnUpdateFileCommands}, // ---- HTML export
    {ID_EXPORT_POWER_POINT, &CSchematDoc::OnExportPowerPoint, &CSchematDoc::OnUpdateFileCommands},
    {ID_EXPORT_TEXT_DATA, &CSchematDoc::OnExportTextData, &CSchematDoc::OnUpdateFileCommands},
    // ---- end of picture export
};

const DocumentCommand* FindDocumentCommand(UINT id)
{
    for (const DocumentCommand& command : kDocumentCommands) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

} // namespace

BOOL CSchematDoc::OnCmdMsg(UINT id)
{
    const DocumentCommand* command = FindDocumentCommand(id);
    if (!command || !command->run)
        return FALSE;
    // ---- document commands: a command its update handler disables does not run.
    if (command->update) {
        CCmdUI ui(id);
        (this->*command->update)(ui);
        if (!ui.IsEnabled())
            return FALSE;
    }
    // ---- end of document commands
    (this->*command->run)();
    return TRUE;
}

// ---- framework routing

BOOL CSchematDoc::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (code == CN_UPDATE_COMMAND_UI && extra && OnUpdateCmdUI(*static_cast<CCmdUI*>(extra)))
        return TRUE;
    if (code == CN_COMMAND) {
        const DocumentCommand* command = FindDocumentCommand(id);
        if (command && command->run) {
            if (handlerInfo)
                handlerInfo->pTarget = this;
            else
                (this->*command->run)();
            return TRUE;
        }
    }
    return CDocument::OnCmdMsg(id, code, extra, handlerInfo);
}

// ---- end of framework routing

BOOL CSchematDoc::OnUpdateCmdUI(CCmdUI& ui)
{
    const DocumentCommand* command = FindDocumentCommand(ui.m_nID);
    if (!command || !command->update)
        return FALSE;
    (this->*command->update)(ui);
    return TRUE;
}

void CSchematDoc::OnViewGrid()
{
    m_bShowGrid = !m_bShowGrid;
    UpdateAllViews();
}

void CSchematDoc::OnUpdateViewGrid(CCmdUI& ui)
{
    ui.SetCheck(m_bShowGrid ? 1 : 0);
}

void CSchematDoc::OnViewGuides()
{
    m_drawing.SetShowGuides(!m_drawing.GetShowGuides());
    DeselectInAllViews(-2);
    RefreshAllViews();
}

void CSchematDoc::OnUpdateViewGuides(CCmdUI& ui)
{
    ui.SetCheck(m_drawing.GetShowGuides() ? 1 : 0);
    ui.Enable(!m_bInPlaceActive);
}

void CSchematDoc::OnViewConnectionPoints()
{
    m_drawing.SetShowConnectionPoints(!m_drawing.GetShowConnectionPoints());
    DeselectInAllViews(-3);
    for (CDrawingViewLink* view : m_drawingViews) {
        if (view->GetTool() == kConnectionPointTool)
            view->SetTool(0);
    }
    UpdateAllViews();
}

void CSchematDoc::OnUpdateViewConnectionPoints(CCmdUI& ui)
{
    ui.SetCheck(m_drawing.GetShowConnectionPoints() ? 1 : 0);
}

void CSchematDoc::OnViewConnectionPointsInGroups()
{
    m_drawing.SetConnectionPointsInGroups(!m_drawing.GetConnectionPointsInGroups());
    DeselectInAllViews(-3);
    UpdateAllViews();
}

void CSchematDoc::OnUpdateViewConnectionPointsInGroups(CCmdUI& ui)
{
    ui.SetCheck(m_drawing.GetConnectionPointsInGroups() ? 1 : 0);
    ui.Enable(m_drawing.GetShowConnectionPoints());
}

void CSchematDoc::OnUpdateFileCommands(CCmdUI& ui)
{
    ui.Enable(!m_bOpenedAsItem);
}

void CSchematDoc::OnUpdateFileSend(CCmdUI& ui)
{
    ui.Enable(TRUE);
}
