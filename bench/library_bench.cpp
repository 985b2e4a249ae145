// Opening a library of 2,000 items against opening a drawing of the same 2,000 figures (the
// library file should cost little more than the drawing), and painting the library bar with
// its items as icons and as text, which must stay well inside a frame (16 ms). Dragging over
// the bar: a group of 1,000 figures dropped onto it as a new item with its thumbnail (within
// 250 ms), and one step of a drag over a bar of 2,000 items (within a frame, 16 ms).

#include "commands/transfer_support.h"
#include "core/archive_ex.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/files/mem_file.h"
#include "platform/files/temp_file.h"
#include "platform/framework/frame_wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gui_application.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "resources/bitmap_resources.h"
#include "storage/api/compound_storage_provider.h"
#include "text/text_block.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kItems = 2000;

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

/// A labelled rectangle, as library items mostly are.
std::unique_ptr<CGeometryFigure> MakeShape(int i)
{
    auto figure = std::make_unique<CGeometryFigure>();
    CGeometryFigure& f = *figure;
    f.SetId(i + 1);
    f.Width.SetValue(100);
    f.Height.SetValue(50);
    f.LocPinX.SetFormula("Width*0.5");
    f.LocPinY.SetFormula("Height*0.5");
    auto section = std::make_unique<CGeometrySection>(&f);
    AddRow(f, *section, std::make_unique<CStartRow>(), RowKind::Start, 0, 0);
    AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 0);
    AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 50);
    AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 0, 50);
    AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 0, 0);
    f.AppendGeometrySection(std::move(section));
    f.GetTextBlock()->SetText("Shape " + std::to_string(i));
    auto run = std::make_unique<CharRun>();
    run->End = static_cast<int>(f.GetTextBlock()->GetText().size());
    f.GetTextBlock()->GetCharRuns().push_back(std::move(run));
    f.GetTextBlock()->GetParaRuns().push_back(std::make_unique<ParaRun>());
    return figure;
}

std::string TempPath(const char* prefix, const char* extension)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(prefix, extension);
    return file ? file->Release() : std::string();
}

std::unique_ptr<CShapeLibrary> MakeLibrary()
{
    RegisterResourceBitmaps();
    auto library = std::make_unique<CShapeLibrary>();
    FontDescription font;
    library->GetFontTable().Add(0, font.Set("Arial", 0, 0));
    for (int i = 0; i < kItems; ++i) {
        const int index = library->AddItem(MakeShape(i), -1, nullptr);
        library->SetItemName(index, "Shape " + std::to_string(i));
    }
    return library;
}

