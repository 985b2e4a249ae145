// The items of the PowerPoint objects' library: one geometry figure per Office shape type, its
// outline as formulas of Width and Height and a text block over the box.

#include "ppt/library/ppt_objects_table.h"

#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "library/library.h"
#include "text/text_block.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr std::array<const char*, kPptObjectsItemCount> kTypeNames{
    "Rectangle", "RoundRectangle", "Ellipse", "Diamond", "IsocelesTriangle", "RightTriangle",
    "Parallelogram", "Trapezoid", "Hexagon", "Octagon", "Plus", "Star", "Arrow", "ThickArrow",
    "HomePlate", "Cube", "Balloon", "Seal", "Arc", "Line", "Plaque", "Can", "Donut",
    "TextSimple", "TextOctagon", "TextHexagon", "TextCurve", "TextWave", "TextRing",
    "TextOnCurve", "TextOnRing", "StraightConnector1", "BentConnector2", "BentConnector3",
    "BentConnector4", "BentConnector5", "CurvedConnector2", "CurvedConnector3",
    "CurvedConnector4", "CurvedConnector5", "Callout1", "Callout2", "Callout3",
    "AccentCallout1", "AccentCallout2", "AccentCallout3", "BorderCallout1", "BorderCallout2",
    "BorderCallout3", "AccentBorderCallout1", "AccentBorderCallout2", "AccentBorderCallout3",
    "Ribbon", "Ribbon2", "Chevron", "Pentagon", "NoSmoking", "Seal8", "Seal16", "Seal32",
    "WedgeRectCallout", "WedgeRRectCallout", "WedgeEllipseCallout", "Wave", "FoldedCorner",
    "LeftArrow", "DownArrow", "UpArrow", "LeftRightArrow", "UpDownArrow", "IrregularSeal1",
    "IrregularSeal2", "LightningBolt", "Heart", "PictureFrame", "QuadArrow",
    "LeftArrowCallout", "RightArrowCallout", "UpArrowCallout", "DownArrowCallout",
    "LeftRightArrowCallout", "UpDownArrowCallout", "QuadArrowCallout", "Bevel", "LeftBracket",
    "RightBracket", "LeftBrace", "RightBrace", "LeftUpArrow", "BentUpArrow", "BentArrow",
    "Seal24", "StripedRightArrow", "NotchedRightArrow", "BlockArc", "SmileyFace",
    "VerticalScroll", "HorizontalScroll", "CircularArrow", "NotchedCircularArrow",
    "UturnArrow", "CurvedRightArrow", "CurvedLeftArrow", "CurvedUpArrow", "CurvedDownArrow",
    "CloudCallout", "EllipseRibbon", "EllipseRibbon2", "FlowChartProcess", "FlowChartDecision",
    "FlowChartInputOutput", "FlowChartPredefinedProcess", "FlowChartInternalStorage",
    "FlowChartDocument", "FlowChartMultidocument", "FlowChartTerminator",
    "FlowChartPreparation", "FlowChartManualInput", "FlowChartManualOperation",
    "FlowChartConnector", "FlowChartPunchedCard", "FlowChartPunchedTape",
    "FlowChartSummingJunction", "FlowChartOr", "FlowChartCollate", "FlowChartSort",
    "FlowChartExtract", "FlowChartMerge", "FlowChartOfflineStorage", "FlowChartOnlineStorage",
    "FlowChartMagneticTape", "FlowChartMagneticDisk", "FlowChartMagneticDrum",
    "FlowChartDisplay", "FlowChartDelay", "TextPlainText", "TextStop", "TextTriangle",
    "TextTriangleInverted", "TextChevron", "TextChevronInverted", "TextRingInside",
    "TextRingOutside", "TextArchUpCurve", "TextArchDownCurve", "TextCircleCurve",
    "TextButtonCurve", "TextArchUpPour", "TextArchDownPour", "TextCirclePour",
    "TextButtonPour", "TextCurveUp", "TextCurveDown", "TextCascadeUp", "TextCascadeDown",
    "TextWave1", "TextWave2", "TextWave3", "TextWave4", "TextInflate", "TextDeflate",
    "TextInflateBottom", "TextDeflateBottom", "TextInflateTop", "TextDeflateTop",
    "TextDeflateInflate", "TextDeflateInflateDeflate", "TextFadeRight", "TextFadeLeft",
    "TextFadeUp", "TextFadeDown", "TextSlantUp", "TextSlantDown", "TextCanUp", "TextCanDown",
    "FlowChartAlternateProcess", "FlowChartOffpageConnector", "Callout90", "AccentCallout90",
    "BorderCallout90", "AccentBorderCallout90", "LeftRightUpArrow", "Sun", "Moon",
    "BracketPair", "BracePair", "Seal4", "DoubleWave", "ActionButtonBlank", "ActionButtonHome",
    "ActionButtonHelp", "ActionButtonInformation", "ActionButtonForwardNext",
    "ActionButtonBackPrevious", "ActionButtonEnd", "ActionButtonBeginning",
    "ActionButtonReturn", "ActionButtonDocument", "ActionButtonSound", "ActionButtonMovie",
    "HostControl", "TextBox",
};

