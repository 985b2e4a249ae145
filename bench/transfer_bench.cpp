// Copy then Paste of 10,000 rectangles in a drawing at drawing scale 10, against reading the
// same drawing from its file. Copy builds the transfer group at scale 1 and puts it on the
// in-process clipboard; Paste reads it back, scales it to the drawing and inserts the members.
// After the runs a line gives Paste's time against the read's, measured in the same run.

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "platform/files/temp_file.h"
#include "storage/api/compound_storage_provider.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFigures = 10000;
constexpr double kDrawingScale = 10;

/// The scene at drawing scale 10, its figures selected.
std::unique_ptr<bench_scene::PageScene> MakeScene()
{
    auto scene = std::make_unique<bench_scene::PageScene>(kFigures);
    CSchematView& view = scene->View();
    view.GetContext()->SetDrawingScale(kDrawingScale);
    view.GetContext()->RecalcScale();
    view.OnEditSelectAll();
    return scene;
}

/// The scene's drawing saved once, for the read.
const std::string& DrawingFile()
{
    static const std::string path = [] {
        std::optional<CTemporaryFile> file = CTemporaryFile::Create("sgbench-transfer-", ".sgd");
        std::string made = file ? file->Release() : std::string();
        auto scene = MakeScene();
        if (made.empty() || !scene->Document().WriteDocumentFile(made.c_str()))
            return std::string();
        return made;
    }();
    return path;
}

void SetPerFigure(benchmark::State& state)
{
    state.counters["per_figure"] =
        benchmark::Counter(kFigures, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}

void BM_Copy(benchmark::State& state)
{
    auto scene = MakeScene();
    for (auto _ : state)
        scene->View().OnEditCopy();
    SetPerFigure(state);
}

/// Pastes and undoes the paste outside the timed part. With `freeUndone` the undone paste is
/// also freed there; otherwise the next paste's new step frees it, which is no part of pasting.
void RunPaste(benchmark::State& state, bool freeUndone)
{
    auto scene = MakeScene();
    CSchematView& view = scene->View();
    view.OnEditCopy();
    const std::size_t before = scene->Root().GetChildCount();
    for (auto _ : state) {
        view.OnEditPaste();
        state.PauseTiming(); // the pasted figures go again
        if (scene->Root().GetChildCount() != before + kFigures)
            state.SkipWithError("the figures were not pasted");
        scene->Document().Undo();
        if (freeUndone) {
            view.DeselectByLayer(-1); // the selection holds the figures freed next
            scene->Document().GetDrawing().GetUndoHistory().Clear();
        }
        state.ResumeTiming();
    }
    SetPerFigure(state);
}

void BM_Paste(benchmark::State& state)
{
    RunPaste(state, false);
}

void BM_PasteFresh(benchmark::State& state)
{
    RunPaste(state, true);
}

void BM_ReadFile(benchmark::State& state)
{
    const std::string& path = DrawingFile();
    if (path.empty()) {
        state.SkipWithError("the drawing was not saved");
        return;
    }
    for (auto _ : state) {
        auto document = std::make_unique<CSchematDoc>();
        if (!document->OnOpenDocument(path.c_str()))
            state.SkipWithError("the drawing was not read");
        state.PauseTiming(); // closing is not reading
        document.reset();
        state.ResumeTiming();
    }
    SetPerFigure(state);
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

/// The console report, keeping each run's time per iteration for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || !run.aggregate_name.empty())
                continue;
            m_Seconds[run.run_name.function_name] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    void PrintRatio() const
    {
        const auto read = m_Seconds.find("BM_ReadFile");
        if (read == m_Seconds.end() || read->second <= 0)
            return;
        for (const char* name : {"BM_Paste", "BM_PasteFresh"}) {
            const auto paste = m_Seconds.find(name);
            if (paste == m_Seconds.end())
                continue;
            std::printf("\n%d figures at drawing scale %g: %s %.1f ms, read %.1f ms, "
                        "paste/read %.2f\n",
                        kFigures, kDrawingScale, name, paste->second * 1e3, read->second * 1e3,
                        paste->second / read->second);
        }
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
    RegisterCompoundStorageProvider();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    if (!DrawingFile().empty())
        std::filesystem::remove(DrawingFile());
    benchmark::Shutdown();
    return 0;
}
