/*
 * Tests of in-place text editing: a fixture opens the view's text editor over a figure, sends it
 * keys, and compares the figure's text block, the editor control and the undo history. Typed text
 * first lives in the control alone. It reaches the block as an undo step when the editing ends,
 * when the caret or the kind of edit changes, or when a command, an undo or a zoom comes in
 * between. Undo and redo open the editor again, so many tests close it before going on. Other
 * tests cover where the editor is placed, its colours and sizes, automatic zoom and growing
 * figures.
 */
#include "../document/figure_snapshot.h"
#include "core/numeric_conversion.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "text/text_edit_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

/// The character runs of a block as (end, size, style, colour).
std::vector<std::array<int, 4>> CharRuns(CFigure& figure)
{
    // Each End is the offset just past the run, so a run starts where the one before it ended:
    // ends 5 and 11 mean characters 0 to 4 and 5 to 10. Block 0 must exist.
    std::vector<std::array<int, 4>> runs;
    for (const auto& run : figure.GetTextBlock(0)->GetCharRuns())
        runs.push_back({run->End, run->Size.GetInt(), run->Style.GetByte(), run->Color.GetByte()});
    return runs;
}

// Gives the end offset of each paragraph in block 0. A paragraph counts its closing line feed, so
// "Hello\nworld" has the ends 6 and 11.
std::vector<int> ParaEnds(CFigure& figure)
{
    std::vector<int> ends;
    for (const auto& run : figure.GetTextBlock(0)->GetParaRuns())
        ends.push_back(run->End);
    return ends;
}

} // namespace

// Loads a block with two character runs and two paragraphs, types into both runs and checks text,
// runs, paragraphs and history, at three zooms because the control's sizes depend on the zoom
// while the stored point sizes must not.
TEST_F(TextEditViewTest, OpeningLoadsTextAndRunsAndCommittingWritesThemBackAtEveryZoom)
{
    for (const double zoom : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
        // The character runs break at 5, before the line feed, and the paragraphs at 6, after it.
        // The line feed thus belongs to the bold run but to the first paragraph, which keeps the
        // two kinds of boundary apart.
        SetText(figure, "Hello\nworld", {{5, 10, 0, 2}, {11, 14, CharRun::kBold, 4}},
                {{6, 0}, {11, 1}});
        View().SetEditZoom(zoom);
        ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, FALSE));
        EXPECT_EQ(View().GetTextFigure(), &figure);
        EXPECT_TRUE(Editor().IsWindowVisible());
        EXPECT_EQ(Editor().GetWindowText(), "Hello\nworld");
        EXPECT_FALSE(Editor().GetModify());
        // Each run shows in its own format, sized in twips at the zoom.
        struct Stretch {
            long start;
            long end;
            int size;
            DWORD bold;
            int color;
        };
        // The second stretch starts at 5, so it takes in the line feed. A full CFM_ALL mask means
        // that the format is the same over the whole selection, and so that no run boundary lies
        // inside a stretch.
        for (const Stretch& s : {Stretch{0, 5, 10, 0, 2}, Stretch{5, 11, 14, CFE_BOLD, 4}}) {
            Editor().SetSel(s.start, s.end);
            CHARFORMAT format;
            EXPECT_EQ(Editor().GetSelectionCharFormat(format) & CFM_ALL, CFM_ALL) << s.start;
            EXPECT_EQ(format.yHeight, View().PointsToTwips(s.size));
            EXPECT_EQ(format.dwEffects & CFE_BOLD, s.bold);
            EXPECT_EQ(format.dwEffects & CFE_PROTECTED, CFE_PROTECTED);
            EXPECT_EQ(format.crTextColor, Context().GetColor(s.color));
        }
        // Offset 8 lies in the second paragraph, 6 to 11, whose alignment value 1 must appear as
        // PFA_CENTER.
        Editor().SetSel(8, 8);
        PARAFORMAT para;
        Editor().GetParaFormat(para);
        EXPECT_EQ(para.wAlignment, PFA_CENTER);

        // Typing inside each run keeps its format; the block follows the control.
        const FigureSnapshot before = TakeSnapshot(figure);
        // Taken with the editor already open and nothing typed, so the difference later counts the
        // typing alone.
        const int stepsBefore = History().GetStepCount();
        Editor().SetSel(2, 2);
        Type("xy");
        // After "xy" the text is "Hexyllo\nworld" and offset 9 lies between "w" and "o". The jump
        // away from the last typed character also ends the first unit, which is why two steps are
        // expected below.
        Editor().SetSel(9, 9);
        Type("Z");
        ASSERT_TRUE(View().EndTextEdit(TRUE));
        EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "Hexyllo\nwZorld");
        // The first run grows by the two characters typed in it, 5 to 7. The second is pushed by
        // those two and grows by one, 11 to 14.
        EXPECT_EQ(CharRuns(figure),
                  (std::vector<std::array<int, 4>>{{7, 10, 0, 2}, {14, 14, CharRun::kBold, 4}}));
        // The first paragraph ends at 6 + 2 = 8, the second at 11 + 3 = 14.
        EXPECT_EQ(ParaEnds(figure), (std::vector<int>{8, 14}));
        // Two units, each undone and redone to the exact figure.
        EXPECT_EQ(History().GetStepCount(), stepsBefore + 2);
        const FigureSnapshot after = TakeSnapshot(figure);
        // An undo or redo opens the editor on the figure again, so each is followed by
        // EndTextEdit. Nothing was typed in between, so closing must add no step; a new one would
        // cut off the redo steps used below.
        Document().Undo();
        View().EndTextEdit(TRUE);
        Document().Undo();
        View().EndTextEdit(TRUE);
        ExpectSameSnapshot(TakeSnapshot(figure), before, 1e-9);
        Document().Redo();
        View().EndTextEdit(TRUE);
        Document().Redo();
        View().EndTextEdit(TRUE);
        ExpectSameSnapshot(TakeSnapshot(figure), after, 1e-9);
        View().SetEditZoom(1.0);
    }
}

