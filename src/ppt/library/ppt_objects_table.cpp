// The items of the PowerPoint objects' library: one geometry figure per Office shape type, its
// outline as formulas of Width and Height and a text block over the box.

#include "ppt/library/ppt_objects_table.h"

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "library/library.h"
#include "text/text_block.h"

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

/// Types whose corners are quarter ellipses of a sixth of the box (adjustment 3600 of 21600).
bool IsRoundRectangle(int type)
{
    return type == 2;
}

bool IsEllipse(int type)
{
    return type == 3 || type == 120 || type == 23 || type == 57 || type == 124 || type == 123;
}

bool IsLine(int type)
{
    return type == 20 || (type >= 32 && type <= 40);
}

/// Types drawn without line and fill: the text box and the text effects.
bool IsBare(int type)
{
    return type == 202 || (type >= 136 && type <= 175) || type == 24;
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

std::unique_ptr<CGeometryFigure> MakeItem(int type)
{
    constexpr double kSize = 1000;
    auto figure = std::make_unique<CGeometryFigure>();
    CGeometryFigure& f = *figure;
    f.Width.SetValue(kSize);
    f.Height.SetValue(kSize);
    f.OriginX.SetValue(kSize / 2);
    f.OriginY.SetValue(kSize / 2);
    SetScaled(f.LocPinX, f.Width, 0.5);
    SetScaled(f.LocPinY, f.Height, 0.5);

    auto section = std::make_unique<CGeometrySection>(&f);
    CGeometrySection& s = *section;
    const auto addLine = [&](double fx, double fy) {
        const int index = s.GetRowCount();
        std::unique_ptr<CGeometryRow> row;
        if (index == 0)
            row = std::make_unique<CStartRow>(&f, &s, 0);
        else
            row = std::make_unique<CPathRow>(&f, index, &s, 0, RowKind::LineTo);
        SetPoint(f, s.AppendRow(std::move(row)), fx, fy);
    };
    // A quarter ellipse from the last point: its start handle, then the end point and its
    // incoming handle.
    const auto addQuarter = [&](double ax, double ay, double ex, double ey, double bx, double by) {
        const CGeometryRow* last = s.GetRow(s.GetRowCount() - 1);
        const double fx = last->X.GetValue() / kSize;
        const double fy = last->Y.GetValue() / kSize;
        auto start = std::make_unique<CSplineStartRow>(&f, s.GetRowCount(), &s, 0);
        CSplineStartRow& begun = *start;
        SetPoint(f, s.AppendRow(std::move(start)), fx, fy);
        SetScaled(begun.A, f.Width, ax);
        SetScaled(begun.B, f.Height, ay);
        auto knot = std::make_unique<CSplineKnotRow>(&f, s.GetRowCount(), &s, 0);
        CSplineKnotRow& added = *knot;
        SetPoint(f, s.AppendRow(std::move(knot)), ex, ey);
        SetScaled(added.A, f.Width, bx);
        SetScaled(added.B, f.Height, by);
        SetScaled(added.C, f.Width, ex);
        SetScaled(added.D, f.Height, ey);
    };
    if (IsLine(type)) {
        addLine(0, 0);
        addLine(1, 1);
    } else if (IsRoundRectangle(type)) {
        constexpr double r = 3600.0 / 21600.0;
        constexpr double h = r * 0.5522847498;
        addLine(r, 0);
        addLine(1 - r, 0);
        addQuarter(1 - r + h, 0, 1, r, 1, r - h);
        addLine(1, 1 - r);
        addQuarter(1, 1 - r + h, 1 - r, 1, 1 - r + h, 1);
        addLine(r, 1);
        addQuarter(r - h, 1, 0, 1 - r, 0, 1 - r + h);
        addLine(0, r);
        addQuarter(0, r - h, r, 0, r - h, 0);
    } else if (IsEllipse(type)) {
        // Four cubic quarters through the box's side midpoints.
        constexpr double k = 0.5 * 0.5522847498;
        addLine(1, 0.5);
        auto start = std::make_unique<CSplineStartRow>(&f, 1, &s, 0);
        CSplineStartRow& first = *start;
        SetPoint(f, s.AppendRow(std::move(start)), 1, 0.5);
        SetScaled(first.A, f.Width, 1);
        SetScaled(first.B, f.Height, 0.5 + k);
        const double knots[4][6] = {{0.5, 1, 0.5 + k, 1, 0.5 - k, 1},
                                    {0, 0.5, 0, 0.5 + k, 0, 0.5 - k},
                                    {0.5, 0, 0.5 - k, 0, 0.5 + k, 0},
                                    {1, 0.5, 1, 0.5 - k, 1, 0.5 + k}};
        for (const auto& knot : knots) {
            auto row = std::make_unique<CSplineKnotRow>(&f, s.GetRowCount(), &s, 0);
            CSplineKnotRow& added = *row;
            SetPoint(f, s.AppendRow(std::move(row)), knot[0], knot[1]);
            SetScaled(added.A, f.Width, knot[2]);
            SetScaled(added.B, f.Height, knot[3]);
            SetScaled(added.C, f.Width, knot[4]);
            SetScaled(added.D, f.Height, knot[5]);
        }
    } else {
        Outline outline = OutlineOf(type);
        if (outline.empty())
            outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& [fx, fy] : outline)
            addLine(fx, fy);
        addLine(outline.front().first, outline.front().second);
    }
    const bool filled = !IsLine(type) && !IsBare(type);
    s.m_Filled.SetByte(filled ? 1 : 0);
    f.AppendGeometrySection(std::move(section));
    if (IsBare(type)) {
        f.SetLineStyle(0);
        f.SetFillPattern(0);
    }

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
