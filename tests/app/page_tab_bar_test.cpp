// The page-tab bar of a drawing window: tab layout and names, clicks, the arrows, removing
// tabs, the disabled state and the tabs' menu.

#include "app/layer_bar.h"
#include "app/screen_font.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/menu.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The bar's owner: notes every command (the whole wParam) and every status text request.
class CTabOwnerFrame : public CFrameWnd {
public:
    // The whole wParam is kept because it carries two values: the command in the low word and the
    // page in the high word. Returning TRUE reports the command as handled.
    BOOL OnCommand(WPARAM wParam, LPARAM /*lParam*/) override
    {
        m_Commands.push_back(wParam);
        return TRUE;
    }
    // The identifier is noted first and the request then goes on to the base class, so the frame
    // still treats it as usual.
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam) override
    {
        m_Messages.push_back(static_cast<UINT>(wParam));
        return CFrameWnd::OnSetMessageString(wParam, lParam);
    }

    // The pointer is kept beside the code so that a test can tell which scroll bar the message
    // came from.
    void OnHScroll(UINT code, UINT /*position*/, CScrollBar* bar) override
    {
        m_Scrolls.emplace_back(code, bar);
    }

    std::vector<WPARAM> m_Commands;
    std::vector<UINT> m_Messages;
    std::vector<std::pair<UINT, CScrollBar*>> m_Scrolls;
};

/// A frame 900 pixels wide with the page-tab bar along its bottom.
struct TabBarWindow {
    // The bar must exist before RecalcLayout, which gives it its place in the frame; tab positions
    // and the scroll bar are only worth checking after that. The checks are EXPECT because gtest's
    // ASSERT macros return from the function and cannot be used in a constructor.
    TabBarWindow()
    {
        EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 900, 300}, nullptr, false));
        EXPECT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, 100));
        bar.SetCommandId(CLayerBar::kSetActivePageCommand);
        frame.RecalcLayout();
    }

    /// A point inside the tab at the index, in client coordinates of the bar.
    CPoint Inside(int index) const
    {
        // Tab rectangles stay in unscrolled coordinates, so the scroll offset has to come off
        // before the point can serve as a click. A tab from 100 to 160 with an offset of 40 gives
        // x = 130 - 40 = 90.
        const RECT& rect = bar.GetTab(index).rect;
        return CPoint((rect.left + rect.right) / 2 - bar.GetScrollOffset(),
                      (rect.top + rect.bottom) / 2);
    }

    // The frame is declared before the bar, so the bar is destroyed first, while its parent still
    // exists.
    CTabOwnerFrame frame;
    CLayerBar bar;
};


// Builds the wParam the bar is expected to send: the command in the low word, the page in the high
// word. Page 2 therefore adds 2 * 65536 = 131072 to the command's number.
WPARAM PageCommand(int page)
{
    return static_cast<WPARAM>(
        MAKELONG(static_cast<WORD>(CLayerBar::kSetActivePageCommand), static_cast<WORD>(page)));
}

/// Answers the tabs' menu: notes its items, its point and its owner.
class TabMenuScript {
public:
    // Puts its own hook in place of the current one and keeps the old one for the destructor. The
    // hook notes the menu and answers 0 instead of one of the commands.
    TabMenuScript()
    {
        m_Previous = SetTrackPopupMenuHook([this](const CMenu& menu, int x, int y, CWnd* owner) {
            // Identifiers are appended, so a second showing would lengthen the list, while the
            // point and the owner hold the latest showing only. The tests therefore also check
            // that m_nShown is 1.
            for (const CMenu::Item& item : menu.GetItems())
                m_Ids.push_back(item.id);
            m_Point = CPoint(x, y);
            m_pOwner = owner;
            ++m_nShown;
            return 0u;
        });
    }
    // Gives back the hook found at construction. Scripts that overlap must end in the reverse
    // order of their start, or an older hook would be put back too early.
    ~TabMenuScript() { SetTrackPopupMenuHook(std::move(m_Previous)); }
    // The hook holds this object's address, so a copy would not receive the notes, and its
    // destructor would put the old hook back a second time.
    TabMenuScript(const TabMenuScript&) = delete;
    TabMenuScript& operator=(const TabMenuScript&) = delete;

