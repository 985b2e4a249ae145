// The toolbar driven with synthetic mouse messages on an offscreen frame: its layout and hits,
// rolling, drop-down and pop-up buttons, disabled buttons, hot tracking and the formula edit.

#include "app/toolbar.h"
#include "app/toolbar_calc_edit.h"
#include "platform/controls/combo_box.h"
#include "platform/framework/accel.h"
#include "platform/framework/app.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/registered_names.h"
#include "platform/framework/view.h"
#include "platform/gdi/bitmap.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kFormatBitmap = 133;
constexpr UINT kAlignBitmap = 210;
constexpr UINT kAlignFigures = 32862;
// Third entry of the alternatives SetUp gives button 3, so picking cell 2 of the column must end
// in this id.
constexpr UINT kAlignRight = 32865;
constexpr UINT kLineColor = 32899;

/// A frame that records what its toolbar sends it.
class CToolbarRecordingFrame : public CFrameWnd {
public:
    // The id is captured by value because the loop variable is gone by the time a handler runs.
    // `this` is captured too, so the frame has to stay at one address.
    CToolbarRecordingFrame()
    {
        for (const UINT id :
             {32899u, 32900u, 32862u, 32863u, 32864u, 32865u, 32866u, 32867u, 32868u, 57600u})
            AddCommand(id, [this, id] { commands.push_back(id); });
        // 57601 is the one id here with an update handler. It disables the item and counts the
        // calls, so a test can tell whether the bar asked for the state.
        AddUpdate(57601, [this](CCmdUI& ui) {
            ++updates;
            ui.Enable(FALSE);
        });
        // The disabled command is recorded as well: an empty `commands` then shows that nothing
        // was sent, not that nobody listened.
        AddCommand(57601, [this] { commands.push_back(57601); });
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message number is handed out at run time for the string, so it is compared here and
        // could not be a `case` label. The rectangle is copied out of `lParam` because the sender
        // owns it, and the base class does not see the message.
        if (message == RegisterWindowMessage("Popup toolbar")) {
            popups.push_back(static_cast<UINT>(wParam));
            popupRect = *reinterpret_cast<const RECT*>(lParam);
            return -1;
        }
        // Prompts are only noted in passing; the message still goes on to the base class.
        if (message == WM_SETMESSAGESTRING)
            prompts.push_back(static_cast<UINT>(wParam));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<UINT> commands;
    std::vector<UINT> popups;
    std::vector<UINT> prompts;
    RECT popupRect{};
    int updates = 0;
};

// Each test gets a fresh frame and bar. The bar is declared after the frame, so it is also
// destroyed before its parent.
class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 900, 300}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create(&m_Frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59392));
        ASSERT_TRUE(m_Bar.LoadBitmap(kFormatBitmap));
        // A button, a separator, a pop-up button, the drop-down, a disabled button.
        const std::array<UINT, 6> ids{57600, 0, kLineColor, kAlignFigures, 57601, 0};
        // The tests' button indexes are positions in this array, separators included: 0 is the
        // plain button, 2 the pop-up, 3 the drop-down and 4 the disabled one.
        ASSERT_TRUE(m_Bar.SetButtons(ids.data(), static_cast<int>(ids.size())));
        m_Bar.SetButtonImages(3, kAlignBitmap, 16);
        // The order matters: the command at position n belongs to picture n of the strip. The
        // button starts with 32862, which is not in this list, so a test can tell the initial
        // command from any picked one.
        const std::array<UINT, 6> alternatives{32863, 32864, 32865, 32866, 32867, 32868};
        m_Bar.SetButtonAlternatives(3, alternatives.data(), 6);
        m_Bar.SetPopupButton(kLineColor);
        // The layout gives the bar its place before a test asks for item rectangles, and the
        // immediate paint keeps the first drawing out of what the tests measure.
        m_Frame.RecalcLayout();
        m_Bar.UpdateWindow();
    }

    // The child goes before its parent, and events are processed only after both windows are
    // destroyed.
    void TearDown() override
    {
        m_Bar.DestroyWindow();
        m_Frame.DestroyWindow();
        FrameworkDriver::ProcessEvents();
    }

    // 11 is half of a plain button's 22 pixels. On the 37 pixel wide drop-down the point therefore
    // falls in the picture part, not on the arrow; tests that want the arrow use left + 30.
    CPoint Centre(int index) const
    {
        CRect rect;
        m_Bar.GetItemRect(index, &rect);
        return CPoint(rect.left + 11, rect.top + 11);
    }

    CToolbarRecordingFrame m_Frame;
    CToolBarEx m_Bar;
};

} // namespace

