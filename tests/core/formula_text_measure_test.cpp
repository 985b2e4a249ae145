#include "core/formula_engine.h"
#include "figure/figure_fixtures.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

/// A box with a text block.
class CTextBox : public CBoxFigure {
public:
    CTextBox(CFigure* parent, CDPoint pagePoint) : CBoxFigure(parent, pagePoint) {}

    CTextBlock* GetTextBlock(int /*index*/) override { return &m_Block; }

    CTextBlock m_Block{this, TRUE};
};

class TextMeasureTest : public FigureTreeTest {
protected:
    TextMeasureTest()
    {
        g_pEvalContext = &m_Context;
        auto box = std::make_unique<CTextBox>(&Root(), CDPoint{});
        m_Box = box.get();
        Root().AddChild(std::move(box));
        m_Plain = &AddBox(Root());
    }
    ~TextMeasureTest() override { g_pEvalContext = nullptr; }

    /// The formula's number in the scope of the figure; none when it fails.
    std::optional<double> Eval(const std::string& formula, CFigure* scope = nullptr)
    {
        m_Cell.SetFormula(formula);
        if (!m_Cell.Compile(scope ? scope : m_Box))
            return std::nullopt;
        m_Cell.ForceRecalc();
        if (!m_Cell.IsValid())
            return std::nullopt;
        return m_Cell.GetValue();
    }

    double Width(const std::string& text)
    {
        return Eval("_TEXTWIDTH(\"" + text + "\")").value_or(-1);
    }

    double Height(const std::string& text, double width)
    {
        return Eval("_TEXTHEIGHT(\"" + text + "\";" + std::to_string(width) + ")").value_or(-1);
    }

    CTextBox* m_Box = nullptr;
    CBoxFigure* m_Plain = nullptr;
    CDoubleCell m_Cell;
};

TEST_F(TextMeasureTest, WidthsGrowWithTheTextAndTheMargins)
{
    const double abc = Width("abc");
    ASSERT_GT(abc, 0);
    EXPECT_GT(Width("abcabc"), abc * 1.8);
    EXPECT_LT(Width("abcabc"), abc * 2.2);
    // The widest line counts; trailing spaces do not, leading ones do.
    EXPECT_DOUBLE_EQ(Width("ab\nabcdef"), Width("abcdef"));
    EXPECT_DOUBLE_EQ(Width("abc   "), abc);
    EXPECT_GT(Width("   abc"), abc);

    m_Box->m_Block.LeftMargin.SetDouble(10);
    m_Box->m_Block.RightMargin.SetDouble(5);
    EXPECT_DOUBLE_EQ(Width("abc"), abc + 15);
    EXPECT_DOUBLE_EQ(Width(""), 15);

    // At drawing scale 2 the text and the paper margins both double.
    m_Context.SetDrawingScale(2);
    EXPECT_DOUBLE_EQ(Width("abc"), 2 * abc + 30);
}

TEST_F(TextMeasureTest, HeightsCountTheWrappedLines)
{
    const double line = Height("aaa", 10000);
    ASSERT_GT(line, 0);
    EXPECT_DOUBLE_EQ(Height("", 10000), line); // an empty text is one empty line
    EXPECT_DOUBLE_EQ(Height("aaa\naaa", 10000), 2 * line);
    const double word = Width("aaa");
    EXPECT_DOUBLE_EQ(Height("aaa aaa", 10000), line);
    EXPECT_DOUBLE_EQ(Height("aaa aaa", word + 1), 2 * line);
    EXPECT_DOUBLE_EQ(Height("aaa aaa aaa", word + 1), 3 * line);
    EXPECT_DOUBLE_EQ(Height("aaa-aaa", Width("aaa-") + 1), 2 * line); // breaks after a hyphen
    // A word longer than the line is split where the line ends.
    EXPECT_DOUBLE_EQ(Height("aaaaaaaaaa", word), 4 * line);
    // No room at all: one character per line.
    EXPECT_DOUBLE_EQ(Height("abcd", 0), 4 * line);

    m_Box->m_Block.TopMargin.SetDouble(3);
    m_Box->m_Block.BottomMargin.SetDouble(4);
    EXPECT_DOUBLE_EQ(Height("aaa", 10000), line + 7);
    // The width taken by the side margins narrows the lines.
    m_Box->m_Block.LeftMargin.SetDouble(word);
    EXPECT_DOUBLE_EQ(Height("aaa aaa", 2 * word + 1), 2 * line + 7);
}

TEST_F(TextMeasureTest, NumbersAndFiguresWithoutText)
{
    EXPECT_EQ(Eval("_TEXTWIDTH(12)", m_Plain), 12);
    EXPECT_EQ(Eval("_TEXTWIDTH(\"abc\")", m_Plain), std::nullopt);
    EXPECT_EQ(Eval("_TEXTHEIGHT(5;100)"), 0);
    EXPECT_EQ(Eval("_TEXTHEIGHT(\"a\";\"b\")"), 0);
    EXPECT_EQ(Eval("_TEXTHEIGHT(\"a\";100)", m_Plain), std::nullopt);
}

TEST_F(TextMeasureTest, ALongWordInANarrowBoxStaysQuick)
{
    const std::string word(20000, 'm');
    CTextBlock& block = m_Box->m_Block;
    const double line = block.MeasureTextHeight("m", 10000);
    EXPECT_DOUBLE_EQ(block.MeasureTextHeight(word, 0), 20000 * line);
}

} // namespace
