/*
 * Turns path figures and ellipses into regions, outline points and outline pixels. Strokes are
 * widened by Qt's path stroker and fills take the figures' points as they are; both end in one
 * helper that makes either the covered pixels or just their bounding box. Ellipse work starts from
 * a single sampler that computes one quadrant and mirrors it, giving points tagged with their
 * angle parameter. The plain outline drops the parameters, the pixel outline redraws the first
 * quadrant from them, and arcs use them to find where to start and stop. Nothing is kept between
 * calls.
 */
#include "platform/gdi/dc_geometry.h"

#include "platform/gdi/area_box.h"
#include "platform/gdi/coordinate_cast.h"
#include "platform/gdi/gdi_types.h"

#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

constexpr double kTwoPiDc = 6.283185307179586;
// Limit for a whole ellipse; the sampler works on one quadrant and so takes a quarter of it, 4096.
constexpr int kMaxArcSegments = 16384;

// Expects the end cap bits alone: a value with other pen style bits still set matches no case and
// becomes round.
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

/// How an area is made: as its pixels, or as the one rectangle of their bounding box.
enum class CAreaForm { Pixels, Box };

// `counts` splits the flat `points` list into polygons, so its entries must add up to the number
// of points. In either form a missing result becomes an empty region, so callers need no failure
// path.
CRegion RegionOfPolygons(std::span<const POINT> points, std::span<const int> counts, int fillMode,
                         const std::optional<RECT>& bounds, CAreaForm form = CAreaForm::Pixels)
{
    if (form == CAreaForm::Box) {
        const auto box = BoxOfPolygons(points, counts, fillMode, bounds ? &*bounds : nullptr);
        return box ? CRegion::FromRect(*box) : CRegion();
    }
    auto region = CRegion::FromPolygons(points, counts, fillMode, bounds ? &*bounds : nullptr);
    return region ? std::move(*region) : CRegion();
}

struct CEllipseFrame {
    double centerX = 0;
    double centerY = 0;
    double radiusX = 0;
    double radiusY = 0;
};

// Works on pixel centres, hence the -1: a box from 0 to 11 covers pixels 0..10, giving centre 5
// and radius 5. An even width puts the centre between two pixels. The clamp keeps an empty box
// from yielding a negative radius.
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
    // Solves x = rx * cos(t), y = ry * sin(t) for t by cross-multiplying, which avoids dividing by
    // a radius. The tiny minimum keeps the sign of dx and dy when the box is one pixel wide or
    // high. A point on the centre itself gives 0, the same as one straight to the right.
    return std::atan2(dy * std::max(frame.radiusX, 1e-9), dx * std::max(frame.radiusY, 1e-9));
}

// A point of an ellipse's outline and its parameter in [0, 2 pi).
struct COutlinePoint {
    POINT point;
    double parameter = 0;
};

// The outline of the ellipse, counter-clockwise from the right-most point. One quadrant is
// sampled and mirrored about the box's middle, so the outline is exactly symmetric as GDI's.
std::vector<COutlinePoint> SampleEllipse(const RECT& box)
{
    const CEllipseFrame frame = FrameOf(box);
    const double reach = std::max(frame.radiusX, frame.radiusY);
    // The step count grows with the larger radius: radius 10 gives 8 steps for a quarter circle
    // about 15.7 pixels long, so roughly 2 pixels each. At least 2 steps are made even for a
    // single pixel.
    const int segments = std::clamp(CeilCoordinate(reach * 0.8), 2, kMaxArcSegments / 4);
    const double quarter = kTwoPiDc / 4;
    std::vector<COutlinePoint> firstQuadrant; // from the right-most point to the top
    for (int k = 0; k <= segments; ++k) {
        const double t = quarter * k / segments;
        firstQuadrant.push_back({{RoundCoordinate(frame.centerX + frame.radiusX * std::cos(t)),
                                  RoundCoordinate(frame.centerY - frame.radiusY * std::sin(t))},
                                 t});
    }
    // Reflects within the box: with left 0 and right 11 the sum is 10, so pixel 0 maps to 10 and 5
    // to itself.
    const LONG mirrorX = box.left + box.right - 1;
    const LONG mirrorY = box.top + box.bottom - 1;
    std::vector<COutlinePoint> outline;
    // Small ellipses round several samples to one pixel; the first of such a run is kept, with its
    // parameter.
    const auto add = [&outline](POINT point, double parameter) {
        if (!outline.empty() && outline.back().point == point)
            return;
        outline.push_back({point, parameter});
    };
    // The four passes alternate forwards and backwards through the quadrant, so the points keep
    // going counter-clockwise. The parameters follow as t, pi - t, pi + t and 2 pi - t, where fmod
    // brings a full turn back to 0.
    for (const COutlinePoint& p : firstQuadrant)
        add(p.point, p.parameter);
    for (auto p = firstQuadrant.rbegin(); p != firstQuadrant.rend(); ++p)
        add({mirrorX - p->point.x, p->point.y}, kTwoPiDc / 2 - p->parameter);
    for (const COutlinePoint& p : firstQuadrant)
        add({mirrorX - p.point.x, mirrorY - p.point.y}, kTwoPiDc / 2 + p.parameter);
    for (auto p = firstQuadrant.rbegin(); p != firstQuadrant.rend(); ++p)
        add({p->point.x, mirrorY - p->point.y}, std::fmod(kTwoPiDc - p->parameter, kTwoPiDc));
    // The last pass can end on the starting pixel; it is removed so that the outline does not
    // repeat its start. One point is left for a one-pixel box.
    while (outline.size() > 1 && outline.back().point == outline.front().point)
        outline.pop_back();
    return outline;
}

