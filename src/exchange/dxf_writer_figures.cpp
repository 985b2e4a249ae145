/*
 * Turns figures into DXF entities: fills become HATCH, outlines become separate LINE entities with
 * curves as straight pieces, and text becomes TEXT. WriteFigure walks down through groups and
 * reads the colour map, so WriteHeader has to run first. A text block calls back through SetFont,
 * SetColorIndex and PutText, which share the current style, height and colour. Document positions
 * pass through ToX and ToY, which scale them and mirror y.
 */
#include "exchange/dxf_importer.h"
#include "exchange/dxf_writer.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string DxfReal(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

} // namespace

// The distance, the sum of the three channel differences, has to be below 127 and the mean
// brightness may differ by less than 31. For 100, 100, 100 the entry 140, 130, 130 has distance
// 100, but the means are 33.3 apart, so it is refused.
int NearestAciIndex(COLORREF color, const COLORREF* palette, int count)
{
    const int red = GetRValue(color);
    const int green = GetGValue(color);
    const int blue = GetBValue(color);
    int best = 127;
    int result = 0;
    // Entry 0 is left out, which keeps 0 free to mean that nothing was near enough. Of two equally
    // near entries the lower index wins.
    for (int i = 1; i < count; ++i) {
        const COLORREF entry = palette[i];
        const int d = std::abs(GetRValue(entry) - red) + std::abs(GetGValue(entry) - green) +
                      std::abs(GetBValue(entry) - blue);
        const float mean = static_cast<float>(red + green + blue) / 3.0f;
        const float entryMean =
            static_cast<float>(GetRValue(entry) + GetGValue(entry) + GetBValue(entry)) / 3.0f;
        const float m = mean - entryMean;
        if (std::fabs(m) < 0.1f && d == 0)
            return i;
        if (std::fabs(m) < 31.0f && d < best) {
            result = i;
            best = d;
        }
    }
    return result;
}

void CDxfWriter::WriteFigure(CFigure* figure)
{
    if (figure == nullptr)
        return;
    const FigureType type = figure->GetType();
    if (type == FigureType::Group) {
        auto* group = static_cast<CGroupFigure*>(figure);
        for (const auto& child : group->GetChildren())
            WriteFigure(child.get());
        return;
    }
    if (type != FigureType::Geometry && type != FigureType::Connector)
        return;
    const int lineStyle = figure->GetLineStyle();
    const int lineColor = m_colorMap[figure->GetLineColor()];
    const int fillColor = m_colorMap[static_cast<std::size_t>(figure->GetFillColorIndex())];
    const int fillPattern = figure->GetFillPattern();
    // Sections go out from last to first, each with its fill before its outline. Fill pattern 0
    // means no hatch and line style 0 no lines; other pattern numbers all give the same hatch.
    for (int index = figure->GetGeometrySectionCount() - 1; index >= 0; --index) {
        const CGeometrySection* section = figure->GetGeometrySection(index);
        if (section == nullptr || section->m_Visible.GetValue() == 0.0)
            continue;
        if (section->m_Filled.GetValue() != 0.0 && fillPattern != 0)
            WriteHatch(*section, fillColor);
        if (lineStyle != 0)
            WriteOutline(figure, *section, lineColor, lineStyle);
    }
    if (CTextBlock* text = figure->GetTextBlock(0))
        text->ExportText(*this);
}

void CDxfWriter::WriteHatch(const CGeometrySection& section, int fillColor)
{
    std::size_t count = 0;
    // Group 93 needs the count before the points, hence two passes. A row skipped in one has to be
    // skipped in the other, or the count would not match the vertices.
    for (const auto& row : section.m_Rows)
        count += row->GetPoints().size();
    Group(0, "HATCH");
    GroupHandle(5);
    Group(100, "AcDbEntity");
    Group(67, "0");
    Group(8, "0");
    Group(6, "CONTINUOUS");
    GroupInt(62, fillColor);
    Group(48, "1.0");
    Group(60, "0");
    Group(100, "AcDbHatch");
    Group(10, "0.0");
    Group(20, "0.0");
    Group(30, "0.0");
    Group(210, "0.0");
    Group(220, "0.0");
    Group(230, "1.0");
    Group(2, std::string(HatchPatternNames[1]));
    Group(70, "1");
    Group(71, "0");
    Group(91, "1");
    Group(92, "2");
    Group(72, "1");
    Group(" 73", "0");
    Group(93, std::to_string(count));
    for (const auto& row : section.m_Rows) {
        for (const CDPoint& point : row->GetPoints()) {
            GroupReal(10, ToX(point.x));
            GroupReal(20, ToY(point.y));
            Group(42, "0.000000");
        }
    }
    Group(97, "0");
    Group(75, "0");
    Group(76, "1");
    Group(98, "1");
    Group(10, "0.0");
    Group(20, "0.0");
}

