/*
 * Sends text-formatting commands to a drawing view and checks what they leave in the figures'
 * character and paragraph runs, the drawing's defaults, the undo history and the menu states. A
 * test writes runs straight into a text block, selects figures or opens the editor on a range,
 * issues the command and compares the runs with a table. With the editor closed a command works on
 * the whole text of the selection; with it open, on the selected range or, if that is empty, on
 * the caret's format.
 */
#include "document/drawing.h"
#include "document/undo_history.h"
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/cmd_ui.h"
#include "support/message_box_script.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "text/text_commands.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Id = TextCommandId;

/// One character run as the tests give and read it: End, Size, Style, Font, Color.
struct TextRun {
    // Exclusive end position. A run has no start of its own: it begins where the run before it
    // ends, so {3}, {6} cover positions 0 to 2 and 3 to 5.
    int end;
    int size = 10;
    // A set of bits, not a choice: 1 is bold, 2 italic and 4 underline, so 3 is bold and italic
    // together.
    int style = 0;
    int font = 0;
    int color = 0;
    bool operator==(const TextRun&) const = default;
};

// GoogleTest finds this through the type's namespace and uses it to print the runs when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const TextRun& r)
{
    return out << "{" << r.end << "," << r.size << "," << r.style << "," << r.font << "," << r.color
               << "}";
}

/// A drawing view on a document whose page holds two text figures.
class TextCommandsTest : public ::testing::Test {
protected:
    // The modified flag is cleared last, so a later IsModified reports what the test's own command
    // did and not this setup.
    TextCommandsTest()
    {
        m_First = &m_Window.AddRectangle({100, 100}, {200, 100}, display_colors::kRed);
        m_Second = &m_Window.AddRectangle({400, 100}, {200, 100}, display_colors::kBlue);
        SetRuns(*m_First, "first text", {{10}});
        SetRuns(*m_Second, "second text", {{11}});
        m_Window.document.SetModifiedFlag(FALSE);
    }

    CSchematView& View() { return m_Window.view; }
    CSchematDoc& Doc() { return m_Window.document; }
    CDrawing& Drawing() { return Doc().GetDrawing(); }
    static CTextBlock& Block(CFigure& figure) { return *figure.GetTextBlock(0); }

    // Writes to the block directly and not through a command, so it adds no undo step for
    // StepCount to find. The ends are taken as given: the last one should equal the text's length,
    // as 10 does for "first text".
    static void SetRuns(CFigure& figure, const std::string& text, const std::vector<TextRun>& runs)
    {
        CTextBlock& block = Block(figure);
        block.SetText(text);
        // The new runs are appended below, so the runs left by the earlier text have to go first.
        block.DeleteCharRuns();
        for (const TextRun& r : runs) {
            auto run = std::make_unique<CharRun>();
            run->End = r.end;
            run->Size.SetValue(r.size);
            run->Style.SetValue(r.style);
            run->Font.SetValue(r.font);
            run->Color.SetValue(r.color);
            block.GetCharRuns().push_back(std::move(run));
        }
        // One centred paragraph over the text.
        block.DeleteParaRuns();
        // Centred (1) is neither left (0) nor right (2), so an alignment command of either kind
        // makes a change that can be seen.
        auto paragraph = std::make_unique<ParaRun>();
        paragraph->End = static_cast<int>(text.size());
        paragraph->HAlign.SetValue(1);
        block.GetParaRuns().push_back(std::move(paragraph));
    }

    // Returns plain copies, so a list taken before a command still holds the old values after it
    // and can be compared with the state after an undo.
    static std::vector<TextRun> Runs(CFigure& figure)
    {
        std::vector<TextRun> runs;
        for (const auto& run : Block(figure).GetCharRuns())
            runs.push_back({run->End, run->Size.GetInt(), run->Style.GetByte(), run->Font.GetInt(),
                            run->Color.GetByte()});
        return runs;
    }

    // The order of the list matters: commands with the editor closed take their lead from the
    // figure selected first.
    void Select(std::initializer_list<CFigure*> figures)
    {
        View().ClearSelection();
        for (CFigure* figure : figures)
            View().SelectFigure(figure, FALSE);
    }