// The spans are running sums from the inside left edge: 10 + 22 = 32, + 8 = 40, + 22 = 62, + 37 =
// 99, + 22 = 121, and the closing separator's 8 gives 129.
TEST_F(ToolBarTest, LayoutAndHitTestFollowTheWidths)
{
    // gripper 10, button 22, separator 8, pop-up button 22, drop-down 22 + 15, button 22
    const std::vector<std::pair<int, int>> spans{{10, 32}, {32, 40},  {40, 62},
                                                 {62, 99}, {99, 121}, {121, 129}};
    CRect inside;
    m_Bar.GetClientRect(&inside);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        CRect rect;
        m_Bar.GetItemRect(static_cast<int>(i), &rect);
        EXPECT_EQ(rect.Width(), spans[i].second - spans[i].first);
        EXPECT_EQ(rect.Height(), 22);
    }
    CRect first;
    m_Bar.GetItemRect(0, &first);
    const int origin = first.left - 10; // the inside left edge
    for (std::size_t i = 0; i < spans.size(); ++i) {
        CRect rect;
        m_Bar.GetItemRect(static_cast<int>(i), &rect);
        EXPECT_EQ(rect.left - origin, spans[i].first);
    }
    const int y = first.top + 5;
    struct Hit {
        int x;
        int index;
    };
    // Right edges are exclusive: offset 31 is the last pixel of button 0 and 32 already belongs to
    // the separator, which is no hit. Offset 98 lies in the arrow part and still counts as button
    // 3; 5 is on the gripper and 400 is past the last item.
    for (const Hit hit :
         {Hit{origin + 5, -1}, Hit{origin + 10, 0}, Hit{origin + 31, 0}, Hit{origin + 32, -1},
          Hit{origin + 39, -1}, Hit{origin + 40, 2}, Hit{origin + 98, 3}, Hit{origin + 99, 4},
          Hit{origin + 125, -1}, Hit{origin + 400, -1}}) {
        SCOPED_TRACE(hit.x - origin);
        EXPECT_EQ(m_Bar.HitTest(CPoint(hit.x, y)), hit.index);
    }
    // The rows are half-open too: top - 1 is just above the button, and top + 22 is the first row
    // below its 22.
    EXPECT_EQ(m_Bar.HitTest(CPoint(origin + 15, first.top - 1)), -1);
    EXPECT_EQ(m_Bar.HitTest(CPoint(origin + 15, first.top + 22)), -1);

    // The size asked is the same whatever the buttons.
    EXPECT_EQ(m_Bar.CalcFixedLayout(TRUE, TRUE), CSize(32676, 27));
    m_Bar.SetButtons(nullptr, 0);
    EXPECT_EQ(m_Bar.CalcFixedLayout(TRUE, TRUE), CSize(32676, 27));
}

