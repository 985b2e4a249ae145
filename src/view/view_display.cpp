#include "view/view_display.h"

#include "core/numeric_conversion.h"
#include "figure/figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace view_display {

namespace {

// ---- Reading ahead of the figures drawn

/// The levels of a figure's drawing data, each reached through pointers held by the one
/// before: the figure, its section list and text cell, the sections, their row lists, the
/// rows, their points. A figure is brought one level nearer each time a figure is drawn.
constexpr std::size_t kPrefetchLevels = 6;
/// Only so many sections and rows of a figure are read ahead: a larger figure spends long
/// enough drawing for its own memory reads to matter little.
constexpr std::size_t kMaxPrefetchSections = 4;
constexpr std::size_t kMaxPrefetchRows = 16;
constexpr std::uintptr_t kCacheLine = 64;

// The helpers are inlined: the compiler takes a function that only prefetches for one
// without effects and drops calls to it.

/// Asks for the memory line holding the address without waiting for it.
[[gnu::always_inline]] inline void Prefetch(const void* address)
{
    __builtin_prefetch(address, 0, 3);
}

/// Asks for every memory line of the bytes.
[[gnu::always_inline]] inline void PrefetchBytes(const void* begin, std::size_t size)
{
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    for (std::uintptr_t line = start & ~(kCacheLine - 1); line < start + size; line += kCacheLine)
        Prefetch(reinterpret_cast<const void*>(line));
}

/// The level at which the pixels a figure covers are asked for too: late enough for the
/// figure's own lines to be in the cache, early enough for the pixels to come in time.
constexpr std::size_t kPixelLevel = 4;

/// Asks for the pixels under the figure's display rectangle on its surface.
void PrefetchPixels(const CFigure& figure)
{
    CDrawContext* context = figure.GetContext();
    const CGdiSurface* surface = context ? context->GetSurface() : nullptr;
    if (!surface)
        return;
    const CDRect& shown = figure.GetDisplayRectValue();
    const POINT a = context->DocToDevicePoint(CDPoint(shown.left, shown.top));
    const POINT b = context->DocToDevicePoint(CDPoint(shown.right, shown.bottom));
    surface->PrefetchArea(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                               std::max(a.y, b.y) + 1});
}

/// The figures whose drawing walks geometry sections.
const CGeometryFigure* AsGeometry(CFigure& figure)
{
    switch (figure.GetType()) {
    case FigureType::Geometry:
    case FigureType::Connector: return static_cast<const CGeometryFigure*>(&figure);
    default: return nullptr;
    }
}

/// Asks for one level of the figure's drawing data; the levels before it were asked for
/// earlier, so the pointers read here are already in the cache.
[[gnu::always_inline]] inline void PrefetchLevel(CFigure& figure, std::size_t level)
{
    if (level == 0) {
        // Its placement cells (with the virtual table before them) and the drawing state,
        // from the display rectangle to the end of a geometry figure.
        const auto* base = reinterpret_cast<const char*>(&figure);
        const auto* placed = reinterpret_cast<const char*>(&figure.FlipY + 1);
        PrefetchBytes(base, static_cast<std::size_t>(placed - base));
        const auto* state = reinterpret_cast<const char*>(&figure.GetDisplayRectValue());
        const auto offset = static_cast<std::size_t>(state - base);
        if (offset < sizeof(CGeometryFigure))
            PrefetchBytes(state, sizeof(CGeometryFigure) - offset);
        return;
    }
    if (level == kPixelLevel)
        PrefetchPixels(figure);
    const CGeometryFigure* geometry = AsGeometry(figure);
    if (!geometry)
        return;
    const auto& sections = geometry->GetSections();
    if (level == 1) {
        Prefetch(sections.data());
        // Only the text's cell: the block is asked to draw only when it holds a text.
        if (CTextBlock* text = geometry->PeekTextBlock())
            PrefetchBytes(&text->GetTheTextCell(), sizeof(CStringCell));
        return;
    }
    const std::size_t sectionCount = std::min(sections.size(), kMaxPrefetchSections);
    for (std::size_t s = 0; s < sectionCount; ++s) {
        if (!sections[s])
            continue;
        const CGeometrySection& section = *sections[s];
        if (level == 2) {
            PrefetchBytes(&section, sizeof(CGeometrySection));
            continue;
        }
        if (level == 3) {
            Prefetch(section.m_Rows.data());
            continue;
        }
        const std::size_t rowCount = std::min(section.m_Rows.size(), kMaxPrefetchRows);
        for (std::size_t r = 0; r < rowCount; ++r) {
            const CGeometryRow* row = section.m_Rows[r].get();
            if (!row)
                continue;
            if (level == 4)
                PrefetchBytes(row, sizeof(CGeometryRow));
            else
                Prefetch(row->GetPoints().data());
        }
    }
}

/// Draws figures[at(0)] ... figures[at(count - 1)], reading ahead.
/// The surface the figure draws on, if any.
CGdiSurface* SurfaceOf(const CFigure& figure)
{
    CDrawContext* context = figure.GetContext();
    return context ? context->GetSurface() : nullptr;
}

