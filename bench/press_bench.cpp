// A press on one of 25 selected figures and the first move out of the dead zone, on a page of N
// rectangles: the press classification and the start of the move should not grow with the page.
// The release that ends each drag (back at the press point) is not timed.

#include "bench_scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace bench_scene;

/// A page of N rectangles in a 1600 x 1000 drawing view, the 25 topmost selected; the press
/// falls on the topmost.
class PressScene {
public:
    explicit PressScene(int count) : m_Scene(count, 4646)
    {
        m_Scene.View().ComputeGridSteps();
        m_Scene.SelectTopmost(25);
        m_Press = m_Scene.CentreOf(*m_Scene.Figures().back());
    }

    void Press() { m_Scene.View().OnLButtonDown(MK_LBUTTON, m_Press); }
    void Move() { m_Scene.View().OnMouseMove(MK_LBUTTON, CPoint(m_Press.x + 6, m_Press.y + 4)); }
    void Release() { m_Scene.View().OnLButtonUp(0, m_Press); }

private:
    PageScene m_Scene;
    CPoint m_Press;
};

void BM_PressAndMove(benchmark::State& state)
{
    PressScene scene(static_cast<int>(state.range(0)));
    // The first press builds the view's hit index; the loop times the presses after it.
    scene.Press();
    scene.Move();
    scene.Release();
    for (auto _ : state) {
        scene.Press();
        scene.Move();
        state.PauseTiming();
        scene.Release();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PressAndMove)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
