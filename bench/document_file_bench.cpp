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
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

// Fills in the row and hands it to the section. The index is the row count before the append, so
// the first row gets 0. X and Y start as plain numbers; a caller that wants a formula sets it
// afterwards through GetRow.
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
    // Ids start at 1, one above the index. The Sheet references below rely on this: "Sheet.i"
    // names figure i - 1.
    f.SetId(i + 1);
    f.Width.SetValue(100);
    f.Height.SetValue(50);
    // The figures stand in rows of 100, spaced 150 across and 100 down: figure 205 falls in column
    // 5 of row 2, at (750, 200).
    f.OriginX.SetValue(150.0 * (i % 100));
    f.OriginY.SetValue(100.0 * (i / 100));
    // The local pin is the middle of the figure, so OriginX and OriginY place its centre. WriteSvg
    // counts on that when it works out corners.
    f.LocPinX.SetFormula("Width*0.5");
    f.LocPinY.SetFormula("Height*0.5");
    auto section = std::make_unique<CGeometrySection>(&f);
    AddRow(f, *section, std::make_unique<CStartRow>(), RowKind::Start, 0, 0);
    // The first line is figure 2, so both figures it names exist already. Its begin follows
    // Sheet.1 (figure 0) and its end Sheet.2 (figure 1).
    if (i % 3 == 2) {
        f.Set2DFlag(FALSE);
        f.BeginX().SetFormula("Sheet." + std::to_string(i - 1) + "!OriginX");
        f.BeginY().SetFormula("Sheet." + std::to_string(i - 1) + "!OriginY");
        f.EndX().SetFormula("Sheet." + std::to_string(i) + "!OriginX");
        f.EndY().SetFormula("Sheet." + std::to_string(i) + "!OriginY");
        AddRow(f, *section, std::make_unique<CPathRow>(), RowKind::LineTo, 100, 0);
        // Row 0 is the start row, so row 1 is the end of the line. The formula takes the place of
        // the constant 100 given above.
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
    // The rows hold raw pointers to the section and the figure. Both are handed on by moving their
    // unique_ptr, which leaves the objects at the same address, so the pointers stay valid.
    f.AppendGeometrySection(std::move(section));
    f.GetTextBlock()->SetText("Figure " + std::to_string(i));
    auto run = std::make_unique<CharRun>();
    // The run's end is taken from the text and so must come after SetText. "Figure 12" gives 9,
    // one run over the whole text.
    run->End = static_cast<int>(f.GetTextBlock()->GetText().size());
    f.GetTextBlock()->GetCharRuns().push_back(std::move(run));
    f.GetTextBlock()->GetParaRuns().push_back(std::make_unique<ParaRun>());
    return figure;
}

// Figures are added in index order, so a line comes after the two figures its formulas name.
void BuildDrawing(CSchematDoc& document, int figures)
{
    document.GetDrawing().SetDefaultColors();
    FontDescription font;
    document.GetDrawing().GetFonts().push_back(font.Set("Arial", 0, 0));
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    // The page pointer is empty after the move, so the root is reached through the page that
    // AddPage returns.
    CGroupFigure& root = *document.GetDrawing().AddPage(std::move(page)).GetRoot();
    for (int i = 0; i < figures; ++i)
        root.AddChild(MakeFigure(i));
}

// Gives the path of a newly created temporary file, or an empty string if none could be created.
// Removing the file is left to the benchmark that asked for it.
std::string TempPath(const char* prefix)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(prefix, ".sgd");
    return file ? file->Release() : std::string();
}

/// The best time of an iteration of a benchmark per figure count, for the ratios.
std::map<std::int64_t, double>& BestTimes(const char* which)
{
    // The times must outlive the benchmark functions, since main prints them after the runs. Keys
    // are strings, so equal names meet in one entry wherever the literal stands.
    static std::map<std::string, std::map<std::int64_t, double>> times;
    return times[which];
}

// The caller takes the start time right before the work. The clock is read here before the map
// lookup, which therefore stays out of the kept time.
void KeepBest(const char* which, std::int64_t count, std::chrono::steady_clock::time_point start)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double& best = BestTimes(which)[count];
    // A new map entry is 0, which stands for no time yet. Without that case the minimum would stay
    // 0 for good.
    best = best == 0 ? seconds : std::min(best, seconds);
}

// Writes the shortest text that reads back as the same double, whatever the locale: 150.0 becomes
// "150". to_chars adds no terminating zero, so the length comes from result.ptr; 32 characters are
// enough for any double.
std::string NumberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

