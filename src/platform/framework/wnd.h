#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rect.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CBitmap;
class CFrameWnd;
class CScrollBar;
class CWndHost;

using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;

// Window styles the windows of the program use.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;

// Messages as PreTranslateMessage sees them.
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
// ---- mouse leave, cancel mode, double click
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CANCELMODE = 0x001F;
// ---- end of mouse leave, cancel mode, double click
inline constexpr UINT WM_DROPFILES = 0x0233;
// ---- palettes and owner-drawn menus
/// A press on a window's non-client area (its frame or caption).
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
/// A pop-up menu's loop ended (sent to the menu's owner before its command runs).
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
/// An owner-drawn menu item is to be measured or drawn: lParam points to the OwnerDrawMeasure
/// or OwnerDrawItem record; a window that answers non-zero did it.
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DRAWITEM = 0x002B;
// ---- end of palettes and owner-drawn menus
/// A frame's message pane shows the prompt of the command in wParam, or the text lParam points
/// to (a const char*) when it is not null.
inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;
/// The idle pass: bars and panes bring their command states up to date.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;

// Mouse message flags.
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// Size message kinds.
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Scroll-bar codes of the scroll messages, and the bars of GetScrollBarCtrl.
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;

// Scroll-window flags.
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;

// Redraw flags of RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

/// A message before it is dispatched (PreTranslateMessage): the window it is for, its number,
/// its parameters and the cursor's screen position.
struct MSG {
    class CWnd* hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    POINT pt{};
};

// ---- context help
/// A help request (WM_HELP): the window that asked (none for a toolkit dialog) and the
/// context-help id that applies to it.
struct HELPINFO {
    class CWnd* hItemHandle = nullptr;
    DWORD dwContextId = 0;
};
// ---- end of context help

