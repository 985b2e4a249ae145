// Welding the loose segments of an imported drawing: N two-point sections that together form one
// zigzag chain, in shuffled order and direction, welded by JoinOpenSections. The time per
// section must stay about the same from a thousand sections to ten thousand.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Segment i of the chain joins points i and i + 1, which step 10 to the right and alternate
// between heights 0 and 10. Every segment becomes a section of its own in one figure, and the
// benchmark times only the join. Neighbouring segments compute their shared point with the same
// function, so their ends match exactly, with no rounding gap.
CDPoint ChainPoint(std::size_t i)
{
    return {static_cast<double>(i) * 10.0, (i % 2 == 0) ? 0.0 : 10.0};
}

void AddSegment(CGeometryFigure& figure, CDPoint from, CDPoint to)
{
    auto created = std::make_unique<CGeometrySection>(&figure);
    CGeometrySection& section = *created;
    // The section goes into the figure first because its rows need the index returned here; the
    // reference stays good, as only ownership moves.
    const int index = figure.AppendGeometrySection(std::move(created));
    auto start = std::make_unique<CStartRow>(&figure, &section, index);
    start->X.SetValue(from.x);
    start->Y.SetValue(from.y);
    start->UpdateFactors();
    section.AppendRow(std::move(start));
    auto line = std::make_unique<CPathRow>(&figure, 1, &section, index, RowKind::LineTo);
    line->X.SetValue(to.x);
    line->Y.SetValue(to.y);
    line->UpdateFactors();
    section.AppendRow(std::move(line));
}

std::unique_ptr<CGeometryFigure> MakeLooseChain(std::size_t count, unsigned seed)
{
    // One generator with a fixed seed supplies both the shuffle and the directions, so every
    // iteration welds an identical chain.
    std::mt19937 random(seed);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), random);
    auto figure = std::make_unique<CGeometryFigure>();
    figure->Width.SetValue(static_cast<double>(count) * 10.0);
    figure->Height.SetValue(10);
    for (const std::size_t i : order) {
        if (random() % 2 == 0)
            AddSegment(*figure, ChainPoint(i), ChainPoint(i + 1));
        else
            AddSegment(*figure, ChainPoint(i + 1), ChainPoint(i));
    }
    return figure;
}

void JoinLooseSegments(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::size_t sections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Joining changes the figure, so each iteration needs a fresh one, built off the clock.
        std::unique_ptr<CGeometryFigure> figure = MakeLooseChain(count, 7);
        state.ResumeTiming();
        benchmark::DoNotOptimize(figure->JoinOpenSections());
        state.PauseTiming();
        sections = static_cast<std::size_t>(figure->GetGeometrySectionCount());
        // Freed explicitly while the clock is stopped; left to the end of the scope, the
        // destructor would run after ResumeTiming and be counted.
        figure.reset();
        state.ResumeTiming();
    }
    state.counters["sections_after"] = static_cast<double>(sections);
    // The inverted rate is seconds per section: 2 ms for 1000 sections reads as 2 microseconds.
    state.counters["per_section"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(JoinLooseSegments)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
