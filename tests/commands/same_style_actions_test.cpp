// Make Same Style: the figure that gives the style, what the later figures take of it, the one
// named undo step; and the Action commands of the selected figure's Actions rows.

#include "commands/commands_fixture.h"
#include "document/edit_record.h"
#include "figures/picture_figure.h"
#include "text/text_block.h"
#include "text/text_records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace command_ids;

// Runs the two command families against small selections built with the CommandsWindow fixture and
// compares the later figures' line, fill and text runs with those of the figure that gives the
// style. A picture figure stands for one without a style, and its place in the selection or in a
// group steers which figure becomes the source. Tests that expect a change select first, then take
// a Model() snapshot, then run, because ExpectUndoRedo compares against that snapshot. The Action
// tests ask the view for a row by a number from 1 and check the matching command id, which counts
// up from 33049.
constexpr UINT kMakeSameStyle = 33235;
constexpr UINT kAction1 = 33049;

/// A picture without an image in a box of the page: it has no style to give.
CFigure* AddStylePicture(CommandsWindow& window, CDPoint at)
{
    // The raw pointer is taken before the move, since the root figure owns the picture afterwards.
    auto picture = std::make_unique<CPictureFigure>();
    CFigure* added = picture.get();
    window.Root().AddChild(std::move(picture));
    added->SetContext(&window.Context());
    added->OriginX.SetDouble(at.x);
    added->OriginY.SetDouble(at.y);
    added->SetFillForegnd(9);
    added->UpdateBounds();
    return added;
}

/// Gives the figure a line and fill of its own, numbered from the seed.
void Stylise(CFigure* figure, int seed)
{
    // The remainders keep each value in a fixed range whatever the seed: line style 0 to 15,
    // arrows 0 to 59, arrow size 0 to 3, patterns 0 to 37. Seed 7 gives arrow size 3 and fill
    // pattern 7, seed 12 gives 0 and 12.
    figure->SetLineStyle(seed % 16);
    figure->SetLineWidth(seed);
    figure->SetLineColor(static_cast<BYTE>(seed + 1));
    figure->SetBeginArrow(seed % 60);
    figure->SetEndArrow((seed + 1) % 60);
    figure->SetArrowSize(seed % 4);
    figure->SetFillForegnd(static_cast<BYTE>(seed + 2));
    figure->SetFillBackgnd(static_cast<BYTE>(seed + 3));
    figure->SetShadowForegnd(static_cast<BYTE>(seed + 4));
    figure->SetShadowBackgnd(static_cast<BYTE>(seed + 5));
    figure->SetFillPattern(seed % 38);
    figure->SetShadowPattern((seed + 1) % 38);
}

// Compares the line format as a whole with its own operator, but the fill field by field, so a
// failure shows which of the six fill values differs. The label tells apart several calls in one
// test.
void ExpectSameStyle(CFigure* actual, CFigure* expected, const char* what)
{
    EXPECT_TRUE(actual->GetLineFormat() == expected->GetLineFormat()) << what;
    const FillFormat& a = actual->GetFillFormat();
    const FillFormat& e = expected->GetFillFormat();
    EXPECT_EQ(a.FillForegnd.GetByte(), e.FillForegnd.GetByte()) << what;
    EXPECT_EQ(a.FillBackgnd, e.FillBackgnd) << what;
    EXPECT_EQ(a.ShadowForegnd, e.ShadowForegnd) << what;
    EXPECT_EQ(a.ShadowBackgnd, e.ShadowBackgnd) << what;
    EXPECT_EQ(a.FillPattern, e.FillPattern) << what;
    EXPECT_EQ(a.ShadowPattern, e.ShadowPattern) << what;
}

std::string UndoText(CommandsWindow& window)
{
    std::string text;
    window.History().GetUndoText(text);
    return text;
}

