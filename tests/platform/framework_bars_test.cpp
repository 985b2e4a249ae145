/*
 * Lays out a frame with two top bars and a status bar and checks the resulting rectangles, pane
 * texts and pane styles. The fixture creates the frame first and the bars on it, then runs one
 * layout, so each test starts from the same arrangement. Later changes reach the bars in three
 * ways: at once, with the next idle update, or through a resize. The status bar's panes are
 * addressed by index, while their texts and styles can also be driven by command handlers during
 * idle.
 */
#include "platform/framework/app.h"
#include "platform/framework/control_bar.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/status_bar.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

#include <array>

namespace {

/// A tool bar as the program's are: as wide as the frame allows, 27 pixels high.
class CWideBar : public CControlBar {
public:
    // The width is far beyond any frame used here, so the layout has to cut it to the frame's
    // width.
    CSize CalcFixedLayout(BOOL /*stretch*/, BOOL /*horz*/) override { return CSize(32676, 27); }
};

CRect WindowRect(const CWnd& window)
{
    RECT rect;
    window.GetWindowRect(&rect);
    return CRect(rect);
}

class FrameworkBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 640, 480}, nullptr, false));
        ASSERT_TRUE(m_First.CreateBar(&m_Frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59392));
        ASSERT_TRUE(m_Second.CreateBar(&m_Frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59392));
        ASSERT_TRUE(m_Status.Create(&m_Frame));
        const std::array<UINT, 3> panes{0, 0, 0};
        // Makes the three panes; it must come before SetPaneInfo, which addresses them by index.
        m_Status.SetIndicators(panes);
        // The message pane has a width of 0 and the stretch style, so its size comes from what the
        // other panes leave.
        m_Status.SetPaneInfo(0, 0, SBPS_NOBORDERS | SBPS_STRETCH, 0);
        m_Status.SetPaneInfo(1, 1001, SBPS_NORMAL, 100);
        m_Status.SetPaneInfo(2, 1002, SBPS_NORMAL, 50);
        // The bars get their places only here, after all of them have been created and the panes
        // set up.
        m_Frame.RecalcLayout();
    }

    // Declared first so that it is destroyed last, after the bars that were created on it.
    CFrameWnd m_Frame;
    CWideBar m_First;
    CWideBar m_Second;
    CStatusBar m_Status;
};

TEST_F(FrameworkBarsTest, TopBarsStackInCreationOrderAndTheStatusBarSitsAtTheBottom)
{
    EXPECT_EQ(WindowRect(m_First), CRect(0, 0, 640, 27));
    EXPECT_EQ(WindowRect(m_Second), CRect(0, 27, 640, 54));
    EXPECT_EQ(WindowRect(m_Status), CRect(0, 480 - CStatusBar::kHeight, 640, 480));
    // What remains for the client area starts below both bars, 2 * 27 = 54, and ends at the top of
    // the status bar.
    EXPECT_EQ(m_Frame.GetClientAreaRect(), CRect(0, 54, 640, 480 - CStatusBar::kHeight));

    // Panes from the right edge: widths plus their borders, gaps between them; the message
    // pane takes the rest.
    constexpr int border = 2 * CStatusBar::kPaneBorder;
    // The last pane ends at the frame's right edge, and the others are worked out from there
    // towards the left.
    const int right2 = 640;
    const int left2 = right2 - (50 + border);
    const int right1 = left2 - CStatusBar::kGap;
    const int left1 = right1 - (100 + border);
    RECT pane;
    m_Status.GetItemRect(2, &pane);
    EXPECT_EQ(pane.left, left2);
    EXPECT_EQ(pane.right, right2);
    m_Status.GetItemRect(1, &pane);
    EXPECT_EQ(pane.left, left1);
    EXPECT_EQ(pane.right, right1);
    m_Status.GetItemRect(0, &pane);
    EXPECT_EQ(pane.left, 0);
    EXPECT_EQ(pane.right, left1 - CStatusBar::kGap);
}