    // A failed ASSERT_TRUE returns from this helper before the selection is set, but does not end
    // the calling test. The macro needs a void function, which is why nothing is returned.
    void Edit(CFigure& figure, int start, int end)
    {
        ASSERT_TRUE(View().BeginTextEdit(&figure));
        View().SetTextEditSelection(start, end);
    }

    // Counts by undoing down to the bottom of the history and then redoing the same number of
    // steps. After two commands it goes back twice, forward twice and returns 2, so it can be
    // called in the middle of a test, and what is checked afterwards has also been through a redo.
    int StepCount()
    {
        int count = 0;
        CUndoHistory& history = Drawing().GetUndoHistory();
        while (history.CanUndo()) {
            history.StepBack();
            ++count;
        }
        for (int i = 0; i < count; ++i)
            history.StepForward();
        return count;
    }

    // Packs the arguments as WM_COMMAND does: the command id in the low word and the notification
    // code in the high word. The code stays 0 for menu commands; the combo boxes need theirs to
    // say what happened.
    void Command(UINT id, int argument = 0)
    {
        View().OnCommand(MAKELONG(static_cast<WORD>(id), static_cast<WORD>(argument)), 0);
    }

    // Each query gets a new CCmdUI, so no check mark is carried over from an earlier one. A
    // command the view does not handle fails here and is not mistaken for an unchecked one.
    int Check(UINT id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(View().UpdateCommandUI(ui));
        return ui.GetCheck();
    }

    // Owns the document and with it the two figures; the pointers below only refer to them and
    // stay good as long as no test removes a figure.
    DisplayWindow m_Window{640, 480, 2100, 2970};
    CProbeGeometryFigure* m_First = nullptr;
    CProbeGeometryFigure* m_Second = nullptr;
};

// The first figure alone decides the direction. It starts plain, so bold is set on both, and the
// second, with styles 1 and 3, already has that bit and does not change. The next command finds
// the first bold and clears bit 1 everywhere: 1 becomes 0 and 3 becomes 2, which keeps italic.
TEST_F(TextCommandsTest, BoldWithTheEditorClosedFollowsTheFirstFigure)
{
    SetRuns(*m_Second, "second text", {{6, 10, 1}, {11, 12, 3}});
    Select({m_First, m_Second});
    const std::vector<TextRun> firstBefore = Runs(*m_First);
    const std::vector<TextRun> secondBefore = Runs(*m_Second);

    Command(Id::Bold);
    EXPECT_EQ(Runs(*m_First), (std::vector<TextRun>{{10, 10, 1}}));
    EXPECT_EQ(Runs(*m_Second), (std::vector<TextRun>{{6, 10, 1}, {11, 12, 3}}));
    EXPECT_EQ(Drawing().GetDefaultChar().Style.GetByte() & 1, 1);
    // Two figures were selected, yet the command is a single step.
    EXPECT_EQ(StepCount(), 1);
    EXPECT_TRUE(Doc().IsModified());

    // Now the first is bold: Bold takes it away from both, keeping the other styles.
    Command(Id::Bold);
    EXPECT_EQ(Runs(*m_First), (std::vector<TextRun>{{10, 10, 0}}));
    EXPECT_EQ(Runs(*m_Second), (std::vector<TextRun>{{6, 10, 0}, {11, 12, 2}}));
    EXPECT_EQ(StepCount(), 2);

    // Each undo restores the exact runs before its step.
    Doc().Undo();
    Doc().Undo();
    EXPECT_EQ(Runs(*m_First), firstBefore);
    EXPECT_EQ(Runs(*m_Second), secondBefore);
}