TEST_F(ToolBarTest, AClickOnTheGripperRollsTheBarAndTheSettingFollows)
{
    // The cast is unchecked and relies on the class name passed in the call. The combo box is
    // there so that rolling has a control to hide and show again.
    auto* combo = static_cast<CComboBox*>(
        m_Bar.InsertControl("CComboBox", "", RECT{-50, -100, 0, 0}, 5, 1192, 0));
    ASSERT_NE(combo, nullptr);
    BYTE setting = 0;
    // The bar keeps this address and writes 1 or 0 through it whenever it rolls or unrolls.
    m_Bar.SetRolledSetting(&setting);
    CRect bar;
    m_Bar.GetWindowRect(&bar);
    EXPECT_EQ(bar.Height(), 27);

    // x = 3 is inside the 10 pixel gripper. The state is read after press and release together, so
    // the release must not toggle the bar back.
    m_Bar.OnLButtonDown(0, CPoint(3, 5));
    m_Bar.OnLButtonUp(0, CPoint(3, 5));
    EXPECT_TRUE(m_Bar.IsRolled());
    EXPECT_EQ(setting, 1);
    EXPECT_EQ(m_Bar.GetGripperWidth(), 30);
    EXPECT_FALSE(combo->IsWindowVisible());
    m_Bar.GetWindowRect(&bar);
    EXPECT_EQ(bar.Height(), 10);
    // Rolled, a press on a button does nothing.
    m_Bar.OnLButtonDown(0, CPoint(35, 5));
    // The gripper is now 30 pixels wide, so x = 35 is beyond it and the press does not unroll the
    // bar either.
    EXPECT_EQ(m_Bar.GetCapturedButton(), -1);

    // No release follows this time: the press alone unrolls the bar, restoring the gripper, the
    // combo box and the height.
    m_Bar.OnLButtonDown(0, CPoint(3, 5));
    EXPECT_FALSE(m_Bar.IsRolled());
    EXPECT_EQ(setting, 0);
    EXPECT_EQ(m_Bar.GetGripperWidth(), 10);
    EXPECT_TRUE(combo->IsWindowVisible());
    m_Bar.GetWindowRect(&bar);
    EXPECT_EQ(bar.Height(), 27);
}

TEST_F(ToolBarTest, AButtonSendsItsCommandOnTheReleaseOverIt)
{
    // The press only sinks the button and captures it; the command waits for the release, so the
    // user can still back out.
    m_Bar.OnLButtonDown(0, Centre(0));
    EXPECT_NE(m_Bar.GetButtonState(0) & TBBS_PRESSED, 0u);
    EXPECT_TRUE(m_Frame.commands.empty());
    m_Bar.OnLButtonUp(0, Centre(0));
    EXPECT_EQ(m_Frame.commands, (std::vector<UINT>{57600}));
    EXPECT_EQ(m_Bar.GetButtonState(0) & TBBS_PRESSED, 0u);

    // A release elsewhere sends nothing.
    m_Bar.OnLButtonDown(0, Centre(0));
    m_Bar.OnLButtonUp(0, Centre(4));
    // The count is still 1 from the first click. Neither button 0, which was pressed, nor button
    // 4, where the release fell, adds to it.
    EXPECT_EQ(m_Frame.commands.size(), 1u);
    EXPECT_EQ(m_Bar.GetButtonState(0) & TBBS_PRESSED, 0u);
}

TEST_F(ToolBarTest, ADisabledButtonIsRefreshedAtThePressAndSendsNothing)
{
    // The state is asked of the handlers at the press, before the idle pass ever ran.
    EXPECT_EQ(m_Bar.GetButtonState(4) & TBBS_DISABLED, 0u);
    m_Bar.OnLButtonDown(0, Centre(4));
    // At least one, not exactly one: the test requires that the handler was asked, not how often.
    EXPECT_GE(m_Frame.updates, 1);
    EXPECT_NE(m_Bar.GetButtonState(4) & TBBS_DISABLED, 0u);
    EXPECT_EQ(m_Bar.GetCapturedButton(), -1);
    m_Bar.OnLButtonUp(0, Centre(4));
    EXPECT_TRUE(m_Frame.commands.empty());
    // No hot frame either.
    m_Bar.OnMouseMove(0, Centre(4));
    EXPECT_EQ(m_Bar.GetHotButton(), -1);
    EXPECT_EQ(m_Bar.GetButtonState(4) & TBBS_HOT, 0u);

    // Its picture is embossed: face, highlight and shadow only.
    m_Bar.Invalidate();
    m_Bar.UpdateWindow();
    CRect rect;
    m_Bar.GetItemRect(4, &rect);
    // The map's size is the number of distinct colours in the 16 by 15 picture area, 3 pixels in
    // from the button's corner. More than three would mean the coloured picture was drawn, fewer
    // than two that nothing was.
    std::map<COLORREF, int> colours;
    for (int y = rect.top + 3; y < rect.top + 18; ++y)
        for (int x = rect.left + 3; x < rect.left + 19; ++x)
            ++colours[m_Bar.GetWindowPixel(x, y)];
    EXPECT_LE(colours.size(), 3u);
    EXPECT_GE(colours.size(), 2u);
}

