#pragma once

#include "platform/framework/frame_wnd.h"

#include <memory>
#include <vector>

class CMDIChildWnd;
class QMdiArea;

/// The main window of a multiple-document program: a frame whose client area holds the
/// document windows (CMDIChildWnd). The children are kept in z-order, the active one first;
/// commands go to the active child (and its view and document) before the frame itself. When
/// a child is active its menu is shown, else the frame's own.
class CMDIFrameWnd : public CFrameWnd {
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    const char* GetRuntimeClassName() const override { return "CMDIFrameWnd"; }

    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;

    /// The active child; none without one. `maximized` tells whether it is maximised.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CMDIChildWnd* child);
    /// Activates the child below the active one (`previous`: the one at the bottom).
    void MDINext(BOOL previous = FALSE);
    void MDIMaximize(CMDIChildWnd* child);
    void MDIRestore(CMDIChildWnd* child);
    /// Cascade and Tile (`horizontal`: one above another) over the visible, not minimised
    /// children; a maximised child is restored first.
    void MDICascade();
    void MDITile(BOOL horizontal);
    /// The client area the children share, in its own coordinates.
    RECT GetMdiClientRect() const;
    /// The children in z-order, the top (active) one first.
    const std::vector<CMDIChildWnd*>& GetChildrenInZOrder() const { return m_ZOrder; }
    std::size_t GetChildCount() const { return m_ZOrder.size(); }

    /// The frame whose view is active: the active child, else this frame.
    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    /// The active child's accelerators when it has its own, else the frame's.
    const CAcceleratorTable* GetDefaultAccelerator() const override;
    /// The frame's own title, with the active document's when a child adds it.
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void RecalcLayout(BOOL notify = TRUE) override;
    void OnIdleUpdateCmdUI() override;

    /// Shows the menu of the active child, or the frame's own menu when none is active.
    void UpdateFrameMenu();

    // ---- The children, for CMDIChildWnd.

    /// Takes the child in: it becomes the top one. The frame owns it from now on.
    void AdoptChild(std::unique_ptr<CMDIChildWnd> child);
    /// The child has been destroyed: it leaves the z-order and is deleted at the next idle
    /// pass (or with the frame); the next child becomes active.
    void ChildDestroyed(CMDIChildWnd* child);
    /// Deletes children destroyed since the last call.
    void PurgeDestroyedChildren();
    /// The toolkit's client area; for the platform layer only.
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

    int OnCreate() override;
    void OnDestroy() override;

private:
    void Raise(CMDIChildWnd* child);
    std::vector<CMDIChildWnd*> ArrangedChildren() const;
    void Arrange(const std::vector<RECT>& places);
    /// A second window on the active window's document.
    void OnWindowNew();

    QMdiArea* m_pMdiArea = nullptr; // owned by the frame's widget
    std::vector<std::unique_ptr<CMDIChildWnd>> m_Children;
    std::vector<CMDIChildWnd*> m_ZOrder;
    CMDIChildWnd* m_pActiveChild = nullptr;
    std::vector<std::unique_ptr<CMDIChildWnd>> m_Destroyed;
};

/// A document window inside the main window's client area. It lays its control bars around
/// its view; its menu (the template's) replaces the main window's while it is active.
class CMDIChildWnd : public CFrameWnd {
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    const char* GetRuntimeClassName() const override { return "CMDIChildWnd"; }

    /// Makes the child inside the main frame (PreCreateWindow may change the style; WS_MAXIMIZE
    /// maximises it): it is made visible, brought to the top and activated.
    virtual BOOL Create(DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                        CCreateContext* context = nullptr);
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    void MDIDestroy();
    /// The menu shown while the child is active: the template's shared menu.
    void SetSharedMenu(CMenu* menu) { m_pSharedMenu = menu; }
    CMenu* GetSharedMenu() const { return m_pSharedMenu; }
    /// Called when the child becomes active (TRUE) or inactive; the menu to show then is
    /// `menuAlt` when given, else the document's default menu or the shared menu; on the last
    /// child's deactivation the main frame's own.
    virtual void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, CMenu* menuAlt);
    /// The child's activation changed.
    virtual void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);

    void ActivateFrame(int cmdShow = -1) override;
    /// The normal place is the place of the toolkit's frame around the window (title bar and
    /// borders included) in the main window's client area.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const override;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnClose() override;
    void OnDestroy() override;

private:
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    CMenu* m_pSharedMenu = nullptr;
};