using Outline = std::vector<std::pair<double, double>>;

/// A star of n points on the box's ellipse, starting at the right, its inner corners
/// 10800 - adjustment of 21600 from the middle.
Outline StarOutline(int points, double adjustment)
{
    const double inner = (10800.0 - adjustment) / 21600.0;
    Outline outline;
    for (int k = 0; k < 2 * points; ++k) {
        const double r = k % 2 == 0 ? 0.5 : inner;
        const double a = std::numbers::pi * k / points;
        outline.emplace_back(0.5 + r * std::cos(a), 0.5 - r * std::sin(a));
    }
    return outline;
}

/// The outline of a type as fractions of the box (closed), with the default adjustments of the
/// published shapes; empty for the types drawn otherwise.
Outline OutlineOf(int type)
{
    switch (type) {
    case 4:
    case 110:
    case 126: return {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
    case 5:
    case 138: return {{0.5, 0}, {1, 1}, {0, 1}};
    case 6: return {{0, 0}, {1, 1}, {0, 1}};
    case 7: return {{0.25, 0}, {1, 0}, {0.75, 1}, {0, 1}};
    case 111: return {{0.2, 0}, {1, 0}, {0.8, 1}, {0, 1}};
    case 8: return {{0, 0}, {1, 0}, {0.75, 1}, {0.25, 1}};
    case 9: return {{0.25, 0}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0.25, 1}, {0, 0.5}};
    case 10: {
        const double a = 6326.0 / 21600.0;
        return {{a, 0}, {1 - a, 0}, {1, a}, {1, 1 - a}, {1 - a, 1}, {a, 1}, {0, 1 - a}, {0, a}};
    }
    case 11:
        return {{0.25, 0}, {0.75, 0}, {0.75, 0.25}, {1, 0.25}, {1, 0.75}, {0.75, 0.75},
                {0.75, 1},  {0.25, 1}, {0.25, 0.75}, {0, 0.75}, {0, 0.25}, {0.25, 0.25}};
    case 13:
        return {{0, 0.25}, {0.75, 0.25}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0.75, 0.75}, {0, 0.75}};
    case 66:
        return {{0.25, 0}, {0.25, 0.25}, {1, 0.25}, {1, 0.75}, {0.25, 0.75}, {0.25, 1}, {0, 0.5}};
    case 67:
        return {{0.25, 0}, {0.75, 0}, {0.75, 0.75}, {1, 0.75}, {0.5, 1}, {0, 0.75}, {0.25, 0.75}};
    case 68:
        return {{0.5, 0}, {1, 0.25}, {0.75, 0.25}, {0.75, 1}, {0.25, 1}, {0.25, 0.25}, {0, 0.25}};
    case 69:
        return {{0, 0.5},    {0.2, 0},    {0.2, 0.25}, {0.8, 0.25}, {0.8, 0},
                {1, 0.5},    {0.8, 1},    {0.8, 0.75}, {0.2, 0.75}, {0.2, 1}};
    case 70:
        return {{0.5, 0},   {1, 0.2},    {0.75, 0.2}, {0.75, 0.8}, {1, 0.8},
                {0.5, 1},   {0, 0.8},    {0.25, 0.8}, {0.25, 0.2}, {0, 0.2}};
    case 15: return {{0, 0}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0, 1}};
    case 55: return {{0, 0}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0, 1}, {0.25, 0.5}};
    case 56: return {{0.5, 0}, {1, 0.381}, {0.8090, 1}, {0.1910, 1}, {0, 0.381}};
    case 12:
        return {{0.5, 0},      {0.6123, 0.3455}, {0.9755, 0.3455}, {0.6816, 0.5590},
                {0.7939, 0.9045}, {0.5, 0.6910}, {0.2061, 0.9045}, {0.3184, 0.5590},
                {0.0245, 0.3455}, {0.3877, 0.3455}};
    case 128: return {{0, 0}, {1, 0}, {0.5, 1}};
    case 127: return {{0.5, 0}, {1, 1}, {0, 1}};
    case 117: return {{0.2, 0}, {0.8, 0}, {1, 0.5}, {0.8, 1}, {0.2, 1}, {0, 0.5}};
    case 118: return {{0, 0.2}, {1, 0}, {1, 1}, {0, 1}};
    case 119: return {{0, 0}, {1, 0}, {0.8, 1}, {0.2, 1}};
    case 177: return {{0, 0}, {1, 0}, {1, 0.8}, {0.5, 1}, {0, 0.8}};
    case 16: return {{0, 0.25}, {0.25, 0}, {1, 0}, {1, 0.75}, {0.75, 1}, {0, 1}};
    case 65: return {{0, 0}, {1, 0}, {1, 0.875}, {0.875, 1}, {0, 1}};
    case 121: return {{0.2, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.2}};
    case 125: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case 129: return {{0, 0}, {1, 0}, {0.5, 1}};
    case 187: {
        // Four points; the inner corners lie on the diagonals, 10800 - 8100 (the adjustment)
        // of 21600 from the middle, turned by 45 degrees.
        const double d = (10800.0 - 8100.0) * 23170.0 / 32768.0 / 21600.0;
        return {{1, 0.5}, {0.5 + d, 0.5 - d}, {0.5, 0}, {0.5 - d, 0.5 - d},
                {0, 0.5}, {0.5 - d, 0.5 + d}, {0.5, 1}, {0.5 + d, 0.5 + d}};
    }
    case 58: return StarOutline(8, 2538);
    case 59: return StarOutline(16, 2700);
    case 60: return StarOutline(32, 2700);
    case 92: return StarOutline(24, 2700);
    default: return {};
    }
}

