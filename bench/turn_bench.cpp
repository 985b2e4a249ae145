// A turn of the whole selection as the keyboard and the Rotate commands make it: N selected
// rectangles turned about one point, their records made, the step closed and undone. The
// records of one turn share one list of the turned figures, so the cost grows linearly.

#include "bench_scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace bench_scene;

/// N rectangles, all of them turned.
class TurnScene {
public:
    explicit TurnScene(int count) : m_Scene(count), m_Figures(m_Scene.FigureList()) {}

    /// The turn with its records, in one step.
    void Turn()
    {
        m_Scene.Document().BeginEdit();
        const CDPoint pivot(kClientWidth * kUnitsPerPixel / 2, kClientHeight * kUnitsPerPixel / 2);
        m_Scene.View().RotateSelectionBy(0.1, pivot, &m_Figures);
        m_Scene.View().RecordRotation(0.1, pivot, &m_Figures);
        m_Scene.Document().EndEdit();
    }
    void Undo() { m_Scene.Document().Undo(); }

private:
    PageScene m_Scene;
    std::vector<CFigure*> m_Figures;
};

void BM_SelectionTurnWithRecords(benchmark::State& state)
{
    TurnScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.Turn();
        state.PauseTiming();
        scene.Undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SelectionTurnUndo(benchmark::State& state)
{
    TurnScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.Turn();
        state.ResumeTiming();
        scene.Undo();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_SelectionTurnWithRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionTurnUndo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
