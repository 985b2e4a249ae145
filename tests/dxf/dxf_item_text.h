/*
 * Turns vector items into one line of text each, so that a test can compare a whole list as
 * strings. The builders L, A, S, E and B give the expected lines, and Describe gives the actual
 * ones from the importer's items. Both sides format their numbers through Number, so a change of
 * format or field order on one side must be made on the other too.
 */
#pragma once

// The items of an imported-vector list as lines of text, for comparing whole lists.

#include "exchange/vector_importer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dxftest::items {

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kHalfPi = 1.57079632675;
constexpr double kThreeHalfPi = 4.71238898025;

inline std::string Number(double value)
{
    char text[32];
    // Negative zero equals 0.0 and so prints as 0, not -0. Ten significant digits hide rounding
    // noise: 0.1 + 0.2 prints as 0.3.
    std::snprintf(text, sizeof text, "%.10g", value == 0.0 ? 0.0 : value);
    return text;
}

inline std::string L(double x1, double y1, double x2, double y2)
{
    return "L " + Number(x1) + " " + Number(y1) + " " + Number(x2) + " " + Number(y2);
}

/// An arc of the circle about (cx, cy) with radii rx, ry.
inline std::string A(double cx, double cy, double rx, double ry, double start, double end)
{
    // Centre 10 with radius 5 gives the corners 5 and 15. Describe prints the stored corners as
    // they are, so an arc with swapped corners does not match.
    return "A " + Number(cx - rx) + " " + Number(cy - ry) + " " + Number(cx + rx) + " " +
           Number(cy + ry) + " " + Number(start) + " " + Number(end);
}

inline std::string S(const char* rgb, int pattern, int width = -1, int lineStyle = 1)
{
    return std::string("S ") + rgb + " " + std::to_string(pattern) + " " + std::to_string(width) +
           " " + std::to_string(lineStyle);
}

inline std::string E(double angle = 0.0, double cx = 0.0, double cy = 0.0)
{
    // The closing 1 stands against m_bClosed, so a path end with another value there does not
    // match.
    return "E " + Number(angle) + " " + Number(cx) + " " + Number(cy) + " 1";
}

inline const std::string B = "B";

inline std::string Describe(const CVectorItem& item)
{
    switch (item.m_kind) {
    case VectorItemKind::Line: {
        const auto& line = static_cast<const CVectorLine&>(item);
        return L(line.m_start.x, line.m_start.y, line.m_end.x, line.m_end.y);
    }
    case VectorItemKind::Arc: {
        const auto& arc = static_cast<const CVectorArc&>(item);
        return "A " + Number(arc.m_corner1.x) + " " + Number(arc.m_corner1.y) + " " +
               Number(arc.m_corner2.x) + " " + Number(arc.m_corner2.y) + " " +
               Number(arc.m_startAngle) + " " + Number(arc.m_endAngle);
    }
    case VectorItemKind::PathBegin: return B;
    case VectorItemKind::PathEnd: {
        const auto& end = static_cast<const CVectorPathEnd&>(item);
        return "E " + Number(end.m_angle) + " " + Number(end.m_centre.x) + " " +
               Number(end.m_centre.y) + " " + std::to_string(end.m_bClosed);
    }
    case VectorItemKind::Style: {
        const auto& style = static_cast<const CVectorStyle&>(item);
        char rgb[8];
        // COLORREF keeps red in the lowest byte, so that byte is printed first: RGB(0, 0xFF, 0)
        // gives 00FF00.
        const COLORREF c = style.m_lineColor;
        std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", static_cast<unsigned>(c & 0xFF),
                      static_cast<unsigned>((c >> 8) & 0xFF),
                      static_cast<unsigned>((c >> 16) & 0xFF));
        return S(rgb, style.m_fillPattern, style.m_lineWidth, style.m_lineStyle);
    }
    // A kind without a case still gives a line, so the text list keeps the length of the item
    // list.
    default: return "kind " + std::to_string(item.m_kind);
    }
}

inline std::vector<std::string> Describe(const CVectorImporter& importer)
{
    std::vector<std::string> lines;
    for (const auto& item : importer.GetItems())
        lines.push_back(Describe(*item));
    return lines;
}

} // namespace dxftest::items