template <typename At>
void DrawAhead(std::span<const std::unique_ptr<CFigure>> figures, std::size_t count, At at)
{
    // Geometry figures drawn in a row leave their outline pen selected for the next; any other
    // figure finds the pen the row began with and puts back its own.
    CGdiSurface* surface = count > 0 ? SurfaceOf(*figures[at(0)]) : nullptr;
    CKeptPenScope keptPen(surface);
    for (std::size_t k = 0; k < count; ++k) {
        // The deepest level first: it is the figure drawn next that needs it soonest.
        for (std::size_t level = kPrefetchLevels; level-- > 0;) {
            const std::size_t ahead = k + kPrefetchLevels - level;
            if (ahead < count)
                PrefetchLevel(*figures[at(ahead)], level);
        }
        CFigure& figure = *figures[at(k)];
        if (AsGeometry(figure) && SurfaceOf(figure) == surface) {
            figure.Draw();
            continue;
        }
        keptPen.Suspend();
        figure.Draw();
        keptPen.Resume();
    }
}

constexpr int kDotPeriod = 4; // a dotted grid line: a 2-pixel dash every 4 pixels
constexpr int kDotLength = 2;
constexpr double kCountTolerance = 1e-6;

/// One axis of the grid: the lines cross it at positions along it.
struct GridAxis {
    double step = 0.0;  // as the view gives it: signed, in pixels
    double phase = 0.0; // the grid origin in pixels
    double base = 0.0;  // page offset plus scroll origin along the axis
    int start = 0;      // the area along the axis
    int end = 0;
    int crossStart = 0; // the area across the axis: where each line runs
    int crossEnd = 0;
    double crossBase = 0.0;
    bool vertical = false; // the lines of this axis are vertical (they cross the x axis)
};

/// The position of the first line at or before the area's start, shifted by the grid origin.
double FirstLine(const GridAxis& axis, double step)
{
    const double cells = std::trunc((axis.start - axis.base) / step);
    const double phase = axis.phase - std::floor(axis.phase / step) * step;
    return cells * step + phase + axis.base;
}

/// The step between solid lines: a variable grid doubles a small positive step and takes five
/// minor steps for a negative one.
double MajorStep(const GridAxis& axis, BOOL variable)
{
    const double step = std::fabs(axis.step);
    if (!variable)
        return step;
    if (axis.step > 0.0 && axis.step <= kMaxDoubledStep)
        return 2.0 * step;
    if (axis.step < 0.0)
        return kMinorPerMajor * step;
    return step;
}

void DrawSolidLine(CGdiSurface& surface, const GridAxis& axis, double at)
{
    const int position = RoundToInt(at);
    if (axis.vertical) {
        surface.MoveTo(position, axis.crossStart);
        surface.LineTo(position, axis.crossEnd);
        return;
    }
    surface.MoveTo(axis.crossStart, position);
    surface.LineTo(axis.crossEnd, position);
}

void DrawDottedLine(CGdiSurface& surface, const GridAxis& axis, double at)
{
    const int position = RoundToInt(at);
    const double first =
        std::trunc((axis.crossStart - axis.crossBase) / kDotPeriod) * kDotPeriod + axis.crossBase;
    for (int along = TruncateToInt(first); along < axis.crossEnd; along += kDotPeriod) {
        if (axis.vertical) {
            surface.MoveTo(position, along);
            surface.LineTo(position, along + kDotLength);
            continue;
        }
        surface.MoveTo(along, position);
        surface.LineTo(along + kDotLength, position);
    }
}

/// The dotted lines of a variable grid between its solid lines.
void DrawMinorLines(CGdiSurface& surface, const GridAxis& axis, double majorStart)
{
    if (axis.step > 0.0) {
        if (axis.step > kMaxDoubledStep)
            return;
        const double step = axis.step;
        double at = FirstLine(axis, step);
        if (at == majorStart)
            at += step;
        for (; at <= axis.end; at += 2.0 * step)
            DrawDottedLine(surface, axis, at);
        return;
    }
    const double step = -axis.step;
    double at = FirstLine(axis, step);
    const double cells = (at - majorStart) / step;
    long long index = static_cast<long long>(
        std::trunc(cells + (cells < 0.0 ? -kCountTolerance : kCountTolerance)));
    for (; at <= axis.end; at += step, ++index) {
        if (index % kMinorPerMajor != 0)
            DrawDottedLine(surface, axis, at);
    }
}

void DrawAxis(CGdiSurface& surface, const GridAxis& axis, BOOL variable)
{
    // A step below one pixel (a zero grid length, or one the zoom rounds away) would never
    // leave the area: no lines on this axis.
    if (!std::isfinite(axis.step) || !(std::fabs(axis.step) >= kMinGridStep))
        return;
    const double major = MajorStep(axis, variable);
    const double majorStart = FirstLine(axis, major);
    for (double at = majorStart; at <= axis.end; at += major)
        DrawSolidLine(surface, axis, at);
    if (variable)
        DrawMinorLines(surface, axis, majorStart);
}

} // namespace