TEST_F(ToolBarTest, APopupButtonAsksOnThePressAndStaysSunkenUntilReleased)
{
    const CPoint point = Centre(2);
    m_Bar.OnLButtonDown(0, point);
    ASSERT_EQ(m_Frame.popups, (std::vector<UINT>{kLineColor}));
    CRect item;
    m_Bar.GetItemRect(2, &item);
    // Item rectangles are relative to the bar, but the frame is sent screen coordinates, so the
    // corner is converted before comparing.
    POINT corner{item.left, item.top};
    m_Bar.ClientToScreen(&corner);
    EXPECT_EQ(m_Frame.popupRect.left, corner.x);
    EXPECT_EQ(m_Frame.popupRect.top, corner.y);
    EXPECT_EQ(m_Frame.popupRect.right - m_Frame.popupRect.left, 22);
    EXPECT_EQ(m_Frame.popupRect.bottom - m_Frame.popupRect.top, 22);
    m_Bar.OnLButtonUp(0, point);
    EXPECT_TRUE(m_Frame.commands.empty());
    // Unlike a plain button, this one stays pressed after the mouse is released; only
    // ReleasePressedButtons below raises it and lets presses through again.
    EXPECT_NE(m_Bar.GetButtonState(2) & TBBS_PRESSED, 0u);
    EXPECT_TRUE(m_Bar.IsPopupOpen());
    // Presses are ignored while the palette is open.
    m_Bar.OnLButtonDown(0, Centre(0));
    m_Bar.OnLButtonUp(0, Centre(0));
    EXPECT_TRUE(m_Frame.commands.empty());

    m_Bar.ReleasePressedButtons();
    EXPECT_EQ(m_Bar.GetButtonState(2) & TBBS_PRESSED, 0u);
    EXPECT_FALSE(m_Bar.IsPopupOpen());
}

