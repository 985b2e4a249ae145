// Recalculating the cached points of geometry figures: each iteration lets the N figures of a
// page rebuild the points of every row, as laying out a page does (the root group's
// UpdateChildrenRecursive, CGeometryFigure::RecalcGeometry per member; a rectangle of four
// LineTo rows, an ellipse of four EllipseTo rows, a spline of five knots). The time per cached
// point must stay the same from a thousand figures to a hundred thousand. The same figures
// recalculated one call at a time, with nothing read ahead, are measured apart, and so are the
// rows' auxiliary cells, which are re-derived only when the geometry itself is edited (per row).

#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Shape { Rectangle, Ellipse, Spline };

struct RowSpec {
    int kind;
    CDPoint point;
    std::vector<double> cells; // A, B, C, D
};

void AddSection(CGeometryFigure& figure, const std::vector<RowSpec>& rows)
{
    auto created = std::make_unique<CGeometrySection>(&figure);
    CGeometrySection& section = *created;
    const int sectionIndex = figure.AppendGeometrySection(std::move(created));
    for (const RowSpec& spec : rows) {
        const int rowIndex = section.GetRowCount();
        std::unique_ptr<CGeometryRow> row;
        if (spec.kind == RowKind::Start)
            row = std::make_unique<CStartRow>(&figure, &section, sectionIndex);
        else if (spec.kind == RowKind::SplineStart)
            row = std::make_unique<CSplineStartRow>(&figure, rowIndex, &section, sectionIndex);
        else if (spec.kind == RowKind::SplineKnot)
            row = std::make_unique<CSplineKnotRow>(&figure, rowIndex, &section, sectionIndex);
        else
            row = std::make_unique<CPathRow>(&figure, rowIndex, &section, sectionIndex, spec.kind);
        row->X.SetValue(spec.point.x);
        row->Y.SetValue(spec.point.y);
        int part = RowPart::A;
        for (const double value : spec.cells) {
            if (CCell* cell = row->GetCell(part++))
                cell->SetValue(value);
        }
        row->UpdateFactors();
        section.AppendRow(std::move(row));
    }
    for (int i = 1; i < section.GetRowCount(); ++i)
        section.GetRow(i)->RecomputeHandles();
}

std::unique_ptr<CGeometryFigure> MakeFigure(Shape shape, double x)
{
    auto figure = std::make_unique<CGeometryFigure>();
    figure->Width.SetValue(100);
    figure->Height.SetValue(50);
    figure->OriginX.SetValue(x);
    figure->OriginY.SetValue(30);
    figure->Angle.SetValue(0.3);
    switch (shape) {
    case Shape::Rectangle:
        AddSection(*figure, {{RowKind::Start, {0, 0}, {}},
                             {RowKind::LineTo, {100, 0}, {}},
                             {RowKind::LineTo, {100, 50}, {}},
                             {RowKind::LineTo, {0, 50}, {}},
                             {RowKind::LineTo, {0, 0}, {}}});
        break;
    case Shape::Ellipse: {
        const double c = std::sqrt(0.5);
        AddSection(*figure, {{RowKind::Start, {100, 25}, {}},
                             {RowKind::EllipseTo, {50, 50}, {50 + 50 * c, 25 + 25 * c, 2, 0}},
                             {RowKind::EllipseTo, {0, 25}, {50 - 50 * c, 25 + 25 * c, 2, 0}},
                             {RowKind::EllipseTo, {50, 0}, {50 - 50 * c, 25 - 25 * c, 2, 0}},
                             {RowKind::EllipseTo, {100, 25}, {50 + 50 * c, 25 - 25 * c, 2, 0}}});
        break;
    }
    case Shape::Spline:
        AddSection(*figure, {{RowKind::Start, {0, 25}, {}},
                             {RowKind::SplineStart, {0, 25}, {0, 25}},
                             {RowKind::SplineKnot, {20, 0}, {20, 0, 20, 0}},
                             {RowKind::SplineKnot, {40, 50}, {40, 50, 40, 50}},
                             {RowKind::SplineKnot, {60, 0}, {60, 0, 60, 0}},
                             {RowKind::SplineKnot, {80, 50}, {80, 50, 80, 50}},
                             {RowKind::SplineKnot, {100, 25}, {100, 25, 100, 25}}});
        break;
    }
    return figure;
}