/// The SVG of the figures BuildDrawing makes, written by libxml2's writer: figure i a
/// rectangle, an ellipse or a line at its place, each with its text.
bool WriteSvg(const std::string& path, int figures)
{
    xmlTextWriterPtr writer = xmlNewTextWriterFilename(path.c_str(), 0);
    if (!writer)
        return false;
    auto attribute = [writer](const char* name, const std::string& value) {
        xmlTextWriterWriteAttribute(writer, BAD_CAST name, BAD_CAST value.c_str());
    };
    auto number = [&](const char* name, double value) { attribute(name, NumberText(value)); };
    xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
    xmlTextWriterStartElement(writer, BAD_CAST "svg");
    attribute("xmlns", "http://www.w3.org/2000/svg");
    for (int i = 0; i < figures; ++i) {
        const double x = 150.0 * (i % 100);
        const double y = 100.0 * (i / 100);
        // The group stays open around the shape and its text, and is closed by the last of the
        // three end calls in the loop body.
        xmlTextWriterStartElement(writer, BAD_CAST "g");
        attribute("id", "f" + std::to_string(i + 1));
        if (i % 3 == 2) {
            xmlTextWriterStartElement(writer, BAD_CAST "line");
            number("x1", x - 150);
            number("y1", y);
            number("x2", x);
            number("y2", y);
            attribute("style", "stroke:#000000");
        } else if (i % 3 == 1) {
            xmlTextWriterStartElement(writer, BAD_CAST "ellipse");
            number("cx", x);
            number("cy", y);
            number("rx", 50);
            number("ry", 25);
            attribute("style", "fill:#ffffff;stroke:#000000");
        } else {
            xmlTextWriterStartElement(writer, BAD_CAST "rect");
            // SVG places a rectangle by its corner, while x and y are the centre. Figure 3 has its
            // centre at (450, 0) and so its corner at (400, -25).
            number("x", x - 50);
            number("y", y - 25);
            number("width", 100);
            number("height", 50);
            attribute("style", "fill:#ffffff;stroke:#000000");
        }
        xmlTextWriterEndElement(writer);
        xmlTextWriterStartElement(writer, BAD_CAST "text");
        number("x", x);
        number("y", y);
        attribute("style", "font-family:Arial;font-size:10pt;text-anchor:middle");
        // The cast applies to the result of c_str(), as the call binds tighter. The temporary
        // string lives until the write returns.
        xmlTextWriterWriteString(writer, BAD_CAST("Figure " + std::to_string(i)).c_str());
        xmlTextWriterEndElement(writer);
        xmlTextWriterEndElement(writer);
    }
    // Ending the document also closes the svg element, which has no end call of its own.
    xmlTextWriterEndDocument(writer);
    // Freeing the writer flushes and closes the file, so the caller's time includes this and the
    // file size read later is complete.
    xmlFreeTextWriter(writer);
    return true;
}

// The save and libxml2's write of the same figures take turns, so that both meet the same
// state of the machine; the benchmark's time is the save's.
void BM_SaveDocument(benchmark::State& state)
{
    RegisterCompoundStorageProvider();
    const int figures = static_cast<int>(state.range(0));
    CSchematDoc document;
    BuildDrawing(document, figures);
    const std::string path = TempPath("sgbench-save-");
    const std::string svgPath = TempPath("sgbench-svg-");
    for (auto _ : state) {
        // This second clock feeds the ratio main prints, separately from the library's own timing.
        // The library may call the function several times with the same count; KeepBest keeps the
        // best over all those calls.
        auto start = std::chrono::steady_clock::now();
        if (!document.WriteDocumentFile(path.c_str()))
            state.SkipWithError("the document was not written");
        KeepBest("save", figures, start);
        // The SVG write lies between pause and resume, so it does not count towards the save's
        // reported time.
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        if (!WriteSvg(svgPath, figures))
            state.SkipWithError("the SVG was not written");
        KeepBest("xml write", figures, start);
        state.ResumeTiming();
    }
    state.counters["svg_bytes"] = static_cast<double>(std::filesystem::file_size(svgPath));
    std::filesystem::remove(svgPath);
    // The library multiplies the figure count by the iterations and divides by the time: 1,000
    // figures saved 50 times in 2 seconds give 25,000 per second.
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
        // The inner scope destroys the built document before the timing starts, leaving just the
        // file.
        CSchematDoc document;
        BuildDrawing(document, figures);
        document.WriteDocumentFile(path.c_str());
    }
    for (auto _ : state) {
        // A new document per iteration keeps figures of the last open out of this one. Its
        // construction and destruction are part of the measured time.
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
        // The save runs only if the open succeeded, so a failed read does not overwrite the file.
        // From the second iteration on, the file read is the one the previous iteration wrote.
        if (!document.OnOpenDocument(path.c_str()) || !document.WriteDocumentFile(path.c_str()))
            state.SkipWithError("the round trip failed");
    }
    state.counters["figures_per_second"] = benchmark::Counter(
        static_cast<double>(figures), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

} // namespace

// The arguments are the figure counts, which the functions read with state.range(0).
BENCHMARK(BM_SaveDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSaveDocument)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The ratio lines need the times gathered during the run, so they are printed after it. If a
// filter leaves out the save benchmark, the map is empty and no line appears.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [count, save] : BestTimes("save")) {
        // The lookup may add an entry of 0 for a missing count, which the test below leaves out.
        // It does not disturb the loop, which walks a different inner map.
        const double write = BestTimes("xml write")[count];
        // Best times of 0.012 s and 0.010 s print as 12.00 ms / 10.00 ms = 1.200; below 1 the save
        // was the faster.
        if (save > 0 && write > 0)
            std::printf("save of %lld figures, ours / libxml2 writing the SVG, best of each: "
                        "%.2f ms / %.2f ms = %.3f\n",
                        static_cast<long long>(count), save * 1e3, write * 1e3, save / write);
    }
    return 0;
}
