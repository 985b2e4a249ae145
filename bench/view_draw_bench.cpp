// The drawing view's display: a full repaint of a 1600 x 1000 view whose page holds N filled
// rectangles, and the repaint of a change of one figure (CommitChange: the change rectangle
// repainted through the off-screen picture in every view of the page). The one-figure change
// should cost the same on every page size: the figures outside the change rectangle are only
// looked at, never drawn. The page keeps the view's size, so the figures that meet a change
// rectangle, and must be drawn again, grow with N: "drawn" counts them and "per_drawn" is the
// time of a change per figure drawn.

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/framework/view.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace bench_scene;

/// A document whose one page (exactly the view's size at 100 %) holds N rectangles at
/// pseudo-random places, shown in a 1600 x 1000 drawing view.
class ViewScene {
public:
    explicit ViewScene(int count)
        : m_Scene(count), m_View(m_Scene.View()), m_Figures(m_Scene.Figures())
    {
        m_View.m_dGridStepX = 40;
        m_View.m_dGridStepY = 40;
    }

    void FullRepaint()
    {
        m_View.Invalidate(FALSE);
        m_View.UpdateWindow();
    }

    /// The change of one figure: its area becomes the change rectangle and is committed.
    void OneFigureChange(std::size_t index)
    {
        CFigure& figure = *m_Figures[index % m_Figures.size()];
        m_View.GetContext()->SetChangeRect(figure.GetDisplayRectValue());
        m_View.CommitChange();
    }

    /// How many figures a change of the figure repaints: those whose display rectangles meet
    /// its own grown by the repaint margin of the view.
    std::size_t FiguresMeetingChange(std::size_t index) const
    {
        constexpr double kMargin = 9 * kUnitsPerPixel; // 9 pixels at 100 %
        CDRect area = m_Figures[index % m_Figures.size()]->GetDisplayRectValue();
        area.NormalizeRect();
        area = CDRect(area.left - kMargin, area.top - kMargin, area.right + kMargin,
                      area.bottom + kMargin);
        std::size_t count = 0;
        for (const CGeometryFigure* figure : m_Figures) {
            CDRect shown = figure->GetDisplayRectValue();
            shown.NormalizeRect();
            CDRect overlap;
            count += overlap.IntersectRect(shown, area) ? 1 : 0;
        }
        return count;
    }

private:
    PageScene m_Scene;
    CSchematView& m_View;
    const std::vector<CGeometryFigure*>& m_Figures;
};

void BM_FullRepaint(benchmark::State& state)
{
    ViewScene scene(static_cast<int>(state.range(0)));
    scene.FullRepaint(); // the view's member index is built once, at the first repaint
    for (auto _ : state)
        scene.FullRepaint();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OneFigureChange(benchmark::State& state)
{
    ViewScene scene(static_cast<int>(state.range(0)));
    scene.FullRepaint();
    std::size_t index = 0;
    for (auto _ : state)
        scene.OneFigureChange(index++ * 7919);

    // The figures drawn per change, averaged over the first changes the loop made.
    constexpr std::size_t kSampled = 100;
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < kSampled; ++i)
        drawn += scene.FiguresMeetingChange(i * 7919);
    const double perChange = static_cast<double>(drawn) / kSampled;
    state.counters["drawn"] = perChange;
    state.counters["per_drawn"] = benchmark::Counter(
        perChange, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FullRepaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFigureChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