/// The corner radius of the types drawn as rectangles with quarter-ellipse corners, as a
/// fraction of the width and of the height (the adjustment of 21600); 0 for the others.
double CornerOf(int type)
{
    switch (type) {
    case 2:
    case 62: return 3600.0 / 21600.0;
    case 176: return 2700.0 / 21600.0;
    default: return 0;
    }
}

bool IsEllipse(int type)
{
    return type == 3 || type == 120 || type == 23 || type == 57 || type == 124 || type == 123;
}

bool IsLine(int type)
{
    return type == 20 || (type >= 32 && type <= 40);
}

/// Types drawn as open paths, a line without fill: the brackets and braces.
bool IsOpenPath(int type)
{
    return type >= 85 && type <= 88;
}

/// Types drawn without line and fill: the text box and the text effects.
bool IsBare(int type)
{
    return type == 202 || (type >= 136 && type <= 175) || type == 24;
}

/// The callouts whose box is joined to the point it names by a line of one to three segments:
/// plain, with an accent bar, with a border, with both.
bool IsLineCallout(int type)
{
    return (type >= 41 && type <= 52) || (type >= 178 && type <= 181);
}

/// The cell follows the size cell by the factor.
void SetScaled(CCell& cell, CCell& size, double factor)
{
    cell.SetValue(factor * size.GetValue());
    cell.MakeScaled(&size, factor);
}

void SetPoint(CGeometryFigure& f, CGeometryRow& row, double fx, double fy)
{
    SetScaled(row.X, f.Width, fx);
    SetScaled(row.Y, f.Height, fy);
}