TEST_F(ToolBarTest, TheDropDownColumnChangesTheCommandAndThePicture)
{
    CRect item;
    m_Bar.GetItemRect(3, &item);
    // 30 pixels in is past the 22 of the picture part and within the 15 of the arrow.
    const CPoint arrow(item.left + 30, item.top + 10);
    // A copy, not a pointer: the button's image changes later, and a pointer would end up
    // comparing the new picture with itself.
    const CImageList::Image before = *m_Bar.GetButtonImage(3);

    // A release outside the column sends nothing and keeps the old command and picture.
    m_Bar.OnLButtonDown(0, arrow);
    ASSERT_TRUE(m_Bar.IsPickerShown());
    CImagePickerWnd& picker = m_Bar.GetPicker();
    CRect column;
    picker.GetWindowRect(&column);
    // One cell plus a pixel of border on either side: 22 + 2 = 24 wide, and for six cells 6 * 22 +
    // 2 = 134 high.
    EXPECT_EQ(column.Width(), 24);
    EXPECT_EQ(column.Height(), 134);
    // The column starts one pixel left of the button, so its border hangs outside and the cells
    // line up with the button.
    POINT below{item.left - 1, item.bottom};
    m_Bar.ClientToScreen(&below);
    EXPECT_EQ(column.left, below.x);
    EXPECT_EQ(column.top, below.y);
    // The points stay in the bar's coordinates while the column is open. Cells begin one pixel
    // below item.bottom, so this one is 50 rows into them, and 50 / 22 gives cell 2.
    m_Bar.OnMouseMove(MK_LBUTTON, CPoint(item.left + 10, item.bottom + 2 + 2 * 22 + 5));
    EXPECT_EQ(picker.GetHotCell(), 2);
    m_Bar.OnMouseMove(MK_LBUTTON, CPoint(item.left + 200, item.bottom + 40));
    EXPECT_EQ(picker.GetHotCell(), -1);
    m_Bar.OnLButtonUp(0, CPoint(item.left + 200, item.bottom + 40));
    EXPECT_FALSE(m_Bar.IsPickerShown());
    EXPECT_TRUE(m_Frame.commands.empty());
    // Cell 2 was hot on the way, so the command must be put back once the pointer has left the
    // column.
    EXPECT_EQ(m_Bar.GetItemID(3), kAlignFigures);
    EXPECT_EQ(m_Bar.GetButtonImage(3)->pixels, before.pixels);

    // Over the third cell the command becomes Align Right and its prompt shows; the release
    // sends it and the button keeps the third picture.
    m_Frame.prompts.clear();
    m_Bar.OnLButtonDown(0, arrow);
    const CPoint third(item.left + 10, item.bottom + 1 + 2 * 22 + 10);
    m_Bar.OnMouseMove(MK_LBUTTON, third);
    // The id changes while the button is still held, before any release.
    EXPECT_EQ(m_Bar.GetItemID(3), kAlignRight);
    ASSERT_FALSE(m_Frame.prompts.empty());
    EXPECT_EQ(m_Frame.prompts.back(), kAlignRight);
    m_Bar.OnLButtonUp(0, third);
    EXPECT_EQ(m_Frame.commands, (std::vector<UINT>{kAlignRight}));
    EXPECT_EQ(m_Bar.GetItemID(3), kAlignRight);
    EXPECT_NE(m_Bar.GetButtonImage(3)->pixels, before.pixels);
    // The expected pictures are cut from the same bitmap, with the same cell size and mask colour,
    // so whole pixel arrays can be compared.
    CImageList alternatives;
    alternatives.Create(16, 15);
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(kAlignBitmap));
    alternatives.Add(strip, CToolBarEx::kMaskColor);
    EXPECT_EQ(m_Bar.GetButtonImage(3)->pixels, alternatives.GetImage(2)->pixels);

    // The view selects an alternative by its command.
    EXPECT_TRUE(m_Bar.SelectAlternative(32863));
    EXPECT_EQ(m_Bar.GetButtonImage(3)->pixels, alternatives.GetImage(0)->pixels);
    // 57600 is a command on this bar, but of button 0 and not an alternative, so it is refused.
    EXPECT_FALSE(m_Bar.SelectAlternative(57600));
}

TEST_F(ToolBarTest, AGroupWithFewerCommandsThanPicturesOffersOnlyCellsWithBoth)
{
    const std::array<UINT, 2> two{32863, 32864};
    // This replaces the six commands from SetUp while the picture strip stays as it was, so the
    // shorter list sets the number of cells.
    m_Bar.SetButtonAlternatives(3, two.data(), 2);
    CRect item;
    m_Bar.GetItemRect(3, &item);
    m_Bar.OnLButtonDown(0, CPoint(item.left + 30, item.top + 10));
    EXPECT_EQ(m_Bar.GetPicker().GetCellCount(), 2);
    CRect column;
    m_Bar.GetPicker().GetWindowRect(&column);
    EXPECT_EQ(column.Height(), 2 * 22 + 2);
    m_Bar.OnLButtonUp(0, CPoint(item.left + 200, item.bottom + 40));
}

