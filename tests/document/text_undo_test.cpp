/*
 * Checks that edits to a figure's text can be undone and redone without loss. A fixture lays out
 * one text with several character and paragraph runs; a test runs a command as one step, takes a
 * snapshot of the figure before and after it, and compares these with what Undo and Redo give
 * back. A fixed table covers the kinds of edit one by one, random scripts chain them, and the
 * remaining tests run edit records directly or remove runs. Change flags are processed after a
 * layout is set up, so that the first snapshot shows a settled figure.
 */
#include "core/formula_engine.h"
#include "figure_snapshot.h"
#include "text/text_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kTolerance = 1e-9;

class TextUndoTest : public TextBlockTest {
protected:
    TextUndoTest()
    {
        // The ends are exclusive offsets into the 14 characters, newlines included. The character
        // runs cover 0-2, 2-5, 5-9 and 9-14; the paragraphs end after their newlines at 7 and 12,
        // and at the end of the text.
        SetLayout("abcdef\nghij\nkl", {2, 5, 9, 14}, {7, 12, 14});
        // The runs, paragraphs and margins get differing values, so an undo that restored the run
        // ends but not their cells would show in the snapshot.
        Block().GetCharRun(1)->Style.SetValue(CharRun::kBold | CharRun::kItalic);
        Block().GetParaRun(2)->HAlign.SetValue(2);
        Block().TopMargin.SetValue(4);
        Refresh();
        m_Figure->ProcessChangeFlags();
    }

    FigureSnapshot Snapshot() { return TakeSnapshot(*m_Figure); }

    // The invariants of the run lists after an edit.
    void ExpectRunInvariants()
    {
        const int length = Block().GetTextLength();
        // Both pointers stay valid through the loop because each function fills its own member;
        // one shared buffer would make the second call overwrite the first list.
        for (const auto* ends : {&CharEndsCache(), &ParaEndsCache()}) {
            ASSERT_FALSE(ends->empty());
            // Equal neighbours are accepted, so an empty run passes; an end that goes backwards
            // does not.
            for (std::size_t i = 1; i < ends->size(); ++i)
                EXPECT_LE((*ends)[i - 1], (*ends)[i]);
            // The last run must reach exactly to the end of the text. An empty text therefore
            // still needs one run, with end 0.
            EXPECT_EQ(ends->back(), length);
        }
    }

    // Runs the command in a step, then undoes and redoes it, comparing full snapshots.
    void ExpectUndoRedo(const std::function<void()>& command, const char* name)
    {
        SCOPED_TRACE(name);
        const FigureSnapshot before = Snapshot();
        // A failed assertion leaves only this helper, before Undo could take back some earlier
        // step; the caller goes on with its next command.
        ASSERT_TRUE(Run(command));
        const FigureSnapshot after = Snapshot();
        m_Document.Undo();
        ExpectSameSnapshot(Snapshot(), before, kTolerance);
        m_Document.Redo();
        ExpectSameSnapshot(Snapshot(), after, kTolerance);
        // The second undo checks that the redone step can itself be undone. It also leaves the
        // figure as it was found, so the next command starts from the same layout.
        m_Document.Undo();
        ExpectSameSnapshot(Snapshot(), before, kTolerance);
    }

    const std::vector<int>& CharEndsCache()
    {
        m_CharEnds = CharEnds();
        return m_CharEnds;
    }
    const std::vector<int>& ParaEndsCache()
    {
        m_ParaEnds = ParaEnds();
        return m_ParaEnds;
    }

    std::vector<int> m_CharEnds;
    std::vector<int> m_ParaEnds;
};

