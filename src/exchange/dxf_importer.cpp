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

// ClassifyDashPattern scans the rows from the top and stops at the first fitting one, so moving a
// row can change the style a pattern gets.
const CDxfImporter::DashPattern DxfDashPatternTable[12] = {
    {2, 15, 5.0 / 45.0},    {2, 8, 5.0 / 25.0},     {2, 5, 10.0 / 20.0},  {2, 11, 30.0 / 50.0},
    {2, 2, 80.0 / 110.0},   {2, 14, 100.0 / 110.0}, {4, 3, 40.0 / 110.0}, {4, 12, 50.0 / 95.0},
    {4, 16, 100.0 / 145.0}, {6, 4, 40.0 / 90.0},    {6, 6, 40.0 / 120.0}, {6, 10, 100.0 / 200.0}};

namespace {

// Names are compared exactly, case included. A new name needs a larger array size here and a
// larger count in FixedLineTypeNames.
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

// Width is the shorter side in both tables, so SetupUnits turns landscape limits upright before it
// compares them.
struct PaperEntry {
    double width;
    double height;
};

// Portrait paper sizes: millimetres, then inches.
constexpr PaperEntry kDxfMetricPapers[6] = {{148, 210}, {210, 297}, {297, 420},
                                            {420, 594}, {594, 841}, {841, 1189}};
constexpr PaperEntry kDxfInchPapers[4] = {{8.5, 11}, {8.5, 13}, {8.5, 14}, {11, 17}};

// The drawing's preset scales, 1:1000 to 50:1.
constexpr double kDxfScalePresets[17] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.04, 0.05, 0.1, 0.2,
                                         0.4,   0.5,   1,     2,    5,    10,   20,   50};

constexpr double kInch = 25.4;

