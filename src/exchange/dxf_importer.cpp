#include "exchange/dxf_importer.h"

#include "document/drawing.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_palette.h"
#include "exchange/dxf_scanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

const CDxfImporter::DashPattern DxfDashPatternTable[12] = {
    {2, 15, 5.0 / 45.0},    {2, 8, 5.0 / 25.0},     {2, 5, 10.0 / 20.0},  {2, 11, 30.0 / 50.0},
    {2, 2, 80.0 / 110.0},   {2, 14, 100.0 / 110.0}, {4, 3, 40.0 / 110.0}, {4, 12, 50.0 / 95.0},
    {4, 16, 100.0 / 145.0}, {6, 4, 40.0 / 90.0},    {6, 6, 40.0 / 120.0}, {6, 10, 100.0 / 200.0}};

const std::array<std::string_view, 38> HatchPatternNames = {
    "NONE",     "SOLID",          "LINE",           "LINE",           "ANSI31",  "ANSI31", "NET",
    "ANSI37",   "AR-SAND",        "AR-SAND",        "SWAMP",          "AR-SAND", "SQUARE", "BRICK",
    "AR-HBONE", "HOUND",          "HOUND",          "GRAVEL",         "HONEY",   "HONEY",  "HONEY",
    "GRAVEL",   "PLAST",          "PLAST",          "ANSI34",         "ANSI34",  "SQUARE", "BOX",
    "NET",      "NET3",           "ACAD_ISO07W100", "ACAD_ISO07W100", "ANSI32",  "ANSI32", "ZIGZAG",
    "ZIGZAG",   "ACAD_ISO07W100", "ACAD_ISO07W100"};

namespace {

// The angles of the conversions, as the drawing's arcs use them.
constexpr double kHalfTurn = 3.1415926535;
constexpr double kFullTurn = 6.283185307;
constexpr double kQuarterTurn = 1.57079632675;
constexpr double kThreeQuarterTurns = 4.71238898025;
constexpr double kDxfTolerance = 0.000001;

/// The arc of the ellipse about the centre with the half axes, from the start to the end angle.
CVectorArc EllipseArc(CDPoint centre, double halfWidth, double halfHeight, double startAngle,
                      double endAngle)
{
    CVectorArc arc;
    arc.m_corner1 = CDPoint(centre.x - halfWidth, centre.y - halfHeight);
    arc.m_corner2 = CDPoint(centre.x + halfWidth, centre.y + halfHeight);
    arc.m_startAngle = startAngle;
    arc.m_endAngle = endAngle;
    return arc;
}

/// The direction of (dx, dy), a quarter turn up or down when dx is 0.
double DirectionAngle(double dx, double dy)
{
    if (dx != 0.0)
        return std::atan2(dy, dx);
    return dy > 0.0 ? kQuarterTurn : -kQuarterTurn;
}

bool NearlyEqual(CDPoint a, CDPoint b)
{
    return std::fabs(a.x - b.x) < kDxfTolerance && std::fabs(a.y - b.y) < kDxfTolerance;
}

constexpr std::array<std::pair<std::string_view, int>, 16> kFixedLineTypes = {{
    {"SCHM_DASH", 2},
    {"SCHM_DASHDOT_L", 3},
    {"SCHM_DASHDOTDOT_L", 4},
    {"SCHM_DASH_SP", 5},
    {"SCHM_DASHDASHDOT", 6},
    {"SCHM_DASH_L", 7},
    {"SCHM_DASH_T", 8},
    {"SCHM_DASHDOTDOT_M", 9},
    {"SCHM_DOT_T", 10},
    {"SCHM_DASH_M", 11},
    {"SCHM_DASHDOT", 12},
    {"SCHM_DASHDOTDOT", 13},
    {"SCHM_DASH_W", 14},
    {"SCHM_DOT", 15},
    {"SCHM_DASHDOT_M", 16},
    {"", 0}, // end mark, never a line-type name the table matches
}};

struct PaperEntry {
    double width;
    double height;
};

// Portrait paper sizes: millimetres, then inches.
constexpr PaperEntry MetricPaperTable[6] = {{148, 210}, {210, 297}, {297, 420},
                                            {420, 594}, {594, 841}, {841, 1189}};
constexpr PaperEntry InchPaperTable[4] = {{8.5, 11}, {8.5, 13}, {8.5, 14}, {11, 17}};

// The drawing's preset scales, 1:1000 to 50:1.
constexpr double kDxfScalePresets[17] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.04, 0.05, 0.1, 0.2,
                                         0.4,   0.5,   1,     2,    5,    10,   20,   50};

constexpr double kInch = 25.4;

/// The line style of a DXF pattern that has no fixed name, by its element count and the share
/// of its first dash.
int ClassifyDashPattern(int elementCount, double ratio)
{
    if (elementCount == 0 || elementCount == 1)
        return 1;
    if (elementCount != 2 && elementCount != 4 && elementCount != 6)
        return 10;
    int style = 1;
    for (const CDxfImporter::DashPattern& entry : DxfDashPatternTable) {
        if (entry.elementCount != elementCount)
            continue;
        if (entry.firstRatio > ratio)
            return entry.lineStyle;
        style = entry.lineStyle; // the last of the count wins when none is longer
    }
    return style;
}

/// The colour number a layer colour stands for: layers that are off carry their colour
/// negated; anything else outside the palette draws in colour 7.
int LayerColor(int color)
{
    if (color < 0 && color >= -255)
        color = -color;
    if (color < 0 || color > 255)
        return 7;
    return color;
}

/// Closes a C stream when it goes.
struct CDxfStreamCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CDxfStream = std::unique_ptr<std::FILE, CDxfStreamCloser>;

