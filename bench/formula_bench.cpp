// The formula engine: compiling and evaluating typical formulas, the same arithmetic in
// muParser as the anchor (when it is installed), and recalculating the dependants of one
// changed cell through the page's link registry, as a chain and as a fan.
//
// Our formulas and muParser's say the same thing in each language: the formula language has
// no "^" and writes its functions with "_" and ";", and muParser has no units (10 mm is 100
// document units, 2 in is 508).

#include "core/cell.h"
#include "core/formula_engine.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <benchmark/benchmark.h>

#if defined(SCHEMOGRAPH_HAVE_MUPARSER)
#include <muParser.h>
#endif

#include <array>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TypicalFormula {
    const char* ours;
    const char* muParser;
};

constexpr std::array<TypicalFormula, 5> kFormulas = {{
    {"Width*0.5", "Width*0.5"},
    {"_IF(Height>10mm;1;0)", "Height>100?1:0"},
    {"_SQRT(_POW(Width;2)+_POW(Height;2))/2", "sqrt(Width^2+Height^2)/2"},
    {"Parent.Width*0.25+2 in", "ParentWidth*0.25+508"},
    {"_SQRT(Width*Width+Height*Height)/2", "sqrt(Width*Width+Height*Height)/2"},
}};

/// A document with one page shown through a drawing context: a group on the page and a
/// member in it, whose first user cell holds the formula.
class CFormulaPage {
public:
    CFormulaPage()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        m_Page->GetRoot()->SetContext(&m_Context);
        m_Group = Add(*m_Page->GetRoot());
        m_Member = Add(*m_Group);
        m_Group->Width.SetValue(400);
        m_Member->Width.SetValue(120);
        m_Member->Height.SetValue(90);
        m_Member->AppendUserCell(std::make_unique<CVariableRow>());
        g_pEvalContext = &m_Context;
    }

    CFigure& Member() { return *m_Member; }
    CCell& FormulaCell() { return m_Member->GetUserCells()[0]->X; }
    CDrawContext& Context() { return m_Context; }

private:
    static CGroupFigure* Add(CGroupFigure& parent)
    {
        auto group = std::make_unique<CGroupFigure>(&parent, CDPoint());
        CGroupFigure* added = group.get();
        parent.AddChild(std::move(group));
        return added;
    }

    CSchematDoc m_Document;
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
    CGroupFigure* m_Group = nullptr;
    CGroupFigure* m_Member = nullptr;
};

