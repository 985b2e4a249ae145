/*
 * Registers the document templates and implements the MDI child windows in which drawings, groups
 * and library objects are shown. A template creates a frame; PreCreateWindow and Create choose its
 * state and place, partly from the pending placement in the shared open-documents record, and
 * OnCreateClient then makes the view, the rulers and the scroll-bar bars. Views reach those bars
 * through virtual getters, which answer null until the bar's window exists. Titles are gathered by
 * GetTitleParts and put together by BuildTitle, which the drawing and group windows share.
 */
#include "app/child_frm.h"

#include "app/frame_list.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/string_table.h"
#include "table/grid_frame.h"
#include "table/grid_view.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr UINT kDrawingTemplate = 111;
constexpr UINT kLibraryObjectTemplate = 221;
constexpr UINT kEditGroupTemplate = 237;
constexpr UINT kTableTemplate = 240;
constexpr UINT IDS_PAGE = 33192;
constexpr UINT IDS_EDIT_GROUP = 33211;
constexpr UINT IDS_OBJECT = 33212;

/// The window styles of every document window.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
constexpr DWORD kSideBarStyle = WS_CHILD | WS_VISIBLE | CBRS_HIDE_INPLACE;

/// Whether a window made now opens maximised: always, except while a workspace restores a
/// window whose placement says it was not.
bool OpensMaximized()
{
    const COpenDocuments& lists = GetOpenDocuments();
    // Outside workspace loading the flags are not looked at. While loading, flags of 2 open the
    // window maximised, whereas 0 or 4 do not, since only the two low bits count.
    return lists.m_nWorkspaceLoading == 0 || (lists.m_nPendingPlacementFlags & 3U) != 0;
}

/// The index of the page in the drawing; -1 when it is not one of its pages.
int IndexOfPage(const CDrawing& drawing, const CPage* page)
{
    // Pages are compared by address, so a page of another document gives -1 even when its name is
    // the same.
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        if (drawing.GetPage(i) == page)
            return i;
    }
    return -1;
}

} // namespace

void AddDocumentTemplates(CWinApp& app)
{
    // These three templates share the document and view classes and differ in their id and frame
    // class, so the frame decides how the window behaves.
    const auto add = [&app](UINT id, CFrameFactory makeFrame) {
        app.AddDocTemplate(std::make_unique<CMultiDocTemplate>(
            id, MakeFactory<CSchematDoc, CDocument>(), std::move(makeFrame),
            MakeFactory<CSchematView, CView>()));
    };
    add(kDrawingTemplate, MakeFactory<CChildFrame, CMDIChildWnd>());
    add(kLibraryObjectTemplate, MakeFactory<CObjFrame, CMDIChildWnd>());
    add(kEditGroupTemplate, MakeFactory<CEditFrame, CMDIChildWnd>());
    // The "Object Properties" window: one figure's shape table.
    app.AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kTableTemplate, MakeFactory<CSchematDoc, CDocument>(),
        MakeFactory<CGridFrame, CMDIChildWnd>(), MakeFactory<CGridView, CView>()));
}

// ---- CRulerHolder.

BOOL CRulerHolder::Create(CFrameWnd* frame, DWORD style, BOOL guidesAllowed)
{
    if (!CreateBar(frame, style, 0))
        return FALSE;
    SetBorders(0, 0, 0, 0);
    // The side of the bar picks the ruler's direction: a bar without the top alignment gets a
    // ruler without kAlignTop, the one for the left side.
    const DWORD rulerStyle = (style & CBRS_ALIGN_TOP) != 0 ? CRulerBar::kAlignTop : 0;
    RECT client;
    GetClientRect(&client);
    return m_Ruler.Create(frame, rulerStyle, guidesAllowed, client, this);
}

// The base class works out the length along the frame's side; just the other dimension is
// replaced, so the bar is exactly as thick as the ruler it holds.
CSize CRulerHolder::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    if (horz)
        size.cy = CRulerBar::kThickness;
    else
        size.cx = CRulerBar::kThickness;
    return size;
}

void CRulerHolder::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    // The bar's window is made before the ruler's, so a size message can arrive while there is no
    // ruler to move yet.
    if (!m_Ruler.IsWindow())
        return;
    m_Ruler.MoveWindow(0, 0, cx, cy);
    // A ruler shows the view's coordinates: a new size or place repaints it.
    m_Ruler.Invalidate(FALSE);
}

void CRulerHolder::OnPaint()
{
    // Constructing the paint DC marks the area as painted; without it Windows would keep sending
    // paint messages. There is nothing to draw, as the ruler covers the bar.
    const CPaintDC paint(this);
}

// ---- CChildFrame.