TEST_F(FrameworkBarsTest, HidingABarMovesTheOthersUpAndADelayedShowWaitsForIdle)
{
    // Without the delay the layout runs within the call, so the second bar has already moved from
    // 27 up to 0.
    m_Frame.ShowControlBar(&m_First, FALSE, FALSE);
    EXPECT_FALSE(m_First.IsVisible());
    EXPECT_EQ(WindowRect(m_Second), CRect(0, 0, 640, 27));

    // Shown with delay: nothing moves until the layout runs.
    m_Frame.ShowControlBar(&m_First, TRUE, TRUE);
    // The visible state changes at once even with a delay; only the rectangles wait.
    EXPECT_TRUE(m_First.IsVisible());
    EXPECT_TRUE(m_Frame.IsLayoutPending());
    EXPECT_EQ(WindowRect(m_Second), CRect(0, 0, 640, 27));
    // The idle update carries out the pending layout and clears the mark.
    m_Frame.OnIdleUpdateCmdUI();
    EXPECT_FALSE(m_Frame.IsLayoutPending());
    EXPECT_EQ(WindowRect(m_First), CRect(0, 0, 640, 27));
    EXPECT_EQ(WindowRect(m_Second), CRect(0, 27, 640, 54));

    // A frame narrower than the bars cuts them; a resize lays them out again.
    m_Frame.MoveWindow(0, 0, 300, 200);
    // Nothing called RecalcLayout, so the move itself must have brought the new width and the
    // status bar's new place.
    EXPECT_EQ(WindowRect(m_Second), CRect(0, 27, 300, 54));
    EXPECT_EQ(WindowRect(m_Status), CRect(0, 200 - CStatusBar::kHeight, 300, 200));
}

TEST_F(FrameworkBarsTest, TheMessagePaneShowsPromptsAndTextsAtOnce)
{
    struct Case {
        WPARAM id;
        const char* text;
        const char* shown;
    };
    // An id without a text shows the prompt belonging to that id, and a text given with id 0 is
    // shown as it is. With neither, the pane is emptied.
    const Case cases[] = {
        {57345, nullptr, "Ready"},
        {0, "Drag to draw", "Drag to draw"},
        {61190, nullptr, "Close the window and offer to save its documents"},
        {0, nullptr, ""},
    };
    UINT previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const LRESULT answer =
            m_Frame.SendMessage(WM_SETMESSAGESTRING, c.id, reinterpret_cast<LPARAM>(c.text));
        // The answer is the id of the message shown before, so it runs one case behind: 0, 57345,
        // 0, 61190.
        EXPECT_EQ(static_cast<UINT>(answer), previous);
        EXPECT_EQ(m_Status.GetPaneText(0), c.shown);
        previous = static_cast<UINT>(c.id);
    }
    m_Status.SetPaneText(1, "OVR");
    EXPECT_EQ(m_Status.GetPaneText(1), "OVR");
    // Translates a command id back to its pane's index, as set up by SetPaneInfo.
    EXPECT_EQ(m_Status.CommandToIndex(1002), 2);
}

TEST_F(FrameworkBarsTest, IndicatorPanesFollowTheirCommandsAtIdle)
{
    // Pane 1's command has a handler that disables it; pane 2's has none.
    m_Frame.AddUpdate(1001, [](CCmdUI& ui) { ui.Enable(FALSE); });
    // This handler only sets a text, so its pane must not end up disabled.
    m_Frame.AddUpdate(1002, [](CCmdUI& ui) { ui.SetText("42"); });
    // The handlers run here and not when they are added, so the panes change only with this call.
    m_Frame.OnIdleUpdateCmdUI();
    EXPECT_NE(m_Status.GetPaneStyle(1) & SBPS_DISABLED, 0u);
    EXPECT_EQ(m_Status.GetPaneText(2), "42");
    EXPECT_EQ(m_Status.GetPaneStyle(2) & SBPS_DISABLED, 0u);
}

} // namespace
