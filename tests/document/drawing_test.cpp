/*
 * Checks the settings, palette, fonts, scale and paper of a drawing, and how pages and contexts
 * act on them. The setters for scale and paper are followed by UpdateScale, which turns the stored
 * texts, preset and paper into the factor and page size that the tests then read. Colours and
 * fonts are looked up on the drawing directly and, in one test, through a draw context. The last
 * two fixtures go further and compile formulas in figures, so that a changed scale or cell has to
 * reach the values that depend on it.
 */
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure_fixtures.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

FontDescription Font(const char* name, BYTE charset, BYTE missing = 0)
{
    FontDescription font;
    font.Set(name, charset, missing);
    return font;
}

TEST(DrawingTest, NewDrawingHasNineOpenLayersAndScaleOneToOne)
{
    const CDrawing drawing;
    for (int i = 0; i < CDrawing::kLayerCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(drawing.GetLayerVisible(i));
        EXPECT_FALSE(drawing.GetLayerLocked(i));
    }
    // The cast gives access to the non-const interface; since the drawing itself is declared
    // const, nothing may be written through it.
    CDrawing& writable = const_cast<CDrawing&>(drawing);
    EXPECT_EQ(writable.GetLayer(0).name, "Layer 1");
    EXPECT_EQ(writable.GetLayer(8).name, "Layer 9");
    EXPECT_EQ(drawing.GetScaleNumerator(), "1");
    EXPECT_EQ(drawing.GetScaleDenominator(), "1");
    EXPECT_EQ(drawing.GetScalePreset(), 11);
    EXPECT_EQ(drawing.GetScaleMode(), 1);
    EXPECT_DOUBLE_EQ(drawing.GetScaleFactor(), 1.0);
    // An upright A4 sheet, 210 by 297 mm, held in tenths of a millimetre.
    EXPECT_DOUBLE_EQ(drawing.GetPageWidth(), 2100.0);
    EXPECT_DOUBLE_EQ(drawing.GetPageHeight(), 2970.0);
    EXPECT_TRUE(drawing.GetFonts().empty());
}

