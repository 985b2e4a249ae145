// The drawing view's display: a full repaint of a 1600 x 1000 view whose page holds N filled
// rectangles, and the repaint of a change of one figure (CommitChange: the change rectangle
// repainted through the off-screen picture in every view of the page). The one-figure change
// should cost the same on every page size: the figures outside the change rectangle are only
// looked at, never drawn. The page keeps the view's size, so the figures that meet a change
// rectangle, and must be drawn again, grow with N: "drawn" counts them and "per_drawn" is the
// time of a change per figure drawn.
//
// The full repaint is set against QPainter drawing the same picture on a QImage: the empty
// page (its background, grid and border, as the view draws it with no figure, copied in), each
// rectangle filled and outlined with a one-pixel pen at the device rectangle the view draws
// it at, and the picture copied to a window image. "differing" counts the pixels where the two
// pictures differ. The program ends with the ratios of the best times of the two.

#include "bench_scene.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/framework/view.h"
#include "platform/gdi/bitmap.h"
#include "text/kept_layouts.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench_scene;

/// A document whose one page (exactly the view's size at 100 %) holds N rectangles at
/// pseudo-random places, shown in a 1600 x 1000 drawing view.
class ViewScene {
public:
    explicit ViewScene(int count, bool connectionPoints = false)
        : m_Scene(count, 12345, 1, connectionPoints), m_View(m_Scene.View()),
          m_Figures(m_Scene.Figures())
    {
        m_View.m_dGridStepX = 40;
        m_View.m_dGridStepY = 40;
    }

    void FullRepaint()
    {
        m_View.Invalidate(FALSE);
        m_View.UpdateWindow();
    }

    /// The view's off-screen picture as an image.
    QImage Picture()
    {
        QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
        CBitmap& bitmap = m_View.m_OffscreenBitmap;
        const auto bytes = static_cast<LONG>(image.sizeInBytes());
        if (bitmap.GetBitmapBits(bytes, image.bits()) != bytes)
            image.fill(Qt::black);
        return image;
    }

    /// What the view's window shows, the marks drawn over the picture included.
    QImage WindowPicture()
    {
        QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
        const auto bytes = static_cast<LONG>(image.sizeInBytes());
        if (GetBitmapBits(m_View.GetWindowImage(), bytes, image.bits()) != bytes)
            image.fill(Qt::black);
        return image;
    }

    /// The device rectangles of the figures, in drawing order: the corners of the figure's
    /// box as the view maps them.
    std::vector<QRect> DeviceRects()
    {
        std::vector<QRect> rects;
        CDrawContext& context = *m_View.GetContext();
        for (const CGeometryFigure* figure : m_Figures) {
            const double x = figure->OriginX.GetValue();
            const double y = figure->OriginY.GetValue();
            const POINT a = context.DocToDevicePoint(CDPoint(x, y));
            const POINT b = context.DocToDevicePoint(CDPoint(x + kFigureWidth, y + kFigureHeight));
            const int left = std::min(a.x, b.x);
            const int top = std::min(a.y, b.y);
            rects.emplace_back(left, top, std::max(a.x, b.x) - left, std::max(a.y, b.y) - top);
        }
        return rects;
    }

    COLORREF FillColour() { return m_View.GetContext()->GetColor(2); }

    /// Gives every rectangle a one-line text, one of `distinct` texts in turn, as a large
    /// drawing repeats its labels.
    void AddTexts(int distinct)
    {
        int index = 0;
        for (CGeometryFigure* figure : m_Figures) {
            CTextBlock& block = *figure->GetTextBlock();
            block.SetText("Text " + std::to_string(index++ % distinct));
            auto run = std::make_unique<CharRun>();
            run->End = static_cast<int>(block.GetText().size());
            block.GetCharRuns().push_back(std::move(run));
            block.GetParaRuns().push_back(std::make_unique<ParaRun>());
            figure->UpdateBounds();
            figure->GetDisplayRect();
        }
    }

    /// The change of one figure: its area becomes the change rectangle and is committed.
    void OneFigureChange(std::size_t index)
    {
        CFigure& figure = *m_Figures[index % m_Figures.size()];
        m_View.GetContext()->SetChangeRect(figure.GetDisplayRectValue());
        m_View.CommitChange();
    }

    /// How many figures a change of the figure repaints: those whose display rectangles meet
    /// its own grown by the repaint margin of the view.
    std::size_t FiguresMeetingChange(std::size_t index) const
    {
        constexpr double kMargin = 9 * kUnitsPerPixel; // 9 pixels at 100 %
        CDRect area = m_Figures[index % m_Figures.size()]->GetDisplayRectValue();
        area.NormalizeRect();
        area = CDRect(area.left - kMargin, area.top - kMargin, area.right + kMargin,
                      area.bottom + kMargin);
        std::size_t count = 0;
        for (const CGeometryFigure* figure : m_Figures) {
            CDRect shown = figure->GetDisplayRectValue();
            shown.NormalizeRect();
            CDRect overlap;
            count += overlap.IntersectRect(shown, area) ? 1 : 0;
        }
        return count;
    }

private:
    PageScene m_Scene;
    CSchematView& m_View;
    const std::vector<CGeometryFigure*>& m_Figures;
};