// Checks that a change from inserting to deleting ends the unit, and what the editor shows and
// selects after each undo and redo.
TEST_F(TextEditViewTest, TypingThenBackspacingMakesTwoUnitsThatUndoApart)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    // Fields left out of a run take defaults: {2} reads back further down as size 10, style 0 and
    // colour 0.
    SetText(figure, "ab", {{2}}, {{2}});
    CHARRANGE caret{2, 2};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    const int steps = History().GetStepCount();
    Type("xyz");
    // Until the unit is written, a typing marker stands for it.
    ASSERT_EQ(History().GetStepCount(), steps + 1);
    // The marker already counts as a step, yet the figure still holds the old text; only the
    // control has "abxyz" at this point.
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "ab");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Editor().GetWindowText(), "abx");
    ASSERT_TRUE(View().EndTextEdit(TRUE));
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abx");
    // One step for inserting "xyz" and one for deleting "yz": the two backspaces join into a
    // single unit.
    EXPECT_EQ(History().GetStepCount(), steps + 2);

    // Undoing the deletion reopens the editor on the figure with the two characters selected.
    Document().Undo();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abxyz");
    ASSERT_EQ(View().GetTextFigure(), &figure);
    EXPECT_EQ(Editor().GetWindowText(), "abxyz");
    // The selection 3 to 5 covers "yz", the characters that the undo brought back.
    EXPECT_EQ(Selection().cpMin, 3);
    EXPECT_EQ(Selection().cpMax, 5);
    EXPECT_FALSE(Editor().GetModify());
    // Undoing the insertion removes all three.
    View().EndTextEdit(TRUE);
    Document().Undo();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "ab");
    EXPECT_EQ(CharRuns(figure), (std::vector<std::array<int, 4>>{{2, 10, 0, 0}}));
    // Redo puts the caret after the redone text.
    View().EndTextEdit(TRUE);
    Document().Redo();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abxyz");
    // The redo inserts three characters at offset 2, so the caret stands at 2 + 3 = 5 with nothing
    // selected.
    EXPECT_EQ(Selection().cpMin, 5);
    EXPECT_EQ(Selection().cpMax, 5);
}

// Follows a zoom in the middle of typing through its two stages: SetZoom writes the text and hides
// the editor, and the next paint shows it again in its new place.
TEST_F(TextEditViewTest, AZoomWritesTheTypedTextAndTheNextPaintReopensTheEditorAtTheNewZoom)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "ab", {{2}}, {{2}});
    CHARRANGE caret{2, 2};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    Type("xy");
    // The editor's width holds a few fixed pixels that do not scale. With three of them, a box of
    // 100 pixels gives 103 before and 203 after, not 206, hence the tolerance of 4 below.
    const int widthBefore = EditorRect().right - EditorRect().left;

    ASSERT_TRUE(View().SetZoom(2.0));
    // The typed unit is written as a step of its own before the zoom; the editor waits hidden.
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abxy");
    EXPECT_TRUE(View().IsEditorHidden());

    // The paint has to come before the checks that follow: until then the editor is still hidden,
    // and it is this call that clears kRebuildAfterZoom.
    m_Window.Paint();
    ASSERT_EQ(View().GetTextFigure(), &figure);
    EXPECT_FALSE(View().IsEditorHidden());
    EXPECT_EQ(Editor().GetStyleFlags() & CTextEditCtrl::kRebuildAfterZoom, 0);
    EXPECT_EQ(Editor().GetWindowText(), "abxy");
    // The caret returns to the end of the written text, 2 + 2 = 4, so typing could go on where it
    // stopped.
    EXPECT_EQ(Selection().cpMin, 4);
    EXPECT_EQ(Selection().cpMax, 4);
    // Placed again over the box at the new zoom: twice as wide on the screen.
    EXPECT_NEAR(EditorRect().right - EditorRect().left, 2.0 * widthBefore, 4.0);
    EXPECT_FALSE(Editor().GetModify());
    View().EndTextEdit(TRUE);
}

