// The cursor choice of the drawing view over empty paper with the select tool, on pages of N
// rectangles: the idle branch asks only the figures the view's hit index finds near the
// pointer, so the cost should not grow with the page.

#include "bench_scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace bench_scene;

/// The rectangles fill the left half of a page two views wide; the pointer rests on the empty
/// right half.
class CursorScene {
public:
    explicit CursorScene(int count) : m_Scene(count, 12345, 2) {}

    void Hover() { m_Scene.View().UpdateCursor(CDPoint(1.5 * kClientWidth * kUnitsPerPixel, 100)); }

private:
    PageScene m_Scene;
};

void BM_UpdateCursorOverEmptyPaper(benchmark::State& state)
{
    CursorScene scene(static_cast<int>(state.range(0)));
    scene.Hover(); // builds the view's hit index
    for (auto _ : state)
        scene.Hover();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_UpdateCursorOverEmptyPaper)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