TEST(DrawingTest, DefaultFormatsHoldTheirStartingValues)
{
    const CDrawing drawing;
    const CharRun& character = drawing.GetDefaultChar();
    EXPECT_EQ(character.Font.GetInt(), 0);
    EXPECT_EQ(character.Size.GetInt(), 10);
    EXPECT_EQ(character.Style.GetByte(), 0);
    EXPECT_EQ(character.Color.GetByte(), 0);
    const ParaRun& paragraph = drawing.GetDefaultPara();
    EXPECT_EQ(paragraph.HAlign.GetByte(), 1);
    EXPECT_DOUBLE_EQ(paragraph.LeftInd.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(paragraph.FirstInd.GetValue(), 0.0);
    const TextBlockFormat& block = drawing.GetDefaultTextBlock();
    EXPECT_EQ(block.VerticalAlign.GetByte(), 1);
    EXPECT_DOUBLE_EQ(block.TopMargin.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(block.RightMargin.GetValue(), 0.0);
    EXPECT_EQ(block.TextBkgnd.GetByte(), 0);
    // Colours are palette indices: 15 is white in the default table, and 0, the character colour
    // above, is black.
    EXPECT_EQ(drawing.GetDefaultFill().FillForegnd.GetByte(), 15);
    EXPECT_EQ(drawing.GetDefaultLine().ArrowSize, 2);
}

TEST(DrawingTest, DefaultColourTableHoldsItsBlocks)
{
    struct Case {
        int index;
        COLORREF color;
    };
    const Case cases[] = {
        {0, RGB(0x00, 0x00, 0x00)},   {1, RGB(0xFF, 0x00, 0x00)},   {5, RGB(0x00, 0x7F, 0xFF)},
        {15, RGB(0xFF, 0xFF, 0xFF)},  {16, RGB(0xFF, 0xFF, 0xA0)},  {23, RGB(0xFF, 0x00, 0xA0)},
        {24, RGB(0xFF, 0x00, 0xFF)},  {31, RGB(0xFF, 0xFF, 0xFF)},  {127, RGB(0x00, 0xFF, 0xFF)},
        {128, RGB(0x00, 0xFF, 0x00)}, {136, RGB(0x00, 0x00, 0x50)}, {239, RGB(0xFF, 0xFF, 0x50)},
        {240, RGB(0x00, 0x00, 0x00)}, {250, RGB(0xA0, 0xA0, 0xA0)}, {255, RGB(0xEF, 0xEF, 0xEF)},
    };
    const CDrawing drawing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(drawing.GetColor(c.index), c.color);
    }
    // An index outside 0 to 255 answers 0, which is also the value of black, so the result alone
    // does not reveal a bad index.
    EXPECT_EQ(drawing.GetColor(256), 0u);
    EXPECT_EQ(drawing.GetColor(-1), 0u);
}

TEST(DrawingTest, FindColorAgreesWithAPlainSearchOverManyColours)
{
    // The first entry of the smallest squared distance, found entry by entry, for the default
    // palette and for one of few, repeated colours (ties everywhere).
    const auto plain = [](const CDrawing& drawing, COLORREF color) {
        int best = 0;
        int bestDistance = -1;
        for (int i = 0; i < CDrawing::kColorCount; ++i) {
            const COLORREF entry = drawing.GetColor(i);
            const int red = GetRValue(entry) - GetRValue(color);
            const int green = GetGValue(entry) - GetGValue(color);
            const int blue = GetBValue(entry) - GetBValue(color);
            const int distance = red * red + green * green + blue * blue;
            // The strict comparison keeps the earlier entry on equal distances; -1 only marks that
            // nothing has been measured yet, since a squared distance is never negative.
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    };
    CDrawing defaults;
    CDrawing repeated;
    // The red pattern repeats after 5 entries and the green after 3, so 15 different colours fill
    // the 256 places and each occurs about 17 times.
    for (int i = 0; i < CDrawing::kColorCount; ++i)
        repeated.SetColor(static_cast<BYTE>(i), RGB(static_cast<BYTE>((i % 5) * 60),
                                                    static_cast<BYTE>((i % 3) * 120), 0xFF));
    std::uint32_t seed = 11;
    for (int n = 0; n < 3000; ++n) {
        seed = seed * 1664525u + 1013904223u;
        // The first 256 probes are the default entries themselves, where the distance is 0; the
        // rest take 24 bits from the generator, leaving out its lowest 8.
        const COLORREF color = n < 256 ? defaults.GetColor(n) : (seed >> 8) & 0xFFFFFF;
        SCOPED_TRACE(color);
        EXPECT_EQ(defaults.FindColor(color), plain(defaults, color));
        EXPECT_EQ(repeated.FindColor(color), plain(repeated, color));
    }
}

TEST(DrawingTest, FindColorTakesTheNearestAndTheLowerOnTies)
{
    CDrawing drawing;
    struct Case {
        COLORREF color;
        int index;
    };
    const Case cases[] = {
        {RGB(0xFF, 0x00, 0x00), 1},
        {RGB(0xFF, 0xFF, 0xFF), 15}, // white again at 31
        {RGB(0xFE, 0x01, 0x00), 1},
        {RGB(0xA1, 0xA0, 0xA0), 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(drawing.FindColor(c.color), c.index);
    }

    // Two entries at the same distance: the lower wins.
    for (int i = 0; i < CDrawing::kColorCount; ++i)
        drawing.SetColor(static_cast<BYTE>(i), RGB(0, 0, 0));
    // From (10, 10, 0) both new entries are 100 away and the black ones 200. Setting 7 before 3
    // shows that the index decides, not the order of the calls.
    drawing.SetColor(7, RGB(10, 0, 0));
    drawing.SetColor(3, RGB(0, 10, 0));
    EXPECT_EQ(drawing.FindColor(RGB(10, 10, 0)), 3);
}

TEST(DrawingTest, FontLookupsFallBackToArial)
{
    CDrawing drawing;
    drawing.GetFonts().push_back(Font("Times New Roman", 0));
    drawing.GetFonts().push_back(Font("Symbol", 2));
    // The third argument marks the font as missing: its record keeps the name, while
    // GetFontFaceName answers Arial for it.
    drawing.GetFonts().push_back(Font("Gone Font", 0, 1));
    drawing.GetFonts().push_back(Font("Symbol", 0));

    EXPECT_EQ(drawing.GetFontFaceName(0), "Times New Roman");
    EXPECT_EQ(drawing.GetFontFaceName(2), "Arial");
    EXPECT_EQ(drawing.GetFontRecord(2).GetName(), "Gone Font");
    EXPECT_EQ(drawing.GetFontRecord(2).missing, 1);
    for (const int outside : {-1, 4, 1000}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(drawing.GetFontFaceName(outside), "Arial");
        EXPECT_EQ(drawing.GetFontRecord(outside).GetName(), "Arial");
        EXPECT_EQ(drawing.GetFontRecord(outside).charset, 0);
    }

    // Name and character set must both match, so the two Symbol entries are told apart. Arial is
    // the fallback but no entry, hence -1 for it below.
    EXPECT_EQ(drawing.FindFont("Symbol", 2), 1);
    EXPECT_EQ(drawing.FindFont("Symbol", 0), 3);
    EXPECT_EQ(drawing.FindFont("symbol", 2), -1); // case counts
    EXPECT_EQ(drawing.FindFont("Arial", 0), -1);
    EXPECT_EQ(drawing.FindFont("Gone Font", 0), 2);
}

TEST(DrawingTest, ContextAnswersColoursAndFontsOfItsDrawing)
{
    CDrawing drawing;
    drawing.GetFonts().push_back(Font("Courier New", 0));
    CDrawContext context;
    EXPECT_EQ(context.GetColor(16), RGB(0xFF, 0xFF, 0xA0)); // no drawing: the default table
    // Without a drawing the context can still answer colours from the default table, but it finds
    // no index for one, not even for red at index 1.
    EXPECT_EQ(context.FindColorIndex(RGB(0xFF, 0, 0)), -1);
    EXPECT_EQ(context.GetFontDescription(0).GetName(), "Arial");

    context.SetDrawing(&drawing);
    // Changed after the drawing was attached, so the context must ask the drawing each time
    // instead of keeping a copy from SetDrawing.
    drawing.SetColor(16, RGB(1, 2, 3));
    EXPECT_EQ(context.GetColor(16), RGB(1, 2, 3));
    EXPECT_EQ(context.GetFontDescription(0).GetName(), "Courier New");
    EXPECT_EQ(context.FindColorIndex(RGB(0xFF, 0xFF, 0xFF)), 15); // also at 31
    EXPECT_EQ(context.FindColorIndex(RGB(0xFF, 0xFF, 0xFE)), -1); // exact matches only
    EXPECT_EQ(context.FindColorIndex(RGB(1, 2, 3)), 16);
}

} // namespace

namespace {

struct ScaleCase {
    const char* numerator;
    const char* denominator;
    double factor;
};

TEST(DrawingScaleTest, ScaleTextsGiveTheirClampedQuotient)
{
    // Results are held between 1e-12 and 1e18: a zero or negative quotient lands on the lower
    // bound, 1 divided by 0 on the upper. A comma is read as a decimal point, and 1mm counts as 10
    // units.
    const ScaleCase cases[] = {
        {"1", "100", 0.01}, {"2,5", "1", 2.5}, {"1", "0", 1e18},    {"0", "1", 1e-12},
        {"-1", "1", 1e-12}, {"1mm", "1", 10},  {"1e30", "1", 1e18}, {"50", "1", 50},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.numerator) + ":" + c.denominator);
        CDrawing drawing;
        // Mode 2 takes the typed texts. In mode 1, the default, UpdateScale would overwrite them
        // with those of the preset.
        drawing.SetScaleMode(2);
        drawing.SetScaleNumerator(c.numerator);
        drawing.SetScaleDenominator(c.denominator);
        drawing.UpdateScale();
        EXPECT_DOUBLE_EQ(drawing.GetScaleFactor(), c.factor);
    }
}

TEST(DrawingScaleTest, TextsThatGiveNoNumberKeepThePreviousFactor)
{
    const ScaleCase cases[] = {{"0", "0", 4}, {"abc", "1", 4}, {"1", "1 furlong", 4}, {"", "", 4}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.numerator) + ":" + c.denominator);
        CDrawing drawing;
        // Starting from 4 rather than the default 1 makes a reset to the default visible as a
        // failure.
        drawing.SetScaleFactor(4);
        drawing.SetScaleMode(2);
        drawing.SetScaleNumerator(c.numerator);
        drawing.SetScaleDenominator(c.denominator);
        drawing.UpdateScale();
        EXPECT_DOUBLE_EQ(drawing.GetScaleFactor(), c.factor);
    }
}

