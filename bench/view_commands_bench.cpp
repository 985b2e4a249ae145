// The commands on the selection over pages of N rectangles with a tenth of them selected (Select
// All selects every one), each followed by its undo: Select All, Group, Ungroup, Bring to Front,
// Send to Step Back and Delete; the redo of Group, Ungroup and Delete alone; and the record that
// undoes Group run while the group stands selected. The time per selected figure should stay
// about the same from a thousand figures to a hundred thousand; the Growth cases measure that
// ratio within one process.

#include "bench_scene.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace bench_scene;

constexpr UINT kSelectAll = 57642;
constexpr UINT kGroup = 32779;
constexpr UINT kUngroup = 32780;
constexpr UINT kBringToFront = 32782;
constexpr UINT kSendToStepBack = 33034;
constexpr UINT kDelete = 32775;

/// A page of N rectangles; every tenth one is selected.
class CommandScene {
public:
    explicit CommandScene(int count) : m_Scene(count) {}

    void SelectTenth()
    {
        CSchematView& view = m_Scene.View();
        view.DeselectByLayer(-1);
        const auto& figures = m_Scene.Figures();
        for (std::size_t i = 0; i < figures.size(); i += 10)
            view.SelectFigure(figures[i], FALSE);
    }

    void Run(UINT command) { m_Scene.View().OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }
    CSchematDoc& Document() { return m_Scene.Document(); }
    CSchematView& View() { return m_Scene.View(); }
    CGroupFigure& Root() { return m_Scene.Root(); }

private:
    PageScene m_Scene;
};

/// Ungroup's rounds group the selection first: once the Ungroup is undone, that Group is undone
/// too, so that every round starts from the page of single rectangles. (Left grouped, the next
/// round would select the group's members, which neither Group nor Ungroup takes.)
void UndoPreparedGroup(CommandScene& scene, UINT command)
{
    if (command == kUngroup)
        scene.Document().Undo();
}

/// The command and its undo (Ungroup: the group is made outside the timing); two untimed
/// rounds first, so that the timed ones reuse the allocator's pages.
void RunWithUndo(benchmark::State& state, UINT command)
{
    CommandScene scene(static_cast<int>(state.range(0)));
    const auto prepare = [&] {
        scene.SelectTenth();
        if (command == kUngroup)
            scene.Run(kGroup);
    };
    for (int round = 0; round < 2; ++round) {
        prepare();
        scene.Run(command);
        scene.Document().Undo();
        UndoPreparedGroup(scene, command);
    }
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        scene.Run(command);
        if (command != kSelectAll)
            scene.Document().Undo();
        state.PauseTiming();
        UndoPreparedGroup(scene, command);
        state.ResumeTiming();
    }
    const auto selected = command == kSelectAll ? state.range(0) : state.range(0) / 10;
    state.SetItemsProcessed(state.iterations() * selected);
}

/// The redo of the command alone: the command and its undo run untimed before each redo, and
/// the undo of the redo after it.
void RunRedo(benchmark::State& state, UINT command)
{
    CommandScene scene(static_cast<int>(state.range(0)));
    const auto prepare = [&] {
        scene.SelectTenth();
        if (command == kUngroup)
            scene.Run(kGroup);
        scene.Run(command);
        scene.Document().Undo();
    };
    for (int round = 0; round < 2; ++round) {
        prepare();
        scene.Document().Redo();
        scene.Document().Undo();
        UndoPreparedGroup(scene, command);
    }
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        scene.Document().Redo();
        state.PauseTiming();
        scene.Document().Undo();
        UndoPreparedGroup(scene, command);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) / 10));
}

/// The record that undoes Group, run with the group in the selection, so that its members take
/// the group's place in the selection (Undo empties the selection before its records run). The
/// group is made before and the record's inverse puts it back after, both untimed; the Group is
/// then undone as usual.
void BM_UngroupRecordWithGroupSelected(benchmark::State& state)
{
    CommandScene scene(static_cast<int>(state.range(0)));
    const auto ungroupRecord = [&]() -> CEditRecord* {
        CEditStep* step = scene.Document().GetDrawing().GetUndoHistory().GetCurrentStep();
        for (std::size_t i = 0; step && i < step->GetSize(); ++i) {
            if (step->GetAt(i)->GetKind() == EditKind::Ungroup)
                return step->GetAt(i);
        }
        return nullptr;
    };
    const auto round = [&](bool timed) {
        if (timed)
            state.PauseTiming();
        scene.SelectTenth();
        scene.Run(kGroup);
        CEditRecord* record = ungroupRecord();
        if (!record) {
            state.SkipWithError("Group left no record to undo it");
            if (timed)
                state.ResumeTiming();
            return false;
        }
        std::unique_ptr<CEditRecord> inverse = scene.Document().MakeInverseRecord(*record);
        if (timed)
            state.ResumeTiming();
        scene.Document().RunEditRecord(*record, TRUE);
        if (timed)
            state.PauseTiming();
        if (inverse)
            scene.Document().RunEditRecord(*inverse, FALSE);
        scene.Document().Undo();
        if (timed)
            state.ResumeTiming();
        return true;
    };
    for (int warm = 0; warm < 2; ++warm) {
        if (!round(false))
            return;
    }
    for (auto _ : state) {
        if (!round(true))
            break;
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) / 10));
}

