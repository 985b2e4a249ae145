// The text layout on the screen's device context with the real fonts: a text of words in three
// character runs (different sizes and styles) wrapped at 200 mm, from 10^3 to 10^5 characters,
// so that the time per character shows whether the layout stays linear.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "text/text_block.h"
#include "text/text_measurer.h"
#include "view/draw_context.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

class CTextOwner : public CFigure {
public:
    CTextOwner(CFigure* parent, CDPoint pagePoint) : CFigure(parent, pagePoint) {}
    std::unique_ptr<CFigure> Clone() override { return nullptr; }
    CTextBlock* GetTextBlock(int /*index*/) override { return &m_Block; }

    CTextBlock m_Block{this, TRUE};
};

/// A page holding one figure whose block has the text in three runs, 200 mm wide.
class CTextPage {
public:
    explicit CTextPage(int length)
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        m_Page->GetRoot()->SetContext(&m_Context);
        auto owner = std::make_unique<CTextOwner>(m_Page->GetRoot(), CDPoint(1000, 1000));
        m_Owner = owner.get();
        m_Page->GetRoot()->AddChild(std::move(owner));

        // Words of 1 to 11 letters, now and then a hyphen, a tab or a newline.
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 16;
        };
        while (static_cast<int>(m_Text.size()) < length) {
            const int letters = 1 + static_cast<int>(next() % 11);
            for (int i = 0; i < letters; ++i)
                m_Text += static_cast<char>('a' + next() % 26);
            const unsigned kind = next() % 40;
            m_Text += kind == 0 ? '\n' : kind == 1 ? '\t' : kind == 2 ? '-' : ' ';
        }
        m_Text.resize(static_cast<std::size_t>(length));

        CTextBlock& block = Block();
        block.SetText(m_Text);
        block.DeleteCharRuns();
        const int sizes[] = {10, 14, 8};
        const int styles[] = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            auto run = std::make_unique<CharRun>();
            run->End = length * (i + 1) / 3;
            run->Size.SetValue(sizes[i]);
            run->Style.SetValue(styles[i]);
            block.GetCharRuns().push_back(std::move(run));
        }
        block.GetParaRuns().front()->End = length;
        block.TextWidth.ClearFormula();
        block.TextWidth.SetValue(2000); // 200 mm
    }

    CTextBlock& Block() { return m_Owner->m_Block; }

private:
    CSchematDoc m_Document;
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
    CTextOwner* m_Owner = nullptr;
    std::string m_Text;
};

void LayoutOnTheScreen(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    CTextPage page(length);
    CDCTextMeasurer screen;
    for (auto _ : state) {
        page.Block().RecalcLayout(screen);
        benchmark::DoNotOptimize(page.Block().GetLines().data());
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(LayoutOnTheScreen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