// Forward deletes leave the caret where it is while the text moves up to it, so the unit has to
// grow by its replaced length and not by a moving caret.
TEST_F(TextEditViewTest, RepeatedDeletesAtOnePlaceGrowOneUnit)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    // The deletes take "bcd", which crosses the run boundary at 3: two characters come from the
    // first run and one from the second.
    SetText(figure, "abcdef", {{3}, {6, 12}}, {{6}});
    CHARRANGE caret{1, 1};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    const int steps = History().GetStepCount();
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Delete);
    EXPECT_EQ(Editor().GetReplacedLength(), 3);
    ASSERT_TRUE(View().EndTextEdit(TRUE));
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "aef");
    EXPECT_EQ(History().GetStepCount(), steps + 1);
    // The first run shrinks from 3 characters to 1 and the second from 3 to 2, so the ends become
    // 1 and 3. The undo must bring back both sizes, not just the letters.
    EXPECT_EQ(CharRuns(figure), (std::vector<std::array<int, 4>>{{1, 10, 0, 0}, {3, 12, 0, 0}}));
    Document().Undo();
    View().EndTextEdit(TRUE);
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abcdef");
    EXPECT_EQ(CharRuns(figure), (std::vector<std::array<int, 4>>{{3, 10, 0, 0}, {6, 12, 0, 0}}));
}

TEST_F(TextEditViewTest, OvertypeReplacesTheNextCharacterButNeverALineFeed)
{
    // The mode is set on the view class, not on one editor, and before the editing starts; the
    // opened editor then reports it as its overwrite mode.
    CSchematView::SetAppInsertMode(FALSE);
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "abc\nd", {{5}}, {{4}, {5}});
    CHARRANGE caret{1, 1};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    EXPECT_TRUE(Editor().GetOverwriteMode());
    // With the caret at 1 the "x" replaces "b", giving "axc\nd" at the same length.
    Type("x");
    // Offset 3 is just before the line feed. Replacing it would join the two paragraphs, so "y" is
    // inserted instead and the paragraph ends move from 4 and 5 to 5 and 6.
    Editor().SetSel(3, 3);
    Type("y");
    ASSERT_TRUE(View().EndTextEdit(TRUE));
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "axcy\nd");
    EXPECT_EQ(ParaEnds(figure), (std::vector<int>{5, 6}));
}

// Opens and closes the editor with only a format change and caret movement in between; neither may
// leave a step in the history or a difference in the figure.
TEST_F(TextEditViewTest, FormatsAloneAndUneditedTextRecordNothing)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "Mixed runs", {{5, 8, CharRun::kItalic, 3}, {10, 16, CharRun::kBold, 5}},
            {{10}});
    const FigureSnapshot before = TakeSnapshot(figure);
    const int steps = History().GetStepCount();
    ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, FALSE));
    // A format given to a selection is no change of the text.
    Editor().SetSel(0, 2);
    CHARFORMAT underline;
    underline.dwMask = CFM_UNDERLINE;
    underline.dwEffects = CFE_UNDERLINE;
    Editor().SetSelectionCharFormat(underline);
    // The modified flag must stay clear, since closing would otherwise have an edit to write back.
    EXPECT_FALSE(Editor().GetModify());
    EXPECT_EQ(Editor().GetLastChangeKind(), CTextEditCtrl::kChangeOther);
    // Moving about changes nothing either.
    Key(Qt::Key_End);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(View().EndTextEdit(TRUE));
    EXPECT_EQ(History().GetStepCount(), steps);
    // The tolerance is zero: with nothing written back, not even rounding may differ.
    ExpectSameSnapshot(TakeSnapshot(figure), before, 0.0);
}

// Splits a paragraph with Return and then types one character in a colour the drawing does not
// have, to see how both come back as runs.
TEST_F(TextEditViewTest, ALineFeedSplitsTheParagraphAndAStrangeColourBecomesColourZero)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "abcd", {{4, 10, 0, 2}}, {{4, 2}});
    CHARRANGE caret{2, 2};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    // The caret takes a colour that is not in the drawing's table.
    CHARFORMAT strange;
    strange.dwMask = CFM_COLOR;
    strange.crTextColor = RGB(1, 2, 3);
    // The test depends on this: were the colour in the table, the typed character would have an
    // index of its own and the fallback to 0 would not be reached.
    ASSERT_EQ(Context().FindColorIndex(strange.crTextColor), -1);
    // Set after the Return, so it applies to the "q" that follows and not to the line feed, which
    // keeps colour 2.
    Editor().ApplyCaretFormat(strange);
    Type("q");
    ASSERT_TRUE(View().EndTextEdit(TRUE));
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "ab\nqcd");
    EXPECT_EQ(ParaEnds(figure), (std::vector<int>{3, 6}));
    // The new second paragraph takes over the alignment 2 of the paragraph it was split from.
    EXPECT_EQ(figure.GetTextBlock(0)->GetParaRun(1)->HAlign.GetByte(), 2);
    // The line feed extends the first run to 3, "q" stands alone up to 4 with colour 0, and "cd"
    // keeps colour 2 up to 6.
    EXPECT_EQ(CharRuns(figure),
              (std::vector<std::array<int, 4>>{{3, 10, 0, 2}, {4, 10, 0, 0}, {6, 10, 0, 2}}));
}

