#include "geometry/line_end.h"

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

LineEndShape Shape(int kind, int length, bool trims, std::initializer_list<POINT> points)
{
    LineEndShape shape;
    shape.kind = kind;
    shape.length = length;
    shape.trims = trims;
    for (const POINT& point : points)
        shape.points[static_cast<std::size_t>(shape.pointCount++)] = point;
    return shape;
}

using LineEndShapeTable = std::array<LineEndShape, kLineEndTypeCount>;

LineEndShapeTable BuildShapeTable()
{
    return {{
        // 0 none
        Shape(0, 0, true, {}),
        // 1 open arrowhead, two lines from the tip
        Shape(3, 20, false, {{0, 0}, {20, 20}, {20, -20}}),
        // 2 filled triangle
        Shape(1, 20, true, {{0, 0}, {20, 20}, {20, -20}}),
        // 3 open arrowhead, long
        Shape(3, 40, false, {{0, 0}, {40, 20}, {40, -20}}),
        // 4 filled triangle, long
        Shape(1, 40, true, {{0, 0}, {40, 20}, {40, -20}}),
        // 5 filled arrowhead with a notched back
        Shape(1, 35, true, {{0, 0}, {40, 20}, {35, 0}, {40, -20}}),
        // 6 filled arrowhead with a pointed back
        Shape(1, 45, true, {{0, 0}, {40, 20}, {45, 0}, {40, -20}}),
        // 7 open arrowhead with bent barbs
        Shape(2, 40, false,
              {{0, 0}, {20, 7}, {40, 20}, {20, 7}, {0, 0}, {20, -7}, {40, -20}, {20, -7}}),
        // 8 filled arrowhead with a straight back and hooked corners
        Shape(1, 35, true,
              {{0, 0},
               {13, 5},
               {26, 10},
               {40, 20},
               {35, 10},
               {35, 0},
               {35, -10},
               {40, -20},
               {26, -10},
               {13, -5}}),
        // 9 slash across the end with a stub along the line
        Shape(3, 15, true, {{0, 0}, {-15, 15}, {15, -15}, {15, 0}}),
        // 10 bar across the line
        Shape(3, 3, true, {{3, 0}, {3, 16}, {3, -16}}),
        // 11 slash across the end the other way, with a stub
        Shape(3, 15, true, {{0, 0}, {-15, -15}, {15, 15}, {15, 0}}),
        // 12 filled circle centred on the end
        Shape(4, 15, true, {{15, 0}}),
        // 13 hollow circle centred on the end
        Shape(5, 15, true, {{15, 0}}),
        // 14 filled square centred on the end
        Shape(1, 15, true, {{-15, 0}, {-15, -15}, {15, -15}, {15, 0}, {15, 15}, {-15, 15}}),
        // 15 hollow square centred on the end
        Shape(2, 15, true, {{-15, 0}, {-15, -15}, {15, -15}, {15, 0}, {15, 15}, {-15, 15}}),
        // 16 open arrowhead, slender
        Shape(3, 50, false, {{0, 0}, {50, -20}, {50, 20}}),
        // 17 filled triangle, slender
        Shape(1, 50, true, {{0, 0}, {50, -20}, {50, 20}}),
        // 18 hollow triangle, slender
        Shape(2, 50, true, {{0, 0}, {50, -20}, {50, 20}}),
        // 19 hollow triangle
        Shape(2, 20, true, {{0, 0}, {20, 20}, {20, -20}}),
        // 20 hollow triangle, long
        Shape(2, 40, true, {{0, 0}, {40, 20}, {40, -20}}),
        // 21 hollow arrowhead with a notched back
        Shape(2, 35, true, {{0, 0}, {40, 20}, {35, 0}, {40, -20}}),
        // 22 hollow arrowhead with a pointed back
        Shape(2, 45, true, {{0, 0}, {40, 20}, {45, 0}, {40, -20}}),
        // 23 hollow arrowhead with a straight back and hooked corners
        Shape(2, 35, true,
              {{0, 0},
               {13, 5},
               {26, 10},
               {40, 20},
               {35, 10},
               {35, 0},
               {35, -10},
               {40, -20},
               {26, -10},
               {13, -5}}),
        // 24 filled diamond
        Shape(1, 22, true, {{0, 0}, {12, 12}, {24, 0}, {12, -12}}),
        // 25 hollow diamond
        Shape(2, 24, true, {{0, 0}, {12, 12}, {24, 0}, {12, -12}}),
        // 26 filled diamond, long
        Shape(1, 60, true, {{0, 0}, {30, 15}, {60, 0}, {30, -15}}),
        // 27 hollow diamond, long
        Shape(2, 60, true, {{0, 0}, {30, 15}, {60, 0}, {30, -15}}),
        // 28 bar across the end and an open arrowhead
        Shape(3, 40, false, {{0, 0}, {0, 18}, {0, -18}, {40, 18}, {40, -18}}),
        // 29 bar near the end and a hollow arrowhead pointing at it
        Shape(2, 40, true,
              {{3, 0}, {3, 18}, {3, 0}, {3, -18}, {3, 0}, {40, 18}, {40, 0}, {40, -18}, {3, 0}}),
        // 30 bracket open towards the end, the line running through it
        Shape(2, 20, true,
              {{0, 0},
               {15, 0},
               {15, 10},
               {0, 10},
               {15, 10},
               {15, 0},
               {15, -10},
               {0, -10},
               {15, -10},
               {15, 0}}),
        // 31 slanted stroke across the line with a stub
        Shape(3, 20, true, {{20, 0}, {40, 15}, {0, -15}, {0, 0}}),
        // 32 slanted stroke the other way with a stub
        Shape(3, 20, true, {{20, 0}, {40, -15}, {0, 15}, {0, 0}}),
        // 33 bar across the line with a stub to the end
        Shape(3, 20, true, {{20, 0}, {20, 15}, {20, -15}, {0, 0}}),
        // 34 two bars across the line
        Shape(2, 30, true,
              {{0, 0},
               {20, 0},
               {20, 15},
               {20, 0},
               {30, 0},
               {30, 15},
               {30, 0},
               {30, -15},
               {30, 0},
               {20, 0},
               {20, -15},
               {20, 0}}),
        // 35 three bars across the line
        Shape(2, 40, true,
              {{0, 0},
               {20, 0},
               {20, 15},
               {20, 0},
               {30, 0},
               {30, 15},
               {30, 0},
               {40, 0},
               {40, 15},
               {40, 0},
               {40, -15},
               {40, 0},
               {30, 0},
               {30, -15},
               {30, 0},
               {20, 0},
               {20, -15},
               {20, 0}}),
        // 36 fork opening towards the end
        Shape(3, 30, true, {{30, 0}, {0, 15}, {0, -15}, {0, 0}}),
        // 37 fork opening towards the end, with a bar
        Shape(3, 30, true, {{30, 0}, {0, 15}, {0, -15}, {0, 0}, {30, 15}, {30, -15}}),
        // 38 two filled arrowheads in a row
        Shape(1, 60, true,
              {{0, 0}, {30, 15}, {30, 0}, {60, 15}, {60, 0}, {60, -15}, {30, 0}, {30, -15}}),
        // 39 two hollow arrowheads in a row
        Shape(2, 60, true,
              {{0, 0}, {30, 15}, {30, 0}, {60, 15}, {60, 0}, {60, -15}, {30, 0}, {30, -15}}),
        // 40 two open arrowheads in a row
        Shape(2, 30, true,
              {{0, 0},
               {30, 15},
               {0, 0},
               {30, -15},
               {0, 0},
               {30, 0},
               {60, 15},
               {30, 0},
               {60, -15},
               {30, 0}}),
        // 41 open arrowhead and a bar
        Shape(2, 40, true,
              {{0, 0},
               {30, 15},
               {0, 0},
               {30, -15},
               {0, 0},
               {40, 0},
               {40, 15},
               {40, 0},
               {40, -15},
               {40, 0},
               {30, 0}}),
        // 42 two open arrowheads and a bar
        Shape(2, 70, true,
              {{0, 0},
               {30, 15},
               {0, 0},
               {30, -15},
               {0, 0},
               {30, 0},
               {60, 15},
               {30, 0},
               {60, -15},
               {30, 0},
               {70, 0},
               {70, 15},
               {70, 0},
               {70, -15},
               {70, 0},
               {30, 0}}),
        // 43 filled half arrowhead on one side
        Shape(1, 30, false, {{0, 0}, {15, -15}, {30, 0}}),
        // 44 filled half arrowhead on the other side
        Shape(1, 30, false, {{0, 0}, {15, 15}, {30, 0}}),
        // 45 hollow half arrowhead on one side
        Shape(2, 30, true, {{0, 0}, {15, -15}, {30, 0}}),
        // 46 hollow half arrowhead on the other side
        Shape(2, 30, true, {{0, 0}, {15, 15}, {30, 0}}),
        // 47 fork opening towards the end, hollow circle behind it
        Shape(5, 60, true, {{15, 45}, {0, 0}, {30, 0}, {0, -15}, {30, 0}, {0, 15}, {30, 0}}),
        // 48 fork opening towards the end, filled circle behind it
        Shape(4, 60, true, {{15, 45}, {0, 0}, {30, 0}, {0, -15}, {30, 0}, {0, 15}, {30, 0}}),
        // 49 bar, hollow circle behind it
        Shape(5, 65, true,
              {{15, 50}, {0, 0}, {15, 0}, {15, -10}, {15, 0}, {15, 10}, {15, 0}, {35, 0}}),
        // 50 bar, filled circle behind it
        Shape(4, 65, true,
              {{15, 50}, {0, 0}, {15, 0}, {15, -10}, {15, 0}, {15, 10}, {15, 0}, {35, 0}}),
        // 51 hollow circle on the end, hollow arrowhead pointing at it
        Shape(5, 45, true, {{15, 0}, {15, 0}, {45, 15}, {45, -15}}),
        // 52 filled circle on the end, hollow arrowhead pointing at it
        Shape(4, 45, true, {{15, 0}, {15, 0}, {45, 15}, {45, -15}}),
        // 53 hollow circle on the end, one bar
        Shape(5, 30, true, {{15, 0}, {15, 0}, {30, 0}, {30, -10}, {30, 0}, {30, 10}, {30, 0}}),
        // 54 filled circle on the end, one bar
        Shape(4, 30, true, {{15, 0}, {15, 0}, {30, 0}, {30, -10}, {30, 0}, {30, 10}, {30, 0}}),
        // 55 hollow circle on the end, two bars
        Shape(5, 45, true,
              {{15, 0},
               {15, 0},
               {30, 0},
               {30, -10},
               {30, 0},
               {30, 10},
               {30, 0},
               {45, 0},
               {45, -10},
               {45, 0},
               {45, 10},
               {45, 0}}),
        // 56 filled circle on the end, two bars
        Shape(4, 45, true,
              {{15, 0},
               {15, 0},
               {30, 0},
               {30, -10},
               {30, 0},
               {30, 10},
               {30, 0},
               {45, 0},
               {45, -10},
               {45, 0},
               {45, 10},
               {45, 0}}),
        // 57 hollow circle on the end, three bars
        Shape(5, 60, true,
              {{15, 0},
               {15, 0},
               {30, 0},
               {30, -10},
               {30, 0},
               {30, 10},
               {30, 0},
               {45, 0},
               {45, -10},
               {45, 0},
               {45, 10},
               {45, 0},
               {60, 0},
               {60, -10},
               {60, 0},
               {60, 10},
               {60, 0}}),
        // 58 filled circle on the end, three bars
        Shape(4, 60, true,
              {{15, 0},
               {15, 0},
               {30, 0},
               {30, -10},
               {30, 0},
               {30, 10},
               {30, 0},
               {45, 0},
               {45, -10},
               {45, 0},
               {45, 10},
               {45, 0},
               {60, 0},
               {60, -10},
               {60, 0},
               {60, 10},
               {60, 0}}),
        // 59 hollow circle on the end, hollow triangle pointing away from it
        Shape(5, 45, true, {{15, 0}, {15, 0}, {15, 15}, {45, 0}, {15, -15}}),
        // 60 filled circle on the end, hollow triangle pointing away from it
        Shape(4, 45, true, {{15, 0}, {15, 0}, {15, 15}, {45, 0}, {15, -15}}),
    }};
}

