// Reading PowerPoint 97 presentations made from the published record layout:
// - BM_ImportSlides: the directory and the walk of a 2,000-slide file, against reading all its
//   streams through the compound engine (ratio_to_streams; the aim is at most 3);
// - BM_ImportShapes: 200 slides of 50 library shapes with text, against opening the native
//   drawing of the same figures (ratio_to_native; the aim is at most 2).
// Both time the thread's processor time, so that a machine busy with other work weighs less.

// The presentation builder of the reader's tests.
#include "../tests/ppt/ppt_fixture.h"

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "library/library.h"
#include "platform/files/temp_file.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"
#include "storage/api/compound_storage_provider.h"
#include "storage/api/sv_storage.h"
#include "storage/stream/file_stream.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ppt_fixture;

constexpr StreamOpenMode kReadMode = kStreamRead | kStreamDenyWrite;

std::string TempPath(const char* prefix, const char* extension)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(prefix, extension);
    return file ? file->Release() : std::string();
}

/// The thread's processor time: the ratios hold on a machine busy with other work.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double SecondsSince(double start)
{
    return ThreadSeconds() - start;
}

/// A shape of the library type with its box in master units and a text of its own.
ByteVec LibraryShape(std::uint16_t type, std::uint32_t id, std::int16_t left, std::int16_t top,
                     const std::string& text)
{
    ByteVec anchor;
    for (const std::int16_t value : {top, left, static_cast<std::int16_t>(left + 500),
                                     static_cast<std::int16_t>(top + 300)})
        Put16(anchor, static_cast<std::uint16_t>(value));
    const ByteVec textbox = ContainerOf(
        0xF00D, Cat({Atom(3999, U32s({4})), Atom(4008, ByteVec(text.begin(), text.end()))}));
    return Container(0xF004, {Record(0xF00A, type, 2, U32s({id, 0xA00})),
                              Record(0xF00B, 1, 3, Cat({ByteVec{0x81, 0x01}, U32s({0x08000004})})),
                              Atom(0xF010, anchor), textbox});
}

/// A presentation of `slides` slides with `shapes` library shapes each.
ByteVec BuildPresentation(int slides, int shapes)
{
    Presentation presentation;
    for (int s = 0; s < slides; ++s) {
        ByteVec records;
        for (int i = 0; i < shapes; ++i) {
            // Rectangles, round rectangles, ellipses, diamonds, triangles, arrows...
            const auto type = static_cast<std::uint16_t>(1 + i % 16);
            const ByteVec shape =
                LibraryShape(type, static_cast<std::uint32_t>(1025 + i),
                             static_cast<std::int16_t>(600 * (i % 8)),
                             static_cast<std::int16_t>(400 * (i / 8)),
                             "Shape " + std::to_string(s) + "." + std::to_string(i));
            records.insert(records.end(), shape.begin(), shape.end());
        }
        presentation.slides.push_back(Page{static_cast<std::uint32_t>(256 + s), 0x80000000u, 0,
                                           std::nullopt, true,
                                           static_cast<std::uint16_t>(2 + s), records, {}});
    }
    return presentation.Build();
}

/// Every stream of the storage read to its end.
std::uint64_t ReadAllStreams(const std::string& path)
{
    CFileStream file(path, kReadMode | kStreamNoCreate);
    SvStorage storage(file);
    std::uint64_t total = 0;
    std::vector<BYTE> buffer(65536);
    for (const char* name : {"PowerPoint Document", "Pictures", "Current User"}) {
        std::unique_ptr<SvStorageStream> stream = storage.OpenStream(name, kReadMode, 0);
        if (!stream)
            continue;
        for (std::uint32_t got = 1; got != 0;) {
            got = stream->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            total += got;
        }
    }
    return total;
}

/// Processor time of an import by step: the new document, the directory (opening the file),
/// the walk (the import proper), and freeing the importer and the document.
struct ImportSteps {
    double document = 0;
    double directory = 0;
    double walk = 0;
    double release = 0;
};

/// Imports the file into a new drawing; the pages made, -1 when it is no presentation.
int ImportFile(const std::string& path, ImportSteps* steps = nullptr)
{
    double start = ThreadSeconds();
    const auto step = [&start, steps](double ImportSteps::*field) {
        const double now = ThreadSeconds();
        if (steps != nullptr)
            steps->*field += now - start;
        start = now;
    };
    int pages = -1;
    {
        auto document = std::make_unique<CSchematDoc>();
        document->InitNewContents();
        step(&ImportSteps::document);
        auto importer = std::make_unique<CPptImporter>(document.get(), path);
        step(&ImportSteps::directory);
        if (importer->Import())
            pages = document->GetDrawing().GetPageCount();
        step(&ImportSteps::walk);
    }
    step(&ImportSteps::release);
    return pages;
}