TEST_F(TextUndoTest, EveryRecordedTextEditIsUndoneAndRedone)
{
    CTextBlock& b = Block();
    // The ranges are chosen against the fixture's run ends. Replacing 1 to 10 crosses the
    // character ends 2, 5 and 9 and the paragraph end 7; 2 to 5 is exactly the second run;
    // formatting 3 to 4 falls inside that run, which has to split. Equal start and end insert
    // without removing.
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"typing", [&] { b.ReplaceRange(TextRangeChange("xyz", 3, 3), TRUE); }},
        {"typing at a run start", [&] { b.ReplaceRange(TextRangeChange("Q", 5, 5), TRUE); }},
        {"deleting across runs and paragraphs",
         [&] { b.ReplaceRange(TextRangeChange("", 1, 10), TRUE); }},
        {"replacing across runs", [&] { b.ReplaceRange(TextRangeChange("--", 4, 13), TRUE); }},
        {"deleting everything", [&] { b.ReplaceRange(TextRangeChange("", 0, 14), TRUE); }},
        {"deleting a whole run", [&] { b.ReplaceRange(TextRangeChange("", 2, 5), TRUE); }},
        {"size splitting a run",
         [&] { b.ApplyCharFormat(CharFormatChange(20, CharChangeMask::Size, 3, 4), TRUE, TRUE); }},
        {"font over everything",
         [&] { b.ApplyCharFormat(CharFormatChange(2, CharChangeMask::Font, 0, -1), TRUE, TRUE); }},
        {"bold bit off",
         [&] { b.ApplyCharFormat(CharFormatChange(0, CharRun::kBold, 1, 8), TRUE, TRUE); }},
        {"style byte",
         [&] { b.ApplyCharFormat(CharFormatChange(8, CharChangeMask::Style, 6, 11), TRUE, TRUE); }},
        {"colour",
         [&] { b.ApplyCharFormat(CharFormatChange(9, CharChangeMask::Color, 0, 14), TRUE, TRUE); }},
        {"collapsing the runs", [&] { b.CollapseRuns(); }},
        {"moving the text",
         [&] {
             b.MoveTextBy(CDPoint(15, -8));
             // The record holds the inverse edit, since undoing runs what was recorded: a move by
             // (15, -8) is taken back by (-15, 8).
             m_Document.RecordEdit(
                 std::make_unique<CEditRecord>(TextEditKind::MoveText, m_Figure,
                                               std::make_unique<PointPayload>(CDPoint(-15, 8))));
         }},
        {"turning the text",
         [&] {
             b.RotateText(0.4, CDPoint());
             // The inverse turn keeps the same centre and negates the angle; another centre would
             // also shift the text.
             m_Document.RecordEdit(
                 std::make_unique<CEditRecord>(TextEditKind::RotateText, m_Figure,
                                               std::make_unique<TextTurnPayload>(CDPoint(), -0.4)));
         }},
        {"growing the text", [&] { b.GrowBy(30, 12, 0, -1); }},
        {"fitting a moved and turned text",
         [&] {
             // The undo has to take back the fit first, then the turn, then the move. The move and
             // the turn are recorded by hand right after each is done, so the records stand in the
             // order of the edits.
             b.MoveTextBy(CDPoint(15, -8));
             m_Document.RecordEdit(
                 std::make_unique<CEditRecord>(TextEditKind::MoveText, m_Figure,
                                               std::make_unique<PointPayload>(CDPoint(-15, 8))));
             b.RotateText(0.4, CDPoint());
             m_Document.RecordEdit(
                 std::make_unique<CEditRecord>(TextEditKind::RotateText, m_Figure,
                                               std::make_unique<TextTurnPayload>(CDPoint(), -0.4)));
             b.FitToOwner();
         }},
    };
    for (const auto& c : commands)
        ExpectUndoRedo(c.command, c.name);

    // The loop relies on the paragraph kinds being consecutive numbers. The range 5 to 9 crosses
    // the paragraph end at 7.
    for (int kind = TextEditKind::HAlign; kind <= TextEditKind::SpacingBetween; ++kind) {
        ExpectUndoRedo([&] { b.ApplyParaFormat(kind, ParaFormatChange(3, 5, 9), TRUE, TRUE); },
                       "paragraph format");
    }
    for (int kind = TextEditKind::VerticalAlign; kind <= TextEditKind::TextBkgnd; ++kind)
        ExpectUndoRedo([&] { m_Figure->ApplyTextBlockFormat(kind, BlockFormatChange(2)); },
                       "block format");
}

TEST_F(TextUndoTest, StepsOfSeveralEditsUndoNewestFirst)
{
    CTextBlock& b = Block();
    ExpectUndoRedo(
        [&] {
            // Offsets count in the text as the edits before left it: 14 characters become 19 here,
            // and 11 once the first 8 are deleted. Undoing in another order would apply ranges to
            // a text they do not fit.
            b.ReplaceRange(TextRangeChange("12345", 6, 6), TRUE);
            b.ApplyCharFormat(CharFormatChange(16, CharChangeMask::Size, 4, 9), TRUE, TRUE);
            b.ReplaceRange(TextRangeChange("", 0, 8), TRUE);
            b.ApplyParaFormat(TextEditKind::LeftInd, ParaFormatChange(30, 0, -1), TRUE, TRUE);
            b.ReplaceRange(TextRangeChange("z", 2, 12), TRUE);
        },
        "several edits");
}

TEST_F(TextUndoTest, TextFormulaIsRestored)
{
    // The global evaluation context is set before the formula is compiled and the text
    // recalculated.
    g_pEvalContext = &m_Context;
    CTextBlock& b = Block();
    b.TheText.SetFormula("\"formula\"");
    ASSERT_TRUE(b.TheText.Compile(m_Figure));
    b.RecalcText(); // a text driven by a formula has one run of each kind
    m_Figure->ProcessChangeFlags();
    ASSERT_EQ(b.GetText(), "formula");
    // The four runs of the fixture have given way to a single one ending at 7, the length of the
    // word.
    ASSERT_EQ(CharEnds(), (std::vector<int>{7}));
    // Overwriting the first letter replaces a text that came from a formula, so the undo has to
    // bring back the cell's formula and not just its characters.
    ExpectUndoRedo([&] { b.ReplaceRange(TextRangeChange("x", 0, 1), TRUE); }, "formula text");
}

