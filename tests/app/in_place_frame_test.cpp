// The in-place frame with one of our frames as the container: its bars in the container's frame,
// the boxes over their separators, the drop-downs, the library bar, what the application's
// accessors answer while it is the main window, and what goes when it ends.

#include "app/document_windows_fixture.h"
#include "app/ipframe.h"
#include "app/status_panes.h"
#include "app/popup_tool_wnd.h"
#include "app/toolbar.h"
#include "app/toolbar_boxes.h"
#include "document/rich_document.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/controls/bar_control.h"
#include "platform/framework/frame_wnd.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> InPlaceBarIds(const CToolBarEx* bar)
{
    std::vector<UINT> ids;
    for (int i = 0; bar && i < bar->GetCount(); ++i)
        ids.push_back(bar->GetItemID(i));
    return ids;
}

CPoint InPlaceButtonCentre(const CToolBarEx& bar, int index)
{
    RECT rect;
    bar.GetItemRect(index, &rect);
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

} // namespace

class InPlaceFrameTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        StartEmpty();
        ASSERT_TRUE(m_Container.CreateFrame(RECT{0, 0, 900, 700}, nullptr, false));
        ASSERT_TRUE(m_Frame.CreateInPlace(&m_Container, &m_Container, RECT{100, 100, 500, 400}));
        m_pMainFrame = m_App->m_pMainWnd;
        m_App->m_pMainWnd = &m_Frame; // the in-place frame is the main window while active
    }

    void TearDown() override
    {
        if (m_App)
            m_App->m_pMainWnd = m_pMainFrame;
        if (m_Frame.IsWindow())
            m_Frame.DestroyWindow();
        if (m_Container.IsWindow())
            m_Container.DestroyWindow();
        DocumentWindowsTest::TearDown();
    }

    CFrameWnd m_Container;
    CInPlaceFrame m_Frame;
    CWnd* m_pMainFrame = nullptr;
};

TEST_F(InPlaceFrameTest, TheBarsHoldTheirCommandsInOrderWithTheBoxesOverTheirSeparators)
{
    const std::vector<UINT> standard{
        57600, 57601, 57603, 0,     57607, 57609, 0,     57635, 57634, 57637, 0,     57643,
        57644, 0,     32852, 0,     32774, 32778, 0,     32777, 32787, 32788, 32789, 32790,
        32791, 0,     32823, 1189,  0,     1171,  32799, 32813, 32815, 0,     1192,  0};
    // The boxes' positions answer the boxes' ids (the labels' 32897).
    const std::vector<UINT> format{32897, 32899, 32900, 32901, 32896, 0,     32897, 32786,
                                   32902, 32854, 0,     32862, 32869, 32991, 0,     32841,
                                   33158, 0,     32792, 32793, 32784, 32785, 0,     32843,
                                   33159, 0,     32845, 32847, 0};
    const std::vector<UINT> text{32897, 1187, 1188, 1173, 1174, 1175, 1176, 1177, 1178,
                                 0,    1179, 1180, 1181, 0, 1183, 1184, 1185, 0};
    EXPECT_EQ(InPlaceBarIds(m_Frame.GetStandardToolBar()), standard);
    EXPECT_EQ(InPlaceBarIds(m_Frame.GetFormatToolBar()), format);
    EXPECT_EQ(InPlaceBarIds(m_Frame.GetTextToolBar()), text);
    // The bars live in the container's frame and report to the in-place frame.
    for (CToolBarEx* bar : {m_Frame.GetStandardToolBar(), m_Frame.GetFormatToolBar(),
                            m_Frame.GetTextToolBar()}) {
        EXPECT_EQ(bar->GetParent(), &m_Container);
        EXPECT_EQ(bar->GetOwner(), &m_Frame);
        EXPECT_NE(bar->GetBarStyle() & CBRS_TOOLTIPS, 0u);
    }
    EXPECT_EQ(m_Frame.GetLibraryBar()->GetParent(), &m_Container);
    EXPECT_TRUE(m_Frame.IsDropTargetRegistered());

    // The hosted boxes: zoom at 29 and the layer box after "Zoom Box" (32815 at 32) at 34.
    struct Box {
        CToolBarEx* bar;
        int index;
        UINT id;
    };
    const Box boxes[] = {
        {m_Frame.GetFormatToolBar(), 0, 32897},   {m_Frame.GetFormatToolBar(), 6, 32897},
        {m_Frame.GetStandardToolBar(), 29, 1171}, {m_Frame.GetStandardToolBar(), 34, 1192},
        {m_Frame.GetTextToolBar(), 0, 32897},     {m_Frame.GetTextToolBar(), 1, 1187},
        {m_Frame.GetTextToolBar(), 2, 1188},
    };
    for (const Box& box : boxes) {
        bool found = false;
        for (const auto& control : box.bar->GetControls()) {
            if (control->GetDlgCtrlID() != box.id)
                continue;
            RECT placed;
            control->GetWindowRect(&placed);
            RECT item;
            box.bar->GetItemRect(box.index, &item);
            found = found || placed.left == item.left;
        }
        EXPECT_TRUE(found) << box.id << " at " << box.index;
    }
    EXPECT_EQ(m_Frame.GetStandardToolBar()->CommandToIndex(32815) + 2,
              34); // the layer box follows Zoom Box after a separator
    EXPECT_EQ(m_Frame.GetLayerCombo()->GetCount(), 9);
    EXPECT_GT(m_Frame.GetFontNameCombo()->GetCount(), 0);
    EXPECT_EQ(m_Frame.GetFontSizeCombo()->GetCount(), 17);
}

