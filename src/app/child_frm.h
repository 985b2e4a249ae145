#pragma once

#include "app/layer_bar.h"
#include "app/scroll_bar_bar.h"
#include "platform/framework/control_bar.h"
#include "platform/framework/mdi.h"
#include "view/ruler_bar.h"

#include <string>
#include <string_view>

class CCmdUI;
class CSchematView;
class CWinApp;

/// Adds the program's document templates to the application: the drawing (111, first: new and
/// opened documents use it), the library object (221) and the group editing window (237).
void AddDocumentTemplates(CWinApp& app);

/// A control bar that holds a ruler along the top or left side of a document window: the
/// ruler fills it, so hiding the bar hides the ruler and the frame lays it out with its bars.
class CRulerHolder : public CControlBar {
public:
    const char* GetRuntimeClassName() const override { return "CRulerHolder"; }

    /// Makes the bar in the frame and the ruler inside it (guide dragging on or off).
    BOOL Create(CFrameWnd* frame, DWORD style, BOOL guidesAllowed);
    CRulerBar& GetRuler() { return m_Ruler; }
    const CRulerBar& GetRuler() const { return m_Ruler; }

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

private:
    CRulerBar m_Ruler;
};

/// What a document window's title is built from.
struct FrameTitleParts {
    std::string documentTitle;
    /// The shown page's name ("" for an unnamed page) and its index.
    std::string pageName;
    int pageIndex = 0;
    /// The window's number among the document's windows; 0 shows none.
    int windowNumber = 0;
    /// The id of the group a group window shows; -1 for a drawing window.
    int groupId = -1;
};

/// The drawing window of a document: its view with two rulers (guides can be dragged out of
/// them), the page-tab bar along the bottom holding the horizontal scroll bar, and a bar with
/// the vertical scroll bar on the right. The view reaches these through the frame's
/// operations. The window's title names the document, the page shown and the window number.
class CChildFrame : public CMDIChildWnd {
public:
    static constexpr UINT kPageTabBarId = 100;
    static constexpr UINT kRightBarId = 101;
    static constexpr UINT kBottomBarId = 102;
    /// The Rulers command.
    static constexpr UINT kRulersCommand = 32921;
    /// The longest document title a window shows whole; longer ones keep their first 20
    /// characters and "...".
    static constexpr std::size_t kMaxTitleName = 23;
    static constexpr std::size_t kCutTitleName = 20;
    /// The title is built in a buffer of this many characters.
    static constexpr std::size_t kTitleBuffer = 516;

    CChildFrame();
    ~CChildFrame() override;

    const char* GetRuntimeClassName() const override { return "CChildFrame"; }

    /// The title of a drawing window (and, with a group id, of a group window).
    static std::string BuildTitle(const FrameTitleParts& parts);
    /// The document's title up to its first '.', cut to 20 characters and "..." when longer
    /// than 23.
    static std::string CutDocumentTitle(std::string_view title);

    // ---- The bars the view finds through the frame.

    virtual CScrollBar* GetHorzScrollBar();
    virtual CScrollBar* GetVertScrollBar();
    /// The page-tab bar; none for a window without page tabs.
    virtual CLayerBar* GetPageTabBar();
    CWnd* GetHorzRuler() const override;
    CWnd* GetVertRuler() const override;
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    BOOL AreRulersShown() const { return m_bRulersShown != 0 ? TRUE : FALSE; }
    CRulerHolder& GetTopRulerBar() { return m_wndTopRuler; }
    CRulerHolder& GetLeftRulerBar() { return m_wndLeftRuler; }

    // ---- Making the window.

    /// A visible overlapped child with the document's name in its title; maximised unless a
    /// workspace restores a window that was not.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    /// While a workspace is being restored, a window that was not maximised opens at its saved
    /// normal rectangle.
    BOOL Create(DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                CCreateContext* context = nullptr) override;
    /// The view, then the rulers and the bars; FALSE when one cannot be made.
    BOOL OnCreateClient(CCreateContext* context) override;

    // ---- Title, menu, status.

    void OnUpdateFrameTitle(BOOL addToTitle) override;
    /// The document's menu, then its Undo and Redo texts.
    void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt) override;
    /// The document's title alone (cut as in the window title), for print preview.
    void SetPlainTitle();
    /// The main window's message bar: the document windows have none of their own.
    CWnd* GetMessageBar() override;
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam) override;

    // ---- Commands.

    /// Rulers: shows or hides both rulers.
    void OnViewRulers();
    void OnUpdateViewRulers(CCmdUI& ui);

protected:
    /// The parts of the title for the active view.
    BOOL GetTitleParts(FrameTitleParts& parts);
    BOOL CreateRulers(BOOL guidesAllowed);
    /// The drawing view of the frame; none without one.
    CSchematView* GetDrawingView() const;

    CLayerBar m_wndPageTabBar;
    CScrollBarBar m_wndRightBar;
    CRulerHolder m_wndTopRuler;
    CRulerHolder m_wndLeftRuler;
    int m_bRulersShown = 1;
};

/// The window that edits one group of a page: rulers without guide dragging, and two plain
/// scroll-bar bars; no page tabs. Its title adds the group.
class CEditFrame : public CChildFrame {
public:
    CEditFrame();
    ~CEditFrame() override;

    const char* GetRuntimeClassName() const override { return "CEditFrame"; }

    CScrollBar* GetHorzScrollBar() override;
    CScrollBar* GetVertScrollBar() override;
    CLayerBar* GetPageTabBar() override { return nullptr; }
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    BOOL OnCreateClient(CCreateContext* context) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt) override;

private:
    CScrollBarBar m_wndEditRightBar;
    CScrollBarBar m_wndEditBottomBar;
};

/// The window that edits a library object: rulers without guide dragging, the right
/// scroll-bar bar and a bottom one; no page tabs.
class CObjFrame : public CChildFrame {
public:
    CObjFrame();
    ~CObjFrame() override;

    const char* GetRuntimeClassName() const override { return "CObjFrame"; }

    CScrollBar* GetHorzScrollBar() override;
    CLayerBar* GetPageTabBar() override { return nullptr; }
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    BOOL OnCreateClient(CCreateContext* context) override;

private:
    CScrollBarBar m_wndObjBottomBar;
};