/// A window of the framework on a toolkit widget. The window keeps its own client size, update
/// rectangle and styles so that it behaves the same shown or hidden, with or without a display;
/// the messages it receives arrive at the virtual handlers named after them.
///
/// A window made with an image (EnableWindowImage, the drawing views) keeps its client area's
/// pixels in a bitmap: window device contexts (CClientDC, CPaintDC, GetDC) draw into that
/// bitmap at once and the screen shows it at the next repaint, so what a window shows can be
/// read back (GetWindowPixel) without a display.
class CWnd : public CCmdTarget {
public:
    CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    /// Makes the window: a child of `parent` with WS_CHILD, else a top-level window. Calls
    /// OnCreate, whose -1 destroys the window again and answers FALSE; then OnSize with the
    /// rectangle's size.
    virtual BOOL CreateEx(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    /// Destroys the window: OnDestroy, then the widget; the object stays.
    BOOL DestroyWindow();
    bool GetSafeHwnd() const { return m_Host != nullptr; }
    /// Whether the window exists (the framework's IsWindow of the window handle).
    bool IsWindow() const { return m_Host != nullptr; }

    CWnd* GetParent() const { return m_pParent; }
    /// The frame that holds the window: the first ancestor that is a frame window.
    CFrameWnd* GetParentFrame() const;
    /// The window that receives the window's notifications and commands: the one set with
    /// SetOwner, else the parent.
    CWnd* GetOwner() const { return m_pOwner ? m_pOwner : m_pParent; }
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    /// The first ancestor (or the window itself) without the child style.
    CWnd* GetTopLevelParent();
    UINT GetDlgCtrlID() const { return m_nID; }
    DWORD GetStyle() const { return m_dwStyle; }
    void ModifyStyle(DWORD remove, DWORD add) { m_dwStyle = (m_dwStyle & ~remove) | add; }

    void GetClientRect(RECT* rect) const;
    /// The window's rectangle in its parent's client coordinates (screen for a top-level one).
    void GetWindowRect(RECT* rect) const;
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void ClientToScreen(POINT* point) const;
    void ScreenToClient(POINT* point) const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void SetWindowText(std::string_view text);
    std::string GetWindowText() const;

    // ---- Painting.

    /// Adds the rectangle (the client area for none) to the update rectangle and schedules a
    /// paint. `erase` is kept for the callers' sake; the windows of the program paint their
    /// whole update area.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
    void ValidateRect(const RECT* rect);
    /// The rectangle waiting for a paint; FALSE when there is none.
    BOOL GetUpdateRect(RECT* rect) const;
    /// Runs the pending paint now (OnPaint), when there is one.
    void UpdateWindow();
    /// RDW_INVALIDATE adds the rectangle (client area for none), RDW_UPDATENOW paints at once.
    BOOL RedrawWindow(const RECT* rect = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW);
    /// Moves the client area's pixels by (dx, dy) within `scroll` (the client area for none),
    /// limited to `clip`, and adds the uncovered part to the update rectangle. Child windows
    /// move along when `scroll` is none.
    void ScrollWindow(int dx, int dy, const RECT* scroll = nullptr, const RECT* clip = nullptr);

    /// Keeps the client area's pixels in an image of the client's size (see the class comment).
    void EnableWindowImage();
    bool HasWindowImage() const;
    /// A pixel of the window image; CLR_INVALID outside it or without one.
    COLORREF GetWindowPixel(int x, int y) const;
    /// The window image's bitmap handle; 0 without one.
    HBITMAP GetWindowImage() const;
    /// A device context on the client area, drawing straight into the window image; release it
    /// with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // ---- Timers, capture, cursor.

    /// Starts (or restarts) timer `id` of the window; its ticks call OnTimer. Answers the id.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);
    /// Whether the window's timer `id` runs, and its period.
    bool HasTimer(UINT_PTR id) const;
    UINT GetTimerElapse(UINT_PTR id) const;
    /// One tick of a running timer, as the toolkit's timer gives it; FALSE when it is not set.
    BOOL FireTimer(UINT_PTR id);

    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();

    // ---- Messages.

    /// Dispatches a message to the handlers (WindowProc). Answers the handler's result.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// Queues the message; it is sent when the event loop next runs (dropped when the window
    /// is gone by then).
    void PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// The handlers of the messages the framework knows: keys, characters, the context menu,
    /// WM_COMMAND (OnCommand) and WM_CLOSE (OnClose). Derived windows add their own messages.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    /// Gives the window (and then its ancestors) the first look at a message; TRUE when it was
    /// consumed.
    virtual BOOL PreTranslateMessage(MSG* message);
    /// Runs a message through PreTranslateMessage of the window and its ancestors, then the
    /// window's handlers, as the message loop does.
    BOOL DispatchInput(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// A command (menu item, accelerator, button, code) sent to the window: the low word of
    /// wParam is its id, the high word data of the sender. The command's update handlers are
    /// asked first: a disabled command does not run (and counts as handled). Then it is routed
    /// (OnCmdMsg). TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    /// WM_CLOSE: the default destroys the window.
    virtual void OnClose();
    /// Puts the window on top of its siblings.
    void BringWindowToTop();

    // The handlers, named after the messages.
    virtual int OnCreate();
    virtual void OnDestroy() {}
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR /*id*/) {}
    virtual void OnChar(UINT /*ch*/, UINT /*repeat*/, UINT /*flags*/) {}
    virtual void OnKeyDown(UINT /*key*/, UINT /*repeat*/, UINT /*flags*/) {}
    /// WM_KEYUP: the key's release (a held key sends repeated key-downs and one key-up).
    virtual void OnKeyUp(UINT /*key*/, UINT /*repeat*/, UINT /*flags*/) {}
    virtual void OnSetFocus(CWnd* /*oldWnd*/) {}
    virtual void OnKillFocus(CWnd* /*newWnd*/) {}
    virtual void OnContextMenu(CWnd* /*window*/, CPoint /*point*/) {}
    virtual void OnMouseMove(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual BOOL OnMouseWheel(UINT /*flags*/, short /*delta*/, CPoint /*point*/) { return FALSE; }
    virtual void OnHScroll(UINT /*code*/, UINT /*position*/, CScrollBar* /*bar*/) {}
    virtual void OnVScroll(UINT /*code*/, UINT /*position*/, CScrollBar* /*bar*/) {}
    // ---- panning window
    virtual void OnMButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnRButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    // ---- end of panning window
    // ---- mouse leave, cancel mode, double click, tooltips
    virtual void OnLButtonDblClk(UINT /*flags*/, CPoint /*point*/) {}
    /// WM_MOUSELEAVE: the pointer left the window after TrackMouseLeave asked for it.
    virtual void OnMouseLeave() {}
    /// WM_CANCELMODE: the window lost the mouse capture to another window.
    virtual void OnCancelMode() {}
    /// Asks for one WM_MOUSELEAVE when the pointer next leaves the window.
    void TrackMouseLeave() { m_bTrackLeave = true; }
    bool IsTrackingMouseLeave() const { return m_bTrackLeave; }
    /// The pointer left the window: OnMouseLeave when it was asked for (once).
    void NotifyMouseLeave();
    /// The tooltip at the point (client coordinates); FALSE when there is none. Asked by the
    /// toolkit's tooltip event; the control bars answer through their owner frame.
    virtual BOOL GetToolTipAt(CPoint /*point*/, std::string& /*text*/) { return FALSE; }
    // ---- end of mouse leave, cancel mode, double click, tooltips
    // ---- context help
    /// The window's context-help id (0: none, its parent's or owner's counts).
    void SetWindowContextHelpId(DWORD id) { m_dwContextHelpId = id; }
    DWORD GetWindowContextHelpId() const { return m_dwContextHelpId; }
    /// WM_HELP: a request for help; TRUE when the window answered it. The default passes it on.
    virtual BOOL OnHelpInfo(HELPINFO* /*info*/) { return FALSE; }
    // ---- end of context help

    /// The toolkit side of the window; for the platform layer only.
    CWndHost* GetHost() const { return m_Host.get(); }
    /// The window whose toolkit side this is; for the platform layer only.
    static CWnd* FromHost(const CWndHost* host);

protected:
    /// Draws the pending update area: the framework's default paint only validates it.
    void ClearUpdateRect();
    /// The update rectangle the next paint covers.
    const CRect& PendingUpdateRect() const { return m_UpdateRect; }

private:
    friend class CPaintDC;
    friend class CWndHost;

    void ResizeWindowImage(int cx, int cy);
    /// The host reports a size the toolkit gave the window.
    void HostResized(int cx, int cy);

    std::unique_ptr<CWndHost> m_Host;
    CWnd* m_pParent = nullptr;
    CWnd* m_pOwner = nullptr;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwContextHelpId = 0; // ---- context help
    CRect m_WindowRect;
    CRect m_UpdateRect;
    bool m_bVisible = false;
    bool m_bEnabled = true;
    std::unique_ptr<CBitmap> m_pImage;
    std::unique_ptr<CDC> m_pGetDC;
    int m_nGetDCCount = 0;
    bool m_bTrackLeave = false; // ---- mouse leave
};

/// A device context on a window's client area (its image when the window has one): draws at
/// once, and the window shows the result at its next repaint.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

protected:
    CWnd* m_pWnd;
};

/// The device context of a paint: clipped to the update rectangle, which it takes over (the
/// window is validated).
class CPaintDC : public CClientDC {
public:
    explicit CPaintDC(CWnd* window);