// The second case starts from the result of the first. Positions 2 to 4 hold one plain and two
// bold characters, so the mixed range turns bold and bold now covers 2 to 5. The range 2 to 6 is
// then bold throughout, and the same command clears it.
TEST_F(TextCommandsTest, BoldInTheEditorSetsAMixedRangeAndTogglesAUniformOne)
{
    SetRuns(*m_First, "abcdefghij", {{3, 10, 0}, {6, 10, 1}, {10, 10, 0}});
    Select({m_First});
    struct Case {
        int start;
        int end;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        // Partly bold: all bold.
        {2, 5, {{2, 10, 0}, {6, 10, 1}, {10, 10, 0}}},
        // All bold: bold goes.
        {2, 6, {{10, 10, 0}}},
    };
    // The editor is opened once; the cases only move its selection, so both commands belong to one
    // editing session.
    Edit(*m_First, 0, 0);
    for (const Case& c : cases) {
        View().SetTextEditSelection(c.start, c.end);
        Command(Id::Bold);
        std::vector<TextRun> runs = Runs(*m_First);
        // Neighbouring runs of the same format may stay apart; compare the formats by position.
        auto styleAt = [](const std::vector<TextRun>& list, int position) {
            int start = 0;
            for (const TextRun& r : list) {
                if (position >= start && position < r.end)
                    return r.style;
                start = r.end;
            }
            // A position no run covers gives -1. The expected lists cover all ten positions, so a
            // gap in the block's runs shows up as a mismatch.
            return -1;
        };
        for (int p = 0; p < 10; ++p)
            EXPECT_EQ(styleAt(runs, p), styleAt(c.runs, p)) << c.start << " " << p;
    }
    EXPECT_EQ(StepCount(), 2);
}

// Sizes move to the neighbouring table entry, not by a fixed amount: 11 goes to 12, 13 to 14, and
// 72 is the top and stays. Going down, 14 gives 12 and 72 gives 48. An increase followed by a
// decrease therefore turns 13 into 12, and only undo brings 13 back.
TEST_F(TextCommandsTest, FontSizeStepsFollowTheTable)
{
    SetRuns(*m_First, "abcdefgh", {{2, 11}, {4, 13}, {6, 72}, {8, 100}});
    Block(*m_First).GetCharRuns()[3]->Size.SetGuarded(TRUE); // guarded: stays
    Select({m_First});
    Command(Id::IncreaseFontSize);
    EXPECT_EQ(Runs(*m_First), (std::vector<TextRun>{{2, 12}, {4, 14}, {6, 72}, {8, 100}}));
    // One step of the document: modified, and Undo names it.
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_NE(Doc().GetUndoMenuText(), "Can't Undo");
    EXPECT_EQ(StepCount(), 1);
    Command(Id::DecreaseFontSize);
    EXPECT_EQ(Runs(*m_First), (std::vector<TextRun>{{2, 11}, {4, 12}, {6, 48}, {8, 100}}));
    Doc().Undo();
    Doc().Undo();
    EXPECT_EQ(Runs(*m_First), (std::vector<TextRun>{{2, 11}, {4, 13}, {6, 72}, {8, 100}}));
}

TEST_F(TextCommandsTest, FontSizeStepInTheEditorChangesTheRangeOnly)
{
    SetRuns(*m_First, "abcdefgh", {{4, 11}, {8, 72}});
    Select({m_First});
    // The range starts inside the first run, which is split at 2: positions 2 and 3 go from 11 to
    // 12. Positions 4 and 5 already have the largest size, so the second run stays in one piece.
    Edit(*m_First, 2, 6);
    Command(Id::IncreaseFontSize);
    EXPECT_EQ(Runs(*m_First), (std::vector<TextRun>{{2, 11}, {4, 12}, {8, 72}}));
    // Exactly one run changed: its size is the default.
    EXPECT_EQ(Drawing().GetDefaultChar().Size.GetInt(), 12);
    EXPECT_EQ(StepCount(), 1);
}

