// The road from a file to a shown page and back: opening a drawing of 1,000, 10,000 and 100,000
// figures and binding its page to a drawing view (offscreen), and saving it. The drawing holds
// three kinds of figure in equal numbers of units: pairs of boxes with connection points joined
// by a routed connector glued to both, free lines, and text boxes. libxml2 reading and writing
// an SVG of the same figures, timed in the same run, is the measure: after the runs a table
// gives the time per figure at each size and the ratios against it, then the heap per figure and
// the time to open, show and close the largest drawing in a fresh process.

#include "bench_scene.h"
#include "core/formula_token.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/files/temp_file.h"
#include "platform/framework/frame_wnd.h"
#include "resources/bitmap_resources.h"
#include "resources/string_table.h"
#include "storage/api/compound_storage_provider.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <malloc.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};
constexpr int kFiguresPerUnit = 5; // two boxes, their connector, a line, a text box
constexpr int kUnitsPerRow = 100;
constexpr double kUnitWidth = 800;
constexpr double kUnitHeight = 600;
constexpr double kBoxWidth = 100;
constexpr double kBoxHeight = 50;
constexpr double kTextWidth = 200;
constexpr double kTextHeight = 80;

/// Where the figures of unit k lie on the page; the drawing and the SVG are made from it.
struct Unit {
    CDPoint left;  // centre of the first box
    CDPoint right; // centre of the second box
    CDPoint lineBegin;
    CDPoint lineEnd;
    CDPoint text; // top left corner of the text box

    explicit Unit(int k)
    {
        const double x = kUnitWidth * (k % kUnitsPerRow);
        const double y = kUnitHeight * (k / kUnitsPerRow);
        left = {x + 100, y + 100};
        right = {x + 500, y + 150};
        lineBegin = {x + 50, y + 300};
        lineEnd = {x + 650, y + 350};
        text = {x + 150, y + 420};
    }
    CDPoint From() const { return {left.x + kBoxWidth / 2, left.y}; }
    CDPoint To() const { return {right.x - kBoxWidth / 2, right.y}; }
};

/// A drawing of the units built in memory, the way the tools build its figures.
class DrawingBuilder {
public:
    explicit DrawingBuilder(int figures)
    {
        CDrawing& drawing = m_Document.GetDrawing();
        drawing.SetDefaultColors();
        FontDescription font;
        drawing.GetFonts().push_back(font.Set("Arial", 0, 0));
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &drawing.AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&drawing);
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        Root().SetContext(&m_Context);
        // The page's extent is brought up to date once, not after every connector's batch.
        m_Page->SetUpdatesHeld(TRUE);
        for (int k = 0; k < figures / kFiguresPerUnit; ++k)
            AddUnit(Unit(k));
        m_Page->SetUpdatesHeld(FALSE);
        m_Page->SetExtentPending(TRUE);
        m_Page->FlushUpdates();
    }

    bool Write(const std::string& path) { return m_Document.WriteDocumentFile(path.c_str()); }