// Random edits on random run layouts: after every step the run invariants hold; undoing all
// steps gives back every snapshot in turn, and redoing them all gives them again.
TEST_F(TextUndoTest, RandomEditScripts)
{
    // The fixed seed makes a failing script repeatable with the same build. The distribution's
    // algorithm is left to the standard library, so another library may draw other scripts.
    std::mt19937 random(2323);
    // Both bounds are included.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    // The undo loop below needs one step for each stored state; a limit that dropped old steps
    // would leave states that can't be reached.
    History().SetLimit(CUndoHistory::kMaxLimit);
    for (int script = 0; script < 24; ++script) {
        // A random layout: text of 1 to 30 characters with newlines, runs ending inside it.
        const int length = pick(1, 30);
        std::string text;
        for (int i = 0; i < length; ++i)
            text += pick(0, 6) == 0 ? '\n' : static_cast<char>('a' + pick(0, 25));
        std::vector<int> charEnds;
        std::vector<int> paraEnds;
        // The loop stops short of the full length, which is added once afterwards, so no end
        // appears twice. The text "a\nb" gives the paragraph ends 2 and 3, while "a\n" gives only
        // 2.
        for (int i = 1; i < length; ++i) {
            if (pick(0, 3) == 0)
                charEnds.push_back(i);
            if (text[static_cast<std::size_t>(i) - 1] == '\n')
                paraEnds.push_back(i);
        }
        charEnds.push_back(length);
        paraEnds.push_back(length);
        // Steps of the previous script must go, because the history index is matched below against
        // a list of states that starts anew.
        History().Clear();
        SetLayout(text, charEnds, paraEnds);
        m_Figure->ProcessChangeFlags();

        // Entry i is the figure after i kept steps; entry 0 is the untouched layout.
        std::vector<FigureSnapshot> states{Snapshot()};
        std::string log = "layout " + text + " chars";
        for (int e : charEnds)
            log += " " + std::to_string(e);
        log += " paras";
        for (int e : paraEnds)
            log += " " + std::to_string(e);
        // The trace copies the log as it stands here, with the layout only. The edits appended
        // later are shown by the second trace, set after the steps.
        SCOPED_TRACE(log);
        for (int step = 0; step < 25; ++step) {
            CTextBlock& b = Block();
            const int size = b.GetTextLength();
            const int start = pick(0, size);
            // The end is never before the start, and both may be equal, which gives an empty
            // range; in an empty text both are 0.
            const int end = pick(start, size);
            std::function<void()> command;
            switch (pick(0, 4)) {
            case 0:
            case 1:
                // The range is copied, while the log, the generator and the block are captured by
                // reference. The further random draws happen when the command runs, which is
                // within this same pass of the loop.
                command = [&, start, end] {
                    const int n = pick(0, 4);
                    log += "\nreplace " + std::to_string(start) + "-" + std::to_string(end) +
                           " by " + std::to_string(n);
                    b.ReplaceRange(
                        TextRangeChange(std::string(static_cast<std::size_t>(n), 'x'), start, end),
                        TRUE);
                };
                break;
            case 2:
                command = [&, start, end] {
                    const DWORD masks[] = {CharChangeMask::Font, CharChangeMask::Size,
                                           CharChangeMask::Color, CharChangeMask::Style,
                                           CharRun::kItalic};
                    log += "\nchar " + std::to_string(start) + "-" + std::to_string(end);
                    // The two draws are arguments of one call, and their order is up to the
                    // compiler, which can also make scripts differ between builds.
                    b.ApplyCharFormat(CharFormatChange(pick(0, 3), masks[pick(0, 4)], start, end),
                                      TRUE, TRUE);
                };
                break;
            case 3:
                command = [&, start, end] {
                    const int kind = pick(TextEditKind::HAlign, TextEditKind::SpacingBetween);
                    const int value = pick(0, 2);
                    log += "\npara " + std::to_string(kind) + "=" + std::to_string(value) + " " +
                           std::to_string(start) + "-" + std::to_string(end);
                    b.ApplyParaFormat(kind, ParaFormatChange(value, start, end), TRUE, TRUE);
                };
                break;
            default:
                command = [&] {
                    b.ApplyBlockFormat(pick(TextEditKind::VerticalAlign, TextEditKind::TextBkgnd),
                                       BlockFormatChange(pick(0, 3)));
                };
                break;
            }
            Run(command); // an edit that changes nothing keeps no step
            // The index is that of the newest step, counted from 0. With three kept steps it is 2
            // and there are four states; a fourth step makes it 3, and 3 + 1 equals 4, so a state
            // is added. Otherwise the last state is refreshed.
            if (History().GetCurrentIndex() + 1 == static_cast<int>(states.size()))
                states.push_back(Snapshot());
            else
                states.back() = Snapshot();
            ExpectRunInvariants();
        }
        SCOPED_TRACE(log);
        // The list always holds the starting state, so the unsigned subtraction cannot wrap; if no
        // step was kept, the loop does not run.
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            SCOPED_TRACE("undoing step " + std::to_string(i));
            m_Document.Undo();
            ExpectRunInvariants();
            ExpectSameSnapshot(Snapshot(), states[i - 1], kTolerance);
            // Later states build on this one, so the whole test stops at the first failure instead
            // of repeating it. A failure from the editing loop above counts here too.
            if (HasFailure())
                return;
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            SCOPED_TRACE("redoing step " + std::to_string(i));
            m_Document.Redo();
            ExpectRunInvariants();
            ExpectSameSnapshot(Snapshot(), states[i], kTolerance);
            if (HasFailure())
                return;
        }
    }
}

