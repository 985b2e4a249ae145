// Binding a figure just made keeps the formulas its constructor compiled: the figure comes out
// as one bound by compiling everything again (tokens, numeric forms, values, guards and the
// page's link registrations), and a figure not made in the context compiles as before.

#include "core/cell.h"
#include "core/formula_cells.h"
#include "core/formula_names.h"
#include "core/kept_formulas.h"
#include "document/page.h"
#include "export/text_data_view_fixture.h"
#include "figure/figure_handles.h"
#include "figure/link_registry.h"
#include "figures/connector_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The figure's cells that formulas may hold or read, in a fixed order.
std::vector<CCell*> CellsOf(CFigure& figure)
{
    std::vector<CCell*> cells;
    const auto add = [&cells](CCell* cell) {
        if (cell && std::find(cells.begin(), cells.end(), cell) == cells.end())
            cells.push_back(cell);
    };
    for (int i = 0; i < kFormulaCellNameCount; ++i)
        add(FindFigureCell(figure, i));
    for (CCell* cell : {static_cast<CCell*>(&figure.BeginX), static_cast<CCell*>(&figure.BeginY),
                        static_cast<CCell*>(&figure.EndX), static_cast<CCell*>(&figure.EndY),
                        static_cast<CCell*>(&figure.LocPinX), static_cast<CCell*>(&figure.LocPinY),
                        static_cast<CCell*>(&figure.OriginX), static_cast<CCell*>(&figure.OriginY)})
        add(cell);
    for (const auto& control : figure.GetControls()) {
        for (CCell* cell :
             {static_cast<CCell*>(&control->X), static_cast<CCell*>(&control->Y),
              static_cast<CCell*>(&control->XDyn), static_cast<CCell*>(&control->YDyn),
              static_cast<CCell*>(&control->XBehaviour), static_cast<CCell*>(&control->YBehaviour)})
            add(cell);
    }
    for (const auto& point : figure.GetConnectionPoints()) {
        add(&point->X);
        add(&point->Y);
    }
    for (int s = 0; s < figure.GetGeometrySectionCount(); ++s) {
        CGeometrySection* section = figure.GetGeometrySection(s);
        for (int r = 0; section && r < section->GetRowCount(); ++r) {
            for (int part = RowPart::X; part <= RowPart::D; ++part)
                add(section->GetRow(r)->GetCell(part));
        }
    }
    if (CTextBlock* block = figure.GetTextBlock(0)) {
        for (CCell* cell :
             {static_cast<CCell*>(&block->TextWidth), static_cast<CCell*>(&block->TextHeight),
              static_cast<CCell*>(&block->TextOriginX), static_cast<CCell*>(&block->TextOriginY),
              static_cast<CCell*>(&block->TextPinX), static_cast<CCell*>(&block->TextPinY),
              static_cast<CCell*>(&block->TextAngle), static_cast<CCell*>(&block->TopMargin),
              static_cast<CCell*>(&block->BottomMargin), static_cast<CCell*>(&block->LeftMargin),
              static_cast<CCell*>(&block->RightMargin),
              static_cast<CCell*>(&block->GetTheTextCell())})
            add(cell);
    }
    return cells;
}

/// A cell as a name that does not depend on where the figure lies in memory.
std::string CellName(const std::vector<CCell*>& cells, const CCell* cell)
{
    if (!cell)
        return "none";
    const auto at = std::find(cells.begin(), cells.end(), cell);
    return at == cells.end() ? "other" : "#" + std::to_string(at - cells.begin());
}

/// A number, or the figure or cell whose handle it is (the hidden operands of calls): handles
/// differ from one figure to the next.
std::string NumberName(const std::vector<CCell*>& cells, const CFigure& figure, double number)
{
    constexpr double kFirstHandle = 1 << 20;
    if (number >= kFirstHandle && number == static_cast<double>(static_cast<DWORD>(number))) {
        const auto handle = static_cast<DWORD>(number);
        if (const CFigure* named = LookupFigureHandle(handle))
            return named == &figure ? "handle of self" : "handle of another figure";
        if (const CCell* named = LookupCellHandle(handle))
            return "handle of " + CellName(cells, named);
    }
    return std::to_string(number);
}