// The pixels of a line from `from` up to, not including, `to`, the minor axis rounded to the
// nearest pixel.
void AddLinePixels(POINT from, POINT to, std::vector<POINT>& pixels)
{
    const long long dx = to.x - from.x;
    const long long dy = to.y - from.y;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    // From (0, 0) to (3, 1) there are 3 steps, giving (0, 0), (1, 0) and (2, 1). Equal ends give 0
    // steps, so nothing is added and the division is not reached.
    for (long long i = 0; i < steps; ++i) {
        const double fraction = static_cast<double>(i) / static_cast<double>(steps);
        pixels.push_back({RoundCoordinate(from.x + fraction * static_cast<double>(dx)),
                          RoundCoordinate(from.y + fraction * static_cast<double>(dy))});
    }
}

POINT PointAt(const CEllipseFrame& frame, double parameter)
{
    return {RoundCoordinate(frame.centerX + frame.radiusX * std::cos(parameter)),
            RoundCoordinate(frame.centerY - frame.radiusY * std::sin(parameter))};
}

} // namespace

namespace {

CRegion StrokedArea(std::span<const CPathFigure> figures, const CWideStroke& stroke,
                    const std::optional<RECT>& bounds, CAreaForm form)
{
    QPainterPath path;
    for (const CPathFigure& figure : figures) {
        if (figure.points.empty())
            continue;
        path.moveTo(figure.points.front().x, figure.points.front().y);
        for (std::size_t i = 1; i < figure.points.size(); ++i)
            path.lineTo(figure.points[i].x, figure.points[i].y);
        // Closing makes the stroker join the last line to the first; otherwise both ends would get
        // caps.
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
    // A stroke's outline can overlap itself, where lines cross for instance. WINDING keeps such
    // overlaps filled, while ALTERNATE could turn them into holes.
    return RegionOfPolygons(points, counts, WINDING, bounds, form);
}

CRegion FilledArea(std::span<const CPathFigure> figures, int fillMode,
                   const std::optional<RECT>& bounds, CAreaForm form)
{
    if (figures.size() == 1) {
        // The commonest path, one figure: its points as they are.
        const int count = static_cast<int>(figures.front().points.size());
        return RegionOfPolygons(figures.front().points, std::span(&count, 1), fillMode, bounds,
                                form);
    }
    // All figures go into one call so that the fill mode works across them: under ALTERNATE, a
    // figure inside another cuts a hole, which separate fills would lose.
    std::vector<POINT> points;
    std::vector<int> counts;
    for (const CPathFigure& figure : figures) {
        counts.push_back(static_cast<int>(figure.points.size()));
        points.insert(points.end(), figure.points.begin(), figure.points.end());
    }
    return RegionOfPolygons(points, counts, fillMode, bounds, form);
}

} // namespace

CRegion StrokeRegion(std::span<const CPathFigure> figures, const CWideStroke& stroke,
                     const std::optional<RECT>& bounds)
{
    return StrokedArea(figures, stroke, bounds, CAreaForm::Pixels);
}

// Strokes exactly as StrokeRegion does; just the last step differs, reducing the outline to one
// rectangle.
CRegion StrokeBox(std::span<const CPathFigure> figures, const CWideStroke& stroke,
                  const std::optional<RECT>& bounds)
{
    return StrokedArea(figures, stroke, bounds, CAreaForm::Box);
}

CRegion FillRegionOf(std::span<const CPathFigure> figures, int fillMode,
                     const std::optional<RECT>& bounds)
{
    return FilledArea(figures, fillMode, bounds, CAreaForm::Pixels);
}

CRegion FillBoxOf(std::span<const CPathFigure> figures, int fillMode,
                  const std::optional<RECT>& bounds)
{
    return FilledArea(figures, fillMode, bounds, CAreaForm::Box);
}

// The first point is not repeated at the end, so the caller has to join the last point to it.
// ArcOutline, by contrast, returns a whole ellipse already closed.
std::vector<POINT> EllipseOutline(const RECT& box)
{
    std::vector<POINT> points;
    for (const COutlinePoint& p : SampleEllipse(box))
        points.push_back(p.point);
    return points;
}

std::vector<POINT> EllipseOutlinePixels(const RECT& box)
{
    const std::vector<COutlinePoint> outline = SampleEllipse(box);
    if (outline.empty())
        return {};
    // The first quadrant's pixels, from the right-most point up to the top one.
    std::vector<POINT> quadrant;
    std::size_t last = 0;
    // Walks the samples up to a quarter turn. Each line leaves out its end pixel, which the next
    // line then starts with, so the final one has to be added after the loop.
    while (last + 1 < outline.size() && outline[last + 1].parameter <= kTwoPiDc / 4) {
        AddLinePixels(outline[last].point, outline[last + 1].point, quadrant);
        ++last;
    }
    quadrant.push_back(outline[last].point);
    const LONG mirrorX = box.left + box.right - 1;
    const LONG mirrorY = box.top + box.bottom - 1;
    std::vector<POINT> pixels;
    // The mirrored passes meet on the middle lines, and in a box one pixel high the upper and
    // lower halves coincide. The set drops these repeats even when they are not neighbours, which
    // matters to raster operations that would undo themselves on a second drawing.
    std::set<std::pair<LONG, LONG>> seen;
    const auto add = [&](POINT pixel) {
        if (seen.emplace(pixel.x, pixel.y).second)
            pixels.push_back(pixel);
    };
    for (const POINT p : quadrant)
        add(p);
    for (auto p = quadrant.rbegin(); p != quadrant.rend(); ++p)
        add({mirrorX - p->x, p->y});
    for (const POINT p : quadrant)
        add({mirrorX - p.x, mirrorY - p.y});
    for (auto p = quadrant.rbegin(); p != quadrant.rend(); ++p)
        add({p->x, mirrorY - p->y});
    return pixels;
}

bool IsWholeArc(const RECT& box, POINT start, POINT end)
{
    const CEllipseFrame frame = FrameOf(box);
    return ParameterTowards(frame, start) == ParameterTowards(frame, end);
}

std::vector<POINT> ArcOutline(const RECT& box, POINT start, POINT end)
{
    const CEllipseFrame frame = FrameOf(box);
    const auto normalize = [](double angle) {
        angle = std::fmod(angle, kTwoPiDc);
        return angle < 0 ? angle + kTwoPiDc : angle;
    };
    const double from = normalize(ParameterTowards(frame, start));
    const double to = normalize(ParameterTowards(frame, end));
    const std::vector<COutlinePoint> outline = SampleEllipse(box);
    if (outline.empty())
        return {};
    // The outline's points from the start on, counter-clockwise, as far as the arc reaches.
    const auto first = std::ranges::find_if(
        outline, [from](const COutlinePoint& p) { return p.parameter >= from; });
    // When the start lies beyond the last sample's parameter, the search returns the end and the
    // remainder wraps it to index 0.
    const std::size_t offset = static_cast<std::size_t>(first - outline.begin()) % outline.size();
    const bool whole = to == from;
    // Normalizing lets an arc pass the right-most point: from 4.71 to 1.57 the difference is
    // -3.14, which becomes a sweep of 3.14. Equal angles would give 0, so the full turn is set
    // explicitly.
    const double sweep = whole ? kTwoPiDc : normalize(to - from);
    std::vector<POINT> points;
    const auto add = [&points](POINT point) {
        if (points.empty() || points.back() != point)
            points.push_back(point);
    };
    // Samples seldom fall on the exact ends of the arc, so both ends are computed from their
    // parameters. A short arc with no sample between them consists of these alone.
    if (!whole)
        add(PointAt(frame, from));
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const COutlinePoint& p = outline[(offset + i) % outline.size()];
        if (normalize(p.parameter - from) > sweep)
            break;
        add(p.point);
    }
    // With a full sweep no sample is cut off, so `points` has a front to return to. If the ellipse
    // is a single pixel, `add` drops the repeat and one point remains.
    add(whole ? points.front() : PointAt(frame, to));
    return points;
}
