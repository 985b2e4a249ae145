/*
 * Exercises the data side of a text block: its character and paragraph runs, its formula cells,
 * its pending change flags, and copying it to another figure. A cell holds a value and perhaps a
 * formula, so tests that need a fixed size or pin clear the formula before writing the number.
 * They then report the write through NoteCellChanged, which gathers flag bits, and FlushChanges
 * works those bits off and leaves them at 0. The fixture's figure yields a text 200 wide and 100
 * high with its pin at (100, 50), and the expected numbers build on that.
 */
#include "core/font_table.h"
#include "core/formula_engine.h"
#include "core/int_to_int_map.h"
#include "document/drawing.h"
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextBlockModel, FreeStandingBlockHasOneDefaultRunOfEachKind)
{
    // With no owner there is no drawing to supply defaults, so font 0 and size 10 must come from
    // the block itself.
    CTextBlock block;
    EXPECT_EQ(block.GetOwner(), nullptr);
    ASSERT_EQ(block.GetCharRunCount(), 1u);
    ASSERT_EQ(block.GetParaRunCount(), 1u);
    EXPECT_EQ(block.GetCharRun(0)->Font.GetInt(), 0);
    EXPECT_EQ(block.GetCharRun(0)->Size.GetInt(), 10);
    EXPECT_EQ(block.GetChangeFlags(), 0);
    // A bad index gives run 0.
    EXPECT_EQ(block.GetCharRun(7), block.GetCharRun(0));
    EXPECT_EQ(block.GetParaRun(-1), block.GetParaRun(0));
    for (const HandlePoint& handle : block.GetHandles())
        EXPECT_EQ(handle, (HandlePoint{0, 0, 1, 0}));
}

TEST_F(TextBlockTest, BlockForReadingHasNoRuns)
{
    // FALSE builds the block without runs, so the fallback to run 0 for a bad index has nothing to
    // return: callers get a null pointer, and both size queries give 0.
    CTextBlock block(m_Figure, FALSE);
    EXPECT_EQ(block.GetCharRun(0), nullptr);
    EXPECT_EQ(block.GetParaRun(0), nullptr);
    EXPECT_EQ(block.GetCharRunCount(), 0u);
    EXPECT_EQ(block.GetMinCharSize(), 0);
    EXPECT_EQ(block.GetMaxCharSize(), 0);
    block.TopMargin.SetValue(5);
    // Resetting takes the margin from 5 back to 0 but must not create runs; the count below stays
    // 0.
    block.ResetFormat();
    EXPECT_EQ(block.GetTopMargin(), 0.0);
    EXPECT_EQ(block.GetVAlign(), 1);
    EXPECT_EQ(block.GetCharRunCount(), 0u);
}

TEST_F(TextBlockTest, BlockFromTheDrawingTakesItsDefaults)
{
    // The drawing's defaults have to be in place before the block is constructed, because TRUE
    // makes the constructor build its first runs and margins from them.
    Drawing().GetDefaultChar().Font.SetValue(-1);
    Drawing().GetDefaultChar().Size.SetValue(18);
    Drawing().GetDefaultPara().LeftInd.SetValue(7);
    Drawing().GetDefaultTextBlock().TopMargin.SetValue(3);
    CTextBlock block(m_Figure, TRUE);
    ASSERT_EQ(block.GetCharRunCount(), 1u);
    EXPECT_EQ(block.GetCharRun(0)->Font.GetInt(), 0); // no font becomes the first
    EXPECT_EQ(block.GetCharRun(0)->Size.GetInt(), 18);
    EXPECT_EQ(block.GetParaRun(0)->LeftInd.GetValue(), 7.0);
    EXPECT_EQ(block.GetParaRun(0)->HAlign.GetByte(), 1);
    EXPECT_EQ(block.GetTopMargin(), 3.0);
    EXPECT_EQ(block.GetVAlign(), 1);
    // Construction leaves exactly this change pending, so a caller that wants a block with no
    // flags has to flush it first.
    EXPECT_EQ(block.GetChangeFlags(), TextChange::OriginToPin);
    EXPECT_TRUE(block.TextOriginX.IsScaled());
    EXPECT_TRUE(block.TextPinY.IsScaled());
    // The cells are formulas at this point; evaluating them gives width 200, and origin and pin at
    // half the size, 200 / 2 = 100 and 100 / 2 = 50. The negated pin follows as (-100, -50).
    block.RecalcTransform();
    EXPECT_DOUBLE_EQ(block.GetTextWidth(), 200);
    EXPECT_DOUBLE_EQ(block.GetTextOriginY(), 50);
    EXPECT_DOUBLE_EQ(block.GetTextPinX(), 100);
    EXPECT_EQ(block.GetNegPin(), CDPoint(-100, -50));
}