// Both ways of having nothing to edit must return FALSE and leave the view out of editing, and
// closing without an open editor reports FALSE as well.
TEST_F(TextEditViewTest, NoTextBlockOrNoEditingFigureOpensNothing)
{
    CBoxFigure box;
    EXPECT_FALSE(View().BeginTextEdit(&box));
    EXPECT_FALSE(View().IsEditingText());
    EXPECT_FALSE(View().BeginTextEdit(nullptr)); // nothing selected
    EXPECT_FALSE(View().EndTextEdit(TRUE));
}

TEST_F(TextEditViewTest, GuardedTextRefusesEditsAndTheCaretJumpsBetweenTheEnds)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "fixed", {{5}}, {{5}});
    // Guarded before the editor opens, so that the opened control carries kReadOnly.
    figure.GetTextBlock(0)->GetTheTextCell().SetGuarded(TRUE);
    ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, FALSE));
    EXPECT_NE(Editor().GetStyleFlags() & CTextEditCtrl::kReadOnly, 0);
    Editor().SetSel(5, 5);
    // In guarded text an arrow key goes to the end of the text on its side instead of one
    // character on: Left takes 5 to 0, Right takes 0 to 5.
    Key(Qt::Key_Left);
    EXPECT_EQ(Selection().cpMax, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Selection().cpMax, 5);
    // Neither an inserting nor a deleting key may change the control, so there is nothing to write
    // when it closes.
    Type("x");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Editor().GetWindowText(), "fixed");
    View().EndTextEdit(TRUE);
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "fixed");
}

// Compares the editor's window rectangle, in pixels, with the text box converted at the current
// zoom, for an empty block, a turned figure and a block with text.
TEST_F(TextEditViewTest, TheEditorIsAnUprightRectangleOverTheTextBox)
{
    struct Case {
        const char* name;
        double angle;
        const char* text;
    };
    // On a figure turned by 90 degrees the box covers 200 across and 400 down on the page. The
    // expected width is still that of 400, as the editor itself is not turned.
    const Case cases[] = {{"upright", 0, ""}, {"turned 90 degrees", 90, ""}, {"text", 0, "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddFigure({300, 200}, 400, 200, c.angle);
        const int length = static_cast<int>(std::string(c.text).size());
        SetText(figure, c.text, {{length}}, {{length}});
        ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, FALSE));
        // The control's own request for its height follows; the placement itself is this.
        View().PositionTextEditor(figure.GetTextBlock(0), nullptr, 0);
        const RECT rect = EditorRect();
        const POINT centre = Context().DocToDevicePoint(CDPoint(300, 200));
        // The unrotated box's width, one pixel more on each side and one more on the right.
        EXPECT_EQ(rect.right - rect.left, TruncateToInt(Context().DocToDeviceX(400)) + 3);
        EXPECT_NEAR((rect.left + rect.right) / 2.0, centre.x, 2.0);
        // The band is the box's height on the screen, the editor in it by the alignment.
        EXPECT_EQ(Editor().GetTrackY2() - Editor().GetTrackY1(),
                  RoundToInt(Context().DocToDeviceY(200)));
        // The rectangle is one pixel larger than the text area at the top and at the bottom. So
        // the height passed in is 2 less, and the aligned top is compared with rect.top + 1.
        EXPECT_EQ(rect.top + 1, Editor().AlignInBand(rect.bottom - rect.top - 2));
        if (length == 0) {
            // An empty block's editor is as high as its box.
            EXPECT_EQ(rect.bottom - rect.top, TruncateToInt(Context().DocToDeviceY(200)) + 2);
            EXPECT_NEAR((rect.top + rect.bottom) / 2.0, centre.y, 2.0);
        } else {
            // With text in the block the editor is as high as the text needs, which here is less
            // than the box.
            EXPECT_LT(rect.bottom - rect.top, TruncateToInt(Context().DocToDeviceY(200)) + 2);
        }
        View().EndTextEdit(TRUE);
    }
}

// A box far larger than any screen, at zoom 8, must still give window coordinates between -30000
// and 30000.
TEST_F(TextEditViewTest, HugeBoxesStayWithinTheWindowSystemsLimits)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400000, 300000);
    SetText(figure, "", {{0}}, {{0}});
    View().SetEditZoom(8.0);
    ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, FALSE));
    const RECT rect = EditorRect();
    for (const LONG edge : {rect.left, rect.top, rect.right, rect.bottom}) {
        EXPECT_GE(edge, -30000);
        EXPECT_LE(edge, 30000);
    }
    // The width may be 30003: the limit of 30000 plus the three extra pixels that every editor has
    // beside its box.
    EXPECT_LE(rect.right - rect.left, 30003);
    View().EndTextEdit(TRUE);
}

