/*
 * Converts between page coordinates and the pixels of a target that shows one area of the page.
 * Document points lose m_AreaOrigin before the base class converts them, and points coming back
 * gain it afterwards, so the base scale and offsets work on values relative to the area.
 * IncludeFigure moves that origin, and conversions made after it use the new one.
 */
#include "view/area_draw_context.h"

#include "figure/figure.h"

#include <algorithm>
#include <array>

namespace {

CDPoint Minus(CDPoint point, CDPoint origin)
{
    return {point.x - origin.x, point.y - origin.y};
}

} // namespace

CDRect CAreaDrawContext::DeviceToDocRect(RECT rect)
{
    CDRect document = CDrawContext::DeviceToDocRect(rect);
    document.left += m_AreaOrigin.x;
    document.right += m_AreaOrigin.x;
    document.top += m_AreaOrigin.y;
    document.bottom += m_AreaOrigin.y;
    return document;
}

CDPoint& CAreaDrawContext::DeviceToDocPoint(CDPoint& point)
{
    CDrawContext::DeviceToDocPoint(point);
    point = point + m_AreaOrigin;
    return point;
}

RECT CAreaDrawContext::DocToDeviceRect(CDRect rect)
{
    rect.left -= m_AreaOrigin.x;
    rect.right -= m_AreaOrigin.x;
    rect.top -= m_AreaOrigin.y;
    rect.bottom -= m_AreaOrigin.y;
    return CDrawContext::DocToDeviceRect(rect);
}

POINT CAreaDrawContext::DocToDevicePoint(const CDPoint& point)
{
    return CDrawContext::DocToDevicePoint(Minus(point, m_AreaOrigin));
}

void CAreaDrawContext::DocToDevicePoints(std::span<const CDPoint> points, std::span<POINT> device)
{
    // The loop goes through this class's DocToDevicePoint so that every point loses the area
    // origin; the shorter span sets the count.
    const std::size_t count = std::min(points.size(), device.size());
    for (std::size_t i = 0; i < count; ++i)
        device[i] = DocToDevicePoint(points[i]);
}

CDPoint CAreaDrawContext::DocToDevicePointD(CDPoint point)
{
    return CDrawContext::DocToDevicePointD(Minus(point, m_AreaOrigin));
}

CDPoint CAreaDrawContext::GetPageCenter()
{
    const double scale = GetDrawingScale();
    return {m_AreaPageWidth * scale * 0.5 + m_AreaOrigin.x,
            m_AreaPageHeight * scale * 0.5 + m_AreaOrigin.y};
}

void CAreaDrawContext::IncludeFigure(CFigure* figure)
{
    if (!figure)
        return;
    const double width = figure->Width.GetValue();
    const double height = figure->Height.GetValue();
    const std::array<CDPoint, 4> corners = {
        figure->LocalToPage({0, 0}), figure->LocalToPage({0, height}),
        figure->LocalToPage({width, height}), figure->LocalToPage({width, 0})};
    CDPoint topLeft = corners[0];
    // The minimum is taken per axis, so it need not be a corner: (5,0), (0,5), (5,10), (10,5) give
    // (0,0).
    for (const CDPoint& corner : corners) {
        topLeft.x = std::min(topLeft.x, corner.x);
        topLeft.y = std::min(topLeft.y, corner.y);
    }
    if (topLeft == m_AreaOrigin)
        return;

    // The shift is measured from the old origin, so this must precede the assignment below. A
    // range of 0 to 100 moved by 20 becomes 0 to 120.
    CDRect shifted = GetChangeRect();
    const double dx = topLeft.x - m_AreaOrigin.x;
    const double dy = topLeft.y - m_AreaOrigin.y;
    shifted.left += dx;
    shifted.right += dx;
    shifted.top += dy;
    shifted.bottom += dy;
    AddChangeRect(shifted);
    m_AreaOrigin = topLeft;
}
