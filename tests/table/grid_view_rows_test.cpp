/*
 * Exercises the table's commands for adding sections and for adding and deleting rows, checking
 * the figure, the table's sections, the selection and the edit box against one another. A test
 * shows a figure in the fixture's view, selects a cell where the command needs one, and runs the
 * command either by id through OnCmdMsg or by calling its handler. The Insert Section dialog opens
 * inside the handler, so its answer has to be queued beforehand. Undo then has to bring back both
 * the figure's rows and the table's sections.
 */
#include "grid_view_fixture.h"
#include "platform/dialogs/section_dlgs.h"
#include "platform/framework/cmd_ui.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using SK = SectionKind;
using GridViewRowsTest = GridViewTest;

// The Insert Section dialog's flags.
constexpr int kGeometryFlag = 0;
// These values index the dialog's m_bCan and m_bAdd arrays. The five offered values in the tests
// follow the same order, so {TRUE, FALSE, FALSE, FALSE, FALSE} means geometry alone is offered.
constexpr int kControlsFlag = 1;
constexpr int kVariablesFlag = 2;
constexpr int kConnectFlag = 3;
constexpr int kActionsFlag = 4;

// The ids go through OnCmdMsg, and the tests expect it to return TRUE, so an id the view does not
// handle fails the test.
constexpr UINT kInsertSection = 32989;
constexpr UINT kAddRow = 32995;
constexpr UINT kDeleteRow = 33023;

/// Answers the next Insert Section dialog: checks what it offers, then chooses the flags.
void AnswerInsertSection(std::array<BOOL, 5> offered, std::vector<int> chosen)
{
    // Both arguments are captured by value because the lambda runs when the dialog opens, after
    // this function has returned.
    CDialogHook::Get().ScriptAnswer("CInsSectionDlg", [offered, chosen](CWnd& wnd) {
        // The cast to a reference throws if the window is of another class, so a wrong dialog
        // cannot pass unnoticed.
        auto& dialog = dynamic_cast<CInsSectionDlg&>(wnd);
        for (std::size_t i = 0; i < offered.size(); ++i)
            EXPECT_EQ(dialog.m_bCan[i], offered[i]) << "flag " << i;
        // Only the chosen flags are set; the others keep the values the dialog gave them. The
        // order of the list does not matter: the caller puts actions first, yet they are the last
        // to be added.
        for (int flag : chosen)
            dialog.m_bAdd[flag] = TRUE;
        return IDOK;
    });
}

