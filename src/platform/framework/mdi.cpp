/*
 * Keeps document windows inside the main window's client area, pairing them with toolkit
 * sub-windows (CChildShell) that draw their title bars and borders. The frame owns the children in
 * m_Children, in the order they were adopted, while m_ZOrder lists them top first and
 * m_pActiveChild names the active one. Activation by the program goes through MDIActivate to the
 * toolkit; a click comes back through the subWindowActivated signal into the same method, and the
 * signal's handler ignores a window that is already active, which ends the round trip. A destroyed
 * child reports to ChildDestroyed, which parks it in m_Destroyed until PurgeDestroyedChildren or
 * the frame's destructor deletes it. Title changes pass through the frame's OnUpdateFrameTitle,
 * which also brings the numbered window list up to date.
 */
#include "platform/framework/mdi.h"

#include "platform/framework/accel.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/mdi_arrange.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd_host.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>

namespace {

constexpr UINT kWindowNew = 57648;

/// The toolkit's frame around a document window: its close button asks the window
/// (WM_CLOSE); the window menu and its shortcuts are off, the program's accelerators serve.
class CChildShell : public QMdiSubWindow {
public:
    CChildShell(CMDIChildWnd* child, QWidget* parent) : QMdiSubWindow(parent), m_pChild(child)
    {
        setSystemMenu(nullptr);
        // Closing must not delete the shell: its lifetime ends in the child's OnDestroy or
        // destructor, which first take the child's widget out of it.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // Cuts the link to the child before the shell or the child goes, so that late toolkit events
    // find a null m_pChild and do nothing.
    void Detach() { m_pChild = nullptr; }

protected:
    /// A window the user maximises or restores with the toolkit's own buttons keeps the state
    /// the program knows, and the main window's title follows.
    void changeEvent(QEvent* event) override
    {
        // The base class handles the event first, so the state and title it manages are up to date
        // when they are read below.
        QMdiSubWindow::changeEvent(event);
        if (event->type() == QEvent::WindowTitleChange && m_pChild && isMaximized()) {
            // The toolkit has put the new name after the old one in the main window's title;
            // once it is done, the title names the window once.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The call is queued, so the child may have been detached in the meantime and
                    // is tested again; if the shell itself is gone, Qt drops the call because the
                    // shell is its context object.
                    CMDIFrameWnd* frame = m_pChild ? m_pChild->GetMDIFrame() : nullptr;
                    if (frame && frame->MDIGetActive() == m_pChild)
                        frame->OnUpdateFrameTitle(TRUE);
                },
                Qt::QueuedConnection);
            return;
        }
        if (event->type() != QEvent::WindowStateChange || !m_pChild)
            return;
        if (isMaximized())
            m_pChild->SetShowState(SW_SHOWMAXIMIZED);
        else if (isMinimized())
            m_pChild->SetShowState(SW_SHOWMINIMIZED);
        else
            m_pChild->SetShowState(SW_SHOWNORMAL);
        if (CMDIFrameWnd* frame = m_pChild->GetMDIFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The event is refused first, so the toolkit leaves the shell open; whether the window
        // really closes is decided by the child's WM_CLOSE handling, which may keep it.
        event->ignore();
        if (m_pChild)
            m_pChild->SendMessage(WM_CLOSE);
    }

private:
    // Not owned; null once Detach has run, so each event handler tests it before use.
    CMDIChildWnd* m_pChild;
};

// Finds the shell as the parent of the child's widget, a link that setWidget makes in Create and
// setParent(nullptr) breaks in OnDestroy. The result is null for a null child, one without a host
// widget and one already taken out of its shell, so callers must test it.
CChildShell* ChildShellOf(const CMDIChildWnd* child)
{
    CWndHost* host = child ? child->GetHost() : nullptr;
    return host ? dynamic_cast<CChildShell*>(host->parentWidget()) : nullptr;
}

// ---- the window list of the Window menu

/// The first command of the Window menu's window list; one per document window, at most nine.
constexpr UINT kFirstChildWindow = 0xFF00;
// With nine entries the command ids run from 0xFF00 to 0xFF08, and the numbers shown stay single
// digits that can serve as access keys.
constexpr int kListedWindows = 9;

/// The shown document windows in the order they were made.
std::vector<CMDIChildWnd*> ListedChildren(const std::vector<std::unique_ptr<CMDIChildWnd>>& children)
{
    // The order comes from m_Children and not from the z-order, so activating a window does not
    // renumber the entries. The command handler, the check mark and the menu text all use this
    // list, which keeps an entry's index and its window in step.
    std::vector<CMDIChildWnd*> listed;
    for (const auto& child : children) {
        if (child->IsWindow() && child->IsWindowVisible() &&
            static_cast<int>(listed.size()) < kListedWindows)
            listed.push_back(child.get());
    }
    return listed;
}

/// Puts the document windows, numbered, at the end of the shown menu's Window pop-up (after a
/// separator), in place of the list it held; the menu bar is rebuilt only when it changed.
void RefreshWindowMenu(CMDIFrameWnd& frame,
                       const std::vector<std::unique_ptr<CMDIChildWnd>>& children)
{
    CMenu* menu = frame.GetMenu();
    if (!menu)
        return;
    CMenu* windows = nullptr;
    for (int position = 0; position < menu->GetMenuItemCount() && !windows; ++position) {
        std::string text;
        menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
        // The access key mark is taken out before the comparison, so "&Window" is found as well as
        // "Window".
        std::erase(text, '&');
        if (text == "Window")
            windows = menu->GetSubMenu(position);
    }
    if (!windows)
        return;
    // The texts the list should have, for example "&1 plan" and "&2 plan:2"; comparing them with
    // those present catches a new, closed, renamed or hidden window alike.
    std::vector<std::string> wanted;
    const std::vector<CMDIChildWnd*> listed = ListedChildren(children);
    for (std::size_t i = 0; i < listed.size(); ++i)
        wanted.push_back("&" + std::to_string(i + 1) + " " + listed[i]->GetWindowText());
    std::vector<std::string> present;
    int first = -1;
    for (int position = 0; position < windows->GetMenuItemCount(); ++position) {
        const UINT id = windows->GetMenuItemID(position);
        if (id < kFirstChildWindow || id >= kFirstChildWindow + kListedWindows)
            continue;
        // Remembers where the old list starts; the removal below cuts the pop-up from there to its
        // end.
        if (first < 0)
            first = position;
        std::string text;
        windows->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
        present.push_back(text);
    }
    if (present == wanted)
        return;
    if (first >= 0) {
        // The old list and the separator before it go.
        while (windows->GetMenuItemCount() > first)
            windows->RemoveMenu(static_cast<UINT>(first), MF_BYPOSITION);
        if (first > 0 && windows->GetMenuItemID(first - 1) == 0)
            windows->RemoveMenu(static_cast<UINT>(first - 1), MF_BYPOSITION);
    }
    // With no window to list, no separator is added either, so the pop-up does not end in a bare
    // line.
    if (!wanted.empty()) {
        windows->AppendMenu(MF_SEPARATOR);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            windows->AppendMenu(MF_STRING, kFirstChildWindow + static_cast<UINT>(i), wanted[i]);
    }
    frame.DrawMenuBar();
}

// ---- end of the window list of the Window menu

} // namespace

