// A drag of own figure data over a drawing view, through its drop target: the enter (the
// preview built) and 100 drag-over steps, with 10,000 dropped figures (one rectangle follows the
// pointer) and with 5 (five outlines); and the preview alone against Paste of the same data.
// After the runs a line gives the time of one drag-over step and the preview's time against
// Paste's, measured in the same run.

#include "bench_scene.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "commands/transfer_support.h"
#include "document/server_item.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSteps = 100;

/// The own data of `count` rectangles as a view's drag offers it (through Copy).
std::unique_ptr<COleDataSource> DraggedData(int count)
{
    bench_scene::PageScene source(count);
    source.View().OnEditSelectAll();
    source.View().OnEditCopy();
    COleDataObject clipboard;
    auto data = std::make_unique<COleDataSource>();
    if (!clipboard.AttachClipboard())
        return data;
    const UINT native = NativeClipboardFormat();
    if (const HGLOBAL block = clipboard.GetGlobalData(native, std::size_t{1} << 30))
        data->CacheGlobalData(native, block);
    return data;
}

void BM_EnterAndDragOver(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<COleDataSource> data = DraggedData(count);
    bench_scene::PageScene target(0);
    CSchematView& view = target.View();
    view.m_bSnap = FALSE;
    COleDropTarget& drop = view.m_DropTarget;
    for (auto _ : state) {
        drop.BeginDrag(nullptr, data.get(), MK_LBUTTON, CPoint(400, 300));
        for (int i = 1; i <= kSteps; ++i)
            drop.ContinueDrag(MK_LBUTTON, CPoint(400 + 3 * i, 300 + 2 * i));
        state.PauseTiming();
        if (view.m_nPreviewCount != count)
            state.SkipWithError("no preview");
        drop.EndDragOutside();
        state.ResumeTiming();
    }
}

void BM_DragOverStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<COleDataSource> data = DraggedData(count);
    bench_scene::PageScene target(0);
    CSchematView& view = target.View();
    view.m_bSnap = FALSE;
    COleDropTarget& drop = view.m_DropTarget;
    drop.BeginDrag(nullptr, data.get(), MK_LBUTTON, CPoint(400, 300));
    int i = 0;
    for (auto _ : state) {
        ++i;
        drop.ContinueDrag(MK_LBUTTON, CPoint(400 + (i % 200), 300 + (i % 150)));
    }
    drop.EndDragOutside();
}

void BM_PreparePreview(benchmark::State& state)
{
    std::unique_ptr<COleDataSource> data = DraggedData(static_cast<int>(state.range(0)));
    bench_scene::PageScene target(0);
    CSchematView& view = target.View();
    COleDataObject dropped;
    dropped.Attach(data.get());
    for (auto _ : state) {
        view.PrepareDropPreview(&dropped, 400, 300);
        state.PauseTiming();
        if (view.m_PreviewFigures.empty())
            state.SkipWithError("no preview");
        view.OnDragLeave();
        state.ResumeTiming();
    }
}

void BM_Paste(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DraggedData(count); // on the clipboard
    bench_scene::PageScene target(0);
    CSchematView& view = target.View();
    for (auto _ : state) {
        view.OnEditPaste();
        state.PauseTiming();
        if (target.Root().GetChildCount() != static_cast<std::size_t>(count))
            state.SkipWithError("the figures were not pasted");
        target.Document().Undo();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_EnterAndDragOver)->Arg(5)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOverStep)->Arg(5)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreparePreview)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Arg(10000)->Unit(benchmark::kMillisecond);

/// The console report, keeping each run's time per iteration for the lines at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || !run.aggregate_name.empty())
                continue;
            m_Seconds[run.benchmark_name()] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    void PrintLines() const
    {
        for (const char* count : {"5", "10000"}) {
            const auto step = m_Seconds.find(std::string("BM_DragOverStep/") + count);
            if (step != m_Seconds.end())
                std::printf("drag-over step with %s figures: %.3f ms\n", count, step->second * 1e3);
        }
        const auto preview = m_Seconds.find("BM_PreparePreview/10000");
        const auto paste = m_Seconds.find("BM_Paste/10000");
        if (preview != m_Seconds.end() && paste != m_Seconds.end() && paste->second > 0)
            std::printf("preview of 10000 figures %.1f ms, paste %.1f ms, preview/paste %.2f\n",
                        preview->second * 1e3, paste->second * 1e3,
                        preview->second / paste->second);
    }

private:
    std::map<std::string, double> m_Seconds;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintLines();
    benchmark::Shutdown();
    return 0;
}