    std::vector<UINT> m_Ids;
    CPoint m_Point;
    CWnd* m_pOwner = nullptr;
    int m_nShown = 0;

private:
    TrackPopupMenuHook m_Previous;
};

} // namespace

// Names of up to 15 characters stay whole. A longer one keeps its first 12 and gets three dots,
// again 15 in all: "Sixteen chars!!!" becomes "Sixteen char" and "...".
TEST(PageTabBar, TabsLineUpFromX31AndLongNamesAreCut)
{
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Page-1", "Page-1"},
        {"Fifteen chars!!", "Fifteen chars!!"},
        {"Sixteen chars!!!", "Sixteen char..."},
        {"A name of 23 characters", "A name of 23..."},
        {"", ""},
    };
    TabBarWindow window;
    // Carries the right edge of the last tab to the next round, so each tab must begin exactly
    // where the one before it ends.
    int left = CLayerBar::kFirstTabLeft;
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.bar.AddTab(c.name, page));
        const LayerTab& tab = window.bar.GetTab(page);
        EXPECT_EQ(tab.name, c.shown);
        EXPECT_EQ(tab.page, page);
        EXPECT_EQ(tab.rect.left, left);
        // The width follows from the text as shown, after the cut, plus 20 pixels; the full name
        // plays no part.
        EXPECT_EQ(tab.rect.right - tab.rect.left, ScreenFontTextWidth(c.shown) + 20);
        EXPECT_EQ(tab.rect.bottom - tab.rect.top, PageTabBarHeight());
        EXPECT_EQ(window.bar.GetCurrent(), page); // a new tab is the current one
        left = tab.rect.right;
        ++page;
    }

    // Renaming moves the tabs after it by the change in width.
    const int before = window.bar.GetTab(2).rect.left;
    // The old position and width must be read before RenameTab changes the rectangles. If the
    // width fell from 60 to 30, the next tab's left edge would move 30 pixels to the left.
    const int oldWidth = window.bar.GetTab(1).rect.right - window.bar.GetTab(1).rect.left;
    window.bar.RenameTab("P", 1);
    EXPECT_EQ(window.bar.GetTab(1).name, "P");
    const int newWidth = window.bar.GetTab(1).rect.right - window.bar.GetTab(1).rect.left;
    EXPECT_EQ(newWidth, ScreenFontTextWidth("P") + 20);
    EXPECT_EQ(window.bar.GetTab(2).rect.left, before + newWidth - oldWidth);
}

