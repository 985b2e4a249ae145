/*
 * Implements the frame window on top of Qt. LoadFrame reads the menu and accelerators, creates the
 * window with its view, and puts a top-level frame as the central widget into a QMainWindow shell
 * that supplies the menu bar and dock areas. RecalcLayout is the one layout pass: control bars cut
 * strips off the client area and LayOut shares the rest between view and scroll bars. Commands try
 * the view, the frame and the application in turn. OnClose asks the document before anything is
 * destroyed, and OnDestroy then detaches the view from it.
 */
#include "platform/framework/frame_wnd.h"

#include "platform/controls/dock_features.h" // ---- the thickness the bar asks

#include "platform/controls/scroll_bar.h"
#include "platform/framework/accel.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/control_bar.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/status_bar.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd_host.h"
#include "platform/framework/program_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace {

/// The top-level window that shows a frame with its menu bar: the frame's widget is its
/// central widget, so the frame's client area is what the menu bar leaves.
class CFrameShell : public QMainWindow {
public:
    explicit CFrameShell(CFrameWnd* frame) : m_pFrame(frame) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps Qt from closing the window on its own; WM_CLOSE lets the frame
        // ask about unsaved changes and refuse.
        event->ignore();
        m_pFrame->SendMessage(WM_CLOSE);
    }

private:
    // Not owned. The frame's destructor deletes the shell, so the pointer holds for the shell's
    // whole life.
    CFrameWnd* m_pFrame;
};

QString MenuText(const std::string& text)
{
    return ProgramText(text);
}

/// Fills the toolkit's menu from a menu's items as they are now; commands go to the frame.
void FillMenu(QMenu* target, CMenu& menu, CFrameWnd* frame)
{
    // Clearing deletes the actions the menu owns together with their connections, so a refill does
    // not send a command twice. A QAction pointer taken from this menu is invalid afterwards.
    target->clear();
    for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
        const CMenu::Item& item = menu.GetItems()[static_cast<std::size_t>(position)];
        if ((item.flags & MF_SEPARATOR) != 0) {
            target->addSeparator();
            continue;
        }
        if ((item.flags & MF_POPUP) != 0) {
            CMenu* sub = menu.GetSubMenu(position);
            QMenu* popup = target->addMenu(MenuText(item.text));
            if (sub)
                FillMenu(popup, *sub, frame);
            continue;
        }
        QAction* action = target->addAction(MenuText(item.text));
        // GetShownMenuItem finds the action again by this number.
        action->setData(static_cast<uint>(item.id));
        action->setEnabled((item.flags & MF_GRAYED) == 0);
        // Must come before setChecked, which has no effect on an action that is not checkable. An
        // unchecked item is left uncheckable, so Qt does not toggle a mark of its own when it is
        // chosen.
        action->setCheckable((item.flags & MF_CHECKED) != 0);
        action->setChecked((item.flags & MF_CHECKED) != 0);
        // The handlers keep a copy of the number, since `item` refers into the menu's list and
        // that may have changed by the time of the click.
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered,
                         [frame, id] { frame->SendMessage(WM_COMMAND, id, 0); });
        // The item under the pointer shows its prompt in the message pane.
        QObject::connect(action, &QAction::hovered, [frame, id] { frame->SetMessageText(id); });
    }
}

CFrameShell* ShellFrame(const CFrameWnd* frame)
{
    // Null for a frame whose outer widget is not a CFrameShell, such as one made by CreateFrame
    // alone; callers have to test for it.
    return dynamic_cast<CFrameShell*>(ShellOf(frame));
}

} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The frame holds its bars by plain pointer and does not delete them, so each one is told to
    // let go before the list is emptied.
    for (CControlBar* bar : m_ControlBars)
        bar->DetachFromFrame();
    m_ControlBars.clear();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    m_pOwnedView.reset();
    if (CFrameShell* shell = ShellFrame(this); shell && GetHost()) {
        // The frame's widget goes with the frame; the shell after it.
        GetHost()->setParent(nullptr);
        // Deleting a QMainWindow deletes its child widgets too, which is why the host had to be
        // taken out of it first.
        delete shell;
    }
}

// ---- Making the frame.