constexpr double kItemSize = 1000;
/// The handle length of a cubic quarter ellipse, as a fraction of its radius.
constexpr double kQuarterHandle = 0.5522847498;

/// Builds the paths of an item's outline from points given as fractions of its box: each
/// path a section, its rows formulas of Width and Height.
class ItemPaths {
public:
    explicit ItemPaths(CGeometryFigure& figure) : m_Figure(figure) {}

    /// Starts a new path, filled (and so closed) or open.
    void Begin(bool filled)
    {
        m_Sections.push_back(std::make_unique<CGeometrySection>(&m_Figure));
        m_Sections.back()->m_Filled.SetByte(filled ? 1 : 0);
    }
    /// A straight line from the last point; the path's Start row when it has none.
    void Line(double fx, double fy)
    {
        CGeometrySection& s = Current();
        const int index = s.GetRowCount();
        const int section = static_cast<int>(m_Sections.size()) - 1;
        std::unique_ptr<CGeometryRow> row;
        if (index == 0)
            row = std::make_unique<CStartRow>(&m_Figure, &s, section);
        else
            row = std::make_unique<CPathRow>(&m_Figure, index, &s, section, RowKind::LineTo);
        SetPoint(m_Figure, s.AppendRow(std::move(row)), fx, fy);
    }
    /// A cubic from the last point: its start handle, then the end point and its incoming
    /// handle.
    void Curve(double ax, double ay, double ex, double ey, double bx, double by)
    {
        CGeometrySection& s = Current();
        const int section = static_cast<int>(m_Sections.size()) - 1;
        const CGeometryRow* last = s.GetRow(s.GetRowCount() - 1);
        const double fx = last->X.GetValue() / kItemSize;
        const double fy = last->Y.GetValue() / kItemSize;
        auto start = std::make_unique<CSplineStartRow>(&m_Figure, s.GetRowCount(), &s, section);
        CSplineStartRow& begun = *start;
        SetPoint(m_Figure, s.AppendRow(std::move(start)), fx, fy);
        SetScaled(begun.A, m_Figure.Width, ax);
        SetScaled(begun.B, m_Figure.Height, ay);
        auto knot = std::make_unique<CSplineKnotRow>(&m_Figure, s.GetRowCount(), &s, section);
        CSplineKnotRow& added = *knot;
        SetPoint(m_Figure, s.AppendRow(std::move(knot)), ex, ey);
        SetScaled(added.A, m_Figure.Width, bx);
        SetScaled(added.B, m_Figure.Height, by);
        SetScaled(added.C, m_Figure.Width, ex);
        SetScaled(added.D, m_Figure.Height, ey);
    }
    /// An arc of the ellipse about (cx, cy) from the last point, which lies on it at the angle
    /// `from`, to the angle `to`: degrees clockwise on the page from the right, in cubic pieces
    /// of at most a quarter turn.
    void Arc(double cx, double cy, double rx, double ry, double from, double to)
    {
        const int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / 90 - 1e-9)));
        const double step = (to - from) / pieces * std::numbers::pi / 180;
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        double a = from * std::numbers::pi / 180;
        for (int i = 0; i < pieces; ++i) {
            const double b = a + step;
            const double x0 = cx + rx * std::cos(a);
            const double y0 = cy + ry * std::sin(a);
            const double x1 = cx + rx * std::cos(b);
            const double y1 = cy + ry * std::sin(b);
            Curve(x0 - k * rx * std::sin(a), y0 + k * ry * std::cos(a), x1, y1,
                  x1 + k * rx * std::sin(b), y1 - k * ry * std::cos(b));
            a = b;
        }
    }
    /// The box's ellipse: from the right side's middle one spline of four cubic quarters
    /// through the sides' middles.
    void Ellipse()
    {
        constexpr double k = 0.5 * kQuarterHandle;
        Line(1, 0.5);
        CGeometrySection& s = Current();
        const int section = static_cast<int>(m_Sections.size()) - 1;
        auto start = std::make_unique<CSplineStartRow>(&m_Figure, 1, &s, section);
        CSplineStartRow& first = *start;
        SetPoint(m_Figure, s.AppendRow(std::move(start)), 1, 0.5);
        SetScaled(first.A, m_Figure.Width, 1);
        SetScaled(first.B, m_Figure.Height, 0.5 + k);
        const double knots[4][6] = {{0.5, 1, 0.5 + k, 1, 0.5 - k, 1},
                                    {0, 0.5, 0, 0.5 + k, 0, 0.5 - k},
                                    {0.5, 0, 0.5 - k, 0, 0.5 + k, 0},
                                    {1, 0.5, 1, 0.5 - k, 1, 0.5 + k}};
        for (const auto& knot : knots) {
            auto row = std::make_unique<CSplineKnotRow>(&m_Figure, s.GetRowCount(), &s, section);
            CSplineKnotRow& added = *row;
            SetPoint(m_Figure, s.AppendRow(std::move(row)), knot[0], knot[1]);
            SetScaled(added.A, m_Figure.Width, knot[2]);
            SetScaled(added.B, m_Figure.Height, knot[3]);
            SetScaled(added.C, m_Figure.Width, knot[4]);
            SetScaled(added.D, m_Figure.Height, knot[5]);
        }
    }
    /// A closed path through the points.
    void Polygon(const Outline& outline)
    {
        for (const auto& [fx, fy] : outline)
            Line(fx, fy);
        Line(outline.front().first, outline.front().second);
    }
    /// Hands the paths to the figure, in order.
    void Finish()
    {
        for (auto& section : m_Sections)
            m_Figure.AppendGeometrySection(std::move(section));
        m_Sections.clear();
    }

