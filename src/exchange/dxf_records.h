#pragma once

#include "core/geometric_types.h"

#include <string>
#include <vector>

/// A layer of a DXF drawing as its LAYER table record gives it.
struct CDxfLayer {
    int m_flags = 0;
    int m_color = 7; // DXF colour number; negative when the layer is off
    std::string m_lineType = "CONTINUOUS";

    CDxfLayer() = default;
    CDxfLayer(int flags, int color, std::string lineType)
        : m_flags(flags), m_color(color), m_lineType(std::move(lineType))
    {
    }
};

/// A line type of a DXF drawing: the pattern its LTYPE record gives and the line style the
/// reader chose for it.
struct CDxfLineType {
    int m_lineStyle = 1; // solid until the line types are mapped
    double m_patternLength = 0.0;
    int m_elementCount = 0;          // as the record states it, not the number of dashes read
    std::vector<double> m_dashes;    // negative lengths are gaps
    std::vector<int> m_elementFlags; // one per dash

    CDxfLineType() = default;
    CDxfLineType(int elementCount, double patternLength)
        : m_patternLength(patternLength), m_elementCount(elementCount)
    {
    }

    /// The share of dash i in the whole pattern; 0 for an element the record states but did
    /// not give. A zero pattern length gives infinity or NaN, which no ratio exceeds.
    [[nodiscard]] double GetDashFraction(int i) const;
};

/// A text style of a DXF drawing as its STYLE table record gives it.
struct CDxfTextStyle {
    int m_flags = 0;
    double m_height = 0.0; // fixed text height; 0 when texts give their own
    double m_widthFactor = 0.0;
    double m_obliqueAngle = 0.0;
    int m_generationFlags = 0;
    double m_lastHeight = 0.0;
    std::string m_fontFile; // without its extension
    std::string m_bigFontName;
};

/// A point of a DXF group-code triple (x, y, z).
struct DxfPoint3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    DxfPoint3D() = default;
    DxfPoint3D(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
    explicit DxfPoint3D(CDPoint point) : x(point.x), y(point.y) {}
    explicit DxfPoint3D(double value) : x(value), y(value) {}

    friend bool operator==(const DxfPoint3D&, const DxfPoint3D&) = default;
};
