// The splash at the start: shown over the main window unless the command line switches it off,
// gone after its time or at the first press, which it eats.

#include "app/document_windows_fixture.h"
#include "app/splash_wnd.h"
#include "platform/framework/popup_window.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

class SplashTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        CSchematApp::AllowSplash(true);
    }

    void TearDown() override
    {
        CSchematApp::AllowSplash(false);
        if (CSplashWnd* splash = CSplashWnd::GetSplash())
            splash->OnTimer(1);
        RunDeferredCalls();
        DocumentWindowsTest::TearDown();
    }
};

TEST_F(SplashTest, TheNoSplashSwitchShowsNone)
{
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n", {"--dde", "--no-splash"}));
    EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
}

TEST_F(SplashTest, AKeyDuringTheSplashClosesItAndIsDropped)
{
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n", {"--dde"}));
    CSplashWnd* splash = CSplashWnd::GetSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->IsWindowVisible());
    BITMAP picture{};
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(CSplashWnd::kBitmapId));
    bitmap.GetBitmap(&picture);
    RECT placed;
    splash->GetWindowRect(&placed);
    EXPECT_EQ(placed.right - placed.left, picture.bmWidth);
    EXPECT_EQ(placed.bottom - placed.top, picture.bmHeight);

    // Ctrl+N would make a drawing: the splash takes it instead.
    const std::size_t before = LiveDocuments().size();
    FrameworkDriver::PressKey(&Main(), 'N', TRUE);
    EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
    EXPECT_EQ(LiveDocuments().size(), before);
    RunDeferredCalls(); // the splash object goes
    FrameworkDriver::PressKey(&Main(), 'N', TRUE);
    EXPECT_EQ(LiveDocuments().size(), before + 1);
}

TEST_F(SplashTest, ItsTimerEndsItAndAPressAfterwardsIsNotEaten)
{
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n", {"--dde"}));
    CSplashWnd* splash = CSplashWnd::GetSplash();
    ASSERT_NE(splash, nullptr);
    splash->OnTimer(1);
    EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
    RunDeferredCalls();
    MSG press{};
    press.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&press));
    // Only one splash at a time, and none once disabled.
    CSplashWnd::EnableSplash(TRUE);
    CSplashWnd::ShowSplash(&Main());
    CSplashWnd* first = CSplashWnd::GetSplash();
    ASSERT_NE(first, nullptr);
    CSplashWnd::ShowSplash(&Main());
    EXPECT_EQ(CSplashWnd::GetSplash(), first);
    press.message = 0x00A4; // WM_NCRBUTTONDOWN
    EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(&press));
    RunDeferredCalls();
    CSplashWnd::EnableSplash(FALSE);
    CSplashWnd::ShowSplash(&Main());
    EXPECT_EQ(CSplashWnd::GetSplash(), nullptr);
}
