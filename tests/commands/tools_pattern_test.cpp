// The tool and mode commands (check marks, marks kept or cleared, connection points shown) and
// the edit pattern every command shares: no step without a change, the history's limit, redo
// dropped by a new step, typed text undone as a step of its own, steps never nested.

#include "commands/commands_fixture.h"
#include "text/editing/text_edit_ctrl.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

namespace {

using namespace command_ids;

// Runs commands by their number in a window made for the test and reads the result back from the
// context, the view, the figures and the history. Commands on figures act on the current
// selection, so a test selects before it runs them. The tool and mode switches are expected to
// leave the history empty, while the edit tests count steps, undo and redo them, and check when
// none is made.
constexpr UINT kSelectTool = 32774;
constexpr UINT kSectorTool = 32787; // Ctrl+4
constexpr UINT kArcTool = 32788;    // Ctrl+5
constexpr UINT kConnectionPointTool = 32824;
constexpr UINT kScrollHand = 33027;

TEST(ToolCommands, TheToolAndItsCheckMarkFollowTheCommand)
{
    CommandsWindow window;
    // The select tool comes last, so its code 0 is reached by changing back from 7 and not merely
    // found as the starting state.
    const struct {
        UINT command;
        int tool;
    } cases[] = {{kSectorTool, 5}, {kArcTool, 7}, {kSelectTool, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        window.Run(c.command);
        EXPECT_EQ(window.Context().GetToolCode(), c.tool);
        for (const auto& other : cases) {
            EXPECT_TRUE(window.IsEnabled(other.command));
            // Each command is checked against all three, so a mark left on the previous tool fails
            // as well as one missing from the new tool.
            EXPECT_EQ(window.Check(other.command), other.command == c.command ? 1 : 0);
        }
    }
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(ToolCommands, OnlyTheScrollHandKeepsAMarkedVertex)
{
    for (const UINT command : {kScrollHand, kSelectTool, kArcTool}) {
        SCOPED_TRACE(command);
        // A new window for each command, so marks cleared by one cannot make the next one pass.
        CommandsWindow window;
        CFigure* box = window.Box({100, 100});
        window.Select({box});
        SelectionEntry* entry = window.view.m_Selection.at(0);
        entry->handles = {SelectedHandle{0, 1, -1}};
        entry->nHandleKind = SelectedHandleKind::GeometryPoint;
        window.Run(command);
        ASSERT_EQ(window.view.m_Selection.size(), 1u); // the selection survives a tool change
        // Compares two truth values: the marks must be gone for the select and arc tools and still
        // there for the scroll hand.
        EXPECT_EQ(entry->handles.empty(), command != kScrollHand);
    }
}

TEST(ToolCommands, TheConnectionPointToolShowsConnectionPointsOnce)
{
    CommandsWindow window;
    CDrawing& drawing = window.document.GetDrawing();
    ASSERT_FALSE(drawing.GetShowConnectionPoints());
    window.Run(kConnectionPointTool);
    EXPECT_TRUE(drawing.GetShowConnectionPoints());
    EXPECT_EQ(window.Check(kConnectionPointTool), 1);
    // The second run tells setting from toggling: a toggle would hide the points again here.
    window.Run(kConnectionPointTool);
    EXPECT_TRUE(drawing.GetShowConnectionPoints());
}

TEST(ToolCommands, AToolCommandClosesTheEditorKeepingTheText)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100}, {300, 100});
    ASSERT_TRUE(window.view.BeginTextEdit(box, nullptr, FALSE, FALSE));
    // Valid only while the editor is open. The tool command below closes it, so the text is then
    // read from the box.
    CTextEditCtrl& editor = *window.view.GetTextEditCtrl();
    editor.ReplaceSel("typed", TRUE);
    window.Run(kArcTool);
    EXPECT_FALSE(window.view.IsEditingText());
    EXPECT_EQ(box->GetTextBlock(0)->GetText(), "typed");
}