CChildFrame::CChildFrame()
{
    AddCommand(kRulersCommand, [this] { OnViewRulers(); });
    AddUpdate(kRulersCommand, [this](CCmdUI& ui) { OnUpdateViewRulers(ui); });
    // The frame list is given this object's address, so the destructor has to take it out again
    // before the object is gone. The derived frames get both steps through this base class.
    JoinFrameList(this);
}

CChildFrame::~CChildFrame()
{
    LeaveFrameList(this);
}

std::string CChildFrame::CutDocumentTitle(std::string_view title)
{
    // "Plan.v2.sgt" becomes "Plan"; without a dot, find gives npos and substr keeps the whole
    // title. The length is tested after this cut: a name of 23 characters stays whole, one of 24
    // becomes 20 characters plus "...", again 23.
    const std::size_t dot = title.find('.');
    std::string name(title.substr(0, dot));
    if (name.size() > kMaxTitleName)
        name = name.substr(0, kCutTitleName) + "...";
    return name;
}

// Joins the parts in a fixed order: document, page, group, window number. With document title
// "Plan.sgt", an unnamed page at index 0 and window number 2, the result is "Plan - ", the loaded
// page word, "-1" and ":2". Group id 0 counts as a group; a negative id leaves that part out.
std::string CChildFrame::BuildTitle(const FrameTitleParts& parts)
{
    std::string title = CutDocumentTitle(parts.documentTitle);
    if (parts.pageName.empty())
        title += " - " + LoadString(IDS_PAGE) + "-" + std::to_string(parts.pageIndex + 1);
    else
        title += " - " + parts.pageName;
    if (parts.groupId >= 0) {
        title += " - " + LoadString(IDS_EDIT_GROUP) + " ( ";
        title += LoadString(IDS_OBJECT) + "." + std::to_string(parts.groupId) + ") ";
    }
    std::string number;
    if (parts.windowNumber > 0)
        number = ":" + std::to_string(parts.windowNumber);
    // The page name is not limited: the title is cut to its buffer, the number kept.
    const std::size_t room = kTitleBuffer - 1 - number.size();
    // For ":2" the room is 516 - 1 - 2 = 513, so title and number together reach at most 515
    // characters.
    if (title.size() > room)
        title.resize(room);
    return title + number;
}

CSchematView* CChildFrame::GetDrawingView() const
{
    // Null when there is no active view or it is of another class, so callers must test the
    // result.
    return dynamic_cast<CSchematView*>(GetActiveView());
}

CScrollBar* CChildFrame::GetHorzScrollBar()
{
    // The bar is a member and exists from construction on, but its scroll bar is of use only once
    // OnCreateClient has made the window.
    return m_wndPageTabBar.IsWindow() ? &m_wndPageTabBar.GetScrollBar() : nullptr;
}

CScrollBar* CChildFrame::GetVertScrollBar()
{
    return m_wndRightBar.IsWindow() ? &m_wndRightBar.GetScrollBar() : nullptr;
}

CLayerBar* CChildFrame::GetPageTabBar()
{
    return m_wndPageTabBar.IsWindow() ? &m_wndPageTabBar : nullptr;
}

CWnd* CChildFrame::GetHorzRuler() const
{
    const CRulerBar& ruler = m_wndTopRuler.GetRuler();
    // The inherited signature is const yet hands out a changeable window, hence the cast.
    return ruler.IsWindow() ? const_cast<CRulerBar*>(&ruler) : nullptr;
}

CWnd* CChildFrame::GetVertRuler() const
{
    const CRulerBar& ruler = m_wndLeftRuler.GetRuler();
    return ruler.IsWindow() ? const_cast<CRulerBar*>(&ruler) : nullptr;
}

CScrollBar* CChildFrame::GetScrollBarCtrl(int bar) const
{
    // The cast lets this const method call the virtual getters, so the answer comes from the bars
    // of the actual frame class.
    auto* self = const_cast<CChildFrame*>(this);
    if (bar == SB_HORZ)
        return self->GetHorzScrollBar();
    if (bar == SB_VERT)
        return self->GetVertScrollBar();
    return nullptr;
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // Replaces the style passed in instead of adding to it; other bits set by the caller are
    // dropped.
    cs.style = kChildStyle;
    if (OpensMaximized())
        cs.style |= WS_MAXIMIZE;
    return TRUE;
}