// Checks which colour is used behind the edited text: the text's own background first, then the
// fill, then white, with an inversion when the result equals the text colour.
TEST_F(TextEditViewTest, TheBackgroundFollowsTheFillAndInvertsALikeTextColour)
{
    struct Case {
        const char* name;
        BYTE textColor;
        BYTE fill;
        int pattern;
        BYTE textBkgnd;
        // A function rather than a value, because the colours come from the view's drawing
        // context, which is at hand only when the case runs.
        COLORREF (*expected)(CDrawContext&);
    };
    // The text background is stored one higher than its colour index, with 0 for none: 5 stands
    // for colour 4, and it wins over fill colour 3. With pattern 0 the fill colour 3 is ignored.
    // In the last case text and fill are both colour 3, so all 24 colour bits are flipped to keep
    // the text readable.
    const Case cases[] = {
        {"fill colour", 0, 3, 1, 0, [](CDrawContext& c) { return c.GetColor(3); }},
        {"no fill: white", 0, 3, 0, 0, [](CDrawContext& c) { return c.GetColor(15); }},
        {"text background", 0, 3, 1, 5, [](CDrawContext& c) { return c.GetColor(4); }},
        {"same as the text", 3, 3, 1, 0, [](CDrawContext& c) { return c.GetColor(3) ^ 0xFFFFFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
        SetText(figure, "ab", {{2, 10, 0, c.textColor}}, {{2}});
        figure.GetFillFormat().FillForegnd.SetValue(c.fill);
        figure.GetFillFormat().FillPattern = c.pattern;
        figure.GetTextBlock(0)->TextBkgnd.SetValue(c.textBkgnd);
        ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, FALSE));
        EXPECT_EQ(Editor().GetBackgroundColor(), c.expected(Context()));
        View().EndTextEdit(TRUE);
    }
}

// The last argument of BeginTextEdit asks for the automatic zoom. The argument of EndTextEdit
// decides whether the former zoom comes back at closing.
TEST_F(TextEditViewTest, AutomaticZoomRaisesSmallTextAndClosingGivesTheZoomBack)
{
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "keep");
        CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
        SetText(figure, "small", {{5, 8}}, {{5}});
        View().SetEditZoom(0.5);
        // The scroll position is kept too, because the raised zoom may move the view and a restore
        // has to bring back both.
        const int x = View().GetScrollPosition(SB_HORZ);
        const int y = View().GetScrollPosition(SB_VERT);
        ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, TRUE));
        // 8 x 0.5 = 4 and 8 x 0.75 = 6 are below 7: the zoom rises to 1.
        EXPECT_DOUBLE_EQ(Context().GetZoom(), 1.0);
        EXPECT_FLOAT_EQ(Editor().GetZoomBeforeAutoZoom(), 0.5F);
        // With TRUE the zoom returns to 0.5 and no restore is pending. With FALSE it stays at 1
        // and kZoomRestorePending stays set.
        ASSERT_TRUE(View().EndTextEdit(restore ? TRUE : FALSE));
        if (restore) {
            EXPECT_DOUBLE_EQ(Context().GetZoom(), 0.5);
            EXPECT_EQ(View().GetScrollPosition(SB_HORZ), x);
            EXPECT_EQ(View().GetScrollPosition(SB_VERT), y);
            EXPECT_EQ(Editor().GetStyleFlags() & CTextEditCtrl::kZoomRestorePending, 0);
        } else {
            EXPECT_DOUBLE_EQ(Context().GetZoom(), 1.0);
            EXPECT_NE(Editor().GetStyleFlags() & CTextEditCtrl::kZoomRestorePending, 0);
        }
        View().SetEditZoom(1.0);
    }
    // Text of no size never reaches the wanted size: the zoom stays.
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "none", {{4, 0}}, {{4}});
    View().SetEditZoom(0.5);
    ASSERT_TRUE(View().BeginTextEdit(&figure, nullptr, FALSE, TRUE));
    EXPECT_DOUBLE_EQ(Context().GetZoom(), 0.5);
    View().EndTextEdit(TRUE);
}

// Types a text wider than its box of 60 and checks which edges move. The alignment decides it: the
// aligned edge stays, and centred text grows to both sides.
TEST_F(TextEditViewTest, AutomaticGrowthWidensTheFigureFromItsAlignedEdge)
{
    struct Case {
        const char* name;
        BYTE align;
        bool widthGuarded;
        // A growth of 30 in centred text moves the left edge by -15 and the right edge by 15.
        double leftMoves;  // as a share of the growth
        double rightMoves; // likewise
    };
    const Case cases[] = {
        {"left aligned", 0, false, 0.0, 1.0},
        {"centred", 1, false, -0.5, 0.5},
        {"right aligned", 2, false, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeometryFigure& figure = AddFigure({300, 200}, 60, 200);
        SetText(figure, "a", {{1}}, {{1, c.align}});
        // This setting belongs to the view class, so it outlasts the figure; it is switched off
        // again at the end of each case.
        CSchematView::SetTextAutoExpand(TRUE);
        CHARRANGE caret{1, 1};
        ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, TRUE, FALSE));
        // The edges are taken in page coordinates at half the height. In the figure's own
        // coordinates the left edge is always 0, so a move would not show.
        const double left = figure.LocalToPage(CDPoint(0, 100)).x;
        const double right = figure.LocalToPage(CDPoint(60, 100)).x;
        const int steps = History().GetStepCount();
        Type("wwwwwwwwwwww");
        // Read while the editor is still open: the figure grows during the typing, not at closing.
        const double grown = figure.Width.GetValue() - 60;
        EXPECT_GT(grown, 0.0);
        EXPECT_NEAR(figure.LocalToPage(CDPoint(0, 100)).x - left, c.leftMoves * grown, 1e-6);
        EXPECT_NEAR(figure.LocalToPage(CDPoint(figure.Width.GetValue(), 100)).x - right,
                    c.rightMoves * grown, 1e-6);
        // Never below the size kept at opening.
        EXPECT_GE(figure.Height.GetValue(), 200.0);
        // Every growth is one step closed by the editor's record.
        ASSERT_GT(History().GetStepCount(), steps);
        const CEditStep* step = History().GetStep(History().GetStepCount() - 1);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->GetAt(0)->GetKind(), EditKind::SuspendTextEditor);
        View().EndTextEdit(TRUE);
        CSchematView::SetTextAutoExpand(FALSE);
    }
}

