#pragma once

#include "platform/framework/frame_wnd.h"
#include "platform/framework/wnd.h"
#include "platform/ole/data_source.h" // ---- drag and drop

class CDocument;
class COleDataObject;

/// The framework's view: a child window showing its document, painted through OnDraw.
class CView : public CWnd {
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    /// Sets the document the view shows; the document lists the view until it changes.
    void SetDocument(CDocument* document);
    /// Makes the view's window in the frame for the context's document (the framework's
    /// templates call it); the view is added to the document. Views with their own way of
    /// being made override it.
    virtual BOOL CreateView(CFrameWnd* frame, UINT id, CCreateContext* context);
    /// Routes a command to the view's handlers, then to its document.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    virtual void OnDraw(CDC* dc) = 0;
    /// Readies a device context for drawing; the framework's views leave it as it is.
    virtual void OnPrepareDC(CDC* /*dc*/, void* /*printInfo*/ = nullptr) {}
    /// Called once after the view has its document and window.
    virtual void OnInitialUpdate() {}
    virtual void OnActivateView(BOOL /*activate*/, CView* /*activeView*/, CView* /*oldView*/) {}

    /// A paint: OnPrepareDC and OnDraw on a paint device context.
    void OnPaint() override;

    // ---- drag and drop: what the view's drop target passes on (no drop by default)
    virtual DROPEFFECT OnDragEnter(COleDataObject* /*data*/, DWORD /*keyState*/, CPoint /*point*/)
    {
        return DROPEFFECT_NONE;
    }
    virtual DROPEFFECT OnDragOver(COleDataObject* /*data*/, DWORD /*keyState*/, CPoint /*point*/)
    {
        return DROPEFFECT_NONE;
    }
    virtual void OnDragLeave() {}
    virtual BOOL OnDrop(COleDataObject* /*data*/, DROPEFFECT /*effect*/, CPoint /*point*/)
    {
        return FALSE;
    }
    // ---- end of drag and drop

protected:
    CDocument* m_pDocument = nullptr;
};
