// Writing a drawing of 20 pages, 10,000 figures with texts and 100 pictures as a PowerPoint 97
// presentation, against saving the same drawing in the program's own file. The counter
// ratio_to_native tells how many native saves one export costs (the aim is at most 2), both
// in the processor time of the thread.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/files/temp_file.h"
#include "platform/gdi/bitmap.h"
#include "ppt/export/ppt_writer.h"
#include "storage/api/compound_storage_provider.h"
#include "text/text_block.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 20;
constexpr int kFigures = 10000;
constexpr int kPictures = 100;

// Takes over the row and appends it to the section. Everything is set before the final move, since
// the local pointer is empty after it.
void AddPathRow(CGeometryFigure& figure, CGeometrySection& section,
                std::unique_ptr<CGeometryRow> row, int kind, double x, double y)
{
    row->SetKind(kind);
    row->SetFigure(&figure);
    row->SetSection(&section);
    // The count before the append is the row's own position: the first row gets 0, the fifth gets
    // 4.
    row->SetRowIndex(section.GetRowCount());
    row->X.SetValue(x);
    row->Y.SetValue(y);
    section.AppendRow(std::move(row));
}

std::unique_ptr<CGeometryFigure> MakeBox(int i)
{
    auto figure = std::make_unique<CGeometryFigure>();
    CGeometryFigure& f = *figure;
    f.SetId(i + 1);
    f.Width.SetValue(100);
    f.Height.SetValue(50);
    // Boxes of 100 x 50 stand on a grid with steps of 120 and 70, 20 columns by 25 rows. For i =
    // 45 the column is 5 and the row 2, so the origin is (600, 140). The grid starts again after
    // 500 boxes, exactly one page's share, so boxes of one page never share an origin.
    f.OriginX.SetValue(120.0 * (i % 20));
    f.OriginY.SetValue(70.0 * ((i / 20) % 25));
    f.Angle.SetValue(i % 7 == 0 ? 0.5 : 0.0);
    auto section = std::make_unique<CGeometrySection>(&f);
    AddPathRow(f, *section, std::make_unique<CStartRow>(), RowKind::Start, 0, 0);
    AddPathRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 0);
    AddPathRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 50);
    AddPathRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 0, 50);
    // Back to the start point, which closes the outline.
    AddPathRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 0, 0);
    f.AppendGeometrySection(std::move(section));
    f.GetTextBlock()->SetText("Figure " + std::to_string(i));
    auto run = std::make_unique<CharRun>();
    // Read after SetText, so the single run covers the whole text: "Figure 45" gives 9.
    run->End = static_cast<int>(f.GetTextBlock()->GetText().size());
    f.GetTextBlock()->GetCharRuns().push_back(std::move(run));
    f.GetTextBlock()->GetParaRuns().push_back(std::make_unique<ParaRun>());
    return figure;
}

void BuildDrawing(CSchematDoc& document)
{
    document.GetDrawing().SetDefaultColors();
    FontDescription font;
    document.GetDrawing().GetFonts().push_back(font.Set("Arial", 0, 0));
    // One DWORD for each pixel, as the 32-bit format passed to CreateBitmap needs. All the
    // pictures are made from this one buffer.
    std::vector<DWORD> pixels(64 * 64, 0x00336699);
    for (int p = 0; p < kPages; ++p) {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        // The root is dereferenced straight from the added page, so it has to be set before
        // AddPage.
        CGroupFigure& root = *document.GetDrawing().AddPage(std::move(page)).GetRoot();
        // Each page gets 500 boxes, numbered on across pages: page 3 holds 1500 to 1999, with ids
        // 1501 to 2000.
        for (int i = 0; i < kFigures / kPages; ++i)
            root.AddChild(MakeBox(p * (kFigures / kPages) + i));
        for (int i = 0; i < kPictures / kPages; ++i) {
            auto picture = std::make_unique<CPictureFigure>();
            picture->SetBitmap(CreateBitmap(64, 64, 1, 32, pixels.data()), 0, 0, 0);
            picture->Width.SetValue(200);
            picture->Height.SetValue(200);
            // Five pictures a page at x = 0, 250, 500, 750 and 1000, with gaps of 50 between them.
            picture->OriginX.SetValue(250.0 * i);
            root.AddChild(std::move(picture));
        }
    }
}

/// The thread's processor time: the ratio holds on a machine busy with other work.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Only differences of two readings are used. Work done by other threads is not counted.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Returns an empty string when no file could be created. Removing the file is left to the caller.
std::string TempPath(const char* prefix, const char* extension)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(prefix, extension);
    return file ? file->Release() : std::string();
}

void BM_ExportPowerPoint(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    CSchematDoc document;
    // Built once before the loop, so its cost enters neither sum.
    BuildDrawing(document);
    const std::string native = TempPath("sgbench-native-", ".sgd");
    const std::string path = TempPath("sgbench-ppt-", ".ppt");
    double nativeSeconds = 0;
    double exportSeconds = 0;
    for (auto _ : state) {
        // Both saves in each iteration, so that a busy machine weighs on both alike.
        double begin = ThreadSeconds();
        document.WriteDocumentFile(native.c_str());
        nativeSeconds += ThreadSeconds() - begin;
        begin = ThreadSeconds();
        if (!ExportPowerPoint(path.c_str(), &document))
            state.SkipWithError("the presentation was not written");
        exportSeconds += ThreadSeconds() - begin;
    }
    // A ratio of the totals over all iterations: 0.3 s of exports against 0.2 s of native saves
    // gives 1.5.
    state.counters["ratio_to_native"] = nativeSeconds > 0 ? exportSeconds / nativeSeconds : 0;
    // Every iteration writes to the same path, so this is the size after the last export, taken
    // before the file is removed.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    std::filesystem::remove(native);
}

} // namespace

// The time reported for the benchmark itself covers both saves of an iteration; the export's own
// share shows only in the ratio.
BENCHMARK(BM_ExportPowerPoint)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
