// The cursor choice of the drawing view over empty paper with the select tool, on pages of N
// rectangles: the idle branch asks every figure of the shown group whether it lies under the
// pointer, so the cost grows with the page and no faster.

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

namespace {

using namespace bench_scene;

class CursorScene {
public:
    explicit CursorScene(int count)
    {
        m_Document.OnNewDocument();
        CDrawing& drawing = m_Document.GetDrawing();
        // The rectangles fill the left half; the pointer rests on the empty right half.
        drawing.SetPageWidth(2 * kClientWidth * kUnitsPerPixel);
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
            AddRectangle(root, {x, y}).SetContext(m_View.GetContext());
        }
    }

    void Hover() { m_View.UpdateCursor(CDPoint(1.5 * kClientWidth * kUnitsPerPixel, 100)); }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
};

void BM_UpdateCursorOverEmptyPaper(benchmark::State& state)
{
    CursorScene scene(static_cast<int>(state.range(0)));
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
