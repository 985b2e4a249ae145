// The line, fill and shadow commands: the palette items, the colour lists and the two
// dialogs change the selected figures in one undo step and the drawing's defaults without one.

#include "commands/commands_fixture.h"
#include "document/drawing.h"
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/format_dlgs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace command_ids;

// Runs the line, fill and shadow commands in a test window and checks what they leave in the
// selected figures, in the drawing's defaults and in the undo history. Each test builds its own
// FormatWindow, draws boxes, selects them or leaves the selection empty, and then runs a command
// by its number. Dialogs and colour picks are answered by hooks shared between the tests, so an
// answer has to be scripted before the command that opens the dialog. For undo, a test takes a
// Model before the command and passes it with the Model afterwards to ExpectUndoRedo.
constexpr UINT kLineDialog = 32850;
constexpr UINT kMoreWidths = 32937;
constexpr UINT kWidthNone = 32938;
constexpr UINT kWidth12 = 32933;
constexpr UINT kStyleNone = 32931;
// The style items have consecutive ids, but an item's position is not its style: kFirstStyleItem +
// 2, the third item, gives style 5.
constexpr UINT kFirstStyleItem = 32939;
constexpr UINT kMoreLineColors = 32967;
// The commands that select a colour need its index in the high word of the command, so the tests
// send them through RunWithIndex rather than Run.
constexpr UINT kSelectLineColor = 32968;
constexpr UINT kFillDialog = 33155;
// Pattern 0 has its own item. From pattern 1 on, the id is kFirstPatternItem plus the pattern less
// one, so pattern 3 is 32959.
constexpr UINT kPatternNone = 32956;
constexpr UINT kFirstPatternItem = 32957; // pattern 1
constexpr UINT kNoFillColor = 32971;
constexpr UINT kMoreFillColors = 32972;
constexpr UINT kSelectFillColor = 32973;
constexpr UINT kNoShadow = 32974;
constexpr UINT kSelectShadowColor = 32975;
constexpr UINT kArrowItem3 = 32948; // both ends 4

struct FormatWindow : CommandsWindow {
    FormatWindow()
    {
        // Both hooks outlive the window, so they are cleared here as well as in the destructor; a
        // test then starts with no answers or counts from another one.
        CDialogHook::Get().Reset();
        CColorPalDlgHook::Get().Reset();
    }
    ~FormatWindow()
    {
        // An answer still queued here belongs to a dialog that never opened. The checks come
        // before the resets so that they see what the test left behind.
        EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CColorPalDlgHook::Get().GetUnexpectedCount(), 0);
        CDialogHook::Get().Reset();
        CColorPalDlgHook::Get().Reset();
    }

    /// Runs a colour command as a colour list sends it: the index in the high word.
    void RunWithIndex(UINT id, int index)
    {
        // The scope has to live until Run returns, because the command looks up the index while it
        // runs. For id 32968 (0x80C8) and index 9 the value is 0x000980C8: the id in the low word,
        // the colour in the high word.
        CCmdTarget::CCommandScope scope(MAKELONG(static_cast<WORD>(id), static_cast<WORD>(index)));
        Run(id);
    }

    // This and DefaultFill return references into the drawing, so a test can set a default before
    // a command and read the result afterwards through the same call.
    LineFormat& DefaultLine() { return document.GetDrawing().GetDefaultLine(); }
    FillFormat& DefaultFill() { return document.GetDrawing().GetDefaultFill(); }
    int StepCount() { return document.CanUndo() ? 1 : 0; }

    template <class Dialog>
    void Answer(const char* name, int result, std::function<void(Dialog&)> fill)
    {
        // The lambda holds copies of result and fill because it is called later, from inside the
        // command, when Answer has long returned. The filling runs whatever the result is, so a
        // cancelled dialog also carries edits that the command has to ignore.
        CDialogHook::Get().ScriptAnswer(name, [result, fill](CWnd& dialog) {
            // A cast to a reference throws std::bad_cast if the dialog opened under this name is
            // of another class, so a wrong pairing of name and type does not go unnoticed.
            fill(dynamic_cast<Dialog&>(dialog));
            return result;
        });
    }
};

