// The shape table's cost against the size of the figure it shows: building the sections and
// bringing them in step with the figure grow with the geometry rows, and a committed Width
// with the cells that follow it. Reported per row or per dependant cell; a repaint of one
// window's worth of a long table per repaint.

#include "bench_scene.h"
#include "figure/figure_records.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "table/grid_view.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_scene::PageScene;

// One figure on a page whose first geometry section has `rows` LineTo rows.
CGeometryFigure& AddLongFigure(PageScene& scene, int rows)
{
    CGeometryFigure& figure = *scene.Figures().front();
    CGeometrySection& section = *figure.GetGeometrySection(0);
    for (int i = 0; i < rows; ++i) {
        auto row = std::make_unique<CPathRow>(&figure, section.GetRowCount(), &section, 0,
                                              RowKind::LineTo);
        row->X.SetDouble(i % 40);
        row->Y.SetDouble(i % 30);
        section.AppendRow(std::move(row));
    }
    bench_scene::FinishFigure(figure);
    return figure;
}

void BM_BuildSections(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    PageScene scene(1);
    CGeometryFigure& figure = AddLongFigure(scene, rows);
    CGridView view;
    view.AttachDocument(&scene.Document());
    for (auto _ : state) {
        view.SetFigure(&figure);
        benchmark::DoNotOptimize(view.GetSectionCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BuildSections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SyncWithFigure(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    PageScene scene(1);
    CGeometryFigure& figure = AddLongFigure(scene, rows);
    CGridView view;
    view.AttachDocument(&scene.Document());
    view.SetFigure(&figure);
    for (auto _ : state) {
        view.SyncWithFigure();
        benchmark::DoNotOptimize(view.GetSectionCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SyncWithFigure)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A repaint of a window's worth of the table of a long figure, at its top and scrolled into
// the middle of its geometry rows: only the sections the window shows are painted, so the cost
// stays that of one screen (well under 16 ms) whatever the rows.
void BM_RepaintWindow(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool middle = state.range(1) != 0;
    PageScene scene(1);
    CGeometryFigure& figure = AddLongFigure(scene, rows);
    CGridView view;
    view.AttachDocument(&scene.Document());
    view.SetFigure(&figure);
    constexpr int kWidth = 700;
    constexpr int kHeight = 900;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    if (middle)
        dc.SetViewportOrg(0, -view.GetTotalSize().cy / 2);
    for (auto _ : state)
        view.OnDraw(&dc);
    dc.SelectObject(old);
    state.SetLabel(middle ? "scrolled to the middle" : "at the top");
}
BENCHMARK(BM_RepaintWindow)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// A Width committed in the table on a figure whose variables all read Width.
void BM_CommitWidth(benchmark::State& state)
{
    const int dependants = static_cast<int>(state.range(0));
    PageScene scene(1);
    CGeometryFigure& figure = *scene.Figures().front();
    for (int i = 0; i < dependants; ++i) {
        CVariableRow& variable = figure.AppendUserCell(std::make_unique<CVariableRow>());
        variable.X.SetFormula("Width*2");
        variable.X.Compile(&figure);
    }
    CGridView view;
    view.AttachDocument(&scene.Document());
    view.SetFigure(&figure);
    view.SetShowFormulas(TRUE);
    view.SetCurrentSection(0); // Transform
    view.GetCurrentSection()->SetSelection(1, 0);
    int step = 0;
    for (auto _ : state) {
        const std::string text = std::to_string(100 + (++step % 7));
        benchmark::DoNotOptimize(view.CommitCellText(text));
    }
    state.SetItemsProcessed(state.iterations() * dependants);
}
BENCHMARK(BM_CommitWidth)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
