#include "core/cell.h"
#include "core/formula_engine.h"
#include "figure/figure_fixtures.h"
#include "figure/link_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

/// A group (id 1) on a page holding box A; box C lies on the page itself.
class ParentProductTest : public FigureTreeTest {
protected:
    ParentProductTest()
    {
        m_Group = &AddGroup(Root());
        m_A = &AddBox(*m_Group);
        m_C = &AddBox(Root());
        Place(*m_Group, {400, 200, 1000, 500, 0, false, false, 200, 100});
        Place(*m_A, {100, 50, 50, 60, 0, false, false, 50, 25});
        g_pEvalContext = &m_Context;
    }
    ~ParentProductTest() override { g_pEvalContext = nullptr; }

    /// How many cells read the cell, as the link registry lists them.
    std::size_t Readers(const CCell& read)
    {
        const ReferenceEntry* entry = Root().GetLinkRegistry()->FindEntry(&read);
        return entry ? entry->GetDependants().GetCount() : 0;
    }

    CGroupFigure* m_Group = nullptr;
    CBoxFigure* m_A = nullptr;
    CBoxFigure* m_C = nullptr;
};

void ExpectSameTokens(const CTokenArray& fast, const CTokenArray& parsed)
{
    ASSERT_EQ(fast.GetSize(), parsed.GetSize());
    for (int i = 0; i < fast.GetSize(); ++i) {
        SCOPED_TRACE(i);
        const FormulaToken& a = fast.GetAt(i);
        const FormulaToken& b = parsed.GetAt(i);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.cell, b.cell);
        EXPECT_EQ(a.arithOp, b.arithOp);
        EXPECT_EQ(a.value.number, b.value.number);
        EXPECT_EQ(a.value.isNumber, b.value.isNumber);
    }
    EXPECT_EQ(fast.GetProgram().size(), parsed.GetProgram().size());
}

// The formulas written for a group's members compile without the parser into what the parser
// gives: the same tokens, value and registered reads. Every other text is left to the parser.
TEST_F(ParentProductTest, BuildsWhatTheParserGivesAndLeavesOtherTextsToIt)
{
    struct Case {
        const char* text;
        bool fast; // built without the parser
        bool onPage = false;
    };
    const Case cases[] = {
        {"Parent.Width*0.125000", true},
        {"Parent.Height*0.333333", true},
        {"Parent.Width*1", true},
        {"Parent.Height*12.", true},
        {"Parent.Width*0.000000", true},
        {"Parent.Width*123456789.123456", true},
        {"Parent.Width*-0.500000", false},
        {"Parent.Width*0.5+1", false},
        {"Parent.Width*0.5.5", false},
        {"Parent.Width*.5", false},
        {"Parent.Width*1e3", false},
        {"Parent.Width*0.5mm", false},
        {"Parent.Width*", false},
        {"parent.width*0.5", false},
        {"Parent.Widthx*0.5", false},
        {"Parent.Width * 0.5", false},
        {"=Parent.Width*0.5", false},
        {"Parent.Width*0.5", false, true}, // on the page: the parser refuses it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFigure& owner = c.onPage ? static_cast<CFigure&>(*m_C) : *m_A;
        CDoubleCell fastCell;
        CDoubleCell parsedCell;
        const auto fast = g_FormulaEngine.CompileParentProduct(c.text, &fastCell, &owner);
        ASSERT_EQ(fast != nullptr, c.fast);
        if (!c.fast)
            continue;
        const std::size_t readersAfterFast = Readers(m_Group->Width) + Readers(m_Group->Height);
        const auto parsed = g_FormulaEngine.Compile(c.text, &parsedCell, &owner);
        ASSERT_NE(parsed, nullptr);
        ExpectSameTokens(*fast, *parsed);
        // Each compile registered its cell as the one reader it adds.
        EXPECT_EQ(Readers(m_Group->Width) + Readers(m_Group->Height), readersAfterFast + 1);
        g_bEvalOk = TRUE;
        const double fastValue = g_FormulaEngine.EvaluateNumber(*fast);
        const double parsedValue = g_FormulaEngine.EvaluateNumber(*parsed);
        EXPECT_TRUE(g_bEvalOk);
        EXPECT_EQ(fastValue, parsedValue);
        Root().GetLinkRegistry()->RemoveCell(&fastCell);
        Root().GetLinkRegistry()->RemoveCell(&parsedCell);
    }
}

// A cell compiled through CCell::Compile takes the same way for these formulas: the cell reads
// the group's Width and follows it.
TEST_F(ParentProductTest, CellCompileFollowsTheGroupsSize)
{
    CDoubleCell cell;
    cell.SetFormula("Parent.Width*0.250000");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(Readers(m_Group->Width), 1u);
    g_bEvalOk = TRUE;
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*cell.GetTokens()), m_Group->Width.GetValue() * 0.25);
    Root().GetLinkRegistry()->RemoveCell(&cell);
}

// Compiled again with the same text, the cell keeps its tokens and registers its read again, as
// a compile does; another text gets tokens of its own.
TEST_F(ParentProductTest, CompilingTheSameFormulaAgainKeepsItsTokens)
{
    CDoubleCell cell;
    cell.SetFormula("Parent.Height*0.500000");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    const CTokenArray* first = cell.GetTokens();
    Root().GetLinkRegistry()->RemoveCell(&cell);
    EXPECT_EQ(Readers(m_Group->Height), 0u);
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(cell.GetTokens(), first);
    EXPECT_EQ(Readers(m_Group->Height), 1u);
    const auto parsed = g_FormulaEngine.Compile("Parent.Height*0.500000", nullptr, m_A);
    ASSERT_NE(parsed, nullptr);
    ExpectSameTokens(*cell.GetTokens(), *parsed);

    cell.SetFormula("Parent.Height*0.250000");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    g_bEvalOk = TRUE;
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*cell.GetTokens()), m_Group->Height.GetValue() * 0.25);
    // A formula of another shape in the cell is compiled afresh.
    cell.SetFormula("Parent.Height*0.250000+1");
    cell.SetKind(CellKind::ParentRelative);
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*cell.GetTokens()),
              m_Group->Height.GetValue() * 0.25 + 1);
    Root().GetLinkRegistry()->RemoveCell(&cell);
}

} // namespace
