// The main window hands the mouse wheel to an open print preview, which turns its sheets.
#include "app/document_windows_fixture.h"
#include "app/main_frm.h"
#include "platform/gdi/printer_setup.h"
#include "view/pr_view.h"
#include "view/preview_bar.h"

#include <gtest/gtest.h>

namespace {

// Opens a print preview over a document window and checks that the main window passes on wheel
// turns and size changes to it. Each test puts a small test paper into the global printer setup
// before the program starts and the preview opens. That setup and the active preview can outlive a
// test body, so the destructor closes the one and puts back the other.
class PreviewWheelTest : public DocumentWindowsTest {
protected:
    ~PreviewWheelTest() override
    {
        // A failed assertion can leave a test with its preview still open; it is closed here,
        // before the base destructor runs.
        if (CPrView* preview = CPrView::GetActive())
            preview->ClosePreview();
        GetPrinterSetup() = m_SavedSetup;
    }

    CPrinterSetup m_SavedSetup = GetPrinterSetup();
};

} // namespace

TEST_F(PreviewWheelTest, TheMainWindowsWheelTurnsThePreviewsSheets)
{
    // A page twice as wide as the 4 x 5 inch test paper prints on two sheets.
    CPrinterSetup setup;
    setup.deviceName = "Test printer";
    // Sizes are in tenths of a millimetre: 4 inches x 254 = 1016, and the page's 2032 below is
    // exactly two such widths.
    setup.paperWidth = 1016;
    setup.paperHeight = 1270;
    setup.dotsPerInch = 96;
    GetPrinterSetup() = setup;
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\nPageSizeX=2032\nPageSizeY=1000\n"));
    ASSERT_EQ(LiveDocuments().size(), 1u);
    CSchematView* view = ViewOf(LiveDocuments().front());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->DoPrintPreview(CPrView::kToolbarId, view));
    CPrView* preview = CPrView::GetActive();
    ASSERT_NE(preview, nullptr);
    ASSERT_GE(preview->GetSheetCount(), 2u);
    EXPECT_EQ(preview->GetCurrentSheet(), 1u);

    EXPECT_FALSE(Main().OnMouseWheel(MK_CONTROL, -120, CPoint(10, 10))) << "Ctrl is not a turn";
    EXPECT_EQ(preview->GetCurrentSheet(), 1u);
    // A negative delta goes on to the next sheet and a positive one goes back, so the current
    // sheet runs 1, 2, 1.
    EXPECT_TRUE(Main().OnMouseWheel(0, -120, CPoint(10, 10)));
    EXPECT_EQ(preview->GetCurrentSheet(), 2u);
    EXPECT_TRUE(Main().OnMouseWheel(0, 120, CPoint(10, 10)));
    EXPECT_EQ(preview->GetCurrentSheet(), 1u);

    preview->ClosePreview();
    EXPECT_FALSE(Main().OnMouseWheel(0, -120, CPoint(10, 10))) << "no preview: nothing turns";
}

TEST_F(PreviewWheelTest, ThePreviewAndItsBarFollowTheMainWindowsSize)
{
    CPrinterSetup setup;
    setup.deviceName = "Test printer";
    setup.paperWidth = 1016;
    setup.paperHeight = 1270;
    setup.dotsPerInch = 96;
    GetPrinterSetup() = setup;
    ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n"));
    CSchematView* view = ViewOf(LiveDocuments().front());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->DoPrintPreview(CPrView::kToolbarId, view));
    CPrView* preview = CPrView::GetActive();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetToolBar(), nullptr);

    for (const SIZE size : {SIZE{900, 700}, SIZE{640, 480}}) {
        SCOPED_TRACE(size.cx);
        Main().MoveWindow(0, 0, size.cx, size.cy);
        // The direct call runs the layout for this size without relying on MoveWindow to deliver a
        // size message.
        Main().OnSize(SIZE_RESTORED, size.cx, size.cy);
        RECT client;
        Main().GetClientRect(&client);
        RECT bar;
        RECT sheet;
        preview->GetToolBar()->GetClientRect(&bar);
        preview->GetClientRect(&sheet);
        EXPECT_EQ(bar.right - bar.left, client.right - client.left);
        EXPECT_EQ(sheet.right - sheet.left, client.right - client.left);
        // The bar and the sheet area fill the client height together, with no gap or overlap.
        EXPECT_EQ(sheet.bottom - sheet.top + CPreviewBar::kHeight, client.bottom - client.top);
    }
}