TEST(DrawingScaleTest, PresetModeCopiesThePresetTexts)
{
    CDrawing drawing;
    // No mode is set, so the default one applies and this 7 must give way to the 1 of preset 3,
    // which stands for 1:100.
    drawing.SetScaleNumerator("7");
    drawing.SetScalePreset(3);
    drawing.UpdateScale();
    EXPECT_EQ(drawing.GetScaleNumerator(), "1");
    EXPECT_EQ(drawing.GetScaleDenominator(), "100");
    EXPECT_DOUBLE_EQ(drawing.GetScaleFactor(), 0.01);

    drawing.SetScalePreset(9);
    drawing.UpdateScale();
    EXPECT_DOUBLE_EQ(drawing.GetScaleFactor(), 0.4);
    EXPECT_EQ(DrawingScaleTable[0].denominator, "1000");
    EXPECT_EQ(DrawingScaleTable[16].numerator, "50");
}

TEST(DrawingScaleTest, PaperGivesThePageSize)
{
    struct PaperCase {
        int family;
        int size;
        int orientation;
        double width;
        double height;
    };
    // The first two cases are one paper turned and upright. In the fourth, 8.5 by 11 inches is
    // 215.9 by 279.4 mm, hence 2159 by 2794.
    const PaperCase cases[] = {
        {2, 1, 2, 2970, 2100}, {2, 1, 1, 2100, 2970},  {2, 5, 1, 8410, 11890},
        {1, 0, 1, 2159, 2794}, {1, 3, 2, 4318, 2794},  {3, 0, 1, 1234, 5678}, // custom
        {2, 6, 1, 1234, 5678}, {1, -1, 1, 1234, 5678}, // no such paper: unchanged
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << "/" << c.size << "/" << c.orientation);
        CDrawing drawing;
        drawing.SetPageWidth(1234);
        drawing.SetPageHeight(5678);
        drawing.SetPaperFamily(c.family);
        drawing.SetPaperSize(c.size);
        drawing.SetOrientation(c.orientation);
        drawing.UpdateScale();
        EXPECT_DOUBLE_EQ(drawing.GetPageWidth(), c.width);
        EXPECT_DOUBLE_EQ(drawing.GetPageHeight(), c.height);
    }
}