private:
    CGroupFigure& Root() { return *m_Page->GetRoot(); }

    CGeometryFigure& AddBox(CDPoint corner, double width, double height)
    {
        CGeometryFigure& box = bench_scene::AddEmptyFigure(Root(), corner, width, height);
        box.SetId(m_Context.NextFreeId());
        box.SetContext(&m_Context);
        CGeometrySection& section = *box.GetGeometrySection(0);
        auto start = std::make_unique<CStartRow>(&box, &section, 0);
        start->X.SetDouble(0);
        start->Y.SetDouble(0);
        section.AppendRow(std::move(start));
        for (const CDPoint c :
             {CDPoint(width, 0), CDPoint(width, height), CDPoint(0, height), CDPoint(0, 0)}) {
            auto row = std::make_unique<CPathRow>(&box, section.GetRowCount(), &section, 0,
                                                  RowKind::LineTo);
            row->X.SetDouble(c.x);
            row->Y.SetDouble(c.y);
            row->X.MakeScaled(&box.Width, c.x / width);
            row->Y.MakeScaled(&box.Height, c.y / height);
            section.AppendRow(std::move(row));
        }
        section.m_Filled.SetValue(1);
        box.SetFillPattern(1);
        bench_scene::FinishFigure(box);
        return box;
    }

    CGeometryFigure& AddConnectedBox(CDPoint centre)
    {
        const CDPoint corner(centre.x - kBoxWidth / 2, centre.y - kBoxHeight / 2);
        CGeometryFigure& box = AddBox(corner, kBoxWidth, kBoxHeight);
        for (const CDPoint side :
             {CDPoint(0, kBoxHeight / 2), CDPoint(kBoxWidth / 2, 0),
              CDPoint(kBoxWidth, kBoxHeight / 2), CDPoint(kBoxWidth / 2, kBoxHeight)})
            box.AddConnectionPoint({corner.x + side.x, corner.y + side.y});
        return box;
    }

    void AddUnit(const Unit& unit)
    {
        CGeometryFigure& left = AddConnectedBox(unit.left);
        CGeometryFigure& right = AddConnectedBox(unit.right);
        AddConnector(left, 2, right, 0, unit.From(), unit.To());

        auto line = std::make_unique<CGeometryFigure>(&Root(), unit.lineBegin, unit.lineEnd);
        line->SetTrackMode(-1);
        Root().AddChild(std::move(line));

        CGeometryFigure& text = AddBox(unit.text, kTextWidth, kTextHeight);
        text.SetLineStyle(0);
        text.SetFillPattern(0);
        CTextBlock& block = *text.GetTextBlock();
        block.SetText("Text " + std::to_string(m_TextCount++));
        auto run = std::make_unique<CharRun>();
        run->End = static_cast<int>(block.GetText().size());
        block.GetCharRuns().push_back(std::move(run));
        block.GetParaRuns().push_back(std::make_unique<ParaRun>());
    }

    // Glued to the two connection points directly, as the end drags of the connector tool
    // leave it, then routed in one change batch.
    void AddConnector(CFigure& begin, int beginPoint, CFigure& end, int endPoint, CDPoint from,
                      CDPoint to)
    {
        auto created = CConnectorFigure::CreateOrthogonal(&Root(), from);
        CConnectorFigure& connector = *created;
        Root().AddChild(std::move(created));
        connector.SetId(m_Context.NextFreeId());
        connector.SetContext(&m_Context);
        connector.SetParentTransform(Root().GetChildTransform());
        connector.SetTrackMode(-1);
        connector.BeginX().SetValue(from.x);
        connector.BeginY().SetValue(from.y);
        connector.EndX().SetValue(to.x);
        connector.EndY().SetValue(to.y);
        CConnectRow* a = begin.GetConnectionPoint(beginPoint);
        CConnectRow* b = end.GetConnectionPoint(endPoint);
        connector.SetBeginConnect(&begin);
        connector.SetEndConnect(&end);
        connector.BeginXRef().SetTarget(&a->X);
        connector.BeginYRef().SetTarget(&a->Y);
        connector.EndXRef().SetTarget(&b->X);
        connector.EndYRef().SetTarget(&b->Y);
        m_Context.AddGlue(&connector, &begin);
        m_Context.AddGlue(&connector, &end);
        m_Context.BeginChange();
        for (CCell* cell :
             {static_cast<CCell*>(&connector.BeginX()), static_cast<CCell*>(&connector.BeginY()),
              static_cast<CCell*>(&connector.EndX()), static_cast<CCell*>(&connector.EndY())})
            m_Context.CellChanged(cell, &connector);
        connector.AddChangeFlags(ChangeBit::EndpointsMoved);
        m_Context.EndChange();
    }

    CSchematDoc m_Document;
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
    int m_TextCount = 0;
};

