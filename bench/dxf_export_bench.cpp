// Writing a page as DXF: 10^5 filled rectangles, each with a short text, exported by the DXF
// export, against our own DXF reader reading the written file back (scanned and parsed into its
// records), both measured in one run.
//
// The counter read_ratio is the export's fastest CPU time over the reader's (aim: below 1, the
// file is written in less time than it takes to read it back).

#include "bench_scene.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_scanner.h"
#include "text/text_block.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

namespace {

namespace fs = std::filesystem;

double ExportCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// The reader's fastest CPU time for the file, of three reads.
double ReadBackSeconds(const fs::path& path)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        const double start = ExportCpuSeconds();
        std::FILE* input = std::fopen(path.c_str(), "rb");
        if (input == nullptr)
            return 0.0;
        CDxfTrace trace;
        CDxfImporter importer(nullptr);
        CDxfScanner scanner(input, trace);
        benchmark::DoNotOptimize(DxfParse(scanner, importer, trace));
        std::fclose(input);
        best = std::min(best, ExportCpuSeconds() - start);
    }
    return best;
}

void DxfExportRectanglesWithTexts(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    bench_scene::PageScene scene(count);
    for (std::size_t i = 0; i < scene.Figures().size(); ++i) {
        CGeometryFigure& figure = *scene.Figures()[i];
        if (CTextBlock* text = figure.GetTextBlock(0))
            text->SetText("T" + std::to_string(i));
    }
    scene.Root().UpdateBounds();
    const fs::path path = fs::temp_directory_path() / "sgbench-dxf-export.dxf";
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const double start = ExportCpuSeconds();
        if (!scene.Document().ExportDxf(path.c_str())) {
            state.SkipWithError("the page could not be written");
            return;
        }
        best = std::min(best, ExportCpuSeconds() - start);
    }
    const double read = ReadBackSeconds(path);
    if (read > 0.0)
        state.counters["read_ratio"] = best / read;
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}

BENCHMARK(DxfExportRectanglesWithTexts)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return bench_scene::RunViewBenchmarks(argc, argv);
}