TEST_F(ToolBarTest, HotTrackingRepaintsOnlyTheChangedButtons)
{
    // Pending painting is flushed first, so the list holds only what the mouse moves cause.
    m_Bar.Invalidate();
    m_Bar.UpdateWindow();
    m_Bar.ResetPaintedRects();
    m_Bar.OnMouseMove(0, Centre(0));
    EXPECT_EQ(m_Bar.GetHotButton(), 0);
    CRect first;
    m_Bar.GetItemRect(0, &first);
    EXPECT_EQ(m_Bar.GetPaintedRects(), (std::vector<CRect>{first}));

    m_Bar.ResetPaintedRects();
    m_Bar.OnMouseMove(0, Centre(0) + CPoint(3, 0)); // the same button: nothing
    EXPECT_TRUE(m_Bar.GetPaintedRects().empty());

    m_Bar.OnMouseMove(0, Centre(2));
    CRect third;
    m_Bar.GetItemRect(2, &third);
    // The comparison covers the order as well: the button losing the hot frame is painted first,
    // then the one gaining it.
    EXPECT_EQ(m_Bar.GetPaintedRects(), (std::vector<CRect>{first, third}));
    EXPECT_EQ(m_Bar.GetButtonState(0) & TBBS_HOT, 0u);
    EXPECT_NE(m_Bar.GetButtonState(2) & TBBS_HOT, 0u);

    // The pointer leaves the bar: the hot frame goes.
    m_Bar.OnMouseLeave();
    EXPECT_EQ(m_Bar.GetHotButton(), -1);
    EXPECT_EQ(m_Bar.GetButtonState(2) & TBBS_HOT, 0u);
}

TEST_F(ToolBarTest, LosingTheCaptureRaisesThePressedButton)
{
    m_Bar.OnLButtonDown(0, Centre(0));
    ASSERT_EQ(CWnd::GetCapture(), &m_Bar);
    CWnd other;
    other.SetCapture(); // the capture goes elsewhere: WM_CANCELMODE
    EXPECT_EQ(m_Bar.GetCapturedButton(), -1);
    EXPECT_EQ(m_Bar.GetButtonState(0) & TBBS_PRESSED, 0u);
    // The capture is given up while `other` still exists, since it is a local of this test.
    CWnd::ReleaseCapture();
    // The late release finds no captured button, so it sends nothing even though it lies over the
    // button first pressed.
    m_Bar.OnLButtonUp(0, Centre(0));
    EXPECT_TRUE(m_Frame.commands.empty());
}

TEST_F(ToolBarTest, TooltipsComeFromTheCommandsString)
{
    std::string text;
    EXPECT_EQ(m_Bar.OnToolHitTest(Centre(0), text), 57600);
    EXPECT_EQ(text, "New");
    EXPECT_EQ(m_Bar.OnToolHitTest(CPoint(2, 2), text), -1);
    // The drop-down's text belongs to the command it currently carries, here still the initial
    // 32862.
    EXPECT_TRUE(m_Bar.GetToolTipAt(Centre(3), text));
    EXPECT_EQ(text, "Align Figures");
}

// ---- The formula edit.

namespace {

/// A view that records the commands the formula edit sends it, with an accelerator-like
/// Backspace handler of its own.
class CFormulaView : public CView {
public:
    // 32979 can arrive from the edit's change notice or from an accelerator; both land in the same
    // list, so its length shows whether a key was handled twice.
    CFormulaView()
    {
        for (const UINT id : {32879u, 32880u, 32979u})
            AddCommand(id, [this, id] { commands.push_back(id); });
    }
    void OnDraw(CDC* /*dc*/) override {}
    std::vector<UINT> commands;
};

} // namespace

