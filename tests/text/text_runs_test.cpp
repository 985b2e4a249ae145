/*
 * Drives a text block whose text is covered by two lists of runs, character runs and paragraph
 * runs, where each run stores only its end and begins where the run before it stops. The tests lay
 * out a text with given ends, perform one operation and compare text, ends, formats and the undo
 * records made. Most of them are tables: a case struct feeds a parameterised test that holds the
 * steps. Records are read between BeginEdit and EndEdit. SetLayout gives the character runs the
 * sizes 10, 11, 12 in order, so a size found afterwards tells which run survived.
 */
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kinds = std::vector<int>;
// A record is named after the step that undoes the change. Replacing text is undone by another
// replacement, so this kind stands for both directions.
constexpr int kReplace = TextEditKind::ReplaceText;
// Left behind when a character run is removed, because undoing the removal means inserting the run
// again.
constexpr int kRunBack = TextEditKind::InsertCharRun;
// The same for a removed paragraph run, as when two paragraphs are joined.
constexpr int kParaBack = TextEditKind::InsertParaRun;

// One replacement and the whole state expected after it. The two lists of ends are checked
// separately because the same edit can change one list's length and not the other's.
struct ReplaceCase {
    const char* name;
    std::string text;
    // Ends are exclusive and count from the start of the text: {2, 4, 6} over "abcdef" gives the
    // runs "ab", "cd" and "ef".
    std::vector<int> charEnds;
    std::vector<int> paraEnds;
    // The range is half open: 1 to 2 in "abc" is the "b", and equal values make a pure insertion.
    int start;
    // May lie beyond the text. The case with 2 to 99 on "abc" deletes only the "c", leaving "ab"
    // with both ends at 2.
    int end;
    std::string newText;
    std::string expectedText;
    std::vector<int> expectedCharEnds;
    std::vector<int> expectedParaEnds;
    std::vector<int> expectedSizes; // the character runs' formats after the edit
    Kinds expectedRecords;          // front first
};

// The parameter is all this adds to the shared fixture. GoogleTest builds a fresh fixture for each
// case, so no layout or record carries over.
class ReplaceRangeTest : public TextBlockTest, public ::testing::WithParamInterface<ReplaceCase> {};

// The last end in both lists must equal the length of the text after the edit, and no run may be
// left empty unless it is the only one, as after deleting everything, where the end is 0.
TEST_P(ReplaceRangeTest, KeepsRunsInStepWithTheText)
{
    const ReplaceCase& c = GetParam();
    SetLayout(c.text, c.charEnds, c.paraEnds);
    m_Document.BeginEdit();
    Block().ReplaceRange(TextRangeChange(c.newText, c.start, c.end), TRUE);
    // Compared while the edit is still open. The replacement stands in front, followed by one
    // record per removed run.
    EXPECT_EQ(RecordedKinds(), c.expectedRecords);
    m_Document.EndEdit();

    EXPECT_EQ(Block().GetText(), c.expectedText);
    EXPECT_EQ(CharEnds(), c.expectedCharEnds);
    EXPECT_EQ(ParaEnds(), c.expectedParaEnds);
    // Ends alone can't show which run was dropped. Deleting the "b" of three one-letter runs
    // leaves two runs, and the sizes {10, 12} prove that the middle one went.
    std::vector<int> sizes;
    for (const auto& run : Block().GetCharRuns())
        sizes.push_back(run->Size.GetInt());
    EXPECT_EQ(sizes, c.expectedSizes);
}