private:
    CGeometrySection& Current()
    {
        if (m_Sections.empty())
            Begin(true);
        return *m_Sections.back();
    }

    CGeometryFigure& m_Figure;
    std::vector<std::unique_ptr<CGeometrySection>> m_Sections;
};

/// A rectangle with quarter-ellipse corners of r of the width and height; the bottom side
/// runs through the wedge's points, if any, on its way to the bottom left corner.
void RoundRectanglePath(ItemPaths& paths, double r, const Outline& wedge = {})
{
    paths.Line(r, 0);
    paths.Line(1 - r, 0);
    paths.Arc(1 - r, r, r, r, -90, 0);
    paths.Line(1, 1 - r);
    paths.Arc(1 - r, 1 - r, r, r, 0, 90);
    for (const auto& [fx, fy] : wedge)
        paths.Line(fx, fy);
    paths.Line(r, 1);
    paths.Arc(r, 1 - r, r, r, 90, 180);
    paths.Line(0, r);
    paths.Arc(r, r, r, r, 180, 270);
}

/// Where the wedge of a callout points (adjustments 1350 and 25920 of 21600), and its base on
/// the bottom side.
constexpr double kWedgeTipX = 1350.0 / 21600.0;
constexpr double kWedgeTipY = 25920.0 / 21600.0;
const Outline kWedge{{5.0 / 12, 1}, {kWedgeTipX, kWedgeTipY}, {2.0 / 12, 1}};

/// The angle (degrees, clockwise from the right) of the wedge tip of the ellipse callout as
/// seen from the ellipse's middle, in the circle the ellipse is stretched from.
double EllipseWedgeAngle()
{
    return std::atan2((kWedgeTipY - 0.5) / 0.5, (kWedgeTipX - 0.5) / 0.5) * 180 /
           std::numbers::pi;
}