BOOL CFrameWnd::CreateFrame(const RECT& rect, CWnd* parent, bool scrollBars)
{
    const DWORD style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    if (!CreateEx(style, rect, parent, 0))
        return FALSE;
    if (scrollBars) {
        // Both scroll bars are made together or not at all, and LayOut relies on that when it
        // tests only the horizontal one. They start with empty rectangles and get their places
        // from the RecalcLayout below.
        m_pHorzBar = std::make_unique<CScrollBar>();
        m_pVertBar = std::make_unique<CScrollBar>();
        m_pHorzBar->Create(SB_HORZ, RECT{}, this, 0);
        m_pVertBar->Create(SB_VERT, RECT{}, this, 0);
        m_pHorzBar->ShowWindow(SW_SHOW);
        m_pVertBar->ShowWindow(SW_SHOW);
    }
    RecalcLayout();
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& /*cs*/)
{
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    AfxExtractSubString(m_strTitle, LoadString(resourceId), 0);
    CREATESTRUCT cs;
    cs.style = style;
    cs.x = 0;
    cs.y = 0;
    cs.cx = 800;
    cs.cy = 600;
    cs.hwndParent = parent;
    // An override may change the style, size or parent, or refuse the frame altogether. The code
    // below therefore reads `cs` and not the arguments.
    if (!PreCreateWindow(cs))
        return FALSE;
    // One unusable side resets both: 1024 by 0 becomes 800 by 600.
    if (cs.cx <= 0 || cs.cy <= 0) {
        cs.cx = 800;
        cs.cy = 600;
    }
    // A top-level frame shows in a window of its own with the menu bar above its client area.
    const bool topLevel = (cs.style & WS_CHILD) == 0;
    auto menu = std::make_unique<CMenu>();
    if (menu->LoadMenu(resourceId))
        m_pDefaultMenu = std::move(menu);
    LoadAccelTable(resourceId);
    // Hands the context to OnCreate, which runs inside CreateEx. It belongs to the caller, so the
    // pointer is dropped as soon as CreateEx returns.
    m_pCreateContext = context;
    // WS_VISIBLE is held back so that the frame does not appear before its shell, menu and layout
    // are in place; ShowWindow follows below when the style asked for it.
    const BOOL made = CreateEx(cs.style & ~WS_VISIBLE, RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy},
                               cs.hwndParent, 0);
    m_pCreateContext = nullptr;
    if (!made)
        return FALSE;
    if (topLevel) {
        // Can only be made after CreateEx, because the host widget does not exist before.
        // setCentralWidget makes the host a child of the shell.
        auto* shell = new CFrameShell(this);
        shell->setCentralWidget(GetHost());
        shell->resize(cs.cx, cs.cy);
        // Only noted here; ActivateFrame is what maximises the shell.
        if ((cs.style & WS_MAXIMIZE) != 0)
            m_nShowState = SW_SHOWMAXIMIZED;
        if (m_pDefaultMenu)
            SetMenu(m_pDefaultMenu.get());
    }
    RecalcLayout();
    if ((cs.style & WS_VISIBLE) != 0)
        ShowWindow(SW_SHOW);
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate()
{
    // -1 makes the creation fail. Without a context, as in CreateFrame, no view is made and the
    // frame starts empty.
    if (m_pCreateContext && !OnCreateClient(m_pCreateContext))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* context)
{
    if (!context || !context->m_pNewDocTemplate)
        return TRUE;
    std::unique_ptr<CView> view = context->m_pNewDocTemplate->MakeView();
    if (!view)
        return TRUE;
    CView* made = view.get();
    // The frame owns the view before its window is created, so m_pView is already set while
    // CreateView runs.
    SetOwnedView(std::move(view));
    if (!made->CreateView(this, AFX_IDW_PANE_FIRST, context)) {
        // The plain pointer is cleared first; otherwise m_pView would still point at the view that
        // reset() deletes.
        SetView(nullptr);
        m_pOwnedView.reset();
        return FALSE;
    }
    return TRUE;
}

