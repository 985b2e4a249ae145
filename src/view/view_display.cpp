#include "view/view_display.h"

#include "core/numeric_conversion.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>

namespace view_display {

namespace {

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

} // namespace view_display
