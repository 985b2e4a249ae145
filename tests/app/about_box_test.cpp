// The About box: its areas around the centre of its client area, the cursor and the status text
// over them, and a click that opens an area's address.

#include "app/about_dlg.h"
#include "app/document_windows_fixture.h"
#include "app/status_panes.h"
#include "platform/framework/string_table.h"
#include "platform/shell/shell_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs each test on an application started empty, with the launcher's request list cleared before
// and after. The launcher is reached through a global Get(), so requests left by one test would
// otherwise show up in the next.
class AboutBoxTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        CShellLauncher::Get().ClearRequests();
        StartEmpty();
    }
    void TearDown() override
    {
        CShellLauncher::Get().ClearRequests();
        DocumentWindowsTest::TearDown();
    }

    std::string StatusText() { return m_App->GetStatusBar()->GetPaneText(0); }
};

TEST_F(AboutBoxTest, TheAreasLieAroundTheClientCentre)
{
    CAboutDlg about(&Main());
    ASSERT_TRUE(about.Create(CAboutDlg::kTemplateId, &Main()));
    RECT client;
    about.GetClientRect(&client);
    const CPoint c((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    // Offsets from the centre, in the order of the area numbers. Areas 4 and 3 lie one above the
    // other: 4 ends before row c.y + 156 and 3 begins at c.y + 157, so that one row belongs to
    // neither.
    const RECT expected[] = {
        {c.x + 35, c.y - 185, c.x + 190, c.y - 170},
        {c.x + 195, c.y - 200, c.x + 235, c.y - 160},
        {c.x + 60, c.y + 157, c.x + 235, c.y + 168},
        {c.x + 60, c.y + 145, c.x + 235, c.y + 156},
    };
    // Areas are numbered from 1, the table from 0.
    for (int area = 1; area <= 4; ++area) {
        SCOPED_TRACE(area);
        const CLinkStatic* link = about.GetLinkArea(area);
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->GetArea() == expected[area - 1]);
        EXPECT_FALSE(link->IsWindowVisible()) << "the areas are never shown";
        // Corners: the top-left inside, the bottom-right outside.
        const RECT& r = expected[area - 1];
        EXPECT_EQ(about.HitArea(CPoint(r.left, r.top)), area);
        EXPECT_EQ(about.HitArea(CPoint(r.right - 1, r.bottom - 1)), area);
        // Right and bottom are exclusive. The check only rules out this area and leaves open what
        // else the point may hit.
        EXPECT_NE(about.HitArea(CPoint(r.right, r.bottom)), area);
    }
    about.DestroyWindow();
}

TEST_F(AboutBoxTest, OverAnAreaTheHandAndItsAddressOutsideTheArrowAndReady)
{
    CAboutDlg about(&Main());
    ASSERT_TRUE(about.Create(CAboutDlg::kTemplateId, &Main()));
    const RECT mail = about.GetLinkArea(2)->GetArea();
    // The handler is called directly with client coordinates, so the test does not depend on where
    // the real pointer is.
    about.OnMouseMove(0, CPoint((mail.left + mail.right) / 2, (mail.top + mail.bottom) / 2));
    EXPECT_EQ(GetCursor(), LoadCursor(254));
    EXPECT_EQ(StatusText(), LoadString(1143));
    // One pixel left of the area and on its exclusive bottom row. Area 1 ends at c.x + 190 and
    // this point is at c.x + 194, so it lies in no area at all.
    about.OnMouseMove(0, CPoint(mail.left - 1, mail.bottom));
    EXPECT_EQ(GetCursor(), LoadCursor(253));
    EXPECT_EQ(StatusText(), "Ready");
    about.DestroyWindow();
}

TEST_F(AboutBoxTest, AClickInAnAreaOpensItsAddressAndElsewhereNothing)
{
    CAboutDlg about(&Main());
    ASSERT_TRUE(about.Create(CAboutDlg::kTemplateId, &Main()));
    const RECT product = about.GetLinkArea(4)->GetArea();
    about.OnLButtonDown(0, CPoint(product.left + 5, product.top + 5));
    // This click falls between two that hit; comparing the whole request list below shows that it
    // adds nothing and that the order of the others is kept.
    about.OnLButtonDown(0, CPoint(5, 5));
    const RECT mail = about.GetLinkArea(2)->GetArea();
    about.OnLButtonDown(0, CPoint(mail.left + 1, mail.top + 1));
    const std::vector<CShellRequest> expected = {
        {CShellRequest::Kind::OpenUrl, LoadString(33277), {}},
        {CShellRequest::Kind::OpenUrl, LoadString(1143), {}},
    };
    const auto requests = CShellLauncher::Get().GetRequests();
    EXPECT_EQ(std::vector<CShellRequest>(requests.begin(), requests.end()), expected);
    about.DestroyWindow();
}

TEST_F(AboutBoxTest, TheAboutCommandRunsTheBox)
{
    CDialogScript dialogs;
    // The script answers the box in place of a user. The cast checks the object's real class, not
    // just the name under which the answer was registered.
    dialogs.Answer("CAboutDlg", [](CWnd& window) {
        EXPECT_NE(dynamic_cast<CAboutDlg*>(&window), nullptr);
        return IDOK;
    });
    EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 57664));
}

} // namespace

namespace {

TEST_F(AboutBoxTest, TheBoxPaintsItsPictureAndOkButton)
{
    CAboutDlg about(&Main());
    ASSERT_TRUE(about.Create(CAboutDlg::kTemplateId, &Main()));
    about.ShowWindow(SW_SHOW);
    // UpdateWindow paints at once instead of waiting for the message loop, so the pixels read
    // below are already drawn.
    about.UpdateWindow();
    // The picture's paper, the face around it and the OK button's frame.
    EXPECT_EQ(about.GetWindowPixel(20, 150), RGB(255, 255, 255));
    EXPECT_EQ(about.GetWindowPixel(3, 3), RGB(212, 208, 200));
    // Halfway down the left edge the sample meets the frame, away from the button's caption.
    const RECT ok = about.GetOkRect();
    EXPECT_EQ(about.GetWindowPixel(ok.left, (ok.top + ok.bottom) / 2), RGB(0, 0, 0));
    about.DestroyWindow();
}

} // namespace