/// The best time of an iteration of each benchmark and figure count, for the ratios.
std::map<std::int64_t, double>& BestTimes(const char* which)
{
    static std::map<std::string, std::map<std::int64_t, double>> times;
    return times[which];
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void KeepBest(const char* which, std::int64_t count, double seconds)
{
    double& best = BestTimes(which)[count];
    best = best == 0 ? seconds : std::min(best, seconds);
}

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

/// QPainter drawing the scene's picture as the view does, onto its own image, then copying it
/// to a window image.
class PainterPicture {
public:
    PainterPicture(ViewScene& scene, const QImage& emptyPage)
        : m_Page(emptyPage), m_Rects(scene.DeviceRects()), m_Fill(ToQColor(scene.FillColour())),
          m_Picture(kClientWidth, kClientHeight, QImage::Format_RGB32),
          m_Window(kClientWidth, kClientHeight, QImage::Format_RGB32)
    {
    }

    void Draw()
    {
        QPainter painter(&m_Picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_Page);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(m_Fill);
        for (const QRect& rect : m_Rects)
            painter.drawRect(rect);
        painter.end();
        QPainter window(&m_Window);
        window.setCompositionMode(QPainter::CompositionMode_Source);
        window.drawImage(0, 0, m_Picture);
    }

    const QImage& Picture() const { return m_Picture; }

private:
    QImage m_Page;
    std::vector<QRect> m_Rects;
    QColor m_Fill;
    QImage m_Picture;
    QImage m_Window;
};

/// The pixels where two pictures of the same size differ.
std::int64_t CountDiffering(const QImage& a, const QImage& b)
{
    std::int64_t count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += (rowA[x] & 0xFFFFFFu) != (rowB[x] & 0xFFFFFFu) ? 1 : 0;
    }
    return count;
}

// The engine and QPainter take turns, so that both meet the same state of the machine; the
// benchmark's time is the engine's.
void BM_FullRepaint(benchmark::State& state)
{
    ViewScene empty(0);
    empty.FullRepaint();
    ViewScene scene(static_cast<int>(state.range(0)));
    scene.FullRepaint(); // the view's member index is built once, at the first repaint
    PainterPicture painter(scene, empty.Picture());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.FullRepaint();
        const double engine = Seconds(start);
        start = std::chrono::steady_clock::now();
        painter.Draw();
        const double qpainter = Seconds(start);
        state.SetIterationTime(engine);
        KeepBest("engine", state.range(0), engine);
        KeepBest("qpainter", state.range(0), qpainter);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["differing"] =
        static_cast<double>(CountDiffering(scene.Picture(), painter.Picture()));
}

/// A hash of a picture's colours, the same before and after a change of how it is drawn.
double PictureHash(const QImage& image)
{
    std::uint32_t hash = 2166136261u;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            hash = (hash ^ (row[x] & 0xFFFFFFu)) * 16777619u;
    }
    return static_cast<double>(hash & 0xFFFFFFu);
}

// The full repaint of N rectangles each with four connection points, which the view shows over
// the picture in its window.
void BM_FullRepaintConnectionPoints(benchmark::State& state)
{
    ViewScene scene(static_cast<int>(state.range(0)), true);
    scene.FullRepaint();
    for (auto _ : state)
        scene.FullRepaint();
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
    state.counters["window"] = PictureHash(scene.WindowPicture());
}

// The full repaint of N rectangles each showing one of 100 texts.
void BM_FullRepaintTexts(benchmark::State& state)
{
    ViewScene scene(static_cast<int>(state.range(0)));
    scene.AddTexts(100);
    scene.FullRepaint();
    for (auto _ : state)
        scene.FullRepaint();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["picture"] = PictureHash(scene.Picture());
    state.counters["kept_layouts"] = static_cast<double>(GetKeptLayoutCount());
    state.counters["kept_bytes_per_text"] =
        static_cast<double>(GetKeptLayoutBytes()) / static_cast<double>(state.range(0));
}

// The same with room for half the layouts the texts keep: every repaint lays out again the
// texts whose layouts were dropped.
void BM_FullRepaintTextsOverLimit(benchmark::State& state)
{
    ViewScene scene(static_cast<int>(state.range(0)));
    scene.AddTexts(100);
    scene.FullRepaint();
    SetKeptLayoutLimit(GetKeptLayoutBytes() / 2);
    scene.FullRepaint();
    for (auto _ : state)
        scene.FullRepaint();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["picture"] = PictureHash(scene.Picture());
    state.counters["kept_layouts"] = static_cast<double>(GetKeptLayoutCount());
    SetKeptLayoutLimit(kDefaultKeptLayoutLimit);
}

// The fixed cost of a drawing view: a document with an empty page, its frame and view made and
// the view painted once.
void BM_EmptyWindow(benchmark::State& state)
{
    for (auto _ : state) {
        ViewScene scene(0);
        scene.FullRepaint();
    }
}

void BM_OneFigureChange(benchmark::State& state)
{
    ViewScene scene(static_cast<int>(state.range(0)));
    scene.FullRepaint();
    std::size_t index = 0;
    for (auto _ : state)
        scene.OneFigureChange(index++ * 7919);

    // The figures drawn per change, averaged over the first changes the loop made.
    constexpr std::size_t kSampled = 100;
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < kSampled; ++i)
        drawn += scene.FiguresMeetingChange(i * 7919);
    const double perChange = static_cast<double>(drawn) / kSampled;
    state.counters["drawn"] = perChange;
    state.counters["per_drawn"] = benchmark::Counter(
        perChange, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FullRepaint)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_FullRepaintConnectionPoints)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTexts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTextsOverLimit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFigureChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const int result = bench_scene::RunViewBenchmarks(argc, argv);
    for (const auto& [count, engine] : BestTimes("engine")) {
        const double painter = BestTimes("qpainter")[count];
        if (engine > 0 && painter > 0)
            std::printf("full repaint of %lld figures, engine / QPainter, best of each: "
                        "%.2f ms / %.2f ms = %.3f\n",
                        static_cast<long long>(count), engine * 1e3, painter * 1e3,
                        engine / painter);
    }
    return result;
}
