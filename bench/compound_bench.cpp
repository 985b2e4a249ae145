// Writing and reading every stream of a 100 MiB compound file through the engine, against the
// plain file system moving the same bytes: reading the file whole with fread in the same
// process, and writing a copy of it with cat. Reading is also set against libgsf's "gsf cat"
// of the same streams, all of them in one process (so that the tool's start and its reading of
// the directory count once, as the engine's do). The program ends with the ratios of the times,
// each the best of its iterations, measured in the same run.

#include "platform/files/temp_file.h"
#include "storage/compound/chain_stream.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/dir_entry.h"
#include "storage/compound/directory_stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kBigStreams = 20;
constexpr std::uint32_t kBigSize = 5u << 20; // 20 x 5 MiB = 100 MiB
constexpr int kSmallStreams = 100;
constexpr std::uint32_t kSmallSize = 1000; // in mini sectors
constexpr std::uint32_t kPiece = 64 * 1024;
constexpr const char* kGsf = "/usr/bin/gsf";

/// The scratch file of the whole run, removed at its end.
const std::string& ScratchPath()
{
    static const std::optional<CTemporaryFile> file = CTemporaryFile::Create("sgbench-", ".cfs");
    static const std::string path = file ? file->GetPath() : std::string();
    return path;
}

/// The file cat writes its copy to, removed at the end of the run.
const std::string& CopyPath()
{
    static const std::optional<CTemporaryFile> file = CTemporaryFile::Create("sgbench-", ".copy");
    static const std::string path = file ? file->GetPath() : std::string();
    return path;
}

std::vector<std::uint8_t> Pattern(std::size_t count, int seed)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(seed));
    return bytes;
}

std::string BigName(int i)
{
    return "Big" + std::to_string(100 + i);
}

std::string SmallName(int i)
{
    return "Small" + std::to_string(1000 + i);
}

/// The paths of every stream, as "gsf cat" takes them.
std::vector<std::string> StreamPaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < kBigStreams; ++i)
        paths.push_back("Data/" + BigName(i));
    for (int i = 0; i < kSmallStreams; ++i)
        paths.push_back(SmallName(i));
    return paths;
}

bool WriteStream(CCompoundFile& file, CDirEntry& parent, const std::string& name,
                 const std::vector<std::uint8_t>& bytes, std::uint32_t size)
{
    CDirEntry* entry = file.GetDirectory()->Create(parent, name, kDirEntryStream);
    if (entry == nullptr)
        return false;
    entry->OpenStream(FALSE);
    entry->Seek(0);
    for (std::uint32_t done = 0; done < size; done += kPiece) {
        const std::uint32_t piece = std::min(kPiece, size - done);
        if (entry->Write(bytes.data() + done % bytes.size(), piece) != piece)
            return false;
    }
    return true;
}

bool WriteCompoundFile()
{
    CCompoundFile file;
    if (!file.Open(ScratchPath(),
                   kStreamRead | kStreamWrite | kStreamTruncate | kStreamDenyWrite) ||
        !file.Init())
        return false;
    CDirEntry& root = *file.GetRootEntry();
    CDirEntry* data = file.GetDirectory()->Create(root, "Data", kDirEntryStorage);
    const std::vector<std::uint8_t> pattern = Pattern(std::size_t{kPiece} * 2, 3);
    bool written = data != nullptr;
    for (int i = 0; written && i < kBigStreams; ++i)
        written = WriteStream(file, *data, BigName(i), pattern, kBigSize);
    for (int i = 0; written && i < kSmallStreams; ++i)
        written = WriteStream(file, root, SmallName(i), pattern, kSmallSize);
    for (const auto& child : root.GetChildren())
        written = written && child->Commit();
    written = written && file.Commit();
    file.Close();
    return written && file.GetError() == kStreamNoError;
}

bool EnsureCompoundFile()
{
    static const bool made = WriteCompoundFile();
    return made;
}

/// Reads every stream below the entry in pieces; answers the bytes read.
std::uint64_t ReadStreams(CDirEntry& entry, std::vector<std::uint8_t>& buffer)
{
    std::uint64_t total = 0;
    for (const auto& child : entry.GetChildren()) {
        if (child->GetType() == kDirEntryStorage) {
            total += ReadStreams(*child, buffer);
            continue;
        }
        child->OpenStream(FALSE);
        child->Seek(0);
        while (const std::uint32_t got =
                   child->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())))
            total += got;
        child->Close();
    }
    return total;
}