void CFrameWnd::InitialUpdateFrame(CDocument* /*document*/, BOOL makeVisible)
{
    if (m_pView) {
        // Runs before the frame is shown, so the view is set up by the time it is first displayed.
        m_pView->OnInitialUpdate();
        SetActiveView(m_pView, FALSE);
    }
    OnUpdateFrameTitle(TRUE);
    if (makeVisible)
        ActivateFrame(-1);
    if (makeVisible && m_pView)
        m_pView->SetFocus();
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // A visible frame gets SW_SHOW, which the test below does not record, so a maximised frame
    // stays maximised. A hidden one gets SW_SHOWNORMAL, which replaces whatever state was noted
    // before.
    if (cmdShow == -1)
        cmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(cmdShow);
    if (cmdShow == SW_SHOWMAXIMIZED || cmdShow == SW_SHOWMINIMIZED || cmdShow == SW_SHOWNORMAL)
        m_nShowState = cmdShow;
    if (CFrameShell* shell = ShellFrame(this)) {
        if (m_nShowState == SW_SHOWMAXIMIZED)
            shell->showMaximized();
        else if (m_nShowState == SW_SHOWMINIMIZED)
            shell->showMinimized();
        else
            shell->showNormal();
    }
    BringWindowToTop();
}

// ---- The view.

void CFrameWnd::SetView(CView* view)
{
    m_pView = view;
    RecalcLayout();
}