/// The line style of a DXF pattern that has no fixed name, by its element count and the share
/// of its first dash.
int ClassifyDashPattern(int elementCount, double ratio)
{
    // With no element or a single one there is no alternation of dash and gap to classify, so the
    // style is 1, the working style's default.
    if (elementCount == 0 || elementCount == 1)
        return 1;
    // The table has rows for 2, 4 and 6 elements; other counts would match none, so they share
    // style 10.
    if (elementCount != 2 && elementCount != 4 && elementCount != 6)
        return 10;
    int style = 1;
    for (const CDxfImporter::DashPattern& entry : DxfDashPatternTable) {
        if (entry.elementCount != elementCount)
            continue;
        // The first row with a longer first dash wins. Two elements with ratio 0.3 pass 5/45 and
        // 5/25, then stop at 10/20 and get style 5. A ratio equal to a row's moves on to the next
        // row, and 0.95 exceeds them all and keeps style 14 from the last.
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
    // -3 becomes 3, while -256 stays negative and falls to 7 below. The result is therefore within
    // 0 to 255, which ResolveStyle relies on when it indexes AciPalette.
    if (color < 0 && color >= -255)
        color = -color;
    if (color < 0 || color > 255)
        return 7;
    return color;
}

/// Closes a C stream when it goes.
struct CDxfStreamCloser {
    // unique_ptr calls its deleter for non-null pointers only, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CDxfStream = std::unique_ptr<std::FILE, CDxfStreamCloser>;

/// The two trace files beside an imported file. They are removed when this goes, unless kept
/// for the report of a file that did not parse.
class CTraceFiles {
public:
    // The paths are declared before the streams and so are built before fopen uses them. Mode "w"
    // empties a file that already has one of these names.
    explicit CTraceFiles(const std::string& path)
        : m_outPath(path + ".out"), m_errPath(path + ".err"),
          m_out(std::fopen(m_outPath.c_str(), "w")), m_err(std::fopen(m_errPath.c_str(), "w"))
    {
    }
    // A copy would close and remove the same files a second time.
    CTraceFiles(const CTraceFiles&) = delete;
    CTraceFiles& operator=(const CTraceFiles&) = delete;
    ~CTraceFiles()
    {
        // Noted before the streams are reset, because afterwards both are null. A file that could
        // not be opened here is then not removed either.
        const bool hadOut = m_out != nullptr;
        const bool hadErr = m_err != nullptr;
        // Windows refuses to remove a file that is still open, so closing comes first. Closing
        // also flushes the report when the files are kept.
        m_out.reset();
        m_err.reset();
        if (m_keep)
            return;
        if (hadOut)
            std::remove(m_outPath.c_str());
        if (hadErr)
            std::remove(m_errPath.c_str());
    }

    // The trace gets plain pointers, either of which may be null. This object still owns the
    // streams, so the trace must not be used after it is gone.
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

// The view stops before the end mark, so a search does not meet it. It points at static data and
// stays valid for the whole run.
std::span<const std::pair<std::string_view, int>> FixedLineTypeNames()
{
    return std::span(kFixedLineTypes).first(15);
}

CDxfImporter::CDxfImporter(CDrawing* drawing) : m_targetDrawing(drawing)
{
    m_flipSum = m_extMax.y + m_extMin.y;
    FillAciPalette();
}

// The leading :: selects the global function. Without it the method would call itself without end.
void CDxfImporter::FillAciPalette()
{
    ::FillAciPalette();
}

// The stream and the trace files are locals, so a throw closes them too. Values collected before a
// parse error stay in this object.
void CDxfImporter::Import(const std::string& path)
{
    CTraceFiles traceFiles(path);
    CDxfTrace trace = traceFiles.GetTrace();
    const CDxfStream input(std::fopen(path.c_str(), "rb"));
    if (!input) {
        DxfError(trace, "the file cannot be opened", -1);
        // Keep must run before the throw, because unwinding destroys traceFiles and would remove
        // the report with it.
        traceFiles.Keep();
        throw CDxfFormatError("the file cannot be opened", -1);
    }
    // An offset from an earlier import must not carry over; SetupUnits sets the new one.
    m_offset = CDPoint();
    // FIXME: the item list starts with a path begin and the working style, and ends with a path
    // end after a successful read, once the reader holds imported vector items (the issue "DXF
    // drawings read into shapes: scanner, strict grammar, layers, colours, line types, units,
    // entities, texts and blocks").
    CDxfParseError error;
    CDxfScanner scanner(input.get(), trace);
    if (DxfParse(scanner, *this, trace, &error) != 0) {
        traceFiles.Keep();
        throw CDxfFormatError(error.message, error.line);
    }
}

void CDxfImporter::GetPageCentre(CDPoint& centre) const
{
    if (m_targetDrawing == nullptr) {
        centre = CDPoint();
        return;
    }
    const double factor = m_targetDrawing->GetScaleFactor();
    // Dividing by 2.0 keeps the fraction: a width of 297 gives 148.5 before the factor is applied.
    centre = CDPoint(m_targetDrawing->GetPageWidth() / 2.0 * factor,
                     m_targetDrawing->GetPageHeight() / 2.0 * factor);
}

// Does nothing until SetupUnits has set fromHeader, so a file without that step leaves the
// drawing's own page setup alone.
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
    // Comes after the setters so that the scale is worked out from the new values.
    drawing.UpdateScale();
}

void CDxfImporter::AddLayer(const std::string& name, int flags, int colorNumber,
                            const std::string& lineType)
{
    // A repeated name replaces the earlier layer. The colour is stored as read, possibly negative,
    // and LayerColor sorts it out on use.
    m_layerTable[name] = CDxfLayer(flags, colorNumber, lineType);
}

void CDxfImporter::AddLineType(const std::string& name, int elementCount, double patternLength)
{
    m_lineTypeTable[name] = CDxfLineType(elementCount, patternLength);
    // Remembered so that the elements that follow can be added without naming their line type.
    m_lineTypeName = name;
}

// Appends to the line type last given to AddLineType, which must therefore come first. Both lists
// grow together, so one index serves a dash and its flags.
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
    // Drops the extension from the last dot on: "txt.shx" is kept as "txt", and a name without a
    // dot stays whole.
    style.m_fontFile = dot == std::string::npos ? fontFile : fontFile.substr(0, dot);
    m_textStyleTable[name] = std::move(style);
}

// Must run after the line types and their elements are read and before ResolveStyle needs the
// styles. A record that GetLineType creates later for an absent name is not mapped.
void CDxfImporter::MapLineType()
{
    for (auto& entry : m_lineTypeTable) {
        const std::string& name = entry.first;
        CDxfLineType& lineType = entry.second;
        const auto fixed = FixedLineTypeNames();
        const auto found = std::find_if(fixed.begin(), fixed.end(), [&name](const auto& fixedName) {
            return fixedName.first == name;
        });
        // A known name wins over the pattern, so the dash lengths are not looked at.
        if (found != fixed.end()) {
            lineType.m_lineStyle = found->second;
            continue;
        }
        // A pattern without elements has no first dash to measure; ClassifyDashPattern decides
        // that case by the count alone.
        const double ratio = lineType.m_elementCount == 0 ? 0.0 : lineType.GetDashFraction(0);
        lineType.m_lineStyle = ClassifyDashPattern(lineType.m_elementCount, ratio);
    }
}

void CDxfImporter::SetupUnits()
{
    // Extents written by programs that had nothing to measure (maximum below minimum) or beyond
    // reason say nothing: the initial extents stay.
    const auto isUsable = [](CDPoint low, CDPoint high) {
        // NaN and infinity fail here. Equal minimum and maximum pass, so a width or height of zero
        // has to be handled further down.
        return std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) &&
               std::isfinite(high.y) && high.x >= low.x && high.y >= low.y;
    };
    if (!isUsable(m_extMin, m_extMax)) {
        m_extMin = CDPoint(0.0, 0.0);
        m_extMax = CDPoint(420.0, 297.0);
    }
    // Subtracting y from this sum mirrors the drawing within its own extents. For y from 10 to 110
    // the sum is 120, so 110 lands on 10 and 10 on 110.
    m_flipSum = m_extMax.y + m_extMin.y;
    m_extents = CDRect(m_extMin.x, m_flipSum - m_extMax.y, m_extMax.x, m_flipSum - m_extMin.y);
    const double extentWidth = m_extMax.x - m_extMin.x;
    const double extentHeight = m_extMax.y - m_extMin.y;

    double width = m_pLimMax.x - m_pLimMin.x;
    double height = m_pLimMax.y - m_pLimMin.y;
    const bool landscape = width > height;
    // The limits are compared upright; the flag turns the chosen paper back afterwards.
    if (landscape)
        std::swap(width, height);
    CDxfPageSetup setup;
    setup.fromHeader = true;
    bool matched = false;
    for (int i = 0; i < 6 && !matched; ++i) {
        const PaperEntry metric = kDxfMetricPapers[i];
        // Limits of 300 by 415 are within 32 of 297 by 420 and select index 2. The loop condition
        // then ends the search.
        if (std::fabs(width - metric.width) < 32 && std::fabs(height - metric.height) < 32) {
            setup.paperKind = 2;
            setup.paperIndex = i;
            m_paperSize = CDPoint(metric.width, metric.height);
            matched = true;
            continue;
        }
        // The inch table has four rows, so indices 4 and 5 exist for metric sizes alone.
        if (i >= 4)
            continue;
        const PaperEntry inch = kDxfInchPapers[i];
        if (std::fabs(width - inch.width) < 1.5 && std::fabs(height - inch.height) < 1.5) {
            setup.paperKind = 1;
            setup.paperIndex = i;
            m_paperSize = CDPoint(inch.width, inch.height);
            matched = true;
        }
    }
    if (matched && landscape)
        m_paperSize = CDPoint(m_paperSize.y, m_paperSize.x);
    // Limits that fit no paper, such as the initial zeros, give metric index 2, laid out along the
    // longer side of the extents. Square extents give portrait.
    if (!matched) {
        setup.paperKind = 2;
        setup.paperIndex = 2;
        m_paperSize = extentWidth > extentHeight ? CDPoint(420.0, 297.0) : CDPoint(297.0, 420.0);
    }
    // The paper must be in the same unit as the extents before the two are divided: 420 becomes
    // about 16.54 inches here, and 8.5 becomes 215.9 millimetres below.
    if (m_measurement == 0 && setup.paperKind == 2)
        m_paperSize = CDPoint(m_paperSize.x / kInch, m_paperSize.y / kInch);
    if (m_measurement == 1 && setup.paperKind == 1)
        m_paperSize = CDPoint(m_paperSize.x * kInch, m_paperSize.y * kInch);
    setup.orientation = m_paperSize.x < m_paperSize.y ? 1 : 2;

    // Both factors lead to tenths of a millimetre: 10 per millimetre and 25.4 * 10 = 254 per inch.
    m_unitFactor = m_measurement == 0 ? 254.0 : 10.0;
    setup.units = m_measurement == 0 ? 4 : 8;

    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Extents with no width or height put no limit on the scale in that direction. Infinity lets
    // the other direction decide and avoids a division by zero.
    const double widthRatio = extentWidth > 0.0 ? m_paperSize.x / extentWidth : kInfinity;
    const double heightRatio = extentHeight > 0.0 ? m_paperSize.y / extentHeight : kInfinity;
    // The smaller ratio lets both directions fit: paper 420 by 297 and extents 840 by 297 give 0.5
    // and 1, so 0.5 is used. Two infinities end at 50 below, unless a zero m_ltScale turns them
    // into NaN.
    double scale = std::min(widthRatio, heightRatio) * m_ltScale;
    if (!(scale >= 0.001))
        scale = 0.001; // also NaN
    if (scale > 50.0)
        scale = 50.0;
    m_paperScale = 1.0;
    // The presets rise, so the last one not above the scale wins: 0.3 selects 0.2 at index 8. The
    // lower bound of 0.001 guarantees at least one match.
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

    // Done last, since the ratios above needed sizes in the file's own unit. A left edge of 10 mm
    // becomes 100, and the offset -100.
    m_extents = CDRect(m_extents.left * m_unitFactor, m_extents.top * m_unitFactor,
                       m_extents.right * m_unitFactor, m_extents.bottom * m_unitFactor);
    m_frame = m_extents;
    m_offset = CDPoint(-m_extents.left, -m_extents.top);
}