TEST(DrawingScaleTest, NewDrawingTakesItsSettings)
{
    NewDrawingSettings settings;
    // Orientation 2 swaps the default 2100 by 2970; the constructor applies it at once, without a
    // call of UpdateScale from here.
    settings.orientation = 2;
    settings.screenTolerance = 7.5;
    settings.printFitMode = 1;
    settings.printSheets = 3;
    const CDrawing drawing(settings);
    EXPECT_DOUBLE_EQ(drawing.GetPageWidth(), 2970);
    EXPECT_DOUBLE_EQ(drawing.GetPageHeight(), 2100);
    EXPECT_EQ(drawing.GetOrientation(), 2);
    EXPECT_DOUBLE_EQ(drawing.GetScreenTolerance(), 7.5);
    EXPECT_EQ(drawing.GetPrintFitMode(), 1);
    EXPECT_EQ(drawing.GetPrintSheets(), 3);
}

TEST(DrawingScaleTest, UnitFamilyFoldsTheImperialForms)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1},  {4, 4},
                                         {5, 4}, {6, 6}, {7, 7}, {13, 13}};
    CDrawing drawing;
    for (const auto& [units, family] : cases) {
        SCOPED_TRACE(units);
        drawing.SetUnits(units);
        EXPECT_EQ(drawing.GetUnitFamily(), family);
    }
}

/// Two pages, each shown through its own context, with a figure whose Width reads the
/// drawing scale.
class DrawingScaleRecalcTest : public ::testing::Test {
protected:
    // Each page gets its root before its context, and the boxes come only once both pages are
    // attached and numbered, so compiling a formula finds drawing, page and context in place.
    DrawingScaleRecalcTest()
    {
        for (std::size_t i = 0; i < m_Contexts.size(); ++i) {
            auto page = std::make_unique<CPage>();
            page->SetRoot(std::make_unique<CGroupFigure>());
            CPage& added = Drawing().AddPage(std::move(page));
            m_Contexts[i].SetDrawing(&Drawing());
            m_Contexts[i].SetPage(&added);
            m_Contexts[i].RecalcScale();
            added.GetRoot()->SetContext(&m_Contexts[i]);
        }
        m_Document.RenumberPages();
        for (std::size_t i = 0; i < m_Contexts.size(); ++i) {
            CGroupFigure& root = *Drawing().GetPage(static_cast<int>(i))->GetRoot();
            auto box = std::make_unique<CBoxFigure>(&root, CDPoint{});
            m_Boxes[i] = box.get();
            root.AddChild(std::move(box));
            m_Boxes[i]->Width.SetFormula("scale*10");
            // Setting the text does not link the formula; it must be compiled and then calculated.
            // At factor 1, the value is 10. The check is EXPECT because a constructor cannot use
            // ASSERT.
            EXPECT_TRUE(m_Boxes[i]->Width.Compile(m_Boxes[i]));
            m_Boxes[i]->Width.ForceRecalc();
        }
    }

