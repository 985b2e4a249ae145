#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <span>

class CFigure;
class CGdiSurface;

inline constexpr int kLineEndTypeCount = 61; // 0 is none
inline constexpr int kLineEndSizeCount = 5;
inline constexpr int kDefaultLineEndSize = 2;

/// How a line-end shape is drawn.
struct LineEndKind {
    static constexpr int None = 0;
    static constexpr int FilledPolygon = 1; // filled with the line colour, no outline
    static constexpr int ClosedPolyline = 2;
    static constexpr int Fan = 3;          // a line from the first point to each other point
    static constexpr int FilledCircle = 4; // the first point is (radius, centre distance)
    static constexpr int HollowCircle = 5;
};

/// A line-end shape in paper 0.1 mm at size factor 1: x back along the path from the tip, y
/// across it.
struct LineEndShape {
    int kind = LineEndKind::None;
    int length = 0;    // how far the path is cut back, before the size factor
    bool trims = true; // whether the path is cut back under the line end
    int pointCount = 0;
    std::array<POINT, 20> points{};

    std::span<const POINT> GetPoints() const
    {
        return {points.data(), static_cast<std::size_t>(pointCount)};
    }
};

/// The shape of a line-end type; a type outside 0..60 has the shape of type 0 (none).
const LineEndShape& GetLineEndShape(int type);
/// 0.5, 0.75, 1, 1.5, 2 for the size indexes 0..4; an index outside them counts as 2.
double GetLineEndSizeFactor(int sizeIndex);
/// The length the path is cut back by, in paper 0.1 mm (the caller multiplies by the drawing
/// scale); 0 for type 0 and types outside 0..60.
double GetLineEndLength(int type, int sizeIndex);
/// FALSE for the line ends that leave the path running to the tip (1, 3, 7, 16, 28, 43, 44).
BOOL LineEndTrimsPath(int type);

/// A line end of one path of a figure: its shape, size and colour, placed at a tip with a
/// direction into the path (radians). Types and sizes come from editable cells and files, so
/// a type outside 0..60 counts as none and a size index outside 0..4 as 2.
class LineEnd {
public:
    explicit LineEnd(CFigure* figure) : m_Figure(figure) {}

    void SetLineWidth(std::uint32_t width) { m_LineWidth = width; }
    void SetType(int type) { m_Type = type; }
    void SetSizeIndex(int index) { m_SizeIndex = index; }
    void SetFigure(CFigure* figure) { m_Figure = figure; }
    void SetTip(CDPoint tip, double angle)
    {
        m_Tip = tip;
        m_Angle = angle;
    }
    void SetColor(COLORREF color) { m_Color = color; }

    std::uint32_t GetLineWidth() const { return m_LineWidth; }
    int GetType() const { return m_Type; }
    int GetSizeIndex() const { return m_SizeIndex; }
    CFigure* GetFigure() const { return m_Figure; }
    CDPoint GetTip() const { return m_Tip; }
    double GetAngle() const { return m_Angle; }
    COLORREF GetColor() const { return m_Color; }

    /// Draws the line end solid whatever the surface's line style, which it restores. Answers 1.
    int DrawLineEnd(CGdiSurface* surface) const;
    /// Whether the document point hits the line end.
    BOOL HitTestLineEnd(CDPoint point) const;
    /// Widens min and max (document units) by the line end's points, without the pen width.
    void GetLineEndBounds(CDPoint& min, CDPoint& max) const;

    /// The table point placed at the tip, in document units.
    CDPoint PlacePoint(POINT point) const;

private:
    const LineEndShape& GetShape() const { return GetLineEndShape(m_Type); }
    /// Size factor times the drawing scale.
    double GetScale() const;
    double GetDrawingScale() const;
    /// The centre and radius of a circle kind's circle.
    CDPoint GetCircleCentre(double& radius) const;
    BOOL HitsPolygonRegion(CDPoint point) const;
    BOOL HitsSegment(CDPoint point, CDPoint a, CDPoint b) const;
    /// Whether the point hits the closed polyline through the shape's points from `first` on.
    BOOL HitsClosedPolyline(CDPoint point, std::size_t first) const;
    void DrawCircleKind(CGdiSurface& surface, const LineEndShape& shape) const;

    std::uint32_t m_LineWidth = 0;
    int m_Type = 0;
    int m_SizeIndex = kDefaultLineEndSize;
    CFigure* m_Figure = nullptr;
    CDPoint m_Tip;
    double m_Angle = 0.0;
    COLORREF m_Color = 0;
};
