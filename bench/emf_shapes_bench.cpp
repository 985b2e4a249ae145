// A metafile picture of ten thousand polygons and a thousand texts broken into shapes, as
// Ungroup does it (the undo outside the timing), against emf2svg-conv turning the same file
// into SVG. The ratio (best of each) is printed at the end; the aim is to be no slower than the
// converter. The first ungroup, which grows the heap, is printed too, with the heap it leaves
// in use per shape and the pages it faulted in.

#include "../tests/exchange/emf_fixture.h"
#include "bench_scene.h"
#include "document/drawing.h"
#include "document/undo_history.h"
#include "exchange/emf_importer.h"
#include "figures/metafile_figure.h"
#include "platform/files/temp_file.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace bench_scene;

constexpr int kPolygons = 10000;
constexpr int kTexts = 1000;
constexpr const char* kConverter = "/usr/bin/emf2svg-conv";

double g_ShapesSeconds = 0;
double g_FirstShapesSeconds = 0;
double g_FirstHeapPerShape = 0;
long g_FirstPageFaults = 0;
double g_ConverterSeconds = 0;

/// The picture: polygons of four to eight points in pseudo-random places and colours, and
/// one-word texts, on a 200 x 200 mm frame.
std::vector<BYTE> MakePicture()
{
    CEmfBytes bytes(20000, 20000, 4);
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<short>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    bytes.Font(2, -30, u"Arial").Record(EMR_SELECTOBJECT, {2});
    for (int i = 0; i < kPolygons; ++i) {
        bytes.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, next(0xFFFFFF), 0});
        bytes.Record(EMR_SELECTOBJECT, {1});
        const short x = next(1900);
        const short y = next(1900);
        bytes.Points16(EMR_POLYGON16,
                       {{x, y}, {static_cast<short>(x + 40), y},
                        {static_cast<short>(x + 60), static_cast<short>(y + 30)},
                        {static_cast<short>(x + 20), static_cast<short>(y + 50)}});
        bytes.Record(EMR_DELETEOBJECT, {1});
    }
    for (int i = 0; i < kTexts; ++i)
        bytes.TextW(next(1900), next(1900), u"Label");
    return bytes.Finish();
}

const std::string& PicturePath()
{
    static const std::string path = [] {
        const std::string file = GetTempFolder() + "/emf_shapes_bench.emf";
        const std::vector<BYTE> bytes = MakePicture();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

std::size_t HeapInUse()
{
    // Large blocks are mapped apart from the heap's arenas.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long MinorPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void UngroupPicture(benchmark::State& state)
{
    PageScene scene(0);
    CSchematView& view = scene.View();
    CSchematDoc& document = scene.Document();
    auto made = std::make_unique<CMetafileFigure>();
    CMetafileFigure* picture = made.get();
    made->SetContext(view.GetContext());
    made->LoadEnhancedFile(PicturePath().c_str());
    made->SetPinPosition(1000, 1000);
    document.InsertFigure(std::move(made), scene.Root(), -1);
    for (auto _ : state) {
        const std::size_t heapBefore = HeapInUse();
        const long faultsBefore = MinorPageFaults();
        const auto start = std::chrono::steady_clock::now();
        document.BeginEdit();
        CGroupFigure* group = view.MetafileToGroup(picture);
        document.EndEdit();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        g_ShapesSeconds = g_ShapesSeconds == 0 ? seconds : std::min(g_ShapesSeconds, seconds);
        if (g_FirstShapesSeconds == 0) {
            g_FirstShapesSeconds = seconds;
            g_FirstPageFaults = MinorPageFaults() - faultsBefore;
            g_FirstHeapPerShape =
                (static_cast<double>(HeapInUse()) - heapBefore) / (kPolygons + kTexts);
        }
        benchmark::DoNotOptimize(group);
        document.Undo();
        // The undone step goes now: left for the next step's end, it would free its thousands
        // of shapes inside the next timing, which is no part of breaking the picture apart.
        document.GetDrawing().GetUndoHistory().Clear();
    }
    state.SetItemsProcessed(state.iterations() * (kPolygons + kTexts));
}

void ConvertWithEmf2Svg(benchmark::State& state)
{
    if (!std::filesystem::exists(kConverter)) {
        state.SkipWithError("emf2svg-conv is not installed");
        return;
    }
    const std::string command = std::string(kConverter) + " -i '" + PicturePath() +
                                "' -o '" + GetTempFolder() + "/emf_shapes_bench.svg'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("emf2svg-conv failed");
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        g_ConverterSeconds =
            g_ConverterSeconds == 0 ? seconds : std::min(g_ConverterSeconds, seconds);
    }
    state.SetItemsProcessed(state.iterations() * (kPolygons + kTexts));
}

/// The two halves of the work: reading the records into items, and building their figures.
void ReadItems(benchmark::State& state)
{
    const HENHMETAFILE metafile = GetEnhMetaFile(PicturePath().c_str());
    for (auto _ : state) {
        CEmfImporter importer(metafile, 0, 0, 1.0);
        benchmark::DoNotOptimize(importer.GetItems().data());
    }
    DeleteEnhMetaFile(metafile);
    state.SetItemsProcessed(state.iterations() * (kPolygons + kTexts));
}

void BuildItems(benchmark::State& state)
{
    PageScene scene(0);
    const HENHMETAFILE metafile = GetEnhMetaFile(PicturePath().c_str());
    CEmfImporter importer(metafile, 0, 0, 1.0);
    for (auto _ : state) {
        CGroupFigure group;
        group.SetContext(scene.View().GetContext());
        group.SetParent(&scene.Root());
        importer.BuildFigures(&group, &scene.View());
    }
    DeleteEnhMetaFile(metafile);
    state.SetItemsProcessed(state.iterations() * (kPolygons + kTexts));
}

} // namespace

BENCHMARK(UngroupPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ReadItems)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BuildItems)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ConvertWithEmf2Svg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_FirstShapesSeconds > 0) {
        std::printf("first ungroup (heap not yet grown): %.0f ms, %ld pages faulted in\n",
                    g_FirstShapesSeconds * 1000, g_FirstPageFaults);
        std::printf("heap in use per shape after the first ungroup: %.0f B\n", g_FirstHeapPerShape);
    }
    if (g_ShapesSeconds > 0 && g_ConverterSeconds > 0)
        std::printf("shapes / emf2svg-conv: %.2f\n", g_ShapesSeconds / g_ConverterSeconds);
    return 0;
}