/// The processor time the thread has spent, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// One round as RunWithUndo (redo FALSE) or RunRedo times it, preparation included; the
/// processor seconds of the timed part.
double TimedRound(CommandScene& scene, UINT command, bool redo)
{
    scene.SelectTenth();
    if (command == kUngroup)
        scene.Run(kGroup);
    if (redo) {
        scene.Run(command);
        scene.Document().Undo();
        const double start = ThreadSeconds();
        scene.Document().Redo();
        const double spent = ThreadSeconds() - start;
        scene.Document().Undo();
        UndoPreparedGroup(scene, command);
        return spent;
    }
    const double start = ThreadSeconds();
    scene.Run(command);
    if (command != kSelectAll)
        scene.Document().Undo();
    const double spent = ThreadSeconds() - start;
    UndoPreparedGroup(scene, command);
    return spent;
}

/// How much the time per selected figure grows from a page of a thousand figures to one of a
/// hundred thousand, both measured in one process: each iteration runs a round on the large
/// page, then a hundred on the small one (as many selected figures in all), so that both meet
/// about the same machine state. The counter `growth` is the median over the iterations of the
/// large page's time over the small page's; `large_ms` is the large page's median time per
/// round; `small_ms` is the median time of the small page's hundred rounds together.
void BM_Growth(benchmark::State& state, UINT command, bool redo)
{
    constexpr int kSmall = 1000;
    constexpr int kLarge = 100000;
    constexpr int kSmallRounds = kLarge / kSmall;
    CommandScene small(kSmall);
    CommandScene large(kLarge);
    for (int warm = 0; warm < 2; ++warm) {
        TimedRound(large, command, redo);
        for (int i = 0; i < kSmallRounds; ++i)
            TimedRound(small, command, redo);
    }
    std::vector<double> ratios;
    std::vector<double> largeTimes;
    std::vector<double> smallTimes;
    for (auto _ : state) {
        const double largeTime = TimedRound(large, command, redo);
        double smallTime = 0;
        for (int i = 0; i < kSmallRounds; ++i)
            smallTime += TimedRound(small, command, redo);
        largeTimes.push_back(largeTime);
        smallTimes.push_back(smallTime);
        ratios.push_back(smallTime > 0 ? largeTime / smallTime : 0.0);
    }
    const auto median = [](std::vector<double> values) {
        if (values.empty())
            return 0.0;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    state.counters["growth"] = median(ratios);
    state.counters["large_ms"] = median(largeTimes) * 1e3;
    state.counters["small_ms"] = median(smallTimes) * 1e3;
}

/// The view's scroll ranges measured afresh, as the undo of a command that changed the page
/// measures them: one walk over the page's stored bounds. Each round first reads through a
/// block larger than the processor's caches, untimed, so that the page comes in from memory
/// as it does after a command that walked a tenth of a long page.
void BM_ScrollRangeWalk(benchmark::State& state)
{
    CommandScene scene(static_cast<int>(state.range(0)));
    std::vector<std::uint64_t> evict(std::size_t{64} << 17); // 64 MiB
    std::uint64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < evict.size(); i += 8)
            sum += ++evict[i];
        state.ResumeTiming();
        scene.View().UpdateScrollRanges();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GroupRedo(benchmark::State& state)
{
    RunRedo(state, kGroup);
}

void BM_UngroupRedo(benchmark::State& state)
{
    RunRedo(state, kUngroup);
}

void BM_DeleteRedo(benchmark::State& state)
{
    RunRedo(state, kDelete);
}

void BM_SelectAll(benchmark::State& state)
{
    RunWithUndo(state, kSelectAll);
}

void BM_GroupAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kGroup);
}

void BM_UngroupAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kUngroup);
}

void BM_BringToFrontAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kBringToFront);
}

void BM_SendToStepBackAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kSendToStepBack);
}

void BM_DeleteAndUndo(benchmark::State& state)
{
    RunWithUndo(state, kDelete);
}

} // namespace

BENCHMARK(BM_SelectAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupAndUndo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UngroupAndUndo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BringToFrontAndUndo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendToStepBackAndUndo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAndUndo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UngroupRecordWithGroupSelected)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollRangeWalk)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupRedo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UngroupRedo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRedo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Growth, SelectAll, kSelectAll, false)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, GroupAndUndo, kGroup, false)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, UngroupAndUndo, kUngroup, false)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, BringToFrontAndUndo, kBringToFront, false)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, SendToStepBackAndUndo, kSendToStepBack, false)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, DeleteAndUndo, kDelete, false)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, GroupRedo, kGroup, true)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, UngroupRedo, kUngroup, true)->Iterations(15);
BENCHMARK_CAPTURE(BM_Growth, DeleteRedo, kDelete, true)->Iterations(15);

int main(int argc, char** argv)
{
    return RunViewBenchmarks(argc, argv);
}
