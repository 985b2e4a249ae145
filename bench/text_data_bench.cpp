// Importing text data (N shapes and N links) and an outline of N lines into a drawing view,
// each set against opening the native drawing of the same figures. Opening reads the figures
// only: their formulas are bound when a view first shows the page, which the import does for
// its view as it goes. A user opening a drawing sees it shown, so the import is measured
// against opening and the first showing together: ratio_shown (the goal is at most 2). ratio
// is the import over the open alone. show_ms is the first showing of the opened drawing. The
// cpu_ counters take the thread's processor time instead of the clock's, which a loaded
// machine stretches unevenly.

#include "bench_scene.h"

#include "export/text_data.h"
#include "platform/files/temp_file.h"
#include "platform/framework/frame_wnd.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

/// The calling thread's processor time in seconds.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// The wall and processor seconds of one import and one open, summed over the iterations.
struct Timings {
    double import = 0;
    double open = 0;
    double cpuImport = 0;
    double cpuOpen = 0;
    double cpuShow = 0;
    double show = 0;

    void Report(benchmark::State& state) const
    {
        const auto perIteration = [&state](double seconds) {
            return seconds * 1000 / static_cast<double>(state.iterations());
        };
        state.counters["import_ms"] = perIteration(import);
        state.counters["open_ms"] = perIteration(open);
        state.counters["ratio"] = open > 0 ? import / open : 0;
        state.counters["cpu_import_ms"] = perIteration(cpuImport);
        state.counters["cpu_open_ms"] = perIteration(cpuOpen);
        state.counters["cpu_ratio"] = cpuOpen > 0 ? cpuImport / cpuOpen : 0;
        state.counters["show_ms"] = perIteration(show);
        state.counters["ratio_shown"] = open + show > 0 ? import / (open + show) : 0;
        state.counters["cpu_show_ms"] = perIteration(cpuShow);
        state.counters["cpu_ratio_shown"] =
            cpuOpen + cpuShow > 0 ? cpuImport / (cpuOpen + cpuShow) : 0;
    }
};

std::string TextDataOf(int count)
{
    std::string text = "Template,\"Blank Drawing.sgt\"\r\n";
    for (int i = 0; i < count; ++i) {
        text += "Shape,\"S" + std::to_string(i) + "\",\"Box\",\"Figure " + std::to_string(i) +
                "\",\"" + std::to_string(10 + (i % 100) * 15) + " mm\",\"" +
                std::to_string(10 + (i / 100) * 10) + " mm\",\"10 mm\",\"5 mm\",,,\r\n";
    }
    for (int i = 0; i < count; ++i)
        text += "Link,\"L" + std::to_string(i) + "\",\"Line\",,\"S" + std::to_string(i) +
                "\",\"S" + std::to_string((i + 1) % count) + "\"\r\n";
    return text;
}

std::string OutlineOf(int count)
{
    std::string text = "Root";
    for (int i = 1; i < count; ++i)
        text += "\r\n" + std::string(static_cast<std::size_t>(1 + (i % 3 == 0 ? 0 : 1)), '\t') +
                "Item " + std::to_string(i);
    return text;
}

/// Opens the drawing the view now shows, saved to a file, in a new document; adds its seconds.
void OpenSavedDrawing(bench_scene::PageScene& scene, Timings& timings)
{
    const std::string path = GetTempFolder() + "/text_data_bench.sgd";
    scene.Document().WriteDocumentFile(path.c_str());
    CSchematDoc reopened;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuSeconds();
    reopened.OnOpenDocument(path.c_str());
    timings.cpuOpen += CpuSeconds() - cpuStart;
    timings.open += Seconds(start);
    std::filesystem::remove(path);

    // The first showing binds the page to the view.
    using namespace bench_scene;
    CFrameWnd frame;
    CSchematView view;
    const Clock::time_point shown = Clock::now();
    const double showStart = CpuSeconds();
    const int bar = CFrameWnd::kScrollBarSize;
    frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
    view.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &frame, 1, &reopened);
    view.OnInitialUpdate();
    timings.cpuShow += CpuSeconds() - showStart;
    timings.show += Seconds(shown);
}

void BM_TextDataImport(benchmark::State& state)
{
    const std::string text = TextDataOf(static_cast<int>(state.range(0)));
    Timings timings;
    for (auto _ : state) {
        bench_scene::PageScene scene(0);
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuSeconds();
        CTextDataParser parser;
        parser.m_Text = text;
        std::string name;
        parser.FindTemplate(name);
        parser.Parse();
        scene.View().BuildFromTextData(parser);
        timings.cpuImport += CpuSeconds() - cpuStart;
        timings.import += Seconds(start);
        OpenSavedDrawing(scene, timings);
    }
    timings.Report(state);
}

void BM_OutlineImport(benchmark::State& state)
{
    const std::string text = OutlineOf(static_cast<int>(state.range(0)));
    Timings timings;
    for (auto _ : state) {
        bench_scene::PageScene scene(0);
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuSeconds();
        scene.View().ImportOutlineText(text);
        timings.cpuImport += CpuSeconds() - cpuStart;
        timings.import += Seconds(start);
        OpenSavedDrawing(scene, timings);
    }
    timings.Report(state);
}

} // namespace

BENCHMARK(BM_TextDataImport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutlineImport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
