// The snap search of the drawing view on a page of N rectangles, each with a connection point:
// one search of a point near a random figure, with the default targets (grid, guides and
// connection points) and with every target on. The search asks only the figures near the
// point: its cost should not grow with the page.

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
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

/// A document whose one page holds N rectangles at pseudo-random places and four guides, shown
/// in a 1600 x 1000 drawing view whose grid steps are computed.
class SnapScene {
public:
    explicit SnapScene(int count)
    {
        m_Document.OnNewDocument();
        CDrawing& drawing = m_Document.GetDrawing();
        drawing.SetPageWidth(kClientWidth * kUnitsPerPixel);
        drawing.SetPageHeight(kClientHeight * kUnitsPerPixel);
        drawing.SetShowConnectionPoints(TRUE);
        const int bar = CFrameWnd::kScrollBarSize;
        m_Frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
        m_View.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &m_Frame, 1, &m_Document);
        m_View.OnInitialUpdate();
        m_View.ComputeGridSteps();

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
            CGeometryFigure& figure = AddRectangle(root, {x, y});
            figure.AddConnectionPoint(CDPoint(x + kFigureWidth / 3, y + kFigureHeight / 2));
            m_Figures.push_back(&figure);
        }
        for (int i = 0; i < 4; ++i) {
            const bool horizontal = i % 2 == 0;
            const double at = 500 + 700 * i;
            auto guide = std::make_unique<CGuideFigure>(
                &root, horizontal ? CDPoint(0, at) : CDPoint(at, 0), horizontal);
            guide->SetContext(m_View.GetContext());
            root.AddChild(std::move(guide));
        }
        for (int i = 0; i < 4096; ++i) {
            const CFigure& figure = *m_Figures[static_cast<std::size_t>(next(count))];
            m_Points.push_back(CDPoint(figure.OriginX.GetValue() + next(60) - 10,
                                       figure.OriginY.GetValue() + next(50) - 10));
        }
    }

    void EveryTarget()
    {
        m_View.m_bSnapToRuler = TRUE;
        m_View.m_bSnapToGeometry = TRUE;
        m_View.m_bSnapToHandles = TRUE;
        m_View.m_bSnapToVertices = TRUE;
    }

    BYTE Search(std::size_t index)
    {
        CDPoint point = m_Points[index % m_Points.size()];
        return m_View.FindGlueTarget(point);
    }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
    std::vector<CGeometryFigure*> m_Figures;
    std::vector<CDPoint> m_Points;
};

void BM_SnapDefaults(benchmark::State& state)
{
    SnapScene scene(static_cast<int>(state.range(0)));
    scene.Search(0); // the first search files the page's figures
    std::size_t index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Search(index++));
}

void BM_SnapEveryTarget(benchmark::State& state)
{
    SnapScene scene(static_cast<int>(state.range(0)));
    scene.EveryTarget();
    scene.Search(0);
    std::size_t index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Search(index++));
}

} // namespace

BENCHMARK(BM_SnapDefaults)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapEveryTarget)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