TEST(ModeCommands, SwitchesToggleAndConnectionModesExcludeEachOther)
{
    CommandsWindow window;
    // The steps build on each other. Smart connection goes on, off and on again, then direct
    // connection takes the mode from 1 straight to 2, and its second run gives 0.
    const struct {
        UINT command;
        int mode;
    } steps[] = {
        {kSmartConnection, 1}, {kSmartConnection, 0}, {kSmartConnection, 1},
        {kDirectConnection, 2}, {kDirectConnection, 0},
    };
    for (const auto& s : steps) {
        window.Run(s.command);
        EXPECT_EQ(window.Context().GetConnectionMode(), s.mode);
        EXPECT_EQ(window.Check(kSmartConnection), s.mode == 1 ? 1 : 0);
        EXPECT_EQ(window.Check(kDirectConnection), s.mode == 2 ? 1 : 0);
        EXPECT_TRUE(window.IsEnabled(kSmartConnection));
    }
    // Both switches start on, so two runs bring each back to where it began.
    for (const UINT id : {kSnap, kGlue}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(window.Check(id), 1);
        window.Run(id);
        EXPECT_EQ(window.Check(id), 0);
        EXPECT_TRUE(window.IsEnabled(id));
        window.Run(id);
        EXPECT_EQ(window.Check(id), 1);
    }
    EXPECT_TRUE(window.view.m_bSnap);
    EXPECT_TRUE(window.Context().IsGlueOn());
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(EditPattern, ACommandThatChangesNothingLeavesNoStep)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    // The lock keeps the flip from changing the box. Send to Step Back has nothing to do either,
    // as the box is the only figure.
    box->SetLockFlags(LockFlag::FlipHorizontal);
    window.Select({box});
    const std::string undoText = window.document.GetUndoMenuText();
    window.Run(kFlipHorizontal);
    window.Run(kSendToStepBack);
    EXPECT_FALSE(window.document.CanUndo());
    EXPECT_FALSE(window.document.IsModified());
    EXPECT_EQ(window.document.GetUndoMenuText(), undoText);
}

TEST(EditPattern, ThirtyStepsAreKeptAndANewStepDropsTheRedoSteps)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    // Gives the first box something to pass. Alone on the page it would never change place, and no
    // step would be made.
    window.Box({300, 100});
    // One command more than the limit. The first box starts at the back, so going to the front on
    // even turns and to the back on odd ones changes the order each time.
    for (int i = 0; i < 31; ++i) {
        window.Select({a});
        window.Run(i % 2 == 0 ? kBringToFront : kSendToBack);
    }
    int undone = 0;
    // The bound of 40 ends the loop if Undo never runs out; a history without the limit would show
    // up as 31.
    while (window.document.CanUndo() && undone < 40) {
        window.Run(kUndo);
        ++undone;
    }
    EXPECT_EQ(undone, 30);
    EXPECT_TRUE(window.IsEnabled(kRedo));
    window.Select({a});
    window.Run(kFlipHorizontal);
    EXPECT_FALSE(window.IsEnabled(kRedo));
    EXPECT_TRUE(window.IsEnabled(kUndo));
}

TEST(EditPattern, UndoWithTypedTextStoresItAsAStepAndUndoesIt)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100}, {300, 100});
    box->GetTextBlock(0)->SetText("old");
    ASSERT_TRUE(window.view.BeginTextEdit(box, nullptr, FALSE, FALSE));
    CTextEditCtrl& editor = *window.view.GetTextEditCtrl();
    // From 0 to -1 selects the whole text, so "new" replaces "old" instead of being added to it.
    editor.SetSel(0, -1);
    editor.ReplaceSel("new", TRUE);
    EXPECT_TRUE(window.IsEnabled(kUndo));
    // The typed text is not yet in the history. Undo first stores it as a step and then takes that
    // step back, which is why "old" returns and Redo can bring "new".
    window.Run(kUndo);
    EXPECT_EQ(box->GetTextBlock(0)->GetText(), "old");
    EXPECT_TRUE(window.document.CanRedo());
    window.Run(kRedo);
    EXPECT_EQ(box->GetTextBlock(0)->GetText(), "new");
}

#ifndef NDEBUG
TEST(EditPatternDeathTest, AStepOpenedInsideAnotherStopsTheDebugBuild)
{
    // In this style the child process runs the test again from its start, instead of going on from
    // a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The window is made inside the statement, so it exists only in the child process that is
    // expected to die. The text is matched against what the child writes to its error output.
    EXPECT_DEATH(
        {
            CommandsWindow window;
            window.document.BeginEdit();
            window.document.BeginEdit();
        },
        "edit steps never nest");
}
#endif

} // namespace