void DescribeTokens(const std::vector<CCell*>& cells, const CFigure& figure,
                    const CTokenArray& tokens, std::string& out)
{
    out += "[";
    for (int i = 0; i < tokens.GetSize(); ++i) {
        const FormulaToken& token = tokens.GetAt(i);
        out += std::to_string(static_cast<int>(token.kind)) + ":" +
               std::to_string(static_cast<int>(token.arithOp)) + "/" +
               std::to_string(static_cast<int>(token.compareOp)) + "/" +
               std::to_string(token.functionIndex) + "/" +
               NumberName(cells, figure, token.value.number) + "/" + token.value.Text() + "/" +
               CellName(cells, token.cell) + "/" +
               (token.figure == &figure ? "self"
                : token.figure          ? "other"
                                        : "none");
        for (const CTokenArray& argument : token.arguments)
            DescribeTokens(cells, figure, argument, out);
        out += " ";
    }
    out += "] program " + std::to_string(tokens.GetProgram().size());
    for (const NumericOp& op : tokens.GetProgram())
        out += " " + std::to_string(op.code) + "/" + CellName(cells, op.cell);
    out += " quick " + std::to_string(tokens.GetQuickStep().form);
}

/// Everything binding decides about the figure's cells: kinds, texts, tokens, values, guards,
/// and which of the figure's cells read each one through the page's registry.
std::vector<std::string> Describe(CFigure& figure, CLinkRegistry& links)
{
    const std::vector<CCell*> cells = CellsOf(figure);
    std::vector<std::string> out;
    for (CCell* cell : cells) {
        std::string line = CellName(cells, cell) + " formula " + cell->GetFormula() + " value " +
                           cell->GetValueText() + " guarded " + std::to_string(cell->IsGuarded()) +
                           " scaled " + std::to_string(cell->IsScaled()) + " plain " +
                           std::to_string(cell->IsPlainValue()) + " tokens ";
        if (const CTokenArray* tokens = cell->IsScaled() ? nullptr : cell->GetTokens())
            DescribeTokens(cells, figure, *tokens, line);
        line += " readers";
        std::vector<std::string> readers;
        if (const ReferenceEntry* entry = links.FindEntry(cell)) {
            for (const auto& item : entry->GetDependants().GetItems())
                readers.push_back(CellName(cells, item.key) +
                                  (item.extra.figure == &figure ? "" : "(other figure)"));
        }
        std::sort(readers.begin(), readers.end());
        for (const std::string& reader : readers)
            line += " " + reader;
        out.push_back(line);
    }
    return out;
}

/// The compiled formulas of the figure's cells (none for cells without).
std::vector<const CTokenArray*> CompiledOf(CFigure& figure)
{
    std::vector<const CTokenArray*> out;
    for (CCell* cell : CellsOf(figure))
        out.push_back(cell->IsScaled() ? nullptr : cell->GetTokens());
    return out;
}

/// Binds a figure made for the shown group as the text-data builder binds its default figures,
/// keeping what its constructor compiled or compiling everything again. `compiled` gets the
/// compiled formulas from before the binding.
CFigure& Bind(TextDataWindow& window, std::unique_ptr<CFigure> made, bool keep,
              std::vector<const CTokenArray*>* compiled = nullptr)
{
    CFigure* figure = made.get();
    if (compiled)
        *compiled = CompiledOf(*figure);
    CDrawContext& context = window.Context();
    std::unique_ptr<CKeptFigureFormulas> kept;
    if (keep)
        kept = std::make_unique<CKeptFigureFormulas>(*figure, context);
    window.Root().AddChild(std::move(made));
    figure->SetParent(&window.Root());
    figure->SetContext(&context);
    figure->AssignNewId();
    figure->SetParentTransform(window.Root().GetChildTransform());
    std::vector<CFigure*> only{figure};
    figure->AttachToContext(&context, &only);
    return *figure;
}

CLinkRegistry& LinksOf(TextDataWindow& window)
{
    return window.Context().GetPage()->GetLinkRegistry();
}

} // namespace

