// Sequential reading and writing of 256 MiB through a file stream with its default buffer,
// against plain read and write calls with pieces of the same size. The program ends with the
// stream's speed as a share of the plain calls' speed (medians when repeated), beside the shares
// measured before text lines and scrambling joined the stream's buffer paths; without a key the
// stream should stay within 3 % of those. A scrambled write shows what a key costs.

#include "platform/files/temp_file.h"
#include "storage/stream/file_stream.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTotal = std::size_t{256} << 20;
constexpr std::uint32_t kPiece = CFileStream::kBufferSize;

/// The scratch file of the whole run, removed at its end.
const std::string& ScratchPath()
{
    static const std::optional<CTemporaryFile> file = CTemporaryFile::Create("sgbench-");
    static const std::string path = file ? file->GetPath() : std::string();
    return path;
}

std::vector<std::uint8_t> Pattern(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

/// Makes the scratch file hold the full 256 MiB for the read cases.
void FillScratchFile()
{
    const std::vector<std::uint8_t> piece = Pattern(1 << 20);
    const int fd = open(ScratchPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    for (std::size_t done = 0; done < kTotal; done += piece.size()) {
        if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
            break;
    }
    close(fd);
}

void SetThroughput(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kTotal));
}

void StreamWrite(benchmark::State& state)
{
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = Pattern(piece);
    for (auto _ : state) {
        CFileStream stream(ScratchPath(), kStreamRead | kStreamWrite | kStreamTruncate);
        for (std::size_t done = 0; done < kTotal; done += piece)
            stream.Write(bytes.data(), piece);
        stream.Flush();
        if (stream.GetError() != kStreamNoError)
            state.SkipWithError("write failed");
    }
    SetThroughput(state);
}

void PlainWrite(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = Pattern(kPiece);
    for (auto _ : state) {
        // Emptied the way the stream empties it, so that both pay the same for that.
        const int fd = open(ScratchPath().c_str(), O_RDWR | O_CLOEXEC);
        if (ftruncate(fd, 0) != 0)
            state.SkipWithError("truncate failed");
        for (std::size_t done = 0; done < kTotal; done += kPiece) {
            if (write(fd, bytes.data(), kPiece) != static_cast<ssize_t>(kPiece))
                state.SkipWithError("write failed");
        }
        close(fd);
    }
    SetThroughput(state);
}

void StreamRead(benchmark::State& state)
{
    FillScratchFile();
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> bytes(piece);
    for (auto _ : state) {
        CFileStream stream(ScratchPath(), kStreamRead | kStreamNoCreate | kStreamDenyNone);
        std::size_t total = 0;
        while (const std::uint32_t got = stream.Read(bytes.data(), piece))
            total += got;
        benchmark::DoNotOptimize(bytes.data());
        if (total != kTotal)
            state.SkipWithError("short read");
    }
    SetThroughput(state);
}

void PlainRead(benchmark::State& state)
{
    FillScratchFile();
    std::vector<std::uint8_t> bytes(kPiece);
    for (auto _ : state) {
        const int fd = open(ScratchPath().c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        while (true) {
            const ssize_t got = read(fd, bytes.data(), kPiece);
            if (got <= 0)
                break;
            total += static_cast<std::size_t>(got);
        }
        close(fd);
        benchmark::DoNotOptimize(bytes.data());
        if (total != kTotal)
            state.SkipWithError("short read");
    }
    SetThroughput(state);
}

void StreamWriteScrambled(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = Pattern(kPiece);
    for (auto _ : state) {
        CFileStream stream(ScratchPath(), kStreamRead | kStreamWrite | kStreamTruncate);
        stream.SetScrambleKey("bench key");
        for (std::size_t done = 0; done < kTotal; done += kPiece)
            stream.Write(bytes.data(), kPiece);
        stream.Flush();
        if (stream.GetError() != kStreamNoError)
            state.SkipWithError("write failed");
    }
    SetThroughput(state);
}

void StreamWriteNumbers(benchmark::State& state)
{
    for (auto _ : state) {
        CFileStream stream(ScratchPath(), kStreamRead | kStreamWrite | kStreamTruncate);
        for (std::uint32_t i = 0; i < kTotal / 4; ++i)
            stream.WriteUInt32(i);
        stream.Flush();
    }
    SetThroughput(state);
}

void StreamReadNumbers(benchmark::State& state)
{
    FillScratchFile();
    for (auto _ : state) {
        CFileStream stream(ScratchPath(), kStreamRead | kStreamNoCreate | kStreamDenyNone);
        std::uint32_t value = 0;
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < kTotal / 4; ++i) {
            stream.ReadUInt32(value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetThroughput(state);
}

} // namespace

// Pieces of the buffer's own size are the comparison asked for; smaller pieces show what the
// buffer saves.
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamWrite)->Arg(kPiece)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamWriteScrambled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamWriteNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamRead)->Arg(kPiece)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamReadNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

/// The console's report, keeping each case's real and CPU time: the medians when the runs are
/// repeated, else the single run's.
class CTimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    /// Colours only on a terminal, as the library's own console report.
    CTimeKeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            const bool kept = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                                : run.repetitions <= 1;
            if (kept)
                m_Times[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }

    struct Times {
        double real = 0.0;
        double cpu = 0.0;
    };
    Times Time(const std::string& name) const
    {
        const auto found = m_Times.find(name);
        return found == m_Times.end() ? Times{} : found->second;
    }

private:
    std::map<std::string, Times> m_Times;
};

/// Prints the stream's speed as a share of the plain calls' speed beside the earlier share, in
/// real time and, for a loaded machine, in CPU time.
void PrintShare(const char* what, CTimeKeepingReporter::Times plain,
                CTimeKeepingReporter::Times stream, double earlier)
{
    if (plain.real <= 0.0 || stream.real <= 0.0 || plain.cpu <= 0.0 || stream.cpu <= 0.0) {
        std::printf("%s: not measured\n", what);
        return;
    }
    const double share = plain.real / stream.real * 100.0;
    const double cpuShare = plain.cpu / stream.cpu * 100.0;
    std::printf(
        "%s: plain %.1f ms, stream %.1f ms, stream speed %.1f %% of plain "
        "(earlier %.0f %%, difference %+.1f points); CPU %.1f ms against %.1f ms, %.1f %%\n",
        what, plain.real, stream.real, share, earlier, share - earlier, plain.cpu, stream.cpu,
        cpuShare);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CTimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The shares measured when the file stream was first built (256 MiB on tmpfs, median of 5).
    constexpr double kEarlierWriteShare = 93.0;
    constexpr double kEarlierReadShare = 88.0;
    const std::string piece = "/" + std::to_string(kPiece);
    PrintShare("write", reporter.Time("PlainWrite/real_time"),
               reporter.Time("StreamWrite" + piece + "/real_time"), kEarlierWriteShare);
    PrintShare("read", reporter.Time("PlainRead/real_time"),
               reporter.Time("StreamRead" + piece + "/real_time"), kEarlierReadShare);
    const double plainWrite = reporter.Time("PlainWrite/real_time").real;
    const double scrambled = reporter.Time("StreamWriteScrambled/real_time").real;
    if (plainWrite > 0.0 && scrambled > 0.0)
        std::printf("scrambled write: %.1f ms, %.2f times the plain write\n", scrambled,
                    scrambled / plainWrite);
    return 0;
}
