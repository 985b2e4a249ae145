/*
 * Checks the dialog that chooses which sections are visible, and the saving of the table as text.
 * The first test ticks boxes in a scripted dialog and compares the table's sections with the marks
 * kept in the figure. The save tests hand a path to a scripted file dialog and compare the file's
 * bytes with the table's text or with a golden file. Answers must be queued before the handler
 * runs, because it opens the dialog itself.
 */
#include "grid_view_fixture.h"
#include "platform/dialogs/section_dlgs.h"

#include <gtest/gtest.h>

namespace {

using SK = SectionKind;
using GridViewSectionsTest = GridViewTest;

// Indexes into this dialog's m_bShow and m_bHas arrays. The numbering is its own: controls are 7
// here but 1 in the Insert Section dialog.
constexpr int kLineFlag = 2;
constexpr int kFillFlag = 3;
constexpr int kControlsFlag = 7;

// Three states are set up: Line is present but hidden, Fill is present and shown, and Controls is
// marked as shown though the figure has none. The dialog then swaps the first two.
TEST_F(GridViewSectionsTest, ViewSectionsShowsExactlyTheChosenKindsAndForgetsAbsentOnes)
{
    CGeometryFigure& figure = AddRectangle();
    figure.HideSections(SK::Line);
    ASSERT_TRUE(figure.IsSectionShown(SK::Controls));
    m_View.SetFigure(&figure);
    CDialogHook::Get().Reset();
    CDialogHook::Get().ScriptAnswer("CViewSectionDlg", [](CWnd& wnd) {
        auto& dialog = dynamic_cast<CViewSectionDlg&>(wnd);
        EXPECT_FALSE(dialog.m_bShow[kLineFlag]);
        EXPECT_TRUE(dialog.m_bHas[kLineFlag]);
        EXPECT_TRUE(dialog.m_bShow[kFillFlag]);
        EXPECT_FALSE(dialog.m_bHas[kControlsFlag]);
        dialog.m_bShow[kLineFlag] = TRUE;
        dialog.m_bShow[kFillFlag] = FALSE;
        return IDOK;
    });
    m_View.OnViewSections();
    EXPECT_TRUE(Section(SK::Line).IsVisible());
    EXPECT_FALSE(Section(SK::Fill).IsVisible());
    EXPECT_TRUE(figure.IsSectionShown(SK::Line));
    EXPECT_FALSE(figure.IsSectionShown(SK::Fill));
    EXPECT_FALSE(figure.IsSectionShown(SK::Controls)); // absent, so cleared

    // Cancel changes nothing.
    CDialogHook::Get().ScriptAnswer("CViewSectionDlg", [](CWnd& wnd) {
        // Fill is ticked before cancelling, so a handler that ignored the dialog's result would
        // show it again.
        auto& dialog = dynamic_cast<CViewSectionDlg&>(wnd);
        dialog.m_bShow[kFillFlag] = TRUE;
        return IDCANCEL;
    });
    m_View.OnViewSections();
    EXPECT_FALSE(Section(SK::Fill).IsVisible());
    EXPECT_FALSE(figure.IsSectionShown(SK::Fill));
    EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
}

} // namespace

#include "platform/dialogs/file_dialog.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps line ends as they were written, which the check for '\r' relies on. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(GridViewSectionsTest, SaveTableWritesEverySectionWithFormulasEvenInValuesMode)
{
    CGeometryFigure& figure = AddRectangle();
    figure.HideSections(SK::Fill);
    figure.CollapseSections(SK::Line);
    m_View.SetFigure(&figure);
    // A formula makes the stored text differ from the value on display, so the file shows which of
    // the two was written.
    ASSERT_TRUE(Commit(SK::Transform, 0, 1, "=Height*3"));
    ASSERT_FALSE(m_View.IsShowingFormulas());
    CScratchFolder folder;
    const std::string path = folder.File("table.txt");
    CFileDialogHook::Get().Reset();
    CFileDialogHook::Get().ScriptAnswer(path);
    m_View.OnCmdMsg(33024, CN_COMMAND, nullptr, nullptr);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text, m_View.GetTableText());
    // Exactly one file may remain, so a leftover temporary file would fail the test.
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"table.txt"}));

    // The Transform section byte for byte: caption, then 20-wide entries and two spaces.
    const std::string first = text.substr(0, text.find("\n\n", 1) + 1);
    // Searching backwards from position 0 tests for a prefix. Width has 5 characters, so 15 spaces
    // fill its entry and 2 separate it from the next: 17 before the formula.
    ASSERT_EQ(first.rfind("\nTransform\nWidth                 =Height*3             FlipX   ", 0),
              0u)
        << first;
    // One line break stands before the caption and one after it, then one ends each of the five
    // rows.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2 + 5);
    for (const char* caption : {"\nLine", "\nFill", "\nGeometry"})
        EXPECT_NE(text.find(caption), std::string::npos) << caption;
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// The saved text of a fixture figure byte for byte (tests/data/table/README.md): its hidden
// and collapsed sections listed, formulas written though the table shows values, LF line ends.
// SCHEMOGRAPH_UPDATE_GOLDEN=1 writes the golden text instead.
TEST_F(GridViewSectionsTest, SaveTableWritesTheGoldenTextOfAFixtureFigure)
{
    CGeometryFigure& figure = AddRectangle();
    figure.HideSections(SK::Fill);
    figure.CollapseSections(SK::Line);
    figure.AddVariable();
    m_View.SetFigure(&figure);
    ASSERT_TRUE(Commit(SK::Transform, 0, 1, "=Height*3"));
    ASSERT_TRUE(Commit(SK::Transform, 1, 1, "35 mm"));
    ASSERT_FALSE(m_View.IsShowingFormulas());
    CScratchFolder folder;
    const std::string path = folder.File("table.txt");
    CFileDialogHook::Get().Reset();
    CFileDialogHook::Get().ScriptAnswer(path);
    m_View.OnSaveTable();
    const std::string text = ReadAll(path);
    const std::string golden = std::string(SCHEMOGRAPH_TEST_DATA) + "/table/rectangle-table.txt";
    // Setting the variable to any value, even an empty one, rewrites the file and ends the test
    // without a comparison.
    if (std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << text;
        return;
    }
    EXPECT_EQ(text, ReadAll(golden)) << "differs from " << golden;
}

TEST_F(GridViewSectionsTest, SaveTableReportsAFileItCannotWriteAndLeavesNothingBehind)
{
    m_View.SetFigure(&AddRectangle());
    CScratchFolder folder;
    // The subfolder does not exist, so the file cannot be created; the empty listing at the end
    // shows that the folder was not made either.
    const std::string path = folder.File("missing/table.txt");
    CFileDialogHook::Get().Reset();
    CFileDialogHook::Get().ScriptAnswer(path);
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, 33115);
    m_View.OnSaveTable();
    EXPECT_TRUE(folder.List().empty());
}

} // namespace