TEST(KeptFigureFormulasTest, FiguresJustMadeBindAsIfCompiledAgain)
{
    // The builder's default figures (a routed connector, text figures with and without a text
    // and margins) and an outline's item.
    CTextBlock margins;
    for (CDoubleCell* margin :
         {&margins.TopMargin, &margins.BottomMargin, &margins.LeftMargin, &margins.RightMargin})
        margin->SetDouble(10.0);
    const std::vector<
        std::pair<const char*, std::function<std::unique_ptr<CFigure>(TextDataWindow&)>>>
        cases{
            {"connector",
             [](TextDataWindow& window) -> std::unique_ptr<CFigure> {
                 return CConnectorFigure::CreateOrthogonal(&window.Root(), CDPoint(300, 400));
             }},
            {"text figure",
             [&margins](TextDataWindow& window) {
                 return window.view.CreateTextFigureAt(CDPoint(500, 600), "Pump 1", {}, 0,
                                                       &margins);
             }},
            {"outline item",
             [&margins](TextDataWindow& window) {
                 std::unique_ptr<CFigure> figure =
                     window.view.CreateTextFigureAt(CDPoint(), "Item 1", {}, 0, &margins);
                 figure->SetLineStyle(1);
                 figure->SetFillPattern(1);
                 figure->SetInfoText("note");
                 return figure;
             }},
            {"empty text figure",
             [](TextDataWindow& window) {
                 return window.view.CreateTextFigureAt(CDPoint(500, 600), "", {}, 0, nullptr);
             }},
        };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TextDataWindow plainWindow;
        TextDataWindow keptWindow;
        CFigure& plain = Bind(plainWindow, make(plainWindow), false);
        std::vector<const CTokenArray*> before;
        CFigure& kept = Bind(keptWindow, make(keptWindow), true, &before);
        // The scope did keep them: each formula compiled before is the very same afterwards.
        const std::vector<const CTokenArray*> after = CompiledOf(kept);
        ASSERT_EQ(before.size(), after.size());
        int compiled = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i]) {
                EXPECT_EQ(before[i], after[i]) << "cell " << i;
                ++compiled;
            }
        }
        EXPECT_GT(compiled, 0);
        const std::vector<std::string> plainCells = Describe(plain, LinksOf(plainWindow));
        EXPECT_EQ(plainCells, Describe(kept, LinksOf(keptWindow)));
        EXPECT_EQ(LinksOf(plainWindow).GetReferenceCount(),
                  LinksOf(keptWindow).GetReferenceCount());
        // The case binds compiled formulas at all.
        EXPECT_TRUE(std::any_of(plainCells.begin(), plainCells.end(), [](const std::string& line) {
            return line.find("program") != std::string::npos;
        }));

        // Both recalculate alike: the frame follows its ends or its size.
        for (CFigure* figure : {&plain, &kept}) {
            TextDataWindow& window = figure == &plain ? plainWindow : keptWindow;
            window.Context().BeginChange();
            if (figure->Is2D())
                figure->Width.SetDouble(figure->Width.GetValue() * 2);
            else
                figure->EndX.SetDouble(figure->EndX.GetValue() + 250);
            window.Context().CellChanged(figure->Is2D() ? static_cast<CCell*>(&figure->Width)
                                                        : static_cast<CCell*>(&figure->EndX),
                                         figure);
            window.Context().EndChange();
        }
        EXPECT_EQ(Describe(plain, LinksOf(plainWindow)), Describe(kept, LinksOf(keptWindow)));
    }
}

TEST(KeptFigureFormulasTest, AFigureOfAnotherContextCompilesAgain)
{
    // A figure made under another page's group still names that page's cells and registry:
    // the scope leaves it to compile as before.
    TextDataWindow other;
    TextDataWindow plainWindow;
    TextDataWindow keptWindow;
    CFigure& plain = Bind(
        plainWindow, CConnectorFigure::CreateOrthogonal(&other.Root(), CDPoint(300, 400)), false);
    CFigure& kept = Bind(
        keptWindow, CConnectorFigure::CreateOrthogonal(&other.Root(), CDPoint(300, 400)), true);
    EXPECT_EQ(Describe(plain, LinksOf(plainWindow)), Describe(kept, LinksOf(keptWindow)));
    EXPECT_GT(LinksOf(keptWindow).GetReferenceCount(), 0U);
}

TEST(KeptFigureFormulasTest, ScopesNestAndCloseAndKeepOnlyTheirFigure)
{
    TextDataWindow window;
    auto first = CConnectorFigure::CreateOrthogonal(&window.Root(), CDPoint());
    auto second = CConnectorFigure::CreateOrthogonal(&window.Root(), CDPoint());
    EXPECT_FALSE(CKeptFigureFormulas::Keeps(first.get()));
    {
        const CKeptFigureFormulas outer(*first, window.Context());
        EXPECT_TRUE(CKeptFigureFormulas::Keeps(first.get()));
        {
            const CKeptFigureFormulas inner(*second, window.Context());
            EXPECT_TRUE(CKeptFigureFormulas::Keeps(second.get()));
            EXPECT_FALSE(CKeptFigureFormulas::Keeps(first.get()));
        }
        EXPECT_TRUE(CKeptFigureFormulas::Keeps(first.get()));
        EXPECT_FALSE(CKeptFigureFormulas::Keeps(nullptr));
    }
    EXPECT_FALSE(CKeptFigureFormulas::Keeps(first.get()));
}