    CDrawing& Drawing() { return m_Document.GetDrawing(); }

    CSchematDoc m_Document;
    std::array<CDrawContext, 2> m_Contexts;
    std::array<CBoxFigure*, 2> m_Boxes{};
};

TEST_F(DrawingScaleRecalcTest, ScaleChangeRecalculatesEveryPage)
{
    ASSERT_DOUBLE_EQ(m_Boxes[0]->Width.GetValue(), 10);
    Drawing().SetScaleMode(2);
    Drawing().SetScaleNumerator("100");
    Drawing().SetScaleDenominator("1");
    // 100:1 gives the factor 100, so scale*10 becomes 1000 on both pages, with no recalculation
    // asked for by the test.
    Drawing().UpdateScale();
    EXPECT_DOUBLE_EQ(Drawing().GetScaleFactor(), 100);
    for (CBoxFigure* box : m_Boxes)
        EXPECT_DOUBLE_EQ(box->Width.GetValue(), 1000);

    Drawing().SetScaleNumerator("0");
    Drawing().SetScaleDenominator("0");
    Drawing().UpdateScale();
    for (CBoxFigure* box : m_Boxes)
        EXPECT_DOUBLE_EQ(box->Width.GetValue(), 1000); // no NaN reaches the formulas
}

/// A page shown through a context, for its change batches and link registry.
class PageLinksTest : public FigureTreeTest {};

// FindLinkRegistry only looks and may answer null, while GetLinkRegistry makes the registry when
// there is none; the checks use the first so that they do not create what they look for.
TEST_F(PageLinksTest, TheRegistryIsMadeAtTheFirstLinkAndBatchesBeforeItChangeNothing)
{
    CBoxFigure& box = AddBox(Root());
    // No formula, no glue: the page holds no registry, whatever batches run or figures go.
    EXPECT_EQ(m_Page->FindLinkRegistry(), nullptr);
    m_Context.BeginChange();
    const RecalcResult empty = m_Context.EndChange();
    CBoxFigure& gone = AddBox(Root());
    gone.Width.SetFormula("Height*3"); // text only: never compiled
    (void)Root().TakeChild(Root().GetChildCount() - 1);
    EXPECT_EQ(m_Page->FindLinkRegistry(), nullptr);
    // The answer of an empty batch is that of a page whose registry holds nothing.
    CPage other;
    other.SetRoot(std::make_unique<CGroupFigure>());
    (void)other.GetLinkRegistry();
    other.BeginUpdate();
    const RecalcResult made = other.EndUpdate();
    EXPECT_EQ(empty.outcome, made.outcome);
    EXPECT_EQ(empty.passes, made.passes);
    EXPECT_EQ(empty.failure, made.failure);

    // The first link comes inside a batch opened before the registry was made: the batch
    // still recalculates what reads the changed cell.
    m_Context.BeginChange();
    box.Width.SetFormula("Height*2");
    // Compiling reads Height and so records the first link; this is what brings the registry into
    // being, in the middle of the batch.
    ASSERT_TRUE(box.Width.Compile(&box));
    ASSERT_NE(m_Page->FindLinkRegistry(), nullptr);
    // The change has to be reported with CellChanged while the batch is open; EndChange then
    // recalculates, and 7 * 2 gives 14.
    box.Height.SetDouble(7);
    m_Context.CellChanged(&box.Height, &box);
    const RecalcResult linked = m_Context.EndChange();
    EXPECT_EQ(linked.outcome, RecalcOutcome::Settled);
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 14);

    // A later batch on the same registry.
    m_Context.BeginChange();
    box.Height.SetDouble(1.5);
    m_Context.CellChanged(&box.Height, &box);
    m_Context.EndChange();
    // The link made earlier is still in place without compiling again: 1.5 * 2 is 3.
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 3);
}

} // namespace
