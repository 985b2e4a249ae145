// Sequential reading and writing of 256 MiB through a file stream with its default buffer,
// against plain read and write calls with pieces of the same size.

#include "platform/files/temp_file.h"
#include "storage/stream/file_stream.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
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
BENCHMARK(StreamWriteNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamRead)->Arg(kPiece)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamReadNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
