// The formulas that close an outline on its first point, "Geometry<n>.X1" and "Geometry<n>.Y1",
// compile without the parser into what the parser gives; other spellings are left to it.

#include "core/cell.h"
#include "core/formula_engine.h"
#include "figure/link_registry.h"
#include "geometry_figure_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Compiling and evaluating go through the global g_pEvalContext, so the fixture points it at its
// own context for the length of one test. The destructor clears it, so that no later test finds a
// pointer to a context that is gone.
class ClosingFormulaTest : public GeometryFigureTest {
protected:
    ClosingFormulaTest() { g_pEvalContext = &m_Context; }
    ~ClosingFormulaTest() override { g_pEvalContext = nullptr; }

    // Looks up the registry entry of the cell being read and searches its dependants for the
    // reader's address. A cell without an entry has no readers, which counts as false rather than
    // as an error.
    bool Reads(const CCell& read, const CCell& reader)
    {
        const ReferenceEntry* entry = Root().GetLinkRegistry()->FindEntry(&read);
        if (!entry)
            return false;
        const auto items = entry->GetDependants().GetItems();
        return std::any_of(items.begin(), items.end(),
                           [&reader](const auto& item) { return item.key == &reader; });
    }
};

// Compares token kinds and cells, program codes and cells, and the quick step's form. The size
// assertions come first because the loops index both sides by the size of the first; a failed one
// leaves only this helper, and the caller goes on.
void ExpectSameCompiled(const CTokenArray& fast, const CTokenArray& parsed)
{
    ASSERT_EQ(fast.GetSize(), parsed.GetSize());
    for (int i = 0; i < fast.GetSize(); ++i) {
        EXPECT_EQ(fast.GetAt(i).kind, parsed.GetAt(i).kind);
        EXPECT_EQ(fast.GetAt(i).cell, parsed.GetAt(i).cell);
    }
    ASSERT_EQ(fast.GetProgram().size(), parsed.GetProgram().size());
    for (std::size_t i = 0; i < fast.GetProgram().size(); ++i) {
        EXPECT_EQ(fast.GetProgram()[i].code, parsed.GetProgram()[i].code);
        EXPECT_EQ(fast.GetProgram()[i].cell, parsed.GetProgram()[i].cell);
    }
    EXPECT_EQ(fast.GetQuickStep().form, parsed.GetQuickStep().form);
}

TEST_F(ClosingFormulaTest, BuildsWhatTheParserGivesAndLeavesOtherTextsToIt)
{
    CGeometryFigure& figure = AddGeometryFigure({.width = 200, .height = 100});
    // Formulas count sections from one and GetGeometrySection from zero: this polyline is
    // Geometry1, at index 0, and the polygon below is Geometry2. Geometry3 therefore names
    // nothing.
    Polyline(figure, {{0, 0}, {60, 0}});
    CGeometrySection& polygon = Polygon(figure, {{10, 10}, {60, 10}, {30, 40}});
    const CGeometryRow& first = *polygon.GetRow(0);

    struct Case {
        const char* text;
        bool fast;                     // built without the parser
        const CCell* reads = nullptr;  // the cell the compiled formula reads
        const char* earlier = nullptr; // a formula the cell held before, whose reads go
    };
    // A row with fast false and a reads cell, such as "Geometry2.X2", must still compile through
    // the parser. A row with neither only has to end the same way on both paths.
    const Case cases[] = {
        {"Geometry2.X1", true, &first.X},
        {"Geometry2.Y1", true, &first.Y, "Width*0.5"},
        {"Geometry1.X1", true, &figure.GetGeometrySection(0)->GetRow(0)->X, "Height+Width"},
        {"Geometry3.X1", false}, // no such section: the parser refuses it too
        {"Geometry0.Y1", false},
        {"Geometry02.X1", false},
        {"geometry2.x1", false},
        {"Geometry2.X1 ", false},
        {"=Geometry2.X1", false, &first.X},
        {"Geometry2.X2", false, &polygon.GetRow(1)->X},
        {"Geometry2.A1", false},
        {"Geometry2.X1+1", false},
        {"Geometry.X1", false},
        {"Geometry99999999999.X1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDoubleCell fast;
        CDoubleCell parsed;
        // Both earlier formulas read Width, and the assertion proves the link exists. Without it,
        // the later check that the link has gone would pass for a cell that never had one.
        if (c.earlier) {
            for (CDoubleCell* cell : {&fast, &parsed}) {
                cell->SetFormula(c.earlier);
                ASSERT_TRUE(cell->Compile(&figure));
                ASSERT_TRUE(Reads(figure.Width, *cell));
            }
        }
        const auto built = g_FormulaEngine.CompileSectionStart(c.text, nullptr, &figure);
        EXPECT_EQ(built != nullptr, c.fast);

        // Through the cell, as the figure compiles it, against the parser alone.
        fast.SetFormula(c.text);
        const BOOL compiled = fast.Compile(&figure);
        parsed.SetFormula(c.text);
        const auto tokens = g_FormulaEngine.Compile(c.text, &parsed, &figure);
        ASSERT_EQ(compiled, tokens != nullptr);
        EXPECT_EQ(Reads(figure.Width, fast), Reads(figure.Width, parsed));
        EXPECT_EQ(Reads(figure.Height, fast), Reads(figure.Height, parsed));
        if (tokens) {
            ASSERT_NE(fast.GetTokens(), nullptr);
            ExpectSameCompiled(*fast.GetTokens(), *tokens);
            EXPECT_EQ(fast.IsGuarded(), c.text[0] == '=');
        }
        if (built)
            ExpectSameCompiled(*built, *tokens);
        if (c.reads) {
            ASSERT_TRUE(compiled);
            EXPECT_FALSE(Reads(figure.Width, fast)); // the earlier formula's reads went
            EXPECT_TRUE(Reads(*c.reads, fast));
            EXPECT_TRUE(Reads(*c.reads, parsed));
            // The flag is global and may hold the result of an earlier evaluation, so it is set
            // just before the one being checked.
            g_bEvalOk = TRUE;
            EXPECT_EQ(g_FormulaEngine.EvaluateNumber(*fast.GetTokens()), c.reads->GetValue());
            EXPECT_TRUE(g_bEvalOk);
        }
        EXPECT_EQ(fast.GetFormula(), c.text);
        // The registry finds cells by address and these two die with the loop body. The next pass
        // may place its cells at the same addresses, where leftover links would be taken for
        // theirs.
        Root().GetLinkRegistry()->RemoveCell(&fast);
        Root().GetLinkRegistry()->RemoveCell(&parsed);
    }
}

} // namespace