// ---- CMDIFrameWnd.

CMDIFrameWnd::CMDIFrameWnd()
{
    AddCommand(ID_WINDOW_CASCADE, [this] { MDICascade(); });
    AddCommand(ID_WINDOW_TILE_HORZ, [this] { MDITile(TRUE); });
    AddCommand(ID_WINDOW_TILE_VERT, [this] { MDITile(FALSE); });
    AddCommand(ID_WINDOW_ARRANGE, [] {});
    AddCommand(kWindowNew, [this] { OnWindowNew(); });
    // ---- the window list of the Window menu: an entry activates its window, the active one
    // checked.
    AddCommandRange(kFirstChildWindow, kFirstChildWindow + kListedWindows - 1, [this](UINT id) {
        // The list is built anew when the command arrives, so id 0xFF02 gives index 2, the third
        // window listed now; an index past the end is ignored.
        const std::vector<CMDIChildWnd*> listed = ListedChildren(m_Children);
        const std::size_t index = id - kFirstChildWindow;
        if (index < listed.size())
            MDIActivate(listed[index]);
    });
    AddUpdateRange(kFirstChildWindow, kFirstChildWindow + kListedWindows - 1, [this](CCmdUI& ui) {
        const std::vector<CMDIChildWnd*> listed = ListedChildren(m_Children);
        const std::size_t index = ui.m_nID - kFirstChildWindow;
        ui.SetCheck(index < listed.size() && listed[index] == MDIGetActive() ? 1 : 0);
    });
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // The children go before the frame's widget, which holds theirs.
    for (CMDIChildWnd* child : std::vector<CMDIChildWnd*>(m_ZOrder)) {
        if (child->IsWindow())
            child->DestroyWindow();
    }
    m_Destroyed.clear();
    m_Children.clear();
}

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    return CFrameWnd::LoadFrame(resourceId, style, parent, context);
}

