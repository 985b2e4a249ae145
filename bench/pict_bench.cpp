// Reading a large raster PICT: a 4000 x 3000 picture of one 8-bit indexed pixel map whose rows
// are PackBits-packed (runs and literal stretches, two-byte row counts), unpacked by the PICT
// reader, and also made into the picture figure that an inserted PICT becomes.
//
// Each benchmark reports the counter reference_ratio: the reader's fastest CPU time over the
// fastest CPU time of an independent decoder turning the same file into a PPM, measured on this
// machine in one run (aim: 1 or below, as fast as netpbm's picttoppm). Debian's netpbm does not
// ship picttoppm, so ImageMagick's convert (scripts/deps) stands in for it; the counter is left
// out without it.

#include "exchange/pict_importer.h"
#include "figures/picture_figure.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void PutWord(std::vector<std::uint8_t>& bytes, int value)
{
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutRect(std::vector<std::uint8_t>& bytes, int top, int left, int bottom, int right)
{
    for (const int value : {top, left, bottom, right})
        PutWord(bytes, value);
}

/// One row packed with PackBits: runs of three or more equal bytes as repeats, the rest as
/// literal stretches of at most 128 bytes.
std::vector<std::uint8_t> PackRow(const std::vector<std::uint8_t>& row)
{
    std::vector<std::uint8_t> packed;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            packed.push_back(static_cast<std::uint8_t>(257 - run));
            packed.push_back(row[i]);
            i += run;
            continue;
        }
        const std::size_t start = i;
        while (i < row.size() && i - start < 128) {
            if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2])
                break;
            ++i;
        }
        packed.push_back(static_cast<std::uint8_t>(i - start - 1));
        packed.insert(packed.end(), row.begin() + static_cast<std::ptrdiff_t>(start),
                      row.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return packed;
}

/// The picture: file header, version 2 headers, a PackBitsRect of an 8-bit pixel map of 256
/// colours, the end opcode. Half of each row is runs 16 pixels long, half single pixels.
std::vector<std::uint8_t> Picture()
{
    std::vector<std::uint8_t> bytes(512, 0);
    PutWord(bytes, 0);
    PutRect(bytes, 0, 0, kHeight, kWidth);
    PutWord(bytes, 0x0011);
    PutWord(bytes, 0x02FF);
    PutWord(bytes, 0x0C00);
    for (const int value : {0xFFFE, 0, 72, 0, 72, 0})
        PutWord(bytes, value);
    PutRect(bytes, 0, 0, kHeight, kWidth);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, 0x0098);
    PutWord(bytes, 0x8000 | kWidth);
    PutRect(bytes, 0, 0, kHeight, kWidth);
    for (const int value : {0, 0, 0, 0, 72, 0, 72, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0})
        PutWord(bytes, value);
    for (const int value : {0, 0, 0, 255})
        PutWord(bytes, value);
    for (int i = 0; i < 256; ++i) {
        PutWord(bytes, i);
        PutWord(bytes, (i * 0x0101) & 0xFFFF);
        PutWord(bytes, ((255 - i) * 0x0101) & 0xFFFF);
        PutWord(bytes, ((i * 7) & 0xFF) * 0x0101);
    }
    PutRect(bytes, 0, 0, kHeight, kWidth);
    PutRect(bytes, 0, 0, kHeight, kWidth);
    PutWord(bytes, 0);
    std::vector<std::uint8_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            row[static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(x % 64 < 32 ? (x / 16 + y / 16) & 0xFF
                                                      : (x * 7 + y * 3) & 0xFF);
        const std::vector<std::uint8_t> packed = PackRow(row);
        PutWord(bytes, static_cast<int>(packed.size()));
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    if (bytes.size() % 2 != 0)
        bytes.push_back(0);
    PutWord(bytes, 0x00FF);
    return bytes;
}

/// The picture written to a file in the temporary folder, once per run.
const fs::path& PictureFile()
{
    static const fs::path path = [] {
        const fs::path file = fs::temp_directory_path() / "sgbench-packbits.pict";
        const std::vector<std::uint8_t> bytes = Picture();
        if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return file;
    }();
    return path;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/// The reference decoder's CPU time for the file, the fastest of three, or 0 without it.
double ReferenceSeconds(const fs::path& path)
{
    static double best = -1.0;
    if (best >= 0.0)
        return best;
    best = std::numeric_limits<double>::infinity();
    const std::string command = "/usr/bin/convert '" + path.string() + "' ppm:- >/dev/null 2>&1";
    for (int i = 0; i < 3; ++i) {
        const double start = ChildrenCpuSeconds();
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            best = 0.0;
            return best;
        }
        best = std::min(best, ChildrenCpuSeconds() - start);
    }
    return best;
}

void Report(benchmark::State& state, double best, std::size_t pixels)
{
    const double reference = ReferenceSeconds(PictureFile());
    if (reference > 0.0)
        state.counters["reference_ratio"] = best / reference;
    if (pixels != static_cast<std::size_t>(kWidth) * kHeight)
        state.SkipWithError("the picture was not unpacked whole");
}

/// The file read and its pixel map unpacked.
void PictLoadPackBits(benchmark::State& state)
{
    const fs::path& path = PictureFile();
    double best = std::numeric_limits<double>::infinity();
    std::size_t pixels = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        CPictImporter importer(1.0);
        const int result = importer.Load(path.string());
        benchmark::DoNotOptimize(result);
        best = std::min(best, CpuSeconds() - start);
        for (const auto& item : importer.GetItems())
            if (item->m_kind == VectorItemKind::Bitmap)
                pixels = static_cast<const CVectorBitmap&>(*item).m_pBits.size();
    }
    Report(state, best, pixels);
}

/// The same, and the pixel map made into a picture figure's bitmap.
void PictLoadPackBitsIntoPicture(benchmark::State& state)
{
    const fs::path& path = PictureFile();
    double best = std::numeric_limits<double>::infinity();
    std::size_t pixels = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        CPictImporter importer(1.0);
        importer.Load(path.string());
        CPictureFigure figure;
        for (const auto& item : importer.m_items) {
            if (item->m_kind != VectorItemKind::Bitmap)
                continue;
            auto& bitmap = static_cast<CVectorBitmap&>(*item);
            pixels = bitmap.m_pBits.size();
            CPixelMapItem pixelMap;
            pixelMap.right = bitmap.m_width;
            pixelMap.bottom = bitmap.m_height;
            pixelMap.rows = std::move(bitmap.m_pBits);
            pixelMap.colorTable = std::move(bitmap.m_pColorTable);
            pixelMap.bytesPerRow = bitmap.m_rowBytes;
            pixelMap.width = bitmap.m_width;
            pixelMap.height = bitmap.m_height;
            pixelMap.bitsPerPixel = bitmap.m_bitsPerPixel;
            try {
                figure.SetFromPixelMap(pixelMap);
            } catch (int) {
                pixels = 0;
            }
        }
        benchmark::DoNotOptimize(figure.GetBitmap());
        best = std::min(best, CpuSeconds() - start);
    }
    Report(state, best, pixels);
}

BENCHMARK(PictLoadPackBits)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PictLoadPackBitsIntoPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