// The minimum size kept for growing must be that of the figure now being edited. A 40 x 30 figure
// edited just before would otherwise let the 400 x 200 one shrink around its single letter.
TEST_F(TextEditViewTest, AKeyThatOpensTheEditorKeepsTheFigureSizeUntilTheTextNeedsMore)
{
    // An earlier editing left a small minimum behind; the rectangle is selected, not edited.
    CGeometryFigure& small = AddFigure({100, 100}, 40, 30);
    SetText(small, "a", {{1}}, {{1, 1}});
    ASSERT_TRUE(View().BeginTextEdit(&small, nullptr, TRUE, FALSE));
    View().EndTextEdit(TRUE);
    CGeometryFigure& figure = AddFigure({600, 400}, 400, 200);
    SetText(figure, "a", {{1}}, {{1, 1}});
    CSchematView::SetTextAutoExpand(TRUE);
    // The first figure must be out of the selection, so that the key goes to the larger one.
    View().ClearSelection();
    View().SelectFigure(&figure, FALSE);
    // Delete opens the editor and replaces the text.
    View().OnChar(127, 1, 0);
    ASSERT_TRUE(View().IsEditingText());
    Type("b");
    // A single "b" needs far less than 400 x 200, so an unchanged size shows that the figure was
    // not fitted to its text.
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 400.0);
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 200.0);
    // A text wider than the box widens it.
    Type("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    EXPECT_GT(figure.Width.GetValue(), 400.0);
    EXPECT_GE(figure.Height.GetValue(), 200.0);
    View().EndTextEdit(TRUE);
    CSchematView::SetTextAutoExpand(FALSE);
}

// A guarded width may not change, so the growth goes into the block's text width and the figure
// keeps its 60.
TEST_F(TextEditViewTest, WithTheWidthGuardedTheTextBoxGrowsInstead)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 60, 200);
    SetText(figure, "a", {{1}}, {{1}});
    figure.Width.SetGuarded(TRUE);
    CSchematView::SetTextAutoExpand(TRUE);
    CHARRANGE caret{1, 1};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, TRUE, FALSE));
    Type("wwwwwwwwwwww");
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 60.0);
    EXPECT_GT(figure.GetTextBlock(0)->GetTextWidth(), 60.0);
    View().EndTextEdit(TRUE);
}

// Checks the conversion from point size to control height, including both limits, without opening
// an editor.
TEST_F(TextEditViewTest, SizesGoToTheControlWithinItsLimits)
{
    CharRun run;
    struct Case {
        double zoom;
        int size;
        LONG twips;
    };
    // twips = round(points x 254 / 72 x pixels per 0.1 mm x zoom x 1440 / dpi)
    const double perPoint =
        254.0 / 72.0 * Context().GetPixelsPerUnitY() * 1440.0 / Context().GetScreenDpiY();
    // Zoom 2 doubles the height of a 10 point run. Sizes 1 and 0 give the same result, with 20
    // twips, one point, as the least. 5000 points at zoom 16 is far above the upper limit and ends
    // at 32760.
    const Case cases[] = {
        {1.0, 10, RoundToInt(10 * perPoint)},
        {2.0, 10, RoundToInt(20 * perPoint)},
        {1.0, 1, std::max(20, RoundToInt(perPoint))},
        {1.0, 0, std::max(20, RoundToInt(perPoint))}, // below 2 counts as 1
        {16.0, 5000, 32760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        View().SetEditZoom(c.zoom);
        run.Size.SetValue(c.size);
        CHARFORMAT format;
        View().BuildCharFormat(format, run, 0);
        EXPECT_EQ(format.yHeight, c.twips);
        EXPECT_EQ(format.dwMask, CFM_ALL);
        EXPECT_EQ(format.dwEffects & CFE_PROTECTED, CFE_PROTECTED);
    }
    View().SetEditZoom(1.0);
}

// Typing that is still pending must enter the history before anything else touches it, or the
// steps would stand in the wrong order.
TEST_F(TextEditViewTest, ACommandsStepAndUndoWriteThePendingTypingFirst)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "ab", {{2}}, {{2}});
    CHARRANGE caret{2, 2};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    const int steps = History().GetStepCount();
    Type("cd");
    ASSERT_EQ(figure.GetTextBlock(0)->GetText(), "ab");
    // Another command's step: the typing becomes its own step first.
    Document().BeginEdit();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abcd");
    // BeginEdit and EndEdit with nothing between them add no step, so the one new step is the
    // typing of "cd".
    Document().EndEdit();
    EXPECT_EQ(History().GetStepCount(), steps + 1);
    EXPECT_FALSE(Editor().GetModify());
    // Typing again and undoing at once undoes the new typing only.
    Type("e");
    // The pending "e" is in neither the block nor a finished step, so it has to be written first
    // and then undone. Otherwise this undo would take back "cd".
    Document().Undo();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abcd");
    EXPECT_EQ(Editor().GetWindowText(), "abcd");
}