// The two lists treat an insertion on a boundary differently: a character typed at 2 between runs
// ending at 2 and 3 joins the run before, giving {3, 4}, while text put at a paragraph boundary
// extends the next paragraph, {3, 5} becoming {3, 7}. Replacing 1 to 5 of "abcdef" over {2, 4, 6}
// with "X" gives "aXf": the first run keeps "a" and takes the "X", ending at 2, the middle run
// goes, and the last keeps "f", ending at 3. A run whose characters are all replaced by new ones
// stays and keeps its format.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceRangeTest,
    ::testing::Values(
        ReplaceCase{"InsertAtStartOfOneRun",
                    "abc",
                    {3},
                    {3},
                    0,
                    0,
                    "x",
                    "xabc",
                    {4},
                    {4},
                    {10},
                    {kReplace}},
        ReplaceCase{"DeleteAll", "abc", {3}, {3}, 0, 3, "", "", {0}, {0}, {10}, {kReplace}},
        ReplaceCase{"TypingAtRunBoundaryGoesToTheRunBefore",
                    "abc",
                    {2, 3},
                    {3},
                    2,
                    2,
                    "x",
                    "abxc",
                    {3, 4},
                    {4},
                    {10, 11},
                    {kReplace}},
        ReplaceCase{"DeletingAWholeLastRunRemovesIt",
                    "abc",
                    {2, 3},
                    {3},
                    2,
                    3,
                    "",
                    "ab",
                    {2},
                    {2},
                    {10},
                    {kReplace, kRunBack}},
        ReplaceCase{"ReplacingAWholeMiddleRunKeepsItsFormat",
                    "abc",
                    {1, 2, 3},
                    {3},
                    1,
                    2,
                    "xy",
                    "axyc",
                    {1, 3, 4},
                    {4},
                    {10, 11, 12},
                    {kReplace}},
        ReplaceCase{"DeletingAWholeMiddleRunRemovesIt",
                    "abc",
                    {1, 2, 3},
                    {3},
                    1,
                    2,
                    "",
                    "ac",
                    {1, 2},
                    {2},
                    {10, 12},
                    {kReplace, kRunBack}},
        ReplaceCase{"FromInsideRunKToInsideRunM",
                    "abcdef",
                    {2, 4, 6},
                    {6},
                    1,
                    5,
                    "X",
                    "aXf",
                    {2, 3},
                    {3},
                    {10, 12},
                    {kReplace, kRunBack}},
        ReplaceCase{"DeletingTheParagraphBreakJoinsIntoTheSecond",
                    "ab\ncd",
                    {5},
                    {3, 5},
                    2,
                    3,
                    "",
                    "abcd",
                    {4},
                    {4},
                    {10},
                    {kReplace, kParaBack}},
        ReplaceCase{"InsertingAtAParagraphBoundaryExtendsTheNext",
                    "ab\ncd",
                    {5},
                    {3, 5},
                    3,
                    3,
                    "xy",
                    "ab\nxycd",
                    {7},
                    {3, 7},
                    {10},
                    {kReplace}},
        ReplaceCase{
            "RangeClampedToTheText", "abc", {3}, {3}, 2, 99, "", "ab", {2}, {2}, {10}, {kReplace}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& param) { return param.param.name; });

// Mended: a guarded text refuses the new text, so its runs must not change either.
TEST_F(TextBlockTest, ReplaceRangeOnAGuardedTextChangesNothing)
{
    // The range 2 to 3 is the whole last run. Without the guard this same edit removes that run,
    // so a run update that ran ahead of the refused text would show in the ends.
    SetLayout("abc", {2, 3}, {3});
    Block().TheText.SetGuarded(TRUE);
    m_Document.BeginEdit();
    Block().ReplaceRange(TextRangeChange("", 2, 3), TRUE);
    // A refused edit must leave no record either, or undo would replay a change that never
    // happened.
    EXPECT_TRUE(RecordedKinds().empty());
    m_Document.EndEdit();
    EXPECT_EQ(Block().GetText(), "abc");
    EXPECT_EQ(CharEnds(), (std::vector<int>{2, 3}));
}

// One format change on a range, with the splits, values and records it should give.
struct CharFormatCase {
    const char* name;
    std::string text;
    std::vector<int> ends;
    // Given to every run before the change, so that clearing one style bit can be told from
    // clearing them all.
    int initialStyle;
    // An end of -1 means up to the end of the text. The mask names the property, or a single style
    // bit such as kBold.
    struct {
        int value;
        DWORD mask;
        int start;
        int end;
    } change;
    std::vector<int> expectedEnds;
    std::vector<int> expectedValues; // of the property the mask names, run by run
    Kinds expectedRecords;
};

