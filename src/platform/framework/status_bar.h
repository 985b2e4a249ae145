#pragma once

#include "platform/framework/control_bar.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Pane styles.
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_OWNERDRAW = 0x1000;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;

/// The status bar along the bottom of a frame: panes from left to right, each with a command
/// id (0 for the message pane), a style and a width. The first pane, when it stretches, takes
/// what the others leave. A pane with an indicator id shows that id's text when its command is
/// enabled (the idle pass asks). The message pane shows the prompts the frame sets
/// (WM_SETMESSAGESTRING) and "Ready" at idle.
class CStatusBar : public CControlBar {
public:
    CStatusBar();
    ~CStatusBar() override;

    const char* GetRuntimeClassName() const override { return "CStatusBar"; }

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM,
                UINT id = 59393);
    /// One pane per id (0: a pane without indicator, the first one stretching); an indicator
    /// pane's width is that of its text. FALSE when an indicator id has no string.
    BOOL SetIndicators(std::span<const UINT> ids);
    BOOL SetIndicators(const UINT* ids, int count);

    int GetCount() const { return static_cast<int>(m_Panes.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    /// The pane's rectangle in the bar's client coordinates.
    void GetItemRect(int index, RECT* rect) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    std::string GetPaneText(int index) const;
    /// Sets the pane's text; with `update` the pane is repainted at once.
    BOOL SetPaneText(int index, std::string_view text, BOOL update = TRUE);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void DoPaint(CDC* dc) override;
    /// Paints an owner-drawn pane (SBPS_OWNERDRAW); the base paints nothing.
    virtual void DrawItem(CDC* dc, int index, const RECT& rect);
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The bar's height: the text height and the borders.
    static constexpr int kHeight = 20;
    /// Space between panes, and inside a pane around its text.
    static constexpr int kGap = 2;
    static constexpr int kPaneBorder = 2;

private:
    struct CPane {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = 0;
        std::string text;
    };

    void LayOutPanes();

    std::vector<CPane> m_Panes;
    std::vector<CRect> m_PaneRects;
};