TEST_F(TextBlockTest, ChangeProtocol)
{
    // Run ends are cumulative positions in the text: the character runs cover "a" and "bc", and
    // one paragraph run covers all three characters.
    SetLayout("abc", {1, 3}, {3});
    CTextBlock& b = Block();
    CharRun& run = *b.GetCharRun(1);
    ParaRun& para = *b.GetParaRun(0);
    // Each row gives the exact flag word that one changed cell must produce. Zero means the block
    // does not react, which holds for the spare and spacing cells and for a cell of the figure
    // itself.
    const struct {
        const char* name;
        CCell* cell;
        int bits;
    } rows[] = {
        {"TextWidth", &b.TextWidth, 0x1012041},
        {"TextHeight", &b.TextHeight, 0x1012041},
        {"TextOriginX", &b.TextOriginX, 0x2081},
        {"TextOriginY", &b.TextOriginY, 0x2081},
        {"TextAngle", &b.TextAngle, 0x2081},
        {"TextPinX", &b.TextPinX, 0x12001},
        {"TextPinY", &b.TextPinY, 0x12001},
        {"VerticalAlign", &b.VerticalAlign, 0x1000001},
        {"RightMargin", &b.RightMargin, 0x1000001},
        {"TextBkgnd", &b.TextBkgnd, 0x1000001},
        {"TheText", &b.TheText, 0x3002001},
        {"Font", &run.Font, 0x1000001},
        {"Size", &run.Size, 0x1000001},
        {"Color", &run.Color, 0x1000001},
        {"Style", &run.Style, 0x1000001},
        {"Spare1", &run.Spare1, 0},
        {"Spare2", &run.Spare2, 0},
        {"LeftInd", &para.LeftInd, 0x1000001},
        {"HAlign", &para.HAlign, 0x1000001},
        {"SpacingBefore", &para.SpacingBefore, 0},
        {"SpacingAfter", &para.SpacingAfter, 0},
        {"SpacingBetween", &para.SpacingBetween, 0},
        {"figure's Width", &m_Figure->Width, 0},
    };
    for (const auto& row : rows) {
        // Flags add up until they are flushed, so without this a row would also see the bits of
        // the rows before it.
        b.FlushChanges();
        ASSERT_EQ(b.GetChangeFlags(), 0);
        // The return value says whether the cell concerned the block; it must be FALSE exactly
        // when no bits were raised.
        EXPECT_EQ(b.NoteCellChanged(row.cell) != FALSE, row.bits != 0) << row.name;
        EXPECT_EQ(b.GetChangeFlags(), row.bits) << row.name;
    }
    EXPECT_EQ(CharEnds(), (std::vector<int>{1, 3})); // a plain text keeps its runs
}

TEST_F(TextBlockTest, TextDrivenByAFormulaCollapsesTheRuns)
{
    SetLayout("abcdef", {2, 4, 6}, {3, 6});
    // Once a formula supplies the text, positions inside the old string mean nothing, so one run
    // of each kind remains. It ends at 6, the length of "abcdef", and not at 3, the length of
    // "xyz".
    Block().TheText.SetFormula("\"xyz\"");
    Block().NoteCellChanged(&Block().TheText);
    EXPECT_EQ(CharEnds(), (std::vector<int>{6}));
    EXPECT_EQ(ParaEnds(), (std::vector<int>{6}));
}

TEST_F(TextBlockTest, FlushInvalidatesBeforeAndAfterTheWork)
{
    const struct {
        // 0x2000 and 0x1 cost one repaint each, and 0x2001 holds both and costs two: one for the
        // area the text leaves and one for the area it takes. 0x1000000 alone repaints nothing.
        int bits;
        int repaints;
    } rows[] = {{0x2000, 1}, {0x1, 1}, {0x2001, 2}, {0x1000000, 0}};
    for (const auto& row : rows) {
        Block().FlushChanges();
        // The counter keeps running across rows, so only the difference counts.
        const int before = m_Figure->m_Invalidated;
        Block().AddChangeFlags(row.bits);
        EXPECT_EQ(Block().FlushChanges(), 0);
        EXPECT_EQ(m_Figure->m_Invalidated - before, row.repaints) << row.bits;
        EXPECT_EQ(Block().GetChangeFlags(), 0);
    }
}