/// The paths of the types whose outline has curves or more than one path; FALSE for the
/// others.
bool CurvedPaths(int type, ItemPaths& paths)
{
    if (const double r = CornerOf(type); r > 0) {
        // The rounded callout's wedge base ends where its bottom left corner begins.
        RoundRectanglePath(paths, r, type == 62 ? Outline{kWedge[0], kWedge[1]} : Outline{});
        return true;
    }
    switch (type) {
    case 21: {
        // Plaque: corners cut by quarter ellipses about the box's corners (adjustment 3600).
        constexpr double a = 3600.0 / 21600.0;
        paths.Line(0, a);
        paths.Arc(0, 0, a, a, 90, 0);
        paths.Line(1 - a, 0);
        paths.Arc(1, 0, a, a, 180, 90);
        paths.Line(1, 1 - a);
        paths.Arc(1, 1, a, a, 270, 180);
        paths.Line(a, 1);
        paths.Arc(0, 1, a, a, 0, -90);
        paths.Line(0, a);
        return true;
    }
    case 114: {
        // Document: the bottom a wave, one cubic from the right side to the left.
        paths.Line(0, 0);
        paths.Line(1, 0);
        paths.Line(1, 17322.0 / 21600);
        paths.Curve(0.5, 17322.0 / 21600, 0, 20172.0 / 21600, 0.5, 23922.0 / 21600);
        paths.Line(0, 0);
        return true;
    }
    case 135: {
        // Delay: the right half a half ellipse.
        paths.Line(0, 0);
        paths.Line(0.5, 0);
        paths.Arc(0.5, 0.5, 0.5, 0.5, -90, 90);
        paths.Line(0, 1);
        paths.Line(0, 0);
        return true;
    }
    case 116: {
        // Terminator: half ellipses of 3475 of 21600 across at both ends.
        constexpr double r = 3475.0 / 21600.0;
        paths.Line(r, 0);
        paths.Line(1 - r, 0);
        paths.Arc(1 - r, 0.5, r, 0.5, -90, 90);
        paths.Line(r, 1);
        paths.Arc(r, 0.5, r, 0.5, 90, 270);
        return true;
    }
    case 22:
    case 132: {
        // Can: a body with half ellipses at top and bottom, and the lid, an ellipse a quarter
        // of the height high (adjustment 5400); the magnetic disk's lid is a third high.
        const double e = type == 22 ? 5400.0 / 21600.0 / 2 : 1.0 / 6;
        paths.Line(0, e);
        paths.Line(0, 1 - e);
        paths.Arc(0.5, 1 - e, 0.5, e, 180, 0);
        paths.Line(1, e);
        paths.Arc(0.5, e, 0.5, e, 0, -180);
        paths.Begin(true);
        paths.Line(0, e);
        paths.Arc(0.5, e, 0.5, e, 180, -180);
        return true;
    }
    case 63: {
        // Ellipse callout: the wedge leaves the ellipse 11 degrees either side of the
        // direction of its tip.
        const double tip = EllipseWedgeAngle();
        const double from = tip + 11;
        const double to = tip - 11 + 360;
        const double a = from * std::numbers::pi / 180;
        paths.Line(0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a));
        paths.Arc(0.5, 0.5, 0.5, 0.5, from, to);
        paths.Line(kWedgeTipX, kWedgeTipY);
        paths.Line(0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a));
        return true;
    }
    case 98: {
        // Horizontal scroll: the sheet, rolled at its top right and its bottom left into rolls
        // an eighth of the box thick (adjustment 2700); the outline only, without the curls.
        constexpr double c = 2700.0 / 21600.0;
        paths.Line(0, c);
        paths.Line(1 - c, c);
        paths.Line(1 - c, c / 2);
        paths.Arc(1 - c / 2, c / 2, c / 2, c / 2, 180, 360);
        paths.Line(1, 1 - c);
        paths.Line(c, 1 - c);
        paths.Line(c, 1 - c / 2);
        paths.Arc(c / 2, 1 - c / 2, c / 2, c / 2, 0, 180);
        paths.Line(0, c);
        return true;
    }
    case 97: {
        // Vertical scroll: the same turned on its side, rolled at the bottom left and the top
        // right.
        constexpr double c = 2700.0 / 21600.0;
        paths.Line(c, 0);
        paths.Line(c, 1 - c);
        paths.Line(c / 2, 1 - c);
        paths.Arc(c / 2, 1 - c / 2, c / 2, c / 2, -90, -270);
        paths.Line(1 - c, 1);
        paths.Line(1 - c, c);
        paths.Line(1 - c / 2, c);
        paths.Arc(1 - c / 2, c / 2, c / 2, c / 2, 90, -90);
        paths.Line(c, 0);
        return true;
    }
    case 61: {
        paths.Polygon({{0, 0}, {1, 0}, {1, 1}, kWedge[0], kWedge[1], kWedge[2], {0, 1}});
        return true;
    }
    case 85:
    case 86: {
        // Brackets: a side whose ends bend into quarter ellipses the box wide and 1800 of
        // 21600 high (the adjustment); the right one the left one mirrored.
        constexpr double a = 1800.0 / 21600.0;
        const bool left = type == 85;
        const auto x = [left](double fx) { return left ? fx : 1 - fx; };
        const auto turn = [left](double degrees) { return left ? degrees : 180 - degrees; };
        paths.Line(x(1), 0);
        paths.Arc(x(1), a, 1, a, turn(-90), turn(-180));
        paths.Line(x(0), 1 - a);
        paths.Arc(x(1), 1 - a, 1, a, turn(180), turn(90));
        return true;
    }
    case 87:
    case 88: {
        // Braces: half the box wide, the ends and the point (10800 of 21600 down) bent by
        // quarter ellipses 1800 of 21600 high; the right one the left one mirrored.
        constexpr double a = 1800.0 / 21600.0;
        constexpr double m = 0.5;
        const bool left = type == 87;
        const auto x = [left](double fx) { return left ? fx : 1 - fx; };
        const auto turn = [left](double degrees) { return left ? degrees : 180 - degrees; };
        paths.Line(x(1), 0);
        paths.Arc(x(1), a, 0.5, a, turn(-90), turn(-180));
        paths.Line(x(0.5), m - a);
        paths.Arc(x(0), m - a, 0.5, a, turn(0), turn(90));
        paths.Arc(x(0), m + a, 0.5, a, turn(-90), turn(0));
        paths.Line(x(0.5), 1 - a);
        paths.Arc(x(1), 1 - a, 0.5, a, turn(180), turn(90));
        return true;
    }
    default: return false;
    }
}

