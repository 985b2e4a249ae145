// Hit tests of a figure as a whole and of the segments of its outline.

#include "figure/figure.h"
#include "view/draw_context.h"

#include <cmath>

namespace {

// Mouse tolerances, in device pixels.
constexpr double kHitPixels = 10.0;
constexpr double kMinHitTolerance = 1.0;

/// The document length of the hit tolerance along one axis: at least one unit, whole units.
double HitTolerance(double documentLength)
{
    return std::trunc(documentLength > kMinHitTolerance ? documentLength : kMinHitTolerance);
}

double SquaredHitDistance(CDPoint a, CDPoint b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

CFigure* CFigure::HitTest(CDPoint pagePoint, int layerTest)
{
    const bool areaContext = m_pContext && !m_pContext->GetLimitRect().IsEmpty();
    if (!areaContext && m_Layer != -1 && IsLayerBlocked(layerTest))
        return nullptr;
    if (areaContext)
        return this; // inside an area context every figure counts as hit
    const double tx = HitTolerance(m_pContext ? m_pContext->DeviceToDocX(kHitPixels) : 0.0);
    const double ty = HitTolerance(m_pContext ? m_pContext->DeviceToDocY(kHitPixels) : 0.0);
    CDRect area(m_BoundsMin.x, m_BoundsMin.y, m_BoundsMax.x, m_BoundsMax.y);
    area.NormalizeRect();
    area.left -= tx;
    area.right += tx;
    area.top -= ty;
    area.bottom += ty;
    return area.PtInRect(pagePoint) ? this : nullptr;
}

BOOL CFigure::IsNearSegment(CDPoint point, CDPoint a, CDPoint b)
{
    const double scaleByZoom = m_pContext ? m_pContext->GetScaleByZoom() : 1.0;
    const double drawingScale = m_pContext ? m_pContext->GetDrawingScale() : 1.0;
    const int width = m_Line.LineWidth < 1 ? 1 : m_Line.LineWidth;
    const double t = scaleByZoom * kHitPixels + drawingScale * (width / 2);
    if (a.x == b.x && a.y == b.y)
        return FALSE;

    double distance = 0.0;
    if (a.x == b.x) {
        distance = std::fabs(point.x - a.x);
    } else if (a.y == b.y) {
        distance = std::fabs(point.y - a.y);
    } else {
        const double k1 = 1 / (a.y - b.y);
        const double k2 = 1 / (b.x - a.x);
        distance = std::fabs(k2 * point.x + k1 * point.y - k1 * a.y - k2 * a.x) /
                   std::sqrt(k2 * k2 + k1 * k1);
    }
    if (distance > t)
        return FALSE;

    const double length = SquaredHitDistance(a, b);
    const double toA = SquaredHitDistance(point, a);
    const double toB = SquaredHitDistance(point, b);
    if (toA <= length && toB <= length)
        return TRUE; // the point lies alongside the segment
    return t * t >= toA || t * t >= toB ? TRUE : FALSE;
}