bool IsValidType(int type)
{
    return type >= 0 && type < kLineEndTypeCount;
}

void Widen(CDPoint point, CDPoint& min, CDPoint& max)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y)};
}

} // namespace

const LineEndShape& GetLineEndShape(int type)
{
    static const LineEndShapeTable table = BuildShapeTable();
    return table[static_cast<std::size_t>(IsValidType(type) ? type : 0)];
}

double GetLineEndSizeFactor(int sizeIndex)
{
    constexpr std::array<double, kLineEndSizeCount> kFactors{0.5, 0.75, 1.0, 1.5, 2.0};
    if (sizeIndex < 0 || sizeIndex >= kLineEndSizeCount)
        sizeIndex = kDefaultLineEndSize;
    return kFactors[static_cast<std::size_t>(sizeIndex)];
}

double GetLineEndLength(int type, int sizeIndex)
{
    return GetLineEndShape(type).length * GetLineEndSizeFactor(sizeIndex);
}

BOOL LineEndTrimsPath(int type)
{
    if (!IsValidType(type))
        return TRUE;
    return GetLineEndShape(type).trims ? TRUE : FALSE;
}

double LineEnd::GetDrawingScale() const
{
    const CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    return context ? context->GetDrawingScale() : 1.0;
}

double LineEnd::GetScale() const
{
    return GetLineEndSizeFactor(m_SizeIndex) * GetDrawingScale();
}