TEST(FormulaEdit, KeysReachTheEditBeforeTheViewAndCommandsReachTheView)
{
    CWinApp app;
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame(RECT{0, 0, 700, 300}, nullptr, false));
    app.m_pMainWnd = &frame;
    CFormulaView view;
    ASSERT_TRUE(view.CreateEx(WS_CHILD | WS_VISIBLE, RECT{0, 60, 700, 300}, &frame, 59648));
    frame.SetView(&view);
    CToolBarEx bar;
    ASSERT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 59395));
    const std::array<UINT, 4> ids{32879, 32880, 0, 0};
    ASSERT_TRUE(bar.SetButtons(ids.data(), 4));
    auto* edit = static_cast<CCalcEdit*>(
        bar.InsertControl("CCalcEdit", "", RECT{-600, -18, 0, 0}, 2, 32878, 0));
    ASSERT_NE(edit, nullptr);
    edit->SetEnterCommand(32880);
    edit->SetEscapeCommand(32879);
    edit->SetChangeCommand(32979);
    frame.RecalcLayout();

    // The edit reaches 10 pixels before the bar's right edge after every resize.
    for (const int width : {700, 500, 1000}) {
        SCOPED_TRACE(width);
        frame.MoveWindow(0, 0, width, 300);
        frame.RecalcLayout();
        CRect barRect;
        bar.GetClientRect(&barRect);
        CRect editRect;
        edit->GetWindowRect(&editRect);
        EXPECT_EQ(editRect.right, barRect.right - 10);
    }

    // The frame translates Backspace and Delete as accelerators of the view's commands.
    static constexpr std::array<ACCEL, 2> kKeys{
        ACCEL{FVIRTKEY, static_cast<WORD>(VK_BACK), 32979},
        ACCEL{FVIRTKEY, static_cast<WORD>(VK_DELETE), 32979}};
    // Both keys map to the id the edit sends on a change. A key the frame took first would add a
    // command but leave the text as it was.
    const CAcceleratorTable keys(kKeys);
    frame.SetAccelTable(&keys);

    // A change sends 32979; Backspace with nothing selected deletes one character.
    edit->SetEditText("=12");
    EXPECT_EQ(view.commands, (std::vector<UINT>{32979}));
    // The caret stands behind the third character, so Backspace turns "=12" into "=1"; from
    // position 0, Delete then removes the "=" and leaves "1".
    edit->SetSel(3, 3);
    EXPECT_TRUE(edit->DispatchInput(WM_KEYDOWN, VK_BACK));
    EXPECT_EQ(edit->GetWindowText(), "=1");
    edit->SetSel(0, 0);
    EXPECT_TRUE(edit->DispatchInput(WM_KEYDOWN, VK_DELETE));
    EXPECT_EQ(edit->GetWindowText(), "1");
    // Only the changes sent 32979, never the accelerators.
    EXPECT_EQ(view.commands, (std::vector<UINT>{32979, 32979, 32979}));
    view.commands.clear();
    EXPECT_TRUE(edit->DispatchInput(WM_KEYDOWN, VK_RETURN));
    EXPECT_TRUE(edit->DispatchInput(WM_KEYDOWN, VK_ESCAPE));
    EXPECT_EQ(view.commands, (std::vector<UINT>{32880, 32879}));

    // The application and the frame hold pointers to locals of this test, so they are cleared
    // before the windows are destroyed, children ahead of the frame.
    app.m_pMainWnd = nullptr;
    frame.SetAccelTable(nullptr);
    frame.SetView(nullptr);
    view.DestroyWindow();
    bar.DestroyWindow();
    frame.DestroyWindow();
    FrameworkDriver::ProcessEvents();
}

TEST_F(ToolBarTest, APressAndReleaseOnTheArrowWithoutAMoveKeepsTheCommand)
{
    CRect item;
    m_Bar.GetItemRect(3, &item);
    const CPoint arrow(item.left + 30, item.top + 10);
    const CImageList::Image before = *m_Bar.GetButtonImage(3);
    m_Bar.OnLButtonDown(0, arrow);
    ASSERT_TRUE(m_Bar.IsPickerShown());
    // No cell is hot until the pointer moves over one.
    EXPECT_EQ(m_Bar.GetPicker().GetHotCell(), -1);
    // The arrow is on the button, above the column, so the release happens with no hot cell. It
    // must close the column without falling back to the first cell.
    m_Bar.OnLButtonUp(0, arrow);
    EXPECT_FALSE(m_Bar.IsPickerShown());
    EXPECT_TRUE(m_Frame.commands.empty());
    EXPECT_EQ(m_Bar.GetItemID(3), kAlignFigures);
    EXPECT_EQ(m_Bar.GetButtonImage(3)->pixels, before.pixels);
}