BOOL IsEnabled(CGridView& view, UINT id)
{
    CCmdUI ui(id);
    // Starting disabled means a TRUE result can only come from the view's own update handler.
    ui.Enable(FALSE);
    EXPECT_TRUE(view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    return ui.IsEnabled();
}

// Insert Section offers geometry every time and the other kinds only while absent; each kind
// goes to its place in the table, and each addition is one undo step.
TEST_F(GridViewRowsTest, InsertSectionOffersAbsentKindsAndEachAdditionIsOneUndoStep)
{
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    EXPECT_TRUE(IsEnabled(m_View, kInsertSection));
    CDialogHook::Get().Reset();
    AnswerInsertSection({TRUE, TRUE, TRUE, TRUE, TRUE},
                        {kActionsFlag, kConnectFlag, kVariablesFlag, kControlsFlag, kGeometryFlag});
    EXPECT_TRUE(m_View.OnCmdMsg(kInsertSection, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(figure.GetControlCount(), 1);
    EXPECT_EQ(figure.GetVariableCount(), 1);
    EXPECT_EQ(figure.GetConnectionPointCount(), 1);
    EXPECT_EQ(figure.GetActionCount(), 1);
    // One section is the rectangle's own outline and the other is the one just added.
    EXPECT_EQ(figure.GetGeometrySectionCount(), 2);
    const std::vector<DWORD> kinds = Kinds();
    // Gives the position of the first section of a kind, so with two geometry sections the earlier
    // one is compared. An absent kind gives the size of the list.
    const auto at = [&kinds](DWORD kind) {
        return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
    };
    EXPECT_LT(at(SK::Geometry), at(SK::Controls));
    EXPECT_LT(at(SK::Controls), at(SK::Connect));
    EXPECT_LT(at(SK::Connect), at(SK::Variables));
    EXPECT_EQ(kinds.back(), SK::Actions);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), SK::Geometry), 2);
    EXPECT_EQ(Section(SK::Controls).GetRowCount(), 1);

    // Geometry is offered again; the kinds the table has now are not.
    AnswerInsertSection({TRUE, FALSE, FALSE, FALSE, FALSE}, {});
    m_View.OnInsertSection();
    // No answer left in the queue shows that the dialog opened a second time and that its checks
    // ran.
    EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);

    // Five steps, undone in the reverse order of adding: actions, connection point,
    // geometry, variable, control.
    const std::vector<std::function<int()>> counts = {
        [&] { return figure.GetActionCount(); }, [&] { return figure.GetConnectionPointCount(); },
        [&] { return figure.GetGeometrySectionCount() - 1; },
        [&] { return figure.GetVariableCount(); }, [&] { return figure.GetControlCount(); }};
    // The geometry counter leaves out the rectangle's own section, so every counter starts at 1.
    // Each undo must take its own counter to 0 while the next one still reads 1, which proves that
    // a step removes one addition and no more.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(counts[i](), 1);
        m_Document.Undo();
        EXPECT_EQ(counts[i](), 0);
        if (i + 1 < counts.size()) {
            EXPECT_EQ(counts[i + 1](), 1);
        }
    }
    // The lambda is called on the spot and lists the sections of a second view built from scratch.
    // The table that was updated through every addition and undo must end up with the same list.
    EXPECT_EQ(Kinds(), [&] {
        CGridView fresh;
        fresh.AttachDocument(&m_Document);
        fresh.SetFigure(&figure);
        std::vector<DWORD> freshKinds;
        for (std::size_t i = 0; i < fresh.GetSectionCount(); ++i)
            freshKinds.push_back(fresh.GetSection(static_cast<int>(i))->GetKind());
        return freshKinds;
    }());
}

// Hiding a kind the figure has no rows of does not make it present, so the dialog still offers it.
// The addition has to clear the hidden mark as well, or the new section would stay out of sight.
TEST_F(GridViewRowsTest, AddingAHiddenKindShowsItAgain)
{
    CGeometryFigure& figure = AddRectangle();
    figure.HideSections(SK::Variables);
    m_View.SetFigure(&figure);
    CDialogHook::Get().Reset();
    AnswerInsertSection({TRUE, TRUE, TRUE, TRUE, TRUE}, {kVariablesFlag});
    m_View.OnInsertSection();
    EXPECT_TRUE(figure.IsSectionShown(SK::Variables));
    EXPECT_TRUE(Section(SK::Variables).IsVisible());
}

