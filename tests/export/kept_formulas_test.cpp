// Binding a figure just made keeps the formulas its constructor compiled: the figure comes out
// as one bound by compiling everything again (tokens, numeric forms, values, guards and the
// page's link registrations), and a figure not made in the context compiles as before.

#include "core/cell.h"
#include "core/formula_cells.h"
#include "core/formula_names.h"
#include "core/kept_formulas.h"
#include "document/page.h"
#include "export/figure_description.h"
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

using namespace figure_description;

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
                figure->EndX().SetDouble(figure->EndX().GetValue() + 250);
            window.Context().CellChanged(figure->Is2D() ? static_cast<CCell*>(&figure->Width)
                                                        : static_cast<CCell*>(&figure->EndX()),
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