void CFrameWnd::SetOwnedView(std::unique_ptr<CView> view)
{
    // Deletes the view owned until now, so m_pView is set again at once. Unlike SetView this does
    // no layout.
    m_pOwnedView = std::move(view);
    m_pView = m_pOwnedView.get();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pView;
    m_pView = view;
    // m_pView has already changed, so a view that asks the frame during these calls sees the new
    // one. The old view is told first; setting the same view again tells nobody.
    if (notify && old != view) {
        if (old)
            old->OnActivateView(FALSE, view, old);
        if (view)
            view->OnActivateView(TRUE, view, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveFrame() ? GetActiveFrame()->GetActiveView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

CScrollBar* CFrameWnd::GetScrollBarCtrl(int bar) const
{
    if (bar == SB_HORZ)
        return m_pHorzBar.get();
    if (bar == SB_VERT)
        return m_pVertBar.get();
    return nullptr;
}

// ---- Commands.

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The active view first (and through it its document), then the frame, then the
    // application.
    if (m_pView && m_pView->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return FALSE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
        // Only a frame without WS_CHILD looks keys up in its own table. A key that matches goes no
        // further; the others take the base class's way.
        if ((GetStyle() & WS_CHILD) == 0 &&
            TranslateAccelerator(this, GetDefaultAccelerator(), message))
            return TRUE;
    }
    return CWnd::PreTranslateMessage(message);
}

const CAcceleratorTable* CFrameWnd::GetDefaultAccelerator() const
{
    return m_pAccelTable;
}

BOOL CFrameWnd::LoadAccelTable(UINT resourceId)
{
    m_pAccelTable = LoadAccelerators(resourceId);
    return m_pAccelTable ? TRUE : FALSE;
}

void CFrameWnd::SetAccelTable(const CAcceleratorTable* table)
{
    m_pAccelTable = table;
}

void CFrameWnd::UpdateCommandState(CCmdUI& ui)
{
    ui.DoUpdate(this, m_bAutoMenuEnable);
}

void CFrameWnd::UpdateMenuState(CMenu& menu)
{
    // Comes before the count is read, because bringing in the recent files may change the number
    // of items. The recursion below repeats it for each submenu.
    if (CWinApp* app = AfxGetApp())
        app->UpdateRecentFileMenu(menu);
    const int count = menu.GetMenuItemCount();
    for (int position = 0; position < count; ++position) {
        const CMenu::Item& item = menu.GetItems()[static_cast<std::size_t>(position)];
        if ((item.flags & MF_SEPARATOR) != 0)
            continue;
        if ((item.flags & MF_POPUP) != 0) {
            if (CMenu* sub = menu.GetSubMenu(position))
                UpdateMenuState(*sub);
            continue;
        }
        // Carries the menu and the position along with the command number, so that a handler can
        // change exactly this item.
        CCmdUI ui(item.id);
        ui.m_pMenu = &menu;
        ui.m_nIndex = static_cast<UINT>(position);
        ui.m_nIndexMax = static_cast<UINT>(count);
        UpdateCommandState(ui);
    }
}

// ---- Menus.

void CFrameWnd::SetMenu(CMenu* menu)
{
    // The frame keeps only the pointer, so the menu must live as long as it is shown. Null empties
    // the menu bar.
    m_pMenuShown = menu;
    RebuildMenuBar();
}

void CFrameWnd::DrawMenuBar()
{
    RebuildMenuBar();
}

void CFrameWnd::RebuildMenuBar()
{
    CFrameShell* shell = ShellFrame(this);
    if (!shell)
        return;
    QMenuBar* bar = shell->menuBar();
    bar->clear();
    if (!m_pMenuShown)
        return;
    for (int position = 0; position < m_pMenuShown->GetMenuItemCount(); ++position) {
        const CMenu::Item& item = m_pMenuShown->GetItems()[static_cast<std::size_t>(position)];
        // Only pop-ups get a place on the bar; a plain command at the top level is left out.
        if ((item.flags & MF_POPUP) == 0)
            continue;
        QMenu* popup = bar->addMenu(MenuText(item.text));
        QObject::connect(popup, &QMenu::aboutToHide,
                         [this] { SetMessageText(AFX_IDS_IDLEMESSAGE); });
        // A pop-up's items are brought up to date as it opens.
        QObject::connect(popup, &QMenu::aboutToShow, [this, popup, position] {
            if (!m_pMenuShown)
                return;
            if (CMenu* sub = m_pMenuShown->GetSubMenu(position)) {
                UpdateMenuState(*sub);
                FillMenu(popup, *sub, this);
            }
        });
        // Filled once right away, so the pop-up has its items before it is first opened.
        if (CMenu* sub = m_pMenuShown->GetSubMenu(position))
            FillMenu(popup, *sub, this);
    }
}

BOOL CFrameWnd::GetShownMenuItem(UINT id, CShownMenuItem& shown)
{
    CFrameShell* shell = ShellFrame(this);
    if (!shell)
        return FALSE;
    for (QAction* top : shell->menuBar()->actions()) {
        QMenu* popup = top->menu();
        if (!popup)
            continue;
        // Sends the signal a real opening would send, so the items are updated and refilled
        // without the menu appearing on the screen.
        Q_EMIT popup->aboutToShow();
        std::vector<QMenu*> pending{popup};
        while (!pending.empty()) {
            QMenu* menu = pending.back();
            pending.pop_back();
            for (QAction* action : menu->actions()) {
                if (action->menu()) {
                    pending.push_back(action->menu());
                    continue;
                }
                if (action->isSeparator() || action->data().toUInt() != id)
                    continue;
                shown.text = FromProgramText(action->text());
                shown.enabled = action->isEnabled() ? TRUE : FALSE;
                shown.checked = action->isChecked() ? TRUE : FALSE;
                // The title of the pop-up on the bar, even when the item was found in a submenu
                // further down.
                shown.popupText = FromProgramText(top->text());
                // Valid only until this pop-up is filled again, which the next opening or lookup
                // does.
                shown.action = action;
                return TRUE;
            }
        }
    }
    return FALSE;
}

std::vector<std::string> CFrameWnd::GetMenuBarTexts() const
{
    std::vector<std::string> texts;
    if (CFrameShell* shell = ShellFrame(this)) {
        for (QAction* top : shell->menuBar()->actions())
            texts.push_back(FromProgramText(top->text()));
    }
    return texts;
}

BOOL CFrameWnd::TriggerShownMenuItem(UINT id)
{
    CShownMenuItem shown;
    if (!GetShownMenuItem(id, shown) || !shown.enabled)
        return FALSE;
    // Takes the same way as a click: the action's handler sends WM_COMMAND to the frame.
    static_cast<QAction*>(shown.action)->trigger();
    return TRUE;
}

// ---- Control bars.

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // A bar listed twice would be given two strips in RecalcLayout.
    if (bar && std::find(m_ControlBars.begin(), m_ControlBars.end(), bar) == m_ControlBars.end())
        m_ControlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    std::erase(m_ControlBars, bar);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* bar : m_ControlBars) {
        if (bar->GetDlgCtrlID() == id)
            return bar;
    }
    return nullptr;
}

