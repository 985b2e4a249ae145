// A turn of the whole selection as the keyboard and the Rotate commands make it: N selected
// rectangles turned about one point, their records made, the step closed and undone. The
// records of one turn share one list of the turned figures, so the cost grows linearly.

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/view.h"
#include "resources/bitmap_resources.h"
#include "resources/string_table.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace bench_scene;

class TurnScene {
public:
    explicit TurnScene(int count)
    {
        m_Document.OnNewDocument();
        CDrawing& drawing = m_Document.GetDrawing();
        drawing.SetPageWidth(kClientWidth * kUnitsPerPixel);
        drawing.SetPageHeight(kClientHeight * kUnitsPerPixel);
        const int bar = CFrameWnd::kScrollBarSize;
        m_Frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
        m_View.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &m_Frame, 1, &m_Document);
        m_View.OnInitialUpdate();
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
            CFigure& figure = AddRectangle(root, {x, y});
            figure.SetContext(m_View.GetContext());
            m_Figures.push_back(&figure);
        }
    }

    /// The turn with its records, in one step.
    void Turn()
    {
        m_Document.BeginEdit();
        const CDPoint pivot(kClientWidth * kUnitsPerPixel / 2, kClientHeight * kUnitsPerPixel / 2);
        m_View.RotateSelectionBy(0.1, pivot, &m_Figures);
        m_View.RecordRotation(0.1, pivot, &m_Figures);
        m_Document.EndEdit();
    }
    void Undo() { m_Document.Undo(); }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
