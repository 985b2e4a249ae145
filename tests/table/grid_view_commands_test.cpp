/*
 * Sends command ids to a table view through OnCmdMsg, either to update a menu item or to run the
 * command, and checks the effect on the item, the view, its edit box and the document. A figure is
 * set first, and where it matters a cell is selected, because what Copy offers and what the box
 * reloads depend on them.
 */
#include "grid_view_fixture.h"
#include "platform/framework/cmd_ui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SK = SectionKind;
using GridViewCommandsTest = GridViewTest;

TEST_F(GridViewCommandsTest, TheModeCommandsAreCheckedByModeAndCutAndPrintAreGreyed)
{
    m_View.SetFigure(&AddRectangle());
    struct Case {
        UINT id;
        int check;
        BOOL enabled;
    } const cases[] = {
        {32885, 1, TRUE},  {32884, 0, TRUE},  {57634, 0, TRUE},  {57635, 0, FALSE},
        {57637, 0, TRUE},  {57607, 0, FALSE}, {57609, 0, FALSE}, {57643, 0, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CCmdUI ui(c.id);
        EXPECT_TRUE(m_View.OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.GetCheck(), c.check);
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
    }
    // Insert Row's update leaves the item alone.
    CCmdUI insertRow(32998);
    // Disabled beforehand, since an update that enabled the item would otherwise go unnoticed.
    insertRow.Enable(FALSE);
    EXPECT_TRUE(m_View.OnCmdMsg(32998, CN_UPDATE_COMMAND_UI, &insertRow, nullptr));
    EXPECT_FALSE(insertRow.IsEnabled());
    EXPECT_TRUE(m_View.OnCmdMsg(32998, CN_COMMAND, nullptr, nullptr));

    // Copy needs a selected entry that is not a label.
    Select(SK::Transform, 0, 0);
    // Column 0 holds the row's label, so Copy is greyed now, though the loop above found it
    // enabled right after SetFigure.
    CCmdUI copy(57634);
    m_View.OnCmdMsg(57634, CN_UPDATE_COMMAND_UI, &copy, nullptr);
    EXPECT_FALSE(copy.IsEnabled());
}

TEST_F(GridViewCommandsTest, FormulasReloadsAPlainCellUnlessAnEditIsPending)
{
    // The mode is an application setting that outlives this view, so it is put back at the end for
    // the tests that follow.
    const int savedMode = GetAppSettings().m_nValueOrFormula;
    m_View.SetFigure(&AddRectangle());
    Select(SK::Transform, 0, 1); // Width, a plain cell
    const std::string valueText = m_Box.GetWindowText();
    EXPECT_TRUE(m_View.OnCmdMsg(32884, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(m_View.IsShowingFormulas());
    EXPECT_TRUE(Section(SK::Geometry).IsShowingFormulas());
    EXPECT_EQ(GetAppSettings().m_nValueOrFormula, 1);
    const std::string formulaText = m_Box.GetWindowText();
    EXPECT_EQ(formulaText, m_View.GetCellText(IndexOf(SK::Transform), 0, 1, CellTextEdit));
    EXPECT_NE(formulaText, valueText);

    // OnEditChange, called by hand here, marks the text as pending; the switch back to values then
    // changes the mode but must not overwrite what was typed.
    m_Box.SetEditText("typed");
    m_View.OnEditChange();
    m_View.OnViewValues();
    EXPECT_FALSE(m_View.IsShowingFormulas());
    EXPECT_EQ(GetAppSettings().m_nValueOrFormula, 0);
    EXPECT_EQ(m_Box.GetWindowText(), "typed");
    GetAppSettings().m_nValueOrFormula = savedMode;
}

TEST_F(GridViewCommandsTest, UndoInTheTableUndoesTheDocumentsLastStep)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    const double width = figure.Width.GetValue();
    ASSERT_TRUE(Commit(SK::Transform, 0, 1, "=Height*3"));
    // Unless the commit really changed the width, the undo check further down would prove nothing.
    ASSERT_NE(figure.Width.GetValue(), width);
    CCmdUI undo(57643);
    m_View.OnCmdMsg(57643, CN_UPDATE_COMMAND_UI, &undo, nullptr);
    EXPECT_TRUE(undo.IsEnabled());
    m_View.OnCmdMsg(57643, CN_COMMAND, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), width);
    m_View.OnCmdMsg(57644, CN_COMMAND, nullptr, nullptr);
    EXPECT_NE(figure.Width.GetValue(), width);
}

} // namespace