int CMDIFrameWnd::OnCreate()
{
    if (CFrameWnd::OnCreate() == -1)
        return -1;
    // The host widget becomes the parent and so the owner of the area; m_pMdiArea is a plain
    // pointer that is null until this point.
    m_pMdiArea = new QMdiArea(GetHost());
    m_pMdiArea->setViewMode(QMdiArea::SubWindowView);
    m_pMdiArea->setActivationOrder(QMdiArea::StackingOrder);
    m_pMdiArea->show();
    // A window the user activates (a click) becomes the active child here too.
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* shown) {
        // Qt also reports a null window, when no sub-window is active any more; the program's
        // active child is kept then.
        if (!shown)
            return;
        // MDIActivate reorders m_ZOrder, the vector this loop walks, so the loop must be left
        // right after the call. The test against MDIGetActive stops the signal that MDIActivate
        // itself causes from activating the window again.
        for (CMDIChildWnd* child : m_ZOrder) {
            if (ChildShellOf(child) == shown && child != MDIGetActive()) {
                MDIActivate(child);
                return;
            }
        }
    });
    return 0;
}

void CMDIFrameWnd::OnDestroy()
{
    // The children are destroyed before the base class takes the frame down, again over a copy
    // because the z-order shrinks meanwhile.
    for (CMDIChildWnd* child : std::vector<CMDIChildWnd*>(m_ZOrder)) {
        if (child->IsWindow())
            child->DestroyWindow();
    }
    CFrameWnd::OnDestroy();
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    if (maximized)
        *maximized = m_pActiveChild && m_pActiveChild->IsZoomed() ? TRUE : FALSE;
    return m_pActiveChild;
}

// Moves the child to the front of the z-order; one that is not in the list yet is inserted there
// as well.
void CMDIFrameWnd::Raise(CMDIChildWnd* child)
{
    const auto found = std::find(m_ZOrder.begin(), m_ZOrder.end(), child);
    if (found != m_ZOrder.end())
        m_ZOrder.erase(found);
    m_ZOrder.insert(m_ZOrder.begin(), child);
}

// Makes the child the top and active one, tells the toolkit, then informs the window left behind
// and the new one. A null child or one without a window changes nothing.
void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    if (!child || !child->IsWindow())
        return;
    CMDIChildWnd* old = MDIGetActive();
    // A maximised active window hands its state on.
    const bool maximize = old && old != child && old->IsZoomed() && !child->IsZoomed();
    Raise(child);
    // The active child is set before any call into the toolkit, because those calls can raise
    // subWindowActivated at once; the handler then finds the child active already and does not
    // come back here.
    m_pActiveChild = child;
    if (maximize) {
        // One window is maximised at a time: the one left behind is restored.
        old->SetShowState(SW_SHOWNORMAL);
        MDIMaximize(child);
    }
    if (CChildShell* shell = ChildShellOf(child);
        shell && m_pMdiArea && m_pMdiArea->activeSubWindow() != shell)
        m_pMdiArea->setActiveSubWindow(shell);
    // A window that was active already has been raised and shown to the toolkit, but gets no
    // second activation notice.
    if (old == child)
        return;
    // The old window hears first, with the new one as activateWnd, so it leaves the menu in place;
    // the new window's call then sets its own. The other order would let the old window act after
    // the new one.
    if (old)
        old->OnMDIActivate(FALSE, child, old);
    child->OnMDIActivate(TRUE, child, old);
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDINext(BOOL previous)
{
    std::vector<CMDIChildWnd*> shown;
    for (CMDIChildWnd* child : m_ZOrder) {
        if (child->IsWindow() && child->IsWindowVisible())
            shown.push_back(child);
    }
    if (shown.size() < 2)
        return;
    // Next and previous undo each other. From A, B, C, next gives B, C, A; previous on that takes
    // A from the bottom back to the top and gives A, B, C.
    if (previous) {
        MDIActivate(shown.back());
        return;
    }
    // The active window goes to the bottom; the one behind it becomes active.
    CMDIChildWnd* active = shown.front();
    MDIActivate(shown[1]);
    // MDIActivate alone would leave B, A, C, and the next call would return to A, so C would never
    // be reached. Sending the old window to the bottom makes the calls go round all shown windows.
    std::erase(m_ZOrder, active);
    m_ZOrder.push_back(active);
}