void BM_OpenLibrary(benchmark::State& state)
{
    const std::string path = TempPath("sgbench-lib-", ".sgl");
    MakeLibrary()->SaveToFile(path);
    for (auto _ : state) {
        CShapeLibrary library;
        if (!library.Open(path))
            state.SkipWithError("the library was not read");
    }
    state.counters["items_per_second"] = benchmark::Counter(
        static_cast<double>(kItems), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

void BM_OpenDrawingOfTheSameFigures(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    const std::string path = TempPath("sgbench-drawing-", ".sgd");
    {
        CSchematDoc document;
        document.GetDrawing().SetDefaultColors();
        FontDescription font;
        document.GetDrawing().GetFonts().push_back(font.Set("Arial", 0, 0));
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        CGroupFigure& root = *document.GetDrawing().AddPage(std::move(page)).GetRoot();
        for (int i = 0; i < kItems; ++i)
            root.AddChild(MakeShape(i));
        document.WriteDocumentFile(path.c_str());
    }
    for (auto _ : state) {
        CSchematDoc document;
        if (!document.OnOpenDocument(path.c_str()))
            state.SkipWithError("the drawing was not read");
    }
    state.counters["items_per_second"] = benchmark::Counter(
        static_cast<double>(kItems), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

/// The bar at 200 x 700 with the library of 2,000 items, in the view of the argument.
void BM_PaintLibraryBar(benchmark::State& state)
{
    EnsureGuiApplication();
    CFrameWnd frame;
    frame.CreateFrame(RECT{0, 0, 800, 800}, nullptr, false);
    CLibraryBar bar;
    bar.Create("Libraries", &frame, CLibraryBar::kBarId, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT);
    std::unique_ptr<CShapeLibrary> library = MakeLibrary();
    library->SetModified(FALSE);
    bar.AddLibrary(std::move(library));
    bar.SetShowAsText(static_cast<BYTE>(state.range(0)));
    bar.MoveWindow(0, 0, 200, 700);
    bar.Relayout();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(200, 700, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    for (auto _ : state)
        bar.Paint(&dc);
    dc.SelectObject(old);
}

/// A drawing's drag data: flags 0, a transfer group of the shapes, the font table, no record.
HGLOBAL DrawingDragData(int count)
{
    CGroupFigure group;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CGeometryFigure> shape = MakeShape(i);
        shape->OriginX.SetValue(50 + (i % 40) * 120);
        shape->OriginY.SetValue(25 + (i / 40) * 70);
        group.AddChild(std::move(shape));
    }
    group.Width.SetValue(40 * 120);
    group.Height.SetValue((count / 40 + 1) * 70);
    CFontTable fonts;
    FontDescription font;
    fonts.Add(0, font.Set("Arial", 0, 0));
    CSharedFile file;
    {
        CArchiveEx ar(&file, CArchiveEx::store, 4096);
        ar.SetFrameworkForm(TRUE);
        ar.WriteLong(0);
        group.SerializeFile(ar, 37);
        fonts.SerializeFile(ar);
        ar.WriteLong(0);
        ar.Close();
    }
    return file.Detach();
}

/// The bar at 200 x 700 in the icon view holding the library.
struct DragBench {
    CFrameWnd frame;
    CLibraryBar bar;
    explicit DragBench(std::unique_ptr<CShapeLibrary> library)
    {
        EnsureGuiApplication();
        RegisterResourceBitmaps();
        frame.CreateFrame(RECT{0, 0, 800, 800}, nullptr, false);
        bar.Create("Libraries", &frame, CLibraryBar::kBarId, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT);
        library->SetModified(FALSE);
        bar.AddLibrary(std::move(library));
        bar.MoveWindow(0, 0, 200, 700);
        bar.Relayout();
        bar.UpdateWindow();
    }
    ~DragBench() { bar.GetLibrary(0)->SetModified(FALSE); }
};

/// A group of 1,000 figures from a drawing dragged in and dropped: the drag picture (its
/// thumbnail), the reading and the new item; the item is taken out again untimed.
void BM_DropThousandFigureGroupOntoBar(benchmark::State& state)
{
    DragBench bench(std::make_unique<CShapeLibrary>());
    COleDataSource source;
    source.CacheGlobalData(NativeClipboardFormat(), DrawingDragData(1000));
    COleDataObject data;
    data.Attach(&source);
    const CPoint point(100, 400);
    for (auto _ : state) {
        bench.bar.OnBarDragEnter(&data, 0, point);
        if (!bench.bar.OnBarDrop(&data, CLibraryBar::kEffectPut, point))
            state.SkipWithError("the group was not dropped");
        state.PauseTiming();
        bench.bar.GetLibrary(0)->RemoveItem(0);
        bench.bar.SelectItem(-1);
        state.ResumeTiming();
    }
}

/// One step of an item's drag over a bar of 2,000 items: the picture moved by a pixel.
void BM_DragOverTwoThousandItemBar(benchmark::State& state)
{
    DragBench bench(MakeLibrary());
    bench.bar.SelectItem(5);
    COleDataSource source;
    source.CacheGlobalData(LibraryObjectClipboardFormat(), bench.bar.BuildItemTransferData());
    COleDataObject data;
    data.Attach(&source);
    CPoint point(100, 300);
    bench.bar.OnBarDragEnter(&data, 0, point);
    int step = 0;
    for (auto _ : state) {
        point.x = 60 + (step++ % 80);
        benchmark::DoNotOptimize(bench.bar.OnBarDragOver(&data, 0, point));
    }
    bench.bar.OnBarDragLeave();
}

} // namespace

BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDrawingOfTheSameFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLibraryBar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropThousandFigureGroupOntoBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOverTwoThousandItemBar)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
