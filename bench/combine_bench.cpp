// Combine, Join and Scattering of N selected one-section figures, each followed by its undo;
// their undo and redo; and the printable-area check before printing over a page of N figures.
// The time per figure should stay about the same from a thousand figures to ten thousand (a
// hundred thousand for the check).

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

/// The command and its undo; the selection is made again outside the timing. Two untimed
/// rounds first: at ten thousand figures a run has one or two iterations, and the first would
/// mostly time the kernel handing the allocator fresh pages, which later rounds reuse. One
/// round is not enough: the undone result stays in the redo history until the next command
/// has built its own, so the second round still needs pages of its own.
void RunWithUndo(benchmark::State& state, UINT command)
{
    CombineScene scene(static_cast<int>(state.range(0)));
    for (int round = 0; round < 2; ++round) {
        scene.View().OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        scene.Document().Undo();
        scene.SelectAll();
    }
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

/// Undo and redo of the command, made once outside the timing.
void RunUndoRedo(benchmark::State& state, UINT command)
{
    CombineScene scene(static_cast<int>(state.range(0)));
    scene.View().OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
    scene.Document().Undo();
    scene.Document().Redo();
    for (auto _ : state) {
        scene.Document().Undo();
        scene.Document().Redo();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CombineUndoRedo(benchmark::State& state)
{
    RunUndoRedo(state, CSchematView::kCombineCommand);
}

void BM_JoinUndoRedo(benchmark::State& state)
{
    RunUndoRedo(state, CSchematView::kJoinCommand);
}

void BM_ScatteringUndoRedo(benchmark::State& state)
{
    RunUndoRedo(state, CSchematView::kScatteringCommand);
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
BENCHMARK(BM_CombineUndoRedo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinUndoRedo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatteringUndoRedo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintableAreaCheck)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
