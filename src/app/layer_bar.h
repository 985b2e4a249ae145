#pragma once

#include "platform/controls/scroll_bar.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/control_bar.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/font.h"

#include <string>
#include <string_view>
#include <vector>

class CLayerBar;

/// One page tab: its name as shown, its rectangle in unscrolled bar coordinates, the page it
/// stands for (-1: the tab sends no command) and its flags.
struct LayerTab {
    std::string name;
    RECT rect{};
    int page = -1;
    int flags = 0;
};

/// The update object with which the page-tab bar asks the command's update handler about one
/// tab: Enable sets or clears the tab's disabled flag; the check mark, radio mark and text show
/// nothing on a tab.
class CLayerBarCmdUI : public CCmdUI {
public:
    using CCmdUI::CCmdUI;

    void Enable(BOOL on = TRUE) override;
    void SetCheck(int /*check*/ = 1) override {}
    void SetRadio(BOOL /*on*/ = TRUE) override {}
    void SetText(std::string_view /*text*/) override {}

    CLayerBar* m_pLayerBar = nullptr;
};

/// The page-tab bar at the bottom of a drawing window. Its left third shows one tab per page
/// behind a small left/right arrow control that scrolls the tabs; its right two thirds hold
/// the window's horizontal scroll bar (control 100). A click on a tab sends the owner (the
/// frame) the bar's command with the tab's page in the high word, which the view answers by
/// showing that page. The tabs are painted off-screen and copied to the window at once.
class CLayerBar : public CControlBar {
public:
    static constexpr UINT kScrollBarId = 100;
    static constexpr UINT kSpinId = 102;
    /// The command a drawing window's tabs send (Set Active Page).
    static constexpr UINT kSetActivePageCommand = 32903;
    /// The context menu of the tabs.
    static constexpr UINT kContextMenuId = 267;
    /// Flag of a tab whose command is disabled: grey and not clickable.
    static constexpr int kDisabled = 0x100;
    /// The first tab's left edge; each tab is its name's width plus the padding.
    static constexpr int kFirstTabLeft = 31;
    static constexpr int kTabPadding = 20;
    /// A longer name shows its first kCutLength characters and "...".
    static constexpr std::size_t kMaxNameLength = 15;
    static constexpr std::size_t kCutLength = 12;

    CLayerBar();
    ~CLayerBar() override;

    const char* GetRuntimeClassName() const override { return "CLayerBar"; }

    /// Makes the bar in the parent with the style and WS_CLIPSIBLINGS, an empty rectangle and
    /// the id.
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);
    /// The height of the tabs and of the bar: the tab font's line with a 2-pixel edge above and
    /// below, and never less than a scroll bar's thickness.
    int GetTabHeight() const { return m_nTabHeight; }
    /// The index of the first tab whose rectangle holds the point (unscrolled bar
    /// coordinates); -1 for none.
    virtual int HitTest(CPoint point) const;

    /// The name as a tab shows it: a name of more than 15 characters becomes its first 12 and
    /// "...".
    static std::string CutTabName(std::string_view name);

    // ---- The tabs.

    /// Appends a tab for the page and makes it current. TRUE.
    BOOL AddTab(std::string_view name, int page);
    /// Gives the page's tab a new name; the tabs after it move by the change in width.
    void RenameTab(std::string_view name, int page);
    /// Makes the page's tab current and scrolls it into view.
    void SelectTab(int page);
    /// Removes the page's tab: the tabs after it move left by its width and stand for the page
    /// before theirs; the first tab becomes current.
    void RemoveTab(int page);
    /// Removes every tab, from the last to the first.
    void RemoveAllTabs();
    /// Scrolls the tabs so that the tab at the index lies inside the tab area.
    void EnsureTabVisible(int index);
    /// The arrow control: delta > 0 the right arrow, else the left one.
    void OnSpinDeltaPos(int delta);

    void SetCommandId(UINT id) { m_nCommandId = id; }
    UINT GetCommandId() const { return m_nCommandId; }
    int GetTabCount() const { return static_cast<int>(m_Tabs.size()); }
    const LayerTab& GetTab(int index) const { return m_Tabs.at(static_cast<std::size_t>(index)); }
    void SetTabFlags(int index, int flags);
    /// The index of the page's tab; -1 when it has none.
    int FindTab(int page) const;
    int GetCurrent() const { return m_nCurrent; }
    int GetScrollOffset() const { return m_nScrollOffset; }
    int GetFirstVisible() const { return m_nFirstVisible; }
    RECT GetTabArea() const { return m_TabArea; }
    CScrollBar& GetScrollBar() { return m_ScrollBar; }
    /// "Go to " and the tab's page name (the document's name for the page when the frame shows
    /// a document), every '&' doubled.
    std::string GetTabStatusText(int index) const;
    /// What the status bar shows with the mouse at the point: "Go to" a tab's page, or "Ready"
    /// off the tabs and over a disabled one.
    std::string GetStatusTextAt(CPoint point) const;

    // ---- Control bar.

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    /// Asks the command's update handler about every tab.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    /// The tab under the point (client coordinates): its page, with the command as tool id
    /// and "Go to" the page as text; -1 off the tabs.
    int OnToolHitTest(CPoint point, std::string& text) const override;
    /// Shift+F10 and the context-menu key open the tabs' menu at the bar's corner.
    BOOL PreTranslateMessage(MSG* message) override;

    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    void OnSysColorChange();

private:
    /// A click on a tab; `again` lets a click on the current tab send the command once more.
    void ClickTab(CPoint point, bool again);
    /// The width of a name in the tab font.
    int MeasureName(std::string_view name);
    /// The tab's rectangle shifted by the scroll offset and widened for a repaint.
    void InvalidateTab(int index);
    void InvalidateTabArea();
    void PaintTabs(CDC& dc);
    void PaintArrows(CDC& dc) const;
    /// The rectangle of the arrow control (the bar's left end).
    RECT GetSpinRect() const;
    /// The main window's message bar shows the text.
    static void SetMainMessage(std::string_view text);

    CScrollBar m_ScrollBar;
    CBitmap m_Bitmap;
    CFont m_TabFont;
    int m_nTabHeight = 0;
    RECT m_LastClient{};
    RECT m_TabArea{};
    UINT m_nCommandId = 0;
    std::vector<LayerTab> m_Tabs;
    int m_nScrollOffset = 0;
    int m_nFirstVisible = -1;
    int m_nCurrent = 0;
};