/// The two trace files beside an imported file. They are removed when this goes, unless kept
/// for the report of a file that did not parse.
class CTraceFiles {
public:
    explicit CTraceFiles(const std::string& path)
        : m_outPath(path + ".out"), m_errPath(path + ".err"),
          m_out(std::fopen(m_outPath.c_str(), "w")), m_err(std::fopen(m_errPath.c_str(), "w"))
    {
    }
    CTraceFiles(const CTraceFiles&) = delete;
    CTraceFiles& operator=(const CTraceFiles&) = delete;
    ~CTraceFiles()
    {
        const bool hadOut = m_out != nullptr;
        const bool hadErr = m_err != nullptr;
        m_out.reset();
        m_err.reset();
        if (m_keep)
            return;
        if (hadOut)
            std::remove(m_outPath.c_str());
        if (hadErr)
            std::remove(m_errPath.c_str());
    }

    CDxfTrace GetTrace() const { return CDxfTrace(m_out.get(), m_err.get()); }
    void Keep() { m_keep = true; }

private:
    std::string m_outPath;
    std::string m_errPath;
    CDxfStream m_out; // none when the folder is not writable: the import goes on without
    CDxfStream m_err;
    bool m_keep = false;
};

} // namespace

std::span<const std::pair<std::string_view, int>> FixedLineTypeNames()
{
    return std::span(kFixedLineTypes).first(15);
}

CDxfImporter::CDxfImporter(CDrawing* drawing) : CVectorImporter(1.0), m_targetDrawing(drawing)
{
    m_flipSum = m_extMax.y + m_extMin.y;
    FillAciPalette();
}

void CDxfImporter::FillAciPalette()
{
    ::FillAciPalette();
}

void CDxfImporter::Import(const std::string& path)
{
    CTraceFiles traceFiles(path);
    CDxfTrace trace = traceFiles.GetTrace();
    const CDxfStream input(std::fopen(path.c_str(), "rb"));
    if (!input) {
        DxfError(trace, "the file cannot be opened", -1);
        traceFiles.Keep();
        throw CDxfFormatError("the file cannot be opened", -1);
    }
    m_offset = CDPoint();
    AddPathBegin(m_pathBegin);
    AddStyle(m_workStyle);
    CDxfParseError error;
    CDxfScanner scanner(input.get(), trace);
    if (DxfParse(scanner, *this, trace, &error) != 0) {
        traceFiles.Keep();
        throw CDxfFormatError(error.message, error.line);
    }
    AddPathEnd(m_pathEnd);
}

void CDxfImporter::GetPageCentre(CDPoint& centre) const
{
    if (m_targetDrawing == nullptr) {
        centre = CDPoint();
        return;
    }
    const double factor = m_targetDrawing->GetScaleFactor();
    centre = CDPoint(m_targetDrawing->GetPageWidth() / 2.0 * factor,
                     m_targetDrawing->GetPageHeight() / 2.0 * factor);
}

void CDxfImporter::ApplyPageSetup() const
{
    if (m_targetDrawing == nullptr || !m_pageSetup.fromHeader)
        return;
    CDrawing& drawing = *m_targetDrawing;
    drawing.SetPaperFamily(m_pageSetup.paperKind);
    drawing.SetPaperSize(m_pageSetup.paperIndex);
    drawing.SetOrientation(m_pageSetup.orientation);
    drawing.SetUnits(m_pageSetup.units);
    drawing.SetScaleMode(m_pageSetup.scaleMode);
    drawing.SetScalePreset(m_pageSetup.scalePreset);
    drawing.UpdateScale();
}

void CDxfImporter::AddLayer(const std::string& name, int flags, int colorNumber,
                            const std::string& lineType)
{
    m_layerTable[name] = CDxfLayer(flags, colorNumber, lineType);
}

void CDxfImporter::AddLineType(const std::string& name, int elementCount, double patternLength)
{
    m_lineTypeTable[name] = CDxfLineType(elementCount, patternLength);
    m_lineTypeName = name;
}

void CDxfImporter::AddLineTypeElement(double length, int flags)
{
    CDxfLineType& lineType = m_lineTypeTable[m_lineTypeName];
    lineType.m_dashes.push_back(length);
    lineType.m_elementFlags.push_back(flags);
}

void CDxfImporter::AddTextStyle(const std::string& name, int flags, double height,
                                double widthFactor, double obliqueAngle, int generationFlags,
                                double lastHeight, const std::string& fontFile)
{
    CDxfTextStyle style;
    style.m_flags = flags;
    style.m_height = height;
    style.m_widthFactor = widthFactor;
    style.m_obliqueAngle = obliqueAngle;
    style.m_generationFlags = generationFlags;
    style.m_lastHeight = lastHeight;
    const std::size_t dot = fontFile.rfind('.');
    style.m_fontFile = dot == std::string::npos ? fontFile : fontFile.substr(0, dot);
    m_textStyleTable[name] = std::move(style);
}

void CDxfImporter::MapLineType()
{
    for (auto& entry : m_lineTypeTable) {
        const std::string& name = entry.first;
        CDxfLineType& lineType = entry.second;
        const auto fixed = FixedLineTypeNames();
        const auto found = std::find_if(fixed.begin(), fixed.end(), [&name](const auto& fixedName) {
            return fixedName.first == name;
        });
        if (found != fixed.end()) {
            lineType.m_lineStyle = found->second;
            continue;
        }
        const double ratio = lineType.m_elementCount == 0 ? 0.0 : lineType.GetDashFraction(0);
        lineType.m_lineStyle = ClassifyDashPattern(lineType.m_elementCount, ratio);
    }
}