// The picture is selected first but is passed over, so the first rectangle becomes the source.
// Seeds 7 and 12 differ in every value Stylise sets, so the second rectangle can match the first
// only through the command.
TEST(MakeSameStyleCommand, TheFirstFigureWithAStyleGivesItToTheLaterOnes)
{
    CommandsWindow window;
    CFigure* picture = AddStylePicture(window, {50, 50});
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    Stylise(a, 7);
    Stylise(b, 12);
    const BYTE pictureFill = picture->GetFillFormat().FillForegnd.GetByte();
    window.Select({picture, a, b});
    // Stops here if the picture was not selected, because the test would then no longer show that
    // a figure without a style is passed over.
    ASSERT_EQ(window.view.GetSelection().size(), 3u);
    ASSERT_TRUE(window.IsEnabled(kMakeSameStyle));
    const auto before = window.Model();

    window.Run(kMakeSameStyle);

    ExpectSameStyle(b, a, "the second rectangle");
    EXPECT_EQ(picture->GetFillFormat().FillForegnd.GetByte(), pictureFill);
    EXPECT_NE(UndoText(window).find("Make Same Style"), std::string::npos) << UndoText(window);
    window.ExpectUndoRedo(before, window.Model());
}

// Groups count on both sides: the first is searched from its last member backwards, the second
// passes the style on to its members. The two rectangles have seeds 3 and 5, so the result also
// tells which of them was taken.
TEST(MakeSameStyleCommand, AGroupGivesItsLastStyledMemberAndGroupsTakeTheStyle)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    AddStylePicture(window, {500, 100});
    CFigure* picture = window.Order().back();
    Stylise(a, 3);
    Stylise(b, 5);
    window.Select({a, b, picture});
    ASSERT_EQ(window.view.GetSelection().size(), 3u);
    window.Run(kGroup);
    // The new group is read from the end of the order, and the type check stops the test if
    // something else lies there.
    CFigure* group = window.Order().back();
    ASSERT_EQ(group->GetType(), FigureType::Group);
    CFigure* c = window.Box({100, 400});
    CFigure* d = window.Box({300, 400});
    CFigure* e = window.Box({500, 400});
    // Only these two are grouped; the rectangle made before them stays directly on the page, so
    // the targets are one plain figure and one group.
    window.Select({d, e});
    window.Run(kGroup);
    CFigure* other = window.Order().back();
    window.Select({group, c, other});
    const auto before = window.Model();

    window.Run(kMakeSameStyle);

    // The picture, last in the group, has no style: the rectangle before it gives it.
    ExpectSameStyle(c, b, "the rectangle");
    ExpectSameStyle(d, b, "a member of the second group");
    ExpectSameStyle(e, b, "the other member of the second group");
    window.ExpectUndoRedo(before, window.Model());
}