/// A document opened from its file and shown in a drawing view, its page bound to the view.
class ShownDocument {
public:
    bool Open(const std::string& path)
    {
        if (!m_Document.OnOpenDocument(path.c_str()))
            return false;
        using namespace bench_scene;
        const int bar = CFrameWnd::kScrollBarSize;
        m_Frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
        m_View.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &m_Frame, 1, &m_Document);
        m_View.OnInitialUpdate(); // binds the first page
        CPage* page = m_Document.GetDrawing().GetPage(0);
        return page && page->IsLaidOut();
    }

    CSchematDoc& Document() { return m_Document; }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
};

std::string NumberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

/// Writes the SVG of the drawing's figures with libxml2's writer: a rectangle per box, a
/// polyline per connector, a line per line, a rectangle and a text per text box.
bool WriteSvg(const std::string& path, int figures)
{
    xmlTextWriterPtr writer = xmlNewTextWriterFilename(path.c_str(), 0);
    if (!writer)
        return false;
    auto attribute = [writer](const char* name, const std::string& value) {
        xmlTextWriterWriteAttribute(writer, BAD_CAST name, BAD_CAST value.c_str());
    };
    auto number = [&](const char* name, double value) { attribute(name, NumberText(value)); };
    auto rect = [&](const std::string& id, CDPoint corner, double width, double height,
                    const char* style) {
        xmlTextWriterStartElement(writer, BAD_CAST "rect");
        attribute("id", id);
        number("x", corner.x);
        number("y", corner.y);
        number("width", width);
        number("height", height);
        attribute("style", style);
        xmlTextWriterEndElement(writer);
    };
    xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
    xmlTextWriterStartElement(writer, BAD_CAST "svg");
    attribute("xmlns", "http://www.w3.org/2000/svg");
    int id = 0;
    for (int k = 0; k < figures / kFiguresPerUnit; ++k) {
        const Unit unit(k);
        for (const CDPoint centre : {unit.left, unit.right})
            rect("f" + std::to_string(++id), {centre.x - kBoxWidth / 2, centre.y - kBoxHeight / 2},
                 kBoxWidth, kBoxHeight, "fill:#000000;stroke:#000000");
        const CDPoint from = unit.From();
        const CDPoint to = unit.To();
        const double middle = (from.x + to.x) / 2;
        xmlTextWriterStartElement(writer, BAD_CAST "polyline");
        attribute("id", "f" + std::to_string(++id));
        attribute("points", NumberText(from.x) + "," + NumberText(from.y) + " " +
                                NumberText(middle) + "," + NumberText(from.y) + " " +
                                NumberText(middle) + "," + NumberText(to.y) + " " +
                                NumberText(to.x) + "," + NumberText(to.y));
        attribute("style", "fill:none;stroke:#000000");
        xmlTextWriterEndElement(writer);
        xmlTextWriterStartElement(writer, BAD_CAST "line");
        attribute("id", "f" + std::to_string(++id));
        number("x1", unit.lineBegin.x);
        number("y1", unit.lineBegin.y);
        number("x2", unit.lineEnd.x);
        number("y2", unit.lineEnd.y);
        attribute("style", "stroke:#000000");
        xmlTextWriterEndElement(writer);
        xmlTextWriterStartElement(writer, BAD_CAST "g");
        attribute("id", "f" + std::to_string(++id));
        rect("r" + std::to_string(id), unit.text, kTextWidth, kTextHeight, "fill:none");
        xmlTextWriterStartElement(writer, BAD_CAST "text");
        number("x", unit.text.x + kTextWidth / 2);
        number("y", unit.text.y + kTextHeight / 2);
        attribute("style", "font-family:Arial;font-size:10pt;text-anchor:middle");
        xmlTextWriterWriteString(writer, BAD_CAST("Text " + std::to_string(k)).c_str());
        xmlTextWriterEndElement(writer);
        xmlTextWriterEndElement(writer);
    }
    xmlTextWriterEndDocument(writer);
    xmlFreeTextWriter(writer);
    return true;
}

