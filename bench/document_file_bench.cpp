// Saving and opening a drawing of 1,000, 10,000 and 100,000 figures in the flat file: mixed
// geometry figures (rectangles, ellipses and lines) with formulas and text, and 1-D lines whose
// ends follow the figures they join by formulas. The counter figures_per_second tells whether
// the cost per figure stays flat as the drawing grows.

#include "core/archive_ex.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/files/temp_file.h"
#include "storage/api/compound_storage_provider.h"
#include "text/text_block.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

void AddRow(CGeometryFigure& figure, CGeometrySection& section, std::unique_ptr<CGeometryRow> row,
            int kind, double x, double y)
{
    row->SetKind(kind);
    row->SetFigure(&figure);
    row->SetSection(&section);
    row->SetRowIndex(section.GetRowCount());
    row->X.SetValue(x);
    row->Y.SetValue(y);
    section.AppendRow(std::move(row));
}

/// Figure i of the drawing: every third a line joining the two figures before it.
std::unique_ptr<CGeometryFigure> MakeFigure(int i)
{
    auto figure = std::make_unique<CGeometryFigure>();
    CGeometryFigure& f = *figure;
    f.SetId(i + 1);
    f.Width.SetValue(100);
    f.Height.SetValue(50);
    f.OriginX.SetValue(150.0 * (i % 100));
    f.OriginY.SetValue(100.0 * (i / 100));
    f.LocPinX.SetFormula("Width*0.5");
    f.LocPinY.SetFormula("Height*0.5");
    auto section = std::make_unique<CGeometrySection>(&f);
    AddRow(f, *section, std::make_unique<CStartRow>(), RowKind::Start, 0, 0);
    if (i % 3 == 2) {
        f.Set2DFlag(FALSE);
        f.BeginX.SetFormula("Sheet." + std::to_string(i - 1) + "!OriginX");
        f.BeginY.SetFormula("Sheet." + std::to_string(i - 1) + "!OriginY");
        f.EndX.SetFormula("Sheet." + std::to_string(i) + "!OriginX");
        f.EndY.SetFormula("Sheet." + std::to_string(i) + "!OriginY");
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 0);
        section->GetRow(1)->X.SetFormula("Width");
    } else if (i % 3 == 1) {
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::EllipseTo, 100, 50);
    } else {
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 0);
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 50);
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 0, 50);
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 0, 0);
        for (int r = 1; r < 5; ++r)
            section->GetRow(r)->X.SetFormula("Width*" + std::to_string(r % 2));
    }
    f.AppendGeometrySection(std::move(section));
    f.GetTextBlock()->SetText("Figure " + std::to_string(i));
    auto run = std::make_unique<CharRun>();
    run->End = static_cast<int>(f.GetTextBlock()->GetText().size());
    f.GetTextBlock()->GetCharRuns().push_back(std::move(run));
    f.GetTextBlock()->GetParaRuns().push_back(std::make_unique<ParaRun>());
    return figure;
}

void BuildDrawing(CSchematDoc& document, int figures)
{
    document.GetDrawing().SetDefaultColors();
    FontDescription font;
    document.GetDrawing().GetFonts().push_back(font.Set("Arial", 0, 0));
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    CGroupFigure& root = *document.GetDrawing().AddPage(std::move(page)).GetRoot();
    for (int i = 0; i < figures; ++i)
        root.AddChild(MakeFigure(i));
}

std::string TempPath(const char* prefix)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(prefix, ".sgd");
    return file ? file->Release() : std::string();
}

void BM_SaveDocument(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    const int figures = static_cast<int>(state.range(0));
    CSchematDoc document;
    BuildDrawing(document, figures);
    const std::string path = TempPath("sgbench-save-");
    for (auto _ : state) {
        if (!document.WriteDocumentFile(path.c_str()))
            state.SkipWithError("the document was not written");
    }
    state.counters["figures_per_second"] = benchmark::Counter(
        static_cast<double>(figures), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_OpenDocument(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    const int figures = static_cast<int>(state.range(0));
    const std::string path = TempPath("sgbench-open-");
    {
        CSchematDoc document;
        BuildDrawing(document, figures);
        document.WriteDocumentFile(path.c_str());
    }
    for (auto _ : state) {
        CSchematDoc document;
        if (!document.OnOpenDocument(path.c_str()))
            state.SkipWithError("the document was not read");
    }
    state.counters["figures_per_second"] = benchmark::Counter(
        static_cast<double>(figures), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

/// Opening and saving again, the round trip a user makes.
void BM_OpenAndSaveDocument(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    const int figures = static_cast<int>(state.range(0));
    const std::string path = TempPath("sgbench-round-");
    {
        CSchematDoc document;
        BuildDrawing(document, figures);
        document.WriteDocumentFile(path.c_str());
    }
    for (auto _ : state) {
        CSchematDoc document;
        if (!document.OnOpenDocument(path.c_str()) || !document.WriteDocumentFile(path.c_str()))
            state.SkipWithError("the round trip failed");
    }
    state.counters["figures_per_second"] = benchmark::Counter(
        static_cast<double>(figures), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_SaveDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSaveDocument)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