double g_EngineSeconds = 0;
double g_GsfSeconds = 0;
double g_FreadSeconds = 0;
double g_EngineWriteSeconds = 0;
double g_CatSeconds = 0;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetThroughput(benchmark::State& state)
{
    const std::int64_t total = std::int64_t{kBigStreams} * kBigSize + kSmallStreams * kSmallSize;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * total);
}

/// Keeps the least of the times.
void KeepBest(double& best, double seconds)
{
    best = best == 0 ? seconds : std::min(best, seconds);
}

/// One write of the compound file by the engine; its time, or a negative one when it failed.
double TimeEngineWrite()
{
    const auto start = std::chrono::steady_clock::now();
    return WriteCompoundFile() ? Seconds(start) : -1;
}

/// "cat" copying the compound file into another file: the same bytes written by a plain tool.
double TimeCat()
{
    const std::string command = "cat '" + ScratchPath() + "' > '" + CopyPath() + "'";
    const auto start = std::chrono::steady_clock::now();
    return std::system(command.c_str()) == 0 ? Seconds(start) : -1;
}

/// The compound file read whole with fread, in the pieces the engine is read in.
double TimeFread(std::vector<std::uint8_t>& buffer)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(ScratchPath().c_str(), "rb");
    if (file == nullptr)
        return -1;
    std::uint64_t total = 0;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file))
        total += got;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
    return Seconds(start);
}

/// Every stream of the compound file read through the engine.
double TimeEngineRead(std::vector<std::uint8_t>& buffer)
{
    const std::uint64_t expected =
        std::uint64_t{kBigStreams} * kBigSize + kSmallStreams * kSmallSize;
    const auto start = std::chrono::steady_clock::now();
    CCompoundFile file;
    if (!file.Open(ScratchPath(), kStreamRead | kStreamNoCreate | kStreamDenyNone) || !file.Load())
        return -1;
    if (ReadStreams(*file.GetRootEntry(), buffer) != expected)
        return -1;
    benchmark::DoNotOptimize(buffer.data());
    return Seconds(start);
}

// The engine and its peer take turns, so that both meet the same state of the machine; the
// benchmark's time is the engine's.

void EngineWriteAll(benchmark::State& state)
{
    if (!EnsureCompoundFile() || CopyPath().empty()) {
        state.SkipWithError("no compound file");
        return;
    }
    for (auto _ : state) {
        const double engine = TimeEngineWrite();
        const double cat = TimeCat();
        if (engine < 0 || cat < 0) {
            state.SkipWithError("writing failed");
            return;
        }
        state.SetIterationTime(engine);
        KeepBest(g_EngineWriteSeconds, engine);
        KeepBest(g_CatSeconds, cat);
    }
    SetThroughput(state);
}

void EngineReadAll(benchmark::State& state)
{
    if (!EnsureCompoundFile()) {
        state.SkipWithError("no compound file");
        return;
    }
    std::vector<std::uint8_t> buffer(kPiece);
    for (auto _ : state) {
        const double engine = TimeEngineRead(buffer);
        const double fread = TimeFread(buffer);
        if (engine < 0 || fread < 0) {
            state.SkipWithError("reading failed");
            return;
        }
        state.SetIterationTime(engine);
        KeepBest(g_EngineSeconds, engine);
        KeepBest(g_FreadSeconds, fread);
    }
    SetThroughput(state);
}

/// One "gsf cat" of every path; the best time of the iterations, 0 when skipped.
double GsfCat(benchmark::State& state, const std::vector<std::string>& paths)
{
    if (!std::filesystem::exists(kGsf)) {
        state.SkipWithError("gsf (libgsf-bin) is not installed");
        return 0;
    }
    if (!EnsureCompoundFile()) {
        state.SkipWithError("no compound file");
        return 0;
    }
    std::string command = std::string(kGsf) + " cat '" + ScratchPath() + "'";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    command += " > /dev/null";
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("gsf cat failed");
        const double seconds = Seconds(start);
        best = best == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

void GsfCatAll(benchmark::State& state)
{
    g_GsfSeconds = GsfCat(state, StreamPaths());
    SetThroughput(state);
}

} // namespace

BENCHMARK(EngineWriteAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(EngineReadAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(GsfCatAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](const char* what, double engine, double other) {
        if (engine > 0 && other > 0)
            std::printf("%s, best of each: %.3f s / %.3f s = %.3f\n", what, engine, other,
                        engine / other);
    };
    ratio("write, engine / cat of the same bytes", g_EngineWriteSeconds, g_CatSeconds);
    ratio("read, engine / fread of the same bytes", g_EngineSeconds, g_FreadSeconds);
    ratio("every stream, engine / one gsf cat", g_EngineSeconds, g_GsfSeconds);
    return 0;
}