// Restarts the path tracking, so the first entity resolved sets the reference colour and line
// style instead of counting as a change.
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
    // FIXME: the block of that name is kept with its base point and collects the items of its
    // entities (the issue "DXF drawings read into shapes: scanner, strict grammar, layers,
    // colours, line types, units, entities, texts and blocks").
    (void)x;
    (void)y;
    m_blockName = name;
    // While this is set ResolveStyle returns at once, so entities in a block leave the working
    // style and path tracking untouched.
    m_inBlock = 1;
}

void CDxfImporter::EndBlock()
{
    m_inBlock = 0;
    m_blockName.clear();
}

// Resets the properties common to entities; the remaining slots are left to BeginEntity, which
// knows what the type needs.
void CDxfImporter::ResetEntity()
{
    m_entity.layerName = "0";
    m_entity.lineTypeName = "BYLAYER";
    m_entity.paperSpace = 0;
    m_entity.colorNumber = 256;
    m_entity.invisible = 0;
}

// Must run before the entity's values arrive. The record is reused, so a slot not reset here still
// holds what an earlier entity left, and a value the file omits would be read from there.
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
        // Slot 2 holds code 72. While it is zero, AddHatchBulge stores 0.0 whatever bulge it is
        // given.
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
        // Hatches and polylines collect into the same two lists, so both are emptied before a new
        // outline.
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
    // The lists are not cleared here, because they hold the open polyline's earlier vertices. The
    // bulge in reals[2] is, so a vertex without code 42 starts a straight segment.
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
        // A block reference that omits its scales is drawn unscaled, and one that omits its column
        // and row counts stands once.
        record.reals[1] = 1.0;
        record.reals[2] = 1.0;
        record.angles[0] = 0.0;
        record.integers70[0] = 1;
        record.integers70[1] = 1;
        return;
    default: return; // types that draw nothing keep the record as it is
    }
}