void CompileAndEvaluate(benchmark::State& state)
{
    CFormulaPage page;
    const TypicalFormula& formula = kFormulas[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(formula.ours);
    CCell& cell = page.FormulaCell();
    for (auto _ : state) {
        cell.SetFormula(formula.ours);
        if (!cell.Compile(&page.Member()))
            state.SkipWithError("does not compile");
        cell.ForceRecalc();
        benchmark::DoNotOptimize(cell.GetValue());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompileAndEvaluate)->DenseRange(0, kFormulas.size() - 1);

void Evaluate(benchmark::State& state)
{
    CFormulaPage page;
    const TypicalFormula& formula = kFormulas[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(formula.ours);
    CCell& cell = page.FormulaCell();
    cell.SetFormula(formula.ours);
    if (!cell.Compile(&page.Member()) || !cell.GetTokens()) {
        state.SkipWithError("does not compile");
        return;
    }
    const CTokenArray& tokens = *cell.GetTokens();
    for (auto _ : state) {
        g_bEvalOk = TRUE;
        benchmark::DoNotOptimize(g_FormulaEngine.EvaluateNumber(tokens));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Evaluate)->DenseRange(0, kFormulas.size() - 1);

#if defined(SCHEMOGRAPH_HAVE_MUPARSER)
void MuParserEvaluate(benchmark::State& state)
{
    const TypicalFormula& formula = kFormulas[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(formula.muParser);
    double width = 120;
    double height = 90;
    double parentWidth = 400;
    mu::Parser parser;
    parser.DefineVar("Width", &width);
    parser.DefineVar("Height", &height);
    parser.DefineVar("ParentWidth", &parentWidth);
    parser.SetExpr(formula.muParser);
    benchmark::DoNotOptimize(parser.Eval()); // the first Eval compiles to byte code
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Eval());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MuParserEvaluate)->DenseRange(0, kFormulas.size() - 1);

double ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

/// Our evaluation and muParser's of the same formula, in alternating batches of the same run,
/// so that both see the same machine: the counters give each one's time per evaluation and
/// the ratio, ours over muParser's (below 1 when ours is faster).
void EvaluateAgainstMuParser(benchmark::State& state)
{
    constexpr int kBatch = 4096;
    CFormulaPage page;
    const TypicalFormula& formula = kFormulas[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(formula.ours);
    CCell& cell = page.FormulaCell();
    cell.SetFormula(formula.ours);
    if (!cell.Compile(&page.Member()) || !cell.GetTokens()) {
        state.SkipWithError("does not compile");
        return;
    }
    const CTokenArray& tokens = *cell.GetTokens();
    double width = 120;
    double height = 90;
    double parentWidth = 400;
    mu::Parser parser;
    parser.DefineVar("Width", &width);
    parser.DefineVar("Height", &height);
    parser.DefineVar("ParentWidth", &parentWidth);
    parser.SetExpr(formula.muParser);
    g_bEvalOk = TRUE;
    const double oursValue = g_FormulaEngine.EvaluateNumber(tokens);
    if (!g_bEvalOk || parser.Eval() != oursValue) {
        const std::string error = "the two evaluations disagree: " + std::to_string(oursValue) +
                                  (g_bEvalOk ? "" : " (failed)");
        state.SkipWithError(error.c_str());
    }

    // The thread's processor time: on a shared machine the wall clock counts other programs.
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double start = ThreadCpuNanoseconds();
        for (int i = 0; i < kBatch; ++i) {
            g_bEvalOk = TRUE;
            benchmark::DoNotOptimize(g_FormulaEngine.EvaluateNumber(tokens));
        }
        const double middle = ThreadCpuNanoseconds();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(parser.Eval());
        theirs += ThreadCpuNanoseconds() - middle;
        ours += middle - start;
    }
    const double evaluations = static_cast<double>(state.iterations()) * kBatch;
    const double oursNs = ours / evaluations;
    const double theirsNs = theirs / evaluations;
    state.counters["ours_ns"] = oursNs;
    state.counters["muparser_ns"] = theirsNs;
    state.counters["ratio"] = theirsNs > 0 ? oursNs / theirsNs : 0.0;
}
BENCHMARK(EvaluateAgainstMuParser)->DenseRange(0, kFormulas.size() - 1);

void MuParserCompileAndEvaluate(benchmark::State& state)
{
    const TypicalFormula& formula = kFormulas[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(formula.muParser);
    double width = 120;
    double height = 90;
    double parentWidth = 400;
    mu::Parser parser;
    parser.DefineVar("Width", &width);
    parser.DefineVar("Height", &height);
    parser.DefineVar("ParentWidth", &parentWidth);
    for (auto _ : state) {
        parser.SetExpr(formula.muParser);
        benchmark::DoNotOptimize(parser.Eval());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MuParserCompileAndEvaluate)->DenseRange(0, kFormulas.size() - 1);
#endif

// ---- Recalculating the dependants of one changed cell

/// N user cells after a first one that holds a plain value: in a chain each reads the one
/// before, in a fan each reads the first.
class CDependants {
public:
    enum class Shape { Chain, Fan };

    CDependants(int count, Shape shape)
    {
        CFigure& figure = m_Page.Member();
        for (int i = 0; i < count; ++i)
            figure.AppendUserCell(std::make_unique<CVariableRow>());
        const auto rows = figure.GetUserCells();
        for (int i = 1; i <= count; ++i) {
            const int read = shape == Shape::Chain ? i : 1;
            CCell& cell = rows[static_cast<std::size_t>(i)]->X;
            cell.SetFormula("Variables1.X" + std::to_string(read) + "+1");
            m_Compiled = cell.Compile(&figure) && m_Compiled;
        }
        for (const auto& row : rows)
            row->X.Recalc(); // in order: every dependant starts current
    }

    bool IsCompiled() const { return m_Compiled; }

    /// One change batch: the first cell changes, and the registry recalculates the rest.
    void Change(double value)
    {
        CFigure& figure = m_Page.Member();
        CCell& first = figure.GetUserCells()[0]->X;
        m_Page.Context().BeginChange();
        first.SetValue(value);
        m_Page.Context().CellChanged(&first, &figure);
        m_Page.Context().EndChange();
    }

    /// The same recalculation without the registry: every dependant in order, the way the
    /// registry's pass reaches them, to tell the evaluator's share from the registry's.
    void RecalculateInOrder(double value)
    {
        const auto rows = m_Page.Member().GetUserCells();
        rows[0]->X.SetValue(value);
        for (const auto& row : rows)
            row->X.SetVisited(FALSE);
        for (const auto& row : rows)
            row->X.Recalc();
    }

    double Last() { return m_Page.Member().GetUserCells().back()->X.GetValue(); }

private:
    CFormulaPage m_Page;
    bool m_Compiled = true;
};

void Recalculate(benchmark::State& state, CDependants::Shape shape)
{
    const auto count = static_cast<int>(state.range(0));
    CDependants dependants(count, shape);
    if (!dependants.IsCompiled()) {
        state.SkipWithError("does not compile");
        return;
    }
    double value = 0;
    for (auto _ : state) {
        dependants.Change(++value);
        benchmark::DoNotOptimize(dependants.Last());
    }
    const double expected = shape == CDependants::Shape::Chain ? value + count : value + 1;
    if (dependants.Last() != expected)
        state.SkipWithError("a dependant was not recalculated");
    state.counters["per_dependant"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EvaluateChainInOrder(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    CDependants dependants(count, CDependants::Shape::Chain);
    double value = 0;
    for (auto _ : state) {
        dependants.RecalculateInOrder(++value);
        benchmark::DoNotOptimize(dependants.Last());
    }
    if (dependants.Last() != value + count)
        state.SkipWithError("a dependant was not recalculated");
    state.counters["per_dependant"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(EvaluateChainInOrder)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

void RecalculateChain(benchmark::State& state)
{
    Recalculate(state, CDependants::Shape::Chain);
}
BENCHMARK(RecalculateChain)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

void RecalculateFan(benchmark::State& state)
{
    Recalculate(state, CDependants::Shape::Fan);
}
BENCHMARK(RecalculateFan)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// ---- Binding a page: formulas that name other figures by id

/// Compiles, for every figure of a page of N, a formula that reads another figure by its id,
/// as binding a loaded page does: the time per formula must not grow with the page.
void CompileIdReferences(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    CSchematDoc document;
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    CPage& shown = document.GetDrawing().AddPage(std::move(page));
    document.RenumberPages();
    CDrawContext context;
    context.SetDrawing(&document.GetDrawing());
    context.SetPage(&shown);
    CGroupFigure& root = *shown.GetRoot();
    root.SetContext(&context);
    std::vector<CFigure*> figures;
    for (int i = 0; i < count; ++i) {
        auto figure = std::make_unique<CGroupFigure>(&root, CDPoint());
        figure->AppendUserCell(std::make_unique<CVariableRow>());
        figures.push_back(figure.get());
        root.AddChild(std::move(figure));
    }
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("ObjID" + std::to_string(1 + (i * 7919) % count) + ".Width*2");
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            CCell& cell = figures[static_cast<std::size_t>(i)]->GetUserCells()[0]->X;
            cell.SetFormula(texts[static_cast<std::size_t>(i)]);
            if (!cell.Compile(figures[static_cast<std::size_t>(i)]))
                state.SkipWithError("does not compile");
        }
    }
    state.counters["per_formula"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(CompileIdReferences)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