// The source text has three paragraphs and differing runs, the target has runs of its own. Every
// run of the target must end up with the values of the source's first character run and first
// paragraph run.
TEST(MakeSameStyleCommand, TheWholeTargetTextTakesTheFirstRunsOfTheSource)
{
    CommandsWindow window;
    CFigure* source = window.Box({100, 100}, {200, 100});
    CFigure* target = window.Box({400, 100}, {200, 100});
    CTextBlock& from = *source->GetTextBlock(0);
    from.SetText("one\ntwo\nthree");
    from.GetCharRun(0)->End = from.GetTextLength(); // a run that ends where the text does
    // The source's first runs differ from its later ones.
    from.ApplyCharFormat(CharFormatChange(20, CharChangeMask::Size, 0, 3), FALSE, FALSE);
    // From position 4, the start of "two", the size is 8. A command that read a later run would
    // therefore leave 8 in the target instead of 20.
    from.ApplyCharFormat(CharFormatChange(8, CharChangeMask::Size, 4, -1), FALSE, FALSE);
    from.ApplyCharFormat(CharFormatChange(3, CharChangeMask::Color, 0, 3), FALSE, FALSE);
    from.ApplyCharFormat(
        CharFormatChange(CharRun::kBold | CharRun::kItalic, CharChangeMask::Style, 0, 3), FALSE,
        FALSE);
    ASSERT_GE(from.GetCharRunCount(), 2u);
    // Kept because the last paragraph run takes over this end once two runs are inserted. The runs
    // start at 4 and 8, since "one" and "two" each take four characters with their line break.
    const int paraEnd = from.GetParaRun(0)->End;
    from.InsertParaRun(std::make_unique<ParaRun>(), 1, 4, FALSE);
    from.InsertParaRun(std::make_unique<ParaRun>(), 2, 8, FALSE);
    from.GetParaRun(2)->End = paraEnd;
    from.GetParaRun(0)->HAlign.SetByte(1);
    from.GetParaRun(0)->LeftInd.SetDouble(5.0);
    from.GetParaRun(0)->SpacingBefore.SetDouble(7.0);
    // The later paragraphs get alignment 2 against 1 in the first, so the target shows which
    // paragraph run was read.
    from.GetParaRun(1)->HAlign.SetByte(2);
    from.GetParaRun(2)->HAlign.SetByte(2);
    CTextBlock& to = *target->GetTextBlock(0);
    to.SetText("abcdef");
    to.GetCharRun(0)->End = to.GetTextLength();
    to.ApplyCharFormat(CharFormatChange(30, CharChangeMask::Size, 3, -1), FALSE, FALSE);
    // With a single run the loop below could not show that the format reaches past the first run.
    ASSERT_GE(to.GetCharRunCount(), 2u);
    window.Select({source, target});
    const auto before = window.Model();

    window.Run(kMakeSameStyle);

    // The count is read again after the command, so the check holds whether the target keeps
    // several runs or ends with one.
    for (std::size_t i = 0; i < to.GetCharRunCount(); ++i) {
        const CharRun& run = *to.GetCharRun(static_cast<int>(i));
        EXPECT_EQ(run.Size.GetInt(), 20) << i;
        EXPECT_EQ(run.Color.GetByte(), 3) << i;
        EXPECT_EQ(run.Style.GetByte(), CharRun::kBold | CharRun::kItalic) << i;
        EXPECT_EQ(run.Font.GetInt(), from.GetCharRun(0)->Font.GetInt()) << i;
    }
    for (std::size_t i = 0; i < to.GetParaRunCount(); ++i) {
        const ParaRun& run = *to.GetParaRun(static_cast<int>(i));
        EXPECT_EQ(run.HAlign.GetByte(), 1) << i;
        EXPECT_EQ(run.LeftInd.GetValue(), 5.0) << i;
        // The source has 7.0 here, so 0.0 shows that this value stayed behind while alignment and
        // indent were taken.
        EXPECT_EQ(run.SpacingBefore.GetValue(), 0.0) << "spacing is not copied";
    }
    window.ExpectUndoRedo(before, window.Model());
}

// The only figure with a style comes last, so no later figure can take it. The command must then
// leave the step count, the Undo name and the modified flag as they were.
TEST(MakeSameStyleCommand, NoStepWhenOnlyTheLastFigureHasAStyle)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    window.Select({box});
    window.Run(kGroup); // an earlier step whose name the Undo item shows
    CFigure* first = AddStylePicture(window, {300, 100});
    CFigure* second = AddStylePicture(window, {400, 100});
    CFigure* last = window.Box({500, 100});
    window.Select({first, second, last});
    // The command is offered although it will do nothing: being enabled does not mean that a style
    // will be passed on.
    ASSERT_TRUE(window.IsEnabled(kMakeSameStyle));
    // Cleared after the setup, so a set flag at the end can only come from the command.
    window.document.SetModifiedFlag(FALSE);
    const std::string undo = UndoText(window);
    const int steps = window.History().GetStepCount();

    window.Run(kMakeSameStyle);

    EXPECT_EQ(window.History().GetStepCount(), steps);
    EXPECT_EQ(UndoText(window), undo);
    EXPECT_FALSE(window.document.IsModified());
}

