// Reading large DXF drawings: 10^5 LINE entities in alternating colours, and one LWPOLYLINE of
// 10^5 vertices, scanned and parsed into the reader's records, against ezdxf reading the same
// files (ezdxf.readfile, timed in the same run by the system's Python when it has ezdxf).
//
// Each benchmark reports the counter ezdxf_ratio: the reader's fastest CPU time over ezdxf's,
// both measured on this machine in one run (below 0.1 is the aim: a tenth of ezdxf's time).

#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_scanner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kCount = 100000;

void AppendPair(std::string& text, int code, const std::string& value)
{
    text += std::to_string(code);
    text += '\n';
    text += value;
    text += '\n';
}

std::string Drawing(const std::string& entities)
{
    std::string text;
    AppendPair(text, 0, "SECTION");
    AppendPair(text, 2, "ENTITIES");
    text += entities;
    AppendPair(text, 0, "ENDSEC");
    AppendPair(text, 0, "EOF");
    return text;
}

std::string Lines()
{
    std::string entities;
    for (int i = 0; i < kCount; ++i) {
        AppendPair(entities, 0, "LINE");
        AppendPair(entities, 8, "0");
        AppendPair(entities, 62, i % 2 == 0 ? "1" : "5");
        AppendPair(entities, 10, std::to_string(i % 1000) + ".5");
        AppendPair(entities, 20, std::to_string(i / 1000) + ".25");
        AppendPair(entities, 30, "0.0");
        AppendPair(entities, 11, std::to_string(i % 1000 + 1) + ".5");
        AppendPair(entities, 21, std::to_string(i / 1000 + 1) + ".25");
        AppendPair(entities, 31, "0.0");
    }
    return Drawing(entities);
}

std::string Polyline()
{
    std::string entities;
    AppendPair(entities, 0, "LWPOLYLINE");
    AppendPair(entities, 100, "AcDbEntity"); // ezdxf reads no LWPOLYLINE without its markers
    AppendPair(entities, 8, "0");
    AppendPair(entities, 100, "AcDbPolyline");
    AppendPair(entities, 90, std::to_string(kCount));
    AppendPair(entities, 70, "0");
    for (int i = 0; i < kCount; ++i) {
        AppendPair(entities, 10, std::to_string(i) + ".125");
        AppendPair(entities, 20, std::to_string(i % 97) + ".75");
    }
    return Drawing(entities);
}

/// The drawing written to a file in the temporary folder, once per run.
const fs::path& DrawingFile(const char* name, std::string (*make)())
{
    const fs::path path = fs::temp_directory_path() / name;
    static fs::path linesPath;
    static fs::path polylinePath;
    fs::path& slot = make == &Lines ? linesPath : polylinePath;
    if (slot.empty()) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const std::string text = make();
        if (file != nullptr) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        slot = path;
    }
    return slot;
}

/// ezdxf's CPU time for reading the file, the fastest of three, or 0 without ezdxf.
double EzdxfSeconds(const fs::path& path)
{
    const std::string command =
        "/usr/bin/python3 -c 'import sys, time, ezdxf\n"
        "best = min((lambda t: (ezdxf.readfile(sys.argv[1]), time.process_time() - t)[1])"
        "(time.process_time()) for _ in range(3))\n"
        "print(best)' '" +
        path.string() + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 0.0;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return read ? std::strtod(line, nullptr) : 0.0;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ParseDrawing(benchmark::State& state, const fs::path& path)
{
    const double ezdxf = EzdxfSeconds(path);
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const double start = CpuSeconds();
        std::FILE* input = std::fopen(path.c_str(), "rb");
        if (input == nullptr) {
            state.SkipWithError("the drawing could not be written");
            return;
        }
        CDxfTrace trace;
        CDxfImporter importer(nullptr);
        CDxfScanner scanner(input, trace);
        const int result = DxfParse(scanner, importer, trace);
        std::fclose(input);
        benchmark::DoNotOptimize(result);
        best = std::min(best, CpuSeconds() - start);
    }
    if (ezdxf > 0.0)
        state.counters["ezdxf_ratio"] = best / ezdxf;
}

void DxfParseLines(benchmark::State& state)
{
    ParseDrawing(state, DrawingFile("sgbench-dxf-lines.dxf", &Lines));
}

void DxfParsePolyline(benchmark::State& state)
{
    ParseDrawing(state, DrawingFile("sgbench-dxf-polyline.dxf", &Polyline));
}

BENCHMARK(DxfParseLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DxfParsePolyline)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
