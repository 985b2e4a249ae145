// Combine, Join and Scattering of N selected one-section figures, each followed by its undo,
// and the printable-area check before printing over a page of N figures. The time per figure
// should stay about the same from a thousand figures to ten thousand (a hundred thousand for
// the check).

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/view.h"
#include "resources/bitmap_resources.h"
#include "resources/string_table.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace bench_scene;

/// A page of N rectangles, every one selected, in a drawing view.
class CombineScene {
public:
    explicit CombineScene(int count, bool select = true)
    {
        m_Document.OnNewDocument();
        CDrawing& drawing = m_Document.GetDrawing();
        drawing.SetPageWidth(kClientWidth * kUnitsPerPixel);
        drawing.SetPageHeight(kClientHeight * kUnitsPerPixel);
        const int bar = CFrameWnd::kScrollBarSize;
        m_Frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
        m_View.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &m_Frame, 1, &m_Document);
        m_View.OnInitialUpdate();

        CGroupFigure& root = *drawing.GetPage(0)->GetRoot();
        root.SetContext(m_View.GetContext());
        std::uint32_t seed = 12345;
        auto next = [&seed](double range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0 * range;
        };
        for (int i = 0; i < count; ++i) {
            const double x = next(kClientWidth * kUnitsPerPixel - kFigureWidth);
            const double y = next(kClientHeight * kUnitsPerPixel - kFigureHeight);
            m_Figures.push_back(&AddRectangle(root, {x, y}));
        }
        root.UpdateBounds();
        if (select)
            SelectAll();
    }

    void SelectAll()
    {
        m_View.DeselectByLayer(-1);
        for (CFigure* figure : m_Figures)
            m_View.SelectFigure(figure, FALSE);
    }

    CSchematDoc& Document() { return m_Document; }
    CSchematView& View() { return m_View; }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
    std::vector<CFigure*> m_Figures;
};

/// The command and its undo; the selection is made again outside the timing.
void RunWithUndo(benchmark::State& state, UINT command)
{
    CombineScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.View().OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        scene.Document().Undo();
        state.PauseTiming();
        scene.SelectAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CombineAndUndo(benchmark::State& state)
{
    RunWithUndo(state, CSchematView::kCombineCommand);
}

void BM_JoinAndUndo(benchmark::State& state)
{
    RunWithUndo(state, CSchematView::kJoinCommand);
}

void BM_ScatteringAndUndo(benchmark::State& state)
{
    RunWithUndo(state, CSchematView::kScatteringCommand);
}

/// Every figure lies inside the printable area: the whole page is looked at.
void BM_PrintableAreaCheck(benchmark::State& state)
{
    PrinterRecord& printer = GetAppPrinterRecord();
    printer = PrinterRecord{};
    printer.sheetWidth = 2100;
    printer.sheetHeight = 2970;
    printer.orientation = 1;
    printer.printScale = 100;
    CombineScene scene(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.View().CheckPrintableArea());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    printer = PrinterRecord{};
}

} // namespace

BENCHMARK(BM_CombineAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatteringAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintableAreaCheck)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
