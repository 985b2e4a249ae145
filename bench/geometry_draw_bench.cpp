// Drawing geometry figures: pattern-filled rectangles with outlines, filled ellipses and lines
// with arrowheads, N of them on a 1920 x 1080 picture at 100 %. The anchor draws the same
// outlines and fills with the device context's own calls (the raster painter underneath), so
// the ratio shows what the figures' drawing adds to the painting itself. The time per figure
// should stay flat as N grows.

#include "bench_scene.h"
#include "core/fill_patterns.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "view/draw_context.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Both benchmarks take the same list of kinds and positions, so they paint the same mix. One side
// turns each place into a figure with geometry rows inside a document page, then has the figures
// draw themselves through a shared draw context. The other skips the document and issues pen,
// brush and polygon calls with the shapes worked out by hand. Each side prepares its bitmap,
// device context and shapes before the timed loop, and each pass begins by repainting the
// background white.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kUnitsPerPixel = 2.5; // 0.4 pixels per unit at 100 %
// A figure of 40 by 30 units covers 16 by 12 pixels at 2.5 units per pixel.
constexpr double kFigureWidth = 40;
constexpr double kFigureHeight = 30;

// Places casts i % 3 to this type, so the values must stay 0, 1 and 2 without gaps; 1000 places
// give 334 rectangles, 333 ellipses and 333 lines.
enum class Kind { Rectangle, Ellipse, Line };

struct Placed {
    Kind kind;
    double x;
    double y;
};

/// The same pseudo-random places for both sides of the comparison.
std::vector<Placed> Places(int count)
{
    std::vector<Placed> places;
    places.reserve(static_cast<std::size_t>(count));
    std::uint32_t seed = 12345;
    auto next = [&seed](double range) {
        // The unsigned product wraps modulo 2^32, which keeps the sequence the same on every run.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, so dividing by 2^24 gives a fraction from 0 up to but
        // not including 1. The first step from 12345 gives about 0.0204, or x = 97.1 in a range of
        // 4760.
        return (seed >> 8) / 16777216.0 * range;
    };
    for (int i = 0; i < count; ++i) {
        // The picture spans 4800 by 2700 units; taking off the figure's size keeps its whole box
        // inside. x and y are drawn in separate statements because their order decides which
        // number each receives.
        const double x = next(kWidth * kUnitsPerPixel - kFigureWidth);
        const double y = next(kHeight * kUnitsPerPixel - kFigureHeight);
        places.push_back({static_cast<Kind>(i % 3), x, y});
    }
    return places;
}

/// A drawing with one page of geometry figures and a context that draws them on a picture.
class Scene {
public:
    explicit Scene(const std::vector<Placed>& places)
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        CGroupFigure& root = *m_Page->GetRoot();
        root.SetContext(&m_Context);
        for (const Placed& place : places)
            m_Figures.push_back(&Add(root, place));
        m_Bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        m_Previous = m_DC.SelectObject(&m_Bitmap);
        m_Context.SetDC(&m_DC);
        // The rectangle reaches far beyond the 4800 by 2700 units in use, so every figure lies
        // within it.
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene()
    {
        // The context outlives m_DC during member destruction, so its pointer is cleared first.
        // The bitmap must also leave the device context here, because m_Bitmap is destroyed before
        // m_DC.
        m_Context.SetDC(nullptr);
        m_DC.SelectObject(m_Previous);
    }

