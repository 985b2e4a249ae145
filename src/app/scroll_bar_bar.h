#pragma once

#include "platform/controls/scroll_bar.h"
#include "platform/framework/control_bar.h"
#include "platform/gdi/bitmap.h"

/// A control bar that carries one scroll bar (control 100) over its whole client area: a
/// vertical one along the right side of a document window, a horizontal one along the bottom.
/// The scroll bar's messages go on to the bar's owner (the frame), which hands them to its view.
class CScrollBarBar : public CControlBar {
public:
    static constexpr UINT kScrollBarId = 100;

    CScrollBarBar();
    ~CScrollBarBar() override;

    const char* GetRuntimeClassName() const override { return "CScrollBarBar"; }

    /// Makes the bar in the parent with the style (its CBRS_ALL part kept as the bar style) and
    /// WS_CLIPSIBLINGS, an empty rectangle and the id.
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);

    CScrollBar& GetScrollBar() { return m_ScrollBar; }
    const CScrollBar& GetScrollBar() const { return m_ScrollBar; }

    /// The thickness of a system scroll bar, across; the frame's length along.
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    /// The bar has no items of its own.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    /// The scroll bar covers the client area: nothing to paint.
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT position, CScrollBar* bar) override;
    /// The bar is repainted with the system's colours.
    void OnSysColorChange();

private:
    CScrollBar m_ScrollBar;
    CBitmap m_Bitmap;
    RECT m_LastClient{};
};