/// The points of the line of a line callout, from the box outwards (the published default
/// adjustments of 21600), and whether it has an accent bar and a border.
struct CalloutLine {
    Outline points;
    bool accent = false;
    bool border = false;
};

CalloutLine CalloutLineOf(int type)
{
    constexpr double x1 = -1800.0 / 21600.0;
    constexpr double y1 = 4050.0 / 21600.0;
    constexpr double x2 = -3600.0 / 21600.0;
    CalloutLine line;
    int segments = 1;
    if (type >= 178) {
        line.points = {{x1, y1}, {x1, 24500.0 / 21600.0}};
        line.accent = type == 179 || type == 181;
        line.border = type == 180 || type == 181;
        return line;
    }
    const int form = (type - 41) / 3; // plain, accent, border, accent and border
    segments = (type - 41) % 3 + 1;
    line.accent = form == 1 || form == 3;
    line.border = form >= 2;
    if (segments == 1)
        line.points = {{x1, y1}, {-8280.0 / 21600.0, 24300.0 / 21600.0}};
    else if (segments == 2)
        line.points = {{x1, y1}, {x2, y1}, {-10080.0 / 21600.0, 24300.0 / 21600.0}};
    else
        line.points = {{x1, y1}, {x2, y1}, {x2, 1}, {x1, 24400.0 / 21600.0}};
    return line;
}

/// A geometry figure of the item's size, its pin in the middle.
std::unique_ptr<CGeometryFigure> MakeItemFigure()
{
    auto figure = std::make_unique<CGeometryFigure>();
    CGeometryFigure& f = *figure;
    f.Width.SetValue(kItemSize);
    f.Height.SetValue(kItemSize);
    f.OriginX.SetValue(kItemSize / 2);
    f.OriginY.SetValue(kItemSize / 2);
    SetScaled(f.LocPinX, f.Width, 0.5);
    SetScaled(f.LocPinY, f.Height, 0.5);
    return figure;
}