CDPoint LineEnd::PlacePoint(POINT point) const
{
    const double s = GetScale();
    const double c = std::cos(m_Angle);
    const double n = std::sin(m_Angle);
    return {m_Tip.x + s * (point.x * c - point.y * n), m_Tip.y + s * (point.x * n + point.y * c)};
}

CDPoint LineEnd::GetCircleCentre(double& radius) const
{
    const POINT first = GetShape().points[0];
    const double s = GetScale();
    radius = s * first.x;
    const double d = s * first.y;
    return {m_Tip.x + d * std::cos(m_Angle), m_Tip.y + d * std::sin(m_Angle)};
}

int LineEnd::DrawLineEnd(CGdiSurface* surface) const
{
    const LineEndShape& shape = GetShape();
    CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
    if (shape.kind == LineEndKind::None || !surface || !context)
        return 1;
    const int previousStyle = surface->SetLineStyle(1); // heads are solid on a dashed line

    double width = std::ceil(m_LineWidth * context->GetDocToDeviceX() * GetDrawingScale());
    if (m_LineWidth == 0 && surface->GetDeviceKind() == SurfaceKind::Printer)
        width = std::ceil(context->GetDeviceScale()); // a printed hairline is 0.1 mm wide
    CPen pen(PS_SOLID, TruncateToInt(width), m_Color);
    CBrush brush(m_Color);
    CPen* previousPen = surface->SelectPen(&pen);
    CBrush* previousBrush = surface->SelectBrush(&brush);

    std::vector<POINT> device;
    for (const POINT& point : shape.GetPoints())
        device.push_back(context->DocToDevicePoint(PlacePoint(point)));
    switch (shape.kind) {
    case LineEndKind::FilledPolygon: {
        CPen noPen(PS_NULL, 0, m_Color);
        CPen* outline = surface->SelectPen(&noPen);
        surface->Polygon(device.data(), static_cast<int>(device.size()));
        surface->SelectPen(outline);
        break;
    }
    case LineEndKind::ClosedPolyline:
        surface->MoveToXY(device[0].x, device[0].y);
        for (std::size_t i = 1; i < device.size(); ++i)
            surface->LineToXY(device[i].x, device[i].y);
        surface->LineToXY(device[0].x, device[0].y);
        break;
    case LineEndKind::Fan:
        for (std::size_t i = 1; i < device.size(); ++i) {
            surface->MoveToXY(device[0].x, device[0].y);
            surface->LineToXY(device[i].x, device[i].y);
        }
        break;
    default: DrawCircleKind(*surface, shape); break;
    }

    surface->SelectBrush(previousBrush);
    surface->SelectPen(previousPen);
    surface->SetLineStyle(previousStyle);
    return 1;
}