RECT GetPageRect(CDrawContext& context)
{
    const double zoom = context.GetZoom();
    const double width = std::trunc(context.GetPageWidth() * zoom * context.GetPixelsPerUnitX());
    const double height = std::trunc(context.GetPageHeight() * zoom * context.GetPixelsPerUnitY());
    const CDPoint& offset = context.GetScrollOffset();
    const CDPoint& origin = context.GetOrigin();
    const int dx = TruncateToInt(origin.x);
    const int dy = TruncateToInt(origin.y);
    RECT page{TruncateToInt(offset.x), TruncateToInt(offset.y), TruncateToInt(width + offset.x),
              TruncateToInt(height + offset.y)};
    page.left += dx;
    page.right += dx;
    page.top += dy;
    page.bottom += dy;
    return page;
}

bool MeetsPage(const RECT& area, const RECT& page)
{
    return !(area.bottom < page.top || area.top > page.bottom || area.right < page.left ||
             area.left > page.right);
}

void PaintBackground(CGdiSurface& surface, const RECT& area, const RECT& page, COLORREF pageColor,
                     COLORREF appColor)
{
    const RECT onPage{std::max(area.left, page.left), std::max(area.top, page.top),
                      std::min(area.right, page.right), std::min(area.bottom, page.bottom)};
    // An area that only touches the page has nothing on it.
    if (!MeetsPage(area, page) || onPage.left >= onPage.right || onPage.top >= onPage.bottom) {
        surface.FillSolidRect(&area, appColor);
        return;
    }
    surface.FillSolidRect(&onPage, pageColor);
    const RECT bands[] = {
        {area.left, area.top, onPage.left, area.bottom},     // left of the page
        {onPage.right, area.top, area.right, area.bottom},   // right of it
        {area.left, area.top, area.right, onPage.top},       // above it
        {area.left, onPage.bottom, area.right, area.bottom}, // below it
    };
    for (const RECT& band : bands) {
        if (band.left < band.right && band.top < band.bottom)
            surface.FillSolidRect(&band, appColor);
    }
}

void DrawPageBorder(CGdiSurface& surface, const RECT& page, const RECT& area)
{
    CPen pen(PS_SOLID, 1, kBorderColor);
    CPen* previous = surface.SelectPen(&pen);
    const int left = std::max(page.left, area.left);
    const int right = std::min(page.right, area.right);
    const int top = std::max(page.top, area.top);
    const int bottom = std::min(page.bottom, area.bottom);
    surface.MoveTo(left, page.top);
    surface.LineTo(right, page.top);
    surface.MoveTo(left, page.bottom);
    surface.LineTo(right, page.bottom);
    surface.MoveTo(page.left, top);
    surface.LineTo(page.left, bottom);
    surface.MoveTo(page.right, top);
    surface.LineTo(page.right, bottom);
    surface.SelectPen(previous);
}

void DrawPageOutline(CGdiSurface& surface, const RECT& page)
{
    CPen pen(PS_SOLID, 1, kBorderColor);
    CPen* previous = surface.SelectPen(&pen);
    surface.MoveTo(page.left, page.top);
    surface.LineTo(page.right, page.top);
    surface.LineTo(page.right, page.bottom);
    surface.LineTo(page.left, page.bottom);
    surface.LineTo(page.left, page.top);
    surface.SelectPen(previous);
}

void DrawGrid(CGdiSurface& surface, CDrawContext& context, const RECT& area, const GridSteps& steps,
              COLORREF color)
{
    const int width = surface.GetDeviceKind() == SurfaceKind::Printer
                          ? TruncateToInt(std::ceil(context.GetDeviceScale()))
                          : 0;
    CPen pen(PS_SOLID, width, color);
    CPen* previous = surface.SelectPen(&pen);

    const double scale = context.GetDrawingScale();
    const double zoom = context.GetZoom();
    const CDPoint& offset = context.GetScrollOffset();
    const CDPoint& origin = context.GetOrigin();
    const double baseX = offset.x + origin.x;
    const double baseY = offset.y + origin.y;
    const double phaseX = context.GetPixelsPerUnitX() * steps.origin.x * zoom / scale;
    const double phaseY = context.GetPixelsPerUnitY() * steps.origin.y * zoom / scale;

    const GridAxis across{steps.across, phaseX,      baseX, area.left, area.right,
                          area.top,     area.bottom, baseY, true};
    const GridAxis down{steps.down, phaseY,     baseY, area.top, area.bottom,
                        area.left,  area.right, baseX, false};
    DrawAxis(surface, across, steps.variable);
    DrawAxis(surface, down, steps.variable);
    surface.SelectPen(previous);
}

void DrawFigures(std::span<const std::unique_ptr<CFigure>> figures)
{
    DrawAhead(figures, figures.size(), [](std::size_t k) { return k; });
}

void DrawFigures(std::span<const std::unique_ptr<CFigure>> figures,
                 std::span<const std::uint32_t> order)
{
    DrawAhead(figures, order.size(), [order](std::size_t k) { return order[k]; });
}

} // namespace view_display