BOOL CChildFrame::Create(DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                         CCreateContext* context)
{
    const COpenDocuments& lists = GetOpenDocuments();
    const bool atSavedPlace =
        lists.m_nWorkspaceLoading == 1 && (lists.m_nPendingPlacementFlags & 3U) == 0;
    // The saved rectangle needs both a loading state of 1 and clear low flag bits. With those bits
    // clear during loading, PreCreateWindow leaves out WS_MAXIMIZE too, so the size given here is
    // not overridden by a maximised start.
    const RECT place = atSavedPlace ? lists.m_PendingNormalRect : rect;
    if (!CMDIChildWnd::Create(style, place, parent, context))
        return FALSE;
    // The placement can be set only after the window exists; it makes the saved rectangle the
    // normal position, to which Windows returns the window after maximising or minimising.
    if (atSavedPlace) {
        WINDOWPLACEMENT placement;
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = place;
        SetWindowPlacement(&placement);
    }
    return TRUE;
}

BOOL CChildFrame::CreateRulers(BOOL guidesAllowed)
{
    if (!m_wndTopRuler.Create(this, kSideBarStyle | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                              guidesAllowed))
        return FALSE;
    return m_wndLeftRuler.Create(this, kSideBarStyle | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT,
                                 guidesAllowed);
}

BOOL CChildFrame::OnCreateClient(CCreateContext* context)
{
    // The base class makes the view first. A step that fails returns at once, and RecalcLayout
    // runs a single time at the end, when the whole set of bars is there to be arranged.
    if (!CMDIChildWnd::OnCreateClient(context))
        return FALSE;
    if (!CreateRulers(TRUE))
        return FALSE;
    if (!m_wndPageTabBar.Create(this, kSideBarStyle | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                                kPageTabBarId))
        return FALSE;
    // Adds tooltips to the present style; the mask keeps bits outside the CBRS range from being
    // passed on.
    m_wndPageTabBar.SetBarStyle((m_wndPageTabBar.GetBarStyle() | CBRS_TOOLTIPS) & CBRS_ALL);
    m_wndPageTabBar.SetCommandId(CLayerBar::kSetActivePageCommand);
    // Gives the bar a first tab for page index 0; like the titles, its label counts from 1.
    m_wndPageTabBar.AddTab(LoadString(IDS_PAGE) + "-1", 0);
    if (!m_wndRightBar.Create(this, kSideBarStyle | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
                              kRightBarId))
        return FALSE;
    RecalcLayout();
    return TRUE;
}

BOOL CChildFrame::GetTitleParts(FrameTitleParts& parts)
{
    auto* document = dynamic_cast<CSchematDoc*>(GetActiveDocument());
    if (!document)
        return FALSE;
    parts.documentTitle = document->GetTitle();
    parts.windowNumber = m_nWindow;
    parts.pageIndex = 0;
    const CSchematView* view = GetDrawingView();
    // Without a drawing view the parts still count as valid: page index 0 and no name, which
    // BuildTitle shows as page 1.
    if (!view)
        return TRUE;
    const CPage* page = view->GetContext() ? view->GetContext()->GetPage() : nullptr;
    const int index = IndexOfPage(document->GetDrawing(), page);
    // The page in the view's drawing context comes first. If there is none, or it is not in this
    // drawing, the view's own index is used instead of -1.
    parts.pageIndex = index >= 0 ? index : view->GetPageIndex();
    // An index without a page leaves the name empty, so the title falls back to the page number.
    if (const CPage* shown = document->GetDrawing().GetPage(parts.pageIndex))
        parts.pageName = shown->GetName();
    return TRUE;
}

void CChildFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (CMDIFrameWnd* main = GetMDIFrame())
        main->OnUpdateFrameTitle(addToTitle);
    // The main window has been updated by now in either case; these tests stop just the child's
    // own title, for instance while a template is being opened.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0 || GetOpenDocuments().m_nOpeningTemplate == 1 ||
        !addToTitle)
        return;
    FrameTitleParts parts;
    if (!GetTitleParts(parts))
        return;
    SetWindowTextIfChanged(BuildTitle(parts));
    // The main window's title (a maximised window's shows in it) and its Window menu follow
    // the new text.
    if (CMDIFrameWnd* main = GetMDIFrame())
        main->OnUpdateFrameTitle(TRUE);
}

void CChildFrame::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt)
{
    CMDIChildWnd::OnUpdateFrameMenu(activate, activateWnd, menuAlt);
    if (auto* document = dynamic_cast<CSchematDoc*>(GetActiveDocument()))
        document->UpdateUndoMenu();
}

void CChildFrame::SetPlainTitle()
{
    if (CDocument* document = GetActiveDocument()) {
        const std::string& title = document->GetTitle();
        // The length limit is the one of CutDocumentTitle, but the text from the first '.' on is
        // kept: "Plan.sgt" stays "Plan.sgt".
        SetWindowText(title.size() > kMaxTitleName ? title.substr(0, kCutTitleName) + "..."
                                                   : title);
    }
}