// A polyline spans several records: its own end opens it, each vertex is then added, and SeqEnd
// closes it.
void CDxfImporter::EndEntity(DxfEntityType type)
{
    switch (type) {
    case DxfEntityType::Polyline: m_polylineOpen = 1; return;
    case DxfEntityType::Vertex: AddPolylineVertex(); return;
    case DxfEntityType::SeqEnd: EndPolyline(); return;
    default:
        // FIXME: the entity becomes vector items (the issue "DXF drawings read into shapes:
        // scanner, strict grammar, layers, colours, line types, units, entities, texts and
        // blocks").
        return;
    }
}

void CDxfImporter::AddHatchPoint(double x, double y)
{
    if (m_inHatchBoundary)
        m_vertices.emplace_back(x, y);
}

void CDxfImporter::AddHatchBulge(double bulge)
{
    // A value is stored even when bulges are off, so the list keeps one entry per call.
    if (m_inHatchBoundary)
        m_bulges.push_back(m_entity.integers70[2] == 0 ? 0.0 : bulge);
}

void CDxfImporter::AddPolylineVertex()
{
    // Vertices outside an open polyline are ignored. One point and one bulge are added together,
    // so the lists keep matching indices; z is dropped.
    if (m_polylineOpen != 1)
        return;
    m_vertices.emplace_back(m_entity.points[0].x, m_entity.points[0].y);
    m_bulges.push_back(m_entity.reals[2]);
}