TEST_F(TextEditViewTest, InsertedTextTakesItsCharsetAndStartsAUnit)
{
    CGeometryFigure& figure = AddFigure({300, 200}, 400, 200);
    SetText(figure, "ab", {{2}}, {{2}});
    CHARRANGE caret{2, 2};
    ASSERT_TRUE(View().BeginTextEdit(&figure, &caret, FALSE, FALSE));
    Type("x");
    // The carriage return and line feed become a single line feed, so four bytes add three
    // characters and the text grows from 3 to 6.
    ASSERT_TRUE(View().InsertText("\xC6\r\n\xC7", 204, CDPoint()));
    EXPECT_EQ(Editor().GetWindowText(), "abx\xC6\n\xC7");
    EXPECT_EQ(Editor().GetInputCharset(), 204);
    // Selects the first inserted character, which must carry the charset given with the text.
    Editor().SetSel(3, 4);
    CHARFORMAT format;
    Editor().GetSelectionCharFormat(format);
    EXPECT_EQ(format.bCharSet, 204);
    // Taken after the insertion, so the pending unit is already counted through its marker.
    // Closing turns the marker into the real step and the count stays the same.
    const int steps = History().GetStepCount();
    ASSERT_TRUE(View().EndTextEdit(TRUE));
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abx\xC6\n\xC7");
    // The typed character was its own unit, the inserted text another.
    EXPECT_EQ(History().GetStepCount(), steps);
    Document().Undo();
    View().EndTextEdit(TRUE);
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abx");

    // With the editor closed the selected figure's whole text is replaced in one step.
    View().SelectFigure(&figure, FALSE);
    // The undone insertion is still there to be redone. The new step takes its place, so the total
    // need not grow, and the test follows the current index instead.
    const int before = History().GetCurrentIndex();
    ASSERT_TRUE(View().InsertText("new\r\ntext", 0, CDPoint()));
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "new\ntext");
    EXPECT_EQ(History().GetCurrentIndex(), before + 1);
    EXPECT_FALSE(History().CanRedo());
    Document().Undo();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "abx");
}

namespace {

/// What an editing session left: after each step the figure's text, the editor's text and
/// selection, whether the view edits and where the editor stands and shows; at the end the
/// runs, the undo steps and the view's pixels.
struct EditingTrace {
    std::vector<std::string> texts;
    std::vector<std::string> editorTexts;
    std::vector<std::pair<LONG, LONG>> selections;
    std::vector<int> editing;
    std::vector<std::array<LONG, 4>> editorRects;
    // A sum of two bits: 1 when the control counts as visible, 2 when the toolkit's widget does.
    // The value 3 means that both agree.
    std::vector<int> shown;
    std::vector<std::array<int, 4>> runs;
    int steps = 0;
    std::vector<COLORREF> pixels;

    bool operator==(const EditingTrace&) const = default;
};

/// One step of a script: a key to the editor (with its text), or an action of the view.
struct EditStep {
    // Key uses qtKey, modifiers and text, Select uses from and to, and the other kinds need no
    // data.
    enum Kind { Key, Close, Undo, Redo, Select } kind;
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = "";
    LONG from = 0;
    LONG to = 0;
};

} // namespace