void CDxfImporter::SetupUnits()
{
    // Extents written by programs that had nothing to measure (maximum below minimum) or beyond
    // reason say nothing: the initial extents stay.
    const auto isUsable = [](CDPoint low, CDPoint high) {
        return std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) &&
               std::isfinite(high.y) && high.x >= low.x && high.y >= low.y;
    };
    if (!isUsable(m_extMin, m_extMax)) {
        m_extMin = CDPoint(0.0, 0.0);
        m_extMax = CDPoint(420.0, 297.0);
    }
    m_flipSum = m_extMax.y + m_extMin.y;
    m_extents = CDRect(m_extMin.x, m_flipSum - m_extMax.y, m_extMax.x, m_flipSum - m_extMin.y);
    const double extentWidth = m_extMax.x - m_extMin.x;
    const double extentHeight = m_extMax.y - m_extMin.y;

    double width = m_pLimMax.x - m_pLimMin.x;
    double height = m_pLimMax.y - m_pLimMin.y;
    const bool landscape = width > height;
    if (landscape)
        std::swap(width, height);
    CDxfPageSetup setup;
    setup.fromHeader = true;
    bool matched = false;
    for (int i = 0; i < 6 && !matched; ++i) {
        const PaperEntry metric = MetricPaperTable[i];
        if (std::fabs(width - metric.width) < 32 && std::fabs(height - metric.height) < 32) {
            setup.paperKind = 2;
            setup.paperIndex = i;
            m_paperSize = CDPoint(metric.width, metric.height);
            matched = true;
            continue;
        }
        if (i >= 4)
            continue;
        const PaperEntry inch = InchPaperTable[i];
        if (std::fabs(width - inch.width) < 1.5 && std::fabs(height - inch.height) < 1.5) {
            setup.paperKind = 1;
            setup.paperIndex = i;
            m_paperSize = CDPoint(inch.width, inch.height);
            matched = true;
        }
    }
    if (matched && landscape)
        m_paperSize = CDPoint(m_paperSize.y, m_paperSize.x);
    if (!matched) {
        setup.paperKind = 2;
        setup.paperIndex = 2;
        m_paperSize = extentWidth > extentHeight ? CDPoint(420.0, 297.0) : CDPoint(297.0, 420.0);
    }
    if (m_measurement == 0 && setup.paperKind == 2)
        m_paperSize = CDPoint(m_paperSize.x / kInch, m_paperSize.y / kInch);
    if (m_measurement == 1 && setup.paperKind == 1)
        m_paperSize = CDPoint(m_paperSize.x * kInch, m_paperSize.y * kInch);
    setup.orientation = m_paperSize.x < m_paperSize.y ? 1 : 2;

    m_unitFactor = m_measurement == 0 ? 254.0 : 10.0;
    setup.units = m_measurement == 0 ? 4 : 8;

    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double widthRatio = extentWidth > 0.0 ? m_paperSize.x / extentWidth : kInfinity;
    const double heightRatio = extentHeight > 0.0 ? m_paperSize.y / extentHeight : kInfinity;
    double scale = std::min(widthRatio, heightRatio) * m_ltScale;
    if (!(scale >= 0.001))
        scale = 0.001; // also NaN
    if (scale > 50.0)
        scale = 50.0;
    m_paperScale = 1.0;
    for (int i = 0; i < 17; ++i) {
        if (kDxfScalePresets[i] > scale)
            continue;
        setup.scaleMode = 1;
        setup.scalePreset = i;
        m_paperScale = kDxfScalePresets[i];
    }
    if (m_measurement == 0)
        m_paperScale *= kInch;
    m_pageSetup = setup;

    m_extents = CDRect(m_extents.left * m_unitFactor, m_extents.top * m_unitFactor,
                       m_extents.right * m_unitFactor, m_extents.bottom * m_unitFactor);
    m_frame = m_extents;
    m_offset = CDPoint(-m_extents.left, -m_extents.top);
}

void CDxfImporter::BeginEntities()
{
    m_firstEntity = 1;
    m_needPathBegin = 1;
    m_styleChanged = 0;
    m_workStyle.m_fillColor = AciPalette[0];
    m_workStyle.m_fillBackColor = AciPalette[7];
    m_workStyle.m_lineColor = AciPalette[0];
    m_workStyle.m_fillPattern = 0;
    m_workStyle.m_lineWidth = -1;
    m_workStyle.m_lineStyle = 1;
}

void CDxfImporter::BeginBlock(const std::string& name, double x, double y)
{
    // A name defined twice collects the items of both definitions, with the later base.
    m_blockName = name;
    GetBlock(name).m_base = ToDocument(x, y);
    m_inBlock = 1;
}

void CDxfImporter::EndBlock()
{
    m_inBlock = 0;
    m_blockName.clear();
}

void CDxfImporter::ResetEntity()
{
    m_entity.layerName = "0";
    m_entity.lineTypeName = "BYLAYER";
    m_entity.paperSpace = 0;
    m_entity.colorNumber = 256;
    m_entity.invisible = 0;
}