void CDxfImporter::EndPolyline()
{
    // A sequence end can also follow the attributes of a block reference, where no polyline is
    // open.
    if (m_polylineOpen != 1)
        return;
    // The count is capped at the largest int before the cast, so it cannot turn negative.
    m_entity.integers90[0] = static_cast<int>(std::min<std::size_t>(
        m_vertices.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
    // FIXME: the collected vertices become the polyline's items (the issue "DXF drawings read
    // into shapes: scanner, strict grammar, layers, colours, line types, units, entities, texts
    // and blocks").
    m_polylineOpen = 0;
}

// More than a query: for an entity that is to be drawn it also resolves the style. Paper-space and
// invisible entities return first and so cannot cause a style change.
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
    // Numbers outside 0 to 256 count as BYLAYER, so -3 takes the layer's colour.
    if (color > 256 || color < 0)
        color = 256;
    if (color == 256) {
        // An unknown layer gets a default record from GetLayer. The resolved number is written
        // back, so the record no longer says BYLAYER afterwards.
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
    // The flag is set here but not cleared when an entity matches; it waits for
    // EndPathIfStyleChanged, so a change is not lost in between.
    if (color != m_pathColor) {
        m_pathColor = color;
        m_styleChanged = 1;
    }
    if (lineStyle != m_pathLineStyle) {
        m_pathLineStyle = lineStyle;
        m_styleChanged = 1;
    }
}

// A cleared m_needPathBegin means a path is open. For each entity the order is ResolveStyle,
// EndPathIfStyleChanged, then this, so that a new style starts a new path.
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

// Closes the last path whatever its style; a second call does nothing because m_needPathBegin is
// set again.
void CDxfImporter::EndOpenPath()
{
    if (m_needPathBegin)
        return;
    EmitPathEnd();
    m_needPathBegin = 1;
    m_styleChanged = 0;
}

// With a flip sum of 297 and a factor of 10, (50, 100) becomes (500, 1970). m_offset is not added
// here.
CDPoint CDxfImporter::ToDocument(double x, double y) const
{
    return CDPoint(x * m_unitFactor, (m_flipSum - y) * m_unitFactor);
}

// FIXME: the three emitters append a path begin, the working style and a path end to the item
// list outside block definitions (the issue "DXF drawings read into shapes: scanner, strict
// grammar, layers, colours, line types, units, entities, texts and blocks").
void CDxfImporter::EmitPathBegin() {}

void CDxfImporter::EmitStyle() {}

void CDxfImporter::EmitPathEnd() {}