// Sets the three fill values directly on the figure, to give a command a known start. The colours
// are narrowed to a BYTE, so values from 0 to 255 arrive unchanged.
void SetFill(CFigure* figure, int foreground, int background, int pattern)
{
    figure->SetFillForegnd(static_cast<BYTE>(foreground));
    figure->SetFillBackgnd(static_cast<BYTE>(background));
    figure->SetFillPattern(pattern);
}

TEST(LineFormatCommands, WithNothingSelectedOnlyTheDefaultLineChanges)
{
    FormatWindow window;
    // The box is drawn but not selected. It serves as the control: its line format must be the
    // same at the end.
    CFigure* box = window.Box({100, 100});
    const LineFormat before = box->GetLineFormat();
    // The default line starts hidden, so that the change to style 1 can be seen to come from the
    // width command.
    window.DefaultLine().LineStyle = 0;
    window.Run(kWidth12);
    EXPECT_EQ(window.DefaultLine().LineWidth, 12);
    EXPECT_EQ(window.DefaultLine().LineStyle, 1); // a width makes the default line visible
    window.Run(kFirstStyleItem + 2);
    EXPECT_EQ(window.DefaultLine().LineStyle, 5);
    EXPECT_EQ(window.DefaultLine().LineWidth, 12);
    window.RunWithIndex(kSelectLineColor, 9);
    EXPECT_EQ(window.DefaultLine().LineColor, 9);
    window.Run(kArrowItem3);
    EXPECT_EQ(window.DefaultLine().BeginArrow, 4);
    EXPECT_EQ(window.DefaultLine().EndArrow, 4);
    EXPECT_TRUE(box->GetLineFormat() == before);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(LineFormatCommands, AWidthGivesAFigureWithoutLineStyleOneInOneStep)
{
    FormatWindow window;
    CFigure* box = window.Box({100, 100});
    // Style and width both start with values other than the ones the command gives, so undo has
    // two changes to take back.
    box->SetLineStyle(0);
    box->SetLineWidth(3);
    window.Select({box});
    const auto before = window.Model();
    window.Run(kWidth12);
    EXPECT_EQ(box->GetLineFormat().LineStyle, 1);
    EXPECT_EQ(box->GetLineFormat().LineWidth, 12);
    window.ExpectUndoRedo(before, window.Model());
    EXPECT_FALSE(window.document.CanUndo()); // both came back in the one step
}

TEST(LineFormatCommands, NoLineItemsClearTheStyleAndKeepTheWidth)
{
    FormatWindow window;
    CFigure* box = window.Box({100, 100});
    box->SetLineWidth(8);
    window.Select({box});
    for (UINT id : {kWidthNone, kStyleNone, 32966u}) {
        // The style is set to 2 again in each round; otherwise the second and third items would
        // find it already 0 and prove nothing.
        box->SetLineStyle(2);
        window.Run(id);
        EXPECT_EQ(box->GetLineFormat().LineStyle, 0) << id;
        EXPECT_EQ(box->GetLineFormat().LineWidth, 8) << id;
        EXPECT_EQ(window.DefaultLine().LineStyle, 0) << id;
    }
}

TEST(LineFormatCommands, StyleItemsThreeFourAndFiveGiveStylesFiveThreeAndFour)
{
    FormatWindow window;
    CFigure* box = window.Box({100, 100});
    window.Select({box});
    // Indexed by the item's position in the menu, counted from 0: entry 2 is the third item and
    // gives style 5, entries 3 and 4 give styles 3 and 4.
    const int expected[] = {1, 2, 5, 3, 4};
    for (int item = 0; item < 5; ++item) {
        window.Run(kFirstStyleItem + static_cast<UINT>(item));
        EXPECT_EQ(box->GetLineFormat().LineStyle, expected[item]) << "item " << item + 1;
    }
}

TEST(LineFormatCommands, ColourFromTheListTakesTheHighWordAndShowsTheLine)
{
    FormatWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    // One figure starts without a line, so the command has to set its style to 1 together with the
    // colour.
    a->SetLineStyle(0);
    window.Select({a, b});
    const auto before = window.Model();
    window.RunWithIndex(kSelectLineColor, 9);
    for (CFigure* figure : {a, b}) {
        EXPECT_EQ(figure->GetLineFormat().LineColor, 9);
        EXPECT_EQ(figure->GetLineFormat().LineStyle, 1);
    }
    // The defaults take the colour even though figures are selected, so the next figure drawn can
    // follow the last choice.
    EXPECT_EQ(window.DefaultLine().LineColor, 9);
    window.ExpectUndoRedo(before, window.Model());
}

TEST(LineFormatCommands, MoreColorsAppliesThePickedColourAndCancelChangesNothing)
{
    FormatWindow window;
    CFigure* box = window.Box({100, 100});
    box->SetLineColor(7);
    window.Select({box});
    CColorPalDlgHook& hook = CColorPalDlgHook::Get();
    // An empty optional stands for Cancel, a number for the colour picked.
    hook.ScriptAnswer(std::nullopt);
    window.Run(kMoreLineColors);
    EXPECT_EQ(box->GetLineFormat().LineColor, 7);
    EXPECT_FALSE(window.document.CanUndo());
    hook.ScriptAnswer(33);
    window.Run(kMoreLineColors);
    EXPECT_EQ(box->GetLineFormat().LineColor, 33);
    EXPECT_EQ(window.DefaultLine().LineColor, 33);
    // The cancelled call is recorded too. Both calls opened on 7: the first changed nothing, and
    // the second read the figure before 33 was applied.
    EXPECT_EQ(hook.GetPreselections(), (std::vector<int>{7, 7}));
}

TEST(LineFormatCommands, LineDialogAppliesTheChangedValuesToEveryTargetAndTheDefaults)
{
    FormatWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    a->SetLineWidth(5);
    a->SetLineColor(3);
    b->SetLineColor(4);
    window.Select({a, b});
    const auto before = window.Model();
    // The expectations run while the command has the dialog open, so they see the values it
    // loaded; the assignments after them play the user's part.
    window.Answer<CLinepropDlg>("CLinepropDlg", IDOK, [](CLinepropDlg& dialog) {
        EXPECT_EQ(dialog.m_LineWidth, 5); // the first target's values
        EXPECT_EQ(dialog.m_LineColor, 3);
        EXPECT_EQ(dialog.m_StartTab, 2);
        EXPECT_EQ(dialog.m_nColors, 256);
        EXPECT_NE(dialog.m_pColors, nullptr);
        // A value and its changed flag go together. The flag asks for the width to be applied, yet
        // 600 must not reach a figure as it stands.
        dialog.m_LineWidth = 600; // beyond what a figure takes
        dialog.m_bLineWidthChanged = TRUE;
        dialog.m_EndArrow = 20;
        dialog.m_bEndArrowChanged = TRUE;
    });
    window.Run(kMoreWidths);
    for (CFigure* figure : {a, b}) {
        EXPECT_EQ(figure->GetLineFormat().EndArrow, 20);
        EXPECT_NE(figure->GetLineFormat().LineWidth, 600);
    }
    // The dialog showed colour 3 from the first figure. Had values without a flag been applied,
    // the second figure would have turned from 4 to 3.
    EXPECT_EQ(a->GetLineFormat().LineColor, 3); // not changed in the dialog
    EXPECT_EQ(b->GetLineFormat().LineColor, 4);
    EXPECT_EQ(window.DefaultLine().EndArrow, 20);
    window.ExpectUndoRedo(before, window.Model());

    // The style is marked as changed although the answer is Cancel, which shows that the result
    // outranks the flags.
    window.Answer<CLinepropDlg>("CLinepropDlg", IDCANCEL, [](CLinepropDlg& dialog) {
        dialog.m_LineStyle = 7;
        dialog.m_bLineStyleChanged = TRUE;
    });
    // ExpectUndoRedo leaves the change undone, so this model is taken afresh instead of reusing an
    // earlier one.
    const auto unchanged = window.Model();
    window.Run(kLineDialog);
    ExpectSameDocument(window.Model(), unchanged, "after Cancel", 1e-9);
    EXPECT_NE(window.DefaultLine().LineStyle, 7);
}

TEST(LineFormatCommands, LineDialogWithoutSelectionShowsAndEditsTheDefaults)
{
    FormatWindow window;
    window.DefaultLine().LineWidth = 14;
    window.Answer<CLinepropDlg>("CLinepropDlg", IDOK, [](CLinepropDlg& dialog) {
        EXPECT_EQ(dialog.m_LineWidth, 14);
        dialog.m_LineColor = 12;
        // The colour alone is flagged, so the default width must still be the 14 set above.
        dialog.m_bLineColorChanged = TRUE;
    });
    window.Run(kLineDialog);
    EXPECT_EQ(window.DefaultLine().LineColor, 12);
    EXPECT_EQ(window.DefaultLine().LineWidth, 14);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(FillFormatCommands, PatternChangesBetweenSolidAndPatternedSwapTheColours)
{
    FormatWindow window;
    CFigure* box = window.Box({100, 100});
    // Solid, with foreground 5 and background 9: two different colours, so a swap can be told from
    // no change.
    SetFill(box, 5, 9, 1);
    window.Select({box});
    const auto before = window.Model();
    window.Run(kFirstPatternItem + 2); // pattern 3
    // A reference to the figure's own format, so the later checks read the current values after
    // each command, undo and redo.
    const FillFormat& fill = box->GetFillFormat();
    EXPECT_EQ(fill.FillForegnd.GetByte(), 9);
    EXPECT_EQ(fill.FillBackgnd, 5);
    EXPECT_EQ(fill.FillPattern, 3);
    window.ExpectUndoRedo(before, window.Model());
    // ExpectUndoRedo ends with the step undone. Redo brings back pattern 3 with colours 9 and 5,
    // the start for the way back to solid.
    window.Run(kRedo);
    // Selected again so that the next command does not depend on what undo and redo leave
    // selected.
    window.Select({box});
    window.Run(kFirstPatternItem); // back to solid: swapped again
    EXPECT_EQ(fill.FillForegnd.GetByte(), 5);
    EXPECT_EQ(fill.FillBackgnd, 9);
    EXPECT_EQ(fill.FillPattern, 1);

    struct Case {
        int from;
        int to;
    };
    // The changes that must not swap: from one pattern to another, and from or to no fill. Pattern
    // 4 is reached by kFirstPatternItem + 3, pattern 0 by its own item.
    for (const Case c : {Case{3, 4}, Case{0, 1}, Case{1, 0}}) {
        SetFill(box, 5, 9, c.from);
        window.Run(c.to == 0 ? kPatternNone : kFirstPatternItem + static_cast<UINT>(c.to - 1));
        EXPECT_EQ(fill.FillForegnd.GetByte(), 5) << c.from << " to " << c.to;
        EXPECT_EQ(fill.FillBackgnd, 9) << c.from << " to " << c.to;
        EXPECT_EQ(fill.FillPattern, c.to);
    }
}

TEST(FillFormatCommands, AGroupTakesThePatternWithoutSwap)
{
    FormatWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    window.Select({a, b});
    window.Run(kGroup);
    // The new group is the last figure in the order. Its type is asserted before it is used, since
    // a failed grouping would leave a plain box there.
    CFigure* group = window.Order().back();
    ASSERT_EQ(group->GetType(), FigureType::Group);
    SetFill(group, 5, 9, 1); // a group passes its fill to its members
    window.Select({group});
    window.Run(kFirstPatternItem + 2);
    for (CFigure* member : {a, b}) {
        EXPECT_EQ(member->GetFillFormat().FillPattern, 3);
        // The members went from solid to pattern 3, which swaps the colours of a single figure to
        // 9 and 5; here they stay 5 and 9.
        EXPECT_EQ(member->GetFillFormat().FillForegnd.GetByte(), 5);
        EXPECT_EQ(member->GetFillFormat().FillBackgnd, 9);
    }
}

TEST(FillFormatCommands, DefaultsSwapLikeFiguresAndChangeWithoutAStep)
{
    FormatWindow window;
    window.DefaultFill().FillForegnd.SetByte(5);
    window.DefaultFill().FillBackgnd = 9;
    window.DefaultFill().FillPattern = 1;
    // From solid to pattern 3 with nothing selected: the defaults 5 and 9 change places just as
    // those of a selected box do.
    window.Run(kFirstPatternItem + 2);
    EXPECT_EQ(window.DefaultFill().FillForegnd.GetByte(), 9);
    EXPECT_EQ(window.DefaultFill().FillBackgnd, 5);
    EXPECT_EQ(window.DefaultFill().FillPattern, 3);
    window.RunWithIndex(kSelectFillColor, 12); // patterned: the background takes it
    EXPECT_EQ(window.DefaultFill().FillBackgnd, 12);
    window.Run(kNoFillColor);
    EXPECT_EQ(window.DefaultFill().FillPattern, 0);
    window.RunWithIndex(kSelectShadowColor, 4);
    EXPECT_EQ(window.DefaultFill().ShadowForegnd, 4);
    EXPECT_EQ(window.DefaultFill().ShadowPattern, 1);
    window.Run(kNoShadow);
    EXPECT_EQ(window.DefaultFill().ShadowPattern, 0);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(FillFormatCommands, AFillColourMakesAnUnfilledFigureSolid)
{
    FormatWindow window;
    CFigure* plain = window.Box({100, 100});
    CFigure* hatched = window.Box({300, 100});
    // One figure without fill and one with a pattern, because the same colour goes to a different
    // place in each: the foreground of the first, the background of the second.
    SetFill(plain, 1, 2, 0);
    SetFill(hatched, 1, 2, 4);
    window.Select({plain, hatched});
    const auto before = window.Model();
    window.RunWithIndex(kSelectFillColor, 11);
    EXPECT_EQ(plain->GetFillFormat().FillPattern, 1);
    EXPECT_EQ(plain->GetFillFormat().FillForegnd.GetByte(), 11);
    EXPECT_EQ(hatched->GetFillFormat().FillBackgnd, 11);
    EXPECT_EQ(hatched->GetFillFormat().FillForegnd.GetByte(), 1);
    window.ExpectUndoRedo(before, window.Model());

    window.Select({plain, hatched});
    CColorPalDlgHook::Get().ScriptAnswer(6); // the first figure is unfilled again
    window.Run(kMoreFillColors);
    EXPECT_EQ(plain->GetFillFormat().FillForegnd.GetByte(), 6);
    EXPECT_EQ(plain->GetFillFormat().FillPattern, 1);
    // The dialog opened on the first figure's foreground. That is 1 and not 11, because
    // ExpectUndoRedo had taken the first colour back.
    EXPECT_EQ(CColorPalDlgHook::Get().GetPreselections(), (std::vector<int>{1}));
}

TEST(FillFormatCommands, AShadowColourGivesAFigureWithoutShadowPatternOne)
{
    FormatWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    // Pattern 0 has to become 1 for the colour to show, while the existing pattern 7 must survive
    // the same command.
    a->SetShadowPattern(0);
    b->SetShadowPattern(7);
    window.Select({a, b});
    const auto before = window.Model();
    window.RunWithIndex(kSelectShadowColor, 3);
    EXPECT_EQ(a->GetFillFormat().ShadowPattern, 1);
    EXPECT_EQ(b->GetFillFormat().ShadowPattern, 7);
    EXPECT_EQ(a->GetFillFormat().ShadowForegnd, 3);
    window.ExpectUndoRedo(before, window.Model());
    window.Select({a, b});
    window.Run(kNoShadow);
    EXPECT_EQ(a->GetFillFormat().ShadowPattern, 0);
    EXPECT_EQ(b->GetFillFormat().ShadowPattern, 0);
}

TEST(FillFormatCommands, AGuardedForegroundFormulaStaysAndAnUnguardedOneIsClearedInTheStep)
{
    FormatWindow window;
    CFigure* guarded = window.Box({100, 100});
    CFigure* plain = window.Box({300, 100});
    // With a solid fill the colour command writes to the foreground, which is where the formulas
    // are placed next.
    for (CFigure* figure : {guarded, plain})
        SetFill(figure, 2, 3, 1);
    // A formula that begins with "=" is guarded.
    guarded->GetFillFormat().FillForegnd.SetFormula("=2");
    plain->GetFillFormat().FillForegnd.SetFormula("2");
    // Each formula is compiled against its own figure before the command runs; the test stops here
    // if one does not compile.
    for (CFigure* figure : {guarded, plain})
        ASSERT_TRUE(figure->GetFillFormat().FillForegnd.Compile(figure));
    ASSERT_TRUE(guarded->GetFillFormat().FillForegnd.IsGuarded());
    window.Select({guarded, plain});
    const auto before = window.Model();
    // Colour 8 meets both formulas in one command: the guarded figure keeps its formula and the
    // value 2, the other loses its formula and takes 8.
    window.RunWithIndex(kSelectFillColor, 8);
    EXPECT_TRUE(guarded->GetFillFormat().FillForegnd.IsFormula());
    EXPECT_EQ(guarded->GetFillFormat().FillForegnd.GetByte(), 2);
    EXPECT_FALSE(plain->GetFillFormat().FillForegnd.IsFormula());
    EXPECT_EQ(plain->GetFillFormat().FillForegnd.GetByte(), 8);
    window.ExpectUndoRedo(before, window.Model());
    // The step is undone at this point, so the formula itself has to be back and not just its
    // value.
    EXPECT_TRUE(plain->GetFillFormat().FillForegnd.IsFormula());
}

TEST(FillFormatCommands, DialogAppliesOnlyChangedValuesAndNeverSwaps)
{
    FormatWindow window;
    CFigure* box = window.Box({100, 100});
    SetFill(box, 5, 9, 1);
    window.Select({box});
    const auto before = window.Model();
    window.Answer<CFillShadowDlg>("CFillShadowDlg", IDOK, [](CFillShadowDlg& dialog) {
        EXPECT_EQ(dialog.m_FillForegnd, 5);
        EXPECT_EQ(dialog.m_FillPattern, 1);
        EXPECT_EQ(dialog.m_StartTab, 0);
        EXPECT_EQ(dialog.m_nPatterns, 37);
        // ASSERT may be used here because the filling returns void. On failure it leaves the
        // filling alone; the dialog is still answered with OK.
        ASSERT_NE(dialog.m_pPatterns, nullptr);
        EXPECT_EQ(dialog.m_pPatterns[3], 0x00); // pattern 2's fourth row
        dialog.m_FillPattern = 3;
        dialog.m_bFillPatternChanged = TRUE;
        dialog.m_ShadowPattern = 2;
        dialog.m_bShadowPatternChanged = TRUE;
    });
    window.Run(kFillDialog);
    EXPECT_EQ(box->GetFillFormat().FillPattern, 3);
    // Going from pattern 1 to 3 by the menu item would have made this 9; through the dialog the
    // foreground stays 5.
    EXPECT_EQ(box->GetFillFormat().FillForegnd.GetByte(), 5);
    EXPECT_EQ(box->GetFillFormat().ShadowPattern, 2);
    EXPECT_EQ(window.DefaultFill().FillPattern, 3);
    EXPECT_EQ(window.DefaultFill().ShadowPattern, 2);
    window.ExpectUndoRedo(before, window.Model());

    window.Answer<CFillShadowDlg>("CFillShadowDlg", IDCANCEL, [](CFillShadowDlg& dialog) {
        EXPECT_EQ(dialog.m_StartTab, 2);
        dialog.m_FillPattern = 0;
        dialog.m_bFillPatternChanged = TRUE;
    });
    // Another command that opens the same dialog, this time on tab 2 where kFillDialog gave tab 0.
    window.Run(32976);
    // The figure shows pattern 1 because ExpectUndoRedo left the OK undone. The default below
    // still holds 3, since undo does not reach the defaults.
    EXPECT_EQ(box->GetFillFormat().FillPattern, 1);
    EXPECT_EQ(window.DefaultFill().FillPattern, 3);
}

} // namespace