// A guide does not count towards the two figures needed, so a rectangle with a guide is treated
// like one rectangle.
TEST(MakeSameStyleCommand, EnabledByTwoFiguresThatAreNoGuidesAlsoWhileEditingText)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    CFigure* guide = window.Guide(500);
    const struct {
        const char* name;
        std::vector<CFigure*> selection;
        BOOL enabled;
    } cases[] = {
        {"nothing", {}, FALSE},
        {"one rectangle", {a}, FALSE},
        {"a rectangle and a guide", {a, guide}, FALSE},
        {"two rectangles", {a, b}, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.Select(c.selection);
        EXPECT_EQ(window.IsEnabled(kMakeSameStyle), c.enabled);
    }
    window.Select({a, b});
    ASSERT_TRUE(window.view.BeginTextEdit(a, nullptr, FALSE, FALSE));
    ASSERT_TRUE(window.view.IsEditingText());
    // Selected again, so the check rests on two figures whatever opening the editor did to the
    // selection.
    window.Select({a, b});
    EXPECT_TRUE(window.IsEnabled(kMakeSameStyle));
    EXPECT_FALSE(window.IsEnabled(32822)) << "Centre Page waits for the editor to close";
    window.view.EndTextEdit(TRUE);
}

// ---- Action commands

void AddActionRow(CFigure* figure, double value, const char* menu, bool disabled = false)
{
    // The figure takes ownership of the row. Rows keep the order of the calls, on which their
    // numbers depend.
    auto row = std::make_unique<CActionRow>();
    row->Action.SetValue(value);
    row->Menu.SetText(menu);
    row->Disabled.SetByte(disabled ? 1 : 0);
    figure->AppendAction(std::move(row));
}

// The row with value 1 and an empty menu gets no number, while the Disabled row does. "Open" is 1,
// "Close" is 2 although it was added third, and "Locked" is 3 but cannot run.
TEST(ActionCommands, CountedRowsThatAreNotDisabledEnableTheirCommands)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    AddActionRow(box, 0, "Open");
    AddActionRow(box, 1, "");
    AddActionRow(box, 0, "Close");
    AddActionRow(box, 0, "Locked", true);
    window.Select({box});

    EXPECT_TRUE(window.view.CanRunFigureAction(1));
    EXPECT_TRUE(window.view.CanRunFigureAction(2));
    EXPECT_FALSE(window.view.CanRunFigureAction(3)) << "a Disabled row";
    EXPECT_FALSE(window.view.CanRunFigureAction(4)) << "no fourth counted row";
    // The command for row n is kAction1 + n - 1, so row 3 belongs to id 33051.
    EXPECT_TRUE(window.IsEnabled(kAction1));
    EXPECT_TRUE(window.IsEnabled(kAction1 + 1));
    EXPECT_FALSE(window.IsEnabled(kAction1 + 2));
    EXPECT_FALSE(window.IsEnabled(kAction1 + 3));

    // Without a selection all ten ids, 33049 to 33058, must be disabled.
    window.Select({});
    for (UINT id = kAction1; id < kAction1 + 10; ++id)
        EXPECT_FALSE(window.IsEnabled(id)) << id;
}

// The group's only row is Disabled and the member's is not, so the answer changes from false to
// true only if the rows are read from the active member.
TEST(ActionCommands, AMemberSelectedInsideAGroupGivesItsOwnRows)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    AddActionRow(b, 0, "Member");
    window.Select({a, b});
    window.Run(kGroup);
    CFigure* group = window.Order().back();
    AddActionRow(group, 0, "Group", true);
    window.Select({group});
    EXPECT_FALSE(window.view.CanRunFigureAction(1)) << "the group's own row is Disabled";
    // Sets the active member directly in the selection entry; the group itself stays the selected
    // figure.
    window.view.GetSelection().front()->pActive = b;
    EXPECT_TRUE(window.view.CanRunFigureAction(1));
    EXPECT_TRUE(window.IsEnabled(kAction1));
}

} // namespace