void LineEnd::DrawCircleKind(CGdiSurface& surface, const LineEndShape& shape) const
{
    CDrawContext* context = m_Figure->GetContext();
    double r = 0.0;
    const CDPoint c = GetCircleCentre(r);
    // Top lies below bottom here; the surface orders the corners as GDI does.
    const POINT topLeft = context->DocToDevicePoint({c.x - r, c.y + r});
    const POINT bottomRight = context->DocToDevicePoint({c.x + r, c.y - r});
    const RECT box{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    if (shape.kind == LineEndKind::FilledCircle)
        surface.EllipseRect(&box);
    else
        surface.EllipseFrame(box);
    if (shape.pointCount < 2)
        return;
    const POINT first = context->DocToDevicePoint(PlacePoint(shape.points[1]));
    surface.MoveToXY(first.x, first.y);
    for (int i = 2; i < shape.pointCount; ++i) {
        const POINT point =
            context->DocToDevicePoint(PlacePoint(shape.points[static_cast<std::size_t>(i)]));
        surface.LineToXY(point.x, point.y);
    }
    surface.LineToXY(first.x, first.y);
}

BOOL LineEnd::HitTestLineEnd(CDPoint point) const
{
    const LineEndShape& shape = GetShape();
    switch (shape.kind) {
    case LineEndKind::FilledPolygon: return HitsPolygonRegion(point);
    case LineEndKind::ClosedPolyline: return HitsClosedPolyline(point, 0);
    case LineEndKind::Fan: {
        const CDPoint first = PlacePoint(shape.points[0]);
        for (int i = 1; i < shape.pointCount; ++i) {
            if (HitsSegment(point, first, PlacePoint(shape.points[static_cast<std::size_t>(i)])))
                return TRUE;
        }
        return FALSE;
    }
    case LineEndKind::FilledCircle:
    case LineEndKind::HollowCircle: {
        double r = 0.0;
        const CDPoint c = GetCircleCentre(r);
        const double distance = std::hypot(point.x - c.x, point.y - c.y);
        if (shape.kind == LineEndKind::FilledCircle && distance <= r)
            return TRUE;
        if (shape.kind == LineEndKind::HollowCircle) {
            const CDrawContext* context = m_Figure ? m_Figure->GetContext() : nullptr;
            const double tolerance = 3 * (context ? context->GetScaleByZoom() : 1.0) +
                                     static_cast<double>(m_LineWidth / 2) * GetDrawingScale();
            if (std::fabs(distance - r) < tolerance)
                return TRUE;
        }
        return shape.pointCount > 1 && HitsClosedPolyline(point, 1);
    }
    default: return FALSE;
    }
}

BOOL LineEnd::HitsPolygonRegion(CDPoint point) const
{
    // The test runs in truncated paper units around the tip.
    const LineEndShape& shape = GetShape();
    const double scale = GetDrawingScale();
    if (!(scale > 0))
        return FALSE; // no paper units to test in
    const double s = GetLineEndSizeFactor(m_SizeIndex);
    const double c = std::cos(m_Angle);
    const double n = std::sin(m_Angle);
    const CDPoint tip{m_Tip.x / scale, m_Tip.y / scale};
    std::vector<POINT> polygon;
    for (const POINT& p : shape.GetPoints())
        polygon.push_back({TruncateToInt(tip.x + s * (p.x * c - p.y * n)),
                           TruncateToInt(tip.y + s * (p.x * n + p.y * c))});
    CRgn region;
    if (!region.CreatePolygonRgn(polygon.data(), static_cast<int>(polygon.size()), ALTERNATE))
        return FALSE;
    return region.PtInRegion(TruncateToInt(point.x / scale), TruncateToInt(point.y / scale));
}

BOOL LineEnd::HitsSegment(CDPoint point, CDPoint a, CDPoint b) const
{
    return m_Figure && m_Figure->IsNearSegment(point, a, b);
}

BOOL LineEnd::HitsClosedPolyline(CDPoint point, std::size_t first) const
{
    const LineEndShape& shape = GetShape();
    const std::size_t count = static_cast<std::size_t>(shape.pointCount);
    for (std::size_t i = first; i + 1 < count; ++i) {
        if (HitsSegment(point, PlacePoint(shape.points[i]), PlacePoint(shape.points[i + 1])))
            return TRUE;
    }
    return count > first &&
           HitsSegment(point, PlacePoint(shape.points[first]), PlacePoint(shape.points[count - 1]));
}

void LineEnd::GetLineEndBounds(CDPoint& min, CDPoint& max) const
{
    const LineEndShape& shape = GetShape();
    switch (shape.kind) {
    case LineEndKind::FilledPolygon:
    case LineEndKind::ClosedPolyline:
    case LineEndKind::Fan:
        for (const POINT& point : shape.GetPoints())
            Widen(PlacePoint(point), min, max);
        return;
    case LineEndKind::FilledCircle:
    case LineEndKind::HollowCircle: {
        double r = 0.0;
        const CDPoint c = GetCircleCentre(r);
        Widen({c.x - r, c.y - r}, min, max);
        Widen({c.x + r, c.y + r}, min, max);
        for (int i = 1; i < shape.pointCount; ++i)
            Widen(PlacePoint(shape.points[static_cast<std::size_t>(i)]), min, max);
        return;
    }
    default: return;
    }
}
