#pragma once

#include "platform/framework/wnd.h"

class CDocument;
class CFrameWnd;

/// The framework's view: a child window showing its document, painted through OnDraw.
class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* document) { m_pDocument = document; }
    /// The frame that holds the view: the first ancestor that is a frame window.
    CFrameWnd* GetParentFrame() const;

    virtual void OnDraw(CDC* dc) = 0;
    /// Readies a device context for drawing; the framework's views leave it as it is.
    virtual void OnPrepareDC(CDC* /*dc*/, void* /*printInfo*/ = nullptr) {}
    /// Called once after the view has its document and window.
    virtual void OnInitialUpdate() {}
    virtual void OnActivateView(BOOL /*activate*/, CView* /*activeView*/, CView* /*oldView*/) {}

    /// A paint: OnPrepareDC and OnDraw on a paint device context.
    void OnPaint() override;

protected:
    CDocument* m_pDocument = nullptr;
};

/// A frame window: a top-level or child frame that holds one view (the client, filling what the
/// scroll bars leave) and, when asked, the two scroll bars the view scrolls with.
class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    /// The run-time class name ("CFrameWnd"; derived frames give their own).
    virtual const char* GetRuntimeClassName() const { return "CFrameWnd"; }
    /// Makes the frame window and, with `scrollBars`, its horizontal and vertical scroll bars.
    BOOL CreateFrame(const RECT& rect, CWnd* parent, bool scrollBars);
    /// Makes the view the frame's client: it is sized to the frame's client area.
    void SetView(CView* view);
    CView* GetActiveView() const { return m_pView; }
    /// 0 the horizontal bar, 1 the vertical one; none when the frame has no such bar.
    virtual CScrollBar* GetScrollBarCtrl(int bar) const;
    /// The rulers; the plain frame has none.
    virtual CWnd* GetHorzRuler() const { return nullptr; }
    virtual CWnd* GetVertRuler() const { return nullptr; }

    void OnSize(UINT type, int cx, int cy) override;
    /// Scroll messages of the frame's bars go to the view.
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT position, CScrollBar* bar) override;

    /// The width of a vertical bar and the height of a horizontal one.
    static constexpr int kScrollBarSize = 16;

private:
    void LayOut();

    CView* m_pView = nullptr;
    std::unique_ptr<CScrollBar> m_pHorzBar;
    std::unique_ptr<CScrollBar> m_pVertBar;
};