void CDxfWriter::WriteOutline(CFigure* figure, const CGeometrySection& section, int lineColor,
                              int lineStyle)
{
    double cx = 0.0;
    double cy = 0.0;
    for (const auto& row : section.m_Rows) {
        const int kind = row->GetKind();
        // The end point is local to the figure and needs LocalToPage, whereas the points from
        // GetPoints are used as page coordinates, here and in WriteHatch.
        const CDPoint page = figure->LocalToPage(row->GetEndPoint());
        const double qx = ToX(page.x);
        const double qy = ToY(page.y);
        // Only moves the current point, so a section can hold several separate outlines. Nothing
        // is closed automatically; the rows have to lead back to the start.
        if (kind == RowKind::Start) {
            cx = qx;
            cy = qy;
            continue;
        }
        // Such a row with three points gives four lines: through the points, then on to the end
        // point.
        if (kind != RowKind::LineTo) {
            for (const CDPoint& point : row->GetPoints()) {
                const double px = ToX(point.x);
                const double py = ToY(point.y);
                WriteLine(cx, cy, px, py, lineColor, lineStyle);
                cx = px;
                cy = py;
            }
        }
        WriteLine(cx, cy, qx, qy, lineColor, lineStyle);
        cx = qx;
        cy = qy;
    }
}

void CDxfWriter::WriteLine(double x1, double y1, double x2, double y2, int color, int lineStyle)
{
    Group(0, "LINE");
    GroupHandle(5);
    Group(100, "AcDbEntity");
    Group(67, "0");
    Group(8, "0");
    Group(6, GetLineTypeName(lineStyle));
    GroupInt(62, color);
    Group(48, "1.0");
    Group(60, "0");
    Group(100, "AcDbLine");
    Group(39, "0.000000");
    GroupReal(10, x1);
    GroupReal(20, y1);
    Group(30, "0.000000");
    GroupReal(11, x2);
    GroupReal(21, y2);
    Group(31, "0.000000");
}

void CDxfWriter::WriteText(float x, float y, float height, float angle, const std::string& text,
                           const std::string& styleName, int color, int handle)
{
    Group(0, "TEXT");
    Group(5, [handle] {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%X", handle);
        return std::string(buffer);
    }());
    Group(100, "AcDbEntity");
    Group(8, "0");
    GroupInt(62, color);
    Group(100, "AcDbText");
    Group(10, DxfReal(x));
    Group(20, DxfReal(y));
    Group(30, "0.000000");
    Group(40, DxfReal(height));
    Group(1, text.size() > kMaxTextLength ? text.substr(0, kMaxTextLength) : text);
    if (angle != 0.0f)
        Group(50, DxfReal(angle));
    Group(7, styleName);
    Group(100, "AcDbText");
}

void CDxfWriter::PutText(double x, double y, const char* text, double angle)
{
    const int handle = NextHandle();
    const auto px = static_cast<float>(ToX(x));
    const auto py = static_cast<float>(ToY(y));
    // Mirroring y reverses the sense of rotation, hence 360 minus the angle: pi / 6 is 30 degrees
    // and becomes 330. Zero stays 0, and WriteText then leaves out group 50.
    const float degrees =
        angle != 0.0 ? static_cast<float>(360.0 - angle * 180.0 / 3.1415926535) : 0.0f;
    WriteText(px, py, static_cast<float>(m_textHeight), degrees, text != nullptr ? text : "",
              m_styleName, m_colorIndex, handle);
}

void CDxfWriter::SetColorIndex(int colorIndex)
{
    // The mask keeps the index within the 256 entries: 256 reads entry 0 and -1 entry 255. What is
    // stored is the DXF colour number.
    m_colorIndex = m_colorMap[static_cast<std::size_t>(colorIndex) & 0xFF];
}

void CDxfWriter::SetFont(int fontId, int size, BYTE /*style*/)
{
    // The first style with the id is taken; an id without one leaves the style name as it was.
    for (std::size_t i = 1; i < m_styles.size(); ++i) {
        if (m_styles[i].fontId == fontId) {
            m_styleName = m_styles[i].name;
            break;
        }
    }
    // Both steps drop the fraction: size 12 is 4.23 millimetres, cut to 4, and 4 * 0.719 = 2.88
    // gives the height 2.
    const int millimetres = static_cast<int>(size * 25.4 / 72.0);
    m_textHeight = static_cast<int>(millimetres * 0.719);
}