void CMDIFrameWnd::MDIMaximize(CMDIChildWnd* child)
{
    if (!child)
        return;
    // The state the program knows is set first; the shell's change event then reports the same
    // state again. A child without a shell gets the state alone.
    child->SetShowState(SW_SHOWMAXIMIZED);
    if (CChildShell* shell = ChildShellOf(child))
        shell->showMaximized();
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDIRestore(CMDIChildWnd* child)
{
    if (!child)
        return;
    child->SetShowState(SW_SHOWNORMAL);
    if (CChildShell* shell = ChildShellOf(child))
        shell->showNormal();
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDICascade()
{
    // Each cascaded window is offset by a caption height plus two edge heights.
    const int step = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYEDGE);
    Arrange(ArrangeCascade(GetMdiClientRect(), ArrangedChildren().size(), step));
}

void CMDIFrameWnd::MDITile(BOOL horizontal)
{
    Arrange(ArrangeTiled(GetMdiClientRect(), ArrangedChildren().size(), horizontal != FALSE));
}

RECT CMDIFrameWnd::GetMdiClientRect() const
{
    if (!m_pMdiArea)
        return RECT{};
    const QRect area = m_pMdiArea->viewport()->rect();
    // Built from width and height because QRect::right() is left + width - 1, while a RECT's right
    // and bottom lie just outside the area.
    return RECT{0, 0, area.width(), area.height()};
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::ArrangedChildren() const
{
    std::vector<CMDIChildWnd*> shown;
    for (CMDIChildWnd* child : m_ZOrder) {
        if (child->IsWindow() && child->IsWindowVisible() && !child->IsIconic())
            shown.push_back(child);
    }
    return shown;
}

// Gives places[i] to the i-th arranged child in z-order, so the first place goes to the top
// window. The places were counted with ArrangedChildren too, and the loop stops at the shorter of
// the two lists.
void CMDIFrameWnd::Arrange(const std::vector<RECT>& places)
{
    // A separate list, so a z-order change caused by restoring a window does not disturb the loop.
    const std::vector<CMDIChildWnd*> children = ArrangedChildren();
    for (std::size_t i = 0; i < children.size() && i < places.size(); ++i) {
        CMDIChildWnd* child = children[i];
        // A maximised child is restored first, as its shell fills the client area until then.
        if (child->IsZoomed())
            MDIRestore(child);
        // The current placement is read first so that only the show command and the normal
        // rectangle are replaced.
        WINDOWPLACEMENT placement;
        child->GetWindowPlacement(&placement);
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = places[i];
        child->SetWindowPlacement(&placement);
    }
    OnUpdateFrameTitle(TRUE);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* active = MDIGetActive();
    return active ? static_cast<CFrameWnd*>(active) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The active document window (its view, document, itself and the application) first.
    if (CMDIChildWnd* active = MDIGetActive();
        active && active->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

const CAcceleratorTable* CMDIFrameWnd::GetDefaultAccelerator() const
{
    if (CMDIChildWnd* active = MDIGetActive(); active && active->GetAccelTable())
        return active->GetAccelTable();
    return CFrameWnd::GetDefaultAccelerator();
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // Done before the style test, so the window list follows even in a frame that does not add to
    // its title.
    RefreshWindowMenu(*this, m_Children); // ---- the window list of the Window menu
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CMDIChildWnd* active = MDIGetActive();
    CDocument* document = active ? active->GetActiveDocument() : nullptr;
    if (active && active->IsZoomed() && !active->GetWindowText().empty()) {
        // A maximised window has no title bar of its own: the main window's title names it
        // once, in brackets after the program's name ("Schemograph - [plan - Page-1]"). The
        // toolkit writes the same form, and leaves a title that has it alone.
        SetWindowTextIfChanged(m_strTitle + " - [" + active->GetWindowText() + "]");
    } else if (addToTitle && active && document) {
        UpdateFrameTitleForDocument(document->GetTitle().c_str());
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::RecalcLayout(BOOL notify)
{
    CFrameWnd::RecalcLayout(notify);
    // The area is null while the base class is still creating the frame; a layout pass that early
    // has nothing to place here.
    if (m_pMdiArea) {
        const CRect area = GetClientAreaRect();
        m_pMdiArea->setGeometry(area.left, area.top, area.Width(), area.Height());
    }
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    CFrameWnd::OnIdleUpdateCmdUI();
    if (CMDIChildWnd* active = MDIGetActive())
        active->OnIdleUpdateCmdUI();
}

void CMDIFrameWnd::UpdateFrameMenu()
{
    CMDIChildWnd* active = MDIGetActive();
    CMenu* menu = nullptr;
    // The document's default menu wins over the child's shared menu, and the frame's own menu
    // serves when neither exists.
    if (active) {
        if (CDocument* document = active->GetActiveDocument())
            menu = document->GetDefaultMenu();
        if (!menu)
            menu = active->GetSharedMenu();
    }
    SetMenu(menu ? menu : GetDefaultMenu());
    // The list is part of the menu shown, so a menu just put in may hold an old list or none and
    // is refreshed after SetMenu.
    RefreshWindowMenu(*this, m_Children); // ---- the window list of the Window menu
}

// Takes ownership and adds the child at the bottom of the z-order; activation brings it to the
// top. Adopt a child once and before it is activated: Raise adds an unlisted child by itself, and
// no duplicate is looked for here.
void CMDIFrameWnd::AdoptChild(std::unique_ptr<CMDIChildWnd> child)
{
    if (!child)
        return;
    m_ZOrder.push_back(child.get());
    m_Children.push_back(std::move(child));
}

void CMDIFrameWnd::ChildDestroyed(CMDIChildWnd* child)
{
    // Both facts are read before the lists and the active child change, since they decide below
    // what the next window inherits.
    const bool wasActive = m_pActiveChild == child;
    const bool wasMaximized = wasActive && child->IsZoomed();
    std::erase(m_ZOrder, child);
    if (wasActive) {
        // The next visible window below becomes the active one.
        m_pActiveChild = nullptr;
        for (CMDIChildWnd* next : m_ZOrder) {
            if (next->IsWindow() && next->IsWindowVisible()) {
                m_pActiveChild = next;
                break;
            }
        }
    }
    const auto owned = std::find_if(m_Children.begin(), m_Children.end(),
                                    [child](const auto& entry) { return entry.get() == child; });
    if (owned != m_Children.end()) {
        // This runs inside the child's own OnDestroy, so deleting it here would destroy the object
        // whose method is still running; the child is also used further down. It is therefore only
        // moved to m_Destroyed.
        m_Destroyed.push_back(std::move(*owned));
        m_Children.erase(owned);
    }
    RefreshWindowMenu(*this, m_Children); // ---- the window list of the Window menu
    // Losing a window in the background leaves activation, menu and title alone; the window list
    // has been refreshed already.
    if (!wasActive)
        return;
    if (CMDIChildWnd* next = MDIGetActive()) {
        // The next window takes the maximised state over, as it does on activation; the
        // others keep their places.
        if (wasMaximized)
            MDIMaximize(next);
        if (CChildShell* shell = ChildShellOf(next);
            shell && m_pMdiArea && m_pMdiArea->activeSubWindow() != shell)
            m_pMdiArea->setActiveSubWindow(shell);
        // There is no window to deactivate, hence the null last argument; the destroyed child gets
        // no deactivation call.
        next->OnMDIActivate(TRUE, next, nullptr);
    } else {
        // The last window went: the frame's own menu comes back.
        child->OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    }
    OnUpdateFrameTitle(TRUE);
}

// Runs the destructors of the parked children, so it must not be called from within a method of
// one of them.
void CMDIFrameWnd::PurgeDestroyedChildren()
{
    m_Destroyed.clear();
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* document = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    // Without an active child, a document or its template there is nothing to make a second window
    // from, and the command does nothing.
    if (!docTemplate)
        return;
    if (CFrameWnd* frame = docTemplate->CreateNewFrame(document, active))
        docTemplate->InitialUpdateFrame(frame, document, TRUE);
}

// ---- CMDIChildWnd.

CMDIChildWnd::CMDIChildWnd() = default;

CMDIChildWnd::~CMDIChildWnd()
{
    // Applies only to a child whose OnDestroy has not run, as that already separates the two. The
    // host widget is taken out of the shell first, because a Qt widget deletes its children and
    // would take the host along.
    if (CChildShell* shell = ChildShellOf(this)) {
        shell->Detach();
        GetHost()->setParent(nullptr);
        delete shell;
    }
}

BOOL CMDIChildWnd::Create(DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context)
{
    if (!parent)
        return FALSE;
    m_pMDIFrame = parent;
    CREATESTRUCT cs;
    cs.style = style | WS_CHILD;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = parent;
    if (!PreCreateWindow(cs))
        return FALSE;
    // PreCreateWindow may have replaced the style, so the child flag is set again.
    cs.style |= WS_CHILD;
    // An empty rectangle, such as the one LoadFrame passes, becomes 480 by 360; one side of zero
    // or less is enough to replace both.
    if (cs.cx <= 0 || cs.cy <= 0) {
        cs.cx = 480;
        cs.cy = 360;
    }
    // The context is the caller's object and is held only while CreateEx runs; it is cleared
    // before the result is tested, so a failure leaves no stale pointer.
    m_pCreateContext = context;
    const BOOL made =
        CreateEx(cs.style & ~WS_VISIBLE, RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy}, parent, 0);
    m_pCreateContext = nullptr;
    if (!made)
        return FALSE;
    // WS_VISIBLE was held back from CreateEx so that the window does not appear before it has its
    // shell; the show bits asked for are added now.
    ModifyStyle(0, cs.style & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE));
    if (QMdiArea* area = parent->GetMdiArea()) {
        auto* shell = new CChildShell(this, area);
        shell->setWidget(GetHost());
        area->addSubWindow(shell);
        shell->resize(cs.cx, cs.cy);
        shell->hide();
    }
    RecalcLayout();
    if ((cs.style & WS_VISIBLE) != 0) {
        // The maximise bit is tested first and wins when both bits are set.
        ActivateFrame((cs.style & WS_MAXIMIZE) != 0   ? SW_SHOWMAXIMIZED
                      : (cs.style & WS_MINIMIZE) != 0 ? SW_SHOWMINIMIZED
                                                      : SW_SHOWNORMAL);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    AfxExtractSubString(m_strTitle, LoadString(resourceId), 0);
    auto* frame = dynamic_cast<CMDIFrameWnd*>(parent);
    // A parent that is not a multiple-document frame, null included, is replaced by the program's
    // main window; if that is not one either, loading fails.
    if (!frame)
        frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!frame)
        return FALSE;
    // Menu and accelerators are set before Create, because Create may activate the child, and
    // activation already reads the shared menu.
    if (context && context->m_pNewDocTemplate)
        m_pSharedMenu = context->m_pNewDocTemplate->GetSharedMenu();
    LoadAccelTable(resourceId);
    return Create(style, RECT{0, 0, 0, 0}, frame, context);
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIRestore(this);
}

void CMDIChildWnd::MDIDestroy()
{
    DestroyWindow();
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    BOOL maximized = FALSE;
    CMDIChildWnd* active = m_pMDIFrame ? m_pMDIFrame->MDIGetActive(&maximized) : nullptr;
    const bool firstShow = !IsWindowVisible();
    // Without an explicit command, a window shown for the first time while the active one is
    // maximised comes up maximised too; otherwise SW_SHOW leaves its state as it is.
    if (cmdShow == -1)
        cmdShow = firstShow && active && maximized ? SW_SHOWMAXIMIZED : SW_SHOW;
    ShowWindow(cmdShow == SW_HIDE ? SW_HIDE : SW_SHOW);
    if (CChildShell* shell = ChildShellOf(this); shell && cmdShow != SW_HIDE)
        shell->show();
    if (cmdShow == SW_SHOWMAXIMIZED || cmdShow == SW_MAXIMIZE)
        MDIMaximize();
    else if (cmdShow == SW_SHOWNORMAL || cmdShow == SW_RESTORE)
        MDIRestore();
    else if (cmdShow == SW_SHOWMINIMIZED)
        SetShowState(SW_SHOWMINIMIZED);
    BringWindowToTop();
    if (cmdShow != SW_HIDE)
        MDIActivate();
    if (CDocument* document = GetActiveDocument())
        document->UpdateFrameCounts();
}

BOOL CMDIChildWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!CFrameWnd::GetWindowPlacement(placement))
        return FALSE;
    const CChildShell* shell = ChildShellOf(this);
    // The shell's geometry is the normal place only while it is neither maximised nor minimised;
    // in other states the base class's answer stands.
    if (shell && GetShowState() == SW_SHOWNORMAL && !shell->isMaximized() &&
        !shell->isMinimized()) {
        const QRect place = shell->geometry();
        // With left 10 and width 480 the right edge is 490; QRect::right() would give 489, and the
        // window would lose a pixel each time its placement was read and set again.
        placement->rcNormalPosition =
            RECT{place.left(), place.top(), place.left() + place.width(),
                 place.top() + place.height()};
    }
    return TRUE;
}

BOOL CMDIChildWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    CChildShell* shell = ChildShellOf(this);
    if (!shell || !placement || !IsWindow())
        return CFrameWnd::SetWindowPlacement(placement);
    m_rcNormal = placement->rcNormalPosition;
    m_rcNormal.NormalizeRect();
    const int show = static_cast<int>(placement->showCmd);
    if (show == SW_SHOWMAXIMIZED || show == SW_SHOWMINIMIZED) {
        SetShowState(show);
        return TRUE;
    }
    // The toolkit's frame takes the place; the window inside it gets the frame's client area.
    SetShowState(SW_SHOWNORMAL);
    // The shell leaves its special state before it gets the rectangle, so the geometry set next is
    // that of a normal window.
    if (shell->isMaximized() || shell->isMinimized())
        shell->showNormal();
    shell->setGeometry(m_rcNormal.left, m_rcNormal.top, m_rcNormal.Width(), m_rcNormal.Height());
    return TRUE;
}

// Picks the given menu, then on activation the document's default menu, then the shared menu. On
// deactivation in favour of another window no menu is set, since that window's own activation call
// follows.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt)
{
    if (!m_pMDIFrame)
        return;
    if (!menuAlt && activate) {
        if (CDocument* document = GetActiveDocument())
            menuAlt = document->GetDefaultMenu();
    }
    if (!menuAlt)
        menuAlt = m_pSharedMenu;
    if (menuAlt && activate)
        m_pMDIFrame->SetMenu(menuAlt);
    else if (!activate && !activateWnd)
        m_pMDIFrame->SetMenu(m_pMDIFrame->GetDefaultMenu());
    else
        m_pMDIFrame->DrawMenuBar();
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* /*deactivateWnd*/)
{
    if (CView* view = GetActiveView(); view && activate)
        view->OnActivateView(TRUE, view, view);
    OnUpdateFrameMenu(activate, activateWnd, nullptr);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* document = GetActiveDocument();
    if ((GetStyle() & FWS_ADDTOTITLE) != 0 && addToTitle && document) {
        std::string text = document->GetTitle();
        // A positive window number is appended, so "plan" with number 2 becomes "plan:2"; with 0
        // the title stays bare.
        if (m_nWindow > 0)
            text += ":" + std::to_string(m_nWindow);
        SetWindowTextIfChanged(text);
    }
    // The main window's title and its Window menu follow the new text.
    if (m_pMDIFrame)
        m_pMDIFrame->OnUpdateFrameTitle(addToTitle);
}

void CMDIChildWnd::OnClose()
{
    CFrameWnd::OnClose();
}

void CMDIChildWnd::OnDestroy()
{
    CFrameWnd::OnDestroy();
    if (CChildShell* shell = ChildShellOf(this)) {
        // The toolkit's frame goes later; the window's widget leaves it now.
        shell->Detach();
        shell->hide();
        GetHost()->setParent(nullptr);
        shell->deleteLater();
    }
    // Reported last, when the window is out of its shell, because the frame may activate the next
    // child during this call.
    if (m_pMDIFrame)
        m_pMDIFrame->ChildDestroyed(this);
}