/// The files of one size, made once: the drawing as the program saves it after it showed the
/// page (glue formulas built), and the SVG.
struct Files {
    std::string drawing;
    std::string svg;
};

std::string TempPath(const char* prefix, const char* extension)
{
    std::optional<CTemporaryFile> file = CTemporaryFile::Create(prefix, extension);
    return file ? file->Release() : std::string();
}

std::map<int, Files>& FileCache()
{
    static std::map<int, Files> files;
    return files;
}

const Files* FilesFor(int figures)
{
    auto found = FileCache().find(figures);
    if (found != FileCache().end())
        return &found->second;
    Files files{TempPath("sgbench-drawing-", ".sgd"), TempPath("sgbench-svg-", ".svg")};
    const std::string built = TempPath("sgbench-built-", ".sgd");
    {
        DrawingBuilder builder(figures);
        if (!builder.Write(built))
            return nullptr;
    }
    {
        ShownDocument shown;
        if (!shown.Open(built) || !shown.Document().WriteDocumentFile(files.drawing.c_str()))
            return nullptr;
    }
    std::filesystem::remove(built);
    if (!WriteSvg(files.svg, figures))
        return nullptr;
    return &FileCache().emplace(figures, files).first->second;
}

void SetPerFigure(benchmark::State& state, int figures)
{
    if (figures == 0)
        return;
    state.counters["per_figure"] = benchmark::Counter(
        static_cast<double>(figures),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenAndBind(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    const Files* files = FilesFor(figures);
    if (!files) {
        state.SkipWithError("the drawing was not made");
        return;
    }
    for (auto _ : state) {
        auto shown = std::make_unique<ShownDocument>();
        if (!shown->Open(files->drawing))
            state.SkipWithError("the drawing was not opened");
        state.PauseTiming(); // closing is not opening
        shown.reset();
        state.ResumeTiming();
    }
    SetPerFigure(state, figures);
}

void BM_Save(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    const Files* files = FilesFor(figures);
    ShownDocument shown;
    if (!files || !shown.Open(files->drawing)) {
        state.SkipWithError("the drawing was not opened");
        return;
    }
    const std::string path = TempPath("sgbench-save-", ".sgd");
    for (auto _ : state) {
        if (!shown.Document().WriteDocumentFile(path.c_str()))
            state.SkipWithError("the drawing was not saved");
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    SetPerFigure(state, figures);
}

void BM_XmlRead(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    const Files* files = FilesFor(figures);
    if (!files) {
        state.SkipWithError("the SVG was not made");
        return;
    }
    for (auto _ : state) {
        xmlDocPtr document = xmlReadFile(files->svg.c_str(), nullptr, XML_PARSE_NONET);
        if (!document)
            state.SkipWithError("the SVG was not read");
        state.PauseTiming();
        xmlFreeDoc(document);
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(files->svg));
    SetPerFigure(state, figures);
}

void BM_XmlWrite(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    const std::string path = TempPath("sgbench-svgout-", ".svg");
    for (auto _ : state) {
        if (!WriteSvg(path, figures))
            state.SkipWithError("the SVG was not written");
    }
    std::filesystem::remove(path);
    SetPerFigure(state, figures);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int size : kSizes)
        benchmark->Arg(size);
    benchmark->Unit(benchmark::kMillisecond);
}

// An empty drawing: what showing a drawing costs whatever its figures (the window and its
// pictures), which the table takes off the time per figure.
BENCHMARK(BM_OpenAndBind)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndBind)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_XmlRead)->Apply(Sizes);
BENCHMARK(BM_XmlWrite)->Apply(Sizes);

