// The items of the PowerPoint objects' library: one geometry figure per Office shape type, its
// outline as formulas of Width and Height and a text block over the box.

#include "ppt/library/ppt_objects_table.h"

#include "figure/figure_rows.h"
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
#include <cassert>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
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
/// The adjust values of an item, in the 21600 units of the shape's box.
using Adjustments = std::vector<double>;

/// A length of 21600 units as a fraction of the box.
constexpr double Frac(double units)
{
    return units / 21600.0;
}

/// The published default adjust values of the types whose items follow them, in order; empty
/// for the others. Each becomes a user cell of the item ("Variables.X1" the first) that the
/// outline's rows read.
Adjustments DefaultAdjustmentsOf(int type)
{
    switch (type) {
    case 2:
    case 21: return {3600};
    case 5: return {10800};
    case 7:
    case 8:
    case 9:
    case 11:
    case 16:
    case 22:
    case 23: return {5400};
    case 10: return {6326};
    case 13:
    case 14:
    case 67: return {16200, 5400};
    case 15:
    case 55: return {16200};
    case 53: return {5400, 2700};
    case 54: return {5400, 18900};
    case 64: return {2700, 10800};
    case 65: return {18900};
    case 66:
    case 68: return {5400, 5400};
    case 69: return {4320, 5400};
    case 70: return {5400, 4320};
    case 76: return {6480, 8640, 4320};
    case 77:
    case 79: return {7200, 5400, 3600, 8100};
    case 78:
    case 80: return {14400, 5400, 18000, 8100};
    case 81:
    case 82: return {5400, 5400, 2700, 8100};
    case 83: return {5400, 8100, 2700, 9450};
    case 84: return {2700};
    case 85:
    case 86: return {1800};
    case 87:
    case 88: return {1800, 10800};
    case 93:
    case 94: return {16200, 5400};
    case 95: return {11796480, 5400};
    case 96: return {17520};
    case 97:
    case 98: return {2700};
    case 183: return {5400};
    case 184: return {10800};
    case 185: return {3600};
    case 186: return {1800};
    case 187: return {8100};
    case 188: return {1350, 10800};
    case 18:
    case 59:
    case 60:
    case 92: return {2700};
    case 58: return {2538};
    default:
        if (type >= 189 && type <= 200)
            return {1350};
        return {};
    }
}

/// The adjust value at the index as a fraction of the box; the default when the item has
/// fewer.
double AdjustAt(const Adjustments& a, std::size_t index)
{
    return index < a.size() ? Frac(a[index]) : 0;
}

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

/// Points given in the 21600 units of the box, as fractions.
Outline FromUnits(std::initializer_list<std::pair<double, double>> points)
{
    Outline outline;
    for (const auto& [x, y] : points)
        outline.emplace_back(Frac(x), Frac(y));
    return outline;
}

/// The outline turned a quarter: x and y swapped (an arrow to the right becomes one down).
Outline Transposed(Outline outline)
{
    for (auto& [x, y] : outline)
        std::swap(x, y);
    return outline;
}

