// The page and navigation commands over large pages: deleting the shown page of twenty when it
// holds N rectangles (its undo, which brings the page back, runs untimed), and Tab from the
// first rectangle across N rectangles on a hidden layer to the last one. Each should stay
// under 100 ms at a hundred thousand figures.

#include "bench_scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace bench_scene;

constexpr UINT kDeleteCurrentPage = 33213;
constexpr UINT kNextFigure = 33169;
constexpr int kPages = 20;

void RunCommand(CSchematView& view, UINT command)
{
    view.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
}

/// Delete the current page: the first of twenty pages, holding N rectangles.
void BM_DeleteFullPage(benchmark::State& state)
{
    PageScene scene(static_cast<int>(state.range(0)));
    CDrawing& drawing = scene.Document().GetDrawing();
    for (int i = 1; i < kPages; ++i) {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetId(drawing.GetPageCount());
        drawing.AddPage(std::move(page));
    }
    CSchematView& view = scene.View();
    for (auto _ : state) {
        view.GoToPage(0);
        RunCommand(view, kDeleteCurrentPage);
        state.PauseTiming();
        if (drawing.GetPageCount() != kPages - 1)
            state.SkipWithError("the page was not deleted");
        scene.Document().Undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteFullPage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Tab from the first rectangle to the last across N on a hidden layer between them.
void BM_TabAcrossHiddenLayer(benchmark::State& state)
{
    PageScene scene(static_cast<int>(state.range(0)) + 2);
    scene.Document().GetDrawing().GetLayer(1).bVisible = 0;
    const auto& figures = scene.Figures();
    for (std::size_t i = 1; i + 1 < figures.size(); ++i)
        figures[i]->SetLayer(1);
    CSchematView& view = scene.View();
    for (auto _ : state) {
        state.PauseTiming();
        view.DeselectByLayer(-1);
        view.SelectFigure(figures.front(), FALSE);
        state.ResumeTiming();
        RunCommand(view, kNextFigure);
    }
    if (view.GetSelectedFigures().size() != 1 || view.GetSelectedFigures()[0] != figures.back())
        state.SkipWithError("Tab did not reach the last rectangle");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TabAcrossHiddenLayer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunViewBenchmarks(argc, argv);
}