// Runs each script in two fresh windows, one with the toolkit editor made beforehand and one where
// opening the editor makes it, and requires the same trace from both.
TEST_F(TextEditViewTest, AnEditorMadeAtItsFirstUseEditsAsOneMadeWithTheView)
{
    using S = EditStep;
    struct Case {
        const char* name;
        std::vector<EditStep> steps;
    };
    // The first script goes from "abc" to "abcxy" and "abcx"; the undos lead back over "abcxy" to
    // "abc", and the redo gives "abcxy" again. The second makes "Qbc", then "Q\nbc", overtypes "b"
    // with "r" between the two Insert keys, then selects "r" and deletes it.
    const std::vector<Case> cases = {
        {"typing, backspacing, undo and redo",
         {{S::Key, Qt::Key_X, {}, "x"},
          {S::Key, Qt::Key_Y, {}, "y"},
          {S::Key, Qt::Key_Backspace},
          {S::Close},
          {S::Undo},
          {S::Close},
          {S::Undo},
          {S::Close},
          {S::Redo}}},
        {"a selection replaced, a line feed, overtype",
         {{S::Select, 0, {}, "", 0, 1},
          {S::Key, Qt::Key_Q, {}, "Q"},
          {S::Key, Qt::Key_Return, {}, "\r"},
          {S::Key, Qt::Key_Insert},
          {S::Key, Qt::Key_R, {}, "r"},
          {S::Key, Qt::Key_Insert},
          {S::Key, Qt::Key_Left, Qt::ShiftModifier},
          {S::Key, Qt::Key_Delete},
          {S::Close},
          {S::Undo}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EditingTrace> traces;
        for (const bool early : {true, false}) {
            ViewWindow window(400, 300, 2000, 1500);
            CTextEditCtrl& editor = *window.view.GetTextEditCtrl();
            QWidget* host = editor.GetHost();
            if (early)
                (void)editor.GetOverwriteMode(); // makes the toolkit editor now
            // Confirms the difference under test: the widget exists now in the early run and not
            // in the late one. Without this check both runs could take the same path unnoticed.
            EXPECT_EQ(host->findChild<QTextEdit*>() != nullptr, early);
            CGroupFigure& root = *window.document.GetDrawing().GetPage(0)->GetRoot();
            CGeometryFigure& figure = AddFigureTo(root, {300, 200}, 400, 200);
            SetText(figure, "abc", {{3}}, {{3}});
            CHARRANGE caret{3, 3};
            EditingTrace trace;
            // Records the state after opening and after each step. The widget is looked up on
            // every call, because in the late run it does not exist from the start.
            const auto note = [&] {
                trace.texts.push_back(figure.GetTextBlock(0)->GetText());
                trace.editorTexts.push_back(editor.GetWindowText());
                CHARRANGE range;
                editor.GetSel(range);
                trace.selections.emplace_back(range.cpMin, range.cpMax);
                trace.editing.push_back(window.view.IsEditingText() ? 1 : 0);
                RECT rect;
                editor.GetWindowRect(&rect);
                trace.editorRects.push_back({rect.left, rect.top, rect.right, rect.bottom});
                QTextEdit* widget = host->findChild<QTextEdit*>();
                trace.shown.push_back((editor.IsWindowVisible() ? 1 : 0) +
                                      (widget && widget->isVisible() ? 2 : 0));
            };
            ASSERT_TRUE(window.view.BeginTextEdit(&figure, &caret, FALSE, FALSE));
            note();
            for (const EditStep& step : c.steps) {
                switch (step.kind) {
                case S::Key: {
                    QTextEdit* widget = host->findChild<QTextEdit*>();
                    ASSERT_NE(widget, nullptr);
                    const QString text = QString::fromLatin1(step.text);
                    QKeyEvent press(QEvent::KeyPress, step.qtKey, step.modifiers, text);
                    // sendEvent delivers the key at once and directly to the widget, so the state
                    // noted after the step already includes its effect, with no event loop or
                    // keyboard focus needed.
                    QCoreApplication::sendEvent(widget, &press);
                    QKeyEvent release(QEvent::KeyRelease, step.qtKey, step.modifiers, text);
                    QCoreApplication::sendEvent(widget, &release);
                    break;
                }
                case S::Close: window.view.EndTextEdit(TRUE); break;
                case S::Undo: window.document.Undo(); break;
                case S::Redo: window.document.Redo(); break;
                case S::Select: editor.SetSel(step.from, step.to); break;
                }
                note();
            }
            for (const auto& run : figure.GetTextBlock(0)->GetCharRuns())
                trace.runs.push_back(
                    {run->End, run->Size.GetInt(), run->Style.GetByte(), run->Color.GetByte()});
            trace.steps = window.document.GetDrawing().GetUndoHistory().GetStepCount();
            // Painted once more before the pixels are read, so that they show the state after the
            // last step.
            window.Paint();
            trace.pixels = window.Pixels();
            traces.push_back(std::move(trace));
        }
        ASSERT_EQ(traces.size(), 2U);
        // Compared member by member, so a failure names the part that differs. Index 0 is the
        // early editor, index 1 the late one.
        EXPECT_EQ(traces[0].texts, traces[1].texts);
        EXPECT_EQ(traces[0].editorTexts, traces[1].editorTexts);
        EXPECT_EQ(traces[0].selections, traces[1].selections);
        EXPECT_EQ(traces[0].editing, traces[1].editing);
        EXPECT_EQ(traces[0].editorRects, traces[1].editorRects);
        EXPECT_EQ(traces[0].shown, traces[1].shown);
        EXPECT_EQ(traces[0].runs, traces[1].runs);
        EXPECT_EQ(traces[0].steps, traces[1].steps);
        EXPECT_TRUE(traces[0].pixels == traces[1].pixels);
        // The script did edit: the figure's text changed on the way.
        EXPECT_GT(std::set<std::string>(traces[1].texts.begin(), traces[1].texts.end()).size(),
                  1U);
    }
}