/// The figure's text block over its whole box, with one character and one paragraph run.
void SetItemTextBlock(CGeometryFigure& f)
{
    CTextBlock& text = *f.GetTextBlock(0);
    SetScaled(text.TextWidth, f.Width, 1);
    SetScaled(text.TextHeight, f.Height, 1);
    SetScaled(text.TextOriginX, f.Width, 0.5);
    SetScaled(text.TextOriginY, f.Height, 0.5);
    SetScaled(text.TextPinX, f.Width, 0.5);
    SetScaled(text.TextPinY, f.Height, 0.5);
    if (text.GetCharRunCount() == 0)
        text.GetCharRuns().push_back(std::make_unique<CharRun>());
    if (text.GetParaRunCount() == 0)
        text.GetParaRuns().push_back(std::make_unique<ParaRun>());
    text.VerticalAlign.SetByte(1);
}

/// A line callout: a group of the box, the line (with the accent bar) and, last, the figure
/// that holds the text over the box, drawn without line and fill. The members fill the
/// group's box and follow its size.
std::unique_ptr<CFigure> MakeLineCallout(int type)
{
    const CalloutLine line = CalloutLineOf(type);
    auto group = std::make_unique<CGroupFigure>();
    group->Width.SetValue(kItemSize);
    group->Height.SetValue(kItemSize);
    group->OriginX.SetValue(kItemSize / 2);
    group->OriginY.SetValue(kItemSize / 2);
    SetScaled(group->LocPinX, group->Width, 0.5);
    SetScaled(group->LocPinY, group->Height, 0.5);

    auto box = MakeItemFigure();
    {
        ItemPaths paths(*box);
        paths.Begin(true);
        paths.Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        paths.Finish();
    }
    if (!line.border)
        box->SetLineStyle(0);
    auto leader = MakeItemFigure();
    {
        ItemPaths paths(*leader);
        paths.Begin(false);
        for (const auto& [fx, fy] : line.points)
            paths.Line(fx, fy);
        if (line.accent) {
            paths.Begin(false);
            paths.Line(line.points.front().first, 0);
            paths.Line(line.points.front().first, 1);
        }
        paths.Finish();
    }
    auto holder = MakeItemFigure();
    {
        ItemPaths paths(*holder);
        paths.Begin(false);
        paths.Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        paths.Finish();
    }
    holder->SetLineStyle(0);
    holder->SetFillPattern(0);
    SetItemTextBlock(*holder);
    // An id of its own: a group without one stands for a page, whose members keep plain cells.
    group->SetId(1);
    group->AddChild(std::move(box));
    group->AddChild(std::move(leader));
    group->AddChild(std::move(holder));
    group->FinishMembers();
    return group;
}

std::unique_ptr<CFigure> MakeItem(int type)
{
    if (IsLineCallout(type))
        return MakeLineCallout(type);
    auto figure = MakeItemFigure();
    CGeometryFigure& f = *figure;
    const bool filled = !IsLine(type) && !IsBare(type) && !IsOpenPath(type);
    ItemPaths paths(f);
    paths.Begin(filled);
    if (IsLine(type)) {
        paths.Line(0, 0);
        paths.Line(1, 1);
    } else if (IsEllipse(type)) {
        paths.Ellipse();
    } else if (!CurvedPaths(type, paths)) {
        Outline outline = OutlineOf(type);
        if (outline.empty())
            outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        paths.Polygon(outline);
    }
    paths.Finish();
    if (IsBare(type)) {
        f.SetLineStyle(0);
        f.SetFillPattern(0);
    }
    SetItemTextBlock(f);
    return figure;
}

} // namespace

const char* PptShapeTypeName(int type)
{
    return type >= 1 && type <= kPptObjectsItemCount ? kTypeNames[static_cast<std::size_t>(type - 1)]
                                                     : "";
}

void BuildPptObjectsLibrary(CShapeLibrary& library)
{
    library.SetName("PowerPoint objects");
    for (int type = 1; type <= kPptObjectsItemCount; ++type) {
        const int index = library.AddItem(MakeItem(type), -1, nullptr);
        library.SetItemName(index, PptShapeTypeName(type));
    }
}

BOOL WritePptObjectsLibrary(const std::string& path)
{
    CShapeLibrary library;
    BuildPptObjectsLibrary(library);
    return library.SaveToFile(path);
}