/// The console report, keeping each run's time per iteration for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || !run.aggregate_name.empty())
                continue;
            const int figures = std::atoi(run.run_name.args.c_str());
            m_Seconds[run.run_name.function_name][figures] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    void PrintTable() const
    {
        const double fixed = Seconds("BM_OpenAndBind", 0);
        std::printf("\nShowing an empty drawing: %.1f ms; \"net\" takes it off.\n", fixed * 1e3);
        std::printf("%9s %10s %10s %10s %10s %10s %10s %10s %10s\n", "figures", "open+bind", "net",
                    "save", "xml read", "xml write", "open/read", "net/read", "save/write");
        std::printf("%9s %10s %10s %10s %10s %10s\n", "", "us/figure", "us/figure", "us/figure",
                    "us/figure", "us/figure");
        for (const int figures : kSizes) {
            const double open = PerFigure("BM_OpenAndBind", figures);
            const double net = (Seconds("BM_OpenAndBind", figures) - fixed) * 1e6 / figures;
            const double save = PerFigure("BM_Save", figures);
            const double read = PerFigure("BM_XmlRead", figures);
            const double write = PerFigure("BM_XmlWrite", figures);
            std::printf("%9d %10.3f %10.3f %10.3f %10.3f %10.3f %10.2f %10.2f %10.2f\n", figures,
                        open, net, save, read, write, read > 0 ? open / read : 0.0,
                        read > 0 ? net / read : 0.0, write > 0 ? save / write : 0.0);
        }
    }

private:
    double Seconds(const std::string& function, int figures) const
    {
        const auto runs = m_Seconds.find(function);
        if (runs == m_Seconds.end())
            return 0;
        const auto run = runs->second.find(figures);
        return run == runs->second.end() ? 0 : run->second;
    }

    double PerFigure(const std::string& function, int figures) const
    {
        return Seconds(function, figures) * 1e6 / figures;
    }

    std::map<std::string, std::map<int, double>> m_Seconds;
};

