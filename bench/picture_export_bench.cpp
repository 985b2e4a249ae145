// Exporting a large page as a picture: a page of 10^5 filled rectangles written as a 24-bit PNG
// of 2000 x 1414 pixels (WritePng: rendering through an area context, conversion to a packed
// DIB, libpng), set against what it is made of elsewhere in the program: the drawing view's full
// repaint of the same page (1600 x 1000 view) plus libpng's encoding of a 2000 x 1414 picture.
// The program prints the best time of each over a few rounds and the ratio of the export to
// that sum; the aim is at most 1.5.

#include "bench_scene.h"
#include "export/image_export.h"
#include "platform/memory/global_memory.h"
#include "render/packed_dib_conversion.h"
#include "render/png_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace bench_scene;

constexpr int kFigures = 100000;
constexpr int kPictureWidth = 2000;
constexpr int kPictureHeight = 1414;
constexpr int kRounds = 3;

/// The best wall time of the rounds, in milliseconds.
double BestOf(const std::function<void()>& work)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    PageScene scene(kFigures);
    CSchematDoc& document = scene.Document();
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string path = folder + "/picture_export_bench.png";

    ImageExportRequest request;
    request.m_Page = document.GetDrawing().GetPage(0);
    request.m_Range = ExportRangePage;
    request.m_UseZoom = 0;
    request.m_Width = kPictureWidth;
    request.m_Height = kPictureHeight;
    request.m_BitCount = 24;

    const double exportTime = BestOf([&] {
        ImageExportRequest each = request;
        if (!document.WritePng(path.c_str(), each))
            std::fprintf(stderr, "the export failed\n");
    });
    const double repaintTime = BestOf([&] {
        scene.View().Invalidate(FALSE);
        scene.View().UpdateWindow();
    });
    // libpng alone, on the rendered picture's pixels.
    ImageExportRequest rendered = request;
    std::unique_ptr<CBitmap> bitmap = document.RenderToDib(rendered, nullptr);
    const HGLOBAL dib = bitmap ? BitmapToDibEx(*bitmap, 24, 0) : 0;
    const double encodeTime = BestOf([&] {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib))) {
            if (!WritePngFile(header, file))
                std::fprintf(stderr, "libpng failed\n");
            GlobalUnlock(dib);
        }
        std::fclose(file);
    });
    if (dib)
        GlobalFree(dib);
    std::filesystem::remove(path);

    std::printf("figures %d, picture %d x %d\n", kFigures, kPictureWidth, kPictureHeight);
    std::printf("export to PNG      %9.1f ms\n", exportTime);
    std::printf("view full repaint  %9.1f ms\n", repaintTime);
    std::printf("libpng encoding    %9.1f ms\n", encodeTime);
    std::printf("ratio export / (repaint + encoding) = %.2f (aim: at most 1.5)\n",
                exportTime / (repaintTime + encodeTime));
    return 0;
}