/// The figures of a page: members of its root group.
using Page = std::unique_ptr<CGroupFigure>;

template <class Action>
void ForEachFigure(const Page& page, Action action)
{
    for (const auto& member : page->GetChildren())
        action(static_cast<CGeometryFigure&>(*member));
}

std::size_t CountPoints(const Page& page)
{
    std::size_t points = 0;
    ForEachFigure(page, [&points](CGeometryFigure& figure) {
        for (const auto& section : figure.GetSections()) {
            for (const auto& row : section->m_Rows)
                points += row->GetPoints().size();
        }
    });
    return points;
}

std::size_t CountRows(const Page& page)
{
    std::size_t rows = 0;
    ForEachFigure(page, [&rows](CGeometryFigure& figure) {
        for (const auto& section : figure.GetSections())
            rows += section->m_Rows.size();
    });
    return rows;
}

void RecalcAll(const Page& page)
{
    page->UpdateChildrenRecursive();
}

void RecalcOneByOne(const Page& page)
{
    ForEachFigure(page, [](CGeometryFigure& figure) { figure.RecalcGeometry(); });
}

void RederiveAll(const Page& page)
{
    ForEachFigure(page, [](CGeometryFigure& figure) { figure.RederiveRows(); });
}

Page MakePage(Shape shape, std::size_t count)
{
    auto page = std::make_unique<CGroupFigure>();
    for (std::size_t i = 0; i < count; ++i)
        page->AddChild(MakeFigure(shape, static_cast<double>(i % 1000)));
    // The curve state of the arc and ellipse rows (centre, radii, sweep) is derived from their
    // cells with the auxiliary cells; without it an ellipse row caches only its end point.
    RederiveAll(page);
    return page;
}

// Reports the time per unit of work as "per_point" or "per_row".
void SetPerUnit(benchmark::State& state, const char* name, std::size_t units)
{
    state.counters[name] = benchmark::Counter(static_cast<double>(units),
                                              benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void RecalcPoints(benchmark::State& state, Shape shape, void (*recalc)(const Page&))
{
    const Page page = MakePage(shape, static_cast<std::size_t>(state.range(0)));
    recalc(page);
    for (auto _ : state) {
        recalc(page);
        benchmark::ClobberMemory();
    }
    const std::size_t points = CountPoints(page);
    state.counters["points"] = static_cast<double>(points);
    SetPerUnit(state, "per_point", points);
}

void RederiveRows(benchmark::State& state, Shape shape)
{
    const Page page = MakePage(shape, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RederiveAll(page);
        benchmark::ClobberMemory();
    }
    SetPerUnit(state, "per_row", CountRows(page));
}

// Each pass for each shape at 10^3, 10^4 and 10^5 figures, named by pass and shape
// ("RecalcRectangles", "RecalcEllipsesOneByOne", "RederiveSplines", ...).
[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, Shape> shapes[] = {
        {"Rectangles", Shape::Rectangle}, {"Ellipses", Shape::Ellipse}, {"Splines", Shape::Spline}};
    const auto add = [](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(), body)
            ->RangeMultiplier(10)
            ->Range(1000, 100000)
            ->Unit(benchmark::kMillisecond);
    };
    for (const auto& [name, shape] : shapes)
        add(std::string("Recalc") + name,
            [shape](benchmark::State& state) { RecalcPoints(state, shape, RecalcAll); });
    for (const auto& [name, shape] : shapes)
        add(std::string("Recalc") + name + "OneByOne",
            [shape](benchmark::State& state) { RecalcPoints(state, shape, RecalcOneByOne); });
    for (const auto& [name, shape] : shapes)
        add(std::string("Rederive") + name,
            [shape](benchmark::State& state) { RederiveRows(state, shape); });
    return true;
}();

} // namespace

BENCHMARK_MAIN();