/// The outline of a type as fractions of the box (closed) at the adjust values; empty for the
/// types drawn otherwise.
Outline OutlineOf(int type, const Adjustments& adj)
{
    const double a = AdjustAt(adj, 0);
    const double b = AdjustAt(adj, 1);
    const double c = AdjustAt(adj, 2);
    const double d = AdjustAt(adj, 3);
    switch (type) {
    case 4:
    case 110:
    case 126: return {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
    case 5: return {{a, 0}, {1, 1}, {0, 1}};
    case 138: return {{0.5, 0}, {1, 1}, {0, 1}};
    case 6: return {{0, 0}, {1, 1}, {0, 1}};
    case 7: return {{a, 0}, {1, 0}, {1 - a, 1}, {0, 1}};
    case 111: return {{0.2, 0}, {1, 0}, {0.8, 1}, {0, 1}};
    case 8: return {{0, 0}, {1, 0}, {1 - a, 1}, {a, 1}};
    case 9: return {{a, 0}, {1 - a, 0}, {1, 0.5}, {1 - a, 1}, {a, 1}, {0, 0.5}};
    case 10:
        return {{a, 0}, {1 - a, 0}, {1, a}, {1, 1 - a}, {1 - a, 1}, {a, 1}, {0, 1 - a}, {0, a}};
    case 11:
        return {{a, 0}, {1 - a, 0}, {1 - a, a}, {1, a}, {1, 1 - a}, {1 - a, 1 - a},
                {1 - a, 1}, {a, 1}, {a, 1 - a}, {0, 1 - a}, {0, a}, {a, a}};
    // Block arrows: the head's base, then the shaft's side.
    case 13:
    case 14: return {{0, b}, {a, b}, {a, 0}, {1, 0.5}, {a, 1}, {a, 1 - b}, {0, 1 - b}};
    case 66: return {{a, 0}, {a, b}, {1, b}, {1, 1 - b}, {a, 1 - b}, {a, 1}, {0, 0.5}};
    case 67: return {{b, 0}, {1 - b, 0}, {1 - b, a}, {1, a}, {0.5, 1}, {0, a}, {b, a}};
    case 68: return {{0.5, 0}, {1, a}, {1 - b, a}, {1 - b, 1}, {b, 1}, {b, a}, {0, a}};
    case 69:
        return {{0, 0.5}, {a, 0},     {a, b},     {1 - a, b}, {1 - a, 0},
                {1, 0.5}, {1 - a, 1}, {1 - a, 1 - b}, {a, 1 - b}, {a, 1}};
    case 70:
        return {{0.5, 0}, {1, b},     {1 - a, b}, {1 - a, 1 - b}, {1, 1 - b},
                {0.5, 1}, {0, 1 - b}, {a, 1 - b}, {a, b},         {0, b}};
    case 94: {
        // Notched arrow: the notch a fixed eighth of the width deep.
        return {{0, b}, {a, b}, {a, 0}, {1, 0.5}, {a, 1}, {a, 1 - b}, {0, 1 - b}, {0.125, 0.5}};
    }
    case 76: {
        // Four arrows: heads a wide, their bases c from the sides, shafts b wide.
        const Outline quarter{{0, 0.5}, {c, a}, {c, b}, {b, b}, {b, c}, {a, c}};
        Outline outline;
        for (int turn = 0; turn < 4; ++turn)
            for (const auto& [x, y] : quarter) {
                // Each quarter turned on by a right angle about the middle.
                double px = x - 0.5;
                double py = y - 0.5;
                for (int t = 0; t < turn; ++t)
                    px = -std::exchange(py, px);
                outline.emplace_back(0.5 + px, 0.5 + py);
            }
        return outline;
    }
    // Arrow callouts: the box, then the arrow with its head (base c, half width from b) and
    // its shaft (from d).
    case 78:
        return {{0, 0},     {a, 0},     {a, d},         {c, d},     {c, b}, {1, 0.5},
                {c, 1 - b}, {c, 1 - d}, {a, 1 - d},     {a, 1},     {0, 1}};
    case 77:
        return {{a, 0},     {1, 0},     {1, 1},     {a, 1}, {a, 1 - d}, {c, 1 - d},
                {c, 1 - b}, {0, 0.5},   {c, b},     {c, d}, {a, d}};
    case 79: return Transposed(OutlineOf(77, adj));
    case 80: return Transposed(OutlineOf(78, adj));
    case 81:
        return {{a, 0},         {1 - a, 0},     {1 - a, d},     {1 - c, d},
                {1 - c, b},     {1, 0.5},       {1 - c, 1 - b}, {1 - c, 1 - d},
                {1 - a, 1 - d}, {1 - a, 1},     {a, 1},         {a, 1 - d},
                {c, 1 - d},     {c, 1 - b},     {0, 0.5},       {c, b},
                {c, d},         {a, d}};
    case 82: return Transposed(OutlineOf(81, adj));
    case 83: {
        // The box a from every side, an arrow out of each side's middle.
        return {{0.5, 0},       {1 - b, c},     {1 - d, c},     {1 - d, a},     {1 - a, a},
                {1 - a, d},     {1 - c, d},     {1 - c, b},     {1, 0.5},       {1 - c, 1 - b},
                {1 - c, 1 - d}, {1 - a, 1 - d}, {1 - a, 1 - a}, {1 - d, 1 - a}, {1 - d, 1 - c},
                {1 - b, 1 - c}, {0.5, 1},       {b, 1 - c},     {d, 1 - c},     {d, 1 - a},
                {a, 1 - a},     {a, 1 - d},     {c, 1 - d},     {c, 1 - b},     {0, 0.5},
                {c, b},         {c, d},         {a, d},         {a, a},         {d, a},
                {d, c},         {b, c}};
    }
    case 15: return {{0, 0}, {a, 0}, {1, 0.5}, {a, 1}, {0, 1}};
    case 55: return {{0, 0}, {a, 0}, {1, 0.5}, {a, 1}, {0, 1}, {1 - a, 0.5}};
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
    case 16: return {{0, a}, {a, 0}, {1, 0}, {1, 1 - a}, {1 - a, 1}, {0, 1}};
    case 65: return {{0, 0}, {1, 0}, {1, a}, {a, 1}, {0, 1}};
    case 121: return {{0.2, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.2}};
    case 125: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case 129: return {{0, 0}, {1, 0}, {0.5, 1}};
    case 53: {
        // Ribbon: the raised middle a from the sides, the ends b lower, cut in at the outside.
        return {{0, b},     {a, b},     {a, 0},         {1 - a, 0},     {1 - a, b},
                {1, b},     {1 - 0.125, 0.5 + b / 2},   {1, 1},         {1 - a, 1},
                {1 - a, 1 - b}, {a, 1 - b}, {a, 1},     {0, 1},         {0.125, 0.5 + b / 2}};
    }
    case 54: {
        // The ribbon upside down: the ends b (from the bottom) higher.
        const double e = 1 - b;
        return {{0, 1 - e}, {a, 1 - e}, {a, 1},         {1 - a, 1},     {1 - a, 1 - e},
                {1, 1 - e}, {1 - 0.125, 0.5 - e / 2},   {1, 0},         {1 - a, 0},
                {1 - a, e}, {a, e},     {a, 0},         {0, 0},         {0.125, 0.5 - e / 2}};
    }
    case 107: return OutlineOf(53, {5400, 2700});
    case 108: return OutlineOf(54, {5400, 18900});
    case 71:
        return FromUnits({{10901, 5905}, {8458, 2399}, {7417, 6425}, {476, 2399},
                          {4732, 7722},  {106, 8718},  {3828, 11880}, {243, 14689},
                          {5772, 14041}, {4868, 17719}, {7819, 15730}, {8590, 21600},
                          {10637, 15038}, {13349, 19840}, {14125, 14561}, {18248, 18195},
                          {16938, 13044}, {21600, 13393}, {17710, 10579}, {21198, 8242},
                          {16806, 7417}, {18482, 4560}, {14257, 5429}, {14623, 106}});
    case 72:
        return FromUnits({{11464, 4340}, {9722, 1887},  {8548, 6383},  {4503, 3626},
                          {5373, 7816},  {1174, 8270},  {3934, 11592}, {0, 12875},
                          {3329, 15372}, {1283, 17824}, {4804, 18239}, {4918, 21600},
                          {7525, 18125}, {8698, 19712}, {9871, 17371}, {11614, 18844},
                          {12178, 15937}, {14943, 17371}, {14640, 14348}, {18878, 15632},
                          {16382, 12311}, {18270, 11292}, {16986, 9404}, {21600, 6646},
                          {16382, 6533}, {18005, 3172}, {14524, 5778}, {14789, 0}});
    case 73:
        return FromUnits({{8458, 0},     {0, 3923},     {7564, 8416},  {4993, 9720},
                          {12197, 13904}, {9987, 14934}, {21600, 21600}, {14768, 12911},
                          {16558, 12016}, {11030, 6840}, {12831, 6120}});
    case 89:
        return {{0, 0.75},    {0.25, 0.5},   {0.25, 0.625}, {0.625, 0.625}, {0.625, 0.25},
                {0.5, 0.25},  {0.75, 0},     {1, 0.25},     {0.875, 0.25},  {0.875, 0.875},
                {0.25, 0.875}, {0.25, 1}};
    case 90:
        return {{0, 0.75},   {0.625, 0.75}, {0.625, 0.25}, {0.5, 0.25}, {0.75, 0},
                {1, 0.25},   {0.875, 0.25}, {0.875, 1},    {0, 1}};
    case 91:
        return {{0, 1},   {0, 0.25},  {0.75, 0.25}, {0.75, 0},  {1, 0.375},
                {0.75, 0.75}, {0.75, 0.5}, {0.25, 0.5}, {0.25, 1}};
    case 182: {
        // Arrows left, right and up from a bar along the bottom.
        return {{0.5, 0},     {0.75, 0.25},  {0.5625, 0.25}, {0.5625, 0.6875}, {0.75, 0.6875},
                {0.75, 0.5},  {1, 0.78125},  {0.75, 1},      {0.75, 0.875},    {0.25, 0.875},
                {0.25, 1},    {0, 0.78125},  {0.25, 0.5},    {0.25, 0.6875},   {0.4375, 0.6875},
                {0.4375, 0.25}, {0.25, 0.25}};
    }
    case 187: {
        // Four points; the inner corners lie on the diagonals, 10800 - the adjustment of
        // 21600 from the middle, turned by 45 degrees.
        const double r = (10800.0 - adj[0]) * 23170.0 / 32768.0 / 21600.0;
        return {{1, 0.5}, {0.5 + r, 0.5 - r}, {0.5, 0}, {0.5 - r, 0.5 - r},
                {0, 0.5}, {0.5 - r, 0.5 + r}, {0.5, 1}, {0.5 + r, 0.5 + r}};
    }
    case 58: return StarOutline(8, adj[0]);
    case 18:
    case 59: return StarOutline(16, adj[0]);
    case 60: return StarOutline(32, adj[0]);
    case 92: return StarOutline(24, adj[0]);
    default: return {};
    }
}

/// The corner radius of the types drawn as rectangles with quarter-ellipse corners, as a
/// fraction of the width and of the height (the adjustment of 21600); 0 for the others.
double CornerOf(int type, const Adjustments& adj)
{
    switch (type) {
    case 2: return AdjustAt(adj, 0);
    case 17:
    case 62: return 3600.0 / 21600.0;
    case 176: return 2700.0 / 21600.0;
    default: return 0;
    }
}

bool IsEllipse(int type)
{
    return type == 3 || type == 120;
}

bool IsLine(int type)
{
    return type == 20 || (type >= 32 && type <= 40);
}

/// Types drawn as open paths, a line without fill: the brackets and braces, single and in
/// pairs, and the arc.
bool IsOpenPath(int type)
{
    return (type >= 85 && type <= 88) || type == 185 || type == 186 || type == 19;
}

/// Types drawn without line and fill: the text box and the text effects, the old ones (24 to
/// 31) too.
bool IsBare(int type)
{
    return type == 202 || (type >= 136 && type <= 175) || (type >= 24 && type <= 31);
}

/// The callouts whose box is joined to the point it names by a line of one to three segments:
/// plain, with an accent bar, with a border, with both.
bool IsLineCallout(int type)
{
    return (type >= 41 && type <= 52) || (type >= 178 && type <= 181);
}

constexpr double kItemSize = 1000;
/// The handle length of a cubic quarter ellipse, as a fraction of its radius.
constexpr double kQuarterHandle = 0.5522847498;

/// One row of a planned path: its kind and its cells as fractions of the box, in the row's
/// order (X, Y, then A, B, C, D): the even ones of the width, the odd ones of the height.
struct PlannedRow {
    int kind = RowKind::LineTo;
    int count = 2;
    std::array<double, 6> cells{};
};

struct PlannedPath {
    bool filled = true;
    std::vector<PlannedRow> rows;
};

using PathPlan = std::vector<PlannedPath>;

/// Plans the paths of an item's outline from points given as fractions of its box: each path
/// a section of rows.
class ItemPaths {
public:
    /// Starts a new path, filled (and so closed) or open.
    void Begin(bool filled) { m_Plan.push_back(PlannedPath{filled, {}}); }
    /// A straight line from the last point; the path's Start row when it has none.
    void Line(double fx, double fy)
    {
        PlannedPath& path = Current();
        path.rows.push_back({path.rows.empty() ? RowKind::Start : RowKind::LineTo, 2, {fx, fy}});
    }
    /// A cubic from the last point: its start handle, then the end point and its incoming
    /// handle.
    void Curve(double ax, double ay, double ex, double ey, double bx, double by)
    {
        PlannedPath& path = Current();
        const std::array<double, 6>& last = path.rows.back().cells;
        path.rows.push_back({RowKind::SplineStart, 4, {last[0], last[1], ax, ay}});
        path.rows.push_back({RowKind::SplineKnot, 6, {ex, ey, bx, by, ex, ey}});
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
    /// A whole ellipse about (cx, cy) as a path of its own, from its rightmost point.
    void EllipseAt(double cx, double cy, double rx, double ry, bool filled)
    {
        Begin(filled);
        Line(cx + rx, cy);
        Arc(cx, cy, rx, ry, 0, 360);
    }
    /// The box's ellipse: from the right side's middle one spline of four cubic quarters
    /// through the sides' middles.
    void Ellipse()
    {
        constexpr double k = 0.5 * kQuarterHandle;
        Line(1, 0.5);
        PlannedPath& path = Current();
        path.rows.push_back({RowKind::SplineStart, 4, {1, 0.5, 1, 0.5 + k}});
        const double knots[4][6] = {{0.5, 1, 0.5 + k, 1, 0.5 - k, 1},
                                    {0, 0.5, 0, 0.5 + k, 0, 0.5 - k},
                                    {0.5, 0, 0.5 - k, 0, 0.5 + k, 0},
                                    {1, 0.5, 1, 0.5 - k, 1, 0.5 + k}};
        for (const auto& knot : knots)
            path.rows.push_back(
                {RowKind::SplineKnot, 6, {knot[0], knot[1], knot[2], knot[3], knot[4], knot[5]}});
    }
    /// A closed path through the points.
    void Polygon(const Outline& outline)
    {
        for (const auto& [fx, fy] : outline)
            Line(fx, fy);
        Line(outline.front().first, outline.front().second);
    }
    /// An open path through the points.
    void Polyline(const Outline& points)
    {
        Begin(false);
        for (const auto& [fx, fy] : points)
            Line(fx, fy);
    }

    /// Moves every point planned so far, handles too, by the map (x, y) -> pair.
    template <typename PointMap>
    void Map(PointMap map)
    {
        for (PlannedPath& path : m_Plan)
            for (PlannedRow& row : path.rows)
                for (int i = 0; i + 1 < row.count; i += 2) {
                    const auto [x, y] = map(row.cells[i], row.cells[i + 1]);
                    row.cells[i] = x;
                    row.cells[i + 1] = y;
                }
    }

    const PathPlan& GetPlan() const { return m_Plan; }

private:
    PlannedPath& Current()
    {
        if (m_Plan.empty())
            Begin(true);
        return m_Plan.back();
    }

    PathPlan m_Plan;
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

/// The closed outline of a rectangle.
Outline BoxOutline(double left, double top, double right, double bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

/// The bevelled frame of the bevel and the action buttons: the box filled, the inner face a
/// from the sides and the lines joining their corners.
void BevelPaths(ItemPaths& paths, double a)
{
    paths.Polygon(BoxOutline(0, 0, 1, 1));
    paths.Polyline({{a, a}, {1 - a, a}, {1 - a, 1 - a}, {a, 1 - a}, {a, a}});
    paths.Polyline({{0, 0}, {a, a}});
    paths.Polyline({{1, 0}, {1 - a, a}});
    paths.Polyline({{1, 1}, {1 - a, 1 - a}});
    paths.Polyline({{0, 1}, {a, 1 - a}});
}

/// The signs drawn on the action buttons, as lines over the face.
void ActionButtonSign(int type, ItemPaths& paths)
{
    switch (type) {
    case 190: // home
        paths.Polyline({{0.5, 0.25}, {0.75, 0.5}, {0.6875, 0.5}, {0.6875, 0.75}, {0.3125, 0.75},
                        {0.3125, 0.5}, {0.25, 0.5}, {0.5, 0.25}});
        break;
    case 191: // help: a question mark
        paths.Begin(false);
        paths.Line(0.375, 0.375);
        paths.Arc(0.5, 0.375, 0.125, 0.125, 180, 450);
        paths.Line(0.5, 0.625);
        paths.EllipseAt(0.5, 0.71875, 0.03125, 0.03125, false);
        break;
    case 192: // information: a ring with an i
        paths.EllipseAt(0.5, 0.5, 0.25, 0.25, false);
        paths.EllipseAt(0.5, 0.375, 0.03125, 0.03125, false);
        paths.Polyline({{0.5, 0.46875}, {0.5, 0.65625}});
        break;
    case 193: // forward
        paths.Polyline({{0.3125, 0.25}, {0.75, 0.5}, {0.3125, 0.75}, {0.3125, 0.25}});
        break;
    case 194: // back
        paths.Polyline({{0.6875, 0.25}, {0.25, 0.5}, {0.6875, 0.75}, {0.6875, 0.25}});
        break;
    case 195: // end
        paths.Polyline({{0.25, 0.25}, {0.625, 0.5}, {0.25, 0.75}, {0.25, 0.25}});
        paths.Polyline(
            {{0.6875, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.6875, 0.75}, {0.6875, 0.25}});
        break;
    case 196: // beginning
        paths.Polyline({{0.75, 0.25}, {0.375, 0.5}, {0.75, 0.75}, {0.75, 0.25}});
        paths.Polyline({{0.25, 0.25}, {0.3125, 0.25}, {0.3125, 0.75}, {0.25, 0.75}, {0.25, 0.25}});
        break;
    case 197: // return: a bend back up with its head
        paths.Begin(false);
        paths.Line(0.6875, 0.3125);
        paths.Line(0.6875, 0.5625);
        paths.Arc(0.5, 0.5625, 0.1875, 0.125, 0, 180);
        paths.Line(0.3125, 0.3125);
        paths.Polyline({{0.25, 0.375}, {0.3125, 0.25}, {0.375, 0.375}});
        break;
    case 198: // document: a sheet with a folded corner
        paths.Polyline({{0.3125, 0.25}, {0.5625, 0.25}, {0.6875, 0.375}, {0.6875, 0.75},
                        {0.3125, 0.75}, {0.3125, 0.25}});
        paths.Polyline({{0.5625, 0.25}, {0.5625, 0.375}, {0.6875, 0.375}});
        break;
    case 199: // sound: a speaker and its waves
        paths.Polyline({{0.25, 0.40625}, {0.375, 0.40625}, {0.5, 0.28125}, {0.5, 0.71875},
                        {0.375, 0.59375}, {0.25, 0.59375}, {0.25, 0.40625}});
        paths.Polyline({{0.5625, 0.40625}, {0.6875, 0.3125}});
        paths.Polyline({{0.5625, 0.5}, {0.75, 0.5}});
        paths.Polyline({{0.5625, 0.59375}, {0.6875, 0.6875}});
        break;
    case 200: // movie: a camera
        paths.Polyline({{0.25, 0.375}, {0.5625, 0.375}, {0.5625, 0.625}, {0.25, 0.625},
                        {0.25, 0.375}});
        paths.Polyline({{0.5625, 0.5}, {0.75, 0.375}, {0.75, 0.625}, {0.5625, 0.5}});
        break;
    default: break; // blank
    }
}

/// A left brace whose ends and point (m down) bend by quarter ellipses h high, w wide each,
/// its back at x; `mirror` draws the right one.
void BracePath(ItemPaths& paths, double x, double w, double h, double m, bool mirror)
{
    const auto px = [mirror](double fx) { return mirror ? 1 - fx : fx; };
    const auto turn = [mirror](double degrees) { return mirror ? 180 - degrees : degrees; };
    paths.Line(px(x + w), 0);
    paths.Arc(px(x + w), h, w, h, turn(-90), turn(-180));
    paths.Line(px(x), m - h);
    paths.Arc(px(x - w), m - h, w, h, turn(0), turn(90));
    paths.Arc(px(x - w), m + h, w, h, turn(-90), turn(0));
    paths.Line(px(x), 1 - h);
    paths.Arc(px(x + w), 1 - h, w, h, turn(180), turn(90));
}

/// A left bracket whose ends bend into quarter ellipses w wide and h high; `mirror` draws the
/// right one.
void BracketPath(ItemPaths& paths, double w, double h, bool mirror)
{
    const auto px = [mirror](double fx) { return mirror ? 1 - fx : fx; };
    const auto turn = [mirror](double degrees) { return mirror ? 180 - degrees : degrees; };
    paths.Line(px(w), 0);
    paths.Arc(px(w), h, w, h, turn(-90), turn(-180));
    paths.Line(px(0), 1 - h);
    paths.Arc(px(w), 1 - h, w, h, turn(180), turn(90));
}

/// A wave along the top from (0, a) to (1, a), `periods` times down and up by about a, and the
/// same wave along the bottom back from (1, 1 - a): a closed band.
void WavePaths(ItemPaths& paths, double a, int periods)
{
    const double step = 1.0 / periods;
    paths.Line(0, a);
    for (int i = 0; i < periods; ++i) {
        const double x = i * step;
        paths.Curve(x + step / 3, -2 * a, x + step, a, x + 2 * step / 3, 4 * a);
    }
    paths.Line(1, 1 - a);
    for (int i = periods; i > 0; --i) {
        const double x = i * step;
        paths.Curve(x - step / 3, 1 + 2 * a, x - step, 1 - a, x - 2 * step / 3, 1 - 4 * a);
    }
    paths.Line(0, a);
}

/// The paths of the types whose outline has curves or more than one path, at the adjust
/// values; FALSE for the others.
bool CurvedPaths(int type, const Adjustments& adj, ItemPaths& paths)
{
    const double a = AdjustAt(adj, 0);
    const double b = AdjustAt(adj, 1);
    if (const double r = CornerOf(type, adj); r > 0) {
        // The rounded callout's wedge base ends where its bottom left corner begins.
        const bool wedge = type == 62 || type == 17;
        RoundRectanglePath(paths, r, wedge ? Outline{kWedge[0], kWedge[1]} : Outline{});
        return true;
    }
    switch (type) {
    case 21: {
        // Plaque: corners cut by quarter ellipses about the box's corners.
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
    case 115: {
        // Multidocument: the stack's outline, two sheets showing behind the front one.
        constexpr double s = 0.0625;
        paths.Line(0, 2 * s);
        paths.Line(s, 2 * s);
        paths.Line(s, s);
        paths.Line(2 * s, s);
        paths.Line(2 * s, 0);
        paths.Line(1, 0);
        paths.Line(1, 0.7);
        paths.Line(1 - s, 0.7);
        paths.Line(1 - s, 0.7 + s);
        paths.Line(1 - 2 * s, 0.7 + s);
        paths.Line(1 - 2 * s, 0.8);
        paths.Curve(0.45, 0.8, 0, 0.87, 0.45, 1.02);
        paths.Line(0, 2 * s);
        paths.Polyline({{s, 2 * s}, {1 - 2 * s, 2 * s}, {1 - 2 * s, 0.8}});
        paths.Polyline({{2 * s, s}, {1 - s, s}, {1 - s, 0.7}});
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
        // Can: a body with half ellipses at top and bottom, and the lid, an ellipse a of the
        // height high; the magnetic disk's lid is a third high. The lid lies on the body, so
        // it is drawn, not filled: filled paths are filled alternately, it would be a hole.
        const double e = type == 22 ? a / 2 : 1.0 / 6;
        paths.Line(0, e);
        paths.Line(0, 1 - e);
        paths.Arc(0.5, 1 - e, 0.5, e, 180, 0);
        paths.Line(1, e);
        paths.Arc(0.5, e, 0.5, e, 0, -180);
        paths.Begin(false);
        paths.Line(0, e);
        paths.Arc(0.5, e, 0.5, e, 180, -180);
        return true;
    }
    case 133: {
        // Magnetic drum: the can on its side, the lid's near half a line on the right.
        constexpr double e = 1.0 / 6;
        paths.Line(e, 0);
        paths.Line(1 - e, 0);
        paths.Arc(1 - e, 0.5, e, 0.5, -90, 90);
        paths.Line(e, 1);
        paths.Arc(e, 0.5, e, 0.5, 90, 270);
        paths.Begin(false);
        paths.Line(1 - e, 0);
        paths.Arc(1 - e, 0.5, e, 0.5, -90, -270);
        return true;
    }
    case 130: {
        // Online storage: the left side bulges out, the right side in.
        constexpr double e = 1.0 / 6;
        paths.Line(e, 0);
        paths.Line(1, 0);
        paths.Arc(1, 0.5, e, 0.5, -90, -270);
        paths.Line(e, 1);
        paths.Arc(e, 0.5, e, 0.5, 90, 270);
        return true;
    }
    case 131: {
        // Magnetic tape: a circle whose tail runs along the bottom to the right side.
        paths.Line(0.5, 1);
        paths.Arc(0.5, 0.5, 0.5, 0.5, 90, 405);
        const double y = 0.5 + 0.5 * std::sin(std::numbers::pi / 4);
        paths.Line(1, y);
        paths.Line(1, 1);
        paths.Line(0.5, 1);
        return true;
    }
    case 134: {
        // Display: a point at the left, the right side a half ellipse.
        constexpr double e = 1.0 / 6;
        paths.Line(0, 0.5);
        paths.Line(e, 0);
        paths.Line(1 - e, 0);
        paths.Arc(1 - e, 0.5, e, 0.5, -90, 90);
        paths.Line(e, 1);
        paths.Line(0, 0.5);
        return true;
    }
    case 112: {
        // Predefined process: the box with a line an eighth in from either side.
        paths.Polygon(BoxOutline(0, 0, 1, 1));
        paths.Polyline({{0.125, 0}, {0.125, 1}});
        paths.Polyline({{0.875, 0}, {0.875, 1}});
        return true;
    }
    case 113: {
        // Internal storage: the box with lines an eighth in from the left and the top.
        paths.Polygon(BoxOutline(0, 0, 1, 1));
        paths.Polyline({{0.125, 0}, {0.125, 1}});
        paths.Polyline({{0, 0.125}, {1, 0.125}});
        return true;
    }
    case 122: WavePaths(paths, 0.1, 1); return true;
    case 64: WavePaths(paths, a, 1); return true;
    case 188: WavePaths(paths, a, 2); return true;
    case 123:
    case 124: {
        // Summing junction and or: the circle crossed, on the diagonals or straight.
        paths.Ellipse();
        const double d = 0.5 * std::sin(std::numbers::pi / 4);
        if (type == 123) {
            paths.Polyline({{0.5 - d, 0.5 - d}, {0.5 + d, 0.5 + d}});
            paths.Polyline({{0.5 + d, 0.5 - d}, {0.5 - d, 0.5 + d}});
        } else {
            paths.Polyline({{0.5, 0}, {0.5, 1}});
            paths.Polyline({{0, 0.5}, {1, 0.5}});
        }
        return true;
    }
    case 23: {
        // Donut: the hole an ellipse a in from the sides.
        paths.Ellipse();
        paths.EllipseAt(0.5, 0.5, 0.5 - a, 0.5 - a, true);
        return true;
    }
    case 57: {
        // No smoking: a ring 2700 of 21600 thick, the hole cut by a bar from top left to
        // bottom right as thick as half the ring.
        constexpr double ring = 2700.0 / 21600.0;
        constexpr double inner = 0.5 - ring;
        constexpr double half = ring / 2;
        const double spread = std::acos(half / inner) * 180 / std::numbers::pi;
        paths.Ellipse();
        for (const double middle : {-45.0, 135.0}) {
            const double from = (middle - spread) * std::numbers::pi / 180;
            paths.Begin(true);
            paths.Line(0.5 + inner * std::cos(from), 0.5 + inner * std::sin(from));
            paths.Arc(0.5, 0.5, inner, inner, middle - spread, middle + spread);
            paths.Line(0.5 + inner * std::cos(from), 0.5 + inner * std::sin(from));
        }
        return true;
    }
    case 19: {
        // Arc: a quarter of the ellipse about the bottom left corner, from the top left
        // corner to the bottom right one.
        paths.Line(0, 0);
        paths.Arc(0, 1, 1, 1, -90, 0);
        return true;
    }
    case 95: {
        // Block arc: the upper half of a ring b thick.
        const double inner = 0.5 - b;
        paths.Line(0, 0.5);
        paths.Arc(0.5, 0.5, 0.5, 0.5, 180, 360);
        paths.Line(0.5 + inner, 0.5);
        paths.Arc(0.5, 0.5, inner, inner, 360, 180);
        paths.Line(0, 0.5);
        return true;
    }
    case 99:
    case 100: {
        // Circular arrows: the upper half of a ring with a head pointing down at its right
        // end; the notched one cut in at its left end.
        paths.Line(0.05, 0.5);
        paths.Arc(0.5, 0.5, 0.45, 0.45, 180, 360);
        paths.Line(1, 0.5);
        paths.Line(0.85, 0.75);
        paths.Line(0.7, 0.5);
        paths.Line(0.75, 0.5);
        paths.Arc(0.5, 0.5, 0.25, 0.25, 360, 180);
        if (type == 100)
            paths.Line(0.15, 0.4);
        paths.Line(0.05, 0.5);
        return true;
    }
    case 101: {
        // U-turn arrow: up the left, over the top and down into the head on the right.
        paths.Line(0, 1);
        paths.Line(0, 0.4);
        paths.Arc(0.375, 0.4, 0.375, 0.4, 180, 360);
        paths.Line(0.75, 0.5);
        paths.Line(0.875, 0.5);
        paths.Line(0.625, 0.8);
        paths.Line(0.375, 0.5);
        paths.Line(0.5, 0.5);
        paths.Line(0.5, 0.4);
        paths.Arc(0.375, 0.4, 0.125, 0.15, 360, 180);
        paths.Line(0.25, 1);
        paths.Line(0, 1);
        return true;
    }
    case 102:
    case 103:
    case 104:
    case 105: {
        // Curved arrows: a band bending round the left side from its tail at the top right
        // to the head pointing right at the bottom; the others the same turned or mirrored.
        paths.Line(1, 0);
        paths.Line(0.75, 0);
        paths.Arc(0.75, 0.4375, 0.75, 0.4375, -90, -270);
        paths.Line(0.75, 1);
        paths.Line(1, 0.75);
        paths.Line(0.75, 0.5);
        paths.Line(0.75, 0.625);
        paths.Arc(0.75, 0.4375, 0.5, 0.1875, 90, 270);
        paths.Line(1, 0.25);
        paths.Line(1, 0);
        if (type == 103)
            paths.Map([](double x, double y) { return std::pair{1 - x, y}; });
        else if (type == 105)
            paths.Map([](double x, double y) { return std::pair{y, x}; });
        else if (type == 104)
            paths.Map([](double x, double y) { return std::pair{y, 1 - x}; });
        return true;
    }
    case 93: {
        // Striped arrow: two stripes, then the arrow from 3375 of 21600.
        paths.Polygon(BoxOutline(0, b, 675.0 / 21600, 1 - b));
        paths.Begin(true);
        paths.Polygon(BoxOutline(1350.0 / 21600, b, 2700.0 / 21600, 1 - b));
        paths.Begin(true);
        constexpr double s = 3375.0 / 21600;
        paths.Polygon({{s, b}, {a, b}, {a, 0}, {1, 0.5}, {a, 1}, {a, 1 - b}, {s, 1 - b}});
        return true;
    }
    case 74: {
        // Heart: two round lobes at the top and sides curving to the point at the bottom.
        paths.Line(0.5, 1);
        paths.Curve(1.0 / 6, 0.75, 0, 0.25, 0, 0.5);
        paths.Arc(0.25, 0.25, 0.25, 0.25, 180, 360);
        paths.Arc(0.75, 0.25, 0.25, 0.25, 180, 360);
        paths.Curve(1, 0.5, 0.5, 1, 5.0 / 6, 0.75);
        return true;
    }
    case 183: {
        // Sun: the disc 0.5 - a across the middle and eight rays between it and the box.
        const double disc = 0.5 - a;
        const double base = 0.5 - 0.6 * a;
        paths.EllipseAt(0.5, 0.5, disc, disc, true);
        for (int k = 0; k < 8; ++k) {
            const double angle = k * std::numbers::pi / 4;
            constexpr double spread = 10 * std::numbers::pi / 180;
            paths.Begin(true);
            paths.Polygon({{0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)},
                           {0.5 + base * std::cos(angle + spread),
                            0.5 + base * std::sin(angle + spread)},
                           {0.5 + base * std::cos(angle - spread),
                            0.5 + base * std::sin(angle - spread)}});
        }
        return true;
    }
    case 184: {
        // Moon: the left half of the ellipse about the right side's middle, less the half
        // ellipse a in from the left.
        paths.Line(1, 0);
        paths.Arc(1, 0.5, 1, 0.5, -90, -270);
        paths.Arc(1, 0.5, 1 - a, 0.5, 90, 270);
        return true;
    }
    case 96: {
        // Smiley: the face, two eyes and the mouth, bent down by the adjustment.
        paths.Ellipse();
        paths.EllipseAt(0.35, 0.37, 0.05, 0.05, false);
        paths.EllipseAt(0.65, 0.37, 0.05, 0.05, false);
        const double m = 0.72 + 2 * (a - 16515.0 / 21600);
        paths.Begin(false);
        paths.Line(0.3, 0.72);
        paths.Curve(0.4, m, 0.7, 0.72, 0.6, m);
        return true;
    }
    case 106: {
        // Cloud: ten bumps round an ellipse, and two puffs leading to the bottom left.
        constexpr int bumps = 10;
        const auto at = [](int k) {
            const double angle = 2 * std::numbers::pi * k / bumps;
            return std::pair{0.5 + 0.42 * std::cos(angle), 0.45 + 0.37 * std::sin(angle)};
        };
        paths.Line(at(0).first, at(0).second);
        for (int k = 0; k < bumps; ++k) {
            const auto [x0, y0] = at(k);
            const auto [x1, y1] = at(k + 1);
            const double mx = (x0 + x1) / 2;
            const double my = (y0 + y1) / 2;
            const double r = std::hypot(x1 - x0, y1 - y0) / 2;
            const double from = std::atan2(y0 - my, x0 - mx) * 180 / std::numbers::pi;
            // Out of the cloud: the half circle whose middle lies further from its centre.
            const double outwards = std::atan2(my - 0.45, mx - 0.5) * 180 / std::numbers::pi;
            double turn = outwards - from;
            while (turn > 180)
                turn -= 360;
            while (turn < -180)
                turn += 360;
            paths.Arc(mx, my, r, r, from, turn > 0 ? from + 180 : from - 180);
        }
        paths.EllipseAt(0.2, 0.9, 0.04, 0.04, true);
        paths.EllipseAt(0.1, 0.97, 0.025, 0.025, true);
        return true;
    }
    case 63: {
        // Ellipse callout: the wedge leaves the ellipse 11 degrees either side of the
        // direction of its tip.
        const double tip = EllipseWedgeAngle();
        const double from = tip + 11;
        const double to = tip - 11 + 360;
        const double f = from * std::numbers::pi / 180;
        paths.Line(0.5 + 0.5 * std::cos(f), 0.5 + 0.5 * std::sin(f));
        paths.Arc(0.5, 0.5, 0.5, 0.5, from, to);
        paths.Line(kWedgeTipX, kWedgeTipY);
        paths.Line(0.5 + 0.5 * std::cos(f), 0.5 + 0.5 * std::sin(f));
        return true;
    }
    case 98: {
        // Horizontal scroll: the sheet, rolled at its top right and its bottom left into rolls
        // a thick; the outline only, without the curls.
        const double c = a;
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
        const double c = a;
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
    case 84: BevelPaths(paths, a); return true;
    case 85:
    case 86:
        // Brackets: a side whose ends bend into quarter ellipses the box wide and a high; the
        // right one the left one mirrored.
        BracketPath(paths, 1, a, type == 86);
        return true;
    case 87:
    case 88:
        // Braces: half the box wide, the ends and the point (b down) bent by quarter ellipses
        // a high; the right one the left one mirrored.
        BracePath(paths, 0.5, 0.5, a, b, type == 88);
        return true;
    case 185:
        // Bracket pair: brackets at both sides, bent by a of the width and height.
        BracketPath(paths, a, a, false);
        paths.Begin(false);
        BracketPath(paths, a, a, true);
        return true;
    case 186:
        // Brace pair: braces at both sides, each 2a wide, bent by a.
        BracePath(paths, a, a, a, 0.5, false);
        paths.Begin(false);
        BracePath(paths, a, a, a, 0.5, true);
        return true;
    default:
        if (type >= 189 && type <= 200) {
            BevelPaths(paths, a);
            ActionButtonSign(type, paths);
            return true;
        }
        return false;
    }
}

/// How much each cell of a plan moves per unit of one adjust value: the plan at the default
/// values against the plan with that value moved either way. Cells that do not follow the
/// value linearly, and plans whose rows differ, move by nothing.
using PlanSlopes = std::vector<std::vector<std::array<double, 6>>>;

PlanSlopes SlopesOf(const PathPlan& base, const PathPlan& up, const PathPlan& down, double step)
{
    PlanSlopes slopes(base.size());
    const auto sameShape = [&base](const PathPlan& other) {
        if (other.size() != base.size())
            return false;
        for (std::size_t p = 0; p < base.size(); ++p) {
            if (other[p].rows.size() != base[p].rows.size())
                return false;
            for (std::size_t r = 0; r < base[p].rows.size(); ++r)
                if (other[p].rows[r].kind != base[p].rows[r].kind)
                    return false;
        }
        return true;
    };
    const bool comparable = sameShape(up) && sameShape(down);
    for (std::size_t p = 0; p < base.size(); ++p) {
        slopes[p].resize(base[p].rows.size());
        if (!comparable)
            continue;
        for (std::size_t r = 0; r < base[p].rows.size(); ++r)
            for (std::size_t i = 0; i < static_cast<std::size_t>(base[p].rows[r].count); ++i) {
                const double b = base[p].rows[r].cells[i];
                const double rise = up[p].rows[r].cells[i] - b;
                const double fall = b - down[p].rows[r].cells[i];
                const bool linear = std::fabs(rise - fall) < 1e-9;
                assert(linear && "an item's outline follows its adjust values linearly");
                slopes[p][r][i] = linear ? rise / step : 0;
            }
    }
    return slopes;
}

/// A number as a formula literal: fixed, at most ten decimals, no trailing zeros.
std::string FormulaNumber(double value)
{
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 10);
    std::string number(text, written.ptr);
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0')
            number.pop_back();
        if (number.back() == '.')
            number.pop_back();
    }
    return number == "-0" ? "0" : number;
}

/// Sets the cell to `fraction` of the size cell: scaled when no adjust value moves it, else
/// the formula "<size>*(c+k*Variables.X<n>/21600...)" over the item's adjustment cells.
void SetPlannedCell(CCell& cell, CCell& size, const char* sizeName, double fraction,
                    const std::vector<double>& slopes, const Adjustments& defaults)
{
    cell.SetValue(fraction * size.GetValue());
    constexpr double kNone = 1e-12;
    if (std::all_of(slopes.begin(), slopes.end(),
                    [](double slope) { return std::fabs(slope) < kNone; })) {
        cell.MakeScaled(&size, fraction);
        return;
    }
    double constant = fraction;
    for (std::size_t k = 0; k < slopes.size(); ++k)
        constant -= slopes[k] * defaults[k];
    std::string terms;
    if (std::fabs(constant) >= kNone)
        terms = FormulaNumber(constant);
    for (std::size_t k = 0; k < slopes.size(); ++k) {
        const double factor = slopes[k] * 21600;
        if (std::fabs(slopes[k]) < kNone)
            continue;
        if (factor < 0)
            terms += '-';
        else if (!terms.empty())
            terms += '+';
        if (std::fabs(std::fabs(factor) - 1) >= kNone)
            terms += FormulaNumber(std::fabs(factor)) + '*';
        terms += "Variables.X" + std::to_string(k + 1) + "/21600";
    }
    cell.SetFormula(std::string(sizeName) + "*(" + terms + ")");
}

/// Gives the figure the planned paths as geometry sections, in order, their cells following
/// Width and Height and, by the slopes (one set per adjust value), the figure's adjustment
/// cells. Paths without rows are left out.
void WritePlan(CGeometryFigure& f, const PathPlan& plan, const std::vector<PlanSlopes>& slopes,
               const Adjustments& defaults)
{
    for (std::size_t p = 0; p < plan.size(); ++p) {
        const PlannedPath& path = plan[p];
        if (path.rows.empty())
            continue;
        const int section = f.GetGeometrySectionCount();
        auto made = std::make_unique<CGeometrySection>(&f);
        CGeometrySection& s = *made;
        s.m_Filled.SetByte(path.filled ? 1 : 0);
        for (std::size_t r = 0; r < path.rows.size(); ++r) {
            const PlannedRow& planned = path.rows[r];
            const int index = s.GetRowCount();
            std::array<CCell*, 6> cells{};
            CGeometryRow* row = nullptr;
            if (planned.kind == RowKind::Start) {
                row = &s.AppendRow(std::make_unique<CStartRow>(&f, &s, section));
            } else if (planned.kind == RowKind::SplineStart) {
                auto* start = static_cast<CSplineStartRow*>(
                    &s.AppendRow(std::make_unique<CSplineStartRow>(&f, index, &s, section)));
                cells[2] = &start->A;
                cells[3] = &start->B;
                row = start;
            } else if (planned.kind == RowKind::SplineKnot) {
                auto* knot = static_cast<CSplineKnotRow*>(
                    &s.AppendRow(std::make_unique<CSplineKnotRow>(&f, index, &s, section)));
                cells[2] = &knot->A;
                cells[3] = &knot->B;
                cells[4] = &knot->C;
                cells[5] = &knot->D;
                row = knot;
            } else {
                row = &s.AppendRow(
                    std::make_unique<CPathRow>(&f, index, &s, section, RowKind::LineTo));
            }
            cells[0] = &row->X;
            cells[1] = &row->Y;
            for (int i = 0; i < planned.count; ++i) {
                std::vector<double> rates;
                for (const PlanSlopes& one : slopes)
                    rates.push_back(one[p][r][static_cast<std::size_t>(i)]);
                const bool alongWidth = i % 2 == 0;
                SetPlannedCell(*cells[static_cast<std::size_t>(i)],
                               alongWidth ? f.Width : f.Height, alongWidth ? "Width" : "Height",
                               planned.cells[static_cast<std::size_t>(i)], rates, defaults);
            }
        }
        f.AppendGeometrySection(std::move(made));
    }
}

/// Gives the figure the planned paths with cells following Width and Height only.
void WritePlan(CGeometryFigure& f, const PathPlan& plan)
{
    WritePlan(f, plan, {}, {});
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

/// The cell follows the size cell by the factor.
void SetScaled(CCell& cell, CCell& size, double factor)
{
    cell.SetValue(factor * size.GetValue());
    cell.MakeScaled(&size, factor);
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
        ItemPaths paths;
        paths.Begin(true);
        paths.Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        WritePlan(*box, paths.GetPlan());
    }
    if (!line.border)
        box->SetLineStyle(0);
    auto leader = MakeItemFigure();
    {
        ItemPaths paths;
        paths.Begin(false);
        for (const auto& [fx, fy] : line.points)
            paths.Line(fx, fy);
        if (line.accent) {
            paths.Begin(false);
            paths.Line(line.points.front().first, 0);
            paths.Line(line.points.front().first, 1);
        }
        WritePlan(*leader, paths.GetPlan());
    }
    auto holder = MakeItemFigure();
    {
        ItemPaths paths;
        paths.Begin(false);
        paths.Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        WritePlan(*holder, paths.GetPlan());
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

/// The paths of a geometry item at the adjust values.
PathPlan PlanItem(int type, const Adjustments& adj)
{
    const bool filled = !IsLine(type) && !IsBare(type) && !IsOpenPath(type);
    ItemPaths paths;
    paths.Begin(filled);
    if (IsLine(type)) {
        paths.Line(0, 0);
        paths.Line(1, 1);
    } else if (IsEllipse(type)) {
        paths.Ellipse();
    } else if (!CurvedPaths(type, adj, paths)) {
        Outline outline = OutlineOf(type, adj);
        if (outline.empty())
            outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        paths.Polygon(outline);
    }
    return paths.GetPlan();
}

std::unique_ptr<CFigure> MakeItem(int type)
{
    if (IsLineCallout(type))
        return MakeLineCallout(type);
    auto figure = MakeItemFigure();
    CGeometryFigure& f = *figure;
    // One user cell per adjust value, holding the published default; the rows that move with
    // it read it.
    const Adjustments defaults = DefaultAdjustmentsOf(type);
    const PathPlan plan = PlanItem(type, defaults);
    std::vector<PlanSlopes> slopes;
    constexpr double kStep = 1000;
    for (std::size_t k = 0; k < defaults.size(); ++k) {
        Adjustments up = defaults;
        Adjustments down = defaults;
        up[k] += kStep;
        down[k] -= kStep;
        slopes.push_back(SlopesOf(plan, PlanItem(type, up), PlanItem(type, down), kStep));
        auto cell = std::make_unique<CVariableRow>();
        cell->X.SetValue(defaults[k]);
        f.AppendUserCell(std::move(cell));
    }
    WritePlan(f, plan, slopes, defaults);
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