// The points agree with adding 0.5 and cutting off the fraction: 10 mm is 28.35 points and gives
// 28, 9.5 gives 10, and -3 becomes -2.5 and gives -2. An unknown unit counts as points. Zero is
// reported like text without a number, while a negative size has a result of its own, and 1e9 is
// refused although it is a finite number.
TEST(FontSizeEntry, ReadsNumbersWithUnits)
{
    struct Case {
        const char* text;
        FontSizeEntry::Result result;
        int points;
    };
    const Case cases[] = {
        {"10 mm", FontSizeEntry::Valid, 28},       {"10mm.", FontSizeEntry::Valid, 28},
        {"12pt", FontSizeEntry::Valid, 12},        {"  14", FontSizeEntry::Valid, 14},
        {"9.5", FontSizeEntry::Valid, 10},         {"1 in", FontSizeEntry::Valid, 72},
        {"12 furlongs", FontSizeEntry::Valid, 12}, {"0", FontSizeEntry::NotValid, 0},
        {"", FontSizeEntry::NotValid, 0},          {"abc", FontSizeEntry::NotValid, 0},
        {"-3", FontSizeEntry::NotPositive, -2},    {"1e400", FontSizeEntry::NotValid, 0},
        {"1e9", FontSizeEntry::NotValid, 0},       {"nan", FontSizeEntry::NotValid, 0},
        {"inf", FontSizeEntry::NotValid, 0},
    };
    for (const Case& c : cases) {
        const FontSizeEntry entry = ParseFontSizeEntry(c.text);
        EXPECT_EQ(entry.result, c.result) << c.text;
        // For NotValid the points carry no meaning, so the zeros in those rows are not compared.
        if (c.result != FontSizeEntry::NotValid) {
            EXPECT_EQ(entry.points, c.points) << c.text;
        }
    }
}

// The sizes in the table depend on its order: the refused entries come first and leave both
// figures at their initial 10. Unreadable or zero entries give message 1137 and negative ones
// 1134.
TEST_F(TextCommandsTest, SizeComboAppliesValidSizesAndReportsOthers)
{
    CComboEx sizes;
    SetFontSizeCombo(&sizes);
    Select({m_First, m_Second});
    struct Case {
        const char* text;
        UINT message; // 0 none
        int size;
    };
    const Case cases[] = {
        {"0", 1137, 10}, {"-3", 1134, 10}, {"1e999", 1137, 10}, {"10 mm", 0, 28}, {"12pt", 0, 12},
    };
    for (const Case& c : cases) {
        CMessageBoxScript script;
        if (c.message)
            script.Answer(IDOK, c.message);
        sizes.SetText(c.text);
        // Leaving the box is what applies its text.
        Command(Id::FontSizeCombo, TextComboCode::KillFocus);
        EXPECT_EQ(Runs(*m_First).front().size, c.size) << c.text;
        EXPECT_EQ(Runs(*m_Second).front().size, c.size) << c.text;
        if (!c.message) {
            // An accepted entry is written back as plain points, so "10 mm" is shown as "28".
            EXPECT_EQ(sizes.GetText(), std::to_string(c.size));
        }
    }
    // The two accepted entries made one step each; the refused ones made none.
    EXPECT_EQ(StepCount(), 2);
    // The box is a local object, so it is unregistered before it is destroyed; otherwise later
    // commands would reach a dead pointer.
    SetFontSizeCombo(nullptr);
}

TEST_F(TextCommandsTest, FontOnAnEmptySelectionGoesToTheCaretOnly)
{
    Drawing().GetFonts().push_back(FontDescription().Set("Courier New", 0, 0));
    // The index in the drawing's font table, which is what runs store. It is not the position of
    // the name in the combo box.
    const int courier = static_cast<int>(Drawing().GetFonts().size()) - 1;
    CFontCombo names;
    names.AddString("Arial", std::make_unique<CFontDesc>(CFontDesc{"0", 0, 0}));
    names.AddString("Courier New", std::make_unique<CFontDesc>(CFontDesc{"0", 0, 0}));
    SetFontNameCombo(&names);
    Select({m_First});
    Edit(*m_First, 3, 3);
    const std::vector<TextRun> before = Runs(*m_First);
    ASSERT_TRUE(names.SetCurFontName("Courier New", 0));
    // No characters are selected, so there is no run to change: no undo step is made and the
    // document stays unmodified. The font goes into the caret's format and the drawing's default.
    Command(Id::FontNameCombo, TextComboCode::SelEndOk);
    EXPECT_EQ(Runs(*m_First), before);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(StepCount(), 0);
    ASSERT_NE(View().GetCaretFormat(), nullptr);
    EXPECT_EQ(View().GetCaretFormat()->Font.GetInt(), courier);
    EXPECT_EQ(Drawing().GetDefaultChar().Font.GetInt(), courier);
    SetFontNameCombo(nullptr);
}