// Carries the case; layout and record helpers come from the shared fixture.
class ApplyCharFormatTest : public TextBlockTest,
                            public ::testing::WithParamInterface<CharFormatCase> {};

// A range that starts or ends inside a run must first cut that run, since a format belongs to a
// whole run. Setting 1 to 2 of a run ending at 5 needs two cuts and gives {1, 2, 5}; a range that
// meets the run edges needs none.
TEST_P(ApplyCharFormatTest, SplitsAndSets)
{
    const CharFormatCase& c = GetParam();
    SetLayout(c.text, c.ends, {static_cast<int>(c.text.size())});
    // Overwrites the differing sizes from SetLayout, so all runs start at 10 and an expected 10
    // means untouched.
    for (const auto& run : Block().GetCharRuns()) {
        run->Size.SetValue(10);
        run->Style.SetValue(c.initialStyle);
    }
    m_Document.BeginEdit();
    Block().ApplyCharFormat(
        CharFormatChange(c.change.value, c.change.mask, c.change.start, c.change.end), TRUE, TRUE);
    // The format records stand in front of the split records.
    EXPECT_EQ(RecordedKinds(), c.expectedRecords);
    m_Document.EndEdit();
    EXPECT_EQ(CharEnds(), c.expectedEnds);
    std::vector<int> values;
    for (const auto& run : Block().GetCharRuns()) {
        // Tests the mask in the order font, size, colour, then style. With font and size both set,
        // the value 3 is therefore looked for in the font. A single style bit matches none of the
        // first three and falls through to the style byte.
        const DWORD mask = c.change.mask;
        values.push_back(mask & CharChangeMask::Font    ? run->Font.GetInt()
                         : mask & CharChangeMask::Size  ? run->Size.GetInt()
                         : mask & CharChangeMask::Color ? run->Color.GetByte()
                                                        : run->Style.GetByte());
    }
    EXPECT_EQ(values, c.expectedValues);
}

// One such record is made per run whose value really changes: two runs set from 10 to 12 give two,
// and setting 10 over 10 gives none.
constexpr int kFormat = TextEditKind::CharFormat;
// A split adds a run, so its undo step is the removal of one. Splits are recorded even when the
// value set is the one already there.
constexpr int kSplit = TextEditKind::RemoveCharRun;

// The style cases both start from 3. Clearing kBold alone leaves 2, while the mask for the whole
// style byte leaves 0. An empty text still has run 0, ending at 0, and that run takes the format,
// so text typed later has one to start from.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCharFormatTest,
    ::testing::Values(CharFormatCase{"MiddleOfOneRunSplitsIntoThree",
                                     "abcde",
                                     {5},
                                     0,
                                     {14, CharChangeMask::Size, 1, 2},
                                     {1, 2, 5},
                                     {10, 14, 10},
                                     {kFormat, kSplit, kSplit}},
                      CharFormatCase{"SameValueSplitsButRecordsNoFormat",
                                     "abcde",
                                     {5},
                                     0,
                                     {10, CharChangeMask::Size, 1, 2},
                                     {1, 2, 5},
                                     {10, 10, 10},
                                     {kSplit, kSplit}},
                      CharFormatCase{"StyleBitLeavesTheOthers",
                                     "ab",
                                     {2},
                                     3,
                                     {0, CharRun::kBold, 0, -1},
                                     {2},
                                     {2},
                                     {kFormat}},
                      CharFormatCase{"WholeStyleByteClearsEveryBit",
                                     "ab",
                                     {2},
                                     3,
                                     {0, CharChangeMask::Style, 0, -1},
                                     {2},
                                     {0},
                                     {kFormat}},
                      CharFormatCase{"FontComesFirstInTheMask",
                                     "ab",
                                     {2},
                                     0,
                                     {3, CharChangeMask::Font | CharChangeMask::Size, 0, 2},
                                     {2},
                                     {3},
                                     {kFormat}},
                      CharFormatCase{"EmptyTextFormatsRunZero",
                                     "",
                                     {0},
                                     0,
                                     {7, CharChangeMask::Color, 0, -1},
                                     {0},
                                     {7},
                                     {kFormat}},
                      CharFormatCase{"AcrossTwoRunsAtTheirEdges",
                                     "abcd",
                                     {2, 4},
                                     0,
                                     {12, CharChangeMask::Size, 0, 4},
                                     {2, 4},
                                     {12, 12},
                                     {kFormat, kFormat}}),
    [](const ::testing::TestParamInfo<CharFormatCase>& param) { return param.param.name; });