TEST_F(InPlaceFrameTest, MakeSameOffersItsThreeCommandsAndTextColorSendsItsCommand)
{
    CToolBarEx& format = *m_Frame.GetFormatToolBar();
    const int same = format.CommandToIndex(32991);
    ASSERT_GE(same, 0);
    EXPECT_NE(format.GetButtonStyle(same) & TBSTYLE_DROPDOWN, 0u);
    // The picker opens on the arrow with one cell per command.
    m_Frame.AddCommand(32991, [] {});
    RECT rect;
    format.GetItemRect(same, &rect);
    format.OnLButtonDown(0, CPoint(rect.right - 3, (rect.top + rect.bottom) / 2));
    ASSERT_TRUE(format.IsPickerShown());
    EXPECT_EQ(format.GetPicker().GetCellCount(), 3);
    format.OnLButtonUp(0, CPoint(rect.right - 3, (rect.top + rect.bottom) / 2));
    FrameworkDriver::ProcessEvents();
    EXPECT_FALSE(format.SelectAlternative(33235)); // "Same Style" is not offered here
    EXPECT_TRUE(format.SelectAlternative(33001));

    // "Text Color" is a plain button of the in-place text bar.
    CToolBarEx& text = *m_Frame.GetTextToolBar();
    const int color = text.CommandToIndex(1175);
    EXPECT_EQ(text.GetButtonStyle(color) & TBSTYLE_POPUP, 0u);
    EXPECT_EQ(text.CommandToIndex(1249), -1);
    int sent = 0;
    m_Frame.AddCommand(1175, [&sent] { ++sent; });
    const CPoint centre = InPlaceButtonCentre(text, color);
    text.OnLButtonDown(0, centre);
    text.OnLButtonUp(0, centre);
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(m_Frame.GetPopupList().empty());
    EXPECT_FALSE(text.IsPopupOpen());
    // The format bar's colour buttons do open palettes, owned by the in-place frame.
    RECT lineRect;
    format.GetItemRect(format.CommandToIndex(32899), &lineRect);
    EXPECT_EQ(m_Frame.OnPopupToolbar(32899, &lineRect), 0);
    ASSERT_EQ(m_Frame.GetPopupList().size(), 1u);
    EXPECT_EQ(m_Frame.GetPopupList()[0]->GetOwner(), &m_Frame);
    // Closed as a user closes it: the palette goes, and with it its hold on the mouse.
    m_Frame.GetPopupList()[0]->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    FrameworkDriver::ProcessEvents();
    FrameworkDriver::ProcessEvents();
    EXPECT_TRUE(m_Frame.GetPopupList().empty());
    EXPECT_EQ(CPopupToolWnd::GetLiveCount(), 0);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(InPlaceFrameTest, TheAccessorsAnswerTheInPlaceBarsAndItsStatusBarTakesNoText)
{
    EXPECT_EQ(m_App->GetActiveInPlaceFrame(), &m_Frame);
    EXPECT_EQ(m_App->GetActiveMainFrame(), nullptr);
    EXPECT_EQ(m_App->GetStandardToolBar(), m_Frame.GetStandardToolBar());
    EXPECT_EQ(m_App->GetFormatToolBar(), m_Frame.GetFormatToolBar());
    EXPECT_EQ(m_App->GetTextToolBar(), m_Frame.GetTextToolBar());
    EXPECT_EQ(m_App->GetLibraryBar(), m_Frame.GetLibraryBar());
    EXPECT_EQ(m_App->GetZoomCombo(), m_Frame.GetZoomCombo());
    EXPECT_EQ(m_App->GetLayerCombo(), m_Frame.GetLayerCombo());
    EXPECT_EQ(m_App->GetFontNameCombo(), m_Frame.GetFontNameCombo());
    EXPECT_EQ(m_App->GetFontSizeCombo(), m_Frame.GetFontSizeCombo());
    EXPECT_EQ(m_App->GetFormulaBar(), nullptr);
    EXPECT_EQ(m_App->GetFormulaEdit(), nullptr);
    CIndicatorStatusBar* status = m_App->GetStatusBar();
    ASSERT_EQ(status, m_Frame.GetStatusBar());
    EXPECT_FALSE(status->IsWindow());
    status->SetPositionPanes("W: 10 mm", "X: 5 mm");
    status->ClearPositionPanes();
    EXPECT_EQ(status->GetCount(), 0);
    EXPECT_FALSE(status->IsWindow());

    // Back to the main frame, the accessors answer its bars again.
    m_App->m_pMainWnd = m_pMainFrame;
    EXPECT_EQ(m_App->GetActiveInPlaceFrame(), nullptr);
    EXPECT_EQ(m_App->GetStandardToolBar(), Main().GetStandardToolBar());
    EXPECT_EQ(m_App->GetFormulaBar(), Main().GetFormulaBar());
}

TEST_F(InPlaceFrameTest, TheLibraryBarShowsOnceALibraryOpensAndTheBarsGoWithTheFrame)
{
    CLibraryBar* library = m_Frame.GetLibraryBar();
    m_Container.RecalcLayout();
    EXPECT_FALSE(library->IsVisible());
    EXPECT_FALSE(m_Frame.GetTextToolBar()->IsVisible());
    EXPECT_TRUE(m_Frame.GetStandardToolBar()->IsVisible());

    // Open Library: the chosen file opens in the in-place library bar, which shows.
    const std::string path = m_Folder.File("Parts.sgl");
    CShapeLibrary parts;
    parts.SetName("Parts");
    parts.AddItem(rich_document::MakeGeometry(1, nullptr), -1, nullptr);
    ASSERT_TRUE(parts.SaveToFile(path));
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{path}, m_Folder.GetPath()});
    EXPECT_TRUE(FrameworkDriver::SendCommand(&m_Frame, 32852));
    m_Container.RecalcLayout();
    EXPECT_EQ(library->GetLibraryCount(), 1);
    EXPECT_TRUE(library->IsVisible());

    const std::size_t before = m_Container.GetControlBars().size();
    EXPECT_GE(before, 4u);
    m_Frame.DestroyWindow();
    EXPECT_EQ(m_Container.GetControlBars().size(), before - 4);
    EXPECT_EQ(m_Frame.GetStandardToolBar(), nullptr);
    EXPECT_EQ(m_Frame.GetLibraryBar(), nullptr);
}
