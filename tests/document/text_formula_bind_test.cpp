// Binding a page compiles only the text cells that can hold a formula: a text block and each
// of its runs remember, against the cells' formula count, that none of their cells held one.
// These tests open one file twice and bind it, once as it reads and once after the count has
// moved on (so every cell is compiled, the plain way), and compare every text cell; then they
// give cells formulas in the ways an edit can and compile the figures again.

#include "core/format_groups.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure_snapshot.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kBoxWidth = 120;
constexpr double kBoxHeight = 60;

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

/// A box per stored case, each with a plain text, in a page of its own.
std::vector<int> BuildDrawing(CSchematDoc& document, CDrawContext& context)
{
    CDrawing& drawing = document.GetDrawing();
    drawing.SetDefaultColors();
    FontDescription font;
    drawing.GetFonts().push_back(font.Set("Arial", 0, 0));
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    CPage& added = drawing.AddPage(std::move(page));
    document.RenumberPages();
    context.SetDrawing(&drawing);
    context.SetPage(&added);
    context.RecalcScale();
    CGroupFigure& root = *added.GetRoot();
    root.SetContext(&context);
    std::vector<int> ids;
    int k = 0;
    for (const StoredCase& stored : StoredCases()) {
        auto created = std::make_unique<CGeometryFigure>(&root, CDPoint(200.0 * k, 100));
        CGeometryFigure& box = *created;
        root.AddChild(std::move(created));
        box.SetId(context.NextFreeId());
        box.SetContext(&context);
        box.Width.SetValue(kBoxWidth);
        box.Height.SetValue(kBoxHeight);
        box.SetTrackMode(-1);
        CTextBlock& block = *box.GetTextBlock();
        block.SetText("Box " + std::to_string(k));
        block.GetCharRun(0)->End = block.GetTextLength();
        block.GetParaRun(0)->End = block.GetTextLength();
        if (stored.cell)
            stored.cell(block)->SetFormula(stored.formula);
        ids.push_back(box.GetId());
        ++k;
    }
    return ids;
}

/// The drawing read from the file with its page bound to a context.
struct OpenedDrawing {
    CSchematDoc document;
    CDrawContext context;

    CPage& Page() { return *document.GetDrawing().GetPage(0); }

    CGeometryFigure& Box(int id)
    {
        for (const auto& child : Page().GetRoot()->GetChildren()) {
            if (child->GetId() == id)
                return dynamic_cast<CGeometryFigure&>(*child);
        }
        throw std::runtime_error("no box " + std::to_string(id));
    }

    /// Every text cell of the box: value, formula, kind, state and whether it is compiled.
    FigureSnapshot Text(int id)
    {
        FigureSnapshot snapshot;
        snapshot_detail::AddTextBlock(snapshot, *Box(id).GetTextBlock());
        return snapshot;
    }

    /// The box made wider and lower in one change batch: formulas that read its size follow.
    void Resize(int id)
    {
        CGeometryFigure& box = Box(id);
        context.BeginChange();
        box.Width.SetDouble(kBoxWidth * 1.5);
        box.Height.SetDouble(kBoxHeight * 2);
        context.CellChanged(&box.Width, &box);
        context.CellChanged(&box.Height, &box);
        context.EndChange();
    }
};

/// Moves the cells' formula count on, as any cell given a formula does: whatever a text block
/// or run remembered of its cells no longer holds, and they are all compiled.
void MoveFormulaCountOn()
{
    CDoubleCell loose;
    loose.SetFormula("1");
}

class TextFormulaBindTest : public ::testing::Test {
protected:
    TextFormulaBindTest()
    {
        RegisterCompoundStorageProvider();
        CSchematDoc built;
        CDrawContext context;
        m_Ids = BuildDrawing(built, context);
        EXPECT_TRUE(built.WriteDocumentFile(m_Folder.File("text.sgd").c_str()));
    }

    /// The file opened and bound; with `plain`, the count moved on between reading and binding.
    void Open(OpenedDrawing& drawing, bool plain)
    {
        ASSERT_TRUE(drawing.document.OnOpenDocument(m_Folder.File("text.sgd").c_str()));
        if (plain)
            MoveFormulaCountOn();
        drawing.context.SetDrawing(&drawing.document.GetDrawing());
        drawing.document.BindPageToContext(drawing.Page(), drawing.context);
    }

    CScratchFolder m_Folder;
    std::vector<int> m_Ids;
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
        EXPECT_EQ(read.Text(m_Ids[i]), plain.Text(m_Ids[i]));
        read.Resize(m_Ids[i]);
        plain.Resize(m_Ids[i]);
        EXPECT_EQ(read.Text(m_Ids[i]), plain.Text(m_Ids[i]));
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
        EXPECT_EQ(read.Text(m_Ids[plainBox]), plain.Text(m_Ids[plainBox]));
    }
}

} // namespace
