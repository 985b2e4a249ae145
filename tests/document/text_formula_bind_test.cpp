// Binding a page compiles only the text cells that can hold a formula: a text block and each
// of its runs remember, against the cells' formula count, that none of their cells held one.
// These tests open one file twice and bind it, once as it reads and once after the count has
// moved on (so every cell is compiled, the plain way), and compare every text cell; then they
// give cells formulas in the ways an edit can and compile the figures again.

#include "bound_boxes_fixture.h"
#include "core/format_groups.h"
#include "figure_snapshot.h"
#include "geometry/figure/geometry_figure.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named apart: a unity build may join this file with others that bind a drawing.
namespace text_cell_bind {
namespace {

using bound_boxes::BoundBoxesTest;
using bound_boxes::MoveFormulaCountOn;
using bound_boxes::OpenedDrawing;

/// The text cell that a box of the drawing gives a formula before it is saved.
struct StoredCase {
    const char* name;
    std::function<CCell*(CTextBlock&)> cell; // none: the box's text holds no formula
    const char* formula;
};

const std::vector<StoredCase>& StoredCases()
{
    static const std::vector<StoredCase> cases{
        {"no formula", nullptr, ""},
        {"turned by a formula", [](CTextBlock& block) -> CCell* { return &block.TextAngle; },
         "Height/100"},
        {"top margin", [](CTextBlock& block) -> CCell* { return &block.TopMargin; }, "Height/10"},
        {"right margin", [](CTextBlock& block) -> CCell* { return &block.RightMargin; },
         "Width/20"},
        {"character size", [](CTextBlock& block) -> CCell* { return &block.GetCharRun(0)->Size; },
         "Height/5"},
        {"space before",
         [](CTextBlock& block) -> CCell* { return &block.GetParaRun(0)->SpacingBefore; },
         "Height/8"},
    };
    return cases;
}

/// Every text cell of the box: value, formula, kind, state and whether it is compiled.
FigureSnapshot Text(OpenedDrawing& drawing, int id)
{
    FigureSnapshot snapshot;
    snapshot_detail::AddTextBlock(snapshot, *drawing.Box(id).GetTextBlock());
    return snapshot;
}

/// A box per stored case, each with a plain text.
class TextFormulaBindTest : public BoundBoxesTest {
protected:
    TextFormulaBindTest()
        : BoundBoxesTest(static_cast<int>(StoredCases().size()), [](CGeometryFigure& box, int k) {
              CTextBlock& block = *box.GetTextBlock();
              block.SetText("Box " + std::to_string(k));
              block.GetCharRun(0)->End = block.GetTextLength();
              block.GetParaRun(0)->End = block.GetTextLength();
              const StoredCase& stored = StoredCases()[static_cast<std::size_t>(k)];
              if (stored.cell)
                  stored.cell(block)->SetFormula(stored.formula);
          })
    {
    }
};

TEST_F(TextFormulaBindTest, ABoundFileHasEveryTextCellAsWhenAllAreCompiled)
{
    OpenedDrawing read;
    Open(read, false);
    OpenedDrawing plain;
    Open(plain, true);
    for (std::size_t i = 0; i < m_Ids.size(); ++i) {
        const StoredCase& stored = StoredCases()[i];
        SCOPED_TRACE(stored.name);
        if (stored.cell) {
            const CCell& cell = *stored.cell(*read.Box(m_Ids[i]).GetTextBlock());
            EXPECT_FALSE(cell.IsUncompiled());
        }
        EXPECT_EQ(Text(read, m_Ids[i]), Text(plain, m_Ids[i]));
        read.Resize(m_Ids[i]);
        plain.Resize(m_Ids[i]);
        EXPECT_EQ(Text(read, m_Ids[i]), Text(plain, m_Ids[i]));
    }
}

TEST_F(TextFormulaBindTest, CellsGivenFormulasAfterTheReadAreCompiledAgain)
{
    // Each edit gives one text cell of the plain box a formula that reads the box's height;
    // compiled again, the cell follows the height as the same edit does in the plain way.
    struct Edit {
        const char* name;
        std::function<CCell&(CTextBlock&, OpenedDrawing&)> apply;
    };
    const int plainBox = 0;
    const int runDonor = 4; // its character run holds a formula
    const std::vector<Edit> edits{
        {"own cell set",
         [](CTextBlock& block, OpenedDrawing&) -> CCell& {
             block.LeftMargin.SetFormula("Height/6");
             return block.LeftMargin;
         }},
        {"background set",
         [](CTextBlock& block, OpenedDrawing&) -> CCell& {
             block.TextBkgnd.SetFormula("Height/30");
             return block.TextBkgnd;
         }},
        {"run cell set",
         [](CTextBlock& block, OpenedDrawing&) -> CCell& {
             block.GetParaRun(0)->LeftInd.SetFormula("Height/7");
             return block.GetParaRun(0)->LeftInd;
         }},
        {"run copied from another block",
         [&](CTextBlock& block, OpenedDrawing& drawing) -> CCell& {
             const CharRun& donor = *drawing.Box(m_Ids[runDonor]).GetTextBlock()->GetCharRun(0);
             block.GetCharRuns().push_back(std::make_unique<CharRun>(donor));
             return block.GetCharRuns().back()->Size;
         }},
        {"run moved from another block",
         [&](CTextBlock& block, OpenedDrawing& drawing) -> CCell& {
             auto& donorRuns = drawing.Box(m_Ids[runDonor]).GetTextBlock()->GetCharRuns();
             block.GetCharRuns().push_back(std::move(donorRuns.front()));
             donorRuns.front() = std::make_unique<CharRun>();
             return block.GetCharRuns().back()->Size;
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        OpenedDrawing read;
        Open(read, false);
        OpenedDrawing plain;
        Open(plain, true);
        for (OpenedDrawing* drawing : {&read, &plain}) {
            CGeometryFigure& box = drawing->Box(m_Ids[plainBox]);
            CCell& cell = edit.apply(*box.GetTextBlock(), *drawing);
            if (drawing == &plain)
                MoveFormulaCountOn();
            box.CompileFormulas();
            EXPECT_FALSE(cell.IsUncompiled());
            drawing->Resize(m_Ids[plainBox]);
        }
        EXPECT_EQ(Text(read, m_Ids[plainBox]), Text(plain, m_Ids[plainBox]));
    }
}

} // namespace
} // namespace text_cell_bind
