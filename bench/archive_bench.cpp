// Reading a 64 MiB file of mixed records (an int, a double and a short string each) through the
// program's own archive, against one plain fread of the same file into memory: the speed of the
// disk cache and the copy, which no reader can beat.
//
// ArchiveReadRecords times a plain fread after every pass of the archive as well, and reports
// the counter fread_ratio: the fastest fread's CPU time over the fastest pass's, both from the
// same run, so that a busy machine disturbs the ratio little. 1 would be as fast as fread. The
// argument is the buffer size: 0 for the loading default, 4096 for the storing default.

#include "core/archive_ex.h"
#include "platform/files/file.h"
#include "platform/files/temp_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTargetBytes = std::size_t{64} << 20;

struct CScratch {
    std::optional<CTemporaryFile> file;
    std::size_t records = 0;
    std::size_t bytes = 0;
};

/// Writes the record file once for the whole run: records of an int, a double and a string of
/// 0 to 23 characters, until the file holds 64 MiB.
const CScratch& Scratch()
{
    static const CScratch scratch = [] {
        CScratch made;
        made.file = CTemporaryFile::Create("sgbench-archive-");
        if (!made.file)
            return made;
        CFile file(made.file->GetPath().c_str(), CFile::modeWrite | CFile::modeCreate);
        CArchiveEx ar(&file, CArchiveEx::store);
        const std::string letters = "abcdefghijklmnopqrstuvwxyz";
        std::size_t written = 0;
        while (written < kTargetBytes) {
            const auto i = static_cast<int>(made.records);
            const std::size_t length = made.records % 24;
            ar << i;
            ar.WriteDouble(i * 0.25);
            ar.WriteString(std::string_view(letters).substr(0, length));
            written += 4 + 8 + 4 + length;
            ++made.records;
        }
        ar.Close();
        made.bytes = written;
        return made;
    }();
    return scratch;
}

void SetThroughput(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

/// The CPU time this thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// One fread of the whole scratch file into `memory`; false when it failed.
bool FreadAll(const CScratch& scratch, std::vector<char>& memory)
{
    std::FILE* file = std::fopen(scratch.file->GetPath().c_str(), "rb");
    if (!file)
        return false;
    const std::size_t got = std::fread(memory.data(), 1, memory.size(), file);
    std::fclose(file);
    benchmark::DoNotOptimize(memory.data());
    benchmark::ClobberMemory();
    return got == memory.size();
}

void PlainFread(benchmark::State& state)
{
    const CScratch& scratch = Scratch();
    std::vector<char> memory(scratch.bytes, 1); // touched once, so page faults stay outside
    for (auto _ : state) {
        if (!FreadAll(scratch, memory)) {
            state.SkipWithError("fread failed");
            break;
        }
    }
    SetThroughput(state, scratch.bytes);
}

void ArchiveReadRecords(benchmark::State& state)
{
    const CScratch& scratch = Scratch();
    const auto bufferSize = static_cast<int>(state.range(0));
    std::vector<char> memory(scratch.bytes, 1);
    std::string text;
    double archiveSeconds = std::numeric_limits<double>::infinity();
    double freadSeconds = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const double start = ThreadSeconds();
        CFile file(scratch.file->GetPath().c_str(), CFile::modeRead);
        std::optional<CArchiveEx> archive;
        if (bufferSize > 0)
            archive.emplace(&file, CArchiveEx::load, bufferSize);
        else
            archive.emplace(&file, CArchiveEx::load);
        CArchiveEx& ar = *archive;
        std::int64_t sum = 0;
        double total = 0;
        for (std::size_t record = 0; record < scratch.records; ++record) {
            int n = 0;
            double x = 0;
            ar >> n;
            ar.ReadDouble(x);
            ar.ReadString(text);
            sum += n + static_cast<std::int64_t>(text.size());
            total += x;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        archiveSeconds = std::min(archiveSeconds, ThreadSeconds() - start);

        state.PauseTiming();
        const double freadStart = ThreadSeconds();
        if (!FreadAll(scratch, memory))
            state.SkipWithError("fread failed");
        freadSeconds = std::min(freadSeconds, ThreadSeconds() - freadStart);
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(scratch.records);
    if (archiveSeconds > 0 && std::isfinite(archiveSeconds))
        state.counters["fread_ratio"] = freadSeconds / archiveSeconds;
    SetThroughput(state, scratch.bytes);
}

void ArchiveWriteRecords(benchmark::State& state)
{
    const CScratch& scratch = Scratch();
    auto target = CTemporaryFile::Create("sgbench-archive-out-");
    if (!target) {
        state.SkipWithError("no scratch file");
        return;
    }
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (auto _ : state) {
        CFile file(target->GetPath().c_str(), CFile::modeWrite | CFile::modeCreate);
        CArchiveEx ar(&file, CArchiveEx::store);
        for (std::size_t record = 0; record < scratch.records; ++record) {
            const auto i = static_cast<int>(record);
            ar << i;
            ar.WriteDouble(i * 0.25);
            ar.WriteString(std::string_view(letters).substr(0, record % 24));
        }
        ar.Close();
    }
    SetThroughput(state, scratch.bytes);
}

BENCHMARK(PlainFread)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ArchiveReadRecords)
    ->ArgName("buffer")
    ->Arg(0)
    ->Arg(CArchiveEx::kDefaultBufferSize)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(ArchiveWriteRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
