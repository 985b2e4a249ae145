#include "platform/gdi/dc_geometry.h"

#include "platform/gdi/coordinate_cast.h"
#include "platform/gdi/gdi_types.h"

#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxArcSegments = 16384;

Qt::PenCapStyle ToCapStyle(UINT endCap)
{
    switch (endCap) {
    case PS_ENDCAP_SQUARE: return Qt::SquareCap;
    case PS_ENDCAP_FLAT: return Qt::FlatCap;
    default: return Qt::RoundCap;
    }
}

Qt::PenJoinStyle ToJoinStyle(UINT join)
{
    switch (join) {
    case PS_JOIN_BEVEL: return Qt::BevelJoin;
    case PS_JOIN_MITER: return Qt::MiterJoin;
    default: return Qt::RoundJoin;
    }
}

CRegion RegionOfPolygons(const std::vector<POINT>& points, const std::vector<int>& counts,
                         int fillMode)
{
    auto region = CRegion::FromPolygons(points, counts, fillMode);
    return region ? std::move(*region) : CRegion();
}

struct CEllipseFrame {
    double centerX = 0;
    double centerY = 0;
    double radiusX = 0;
    double radiusY = 0;
};

CEllipseFrame FrameOf(const RECT& box)
{
    return {(box.left + box.right - 1) / 2.0, (box.top + box.bottom - 1) / 2.0,
            std::max(0.0, (box.right - box.left - 1) / 2.0),
            std::max(0.0, (box.bottom - box.top - 1) / 2.0)};
}

// The ellipse's parameter where the line from the centre towards `point` meets it; angles are
// counter-clockwise as seen on the screen.
double ParameterTowards(const CEllipseFrame& frame, POINT point)
{
    const double dx = point.x - frame.centerX;
    const double dy = frame.centerY - point.y;
    return std::atan2(dy * std::max(frame.radiusX, 1e-9), dx * std::max(frame.radiusY, 1e-9));
}

// Points along the arc, the end point left out for a closed figure.
std::vector<POINT> SampleArc(const CEllipseFrame& frame, double start, double sweep,
                             bool includeEnd)
{
    const double reach = std::max(frame.radiusX, frame.radiusY);
    const int segments =
        std::clamp(CeilCoordinate(sweep * reach / 2.0), 4, kMaxArcSegments);
    std::vector<POINT> points;
    points.reserve(static_cast<std::size_t>(segments) + 1);
    const int last = includeEnd ? segments : segments - 1;
    for (int k = 0; k <= last; ++k) {
        const double t = start + sweep * k / segments;
        const POINT point{RoundCoordinate(frame.centerX + frame.radiusX * std::cos(t)),
                          RoundCoordinate(frame.centerY - frame.radiusY * std::sin(t))};
        if (!points.empty() && points.back() == point)
            continue;
        points.push_back(point);
    }
    return points;
}

} // namespace

CRegion StrokeRegion(std::span<const CPathFigure> figures, const CWideStroke& stroke)
{
    QPainterPath path;
    for (const CPathFigure& figure : figures) {
        if (figure.points.empty())
            continue;
        path.moveTo(figure.points.front().x, figure.points.front().y);
        for (std::size_t i = 1; i < figure.points.size(); ++i)
            path.lineTo(figure.points[i].x, figure.points[i].y);
        if (figure.closed)
            path.closeSubpath();
    }
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1, stroke.width));
    stroker.setCapStyle(ToCapStyle(stroke.endCap));
    stroker.setJoinStyle(ToJoinStyle(stroke.join));
    stroker.setMiterLimit(5.0); // half of the miter length limit 10, as Qt measures it
    const QPainterPath outline = stroker.createStroke(path);

    std::vector<POINT> points;
    std::vector<int> counts;
    for (const QPolygonF& polygon : outline.toSubpathPolygons()) {
        counts.push_back(static_cast<int>(polygon.size()));
        for (const QPointF& point : polygon)
            points.push_back({RoundCoordinate(point.x()), RoundCoordinate(point.y())});
    }
    return RegionOfPolygons(points, counts, WINDING);
}

CRegion FillRegionOf(std::span<const CPathFigure> figures, int fillMode)
{
    std::vector<POINT> points;
    std::vector<int> counts;
    for (const CPathFigure& figure : figures) {
        counts.push_back(static_cast<int>(figure.points.size()));
        points.insert(points.end(), figure.points.begin(), figure.points.end());
    }
    return RegionOfPolygons(points, counts, fillMode);
}

std::vector<POINT> EllipseOutline(const RECT& box)
{
    std::vector<POINT> points = SampleArc(FrameOf(box), 0.0, kTwoPi, false);
    if (points.size() > 1 && points.back() == points.front())
        points.pop_back();
    return points;
}

std::vector<POINT> ArcOutline(const RECT& box, POINT start, POINT end)
{
    const CEllipseFrame frame = FrameOf(box);
    const double from = ParameterTowards(frame, start);
    const double to = ParameterTowards(frame, end);
    double sweep = to - from;
    while (sweep <= 0)
        sweep += kTwoPi;
    const bool whole = to == from;
    std::vector<POINT> points = SampleArc(frame, from, sweep, !whole);
    if (whole && points.back() != points.front())
        points.push_back(points.front()); // the whole ellipse ends where it began
    return points;
}
