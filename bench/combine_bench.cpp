// Combine, Join and Scattering of N selected one-section figures, each followed by its undo,
// and the printable-area check before printing over a page of N figures. The time per figure
// should stay about the same from a thousand figures to ten thousand (a hundred thousand for
// the check).

#include "bench_scene.h"
#include "document/print_setup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace bench_scene;

/// A page of N rectangles, every one selected, in a drawing view.
class CombineScene {
public:
    explicit CombineScene(int count, bool select = true) : m_Scene(count)
    {
        if (select)
            SelectAll();
    }

    void SelectAll()
    {
        m_Scene.View().DeselectByLayer(-1);
        for (CFigure* figure : m_Scene.Figures())
            m_Scene.View().SelectFigure(figure, FALSE);
    }

    CSchematDoc& Document() { return m_Scene.Document(); }
    CSchematView& View() { return m_Scene.View(); }

private:
    PageScene m_Scene;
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
    return bench_scene::RunViewBenchmarks(argc, argv);
}