void CDxfImporter::BeginEntity(DxfEntityType type)
{
    using enum DxfEntityType;
    CDxfEntityRecord& record = m_entity;
    const auto clearPoints = [&record](int count) {
        for (int point = 0; point < count; ++point)
            record.points[point] = DxfPoint3D();
    };
    const auto clearLists = [this] {
        m_vertices.clear();
        m_bulges.clear();
    };
    switch (type) {
    case Face3d:
    case Solid:
    case Trace:
        ResetEntity();
        clearPoints(4);
        return;
    case Arc:
        ResetEntity();
        clearPoints(1);
        record.reals[0] = 0.0;
        record.angles[0] = 0.0;
        record.angles[1] = 1.0;
        return;
    case Circle:
    case Shape:
    case Point:
        ResetEntity();
        clearPoints(1);
        record.reals[0] = 0.0;
        return;
    case Ellipse:
        ResetEntity();
        clearPoints(2);
        std::fill(std::begin(record.reals), std::end(record.reals), 0.0);
        return;
    case Hatch:
        ResetEntity();
        record.name.clear();
        record.integers70[0] = 1;
        record.integers70[2] = 0;
        record.integers90[1] = 0;
        record.integers90[2] = 0;
        clearLists();
        return;
    case Line:
    case Ole2Frame:
        ResetEntity();
        clearPoints(2);
        return;
    case LwPolyline:
    case Polyline:
        ResetEntity();
        record.integers70[0] = 0;
        record.integers90[0] = 0;
        clearLists();
        return;
    case Mline:
    case Spline:
        ResetEntity();
        clearPoints(4);
        std::fill(std::begin(record.reals), std::end(record.reals), 0.0);
        std::fill(std::begin(record.integers70), std::end(record.integers70), 0);
        clearLists();
        return;
    case Vertex:
        ResetEntity();
        clearPoints(1);
        record.reals[2] = 0.0;
        return;
    case Xline: ResetEntity(); return;
    case Text:
    case Mtext:
        ResetEntity();
        clearPoints(2);
        std::fill(std::begin(record.reals), std::end(record.reals), 0.0);
        record.angles[0] = 0.0;
        record.integers70[1] = 0;
        record.integers70[2] = 0;
        record.integers70[3] = 0;
        record.primaryText.clear();
        record.additionalText.clear();
        record.textStyleName = type == Text ? "STANDARD" : "";
        return;
    case Insert:
        ResetEntity();
        record.name.clear();
        clearPoints(1);
        record.reals[1] = 1.0;
        record.reals[2] = 1.0;
        record.angles[0] = 0.0;
        record.integers70[0] = 1;
        record.integers70[1] = 1;
        return;
    default: return; // types that draw nothing keep the record as it is
    }
}

void CDxfImporter::EndEntity(DxfEntityType type)
{
    switch (type) {
    case DxfEntityType::Polyline: m_polylineOpen = 1; return;
    case DxfEntityType::Vertex: AddPolylineVertex(); return;
    case DxfEntityType::SeqEnd: EndPolyline(); return;
    case DxfEntityType::Line: ConvertLine(); return;
    case DxfEntityType::Arc: ConvertArc(); return;
    case DxfEntityType::Circle: ConvertCircle(); return;
    case DxfEntityType::Ole2Frame: ConvertOle2Frame(); return;
    case DxfEntityType::Shape: ConvertShape(); return;
    case DxfEntityType::Trace: ConvertTrace(); return;
    case DxfEntityType::Xline: ConvertXline(); return;
    case DxfEntityType::LwPolyline: ConvertPolyline(); return;
    case DxfEntityType::Spline: ConvertSpline(); return;
    case DxfEntityType::Face3d: Convert3dFace(); return;
    case DxfEntityType::Solid: ConvertSolid(); return;
    case DxfEntityType::Point: ConvertPoint(); return;
    case DxfEntityType::Ellipse: ConvertEllipse(); return;
    case DxfEntityType::Mline: ConvertMline(); return;
    case DxfEntityType::Hatch: ConvertHatch(); return;
    case DxfEntityType::Text: ConvertText(false); return;
    case DxfEntityType::Mtext: ConvertText(true); return;
    case DxfEntityType::Insert: ConvertInsert(); return;
    default: return; // types that draw nothing
    }
}

void CDxfImporter::AddHatchPoint(double x, double y)
{
    if (m_inHatchBoundary)
        m_vertices.emplace_back(x, y);
}

void CDxfImporter::AddHatchBulge(double bulge)
{
    if (m_inHatchBoundary)
        m_bulges.push_back(m_entity.integers70[2] == 0 ? 0.0 : bulge);
}

void CDxfImporter::AddPolylineVertex()
{
    if (m_polylineOpen != 1)
        return;
    m_vertices.emplace_back(m_entity.points[0].x, m_entity.points[0].y);
    m_bulges.push_back(m_entity.reals[2]);
}

