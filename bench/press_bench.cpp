// A press on one of 25 selected figures and the first move out of the dead zone, on a page of N
// rectangles: the press classification and the start of the move should not grow with the page.
// The release that ends each drag (back at the press point) is not timed.

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd.h"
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

/// A page of N rectangles in a 1600 x 1000 drawing view, 25 of them selected.
class PressScene {
public:
    explicit PressScene(int count)
    {
        m_Document.OnNewDocument();
        CDrawing& drawing = m_Document.GetDrawing();
        drawing.SetPageWidth(kClientWidth * kUnitsPerPixel);
        drawing.SetPageHeight(kClientHeight * kUnitsPerPixel);
        const int bar = CFrameWnd::kScrollBarSize;
        m_Frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
        m_View.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &m_Frame, 1, &m_Document);
        m_View.OnInitialUpdate();
        m_View.ComputeGridSteps();

        CGroupFigure& root = *drawing.GetPage(0)->GetRoot();
        root.SetContext(m_View.GetContext());
        std::uint32_t seed = 4646;
        auto next = [&seed](double range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0 * range;
        };
        std::vector<CGeometryFigure*> figures;
        for (int i = 0; i < count; ++i) {
            const double x = next(kClientWidth * kUnitsPerPixel - kFigureWidth);
            const double y = next(kClientHeight * kUnitsPerPixel - kFigureHeight);
            figures.push_back(&AddRectangle(root, {x, y}));
        }
        // The last figures lie on top: the pressed one is the topmost of the selected.
        for (int i = 0; i < 25 && i < count; ++i)
            m_View.SelectFigure(figures[figures.size() - 1 - static_cast<std::size_t>(i)], FALSE);
        CGeometryFigure& pressed = *figures.back();
        const CDPoint inside(pressed.OriginX.GetValue() + kFigureWidth / 2,
                             pressed.OriginY.GetValue() + kFigureHeight / 2);
        const POINT device = m_View.GetContext()->DocToDevicePoint(inside);
        m_Press = CPoint(device.x, device.y);
    }

    void Press() { m_View.OnLButtonDown(MK_LBUTTON, m_Press); }
    void Move() { m_View.OnMouseMove(MK_LBUTTON, CPoint(m_Press.x + 6, m_Press.y + 4)); }
    void Release() { m_View.OnLButtonUp(0, m_Press); }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
    CPoint m_Press;
};

void BM_PressAndMove(benchmark::State& state)
{
    PressScene scene(static_cast<int>(state.range(0)));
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