void CFrameWnd::RecalcLayout(BOOL /*notify*/)
{
    // Moving bars and the view can bring OnSize back here in the middle of the pass; such nested
    // calls are dropped.
    if (m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = TRUE;
    // Cleared at the start, so a DelayRecalcLayout made during the pass is kept for the next idle
    // update.
    m_bLayoutPending = FALSE;
    for (CControlBar* bar : m_ControlBars) {
        // Pending show and hide requests are settled first, since visibility decides below which
        // bars get a strip.
        bar->ApplyDelayedShow();
        // ---- docked bars: the dock area shows and hides with its bar.
        if (bar->IsDocked() && bar->GetHost()) {
            if (auto* dock = qobject_cast<QDockWidget*>(bar->GetHost()->parentWidget()))
                dock->setVisible(bar->IsWindowVisible() != 0);
            if (bar->IsWindowVisible())
                ApplyDockThickness(bar); // ---- the thickness the bar asks
        }
    }
    RECT client;
    GetClientRect(&client);
    CRect rest(client);
    // Each visible bar takes a strip of what is left, in creation order.
    for (CControlBar* bar : m_ControlBars) {
        if (!bar->IsWindow() || !bar->IsWindowVisible() || bar->IsDocked())
            continue;
        const DWORD style = bar->GetBarStyle();
        if ((style & CBRS_ORIENT_HORZ) != 0) {
            const CSize size = bar->CalcFixedLayout(TRUE, TRUE);
            // The size a bar asks for is cut to what is left and never negative. In a client area
            // of 800 by 600, a top bar 28 high moves rest.top to 28; a bottom bar 20 high is then
            // placed at 580, leaving 28 to 580 for whatever follows.
            const int cx = std::clamp<int>(size.cx, 0, std::max(0, rest.Width()));
            const int cy = std::clamp<int>(size.cy, 0, std::max(0, rest.Height()));
            if ((style & CBRS_ALIGN_TOP) != 0) {
                bar->MoveWindow(rest.left, rest.top, cx, cy);
                rest.top += cy;
            } else {
                bar->MoveWindow(rest.left, rest.bottom - cy, cx, cy);
                rest.bottom -= cy;
            }
        } else if ((style & CBRS_ORIENT_VERT) != 0) {
            // Continuing that example, a left bar 100 wide starts at 0, 28 and is at most 552
            // high; rest.left becomes 100. The strip is taken along the whole side even when the
            // bar is shorter. A vertical bar without CBRS_ALIGN_LEFT goes to the right.
            const CSize size = bar->CalcFixedLayout(TRUE, FALSE);
            const int cx = std::clamp<int>(size.cx, 0, std::max(0, rest.Width()));
            const int cy = std::clamp<int>(size.cy, 0, std::max(0, rest.Height()));
            if ((style & CBRS_ALIGN_LEFT) != 0) {
                bar->MoveWindow(rest.left, rest.top, cx, cy);
                rest.left += cx;
            } else {
                bar->MoveWindow(rest.right - cx, rest.top, cx, cy);
                rest.right -= cx;
            }
        }
    }
    // LayOut works from this rectangle, so it has to be stored before the call.
    m_rcClientArea = rest;
    LayOut();
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::DelayRecalcLayout(BOOL /*notify*/)
{
    m_bLayoutPending = TRUE;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (!bar)
        return;
    // The request waits in the bar until the idle update runs RecalcLayout, so several bars can
    // change for the price of one layout.
    if (delay) {
        bar->DelayShow(show);
        DelayRecalcLayout();
    } else {
        bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
        RecalcLayout();
    }
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId)
{
    if (!bar)
        return;
    CFrameShell* shell = ShellFrame(this);
    // Every other side, and a frame without a shell, keeps the bar in the strip layout of
    // RecalcLayout.
    if (dockBarId != AFX_IDW_DOCKBAR_LEFT || !shell || !bar->GetHost()) {
        RecalcLayout();
        return;
    }
    // The left dock area of the main window holds the bar; the frame's layout leaves it out.
    auto* dock = new QDockWidget(shell);
    // Qt recognises dock widgets by object name when it saves and restores a window's layout, so
    // the bar's number makes the name distinct.
    dock->setObjectName(QStringLiteral("dock%1").arg(bar->GetDlgCtrlID()));
    dock->setFeatures((bar->GetEnabledDocking() & CBRS_ALIGN_ANY) != 0
                          ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                          : QDockWidget::NoDockWidgetFeatures);
    // Makes the dock widget the parent of the bar's host; RecalcLayout finds the dock through that
    // parent.
    dock->setWidget(bar->GetHost());
    shell->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // Set before RecalcLayout, which would otherwise cut a strip for the bar as well.
    bar->SetDocked(TRUE);
    dock->setVisible(bar->IsWindowVisible() != 0);
    RecalcLayout();
}

// ---- Idle pass and status text.

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // The layout comes first, so bars it has just shown have their commands updated in this same
    // pass.
    if (m_bLayoutPending)
        RecalcLayout();
    for (CControlBar* bar : m_ControlBars) {
        if (bar->IsWindow() && bar->IsWindowVisible())
            bar->OnUpdateCmdUI(this, m_bAutoMenuEnable);
    }
}

CWnd* CFrameWnd::GetMessageBar()
{
    return GetControlBar(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::SetMessageText(UINT id)
{
    SendMessage(WM_SETMESSAGESTRING, id, 0);
}

void CFrameWnd::SetMessageText(std::string_view text)
{
    // A string_view need not end in a null character, while the receiver reads the text as a C
    // string. The copy lives until SendMessage returns.
    const std::string copy(text);
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

void CFrameWnd::GetMessageString(UINT id, std::string& text) const
{
    text = GetPromptText(LoadString(id));
}

BOOL CFrameWnd::GetToolTipText(UINT id, std::string& text)
{
    text = GetTooltipText(LoadString(id));
    return text.empty() ? FALSE : TRUE;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    const UINT previous = m_nIDLastMessage;
    const auto id = static_cast<UINT>(wParam);
    if (CWnd* bar = GetMessageBar()) {
        std::string text;
        // A text passed in lParam wins over the number; when both are 0 the pane is emptied.
        if (lParam != 0)
            text = reinterpret_cast<const char*>(lParam);
        else if (id != 0)
            GetMessageString(id, text);
        if (auto* status = dynamic_cast<CStatusBar*>(bar))
            status->SetPaneText(0, text, TRUE);
        else
            bar->SetWindowText(text);
    }
    // The number is noted even when there is no message bar. The one before it is returned, so a
    // caller can put the old message back.
    m_nIDLastMessage = id;
    m_nIDTracking = id;
    return previous;
}

// ---- Titles.

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* document = GetActiveDocument();
    if (addToTitle && document)
        UpdateFrameTitleForDocument(document->GetTitle().c_str());
    else
        UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(const char* documentName)
{
    std::string text = m_strTitle;
    if (documentName) {
        text += " - ";
        text += documentName;
        // With the frame title "Editor", the document "plan.txt" and window number 2 the result is
        // "Editor - plan.txt:2"; number 0, given to a document's only frame, leaves out ":2".
        if (m_nWindow > 0)
            text += ":" + std::to_string(m_nWindow);
    }
    SetWindowTextIfChanged(text);
}

void CFrameWnd::SetWindowTextIfChanged(std::string_view text)
{
    // The toolkit may rewrite a top-level window's title (a maximised document window's name):
    // the title shown counts as well.
    const QWidget* shell = ShellOf(this);
    if (GetWindowText() != text ||
        (shell && shell != GetHost() && FromProgramText(shell->windowTitle()) != text))
        SetWindowText(text);
}

// ---- Placement and closing.

BOOL CFrameWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!placement || !IsWindow())
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->showCmd = static_cast<UINT>(m_nShowState);
    placement->flags = m_nShowState == SW_SHOWMAXIMIZED ? WPF_RESTORETOMAXIMIZED : 0;
    RECT rect;
    GetWindowRect(&rect);
    // The current rectangle counts only in the normal state or when no other is known; a maximised
    // frame reports the stored one, so that its normal size is not lost.
    placement->rcNormalPosition = m_nShowState == SW_SHOWNORMAL || m_rcNormal.IsRectEmpty()
                                      ? rect
                                      : static_cast<RECT>(m_rcNormal);
    return TRUE;
}

BOOL CFrameWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (!placement || !IsWindow())
        return FALSE;
    m_rcNormal = placement->rcNormalPosition;
    m_rcNormal.NormalizeRect();
    const int show = static_cast<int>(placement->showCmd);
    // These two states are only noted, together with the normal rectangle; ActivateFrame applies
    // them later. Any other show command counts as normal and moves the window at once.
    if (show == SW_SHOWMAXIMIZED || show == SW_SHOWMINIMIZED) {
        m_nShowState = show;
    } else {
        m_nShowState = SW_SHOWNORMAL;
        MoveWindow(m_rcNormal);
    }
    return TRUE;
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    // Only the active document is asked.
    if (document && !document->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // With an active document the question was already asked by CanCloseFrame; without one the
        // application asks for all of its documents. Either refusal leaves everything open.
        if (!document && !app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
        return;
    }
    // The last frame of a document closes the document instead.
    if (document && document->m_bAutoDelete) {
        const bool otherFrame =
            std::any_of(document->GetViews().begin(), document->GetViews().end(),
                        [this](const CView* view) { return view->GetParentFrame() != this; });
        if (!otherFrame) {
            // Destroys this frame along with the document's views, so there is no DestroyWindow of
            // its own on this path.
            document->OnCloseDocument();
            return;
        }
        document->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // The view goes first and leaves its document.
    if (m_pView) {
        // Kept in a local variable, because destroying the view's window may change m_pView.
        CView* view = m_pView;
        if (view->IsWindow())
            view->DestroyWindow();
        // Asked only after the window is gone, as the view may have left its document by then.
        // Removing the last view can close the document, except while OnCloseDocument is already
        // running.
        if (CDocument* document = view->GetDocument())
            document->RemoveView(view);
    }
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        // The application must not keep a pointer to a destroyed main window. Posting the quit
        // message ends the message loop.
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

void CFrameWnd::DragAcceptFiles(BOOL accept)
{
    m_bAcceptFiles = accept;
    if (QWidget* shell = ShellOf(this))
        shell->setAcceptDrops(accept != 0);
}

void CFrameWnd::OnDropFiles(const std::vector<std::string>& paths)
{
    CWinApp* app = AfxGetApp();
    if (!app || !m_bAcceptFiles)
        return;
    for (const std::string& path : paths)
        app->OpenDocumentFile(path.c_str());
}

// ---- Messages.

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETMESSAGESTRING: return OnSetMessageString(wParam, lParam);
    case WM_IDLEUPDATECMDUI: OnIdleUpdateCmdUI(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CFrameWnd::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/)
{
    RecalcLayout();
}

void CFrameWnd::LayOut()
{
    const CRect area = m_rcClientArea;
    // If the bars were 16 thick, an area of 800 by 552 would leave the view 784 by 536, with the
    // horizontal bar below it, the vertical one to its right and the corner between them free. An
    // area smaller than the bars gives the view size 0, not a negative one.
    const int bar = m_pHorzBar ? kScrollBarSize : 0;
    const int width = std::max<int>(area.Width() - bar, 0);
    const int height = std::max<int>(area.Height() - bar, 0);
    if (m_pHorzBar && m_pHorzBar->IsWindow())
        m_pHorzBar->MoveWindow(area.left, area.top + height, width, bar);
    if (m_pVertBar && m_pVertBar->IsWindow())
        m_pVertBar->MoveWindow(area.left + width, area.top, bar, height);
    if (m_pView && m_pView->IsWindow())
        m_pView->MoveWindow(area.left, area.top, width, height);
}

void CFrameWnd::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // The scroll bars are children of the frame, so their messages arrive here and are handed to
    // the view, which does the scrolling.
    if (m_pView)
        m_pView->OnHScroll(code, position, bar);
}

void CFrameWnd::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (m_pView)
        m_pView->OnVScroll(code, position, bar);
}