void CDxfImporter::EndPolyline()
{
    if (m_polylineOpen != 1)
        return;
    m_entity.integers90[0] = static_cast<int>(std::min<std::size_t>(
        m_vertices.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
    ConvertPolyline();
    m_polylineOpen = 0;
}

bool CDxfImporter::IsSkipped()
{
    if (m_entity.paperSpace != 0 || m_entity.invisible != 0)
        return true;
    ResolveStyle();
    return false;
}

void CDxfImporter::ResolveStyle()
{
    if (m_inBlock)
        return;
    int color = m_entity.colorNumber;
    if (color > 256 || color < 0)
        color = 256;
    if (color == 256) {
        color = LayerColor(GetLayer(m_entity.layerName).m_color);
        m_entity.colorNumber = color;
    }
    m_workStyle.m_lineColor = AciPalette[static_cast<std::size_t>(color)];
    m_workStyle.m_fillColor = AciPalette[static_cast<std::size_t>(color)];
    const std::string lineTypeName = m_entity.lineTypeName == "BYLAYER"
                                         ? GetLayer(m_entity.layerName).m_lineType
                                         : m_entity.lineTypeName;
    const int lineStyle = GetLineType(lineTypeName).m_lineStyle;
    m_workStyle.m_lineStyle = lineStyle;
    if (m_firstEntity) {
        m_pathColor = color;
        m_pathLineStyle = lineStyle;
        m_firstEntity = 0;
        m_needPathBegin = 1;
        m_styleChanged = 0;
        return;
    }
    if (color != m_pathColor) {
        m_pathColor = color;
        m_styleChanged = 1;
    }
    if (lineStyle != m_pathLineStyle) {
        m_pathLineStyle = lineStyle;
        m_styleChanged = 1;
    }
}

void CDxfImporter::BeginPathIfNeeded()
{
    if (!m_needPathBegin)
        return;
    EmitPathBegin();
    EmitStyle();
    m_needPathBegin = 0;
}

void CDxfImporter::EndPathIfStyleChanged()
{
    if (!m_styleChanged || m_needPathBegin)
        return;
    EmitPathEnd();
    m_styleChanged = 0;
    m_needPathBegin = 1;
}

void CDxfImporter::EndOpenPath()
{
    if (m_needPathBegin)
        return;
    EmitPathEnd();
    m_needPathBegin = 1;
    m_styleChanged = 0;
}

CDPoint CDxfImporter::ToDocument(double x, double y) const
{
    return CDPoint(x * m_unitFactor, (m_flipSum - y) * m_unitFactor);
}

// While a block definition is read, paths and styles are not emitted and lines, arcs and texts
// go to the block: a block keeps only geometry and texts.
void CDxfImporter::EmitPathBegin()
{
    if (!m_inBlock)
        AddPathBegin(m_pathBegin);
}

void CDxfImporter::EmitStyle()
{
    if (!m_inBlock)
        AddStyle(m_workStyle);
}

void CDxfImporter::EmitPathEnd()
{
    if (!m_inBlock)
        AddPathEnd(m_pathEnd);
}

void CDxfImporter::EmitLine(CDPoint start, CDPoint end)
{
    if (m_inBlock)
        GetBlock(m_blockName).AddLine(CVectorLine(start, end));
    else
        AddLine(CVectorLine(start, end));
}

void CDxfImporter::EmitText(CVectorText& text)
{
    if (m_inBlock)
        GetBlock(m_blockName).AddText(text);
    else
        AddText(text);
}

void CDxfImporter::EmitArc(const CVectorArc& arc)
{
    if (m_inBlock)
        GetBlock(m_blockName).AddArc(arc);
    else
        AddArc(arc);
}

bool CDxfImporter::BeginChained()
{
    if (IsSkipped())
        return false;
    EndPathIfStyleChanged();
    return true;
}

CDPoint CDxfImporter::EntityPoint(int slot) const
{
    const DxfPoint3D& point = m_entity.points[slot];
    return ToDocument(point.x, point.y);
}

void CDxfImporter::ConvertLine()
{
    if (!BeginChained())
        return;
    const CDPoint start = EntityPoint(0);
    const CDPoint end = EntityPoint(1);
    BeginPathIfNeeded();
    EmitLine(start, end);
}

void CDxfImporter::ConvertArc()
{
    if (!BeginChained())
        return;
    const CDPoint centre = EntityPoint(0);
    const double radius = m_entity.reals[0] * m_unitFactor;
    const double start = m_entity.angles[0];
    const double end = m_entity.angles[1];
    BeginPathIfNeeded();
    // DXF arcs run counter-clockwise with y upwards; the document's y runs downwards.
    if (start >= end) {
        EmitArc(EllipseArc(centre, radius, radius, 0.0, (360.0 - start) * kHalfTurn / 180.0));
        EmitArc(EllipseArc(centre, radius, radius, (360.0 - end) * kHalfTurn / 180.0, kFullTurn));
    } else {
        EmitArc(EllipseArc(centre, radius, radius, (360.0 - start) * kHalfTurn / 180.0,
                           (360.0 - end) * kHalfTurn / 180.0));
    }
}

void CDxfImporter::ConvertCircle()
{
    if (!BeginChained())
        return;
    const CDPoint centre = EntityPoint(0);
    const double radius = m_entity.reals[0] * m_unitFactor;
    BeginPathIfNeeded();
    EmitArc(EllipseArc(centre, radius, radius, 0.0, kHalfTurn));
    EmitArc(EllipseArc(centre, radius, radius, kHalfTurn, kFullTurn));
}

void CDxfImporter::ConvertOle2Frame()
{
    if (!BeginChained())
        return;
    const CDPoint a = EntityPoint(0);
    const CDPoint b = EntityPoint(1);
    BeginPathIfNeeded();
    EmitLine(a, CDPoint(b.x, a.y));
    EmitLine(CDPoint(b.x, a.y), b);
    EmitLine(b, CDPoint(a.x, b.y));
    EmitLine(CDPoint(a.x, b.y), a);
}

void CDxfImporter::ConvertShape()
{
    if (!BeginChained())
        return;
    const CDPoint p = EntityPoint(0);
    const double side = m_entity.reals[0] * m_unitFactor;
    BeginPathIfNeeded();
    EmitLine(p, CDPoint(p.x + side, p.y));
    EmitLine(CDPoint(p.x + side, p.y), CDPoint(p.x + side, p.y + side));
    EmitLine(CDPoint(p.x + side, p.y + side), CDPoint(p.x, p.y + side));
    EmitLine(CDPoint(p.x, p.y + side), p);
}

void CDxfImporter::EmitCorners(bool solidOrder)
{
    const CDPoint p10 = EntityPoint(0);
    const CDPoint p11 = EntityPoint(1);
    const CDPoint p12 = EntityPoint(2);
    const CDPoint p13 = EntityPoint(3);
    if (solidOrder) {
        // A SOLID's third and fourth corners lie across from each other: 10, 11, 13, 12.
        EmitLine(p10, p11);
        EmitLine(p11, p13);
        EmitLine(p13, p12);
        EmitLine(p12, p10);
        return;
    }
    EmitLine(p10, p11);
    EmitLine(p11, p12);
    if (NearlyEqual(p13, p12)) {
        EmitLine(p12, p10);
        return;
    }
    EmitLine(p12, p13);
    EmitLine(p13, p10);
}

void CDxfImporter::ConvertTrace()
{
    if (!BeginChained())
        return;
    BeginPathIfNeeded();
    EmitCorners(false);
}

void CDxfImporter::ConvertXline()
{
    // An unbounded line has no segment of the drawing's extent; it only takes part in the path
    // chaining.
    if (!BeginChained())
        return;
    BeginPathIfNeeded();
}

void CDxfImporter::EmitBulgeSegment(CDPoint p1, CDPoint p2, double bulge, bool hatch)
{
    if (bulge == 0.0) {
        EmitLine(p1, p2);
        return;
    }
    if (std::fabs(std::fabs(bulge) - 1.0) >= kDxfTolerance) {
        const double beta = (1.0 / bulge - bulge) / 2.0;
        const CDPoint centre((p1.x + p2.x + (p2.y - p1.y) * beta) / 2.0,
                             (p1.y + p2.y - (p2.x - p1.x) * beta) / 2.0);
        const double radius = std::hypot(p1.x - centre.x, p1.y - centre.y);
        double a1 = DirectionAngle(p1.x - centre.x, p1.y - centre.y);
        double a2 = DirectionAngle(p2.x - centre.x, p2.y - centre.y);
        if (!hatch) {
            // The arc turns by four times the bulge's arc tangent, against the document's
            // downward y: so its middle lies on the bulge's side even where the directions of
            // the two ends straddle the half turn, and an arc of more than a half turn stays one.
            a2 = a1 - 4.0 * std::atan(bulge);
            EmitArc(EllipseArc(centre, radius, radius, a1, a2));
            return;
        }
        if (a1 < 0.0)
            a1 += kFullTurn;
        if (a2 < 0.0)
            a2 += kFullTurn;
        if (a2 < a1 && bulge < 0.0) {
            EmitArc(EllipseArc(centre, radius, radius, a1, kFullTurn));
            EmitArc(EllipseArc(centre, radius, radius, 0.0, a2));
        } else if (a2 > a1 && bulge > 0.0) {
            EmitArc(EllipseArc(centre, radius, radius, a1, 0.0));
            EmitArc(EllipseArc(centre, radius, radius, kFullTurn, a2));
        } else {
            EmitArc(EllipseArc(centre, radius, radius, a1, a2));
        }
        return;
    }
    // A half circle on the chord.
    const CDPoint middle((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0);
    const bool vertical = std::fabs(p1.x - p2.x) < kDxfTolerance;
    const double e = vertical ? (p1.y - p2.y) / 2.0 : (p2.x - p1.x) / 2.0;
    const double radius = std::fabs(e);
    const bool sameSign = (e > 0.0 && bulge > 0.0) || (e < 0.0 && bulge < 0.0);
    if (!vertical) {
        if (sameSign)
            EmitArc(EllipseArc(middle, radius, radius, 0.0, kHalfTurn));
        else
            EmitArc(EllipseArc(middle, radius, radius, kHalfTurn, kFullTurn));
        return;
    }
    if (sameSign) {
        EmitArc(EllipseArc(middle, radius, radius, kQuarterTurn, 0.0));
        EmitArc(EllipseArc(middle, radius, radius, 0.0, -kQuarterTurn));
    } else {
        EmitArc(EllipseArc(middle, radius, radius, kQuarterTurn, kThreeQuarterTurns));
    }
}

void CDxfImporter::ConvertPolyline()
{
    if (!BeginChained()) {
        m_vertices.clear();
        m_bulges.clear();
        return;
    }
    std::vector<CDPoint> points;
    points.reserve(m_vertices.size());
    for (const CDPoint& vertex : m_vertices)
        points.push_back(ToDocument(vertex.x, vertex.y));
    // A count beyond the vertices read draws the segments there are vertices for.
    const long long count = m_entity.integers90[0];
    const auto available = static_cast<long long>(std::min(points.size(), m_bulges.size()));
    BeginPathIfNeeded();
    const bool closed = (m_entity.integers70[0] & 1) != 0;
    for (long long i = 0; i < count && i < available; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i < count - 1) {
            if (i + 1 < available)
                EmitBulgeSegment(points[at], points[at + 1], m_bulges[at], false);
        } else if (closed) {
            EmitBulgeSegment(points[at], points[0], m_bulges[at], false);
        }
    }
    m_vertices.clear();
    m_bulges.clear();
}

namespace {

CDPoint Middle(CDPoint a, CDPoint b)
{
    return CDPoint((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
}

} // namespace

void CDxfImporter::EmitQuadratic(CDPoint p0, CDPoint p1, CDPoint p2, int depth)
{
    if (depth == 0) {
        EmitLine(p0, p1);
        EmitLine(p1, p2);
        return;
    }
    const CDPoint left = Middle(p0, p1);
    const CDPoint right = Middle(p1, p2);
    const CDPoint q = Middle(left, right);
    EmitQuadratic(p0, left, q, depth - 1);
    EmitQuadratic(q, right, p2, depth - 1);
}

void CDxfImporter::ConvertSpline()
{
    if (BeginChained()) {
        const long long available = static_cast<long long>(m_vertices.size());
        const long long controls = std::clamp<long long>(m_entity.integers70[3], 0, available);
        const long long fits =
            std::clamp<long long>(m_entity.integers70[4], 0, available - controls);
        std::vector<CDPoint> points;
        for (long long i = 0; i < controls + fits; ++i) {
            const CDPoint& vertex = m_vertices[static_cast<std::size_t>(i)];
            points.push_back(ToDocument(vertex.x, vertex.y));
        }
        if (fits > 1)
            BeginPathIfNeeded();
        // Segment i needs control point i: a spline of fewer controls than fits draws the
        // segments it has them for.
        for (long long i = 1; i < fits && i < controls; ++i) {
            EmitQuadratic(points[static_cast<std::size_t>(controls + i - 1)],
                          points[static_cast<std::size_t>(i)],
                          points[static_cast<std::size_t>(controls + i)], 3);
        }
    }
    m_vertices.clear();
    m_bulges.clear();
}

void CDxfImporter::Convert3dFace()
{
    EndOpenPath();
    if (IsSkipped())
        return;
    EmitPathBegin();
    m_workStyle.m_fillPattern = 1;
    EmitStyle();
    EmitCorners(false);
    EmitPathEnd();
    m_workStyle.m_fillPattern = 0;
}

void CDxfImporter::ConvertSolid()
{
    EndOpenPath();
    if (IsSkipped())
        return;
    EmitPathBegin();
    m_workStyle.m_fillPattern = 1;
    EmitStyle();
    EmitCorners(true);
    EmitPathEnd();
    m_workStyle.m_fillPattern = 0;
}

void CDxfImporter::ConvertPoint()
{
    if (IsSkipped())
        return;
    EndOpenPath();
    const CDPoint centre = EntityPoint(0);
    const double radius = 10.0 * m_unitFactor;
    EmitPathBegin();
    m_workStyle.m_fillPattern = 1;
    EmitStyle();
    EmitArc(EllipseArc(centre, radius, radius, 0.0, kHalfTurn));
    EmitArc(EllipseArc(centre, radius, radius, kHalfTurn, kFullTurn));
    EmitPathEnd();
    m_workStyle.m_fillPattern = 0;
}

void CDxfImporter::ConvertEllipse()
{
    EndOpenPath();
    if (IsSkipped())
        return;
    const DxfPoint3D& axis = m_entity.points[1];
    const double major = std::hypot(axis.x, axis.y);
    const double minor = major * m_entity.reals[0];
    double rotation = 0.0;
    if (axis.x != 0.0)
        rotation = -std::atan(axis.y / axis.x);
    else if (axis.y > 0.0)
        rotation = -kQuarterTurn;
    else if (axis.y < 0.0)
        rotation = kQuarterTurn;
    const CDPoint centre = EntityPoint(0);
    if (std::fabs(rotation) > kDxfTolerance) {
        m_pathEnd.m_angle = rotation;
        m_pathEnd.m_centre = centre;
    }
    EmitPathBegin();
    EmitStyle();
    EmitArc(EllipseArc(centre, major * m_unitFactor, minor * m_unitFactor,
                       kFullTurn - m_entity.reals[1], kFullTurn - m_entity.reals[2]));
    EmitPathEnd();
    m_pathEnd.m_angle = 0.0;
    m_pathEnd.m_centre = CDPoint();
}

void CDxfImporter::ConvertMline()
{
    if (IsSkipped())
        return;
    EndOpenPath();
    // Each vertex comes as three entries: position, direction and miter direction; only the
    // positions are points of the drawing.
    std::vector<CDPoint> entries;
    entries.reserve(m_vertices.size());
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        const CDPoint& entry = m_vertices[i];
        entries.emplace_back(entry.x * m_unitFactor, i % 3 == 0
                                                         ? (m_flipSum - entry.y) * m_unitFactor
                                                         : entry.y * m_unitFactor);
    }
    EmitPathBegin();
    m_workStyle.m_lineWidth = 30;
    EmitStyle();
    for (std::size_t j = 3; j < entries.size(); j += 3)
        EmitLine(entries[j - 3], entries[j]);
    // Flag 2 of 71 closes the multiline; flag 1 only says it has vertices.
    if ((m_entity.integers70[1] & 2) != 0 && !entries.empty())
        EmitLine(entries[(entries.size() - 1) / 3 * 3], entries[0]);
    EmitPathEnd();
    m_workStyle.m_lineWidth = -1;
}

void CDxfImporter::ConvertHatch()
{
    EndOpenPath();
    if (IsSkipped())
        return;
    std::vector<CDPoint> points;
    points.reserve(m_vertices.size());
    for (const CDPoint& vertex : m_vertices)
        points.push_back(ToDocument(vertex.x, vertex.y));
    EmitPathBegin();
    int pattern = 1;
    if (m_entity.integers70[0] != 1) {
        pattern = 10;
        for (std::size_t i = 2; i < HatchPatternNames.size(); ++i) {
            if (HatchPatternNames[i] == m_entity.name) {
                pattern = static_cast<int>(i);
                break;
            }
        }
    }
    m_workStyle.m_fillPattern = pattern;
    EmitStyle();
    const std::size_t available = points.size();
    if ((m_entity.integers90[1] & 2) != 0) {
        // A polyline boundary; counts beyond the collected vertices draw the segments there are.
        const long long count = m_entity.integers90[2];
        for (long long i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const double bulge = at < m_bulges.size() ? m_bulges[at] : 0.0;
            if (i < count - 1) {
                if (at + 1 >= available)
                    break;
                EmitBulgeSegment(points[at], points[at + 1], bulge, true);
            } else if (m_entity.integers70[3] != 0 && at < available) {
                EmitBulgeSegment(points[at], points[0], bulge, true);
            }
        }
    } else if ((m_entity.integers70[2] & 1) != 0) {
        for (std::size_t i = 0; i + 1 < available; i += 2)
            EmitLine(points[i], points[i + 1]);
    }
    EmitPathEnd();
    m_workStyle.m_fillPattern = 0;
}

namespace {

/// The alignment code of an MTEXT's attachment point 71 (1 top left … 9 bottom right).
int MtextAlignment(int attachment)
{
    constexpr std::array<int, 9> kCodes = {8, 11, 14, 7, 10, 13, 6, 9, 12};
    return attachment >= 1 && attachment <= 9 ? kCodes[static_cast<std::size_t>(attachment - 1)]
                                              : 10;
}

/// The alignment code of a TEXT's horizontal 72 and vertical 73 justification; -1 when none.
int TextAlignment(int horizontal, int vertical)
{
    if (vertical == 0)
        return horizontal >= 0 && horizontal <= 5 ? horizontal : -1;
    if (vertical >= 1 && vertical <= 3 && horizontal >= 0 && horizontal <= 2)
        return 6 + 3 * horizontal + (vertical - 1);
    return -1;
}

/// A TEXT's string with each Unicode escape (a backslash, U and five characters) as "?".
std::string TextWithoutEscapes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u')) {
            result += '?';
            i = std::min(i + 6, text.size() - 1);
            continue;
        }
        result += text[i];
    }
    return result;
}

/// An MTEXT's string with each paragraph break "\P" as a new line.
std::string MtextWithLineBreaks(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'P') {
            result += '\n';
            ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

/// The point size of a text height in millimetres, cut toward zero and held to what a text can
/// show.
int PointSize(double height)
{
    const double points = height * 72.0 * 0.03937;
    if (!(points > 0.0))
        return 0;
    return points >= 16384.0 ? 16384 : static_cast<int>(points);
}

} // namespace

void CDxfImporter::ConvertText(bool mtext)
{
    if (m_entity.paperSpace != 0 || m_entity.invisible != 0 || m_entity.primaryText.empty())
        return;
    const CDPoint p10 = EntityPoint(0);
    const CDPoint p11 = EntityPoint(1);
    const CDxfTextStyle& style = GetTextStyle(m_entity.textStyleName);
    CVectorText text;
    text.SetFaceName(style.m_fontFile);
    double height = m_entity.reals[0];
    if (height == 0.0)
        height = style.m_height;
    int color = m_entity.colorNumber;
    if (color > 256 || color < 0)
        color = 256;
    if (color == 256)
        color = LayerColor(GetLayer(m_entity.layerName).m_color);
    text.m_color = AciPalette[static_cast<std::size_t>(color)];
    text.m_height = height * m_paperScale;
    text.m_size = PointSize(text.m_height);
    text.m_angle = 360.0 - m_entity.angles[0];
    std::string content;
    if (mtext) {
        content = MtextWithLineBreaks(m_entity.additionalText + m_entity.primaryText);
        text.m_align = MtextAlignment(m_entity.integers70[1]);
        text.m_position = p10;
    } else {
        content = TextWithoutEscapes(m_entity.primaryText);
        text.m_align = TextAlignment(m_entity.integers70[2], m_entity.integers70[3]);
        const bool fromFirst = text.m_align == 0 || text.m_align == 3 || text.m_align == 5;
        text.m_position = fromFirst ? p10 : p11;
    }
    text.SetText(content.data(), static_cast<int>(content.size()));
    EmitText(text);
}

void CDxfImporter::ConvertInsert()
{
    EndOpenPath();
    if (IsSkipped())
        return;
    const CDPoint insertion = EntityPoint(0);
    if (m_inBlock)
        return; // an insert inside a block adds nothing
    const double rotation =
        m_entity.angles[0] == 0.0 ? 0.0 : -m_entity.angles[0] * kHalfTurn / 180.0;
    GetBlock(m_entity.name)
        .Insert(*this, insertion, m_entity.reals[1], m_entity.reals[2], rotation);
}

void CDxfBlock::AddLine(const CVectorLine& line)
{
    m_items.push_back(std::make_unique<CVectorLine>(line));
}

void CDxfBlock::AddArc(const CVectorArc& arc)
{
    m_items.push_back(std::make_unique<CVectorArc>(arc));
}

void CDxfBlock::AddText(CVectorText& text)
{
    auto entity = std::make_unique<CDxfTextEntity>();
    entity->m_position = text.m_position;
    if (text.GetText() != nullptr)
        entity->m_text = text.GetText();
    entity->m_angle = text.m_angle;
    entity->m_style = text.m_style;
    entity->m_size = text.m_size;
    entity->m_color = text.m_color;
    entity->m_faceName = text.m_faceName.data();
    entity->m_align = text.m_align;
    entity->m_height = text.m_height;
    m_items.push_back(std::move(entity));
    text.FreeData();
}

void CDxfBlock::Insert(CDxfImporter& reader, CDPoint insertion, double sx, double sy,
                       double rotation) const
{
    if (m_items.empty())
        return;
    if (reader.m_items.size() + m_items.size() + 3 > reader.m_itemLimit)
        throw std::length_error("the drawing has more items than can be built");
    const auto place = [&](CDPoint p) {
        return CDPoint(insertion.x + sx * (p.x - m_base.x), insertion.y + sy * (p.y - m_base.y));
    };
    const bool turned = std::fabs(rotation) > kDxfTolerance;
    reader.EmitPathBegin();
    reader.EmitStyle();
    for (const auto& item : m_items) {
        switch (item->m_kind) {
        case VectorItemKind::Line: {
            const auto& line = static_cast<const CVectorLine&>(*item);
            reader.EmitLine(place(line.m_start), place(line.m_end));
            break;
        }
        case VectorItemKind::Arc: {
            CVectorArc arc = static_cast<const CVectorArc&>(*item);
            arc.m_corner1 = place(arc.m_corner1);
            arc.m_corner2 = place(arc.m_corner2);
            reader.EmitArc(arc);
            break;
        }
        case VectorItemKind::DxfTextEntity: {
            const auto& entity = static_cast<const CDxfTextEntity&>(*item);
            CVectorText text;
            text.SetText(entity.m_text.data(), static_cast<int>(entity.m_text.size()));
            text.SetFaceName(entity.m_faceName);
            text.m_style = entity.m_style;
            text.m_align = entity.m_align;
            text.m_height = entity.m_height;
            text.m_position = place(entity.m_position);
            const double size = entity.m_size * std::max(sx, sy);
            text.m_size = size > 0.0 ? static_cast<int>(std::min(size, 16384.0)) : 0;
            text.m_angle = turned ? entity.m_angle + rotation * 180.0 / kHalfTurn : entity.m_angle;
            text.m_color = reader.m_workStyle.m_lineColor;
            reader.EmitText(text);
            break;
        }
        default: break;
        }
    }
    if (turned) {
        reader.m_pathEnd.m_angle = rotation;
        reader.m_pathEnd.m_centre = insertion;
    }
    reader.EmitPathEnd();
    reader.m_pathEnd.m_angle = 0.0;
    reader.m_pathEnd.m_centre = CDPoint();
}
