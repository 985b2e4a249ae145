// The HTML and metafile exports against what they are made of: a site of 20 pages of 10^4
// filled rectangles as GIF pictures set against the 20 GIF writes alone (the page files and the
// image-map walk are the difference; the aim is at most 1.2), and a metafile of a page of 10^5
// rectangles set against the raster rendering of that page at the same size (the aim is at
// most 2). The two sides of each ratio run in turns, round by round, so that a burst of load
// on a busy machine (or of the kernel writing back dirty pages) falls on both alike; the
// program prints the best time of each side and the ratios. With --metafile it measures only
// the metafile and its rendering.

#include "bench_scene.h"
#include "export/image_export.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace bench_scene;

constexpr int kSiteFigures = 10000;
constexpr int kSitePages = 20;
constexpr int kMetafileFigures = 100000;
constexpr int kRounds = 5;

double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

/// The best wall times of the two works over the rounds, in milliseconds, each round running
/// the first and then the second.
std::pair<double, double> BestTimesInTurn(const std::function<void()>& first,
                                          const std::function<void()>& second)
{
    std::pair<double, double> best{1e300, 1e300};
    for (int round = 0; round < kRounds; ++round) {
        best.first = std::min(best.first, Milliseconds(first));
        best.second = std::min(best.second, Milliseconds(second));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const bool metafileOnly = argc > 1 && std::string(argv[1]) == "--metafile";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "html_export_bench";
    std::filesystem::create_directories(folder);

    double siteTime = 0.0;
    double gifTime = 0.0;
    if (!metafileOnly) {
        PageScene scene(kSiteFigures);
        CSchematDoc& document = scene.Document();
        // The same page twenty times: every page of the site draws and maps 10^4 figures.
        std::vector<int> pages(kSitePages, 0);
        const auto writeSite = [&] {
            HtmlExportOptions options;
            options.m_UseZoom = 1;
            options.m_Range = ExportRangePage;
            options.m_Pages = pages.data();
            options.m_PageCount = kSitePages;
            std::string path = (folder / "site.html").string();
            if (!document.ExportHtml(path, "site.html", options))
                std::fprintf(stderr, "the HTML export failed\n");
        };
        const auto writeGifs = [&] {
            for (int i = 0; i < kSitePages; ++i) {
                ImageExportRequest request;
                request.m_Page = document.GetDrawing().GetPage(0);
                request.m_Range = ExportRangePage;
                request.m_UseZoom = 1;
                const std::string path = (folder / ("alone" + std::to_string(i) + ".gif")).string();
                if (!document.WriteGif(path.c_str(), request, nullptr, &request.m_Background))
                    std::fprintf(stderr, "the GIF write failed\n");
            }
        };
        std::tie(siteTime, gifTime) = BestTimesInTurn(writeSite, writeGifs);
    }

    double metafileTime = 0.0;
    double renderTime = 0.0;
    {
        PageScene scene(kMetafileFigures);
        CSchematDoc& document = scene.Document();
        ImageExportRequest request;
        request.m_Page = document.GetDrawing().GetPage(0);
        request.m_Range = ExportRangePage;
        request.m_UseZoom = 1;
        const std::string path = (folder / "page.emf").string();
        const auto writeMetafile = [&] {
            ImageExportRequest each = request;
            if (!document.ExportEmf(path, MakeEmfDescription("bench"), each))
                std::fprintf(stderr, "the metafile export failed\n");
        };
        const auto render = [&] {
            ImageExportRequest each = request;
            if (!document.RenderToDib(each, nullptr))
                std::fprintf(stderr, "the rendering failed\n");
        };
        std::tie(metafileTime, renderTime) = BestTimesInTurn(writeMetafile, render);
    }
    std::filesystem::remove_all(folder);

    if (!metafileOnly) {
        std::printf("site of %d pages of %d figures as GIF %9.1f ms\n", kSitePages, kSiteFigures,
                    siteTime);
        std::printf("the %d GIF writes alone             %9.1f ms\n", kSitePages, gifTime);
        std::printf("ratio site / GIF writes = %.2f (aim: at most 1.2)\n", siteTime / gifTime);
    }
    std::printf("metafile of %d figures              %9.1f ms\n", kMetafileFigures, metafileTime);
    std::printf("raster rendering at that size        %9.1f ms\n", renderTime);
    std::printf("ratio metafile / rendering = %.2f (aim: at most 2)\n", metafileTime / renderTime);
    return 0;
}
