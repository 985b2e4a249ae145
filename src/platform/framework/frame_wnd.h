#pragma once

#include "platform/framework/framework_ids.h"
#include "platform/framework/menu.h"
#include "platform/framework/wnd.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAcceleratorTable;
class CControlBar;
class CDocTemplate;
class CDocument;
class CView;

// Frame and window styles.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;

// Window placement flags: the minimised position is set; a minimised window comes back
// maximised.
inline constexpr UINT WPF_SETMINPOSITION = 0x0001;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

/// Where a window sits when it is not minimised or maximised, and how it is shown.
struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition{};
};

/// The style, rectangle and parent of a window about to be made (PreCreateWindow may change
/// them).
struct CREATESTRUCT {
    DWORD style = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    CWnd* hwndParent = nullptr;
};

/// What a frame needs to make its view: the document it shows, the template and, for a second
/// window of a document, the frame it copies.
struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
    CView* m_pLastView = nullptr;
};

/// A menu item as the menu bar shows it once its pop-up has opened (the update handlers ran).
struct CShownMenuItem {
    std::string text;
    std::string popupText;
    BOOL enabled = FALSE;
    BOOL checked = FALSE;
    void* action = nullptr; // the toolkit's item; for the platform layer only
};

/// A frame window: a top-level or child frame that holds one view (the client, filling what
/// its control bars and scroll bars leave), its menu and accelerators, and the control bars
/// laid out around the view. Commands reaching the frame go to the active view first (and
/// through it to the document), then to the frame's own handlers, then to the application.
class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    /// The run-time class name ("CFrameWnd"; derived frames give their own).
    virtual const char* GetRuntimeClassName() const { return "CFrameWnd"; }

    // ---- Making the frame.

    /// Makes the frame window and, with `scrollBars`, its horizontal and vertical scroll bars.
    BOOL CreateFrame(const RECT& rect, CWnd* parent, bool scrollBars);
    /// Makes the frame from resource `resourceId`: its menu and accelerator table of that
    /// number, its title from the first field of that string; PreCreateWindow may change the
    /// style; OnCreateClient makes the view when the context names a document.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    /// Makes the view of the context's template for the context's document.
    virtual BOOL OnCreateClient(CCreateContext* context);
    /// Makes the client from the context LoadFrame was given.
    int OnCreate() override;
    /// Shows the frame after its document is loaded: OnInitialUpdate of its view, the title,
    /// then ActivateFrame when `makeVisible`.
    virtual void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    /// Shows the frame (SW_SHOW for -1) and brings it to the top.
    virtual void ActivateFrame(int cmdShow = -1);
    UINT GetResourceId() const { return m_nIDHelp; }

    // ---- The view.

    /// Makes the view the frame's client: it is sized to the frame's client area.
    void SetView(CView* view);
    /// The same, the frame owning the view from now on.
    void SetOwnedView(std::unique_ptr<CView> view);
    CView* GetActiveView() const { return m_pView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    /// The frame whose view is active: this one; the main frame answers its active child.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    /// The document of the active view; none without one.
    virtual CDocument* GetActiveDocument();
    /// 0 the horizontal bar, 1 the vertical one; none when the frame has no such bar.
    virtual CScrollBar* GetScrollBarCtrl(int bar) const;
    /// The rulers; the plain frame has none.
    virtual CWnd* GetHorzRuler() const { return nullptr; }
    virtual CWnd* GetVertRuler() const { return nullptr; }

    // ---- Commands.

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    /// The frame's accelerators first, then the window's own pre-translation.
    BOOL PreTranslateMessage(MSG* message) override;
    /// Makes the accelerator table of that number the frame's; FALSE when there is none.
    BOOL LoadAccelTable(UINT resourceId);
    void SetAccelTable(const CAcceleratorTable* table);
    const CAcceleratorTable* GetAccelTable() const { return m_pAccelTable; }
    /// The table PreTranslateMessage translates with: the frame's own; the main frame answers
    /// its active child's when it has one.
    virtual const CAcceleratorTable* GetDefaultAccelerator() const;
    /// Commands without a handler are disabled in menus and bars (the default).
    BOOL m_bAutoMenuEnable = TRUE;
    /// The state of the command as a menu or bar shows it: its update handlers asked along
    /// the route, disabled when nobody handles it.
    void UpdateCommandState(CCmdUI& ui);
    /// Brings the states of the menu's items (pop-ups included) up to date.
    void UpdateMenuState(CMenu& menu);

    // ---- Menus.

    /// The menu the frame shows now; none without one.
    CMenu* GetMenu() const { return m_pMenuShown; }
    /// Shows the menu (none: no menu bar); the frame does not own it.
    void SetMenu(CMenu* menu);
    /// The frame's own menu, loaded with LoadFrame.
    CMenu* GetDefaultMenu() const { return m_pDefaultMenu.get(); }
    /// Tells the frame its menu items changed (texts, new entries): the menu bar is rebuilt.
    void DrawMenuBar();
    /// Opens the menu bar's pop-ups as the user would (their items brought up to date) and
    /// reports the item of the command; FALSE when the menu bar shows no such item.
    BOOL GetShownMenuItem(UINT id, CShownMenuItem& shown);
    /// Chooses the item of the command in the menu bar as the user would; FALSE when it is
    /// missing or greyed.
    BOOL TriggerShownMenuItem(UINT id);
    /// The texts of the menu bar's pop-ups, in order.
    std::vector<std::string> GetMenuBarTexts() const;

    // ---- Control bars.

    /// Registered by a bar as it is made, in creation order (which is also the stacking order).
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    /// The first bar with the control id; none when there is none.
    CControlBar* GetControlBar(UINT id) const;
    const std::vector<CControlBar*>& GetControlBars() const { return m_ControlBars; }
    /// Lays the bars out around the client area in creation order and fits the view into what
    /// is left; pending delayed shows and hides take effect first.
    virtual void RecalcLayout(BOOL notify = TRUE);
    /// Marks the layout to be done at the next idle pass.
    void DelayRecalcLayout(BOOL notify = TRUE);
    BOOL IsLayoutPending() const { return m_bLayoutPending; }
    /// Shows or hides the bar; with `delay` at the next layout (idle pass).
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    /// The rectangle the bars leave for the view (client coordinates).
    CRect GetClientAreaRect() const { return m_rcClientArea; }
    /// Lets bars dock on these sides (CBRS_ALIGN_*).
    void EnableDocking(DWORD dockStyle) { m_dwDockStyle = dockStyle; }
    DWORD GetDockingSides() const { return m_dwDockStyle; }
    /// Docks the bar in the dock area of that id (AFX_IDW_DOCKBAR_LEFT: a dock widget on the
    /// left edge of the main window).
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0);

    // ---- Idle pass and status text.

    /// The idle pass: the bars bring their command states up to date; a delayed layout is done.
    virtual void OnIdleUpdateCmdUI();
    /// The message pane: the status bar with AFX_IDW_STATUS_BAR; none without one.
    virtual CWnd* GetMessageBar();
    /// Shows the command's prompt (its string up to the newline) in the message pane.
    void SetMessageText(UINT id);
    void SetMessageText(std::string_view text);
    /// The prompt of a command: its string up to the first newline; empty without one.
    virtual void GetMessageString(UINT id, std::string& text) const;
    /// The tooltip of a command: its string after the newline. FALSE when there is none.
    virtual BOOL GetToolTipText(UINT id, std::string& text);
    /// WM_SETMESSAGESTRING: wParam the command id, lParam a text (const char*) or 0. Answers
    /// the previous message id.
    virtual LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    UINT m_nIDLastMessage = 0;
    UINT m_nIDTracking = 0;

    // ---- Titles.

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(std::string_view title) { m_strTitle = std::string(title); }
    /// With FWS_ADDTOTITLE: "title - document" for a top-level frame, the document's title
    /// with ":n" when it has several windows for a child.
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    /// "title - name" (with ":n" for a numbered window), or the title alone without a name.
    void UpdateFrameTitleForDocument(const char* documentName);
    /// The window number among the document's windows (0 when it has one window).
    int m_nWindow = -1;

    // ---- Placement and closing.

    virtual BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    virtual BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    BOOL IsZoomed() const { return m_nShowState == SW_SHOWMAXIMIZED ? TRUE : FALSE; }
    BOOL IsIconic() const { return m_nShowState == SW_SHOWMINIMIZED ? TRUE : FALSE; }
    int GetShowState() const { return m_nShowState; }
    /// Closes the frame: the document of its view decides (CanCloseFrame); the last window of
    /// the document closes the document; the main window ends the program.
    void OnClose() override;
    /// The view goes first and leaves its document; the main window ends the program.
    void OnDestroy() override;
    /// Lets dropped files reach OnDropFiles.
    void DragAcceptFiles(BOOL accept = TRUE);
    BOOL IsAcceptingFiles() const { return m_bAcceptFiles; }
    /// Files dropped on the frame: each is opened through the application, one by one.
    virtual void OnDropFiles(const std::vector<std::string>& paths);

    // ---- Messages.

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    /// Scroll messages of the frame's bars go to the view.
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT position, CScrollBar* bar) override;

    /// The width of a vertical bar and the height of a horizontal one.
    static constexpr int kScrollBarSize = 16;

    /// Sets the show state (SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED) the frame keeps.
    void SetShowState(int state) { m_nShowState = state; }

protected:
    /// Sets the window text, leaving it alone when it does not change.
    void SetWindowTextIfChanged(std::string_view text);
    /// Builds the toolkit's menu bar from the menu shown (top-level frames).
    virtual void RebuildMenuBar();

    std::string m_strTitle;
    UINT m_nIDHelp = 0;
    /// The context LoadFrame passes to OnCreateClient.
    CCreateContext* m_pCreateContext = nullptr;
    CRect m_rcNormal;

private:
    void LayOut();

    CView* m_pView = nullptr;
    std::unique_ptr<CView> m_pOwnedView;
    std::unique_ptr<CScrollBar> m_pHorzBar;
    std::unique_ptr<CScrollBar> m_pVertBar;
    std::unique_ptr<CMenu> m_pDefaultMenu;
    CMenu* m_pMenuShown = nullptr;
    const CAcceleratorTable* m_pAccelTable = nullptr;
    std::vector<CControlBar*> m_ControlBars;
    CRect m_rcClientArea;
    DWORD m_dwDockStyle = 0;
    int m_nShowState = SW_SHOWNORMAL;
    BOOL m_bLayoutPending = FALSE;
    BOOL m_bInRecalcLayout = FALSE;
    BOOL m_bAcceptFiles = FALSE;
};