TEST_F(TextBlockTest, FlushRefreshesTheCachedPin)
{
    Block().FlushChanges();
    // The default pin is a formula that gives 100; it has to go so that the plain 30 stays in
    // force through the flush.
    Block().TextPinX.ClearFormula();
    Block().TextPinX.SetDouble(30);
    Block().NoteCellChanged(&Block().TextPinX);
    Block().FlushChanges();
    // The negated pin is cached, and the flush brings it up to date: x follows the new 30, while y
    // keeps -50.
    EXPECT_EQ(Block().GetNegPin(), CDPoint(-30, -50));
}

TEST_F(TextBlockTest, CopyIntoAnOwnerWithoutWidthKeepsValues)
{
    SetLayout("abc", {1, 3}, {3});
    Block().GetCharRun(0)->Spare2.SetValue(9);
    auto owner = std::make_unique<CTextFigure>(&Root(), CDPoint{});
    // The reference is taken before the pointer is moved into the parent. Moving a unique_ptr does
    // not move the object, so the reference stays valid while the parent holds the figure.
    CTextFigure& copy = *owner;
    Root().AddChild(std::move(owner));
    // A width of 0 allows no factor, since 100 / 0 is undefined, so cells tied to the width must
    // arrive as plain numbers. The height of 40 does allow one: 50 / 40 = 1.25, and 1.25 * 40
    // gives 50 again.
    Place(copy, {.width = 0, .height = 40});
    copy.m_Block.CopyFrom(Block());

    CTextBlock& b = copy.m_Block;
    EXPECT_TRUE(b.TextOriginX.IsPlainValue());
    EXPECT_TRUE(b.TextWidth.IsPlainValue());
    EXPECT_DOUBLE_EQ(b.GetTextOriginX(), 100);
    EXPECT_DOUBLE_EQ(b.GetTextWidth(), 200);
    EXPECT_TRUE(b.TextPinX.IsScaled());
    EXPECT_TRUE(b.TextOriginY.IsScaled()); // the height is not 0
    b.RecalcTransform();
    EXPECT_DOUBLE_EQ(b.GetTextPinX(), 100);   // still half of TextWidth
    EXPECT_DOUBLE_EQ(b.GetTextOriginY(), 50); // the factor keeps the copied value
    EXPECT_EQ(b.GetText(), "abc");
    ASSERT_EQ(b.GetCharRunCount(), 2u);
    // The copy owns separate run objects, so editing one block leaves the other's runs alone.
    EXPECT_NE(b.GetCharRun(0), Block().GetCharRun(0));
    EXPECT_EQ(b.GetCharRun(0)->End, 1);
    EXPECT_EQ(b.GetCharRun(1)->Size.GetInt(), 11);
    EXPECT_EQ(b.GetCharRun(0)->Spare2.GetByte(), 0); // not copied
    EXPECT_EQ(b.GetNegPin(), Block().GetNegPin());
}

TEST_F(TextBlockTest, TransformNamesCompileOnAFigureWithText)
{
    // The evaluation context is a global pointer and is set before the first formula is compiled
    // and calculated.
    g_pEvalContext = &m_Context;
    CDoubleCell cell;
    cell.SetFormula("TextWidth*0.5");
    ASSERT_TRUE(cell.Compile(m_Figure));
    cell.ForceRecalc();
    EXPECT_DOUBLE_EQ(cell.GetValue(), 100);
    for (const char* name :
         {"TextHeight", "TextAngle", "TextOriginX", "TextOriginY", "TextPinX", "TextPinY"}) {
        CDoubleCell other;
        other.SetFormula(name);
        EXPECT_TRUE(other.Compile(m_Figure)) << name;
    }
    CDoubleCell plain;
    plain.SetFormula("TextWidth*0.5");
    // The same formula must fail on a plain box, which has no text to resolve the name against.
    EXPECT_FALSE(plain.Compile(&AddBox(Root())));
}

TEST_F(TextBlockTest, RecompileClearsFormulasThatDoNotCompile)
{
    g_pEvalContext = &m_Context;
    // The value goes in before the broken formula because it is what remains once recompiling
    // drops that formula: the angle stays 0.25. Formulas that compile, such as the one on
    // TextWidth, survive.
    Block().TextAngle.SetValue(0.25);
    Block().TextAngle.SetFormula("1+");
    Block().TopMargin.SetValue(4);
    Block().TopMargin.SetFormula("(");
    Block().RecompileCells();
    EXPECT_TRUE(Block().TextAngle.IsPlainValue());
    EXPECT_DOUBLE_EQ(Block().GetTextAngle(), 0.25);
    EXPECT_TRUE(Block().TopMargin.IsPlainValue());
    EXPECT_DOUBLE_EQ(Block().GetTopMargin(), 4);
    EXPECT_TRUE(Block().TextWidth.IsScaled());
}