// Commands apply a format by running a record of the new value: a character record formats
// its range of the characters, a paragraph record the paragraph that holds its start.
TEST_F(TextUndoTest, FormatRecordsRunByTheDocumentReachTheirRunsAndParagraphs)
{
    // One character run covers all 8 characters; the paragraphs cover 0-6 and 6-8.
    SetLayout("abcde\nfg", {8}, {6, 8});
    Block().GetCharRun(0)->Size.SetValue(10);
    m_Figure->ProcessChangeFlags();
    const FigureSnapshot before = Snapshot();
    ASSERT_TRUE(Run([&] {
        CEditRecord bold(TextEditKind::CharFormat, m_Figure,
                         std::make_unique<CharFormatChange>(CharRun::kBold, CharRun::kBold, 1, 4));
        EXPECT_TRUE(m_Document.RunEditRecord(bold, FALSE));
        CEditRecord align(TextEditKind::HAlign, m_Figure,
                          std::make_unique<ParaFormatChange>(2, 6, 8));
        EXPECT_TRUE(m_Document.RunEditRecord(align, FALSE));
    }));
    // Formatting 1 to 4 splits the single run in three, and only the middle one becomes bold.
    EXPECT_EQ(CharEnds(), (std::vector<int>{1, 4, 8}));
    std::vector<int> styles;
    for (const auto& run : Block().GetCharRuns())
        styles.push_back(run->Style.GetByte());
    EXPECT_EQ(styles, (std::vector<int>{0, CharRun::kBold, 0}));
    EXPECT_EQ(Block().GetParaRun(0)->HAlign.GetByte(), 0);
    // The record's start, 6, is the first offset of the second paragraph, so the first keeps its
    // alignment.
    EXPECT_EQ(Block().GetParaRun(1)->HAlign.GetByte(), 2);
    // Both records ran inside one command, so a single undo takes back both.
    m_Document.Undo();
    ExpectSameSnapshot(Snapshot(), before, kTolerance);
}

// A format or replacement record that lost its payload (an inverse whose run was not found)
// changes nothing and is no failure.
TEST_F(TextUndoTest, FormatAndReplaceRecordsWithoutTheirPayloadChangeNothing)
{
    const FigureSnapshot before = Snapshot();
    std::vector<int> kinds = {TextEditKind::CharFormat, TextEditKind::ReplaceText};
    for (int kind = TextEditKind::HAlign; kind <= TextEditKind::SpacingBetween; ++kind)
        kinds.push_back(kind);
    for (int kind : kinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // The record is built with a kind and a figure but no payload.
        CEditRecord record(kind, m_Figure);
        EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
        ExpectSameSnapshot(Snapshot(), before, kTolerance);
    }
}

// A removed run is freed once: by the record that holds it, or at once when nothing records.
TEST_F(TextUndoTest, RemovedRunsAreFreedOnce)
{
    // The fixture's four character runs become three here, outside any step, so the undo below
    // does not bring this run back.
    Block().RemoveCharRun(1); // nothing records: freed here
    EXPECT_EQ(Block().GetCharRunCount(), 3u);
    m_Document.BeginEdit();
    // Inside the step the count goes from three to two. Undo makes it three again, and the redo
    // takes the run out once more, so the history holds the removed runs when it is cleared.
    Block().RemoveCharRun(1);
    Block().RemoveParaRun(0);
    m_Document.EndEdit();
    m_Document.Undo();
    EXPECT_EQ(Block().GetCharRunCount(), 3u);
    m_Document.Redo();
    EXPECT_EQ(Block().GetCharRunCount(), 2u);
    History().Clear(); // the records free the runs they hold
}

} // namespace