// The range 5 to 10 touches the second paragraph (4 to 8) and the third (8 to 13). Both change as
// a whole, although neither is fully selected, and the first keeps its alignment.
TEST_F(TextCommandsTest, UndoingAnAlignmentMadeInTheEditorRestoresItOverTheRange)
{
    SetRuns(*m_First, "one\ntwo\nthree", {{13}});
    CTextBlock& block = Block(*m_First);
    block.DeleteParaRuns();
    for (const int end : {4, 8, 13}) {
        auto run = std::make_unique<ParaRun>();
        run->End = end;
        run->HAlign.SetValue(1);
        block.GetParaRuns().push_back(std::move(run));
    }
    Select({m_First});
    Edit(*m_First, 5, 10);
    Command(Id::AlignRight);
    auto aligns = [&] {
        std::vector<int> values;
        for (const auto& run : block.GetParaRuns())
            values.push_back(run->HAlign.GetByte());
        return values;
    };
    EXPECT_EQ(aligns(), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(Check(Id::AlignRight), 1);
    EXPECT_EQ(Check(Id::AlignCentre), 0);
    // Moves the selection away, so the 5 and 10 read after the undo must have been put back by it.
    View().SetTextEditSelection(0, 0);
    Doc().Undo();
    EXPECT_EQ(aligns(), (std::vector<int>{1, 1, 1}));
    int start = -1;
    int end = -1;
    View().GetTextEditSelection(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 10);
    // The editor shows the restored alignment over the range.
    ASSERT_TRUE(View().IsEditingText());
    PARAFORMAT format;
    View().GetTextEditCtrl()->GetParaFormat(format);
    EXPECT_EQ(format.wAlignment, PFA_CENTER);
}

// Horizontal alignment belongs to the paragraphs and vertical alignment to the block, so the two
// commands are checked in different places; each also sets the matching default of the drawing.
TEST_F(TextCommandsTest, AlignmentWithTheEditorClosedTakesEveryParagraph)
{
    SetRuns(*m_First, "one\ntwo", {{7}});
    CTextBlock& block = Block(*m_First);
    block.DeleteParaRuns();
    for (const int end : {4, 7}) {
        auto run = std::make_unique<ParaRun>();
        run->End = end;
        run->HAlign.SetValue(1);
        block.GetParaRuns().push_back(std::move(run));
    }
    Select({m_First});
    Command(Id::AlignLeft);
    for (const auto& run : block.GetParaRuns())
        EXPECT_EQ(run->HAlign.GetByte(), 0);
    EXPECT_EQ(Drawing().GetDefaultPara().HAlign.GetByte(), 0);
    Command(Id::AlignBottom);
    EXPECT_EQ(block.GetVAlign(), 2);
    EXPECT_EQ(Drawing().GetDefaultTextBlock().VerticalAlign.GetByte(), 2);
    EXPECT_EQ(StepCount(), 2);
}

// A text colour is stored as its index, with 0 in place of one out of range. A background is
// stored as index plus one, because 0 means transparent: 3 becomes 4 and 254 becomes 255. Index
// 255 would need 256, which a byte cannot hold, so it is replaced by 16, as -5 and 1000 are.
TEST_F(TextCommandsTest, ColourIndexesOutsideTheTableAreReplaced)
{
    Select({m_First});
    struct Case {
        UINT command;
        int index;
        int stored;
    };
    const Case cases[] = {
        {Id::TextColor, 7, 7},          {Id::TextColor, 300, 0},
        {Id::TextColor, -1, 0},         {Id::TextBackground, 3, 4},
        {Id::TextBackground, 254, 255}, {Id::TextBackground, 255, 16}, // would wrap to transparent
        {Id::TextBackground, 1000, 16}, {Id::TextBackground, -5, 16},
    };
    for (const Case& c : cases) {
        if (c.command == Id::TextColor) {
            View().SetTextColor(c.index);
            EXPECT_EQ(Runs(*m_First).front().color, c.stored) << c.index;
            EXPECT_EQ(Drawing().GetDefaultChar().Color.GetByte(), c.stored);
        } else {
            View().SetTextBackground(c.index);
            EXPECT_EQ(Block(*m_First).GetTextBkgnd(), c.stored) << c.index;
            EXPECT_EQ(Drawing().GetDefaultTextBlock().TextBkgnd.GetByte(), c.stored);
        }
    }
    Command(Id::TransparentBackground);
    EXPECT_EQ(Block(*m_First).GetTextBkgnd(), 0);
}

TEST_F(TextCommandsTest, MoreColoursPreselectsAndAppliesTheChoice)
{
    CColorPalDlgHook& hook = CColorPalDlgHook::Get();
    // The hook is shared by the whole process, so it is reset here and at the end to keep answers
    // and records from passing between tests.
    hook.Reset();
    SetRuns(*m_First, "first text", {{10, 10, 0, 0, 9}});
    Select({m_First});
    hook.ScriptAnswer(42);
    Command(Id::MoreTextColors);
    EXPECT_EQ(Runs(*m_First).front().color, 42);
    hook.ScriptAnswer(std::nullopt); // cancelled: nothing changes
    Command(Id::MoreTextColors);
    EXPECT_EQ(Runs(*m_First).front().color, 42);
    // Made transparent directly, so the dialog opened next has no stored colour to preselect and
    // falls back to 15.
    Block(*m_First).TextBkgnd.SetValue(0);
    hook.ScriptAnswer(5);
    Command(Id::MoreBackgroundColors);
    // The chosen index 5 is stored one higher, as for any background.
    EXPECT_EQ(Block(*m_First).GetTextBkgnd(), 6);
    // Without a selection the dialog starts from the drawing's default colour, which the first
    // accepted choice set to 42.
    Select({});
    hook.ScriptAnswer(std::nullopt);
    Command(Id::MoreTextColors);
    // The first figure's colour, again, the transparent background as 15, then the default.
    EXPECT_EQ(hook.GetPreselections(), (std::vector<int>{9, 42, 15, 42}));
    EXPECT_EQ(hook.GetUnexpectedCount(), 0);
    hook.Reset();
}

// Positions 0 to 2 are bold and 3 to 5 italic. The range 4 to 5 therefore checks Italic alone, and
// 1 to 5 crosses both runs and checks neither. The paragraph is right-aligned and the block
// top-aligned throughout, so those marks stay the same in all cases.
TEST_F(TextCommandsTest, UpdateStatesFollowTheEditorOrTheFirstFigure)
{
    SetRuns(*m_First, "abcdef", {{3, 10, 1}, {6, 10, 2}});
    Block(*m_First).GetParaRun(0)->HAlign.SetValue(2);
    Block(*m_First).VerticalAlign.SetValue(0);
    Select({m_First});
    struct Case {
        int start; // -1: editor closed
        int end;
        int bold;
        int italic;
        int right;
        int top;
    };
    const Case cases[] = {
        {-1, 0, 1, 0, 1, 1}, // closed: the first run
        {0, 2, 1, 0, 1, 1},
        {4, 5, 0, 1, 1, 1},
        {1, 5, 0, 0, 1, 1}, // mixed: neither checked
    };
    for (const Case& c : cases) {
        if (c.start < 0) {
            View().EndTextEdit(FALSE);
        } else {
            // The first open case starts the editor; the later ones find it open and move the
            // selection.
            if (!View().IsEditingText())
                Edit(*m_First, c.start, c.end);
            View().SetTextEditSelection(c.start, c.end);
        }
        EXPECT_EQ(Check(Id::Bold), c.bold) << c.start;
        EXPECT_EQ(Check(Id::Italic), c.italic) << c.start;
        EXPECT_EQ(Check(Id::AlignRight), c.right) << c.start;
        EXPECT_EQ(Check(Id::AlignLeft), 0) << c.start;
        EXPECT_EQ(Check(Id::AlignTop), c.top) << c.start;
        EXPECT_EQ(Check(Id::AlignMiddle), 0) << c.start;
    }
    // Nothing selected: the drawing's defaults.
    View().EndTextEdit(FALSE);
    Select({});
    Drawing().GetDefaultChar().Style.SetValue(4);
    EXPECT_EQ(Check(Id::Underline), 1);
    EXPECT_EQ(Check(Id::Bold), 0);
}

TEST_F(TextCommandsTest, FontCombosShowTheSelectionsFormat)
{
    CFontCombo names;
    names.AddString("Arial", std::make_unique<CFontDesc>(CFontDesc{"0", 0, 0}));
    CComboEx sizes;
    for (const char* size : {"10", "12"})
        sizes.AddString(size);
    SetFontNameCombo(&names);
    SetFontSizeCombo(&sizes);
    // The runs use font index 0, so the table is emptied first to make that index Arial.
    Drawing().GetFonts().clear();
    Drawing().GetFonts().push_back(FontDescription().Set("Arial", 0, 0));
    SetRuns(*m_First, "abcdef", {{3, 12}, {6, 14}});
    Select({m_First});
    Check(Id::Bold); // runs the combos' update too
    EXPECT_EQ(names.GetCurSel(), 0);
    EXPECT_EQ(sizes.GetText(), "12");
    Edit(*m_First, 1, 5);
    Check(Id::Bold);
    // The range 1 to 5 covers sizes 12 and 14, so no entry fits and the box has none selected.
    EXPECT_EQ(sizes.GetCurSel(), -1);
    // A box with the focus is left alone.
    sizes.SetText("99");
    sizes.SetFocus(TRUE);
    // This range has the single size 14, which an unfocused box would show; the typed "99" has to
    // survive the update.
    View().SetTextEditSelection(4, 5);
    Check(Id::Bold);
    EXPECT_EQ(sizes.GetText(), "99");
    SetFontNameCombo(nullptr);
    SetFontSizeCombo(nullptr);
}

TEST_F(TextCommandsTest, LineEndCommandsSetDefaultsAndTheSelectionInOneStep)
{
    Select({m_First, m_Second});
    Command(32948);
    for (CFigure* figure : {m_First, m_Second}) {
        EXPECT_EQ(figure->GetLineFormat().BeginArrow, 4);
        EXPECT_EQ(figure->GetLineFormat().EndArrow, 4);
    }
    EXPECT_EQ(Drawing().GetDefaultLine().BeginArrow, 4);
    EXPECT_EQ(Drawing().GetDefaultLine().EndArrow, 4);
    EXPECT_EQ(StepCount(), 1);
    // The undo takes the arrows off both figures together, since they were set in one step.
    Doc().Undo();
    for (CFigure* figure : {m_First, m_Second}) {
        EXPECT_EQ(figure->GetLineFormat().BeginArrow, 0);
        EXPECT_EQ(figure->GetLineFormat().EndArrow, 0);
    }
    // Without a selection only the defaults change.
    Select({});
    Command(33031);
    EXPECT_EQ(Drawing().GetDefaultLine().BeginArrow, 12);
    EXPECT_EQ(Drawing().GetDefaultLine().EndArrow, 0);
    EXPECT_EQ(m_First->GetLineFormat().BeginArrow, 0);
}

TEST_F(TextCommandsTest, ToolsEditTextAndAutoExpand)
{
    Command(Id::TextTool);
    EXPECT_EQ(View().GetTool(), 2);
    EXPECT_EQ(Check(Id::TextTool), 1);
    EXPECT_EQ(Check(Id::TextBoxTool), 0);
    Command(Id::TextBoxTool);
    EXPECT_EQ(Check(Id::TextBoxTool), 1);

    // The setting is static and outlives the view, so the expected mark is worked out from the
    // value found here, and the command is sent twice to put that value back.
    const BOOL expand = CSchematView::IsTextAutoExpand();
    Command(Id::TextAutoExpand);
    EXPECT_EQ(Check(Id::TextAutoExpand), expand ? 0 : 1);
    Command(Id::TextAutoExpand);

    // Check reads the check mark, so the enabled state is queried by hand, with a new CCmdUI for
    // each query.
    CCmdUI edit(Id::EditText);
    View().UpdateCommandUI(edit);
    EXPECT_FALSE(edit.IsEnabled());
    Select({m_First});
    CCmdUI editSelected(Id::EditText);
    View().UpdateCommandUI(editSelected);
    EXPECT_TRUE(editSelected.IsEnabled());
    // The command works as a switch: it opens the editor on the selected figure and, sent again,
    // closes it.
    Command(Id::EditText);
    EXPECT_TRUE(View().IsEditingText());
    Command(Id::EditText);
    EXPECT_FALSE(View().IsEditingText());
}

} // namespace