TEST_F(TextBlockTest, CharSizesFontsAndColours)
{
    SetLayout("abcdef", {2, 4, 6}, {6});
    EXPECT_EQ(Block().GetMinCharSize(), 10);
    EXPECT_EQ(Block().GetMaxCharSize(), 12);

    Drawing().GetFonts().clear();
    Drawing().GetFonts().push_back(FontDescription().Set("Arial", 0, 0));
    Drawing().GetFonts().push_back(FontDescription().Set("Courier", 0, 0));
    Block().GetCharRun(0)->Font.SetValue(1);
    // Collecting skips an index with no font behind it, so 5 gets no entry. Copying from another
    // table instead gives a missing index the default description.
    Block().GetCharRun(1)->Font.SetValue(5); // outside the list
    CFontTable table;
    Block().CollectFonts(table, Drawing().GetFonts());
    ASSERT_EQ(table.GetSize(), 2);
    EXPECT_EQ(table.Find(1)->font.GetName(), "Courier");
    EXPECT_EQ(table.Find(5), nullptr);

    CFontTable source;
    source.Add(1, FontDescription().Set("Symbol", 2, 0));
    CFontTable copied;
    Block().CopyFontsFrom(copied, source);
    EXPECT_EQ(copied.Find(1)->font.GetName(), "Symbol");
    EXPECT_EQ(copied.Find(5)->font, g_DefaultFontDescription);

    CIntToIntMap map;
    // Only indices in the map change: 5 becomes 0, while the run with font 1 keeps it.
    map.SetAt(5, 0);
    Block().RemapFonts(map);
    EXPECT_EQ(Block().GetCharRun(1)->Font.GetInt(), 0);
    EXPECT_EQ(Block().GetCharRun(0)->Font.GetInt(), 1);

    Block().GetCharRun(2)->Color.SetValue(2);
    // The background value lies one above its colour index, so 5 yields colour 4. Three runs and a
    // background give just three colours, as a repeated one is listed once.
    Block().TextBkgnd.SetValue(5);
    std::vector<COLORREF> colors;
    Block().CollectColors(colors);
    EXPECT_EQ(colors, (std::vector<COLORREF>{Drawing().GetColor(0), Drawing().GetColor(2),
                                             Drawing().GetColor(4)}));
}

TEST_F(TextBlockTest, PlainTextInACharsetTheDrawingLacks)
{
    Drawing().GetFonts().clear();
    Drawing().GetFonts().push_back(FontDescription().Set("Arial", 0, 0));
    Drawing().GetFonts().push_back(FontDescription().Set("Arial", 204, 0));
    const BYTE cyrillic = 204;
    const BYTE greek = 161;
    // The font is chosen by character set: 204 matches the second entry, index 1. No entry has
    // 161, so the next call leaves -1 in the run.
    Block().SetPlainText("abc", &cyrillic, nullptr);
    EXPECT_EQ(Block().GetCharRun(0)->Font.GetInt(), 1);
    Block().SetPlainText("abcd", &greek, nullptr);
    EXPECT_EQ(Block().GetCharRun(0)->Font.GetInt(), -1);
    EXPECT_EQ(Block().GetCharRun(0)->End, 4);
}

} // namespace

namespace {

// SETF on a pin cell of the text keeps it proportional to the text's size.
TEST_F(TextBlockTest, PinWrittenByAFormulaStaysProportional)
{
    CTextBlock& b = Block();
    b.TextPinX.ClearFormula();
    b.TextPinX.SetValue(30);
    // The plain 30 becomes a share of the text's width, 30 / 200 = 0.15, so a width of 400 puts
    // the pin at 60. Likewise 10 / 100 = 0.1 of a height of 50 gives 5.
    m_Figure->RewriteRelativeFormula(&b.TextPinX, CellRelation::TextPinX);
    b.TextPinY.ClearFormula();
    b.TextPinY.SetValue(10);
    m_Figure->RewriteRelativeFormula(&b.TextPinY, CellRelation::TextPinY);
    ASSERT_TRUE(b.TextPinX.IsScaled());
    ASSERT_TRUE(b.TextPinY.IsScaled());
    b.TextWidth.ClearFormula();
    b.TextWidth.SetValue(400);
    b.TextHeight.ClearFormula();
    b.TextHeight.SetValue(50);
    b.RecalcTransform();
    EXPECT_DOUBLE_EQ(b.GetTextPinX(), 60);
    EXPECT_DOUBLE_EQ(b.GetTextPinY(), 5);
}

} // namespace