// A left click on the current tab sends nothing, yet a right click there still sends the command.
// A disabled tab ignores both buttons. Each case has a window of its own, so the lists of commands
// and messages start empty.
TEST(PageTabBar, ClicksSendTheCommandWithThePageExceptOnTheCurrentTab)
{
    struct Case {
        const char* name;
        bool right;
        int clicked;
        int disabled; // -1 none
        std::vector<WPARAM> commands;
        int current;
    };
    const std::vector<Case> cases = {
        {"left on another tab", false, 2, -1, {PageCommand(2)}, 2},
        {"left on the current tab", false, 0, -1, {}, 0},
        {"right on the current tab", true, 0, -1, {PageCommand(0)}, 0},
        {"right on another tab", true, 1, -1, {PageCommand(1)}, 1},
        {"left on a disabled tab", false, 1, 1, {}, 0},
        {"right on a disabled tab", true, 1, 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabBarWindow window;
        for (int i = 0; i < 3; ++i)
            window.bar.AddTab("Page-" + std::to_string(i + 1), i);
        // The last tab added is the current one, so the first must be selected here. Selecting by
        // code sends no command, as the cases with an empty list show.
        window.bar.SelectTab(0);
        if (c.disabled >= 0)
            window.bar.SetTabFlags(c.disabled, CLayerBar::kDisabled);
        const CPoint at = window.Inside(c.clicked);
        if (c.right)
            window.bar.OnRButtonDown(0, at);
        else
            window.bar.OnLButtonDown(0, at);
        EXPECT_EQ(window.frame.m_Commands, c.commands);
        // The frame only notes the command and changes no page, so it is the bar itself that makes
        // the clicked tab current.
        EXPECT_EQ(window.bar.GetCurrent(), c.current);
        // A tab that changes tells the status bar to show its idle text first.
        EXPECT_EQ(window.frame.m_Messages,
                  c.commands.empty() ? std::vector<UINT>{} : std::vector<UINT>{57345});
    }
}

TEST(PageTabBar, TheCommandsUpdateHandlerDisablesTabsAndTheyTurnGrey)
{
    TabBarWindow window;
    for (int i = 0; i < 3; ++i)
        window.bar.AddTab("Page-" + std::to_string(i + 1), i);
    std::vector<UINT> asked;
    // The handler is asked once per tab, with the tab's index in m_nIndex, and can so refuse a
    // single page: here only index 1.
    window.frame.AddUpdate(CLayerBar::kSetActivePageCommand, [&asked](CCmdUI& ui) {
        asked.push_back(ui.m_nIndex);
        ui.Enable(ui.m_nIndex != 1);
        ui.SetCheck(1); // shows nothing on a tab
    });
    window.bar.OnUpdateCmdUI(&window.frame, TRUE);
    EXPECT_EQ(asked, (std::vector<UINT>{0, 1, 2}));
    EXPECT_EQ(window.bar.GetTab(0).flags, 0);
    // The comparison is with the whole value, so the check mark the handler sets must not leave a
    // bit of its own in the flags.
    EXPECT_EQ(window.bar.GetTab(1).flags, CLayerBar::kDisabled);
    EXPECT_EQ(window.bar.GetTab(2).flags, 0);

    // The disabled tab is painted in the grey text colour, the others in black.
    window.bar.Invalidate(FALSE);
    // Paints at once; without it the pixels read below would not yet show the new state.
    window.bar.UpdateWindow();
    // Looks for one pixel of the colour, leaving out two pixels at each side so that the tab's
    // edges do not count. The rectangle is used without taking off a scroll offset, so this suits
    // a bar that is not scrolled.
    const auto hasColor = [&window](int index, COLORREF color) {
        RECT rect = window.bar.GetTab(index).rect;
        for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
            for (int x = rect.left + 2; x < rect.right - 2; ++x)
                if (window.bar.GetWindowPixel(x, y) == color)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColor(1, GetSysColor(COLOR_GRAYTEXT)));
    EXPECT_TRUE(hasColor(2, RGB(0, 0, 0)));
}

TEST(PageTabBar, StatusAndTooltipNameThePageWithAmpersandsDoubled)
{
    TabBarWindow window;
    window.bar.AddTab("Plans & Views", 0);
    window.bar.AddTab("Page-2", 1);
    // With this tab disabled, the status text can be checked over a tab that exists but cannot be
    // chosen.
    window.bar.SetTabFlags(1, CLayerBar::kDisabled);
    // Without a document behind the frame the tab's own name is used.
    EXPECT_EQ(window.bar.GetTabStatusText(0), "Go to Plans && Views");
    std::string text;
    // The result is the index of the tab under the point, and the text comes back through the
    // second argument.
    EXPECT_EQ(window.bar.OnToolHitTest(window.Inside(0), text), 0);
    EXPECT_EQ(text, "Go to Plans && Views");
    // x = 2000 lies beyond the 900 pixel wide frame. The text still holds the last tip at this
    // point, so the empty string below shows that a miss clears it.
    EXPECT_EQ(window.bar.OnToolHitTest(CPoint(2000, 5), text), -1);
    EXPECT_EQ(text, "");

    // The status bar: the page over an enabled tab, "Ready" over a disabled one and off the tabs.
    EXPECT_EQ(window.bar.GetStatusTextAt(window.Inside(0)), "Go to Plans && Views");
    EXPECT_EQ(window.bar.GetStatusTextAt(window.Inside(1)), "Ready");
    EXPECT_EQ(window.bar.GetStatusTextAt(CPoint(2000, 5)), "Ready");
}

// The first visible index is -1 while the bar is not scrolled. With five tabs, four clicks lead
// from -1 to 3, and the two further clicks must change nothing.
TEST(PageTabBar, TheArrowsMoveOneTabAtATimeWithinTheirLimits)
{
    TabBarWindow window;
    for (int i = 0; i < 5; ++i)
        window.bar.AddTab("Page-" + std::to_string(i + 1), i);
    EXPECT_EQ(window.bar.GetFirstVisible(), -1);
    std::vector<int> firstVisible;
    for (int click = 0; click < 6; ++click) {
        window.bar.OnSpinDeltaPos(1);
        firstVisible.push_back(window.bar.GetFirstVisible());
    }
    // The right arrow stops once the fourth tab is the first visible one.
    EXPECT_EQ(firstVisible, (std::vector<int>{0, 1, 2, 3, 3, 3}));
    // The right edge of the first visible tab comes to x = 40. As the tab area begins at 30, the
    // last 10 pixels of that tab stay in view.
    EXPECT_EQ(window.bar.GetScrollOffset(), window.bar.GetTab(3).rect.right - 40);

    std::vector<int> offsets;
    for (int click = 0; click < 6; ++click) {
        window.bar.OnSpinDeltaPos(-1);
        offsets.push_back(window.bar.GetScrollOffset());
    }
    EXPECT_EQ(window.bar.GetFirstVisible(), -1);
    EXPECT_EQ(offsets.back(), 0); // from the first tab the left arrow returns to the start
    // The way back from 3 to -1 takes four clicks, so the offset is already 0 at index 3, and the
    // last two clicks leave it there.
    EXPECT_EQ(offsets[3], 0);

    // A click on the arrow control's halves does the same as the arrows.
    window.bar.OnLButtonDown(0, CPoint(25, 5));
    EXPECT_EQ(window.bar.GetFirstVisible(), 0);
    window.bar.OnLButtonDown(0, CPoint(3, 5));
    EXPECT_EQ(window.bar.GetFirstVisible(), -1);
    // Scrolling by the arrows never chooses a page.
    EXPECT_TRUE(window.frame.m_Commands.empty());
}

// Pages are numbered without gaps: when page 1 goes, the tabs of pages 2 and 3 become pages 1 and
// 2 and move left by the width of the removed tab.
TEST(PageTabBar, RemovingATabRenumbersTheFollowingPagesAndSelectsTheFirst)
{
    TabBarWindow window;
    for (int i = 0; i < 4; ++i)
        window.bar.AddTab("Page-" + std::to_string(i + 1), i);
    // The width and the rectangle are copied before RemoveTab, which moves the tabs that follow.
    const int width = window.bar.GetTab(1).rect.right - window.bar.GetTab(1).rect.left;
    const RECT third = window.bar.GetTab(2).rect;
    window.bar.RemoveTab(1);
    ASSERT_EQ(window.bar.GetTabCount(), 3);
    EXPECT_EQ(window.bar.GetTab(0).page, 0);
    EXPECT_EQ(window.bar.GetTab(1).page, 1);
    EXPECT_EQ(window.bar.GetTab(2).page, 2);
    EXPECT_EQ(window.bar.GetTab(1).name, "Page-3");
    EXPECT_EQ(window.bar.GetTab(1).rect.left, third.left - width);
    // Page 3 was current, being the last one added; the removal makes the first tab current.
    EXPECT_EQ(window.bar.GetCurrent(), 0);

    // A page without a tab changes nothing; removing all empties the bar.
    window.bar.RemoveTab(7);
    EXPECT_EQ(window.bar.GetTabCount(), 3);
    window.bar.RemoveAllTabs();
    EXPECT_EQ(window.bar.GetTabCount(), 0);
    EXPECT_EQ(window.bar.HitTest(CPoint(40, 5)), -1);
}

// Twelve tabs cannot fit, since the tab area ends at a third of the bar, about 300 pixels. The
// last tab is checked at its right edge and the first at its left, the sides where each would be
// cut off.
TEST(PageTabBar, SelectingATabScrollsItIntoTheTabArea)
{
    TabBarWindow window;
    for (int i = 0; i < 12; ++i)
        window.bar.AddTab("A long page name " + std::to_string(i), i);
    const RECT area = window.bar.GetTabArea();
    window.bar.SelectTab(11);
    EXPECT_EQ(window.bar.GetCurrent(), 11);
    EXPECT_LE(window.bar.GetTab(11).rect.right - window.bar.GetScrollOffset(), area.right);
    window.bar.SelectTab(0);
    EXPECT_GE(window.bar.GetTab(0).rect.left - window.bar.GetScrollOffset(), area.left);
}

TEST(PageTabBar, TheTabsMenuOpensOnRightClickAndShiftF10)
{
    TabBarWindow window;
    window.bar.AddTab("Page-1", 0);
    // The order counts in the comparison. 33213 is the command that deletes the current page.
    const std::vector<UINT> items = {32846, 33213, 32844, 104, 0, 32840};
    {
        TabMenuScript menu;
        // The lParam carries the screen point, x = 300 in the low word and y = 400 in the high
        // word, and the menu must open exactly there.
        window.bar.SendMessage(WM_CONTEXTMENU, 0, MAKELONG(300, 400));
        EXPECT_EQ(menu.m_nShown, 1);
        EXPECT_EQ(menu.m_Ids, items);
        EXPECT_EQ(menu.m_Point, CPoint(300, 400));
    }
    {
        TabMenuScript menu;
        // The Shift state is set by hand, as the dispatched message tells of F10 only. It is
        // cleared afterwards so that later tests do not find the key held down.
        RecordKeyState(VK_SHIFT, true);
        window.bar.DispatchInput(WM_KEYDOWN, VK_F10, 0);
        RecordKeyState(VK_SHIFT, false);
        EXPECT_EQ(menu.m_nShown, 1);
        EXPECT_EQ(menu.m_Ids, items);
        // A key press brings no mouse point, so the menu opens at (5, 5) of the bar, turned into
        // screen coordinates.
        POINT corner{5, 5};
        window.bar.ClientToScreen(&corner);
        EXPECT_EQ(menu.m_Point, CPoint(corner.x, corner.y));
    }
}

TEST(PageTabBar, TheScrollBarFillsTheRightTwoThirdsAndItsMessagesReachTheOwner)
{
    TabBarWindow window;
    RECT client;
    window.bar.GetClientRect(&client);
    RECT bar;
    // GetWindowRect gives screen coordinates. They can be compared with the bar's client
    // coordinates here because the frame is created at x = 0.
    window.bar.GetScrollBar().GetWindowRect(&bar);
    const int third = client.right / 3;
    EXPECT_EQ(bar.left, third);
    EXPECT_EQ(bar.right, client.right - GetSystemMetrics(SM_CYVSCROLL));
    EXPECT_EQ(window.bar.GetTabArea().left, 30);
    EXPECT_EQ(window.bar.GetTabArea().right, third);
    EXPECT_EQ(window.bar.CalcFixedLayout(TRUE, TRUE).cy, PageTabBarHeight());

    // The scroll bar belongs to the tab bar, yet the message must reach the frame with the code
    // and the scroll bar's pointer unchanged.
    window.bar.GetScrollBar().SendScrollCode(SB_LINERIGHT);
    ASSERT_EQ(window.frame.m_Scrolls.size(), 1u);
    EXPECT_EQ(window.frame.m_Scrolls[0].first, SB_LINERIGHT);
    EXPECT_EQ(window.frame.m_Scrolls[0].second, &window.bar.GetScrollBar());
}
