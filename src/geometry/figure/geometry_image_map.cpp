// The HTML image-map areas of a geometry figure: one polygon for the outline of every visible
// geometry section and one for the box of its shown text, without the polygons that lie
// inside another one of the figure.

#include "geometry/figure/geometry_image_map.h"

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "platform/text/win_format.h"
#include "text/text_block.h"

#include <algorithm>
#include <cstdint>

namespace {

using Polygon = std::vector<POINT>;

// Twice the signed area of the triangle o, a, b: 0 when the three lie on one line, otherwise the
// sign tells on which side of o-a the point b is. For o (0,0), a (4,0), b (0,3) it is 4*3 - 0*0 =
// 12. The operands are widened before the subtraction, so large coordinates do not overflow 32
// bits.
std::int64_t Cross(POINT o, POINT a, POINT b)
{
    return (static_cast<std::int64_t>(a.x) - o.x) * (static_cast<std::int64_t>(b.y) - o.y) -
           (static_cast<std::int64_t>(a.y) - o.y) * (static_cast<std::int64_t>(b.x) - o.x);
}

// Reduces a cross product to -1, 0 or 1, so that CrossProperly can multiply two of them without
// overflow.
int Sign(std::int64_t v)
{
    return (v > 0) - (v < 0);
}

// A zero cross product puts p on the endless line through a and b; the range checks then limit it
// to the stretch between them, ends included.
bool OnSegment(POINT p, POINT a, POINT b)
{
    return Cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

/// Whether the two segments cross at a point inside both (touching ends do not count).
bool CrossProperly(POINT a, POINT b, POINT c, POINT d)
{
    const int d1 = Sign(Cross(c, d, a));
    const int d2 = Sign(Cross(c, d, b));
    const int d3 = Sign(Cross(a, b, c));
    const int d4 = Sign(Cross(a, b, d));
    // Each segment must have its ends strictly on opposite sides of the other's line. An end on
    // that line gives 0, so touching and collinear segments fail the test.
    return d1 * d2 < 0 && d3 * d4 < 0;
}

/// Inside the polygon by the even-odd rule, or on its outline. Coordinates are doubled so that
/// edge midpoints stay integral.
bool ContainsDoubled(const Polygon& polygon, POINT p)
{
    // The caller passes p already doubled, while the polygon is doubled here. With no points n - 1
    // wraps round, but the loop then never runs and the answer is false.
    const std::size_t n = polygon.size();
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const POINT a{polygon[i].x * 2, polygon[i].y * 2};
        const POINT b{polygon[j].x * 2, polygon[j].y * 2};
        if (OnSegment(p, a, b))
            return true;
        // A vertex level with p counts as not above it, so a ray passing through a shared vertex
        // is not counted twice. Horizontal edges drop out here too, which keeps the edge height
        // below from being 0.
        if ((a.y > p.y) != (b.y > p.y)) {
            // The crossing's x compared with p.x, without division.
            const std::int64_t lhs = (static_cast<std::int64_t>(p.x) - a.x) * (b.y - a.y);
            const std::int64_t rhs = (static_cast<std::int64_t>(b.x) - a.x) * (p.y - a.y);
            // Multiplying by a negative edge height turns the comparison round. For p (2,2) and an
            // edge from a (6,0) to b (6,8), lhs is -32 and rhs is 0, so the crossing lies right of
            // p and the state flips.
            if ((b.y - a.y > 0) ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

bool IsPolygonInside(const std::vector<POINT>& inner, const std::vector<POINT>& outer)
{
    if (inner.empty() || outer.empty())
        return false;
    const std::size_t n = inner.size();
    const std::size_t m = outer.size();
    for (std::size_t i = 0; i < n; ++i) {
        const POINT a = inner[i];
        const POINT b = inner[(i + 1) % n];
        if (!ContainsDoubled(outer, POINT{a.x * 2, a.y * 2}))
            return false;
        // The edge's middle decides for an edge whose ends touch the outline.
        if (!ContainsDoubled(outer, POINT{a.x + b.x, a.y + b.y}))
            return false;
        // Ends and middle can all be inside a concave outline while the edge still passes through
        // a notch between them; the crossing test catches that.
        for (std::size_t k = 0; k < m; ++k) {
            if (CrossProperly(a, b, outer[k], outer[(k + 1) % m]))
                return false;
        }
    }
    return true;
}

void RemoveContainedPolygons(std::vector<std::vector<POINT>>& polygons)
{
    // No increment in the loop header: after an erase the next polygon has moved into position i
    // and must be tested itself.
    for (std::size_t i = 0; i < polygons.size();) {
        bool removedFirst = false;
        for (std::size_t j = i + 1; j < polygons.size();) {
            // This direction is tested first, which is why the earlier of two equal polygons goes.
            if (IsPolygonInside(polygons[i], polygons[j])) {
                polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(i));
                removedFirst = true;
                // Position i now holds another polygon, so the comparison restarts with j right
                // behind it. In A, B, C with A inside C, A goes and B is compared with C next.
                break;
            }
            if (IsPolygonInside(polygons[j], polygons[i]))
                polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
        if (!removedFirst)
            ++i;
    }
}

// A FALSE return leaves `text` as it was. TRUE can also mean that nothing was appended, when no
// section or text gave a polygon with points.
BOOL CGeometryFigure::WriteImageMapArea(std::string& text, const std::string& baseName,
                                        int pageIndex, std::span<const int> exportedPages,
                                        int count, CDPoint origin, double scaleX, double scaleY)
{
    if (IsLayerBlocked(1) || GetNonPrinting())
        return FALSE;
    std::string attributes;
    if (!BuildAreaAttributes(attributes, baseName, pageIndex, exportedPages, count))
        return FALSE;

    std::vector<Polygon> polygons;
    const CDPoint scale(scaleX, scaleY);
    if (GetLineFormat().LineStyle != 0 || GetFillFormat().FillPattern != 0) {
        for (const auto& section : m_Sections) {
            if (section->m_Visible.GetByte() != 1)
                continue;
            // A section whose rows emit nothing leaves an empty polygon in the list; the output
            // loop skips it.
            Polygon& points = polygons.emplace_back();
            POINT last{};
            for (const auto& row : section->m_Rows) {
                // The first point of the polygon is always kept.
                if (points.empty()) {
                    Polygon first;
                    POINT none{};
                    row->EmitPolyline(first, none, origin, scale);
                    if (first.empty())
                        continue;
                    last = first.front();
                    points.push_back(last);
                    for (std::size_t k = 1; k < first.size(); ++k) {
                        if (first[k].x != last.x || first[k].y != last.y) {
                            points.push_back(first[k]);
                            last = first[k];
                        }
                    }
                    continue;
                }
                // `last` carries over from row to row, so a row that begins on the pixel where the
                // previous one ended does not repeat it.
                row->EmitPolyline(points, last, origin, scale);
            }
        }
    }
    if (GetShowText() && m_TextBlock && m_TextBlock->GetTextLength() > 0) {
        Polygon& points = polygons.emplace_back();
        m_TextBlock->WriteAreaPolygon(points, origin, scaleX, scaleY);
    }

    // The text box was added last, so it disappears when it lies within a section's outline, but
    // stays in place of an outline that it matches or encloses.
    RemoveContainedPolygons(polygons);

    for (const Polygon& points : polygons) {
        if (points.empty())
            continue;
        text += "<AREA SHAPE=POLY COORDS=\"";
        text += FormatWin("%d,%d", static_cast<int>(points[0].x), static_cast<int>(points[0].y));
        for (std::size_t k = 1; k < points.size(); ++k)
            text +=
                FormatWin(",%d,%d", static_cast<int>(points[k].x), static_cast<int>(points[k].y));
        text += "\" " + attributes + ">\r\n";
    }
    return TRUE;
}