    /// The rectangle being painted.
    CRect m_rcPaint;
};

/// Shifts the pixels of a device context's bitmap by (dx, dy) inside `scroll` (the whole bitmap
/// for none), limited to `clip`, like ScrollDC: the update rectangle gets the bounds of what the
/// move uncovered within the clip (empty when nothing was uncovered), and `updateRegion`, when
/// given, that area. FALSE without a bitmap to scroll.
BOOL ScrollDC(CDC* dc, int dx, int dy, const RECT* scroll, const RECT* clip,
              class CRgn* updateRegion, RECT* update);

/// Whether the key is down (high bit set, so the answer is negative) as the input of the
/// program's windows left it; toggled keys keep their low bit.
short GetKeyState(int virtualKey);
/// The input side records every key and button transition here before the handlers run.
void RecordKeyState(int virtualKey, bool down);

/// Lines the view scrolls per notch of the mouse wheel, from the toolkit's setting; UINT(-1)
/// stands for a page per notch. Read once.
UINT GetMouseScrollLines();

/// Cursors by resource or system id.
using HCURSOR = UINT;
inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_IBEAM = 32513;
inline constexpr UINT IDC_WAIT = 32514;
inline constexpr UINT IDC_CROSS = 32515;
inline constexpr UINT IDC_SIZEALL = 32646;
// ---- sizing cursors
inline constexpr UINT IDC_SIZEWE = 32644;
inline constexpr UINT IDC_SIZENS = 32645;
// ---- end of sizing cursors
inline constexpr UINT IDC_HAND = 32649;
HCURSOR LoadCursor(UINT id);
/// Makes the cursor the one shown over the program's windows; answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

/// Runs the program's message loop until the last top-level window closes; answers the exit
/// code.
int RunMessageLoop();
