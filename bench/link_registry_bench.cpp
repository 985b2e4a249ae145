// The link registry's bookkeeping on plain cells, without formulas to evaluate: registering
// links, marking and recalculating a change, and removing the links again, as a chain (each
// cell reads the one before) and as a fan (every cell reads one). The time per link must stay
// the same from a thousand links to a million.

#include "core/cell.h"
#include "figure/link_registry.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

namespace {

void RegisterChain(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto cells = std::make_unique<CDoubleCell[]>(count);
    CLinkRegistry links;
    for (auto _ : state) {
        for (std::size_t i = 1; i < count; ++i)
            links.AddDependant(&cells[i - 1], nullptr, &cells[i], nullptr);
        links.BeginUpdate();
        links.CellChanged(&cells[0], nullptr);
        links.Recalculate();
        for (std::size_t i = 0; i < count; ++i)
            links.RemoveCell(&cells[i]);
    }
    if (links.GetReferenceCount() != 0)
        state.SkipWithError("links were left behind");
    state.counters["per_link"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(RegisterChain)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void RegisterFan(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto cells = std::make_unique<CDoubleCell[]>(count);
    CDoubleCell hub;
    CLinkRegistry links;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            links.AddDependant(&hub, nullptr, &cells[i], nullptr);
        links.BeginUpdate();
        links.CellChanged(&hub, nullptr);
        links.Recalculate();
        for (std::size_t i = count; i-- > 0;)
            links.RemoveCell(&cells[i]);
    }
    if (links.GetReferenceCount() != 0)
        state.SkipWithError("links were left behind");
    state.counters["per_link"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(RegisterFan)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

/// Only the change batch, on links registered once: marking and recalculating a chain.
void RecalculateRegisteredChain(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto cells = std::make_unique<CDoubleCell[]>(count);
    CLinkRegistry links;
    for (std::size_t i = 1; i < count; ++i)
        links.AddDependant(&cells[i - 1], nullptr, &cells[i], nullptr);
    for (auto _ : state) {
        links.BeginUpdate();
        links.CellChanged(&cells[0], nullptr);
        links.Recalculate();
    }
    state.counters["per_link"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(RecalculateRegisteredChain)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
