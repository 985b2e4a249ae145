/*
 * Checks that groups of formatting cells copy and compare as values, then the conversions between
 * the stored codes and those of the rich edit control. The copies must carry formulas and their
 * uncompiled state as well as numbers. One spare cell of a character run is left out of both
 * copying and comparing, so two runs can count as equal while it differs.
 */
#include "core/format_groups.h"
#include "core/rich_edit_conversion.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatGroupTest, CharRunCopiesAndComparesAllButTheSecondSpare)
{
    CharRun run;
    EXPECT_EQ(run.Size.GetInt(), 10);
    run.End = 7;
    run.Font.SetInt(3);
    // The formula is only stored, never compiled, so the copy must take over its text together
    // with the uncompiled state.
    run.Size.SetFormula("Width*2");
    run.Style.SetByte(CharRun::kBold | CharRun::kUnderline);
    run.Color.SetByte(4);
    run.Spare1.SetByte(5);
    run.Spare2.SetByte(6);

    const CharRun copy(run);
    EXPECT_EQ(copy.End, 7);
    EXPECT_EQ(copy.Font.GetInt(), 3);
    EXPECT_EQ(copy.Size.GetFormula(), "Width*2");
    EXPECT_TRUE(copy.Size.IsUncompiled());
    EXPECT_EQ(copy.Spare1.GetByte(), 5);
    EXPECT_EQ(copy.Spare2.GetByte(), 0); // not copied
    EXPECT_TRUE(copy.IsSameFormat(run)); // and not compared
    EXPECT_TRUE(copy.IsBold());
    EXPECT_FALSE(copy.IsItalic());
    EXPECT_TRUE(copy.IsUnderline());
    EXPECT_FALSE(copy.IsStrikeout());
    EXPECT_FALSE(copy.IsStyleBit20());

    CharRun moved(run);
    // The end position is part of the comparison: equally formatted runs that end at different
    // places are not the same.
    moved.End = 8;
    EXPECT_FALSE(moved.IsSameFormat(run));
    CharRun recoloured(run);
    recoloured.Spare1.SetByte(1);
    EXPECT_FALSE(recoloured.IsSameFormat(run));
}

TEST(FormatGroupTest, GetAttributeNarrowsTheMaskToTheFirstGroup)
{
    CharRun run;
    run.Style.SetByte(0x23);
    run.Size.SetInt(14);
    run.Color.SetByte(9);
    run.Font.SetInt(2);
    struct Case {
        DWORD mask;
        DWORD narrowed;
        DWORD value;
    };
    // The mask is input and output. With several groups requested, one wins: 0x80000001 asks for
    // style and size, gets the style, and is narrowed to 0x0F, yet the value is the whole byte
    // 0x23. 0xC0000000 asks for size and colour and gets the size, 14. Either font bit is widened
    // to the pair 0x28000000. A mask that names no group comes back unchanged with the value 0.
    const Case cases[] = {
        {0x80000001, 0x0F, 0x23},    {0x01000000, 0x01000000, 0x23}, {0xC0000000, 0x80000000, 14},
        {0x40000000, 0x40000000, 9}, {0x20000000, 0x28000000, 2},    {0x08000000, 0x28000000, 2},
        {0x00000100, 0x00000100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        DWORD mask = c.mask;
        EXPECT_EQ(run.GetAttribute(mask), c.value);
        EXPECT_EQ(mask, c.narrowed);
    }
}

TEST(FormatGroupTest, ParaRunAndCellGroupsCopyEveryMember)
{
    ParaRun para;
    para.End = 3;
    para.LeftInd.SetDouble(1.5);
    para.SpacingBetween.SetInt(2);
    para.HAlign.SetByte(2);
    ParaRun copy(para);
    EXPECT_TRUE(copy.IsSameFormat(para));
    EXPECT_TRUE(copy.IsRightAligned());
    EXPECT_FALSE(copy.IsCentered());
    // Changing the copy must not reach the source, or the two would still compare equal.
    copy.SpacingAfter.SetDouble(0.5);
    EXPECT_FALSE(copy.IsSameFormat(para));

    TransformCells transform;
    transform.Width.SetDouble(100);
    transform.FlipY.SetByte(1);
    transform.LocPinX.SetFormula("Width*0.5");
    TransformCells other;
    other = transform;
    EXPECT_EQ(other.Width.GetValue(), 100);
    EXPECT_EQ(other.FlipY.GetByte(), 1);
    EXPECT_EQ(other.LocPinX.GetFormula(), "Width*0.5");

    FillFormat fill;
    // These defaults are not zero, so they have to come from the group's own initialisation.
    EXPECT_EQ(fill.FillForegnd.GetByte(), 15);
    EXPECT_EQ(fill.ShadowBackgnd, 15);
    EXPECT_EQ(fill.FillPattern, 1);
    fill.FillForegnd.SetByte(3);
    fill.ShadowPattern = 11;
    const FillFormat fillCopy(fill);
    EXPECT_EQ(fillCopy.FillForegnd.GetByte(), 3);
    EXPECT_EQ(fillCopy.ShadowPattern, 11);

    TextBlockFormat block;
    block.VerticalAlign.SetByte(2);
    block.RightMargin.SetDouble(4);
    TextBlockFormat blockCopy(block);
    EXPECT_EQ(blockCopy.VerticalAlign.GetByte(), 2);
    EXPECT_EQ(blockCopy.RightMargin.GetValue(), 4);

    const LineFormat line;
    EXPECT_EQ(line, (LineFormat{1, 1, 0, 0, 0, 2}));
}

TEST(RichEditConversionTest, AlignmentsEffectsAndNearestColours)
{
    // The numberings differ in order as well as in start: the control counts left, right, centre
    // from 1, the stored code left, centre, right from 0. An unknown stored code, such as 7 below,
    // falls back to left.
    EXPECT_EQ(RichEditAlignToHAlign(1), 0);
    EXPECT_EQ(RichEditAlignToHAlign(2), 2);
    EXPECT_EQ(RichEditAlignToHAlign(3), 1);
    EXPECT_EQ(HAlignToRichEditAlign(0), 1);
    EXPECT_EQ(HAlignToRichEditAlign(1), 3);
    EXPECT_EQ(HAlignToRichEditAlign(2), 2);
    EXPECT_EQ(HAlignToRichEditAlign(7), 1);
    // The four low style bits pass through; bit 0x20 has no counterpart and is dropped.
    EXPECT_EQ(StyleToCharEffects(0x2F), 0x0Fu);
    // Only bits set in both arguments survive: 0x3 and 0x6 share 0x2.
    EXPECT_EQ(CharEffectsToStyle(0x3, 0x6), 2);
    EXPECT_EQ(CharEffectsToStyle(0xFFFFFFFF, 0xFFFFFFFF), 0x0F);

    const COLORREF table[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(250, 5, 0), RGB(255, 0, 0)};
    EXPECT_EQ(FindNearestColor(RGB(255, 0, 0), table, 4), 1); // the first of two exact matches
    // Index 2 is off by 10 and 5 in red and green, index 1 by 15 and 10.
    EXPECT_EQ(FindNearestColor(RGB(240, 10, 0), table, 4), 2);
    EXPECT_EQ(FindNearestColor(RGB(20, 20, 20), table, 4), 0);
    // An empty or null table also gives 0, which a caller cannot tell from a match at index 0.
    EXPECT_EQ(FindNearestColor(RGB(20, 20, 20), table, 0), 0);
    EXPECT_EQ(FindNearestColor(RGB(20, 20, 20), nullptr, 4), 0);
}

} // namespace