/// Makes pages with empty root groups in a new drawing, as the import makes one per slide whose
/// drawing places no figure (the root made when first asked for), and frees them with the
/// drawing: the share of the import that pages cost by themselves.
void MakeEmptyPages(int count)
{
    auto document = std::make_unique<CSchematDoc>();
    document->InitNewContents();
    CDrawing& drawing = document->GetDrawing();
    for (int i = 1; i < count; ++i) {
        auto page = std::make_unique<CPage>();
        page->SetRootOnDemand(nullptr);
        page->SetIdCounter(0);
        page->SetNumber(drawing.GetNextPageNumber());
        drawing.SetNextPageNumber(page->GetNumber() + 1);
        drawing.AddPage(std::move(page));
    }
    benchmark::DoNotOptimize(drawing.GetPageCount());
}

void BM_ImportSlides(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    constexpr int kSlides = 2000;
    const std::string path = TempPath("sgbench-slides-", ".ppt");
    if (!WriteCompoundFile(path, BuildPresentation(kSlides, 1))) {
        state.SkipWithError("the presentation was not written");
        return;
    }
    double importSeconds = 0;
    double streamSeconds = 0;
    double pageSeconds = 0;
    ImportSteps steps;
    for (auto _ : state) {
        // Both measures in each iteration, so that a busy machine weighs on both alike.
        double start = ThreadSeconds();
        benchmark::DoNotOptimize(ReadAllStreams(path));
        streamSeconds += SecondsSince(start);
        start = ThreadSeconds();
        if (ImportFile(path, &steps) != kSlides)
            state.SkipWithError("the slides were not imported");
        importSeconds += SecondsSince(start);
        start = ThreadSeconds();
        MakeEmptyPages(kSlides);
        pageSeconds += SecondsSince(start);
    }
    state.counters["ratio_to_streams"] = streamSeconds > 0 ? importSeconds / streamSeconds : 0;
    // The same by step, each against reading the streams: where the import's time goes.
    if (streamSeconds > 0) {
        state.counters["directory_to_streams"] = steps.directory / streamSeconds;
        state.counters["walk_to_streams"] = steps.walk / streamSeconds;
        state.counters["document_to_streams"] = (steps.document + steps.release) / streamSeconds;
        // A new drawing with as many empty pages, made and freed without any file.
        state.counters["pages_to_streams"] = pageSeconds / streamSeconds;
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_ImportShapes(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    constexpr int kSlides = 200;
    constexpr int kShapes = 50;
    // The library is found in "Data" below the current folder.
    const std::filesystem::path kept = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sgbench-pptobjs-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Data");
    if (!WritePptObjectsLibrary((folder / "Data" / "PptObjs.sgl").string())) {
        state.SkipWithError("the library was not written");
        return;
    }
    std::filesystem::current_path(folder);
    const std::string path = TempPath("sgbench-shapes-", ".ppt");
    const std::string native = TempPath("sgbench-shapes-", ".sgd");
    bool ready = WriteCompoundFile(path, BuildPresentation(kSlides, kShapes)) &&
                 LoadPowerPointObjectsLibrary();
    if (ready) {
        // The native drawing of the same figures.
        CSchematDoc document;
        document.InitNewContents();
        CPptImporter importer(&document, path);
        ready = importer.Import() && document.WriteDocumentFile(native.c_str());
    }
    if (!ready)
        state.SkipWithError("the presentation or its native drawing was not written");
    double importSeconds = 0;
    double nativeSeconds = 0;
    for (auto _ : state) {
        if (!ready)
            break;
        double start = ThreadSeconds();
        {
            CSchematDoc document;
            if (!document.OnOpenDocument(native.c_str()))
                state.SkipWithError("the native drawing was not read");
        }
        nativeSeconds += SecondsSince(start);
        start = ThreadSeconds();
        if (ImportFile(path) != kSlides)
            state.SkipWithError("the slides were not imported");
        importSeconds += SecondsSince(start);
    }
    state.counters["ratio_to_native"] = nativeSeconds > 0 ? importSeconds / nativeSeconds : 0;
    FreePptObjectsLibrary();
    std::filesystem::current_path(kept);
    std::filesystem::remove(path);
    std::filesystem::remove(native);
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ImportSlides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportShapes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
