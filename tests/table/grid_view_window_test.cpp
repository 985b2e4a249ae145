#include "core/clipboard_text.h"
#include "grid_view_fixture.h"
#include "platform/framework/wnd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SK = SectionKind;
using GridViewWindowTest = GridViewTest;

constexpr UINT kCopy = 57634;
constexpr UINT kAccept = 32880;
constexpr UINT kCancel = 32879;
constexpr UINT kEditChange = 32979;

std::string ClipboardText()
{
    std::string text;
    GetClipboardText(1, &text, nullptr);
    return text;
}

// Copy puts the selected entry's copy text (the value with its unit in values mode, the
// formula in formulas mode) on the clipboard; without a selection it stays as it was.
TEST_F(GridViewWindowTest, CopyPutsTheSelectedEntrysCopyTextOnTheClipboard)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    SetClipboardText(0, "before", nullptr);
    Select(SK::Transform, -1, -1);
    EXPECT_TRUE(m_View.OnCmdMsg(kCopy, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(ClipboardText(), "before");

    for (const BOOL formulas : {FALSE, TRUE}) {
        SCOPED_TRACE(formulas);
        m_View.SetShowFormulas(formulas);
        Select(SK::Transform, 0, 1); // Width
        const std::string expected = Section(SK::Transform).GetCopyText(0, 1);
        ASSERT_FALSE(expected.empty());
        m_View.OnEditCopy();
        EXPECT_EQ(ClipboardText(), expected);
    }
    m_View.SetShowFormulas(FALSE);
    Select(SK::Transform, 0, 1);
    m_View.OnEditCopy();
    EXPECT_NE(ClipboardText().find("mm"), std::string::npos) << ClipboardText();
}

// The formula bar's box sends its commands to the active view: a change marks the edit
// pending, Enter commits it as one undo step, Esc reloads the entry.
TEST_F(GridViewWindowTest, TheFormulaBoxCommandsReachTheTable)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    Select(SK::Transform, 0, 1);
    const std::string loaded = m_Box.GetWindowText();
    m_Box.SetEditText("typed");
    EXPECT_TRUE(m_View.OnCmdMsg(kEditChange, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(m_View.IsEditPending());
    EXPECT_TRUE(m_View.OnCmdMsg(kCancel, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(m_Box.GetWindowText(), loaded);
    EXPECT_FALSE(m_View.IsEditPending());

    m_Box.SetEditText("30 mm");
    m_View.OnCmdMsg(kEditChange, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(m_View.OnCmdMsg(kAccept, CN_COMMAND, nullptr, nullptr));
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 300.0);
    m_Document.Undo();
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 200.0);
}

// The wheel scrolls the table by lines of a hundredth of its height, three to a notch; with
// Shift or Ctrl it does nothing.
TEST_F(GridViewWindowTest, TheWheelScrollsTheTableUnlessShiftOrCtrlIsHeld)
{
    CGeometryFigure& figure = AddRectangle();
    for (int i = 0; i < 30; ++i)
        figure.AddVariable();
    m_View.SetFigure(&figure);
    ASSERT_TRUE(m_View.CanScrollVertically());
    const int line = std::max(1, static_cast<int>(m_View.GetTotalSize().cy / 100));
    const int notch = static_cast<int>(GetMouseScrollLines()) * line;
    for (const UINT held : {static_cast<UINT>(MK_SHIFT), static_cast<UINT>(MK_CONTROL)}) {
        EXPECT_FALSE(m_View.OnMouseWheel(held, -120, CPoint(10, 10)));
        EXPECT_EQ(m_View.GetScrollPosition().y, 0);
    }
    EXPECT_TRUE(m_View.OnMouseWheel(0, -240, CPoint(10, 10)));
    EXPECT_EQ(m_View.GetScrollPosition().y, 2 * notch);
    EXPECT_TRUE(m_View.OnMouseWheel(0, 120, CPoint(10, 10)));
    EXPECT_EQ(m_View.GetScrollPosition().y, notch);
    m_View.OnMouseWheel(0, 1200, CPoint(10, 10));
    EXPECT_EQ(m_View.GetScrollPosition().y, 0); // never above the top
}

} // namespace