CWnd* CChildFrame::GetMessageBar()
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    // The comparison with this prevents endless recursion when the frame is itself the main
    // window.
    return main && main != this ? main->GetMessageBar() : nullptr;
}

LRESULT CChildFrame::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (main && main != this)
        return main->OnSetMessageString(wParam, lParam);
    return CMDIChildWnd::OnSetMessageString(wParam, lParam);
}

void CChildFrame::OnViewRulers()
{
    // The flag flips before the calls because it is also the show argument for both bars, which
    // keeps the two rulers and the menu check in step.
    m_bRulersShown = m_bRulersShown != 0 ? 0 : 1;
    ShowControlBar(&m_wndTopRuler, m_bRulersShown, TRUE);
    ShowControlBar(&m_wndLeftRuler, m_bRulersShown, TRUE);
}

void CChildFrame::OnUpdateViewRulers(CCmdUI& ui)
{
    ui.SetCheck(m_bRulersShown != 0 ? 1 : 0);
}

// ---- CEditFrame.

CEditFrame::CEditFrame() = default;

CEditFrame::~CEditFrame() = default;

CScrollBar* CEditFrame::GetHorzScrollBar()
{
    // Uses this class's own bar: the page-tab bar inherited from CChildFrame never gets a window
    // here.
    return m_wndEditBottomBar.IsWindow() ? &m_wndEditBottomBar.GetScrollBar() : nullptr;
}

CScrollBar* CEditFrame::GetVertScrollBar()
{
    return m_wndEditRightBar.IsWindow() ? &m_wndEditRightBar.GetScrollBar() : nullptr;
}

CScrollBar* CEditFrame::GetScrollBarCtrl(int bar) const
{
    auto* self = const_cast<CEditFrame*>(this);
    if (bar == SB_HORZ)
        return self->GetHorzScrollBar();
    if (bar == SB_VERT)
        return self->GetVertScrollBar();
    return nullptr;
}

BOOL CEditFrame::OnCreateClient(CCreateContext* context)
{
    // Calls CMDIChildWnd directly, passing over CChildFrame's version, which would also make the
    // page tabs and a second right bar.
    if (!CMDIChildWnd::OnCreateClient(context))
        return FALSE;
    if (!CreateRulers(FALSE))
        return FALSE;
    if (!m_wndEditRightBar.Create(this, kSideBarStyle | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
                                  kRightBarId))
        return FALSE;
    if (!m_wndEditBottomBar.Create(this, kSideBarStyle | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                                   kBottomBarId))
        return FALSE;
    RecalcLayout();
    return TRUE;
}

void CEditFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!addToTitle)
        return;
    FrameTitleParts parts;
    if (!GetTitleParts(parts))
        return;
    const CSchematView* view = GetDrawingView();
    CGroupFigure* group = view ? view->GetShownFigure() : nullptr;
    // A group window without a shown group keeps its present title. Unlike the drawing window,
    // this one does not pass the update on to the main window.
    if (!group)
        return;
    parts.groupId = group->GetId();
    SetWindowTextIfChanged(BuildTitle(parts));
}

void CEditFrame::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt)
{
    CMDIChildWnd::OnUpdateFrameMenu(activate, activateWnd, menuAlt);
    if (auto* document = dynamic_cast<CSchematDoc*>(GetActiveDocument()))
        document->UpdateUndoMenu();
}

// ---- CObjFrame.

CObjFrame::CObjFrame() = default;

CObjFrame::~CObjFrame() = default;

CScrollBar* CObjFrame::GetHorzScrollBar()
{
    return m_wndObjBottomBar.IsWindow() ? &m_wndObjBottomBar.GetScrollBar() : nullptr;
}

CScrollBar* CObjFrame::GetScrollBarCtrl(int bar) const
{
    auto* self = const_cast<CObjFrame*>(this);
    if (bar == SB_HORZ)
        return self->GetHorzScrollBar();
    // The vertical getter is the inherited one; it works because OnCreateClient below makes the
    // inherited right bar.
    if (bar == SB_VERT)
        return self->GetVertScrollBar();
    return nullptr;
}

BOOL CObjFrame::OnCreateClient(CCreateContext* context)
{
    if (!CMDIChildWnd::OnCreateClient(context))
        return FALSE;
    if (!CreateRulers(FALSE))
        return FALSE;
    // The bottom bar takes the id that the page-tab bar has in a drawing window; the two do not
    // clash, as this frame makes no page tabs.
    if (!m_wndObjBottomBar.Create(this, kSideBarStyle | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                                  kPageTabBarId))
        return FALSE;
    if (!m_wndRightBar.Create(this, kSideBarStyle | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
                              kRightBarId))
        return FALSE;
    RecalcLayout();
    return TRUE;
}