// The guard sits on the Size cell of one run, not on the block. The range covers both runs edge to
// edge, so nothing is split: run 0 keeps 10 and run 1 goes from 11 to 20.
TEST_F(TextBlockTest, ApplyCharFormatSkipsAGuardedRun)
{
    SetLayout("abcd", {2, 4}, {4});
    Block().GetCharRun(0)->Size.SetGuarded(TRUE);
    Block().ApplyCharFormat(CharFormatChange(20, CharChangeMask::Size, 0, 4), TRUE, TRUE);
    EXPECT_EQ(Block().GetCharRun(0)->Size.GetInt(), 10);
    EXPECT_EQ(Block().GetCharRun(1)->Size.GetInt(), 20);
}

// Compares two runs property by property and applies only those that differ, here colour and
// style, to the range of the change.
TEST_F(TextBlockTest, ApplyRunDifferencesSetsWhatDiffers)
{
    SetLayout("abcd", {4}, {4});
    CharRun oldRun;
    CharRun newRun;
    newRun.Color.SetValue(5);
    newRun.Style.SetValue(CharRun::kItalic);
    // Value and mask are 0 because they are taken from the two runs; the change supplies just the
    // range, 1 to 3.
    CharFormatChange change(0, 0, 1, 3);
    EXPECT_TRUE(Block().ApplyRunDifferences(oldRun, newRun, change));
    // Two properties are applied but the run is cut once at each edge: the second finds the range
    // already standing on run boundaries.
    EXPECT_EQ(CharEnds(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(Block().GetCharRun(1)->Color.GetByte(), 5);
    EXPECT_EQ(Block().GetCharRun(1)->Style.GetByte(), CharRun::kItalic);
    EXPECT_EQ(Block().GetCharRun(0)->Color.GetByte(), 0);
    // A run compared with itself has no difference, so the result is false even though the range
    // is valid.
    EXPECT_FALSE(Block().ApplyRunDifferences(oldRun, oldRun, change));
}

// One paragraph format change over a list of paragraph ends.
struct ParaFormatCase {
    const char* name;
    std::vector<int> paraEnds;
    int kind;
    struct {
        double value;
        int start;
        int end;
    } change;
    // The index just past the last paragraph set, not the number set: a range from 4 to the end
    // sets paragraphs 1 and 2 and answers 3. It is -1 when the range begins beyond the text.
    int expectedResult;
    std::vector<double> expectedValues;
};

class ApplyParaFormatTest : public TextBlockTest,
                            public ::testing::WithParamInterface<ParaFormatCase> {};

// Paragraph formats never split a run: a range touching part of a paragraph sets all of it. The
// end is exclusive, so 1 to 6 over {3, 6, 8} sets the first two paragraphs and leaves the third.
TEST_P(ApplyParaFormatTest, SetsTheParagraphsTheRangeTouches)
{
    const ParaFormatCase& c = GetParam();
    SetLayout("ab\ncd\nef", {8}, c.paraEnds);
    EXPECT_EQ(
        Block().ApplyParaFormat(
            c.kind, ParaFormatChange(c.change.value, c.change.start, c.change.end), TRUE, TRUE),
        c.expectedResult);
    std::vector<double> values;
    // The kind that selected the property for the change also selects the cell read back, so one
    // test body serves alignment, indents and spacing.
    for (const auto& run : Block().GetParaRuns())
        values.push_back(GetParaRunCell(*run, c.kind)->GetValue());
    EXPECT_EQ(values, c.expectedValues);
}

// With a single paragraph the range isn't consulted: 20 to 30 lies far outside the 8 characters,
// yet the paragraph is set and the result is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyParaFormatTest,
    ::testing::Values(
        ParaFormatCase{"FirstParagraph", {3, 6, 8}, TextEditKind::HAlign, {2, 0, 2}, 1, {2, 0, 0}},
        ParaFormatCase{"TwoParagraphs", {3, 6, 8}, TextEditKind::FirstInd, {5, 1, 6}, 2, {5, 5, 0}},
        ParaFormatCase{"ToTheEnd", {3, 6, 8}, TextEditKind::SpacingAfter, {4, 4, -1}, 3, {0, 4, 4}},
        ParaFormatCase{
            "BeyondTheLastParagraph", {3, 6, 8}, TextEditKind::RightInd, {4, 9, 9}, -1, {0, 0, 0}},
        ParaFormatCase{
            "OneParagraphTakesAnyRange", {8}, TextEditKind::SpacingBetween, {3, 20, 30}, 1, {3}}),
    [](const ::testing::TestParamInfo<ParaFormatCase>& param) { return param.param.name; });

// Runs before and after a merge, with whether the merge reports a change.
struct MergeCase {
    const char* name;
    std::vector<int> ends;
    std::vector<int> sizes; // equal sizes make equal formats
    bool expectedResult;
    std::vector<int> expectedEnds;
};

class MergeRunsTest : public TextBlockTest, public ::testing::WithParamInterface<MergeCase> {};

// Merging drops runs that cover no characters; it doesn't join neighbours of equal format. With
// ends {3, 5} and equal sizes both runs stay, while in {3, 3, 5} the second spans nothing and
// goes.
TEST_P(MergeRunsTest, CharacterRuns)
{
    const MergeCase& c = GetParam();
    SetLayout("abcde", c.ends, {5});
    // Replaces the sizes from SetLayout, since whether two formats are equal is part of the case.
    for (std::size_t i = 0; i < c.sizes.size(); ++i)
        Block().GetCharRuns()[i]->Size.SetValue(c.sizes[i]);
    EXPECT_EQ(Block().MergeCharRuns() != FALSE, c.expectedResult);
    EXPECT_EQ(CharEnds(), c.expectedEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRunsTest,
    ::testing::Values(MergeCase{"LeadingEmptyRunGoes", {0, 5}, {10, 11}, true, {5}},
                      MergeCase{"EqualFormatsDifferentEndsStay", {3, 5}, {10, 10}, false, {3, 5}},
                      MergeCase{"EmptyRepeatGoes", {3, 3, 5}, {10, 10, 12}, true, {3, 5}}),
    [](const ::testing::TestParamInfo<MergeCase>& param) { return param.param.name; });

// In {3, 5, 5} the empty run is the last one and stays, so the merge reports no change. In {3, 3,
// 5} the empty run lies before the last and is removed.
TEST_F(TextBlockTest, MergeParaRunsKeepsTheFinalRun)
{
    SetLayout("abcde", {5}, {3, 5, 5});
    for (const auto& run : Block().GetParaRuns())
        run->LeftInd.SetValue(0);
    EXPECT_FALSE(Block().MergeParaRuns());
    EXPECT_EQ(ParaEnds(), (std::vector<int>{3, 5, 5}));

    SetLayout("abcde", {5}, {3, 3, 5});
    for (const auto& run : Block().GetParaRuns())
        run->LeftInd.SetValue(0);
    EXPECT_TRUE(Block().MergeParaRuns());
    EXPECT_EQ(ParaEnds(), (std::vector<int>{3, 5}));
}

// Three character runs shrink to one and two paragraph runs to one, which makes two character
// records and one paragraph record. The remaining runs are stretched to the text's length, 6.
TEST_F(TextBlockTest, CollapseRunsLeavesOneOfEachOverTheText)
{
    SetLayout("abcdef", {2, 4, 6}, {3, 6});
    m_Document.BeginEdit();
    Block().CollapseRuns();
    EXPECT_EQ(RecordedKinds(), (Kinds{kParaBack, kRunBack, kRunBack}));
    m_Document.EndEdit();
    EXPECT_EQ(CharEnds(), (std::vector<int>{6}));
    EXPECT_EQ(ParaEnds(), (std::vector<int>{6}));
    EXPECT_EQ(Block().GetCharRun(0)->Size.GetInt(), 10); // the first run's format stays
}

// Starts from the empty layout, where both lists hold one run ending at 0, and needs that run to
// exist already.
TEST_F(TextBlockTest, SetPlainTextTouchesRunZero)
{
    SetLayout("", {0}, {0});
    CharRun format;
    format.Size.SetValue(24);
    // The End of the passed format must not be copied: run 0 takes the size 24 but ends at 5, the
    // length of "hello".
    format.End = 99;
    Block().SetPlainText("hello", nullptr, &format);
    EXPECT_EQ(Block().GetText(), "hello");
    EXPECT_EQ(CharEnds(), (std::vector<int>{5}));
    EXPECT_EQ(ParaEnds(), (std::vector<int>{5}));
    EXPECT_EQ(Block().GetCharRun(0)->Size.GetInt(), 24);
}

// With one run in each list, 0 is the only index in use, so 1 is already out of range. Refusal is
// a false result and an unchanged list.
TEST_F(TextBlockTest, ElementaryRunChangesRefuseABadIndex)
{
    SetLayout("abc", {3}, {3});
    EXPECT_FALSE(Block().RemoveCharRun(1));
    EXPECT_FALSE(Block().RemoveParaRun(-1));
    EXPECT_FALSE(Block().SetCharRunEnd(2, 0));
    EXPECT_FALSE(Block().InsertCharRun(std::make_unique<CharRun>(), 3, 0, FALSE));
    EXPECT_EQ(Block().GetCharRunCount(), 1u);
}

// A range and the first and last run it should find in each list, with -1 for none.
struct FindCase {
    std::vector<int> ends;
    int first;
    int last;
    int expectedChar;
    int expectedCharLast;
    int expectedPara;
    int expectedParaLast;
};

// Both lists get the same ends, yet the lookups differ. For 2 to 6 over {3, 5, 8} the character
// lookup ends at run 2 and the paragraph lookup at run 1. At 9, past the text, the character
// lookup settles on the last run, while the paragraph lookup answers -1 and sets its last index to
// 3. A reversed range such as 4 to 2 finds nothing in either.
TEST_F(TextBlockTest, FindRanges)
{
    const FindCase cases[] = {
        {{3, 5, 8}, 0, 3, 0, 0, 0, 0},     {{3, 5, 8}, 2, 6, 0, 2, 0, 1},
        {{3, 5, 8}, 8, 8, 2, 2, 2, 2},     {{3, 5, 8}, 9, 9, 2, 2, -1, 3},
        {{3, 5, 8}, 4, 2, -1, -1, -1, -1},
    };
    for (const FindCase& c : cases) {
        SetLayout("abcdefgh", c.ends, c.ends);
        int charLast = -1;
        int paraLast = -1;
        EXPECT_EQ(Block().FindCharRange(c.first, c.last, &charLast), c.expectedChar);
        EXPECT_EQ(Block().FindParaRange(c.first, c.last, &paraLast), c.expectedPara);
        // When no character run is found the last index isn't part of the expectation, so it isn't
        // compared.
        if (c.expectedChar != -1) {
            EXPECT_EQ(charLast, c.expectedCharLast) << c.first << "-" << c.last;
        }
        // The paragraph lookup can fail and still set a last index, as at 9, so that value is
        // compared whenever the case names one.
        if (c.expectedPara != -1 || c.expectedParaLast != -1) {
            EXPECT_EQ(paraLast, c.expectedParaLast) << c.first << "-" << c.last;
        }
    }
}

} // namespace