std::size_t HeapInUse()
{
    // Large blocks (a registry's or a map's tables) are mapped apart from the heap's arenas.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// The heap a drawing of the largest size takes, per figure: read from its file, then with its
/// page bound to a view, and the sizes of the objects every figure holds.
void PrintMemory()
{
    const int figures = kSizes[std::size(kSizes) - 1];
    const auto files = FileCache().find(figures);
    if (files == FileCache().end())
        return;
    malloc_trim(0);
    const std::size_t before = HeapInUse();
    std::size_t read = 0;
    {
        CSchematDoc document;
        if (!document.OnOpenDocument(files->second.drawing.c_str()))
            return;
        read = HeapInUse() - before;
    }
    malloc_trim(0);
    const std::size_t empty = HeapInUse();
    auto shown = std::make_unique<ShownDocument>();
    if (!shown->Open(files->second.drawing))
        return;
    const std::size_t bound = HeapInUse() - empty;
    std::printf("\nHeap per figure at %d figures: %.0f B read, %.0f B read and shown\n", figures,
                static_cast<double>(read) / figures, static_cast<double>(bound) / figures);
    std::printf("Object sizes: geometry figure %zu, connector %zu, text block %zu, geometry "
                "section %zu, line row %zu, start row %zu, connection point %zu, double cell "
                "%zu, cell %zu, token array %zu, formula token %zu, numeric step %zu\n",
                sizeof(CGeometryFigure), sizeof(CConnectorFigure), sizeof(CTextBlock),
                sizeof(CGeometrySection), sizeof(CPathRow), sizeof(CStartRow), sizeof(CConnectRow),
                sizeof(CDoubleCell), sizeof(CCell), sizeof(CTokenArray), sizeof(FormulaToken),
                sizeof(NumericOp));
}

constexpr const char* kFreshProcessTag = "open+bind/close ms, heap bytes:";

/// Opening the drawing of the largest size in a process of its own, as the program does when it
/// starts with a file: the heap is new, so every page it takes is touched for the first time,
/// which the timed runs above (in a heap grown by the earlier runs) do not see. Closing the
/// drawing is timed as well. The heap it takes counts the pools of rows and cell parts too,
/// which the measure above misses: there they are filled again from what earlier runs freed.
void PrintFreshProcess()
{
    const int figures = kSizes[std::size(kSizes) - 1];
    const auto files = FileCache().find(figures);
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (files == FileCache().end() || error)
        return;
    const std::string command =
        "'" + self.string() + "' '--open_drawing=" + files->second.drawing + "' 2>/dev/null";
    double open = 0;
    double close = 0;
    double heap = 0;
    int runs = 0;
    for (int run = 0; run < 3; ++run) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return;
        char line[256] = {};
        double opened = 0;
        double closed = 0;
        double bytes = 0;
        bool read = false;
        while (std::fgets(line, sizeof(line), pipe)) {
            const std::string_view text(line);
            const std::size_t tag = std::char_traits<char>::length(kFreshProcessTag);
            if (text.starts_with(kFreshProcessTag))
                read = std::sscanf(line + tag, "%lf %lf %lf", &opened, &closed, &bytes) == 3;
        }
        if (pclose(pipe) != 0 || !read)
            return;
        open += opened;
        close += closed;
        heap += bytes;
        ++runs;
    }
    std::printf("\nIn a fresh process at %d figures (mean of %d): open+bind %.0f ms (%.2f us per "
                "figure), close %.0f ms; heap read and shown %.0f B per figure\n",
                figures, runs, open / runs, open / runs * 1e3 / figures, close / runs,
                heap / runs / figures);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    RegisterCompoundStorageProvider();
    // --write_drawing=PATH keeps the drawing of the largest size (or of --figures=N) at PATH
    // instead of timing, for opening it in the program; --open_drawing=PATH opens and shows
    // the drawing at PATH once, for a profiler.
    constexpr std::string_view kWriteOption = "--write_drawing=";
    constexpr std::string_view kFiguresOption = "--figures=";
    constexpr std::string_view kOpenOption = "--open_drawing=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(kOpenOption)) {
        const std::string path(std::string_view(argv[1]).substr(kOpenOption.size()));
        using Clock = std::chrono::steady_clock;
        const std::size_t heapBefore = HeapInUse();
        const Clock::time_point start = Clock::now();
        auto shown = std::make_unique<ShownDocument>();
        const bool opened = shown->Open(path);
        const Clock::time_point shownAt = Clock::now();
        const std::size_t heap = HeapInUse() - heapBefore;
        shown.reset();
        const Clock::time_point closed = Clock::now();
        std::printf("%s %.1f %.1f %zu\n", kFreshProcessTag,
                    std::chrono::duration<double, std::milli>(shownAt - start).count(),
                    std::chrono::duration<double, std::milli>(closed - shownAt).count(), heap);
        return opened ? 0 : 1;
    }
    if ((argc == 2 || argc == 3) && std::string_view(argv[1]).starts_with(kWriteOption)) {
        int figures = kSizes[std::size(kSizes) - 1];
        if (argc == 3) {
            const std::string_view option(argv[2]);
            if (!option.starts_with(kFiguresOption))
                return 2;
            figures = std::atoi(argv[2] + kFiguresOption.size());
            if (figures < kFiguresPerUnit)
                return 2;
        }
        const Files* files = FilesFor(figures);
        const std::string path(std::string_view(argv[1]).substr(kWriteOption.size()));
        std::error_code error;
        if (files)
            std::filesystem::copy_file(files->drawing, path,
                                       std::filesystem::copy_options::overwrite_existing, error);
        for (const auto& [count, made] : FileCache()) {
            std::filesystem::remove(made.drawing);
            std::filesystem::remove(made.svg);
        }
        return files && !error ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    PrintMemory();
    PrintFreshProcess();
    for (const auto& [figures, files] : FileCache()) {
        std::filesystem::remove(files.drawing);
        std::filesystem::remove(files.svg);
    }
    benchmark::Shutdown();
    return 0;
}
