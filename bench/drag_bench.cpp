// Moving 1,000 selected figures with the mouse on a page of N rectangles: starting the move (the
// press and the first move out of the dead zone), one tracked move of the outlines, and the
// release that moves the figures and records the step; and Esc during a move of all N figures,
// which puts them back and abandons the step. Each is timed alone; the rest of the drag and the
// undo that puts the figures back are not.

#include "bench_scene.h"

#include "interaction/mouse_states.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace bench_scene;

constexpr std::size_t kSelected = 1000;

/// A page of N rectangles in a 1600 x 1000 drawing view, the topmost `selected` selected; the
/// press falls on the topmost.
class DragScene {
public:
    explicit DragScene(int count, std::size_t selected = kSelected) : m_Scene(count, 4747)
    {
        m_Scene.View().ComputeGridSteps();
        m_Scene.SelectTopmost(selected);
        m_Press = m_Scene.CentreOf(*m_Scene.Figures().back());
        // A view on screen has painted and been pointed at before any drag: one drag and its
        // undo build the view's repaint, hit and snap indexes, so the loops time the drags after.
        Press();
        MoveBy(6, 4);
        m_bMoves = m_Scene.View().GetContext()->GetDragAction() == DragMove;
        MoveBy(40, 30);
        ReleaseBy(40, 30);
        Undo();
    }

    /// Whether the press and the first move start a move of the selection (and not, say, the
    /// drag of a handle).
    bool Moves() const { return m_bMoves; }

    void Press() { m_Scene.View().OnLButtonDown(MK_LBUTTON, m_Press); }
    /// A move by (dx, dy) pixels from the press point with the button held.
    void MoveBy(int dx, int dy)
    {
        m_Scene.View().OnMouseMove(MK_LBUTTON, CPoint(m_Press.x + dx, m_Press.y + dy));
    }
    void ReleaseBy(int dx, int dy)
    {
        m_Scene.View().OnLButtonUp(0, CPoint(m_Press.x + dx, m_Press.y + dy));
    }
    void Undo() { m_Scene.Document().Undo(); }
    void Escape() { m_Scene.View().OnEscape(); }

private:
    PageScene m_Scene;
    CPoint m_Press;
    bool m_bMoves = false;
};

/// Ends a benchmark whose drag is not a move with an error, so it reports no wrong number.
bool StartsMove(const DragScene& scene, benchmark::State& state)
{
    if (scene.Moves())
        return true;
    state.SkipWithError("the press does not start a move of the selection");
    return false;
}

/// The press and the first move: the drag list, its outline and the first feedback.
void BM_DragStart(benchmark::State& state)
{
    DragScene scene(static_cast<int>(state.range(0)));
    if (!StartsMove(scene, state))
        return;
    for (auto _ : state) {
        scene.Press();
        scene.MoveBy(6, 4);
        state.PauseTiming();
        // A drag that ends where it started is a click, and a click on a selected figure
        // switches the tool: the move is finished and undone instead.
        scene.MoveBy(40, 30);
        scene.ReleaseBy(40, 30);
        scene.Undo();
        state.ResumeTiming();
    }
}

/// One tracked move of a drag in progress, the pointer going round four places.
void BM_DragTrackedMove(benchmark::State& state)
{
    DragScene scene(static_cast<int>(state.range(0)));
    if (!StartsMove(scene, state))
        return;
    scene.Press();
    scene.MoveBy(6, 4);
    static constexpr int kPlaces[4][2] = {{30, 20}, {60, 20}, {60, 50}, {30, 50}};
    std::size_t place = 0;
    for (auto _ : state) {
        const auto& to = kPlaces[place++ % 4];
        scene.MoveBy(to[0], to[1]);
    }
    scene.MoveBy(40, 30);
    scene.ReleaseBy(40, 30);
    scene.Undo();
}

/// The release of a move by (40, 30) pixels: the figures moved and the step recorded.
void BM_DragRelease(benchmark::State& state)
{
    DragScene scene(static_cast<int>(state.range(0)));
    if (!StartsMove(scene, state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Press();
        scene.MoveBy(6, 4);
        scene.MoveBy(40, 30);
        state.ResumeTiming();
        scene.ReleaseBy(40, 30);
        state.PauseTiming();
        scene.Undo();
        state.ResumeTiming();
    }
}

/// Esc during a move of every figure of the page: the figures back where they were, the step
/// abandoned, the engine idle.
void BM_DragEscape(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DragScene scene(count, static_cast<std::size_t>(count));
    if (!StartsMove(scene, state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Press();
        scene.MoveBy(6, 4);
        scene.MoveBy(40, 30);
        state.ResumeTiming();
        scene.Escape();
        state.PauseTiming();
        // The button goes up over an idle engine, as it does after the key.
        scene.ReleaseBy(40, 30);
        state.ResumeTiming();
    }
}

} // namespace

// Each start is followed by an untimed release and undo that take far longer than the start:
// a fixed count keeps the run short.
BENCHMARK(BM_DragStart)->Arg(10000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragTrackedMove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragRelease)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragEscape)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