    void Draw()
    {
        m_DC.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
        // Figures are called directly in the order they were added, so later ones paint over
        // earlier ones and no walk through the group is timed.
        for (CGeometryFigure* figure : m_Figures)
            figure->Draw();
    }

private:
    CGeometryFigure& Add(CGroupFigure& root, const Placed& place)
    {
        CGeometryFigure& figure = bench_scene::AddEmptyFigure(root, CDPoint(place.x, place.y),
                                                              kFigureWidth, kFigureHeight);
        CGeometrySection& section = *figure.GetGeometrySection(0);
        const double w = kFigureWidth;
        const double h = kFigureHeight;
        // Appends one row ending at the given point in the figure's own coordinates. Its index is
        // the row count before the append, so the start row must already be in the section. The
        // returned reference stays valid after the move because the section now owns the same
        // object.
        auto row = [&](CDPoint end, int kind) -> CPathRow& {
            auto made =
                std::make_unique<CPathRow>(&figure, section.GetRowCount(), &section, 0, kind);
            made->X.SetDouble(end.x);
            made->Y.SetDouble(end.y);
            return static_cast<CPathRow&>(section.AppendRow(std::move(made)));
        };
        auto start = std::make_unique<CStartRow>(&figure, &section, 0);
        switch (place.kind) {
        case Kind::Rectangle:
            start->X.SetDouble(0);
            start->Y.SetDouble(0);
            section.AppendRow(std::move(start));
            row({w, 0}, RowKind::LineTo);
            row({w, h}, RowKind::LineTo);
            row({0, h}, RowKind::LineTo);
            // The fourth line returns to the start point, closing the outline.
            row({0, 0}, RowKind::LineTo);
            section.m_Filled.SetValue(1);
            figure.SetFillPattern(8);
            break;
        case Kind::Ellipse:
            start->X.SetDouble(0);
            start->Y.SetDouble(h / 2);
            section.AppendRow(std::move(start));
            // Two half arcs make the ellipse. With w = 40 and h = 30 the first runs from (0, 15)
            // through (20, 0) to (40, 15), the second back through (20, 30) to (0, 15). A and B
            // hold the point passed on the way, C the width to height ratio of 1.33.
            for (const double side : {0.0, h}) {
                CPathRow& half = row({side == 0 ? w : 0, h / 2}, RowKind::EllipseTo);
                half.A.SetDouble(w / 2);
                half.B.SetDouble(side);
                half.C().SetDouble(w / h);
                half.D().SetDouble(0);
            }
            section.m_Filled.SetValue(1);
            figure.SetFillPattern(1);
            break;
        case Kind::Line:
            start->X.SetDouble(0);
            start->Y.SetDouble(h);
            section.AppendRow(std::move(start));
            row({w, 0}, RowKind::LineTo);
            figure.SetFillPattern(0);
            figure.SetBeginArrow(4);
            figure.SetEndArrow(4);
            break;
        }
        figure.SetFillForegnd(2);
        figure.SetLineWidth(1);
        bench_scene::FinishFigure(figure);
        return figure;
    }

    // Members are destroyed in reverse order, so the document outlives the context that points
    // into it.
    CSchematDoc m_Document;
    CPage* m_Page = nullptr;
    CDrawContext m_Context;
    std::vector<CGeometryFigure*> m_Figures;
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_Previous = nullptr;
};

void BM_GeometryFiguresDraw(benchmark::State& state)
{
    // The scene is built before the loop, so creating figures and rows does not count towards the
    // drawing time.
    Scene scene(Places(static_cast<int>(state.range(0))));
    for (auto _ : state)
        scene.Draw();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// The anchor: the same fills and outlines straight through the device context.
void BM_DeviceContextAnchor(benchmark::State& state)
{
    const std::vector<Placed> places = Places(static_cast<int>(state.range(0)));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* previous = dc.SelectObject(&bitmap);
    CBrush hatch;
    // Pattern 8 is also the one Scene::Add gives its rectangles.
    CreateFillBrush(&hatch, 8, RGB(255, 0, 0));
    CBrush solid(RGB(255, 0, 0));
    // A solid pen of width 0 draws lines one pixel wide.
    CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* previousPen = dc.SelectObject(&pen);
    CBrush* previousBrush = dc.SelectObject(&solid);
    // The cast cuts off the fraction: 97.1 units become pixel 38, not 39.
    auto px = [](double units) { return static_cast<int>(units / kUnitsPerPixel); };
    const int w = px(kFigureWidth);
    const int h = px(kFigureHeight);
    for (auto _ : state) {
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
        for (const Placed& place : places) {
            const int x = px(place.x);
            const int y = px(place.y);
            switch (place.kind) {
            case Kind::Rectangle: {
                dc.SelectObject(&hatch);
                // Four corners are enough, since Polygon joins the last point to the first.
                const POINT box[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
                dc.Polygon(box, 4);
                break;
            }
            case Kind::Ellipse:
                dc.SelectObject(&solid);
                dc.Ellipse(x, y, x + w, y + h);
                break;
            case Kind::Line: {
                dc.SelectObject(&solid);
                // The shaft stops near the middle of each arrowhead's base: with w = 16 and h = 12
                // it goes from (x + 6, y + 7) to (x + 10, y + 5), and the triangles cover the rest
                // up to the corners.
                dc.MoveTo(x + 6, y + h - 5);
                dc.LineTo(x + w - 6, y + 5);
                const POINT head1[] = {{x, y + h}, {x + 4, y + h - 9}, {x + 9, y + h - 2}};
                const POINT head2[] = {{x + w, y}, {x + w - 4, y + 9}, {x + w - 9, y + 2}};
                dc.Polygon(head1, 3);
                dc.Polygon(head2, 3);
                break;
            }
            }
        }
    }
    // The old objects go back before the brushes, pen and bitmap are destroyed, which happens
    // while the device context still exists.
    dc.SelectObject(previousBrush);
    dc.SelectObject(previousPen);
    dc.SelectObject(previous);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_GeometryFiguresDraw)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceContextAnchor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
