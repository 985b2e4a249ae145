// Align Left, Distribute Horizontal Spacing, Make Same Size and Centre Page of every rectangle
// of a page of N, each followed by its undo. Distribute orders its figures with an exchange
// sort, quadratic in N; the others should take about the same time per figure from a thousand
// figures to ten thousand.

#include "bench_scene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace bench_scene;

constexpr UINT kAlignLeft = 32863;
constexpr UINT kDistributeSpacing = 32870;
constexpr UINT kMakeSameSize = 33001;
constexpr UINT kCentrePage = 32822;

/// The command on every figure of a page of N and its undo; one untimed round first, so that
/// the timed ones reuse the allocator's pages.
void RunWithUndo(benchmark::State& state, UINT command)
{
    PageScene scene(static_cast<int>(state.range(0)));
    CSchematView& view = scene.View();
    const auto select = [&] {
        view.DeselectByLayer(-1);
        for (CFigure* figure : scene.Figures())
            view.SelectFigure(figure, FALSE);
    };
    select();
    view.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
    scene.Document().Undo();
    for (auto _ : state) {
        state.PauseTiming();
        select();
        state.ResumeTiming();
        view.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        scene.Document().Undo();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AlignLeftAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kAlignLeft);
}

void BM_DistributeSpacingAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kDistributeSpacing);
}

void BM_MakeSameSizeAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kMakeSameSize);
}

void BM_CentrePageAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kCentrePage);
}

} // namespace

BENCHMARK(BM_AlignLeftAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistributeSpacingAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeSameSizeAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentrePageAndUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunViewBenchmarks(argc, argv);
}
