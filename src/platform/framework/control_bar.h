#pragma once

#include "platform/framework/cmd_ui.h"
#include "platform/framework/wnd.h"

class CFrameWnd;

// Bar styles (the bar's own style word, CBRS_ALL of it).
inline constexpr DWORD CBRS_FLOATING = 0x0001;
inline constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
inline constexpr DWORD CBRS_BORDER_3D = 0x0080;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
inline constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
inline constexpr DWORD CBRS_ALL = 0x0040FFFF;
inline constexpr DWORD CBRS_NOALIGN = 0;

/// A bar laid out along one side of its frame: the frame stacks its bars in creation order,
/// each taking the thickness its CalcFixedLayout answers and at most the width (or height)
/// left. The bar's style word (CBRS_*) says the side, the borders and the tooltips. At idle the
/// frame asks each visible bar to bring its items' command states up to date (OnUpdateCmdUI).
class CControlBar : public CWnd {
public:
    CControlBar();
    ~CControlBar() override;

    /// The run-time class name ("CControlBar"; derived bars give their own).
    virtual const char* GetRuntimeClassName() const { return "CControlBar"; }

    /// Makes the bar as a child of the frame (window styles in the low and high words of
    /// `style`, the bar's CBRS_* part kept apart) and registers it with the frame.
    BOOL CreateBar(CWnd* parent, DWORD style, UINT id);

    DWORD GetBarStyle() const { return m_dwStyle; }
    /// Keeps the CBRS_ALL part of the style; the frame lays the bars out again.
    void SetBarStyle(DWORD style);
    /// Whether the bar is (or is about to be) shown.
    BOOL IsVisible() const;
    BOOL IsFloating() const { return FALSE; }
    BOOL IsHorz() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 ? TRUE : FALSE; }

    /// The bar's size: `stretch` to the frame's width (or height), `horz` for a bar along the
    /// top or bottom. The base answers the borders' size, stretched to 32767.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    /// The client rectangle less the borders.
    void CalcInsideRect(CRect& rect, BOOL horz) const;
    void SetBorders(int left = 0, int top = 0, int right = 0, int bottom = 0);
    /// Brings the items' states up to date against the target (the frame).
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);
    /// The frame the bar belongs to.
    CFrameWnd* GetDockingFrame() const;
    /// Lets the bar dock on these sides; 0 keeps it where it is.
    void EnableDocking(DWORD dockStyle) { m_dwDockStyle = dockStyle; }
    DWORD GetEnabledDocking() const { return m_dwDockStyle; }

    /// Whether the bar sits in a dock area of the main window (outside the frame's layout).
    BOOL IsDocked() const { return m_bDocked; }
    void SetDocked(BOOL docked) { m_bDocked = docked; }
    /// The frame goes away before the bar.
    void DetachFromFrame() { m_pDockSite = nullptr; }

    /// Shows or hides the bar at the next layout.
    void DelayShow(BOOL show);
    /// The delayed show or hide happens now; FALSE when there was none.
    BOOL ApplyDelayedShow();
    BOOL HasDelayedShow() const { return m_nDelayed != 0 ? TRUE : FALSE; }

    /// The tooltip of the item under the point (client coordinates): its command id, the
    /// text asked of the owner frame; -1 when there is none.
    virtual int OnToolHitTest(CPoint point, std::string& text) const;
    /// The toolkit's tooltip request: the item's tooltip (OnToolHitTest). // ---- tooltips
    BOOL GetToolTipAt(CPoint point, std::string& text) override
    {
        return OnToolHitTest(point, text) != -1 && !text.empty() ? TRUE : FALSE;
    }

    /// Paints the background and borders, then DoPaint.
    void OnPaint() override;
    virtual void DoPaint(CDC* dc);
    void OnDestroy() override;

    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 0;
    int m_cyTopBorder = 2;
    int m_cyBottomBorder = 2;

protected:
    /// The width a bar that stretches answers (32767).
    static constexpr int kStretchedLength = 32767;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;

private:
    CFrameWnd* m_pDockSite = nullptr;
    int m_nDelayed = 0; // 1 to show, -1 to hide
    BOOL m_bDocked = FALSE;
};

/// The CCmdUI of one item of a control bar; the bar derived from CControlBar applies the state.
class CControlBarCmdUI : public CCmdUI {
public:
    using CCmdUI::CCmdUI;
    CControlBar* m_pBar = nullptr;
};