// Add Row on each kind of list: the row is appended, its section expanded, its first value
// column selected, the box keeps its text, and undo takes the row away again.
TEST_F(GridViewRowsTest, AddRowAppendsSelectsTheNewRowAndIsOneUndoStep)
{
    // The prepare step gives a list its first row, so that its section exists and cell 0, 1 can be
    // selected. The rectangle already has geometry rows and needs none.
    struct Case {
        DWORD kind;
        std::function<void(CFigure&)> prepare;
        std::function<int(CFigure&)> rows;
    } const cases[] = {
        {SK::Controls, [](CFigure& f) { f.AddControl(); },
         [](CFigure& f) { return f.GetControlCount(); }},
        {SK::Connect, [](CFigure& f) { f.AppendConnectionPoint(); },
         [](CFigure& f) { return f.GetConnectionPointCount(); }},
        {SK::Variables, [](CFigure& f) { f.AddVariable(); },
         [](CFigure& f) { return f.GetVariableCount(); }},
        {SK::Actions, [](CFigure& f) { f.AddAction(); },
         [](CFigure& f) { return f.GetActionCount(); }},
        {SK::Geometry, [](CFigure&) {}, [](CFigure& f) { return f.GetGeometryRowCount(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CGeometryFigure& figure = AddRectangle();
        c.prepare(figure);
        // Collapsed before the figure is shown, so the later checks on the section and on the
        // figure prove that the command expanded both.
        figure.CollapseSections(c.kind);
        m_View.SetFigure(&figure);
        const int before = c.rows(figure);
        Select(c.kind, 0, 1);
        // Read after the selection is made, so the comparison covers only what the command does to
        // the box.
        const std::string boxText = m_Box.GetWindowText();
        ASSERT_TRUE(IsEnabled(m_View, kAddRow));
        EXPECT_TRUE(m_View.OnCmdMsg(kAddRow, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(c.rows(figure), before + 1);
        // Looked up after the command has run, so nothing here depends on a section object from
        // before the row was added.
        CShapeSheetSection& section = Section(c.kind);
        EXPECT_EQ(m_View.GetCurrentSection(), &section);
        EXPECT_FALSE(section.IsCollapsed());
        EXPECT_FALSE(figure.IsSectionCollapsed(c.kind));
        int column = -1;
        int row = -1;
        section.GetSelection(column, row);
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, static_cast<int>(section.GetRowsAdded()) - 1);
        EXPECT_EQ(m_Box.GetWindowText(), boxText);

        m_Document.Undo();
        EXPECT_EQ(c.rows(figure), before);
        // The table lists one geometry row more than the figure holds, hence before + 1 for that
        // kind.
        EXPECT_EQ(static_cast<int>(Section(c.kind).GetRowsAdded()),
                  c.kind == SK::Geometry ? before + 1 : before);
        m_Document.Redo();
        EXPECT_EQ(c.rows(figure), before + 1);
    }
}

// A closed outline keeps its closing row last: the new row goes before it, at the last real
// point.
TEST_F(GridViewRowsTest, AddRowOnAClosedOutlineKeepsTheClosingRowLast)
{
    // With 5 rows before the command there are 6 after it: the closing row at index 5, the added
    // row at 4 (rows - 1) and the last real point at 3 (rows - 2).
    CGeometryFigure& figure = AddRectangle();
    m_View.SetFigure(&figure);
    Select(SK::Geometry, 1, 1);
    const int rows = figure.GetGeometryRowCount(0);
    m_View.OnAddRow();
    ASSERT_EQ(figure.GetGeometryRowCount(0), rows + 1);
    const CGeometrySection& section = *figure.GetGeometrySection(0);
    EXPECT_TRUE(section.IsClosed());
    const CGeometryRow& added = *section.GetRow(rows - 1);
    const CGeometryRow& lastReal = *section.GetRow(rows - 2);
    EXPECT_DOUBLE_EQ(added.X.GetValue(), lastReal.X.GetValue());
    EXPECT_DOUBLE_EQ(added.Y.GetValue(), lastReal.Y.GetValue());
}

// With its last row gone the section leaves the table, so the selection cannot stay there and goes
// to section 0, row 0, column 1. The test starts in column 2, so ending in column 1 shows that the
// selection was set anew and not carried over.
TEST_F(GridViewRowsTest, DeletingTheOnlyControlRemovesItsSectionAndSelectsTheFirstValue)
{
    CGeometryFigure& figure = AddRectangle();
    figure.AddControl();
    m_View.SetFigure(&figure);
    Select(SK::Controls, 0, 2);
    ASSERT_TRUE(IsEnabled(m_View, kDeleteRow));
    EXPECT_TRUE(m_View.OnCmdMsg(kDeleteRow, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(figure.GetControlCount(), 0);
    EXPECT_EQ(IndexOf(SK::Controls), -1);
    EXPECT_EQ(m_View.GetCurrentSectionIndex(), 0);
    int column = -1;
    int row = -1;
    m_View.GetSection(0)->GetSelection(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    // The box must hold the editing text of the newly selected cell, not that of the deleted
    // control.
    EXPECT_EQ(m_Box.GetWindowText(), m_View.GetCellText(0, 0, 1, CellTextEdit));

    m_Document.Undo();
    EXPECT_EQ(figure.GetControlCount(), 1);
    EXPECT_EQ(Section(SK::Controls).GetRowCount(), 1);
}

// Deleting row 0 moves the selection to the last entry of the visible section above; deleting
// a later row to the row above it. The other rows stay, in order.
TEST_F(GridViewRowsTest, DeleteRowMovesTheSelectionUpAndKeepsTheOtherRows)
{
    CGeometryFigure& figure = AddRectangle();
    for (int i = 0; i < 3; ++i)
        figure.AddVariable();
    // The value 7 marks the third row so it can be recognised after the middle one is deleted. The
    // cast is needed because the list gives out const rows.
    const_cast<CVariableRow&>(*figure.GetUserCells()[2]).X.SetValue(7.0);
    m_View.SetFigure(&figure);
    const int above = IndexOf(SK::Variables) - 1;
    ASSERT_GE(above, 0);

    // Of rows 0, 1 and 2 the middle one goes, so the marked row moves from index 2 to 1 and the
    // selection from row 1 to row 0.
    Select(SK::Variables, 1, 1);
    m_View.OnDeleteRow();
    ASSERT_EQ(figure.GetVariableCount(), 2);
    EXPECT_DOUBLE_EQ(figure.GetUserCells()[1]->X.GetValue(), 7.0);
    EXPECT_EQ(m_View.GetCurrentSection(), &Section(SK::Variables));
    int column = -1;
    int row = -1;
    Section(SK::Variables).GetSelection(column, row);
    EXPECT_EQ(row, 0);

    // Works on the selection the first deletion left behind, so the two calls depend on their
    // order.
    m_View.OnDeleteRow(); // row 0 now
    EXPECT_EQ(figure.GetVariableCount(), 1);
    EXPECT_EQ(Section(SK::Variables).GetRowCount(), 1);
    EXPECT_EQ(m_View.GetCurrentSectionIndex(), above);
    int lastRow = -1;
    int lastColumn = -1;
    // FindLast fills the row first and then the column, the reverse of GetSelection.
    ASSERT_TRUE(m_View.GetSection(above)->FindLast(lastRow, lastColumn));
    m_View.GetSection(above)->GetSelection(column, row);
    EXPECT_EQ(row, lastRow);
    EXPECT_EQ(column, lastColumn);

    // Each deletion is a step of its own, so two undos are needed to get back to three variables.
    m_Document.Undo();
    m_Document.Undo();
    EXPECT_EQ(figure.GetVariableCount(), 3);
    EXPECT_EQ(Section(SK::Variables).GetRowCount(), 3);
}

// Transform and Line take neither command. Controls selected without a cell (-1, -1) still accepts
// a new row but has none to delete, while Insert Section does not depend on the selection at all.
TEST_F(GridViewRowsTest, RowCommandsAreEnabledOnlyWhereTheyApply)
{
    CGeometryFigure& figure = AddRectangle();
    figure.AddControl();
    m_View.SetFigure(&figure);
    const struct {
        DWORD kind;
        int row;
        int column;
        BOOL add;
        BOOL remove;
    } cases[] = {
        {SK::Transform, 0, 1, FALSE, FALSE}, {SK::Geometry, 1, 1, TRUE, FALSE},
        {SK::Controls, 0, 1, TRUE, TRUE},    {SK::Controls, -1, -1, TRUE, FALSE},
        {SK::Line, 0, 1, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Select(c.kind, c.row, c.column);
        EXPECT_EQ(IsEnabled(m_View, kAddRow), c.add);
        EXPECT_EQ(IsEnabled(m_View, kDeleteRow), c.remove);
        EXPECT_TRUE(IsEnabled(m_View, kInsertSection));
    }
    // Delete Row with no selection changes nothing.
    Select(SK::Controls, -1, -1);
    // Calling the handler directly goes round the disabled command, so the handler itself has to
    // cope with row -1.
    m_View.OnDeleteRow();
    EXPECT_EQ(figure.GetControlCount(), 1);
}

} // namespace
