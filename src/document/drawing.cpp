/*
 * Keeps what the pages of a drawing share, namely layers, colours, fonts, scale and paper, and
 * owns the pages themselves. UpdateScale turns a preset or typed texts into a limited factor,
 * passes a changed one to ApplyScaleFactor, which recalculates the pages, and then derives the
 * page size from the paper. ApplySetup instead restores a stored setup as it stands, deriving
 * nothing. Page, colour and font lookups answer a bad index with null or a default, while layers
 * require a valid one.
 */
#include "document/drawing.h"

#include "core/formula_names.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "platform/framework/string_table.h"
#include "platform/text/win_format.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

// m_nScalePreset is a position in this table, so reordering the entries changes what a given index
// selects. The values are texts because UpdateScale copies them into the scale texts and parses
// those: entry 9, "1" to "2.5", gives the factor 0.4.
const std::array<DrawingScalePreset, 17> DrawingScaleTable = {{
    {"1", "1000"},
    {"1", "500"},
    {"1", "200"},
    {"1", "100"},
    {"1", "50"},
    {"1", "25"},
    {"1", "20"},
    {"1", "10"},
    {"1", "5"},
    {"1", "2.5"},
    {"1", "2"},
    {"1", "1"},
    {"2", "1"},
    {"5", "1"},
    {"10", "1"},
    {"20", "1"},
    {"50", "1"},
}};

namespace {

constexpr UINT kLayerNameId = 33194; // "Layer"
// The colour of inactive window borders in the classic Windows scheme, which a new layer
// takes for its own line colour.
constexpr COLORREF kInactiveBorderColor = RGB(212, 208, 200);

struct PaperSize {
    double width;
    double height;
};

// Portrait sheets: inch sizes in inches, metric sizes in millimetres.
constexpr std::array<PaperSize, 4> kInchPapers = {{{8.5, 11}, {8.5, 13}, {8.5, 14}, {11, 17}}};
constexpr std::array<PaperSize, 6> kMetricPapers = {
    {{148, 210}, {210, 297}, {297, 420}, {420, 594}, {594, 841}, {841, 1189}}};
// Both factors lead to the same unit, a tenth of a millimetre: an inch is 25.4 mm, hence 254
// units.
constexpr double kUnitsPerInch = 254.0;
constexpr double kUnitsPerMillimetre = 10.0;

constexpr std::array<COLORREF, 16> kNamedColors = {
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0x00, 0x00), RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0xFF, 0x00),
    RGB(0x00, 0xFF, 0xFF), RGB(0x00, 0x7F, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0xBF, 0xBF, 0xBF),
    RGB(0x7F, 0x7F, 0x7F), RGB(0xFF, 0xBF, 0x00), RGB(0xFF, 0x7F, 0x00), RGB(0x7F, 0x7F, 0x00),
    RGB(0x00, 0x7F, 0x7F), RGB(0x00, 0x00, 0xBF), RGB(0x7F, 0x00, 0x7F), RGB(0xFF, 0xFF, 0xFF),
};
// The tint blocks: seven rows of 16 colours, red by row, green by column; the first eight
// columns walk green down, the last eight walk it up again with another blue.
constexpr std::array<BYTE, 7> kWarmRowRed = {0xFF, 0xD0, 0xA0, 0x7F, 0x50, 0x20, 0x00};
constexpr std::array<BYTE, 7> kCoolRowRed = {0x00, 0x20, 0x50, 0x7F, 0xA0, 0xD0, 0xFF};
constexpr std::array<BYTE, 8> kGreenDown = {0xFF, 0xD0, 0xB0, 0x8F, 0x6F, 0x40, 0x1F, 0x00};
constexpr std::array<BYTE, 16> kGreys = {0x00, 0x0F, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F,
                                         0x7F, 0x8F, 0xA0, 0xAF, 0xBF, 0xCF, 0xDF, 0xEF};
// Each tint block has 7 rows of 16 colours, 112 entries, so the blocks run from 16 to 127 and from
// 128 to 239, and the 16 greys start at 240. A change to a row table's size must move the later
// starts too.
constexpr int kWarmBlockStart = 16;
constexpr int kCoolBlockStart = 128;
constexpr int kGreyStart = 240;

COLORREF TintColor(BYTE red, int column, BYTE blueLeft, BYTE blueRight)
{
    if (column < 8)
        return RGB(red, kGreenDown[static_cast<std::size_t>(column)], blueLeft);
    // Mirrors the green steps: column 8 takes step 7 and column 15 takes step 0.
    return RGB(red, kGreenDown[static_cast<std::size_t>(15 - column)], blueRight);
}

// The squared distance is enough for ordering colours, so no root is taken. Its largest value,
// black against white, is 3 * 255 * 255 = 195075.
int ColorDistance(COLORREF a, COLORREF b)
{
    const int red = GetRValue(a) - GetRValue(b);
    const int green = GetGValue(a) - GetGValue(b);
    const int blue = GetBValue(a) - GetBValue(b);
    return red * red + green * green + blue * blue;
}

} // namespace

CDrawing::CDrawing(const NewDrawingSettings& settings)
    : m_dScreenTolerance(settings.screenTolerance), m_nOrientation(settings.orientation),
      m_nPaperFamily(settings.paperFamily), m_nPaperSize(settings.paperSize),
      m_nPrintFitMode(settings.printFitMode), m_nPrintSheets(settings.printSheets)
{
    const std::string layerText = LoadString(kLayerNameId);
    for (int i = 0; i < kLayerCount; ++i) {
        CLayer& layer = m_layers[static_cast<std::size_t>(i)];
        layer.name = FormatWin("%s %d", layerText.c_str(), i + 1);
        layer.color = kInactiveBorderColor;
    }
    // Orientation 2 swaps the two sizes, so the settings are expected to give them for the upright
    // sheet.
    const bool landscape = settings.orientation == 2;
    m_dPageWidth = landscape ? settings.pageSizeY : settings.pageSizeX;
    m_dPageHeight = landscape ? settings.pageSizeX : settings.pageSizeY;
    const DrawingScalePreset& preset = DrawingScaleTable[kDefaultScalePreset];
    m_strScaleNum = preset.numerator;
    m_strScaleDen = preset.denominator;
    // The cell is set directly because there are no pages yet that would have to be recalculated.
    m_scaleFactor.SetValue(1.0);
    m_DefaultPara.HAlign.SetByte(1); // centred
    m_DefaultBlock.VerticalAlign.SetByte(1);
    // A loaded document replaces the table with its own; a new one keeps the default.
    SetDefaultColors();
}

CDrawing::~CDrawing()
{
    m_fonts.clear();
    m_pages.clear(); // before the rest: the pages' figures may still read the drawing
}

// ---- Colours

COLORREF CDrawing::GetDefaultColor(int index)
{
    if (index < 0 || index >= kColorCount)
        return 0;
    if (index < kWarmBlockStart)
        return kNamedColors[static_cast<std::size_t>(index)];
    // The quotient by 16 picks the red row and the remainder the column. Index 40 has offset 24,
    // so row 1 and column 8: red 0xD0, green 0x00, blue 0xFF.
    if (index < kCoolBlockStart) {
        const int offset = index - kWarmBlockStart;
        return TintColor(kWarmRowRed[static_cast<std::size_t>(offset / 16)], offset % 16, 0xA0,
                         0xFF);
    }
    if (index < kGreyStart) {
        const int offset = index - kCoolBlockStart;
        return TintColor(kCoolRowRed[static_cast<std::size_t>(offset / 16)], offset % 16, 0x00,
                         0x50);
    }
    const BYTE grey = kGreys[static_cast<std::size_t>(index - kGreyStart)];
    return RGB(grey, grey, grey);
}

void CDrawing::SetDefaultColors()
{
    for (int i = 0; i < kColorCount; ++i)
        m_colors[static_cast<std::size_t>(i)] = GetDefaultColor(i);
}

COLORREF CDrawing::GetColor(int index) const
{
    // An index outside the table reads as black instead of failing.
    if (index < 0 || index >= kColorCount)
        return 0;
    return m_colors[static_cast<std::size_t>(index)];
}

int CDrawing::FindColor(COLORREF color) const
{
    // The smallest distance wins, the lower entry on ties (an exact match is the first entry of
    // distance 0): one key orders both, and the loop without an early exit is vectorized.
    static_assert(std::int64_t{3} * 255 * 255 * kColorCount + kColorCount <= INT_MAX);
    int best = INT_MAX;
    for (int i = 0; i < kColorCount; ++i) {
        const int key =
            ColorDistance(m_colors[static_cast<std::size_t>(i)], color) * kColorCount + i;
        best = std::min(best, key);
    }
    // The remainder recovers the entry from the key: with 256 entries, distance 3 at entry 20
    // gives 3 * 256 + 20 = 788, and 788 % 256 is 20.
    return best % kColorCount;
}

// ---- Fonts

const FontDescription& CDrawing::GetFontRecord(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_fonts.size()))
        return g_DefaultFontDescription;
    return m_fonts[static_cast<std::size_t>(index)];
}

std::string CDrawing::GetFontFaceName(int index) const
{
    const FontDescription& font = GetFontRecord(index);
    // A font marked missing is shown with the default face, while its own name stays in the
    // record.
    if (font.missing)
        return std::string(g_DefaultFontDescription.GetName());
    return std::string(font.GetName());
}

int CDrawing::FindFont(std::string_view name, BYTE charset) const
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        // Name and charset must both match exactly, letter case included; among duplicates the
        // first index wins.
        if (m_fonts[i].charset == charset && m_fonts[i].GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Scale and units

void CDrawing::UpdateScale()
{
    // Only mode 1 with an index inside the table replaces the texts; otherwise the texts already
    // set are parsed as they are.
    if (m_nScaleMode == 1 && m_nScalePreset >= 0 &&
        m_nScalePreset < static_cast<int>(DrawingScaleTable.size())) {
        const DrawingScalePreset& preset =
            DrawingScaleTable[static_cast<std::size_t>(m_nScalePreset)];
        m_strScaleNum = preset.numerator;
        m_strScaleDen = preset.denominator;
    }
    const std::optional<double> numerator = ParseNumberWithUnit(m_strScaleNum);
    const std::optional<double> denominator = ParseNumberWithUnit(m_strScaleDen);
    // Texts that are not numbers, and 0:0, keep the factor: a NaN factor would turn every
    // formula that reads the scale into NaN.
    if (numerator && denominator) {
        // A zero denominator alone is no NaN: 1:0 gives infinity, which the limits below turn into
        // kMaxScale.
        const double quotient = *numerator / *denominator;
        if (!std::isnan(quotient)) {
            const double factor = quotient <= kMinScale   ? kMinScale
                                  : quotient >= kMaxScale ? kMaxScale
                                                          : quotient;
            // An unchanged factor is skipped because applying it recalculates every page.
            if (factor != GetScaleFactor())
                ApplyScaleFactor(factor);
        }
    }
    // Runs even when the scale texts were rejected, since the paper does not depend on them.
    UpdatePageSizeFromPaper();
}

// Copies the settings that ApplySetup puts back. A setting added to one of the two has to be added
// to the other, or a restore would lose it.
DrawingSetup CDrawing::GetSetup() const
{
    DrawingSetup setup;
    setup.paperFamily = m_nPaperFamily;
    setup.paperSize = m_nPaperSize;
    setup.orientation = m_nOrientation;
    setup.units = m_nUnits;
    setup.scaleMode = m_nScaleMode;
    setup.scalePreset = m_nScalePreset;
    setup.scaleNumerator = m_strScaleNum;
    setup.scaleDenominator = m_strScaleDen;
    setup.scaleFactor = GetScaleFactor();
    setup.pageWidth = m_dPageWidth;
    setup.pageHeight = m_dPageHeight;
    setup.colors = m_colors;
    return setup;
}

void CDrawing::ApplySetup(const DrawingSetup& setup)
{
    m_nPaperFamily = setup.paperFamily;
    m_nPaperSize = setup.paperSize;
    m_nOrientation = setup.orientation;
    m_nUnits = setup.units;
    m_nScaleMode = setup.scaleMode;
    m_nScalePreset = setup.scalePreset;
    m_strScaleNum = setup.scaleNumerator;
    m_strScaleDen = setup.scaleDenominator;
    m_dPageWidth = setup.pageWidth;
    m_dPageHeight = setup.pageHeight;
    m_colors = setup.colors;
    // The factor comes last so that the pages recalculate with the restored units and page size
    // already in place.
    if (setup.scaleFactor != GetScaleFactor())
        ApplyScaleFactor(setup.scaleFactor);
}

void CDrawing::ApplyScaleFactor(double factor)
{
    m_scaleFactor.SetDouble(factor); // a guarded cell keeps its value; the pages still follow
    for (const auto& page : m_pages) {
        CLinkRegistry& links = page->GetLinkRegistry();
        // For each page the change is announced within an update and then recalculated; text is
        // laid out only afterwards, when the cells that depend on the scale have their new values.
        links.BeginUpdate();
        links.CellChanged(&m_scaleFactor, nullptr);
        links.Recalculate();
        if (CGroupFigure* root = page->GetRoot())
            root->RecalcTextLayout();
    }
}

void CDrawing::UpdatePageSizeFromPaper()
{
    PaperSize paper{};
    if (m_nPaperFamily == 1 && m_nPaperSize >= 0 &&
        m_nPaperSize < static_cast<int>(kInchPapers.size())) {
        const PaperSize& inches = kInchPapers[static_cast<std::size_t>(m_nPaperSize)];
        paper = {inches.width * kUnitsPerInch, inches.height * kUnitsPerInch};
    } else if (m_nPaperFamily == 2 && m_nPaperSize >= 0 &&
               m_nPaperSize < static_cast<int>(kMetricPapers.size())) {
        const PaperSize& millimetres = kMetricPapers[static_cast<std::size_t>(m_nPaperSize)];
        paper = {millimetres.width * kUnitsPerMillimetre, millimetres.height * kUnitsPerMillimetre};
    } else {
        return; // a custom size, or a paper index the family lacks: the caller's size stays
    }
    // The tables hold upright sheets, so landscape swaps the sides: family 2, size 1 is 210 by 297
    // mm, which gives 2100 by 2970 units upright and 2970 by 2100 in landscape.
    const bool landscape = m_nOrientation == 2;
    m_dPageWidth = landscape ? paper.height : paper.width;
    m_dPageHeight = landscape ? paper.width : paper.height;
}

// Units of one family share a code: 2 and 3 answer 1, 5 answers 4, and any other value answers
// itself.
int CDrawing::GetUnitFamily() const
{
    switch (m_nUnits) {
    case 2:
    case 3: return 1;
    case 5: return 4;
    default: return m_nUnits;
    }
}

// The drawing keeps ownership; the pointer is good only while the page stays alive, and null
// stands for an index out of range.
CPage* CDrawing::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

CPage& CDrawing::AddPage(std::unique_ptr<CPage> page)
{
    assert(page && "a drawing holds only live pages");
    // The list holds pointers, so the returned reference stays valid when the list grows or other
    // pages are inserted.
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

void CDrawing::ReservePages(std::size_t count)
{
    m_pages.reserve(count);
}

CPage& CDrawing::InsertPage(int index, std::unique_ptr<CPage> page)
{
    assert(page && "a drawing holds only live pages");
    // An index past either end is moved to the nearest place: with three pages, 7 appends and -1
    // inserts at the front.
    index = std::clamp(index, 0, GetPageCount());
    return **m_pages.insert(m_pages.begin() + index, std::move(page));
}

std::unique_ptr<CPage> CDrawing::TakePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    // Ownership passes to the caller. The emptied slot is erased at once, so the list never keeps
    // a null page, and the later pages move down by one index.
    std::unique_ptr<CPage> page = std::move(m_pages[static_cast<std::size_t>(index)]);
    m_pages.erase(m_pages.begin() + index);
    return page;
}

int CDrawing::FindPageIndexByRoot(const CFigure* root) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        // The null test matters because FindRoot can itself return null for a page without a made
        // root; a null argument would otherwise match such a page.
        if (root && m_pages[static_cast<std::size_t>(i)]->FindRoot() == root) // made roots only
            return i;
    }
    return -1;
}

CPage* CDrawing::FindPageByNumber(int number) const
{
    // An unknown number becomes index -1, which GetPage answers with null.
    return GetPage(FindPageIndexByNumber(number));
}

int CDrawing::FindPageIndexByNumber(int number) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        // Numbers are separate from positions; if two pages share a number, the one earlier in the
        // list is found.
        if (m_pages[static_cast<std::size_t>(i)]->GetNumber() == number)
            return i;
    }
    return -1;
}

int CDrawing::GetPageNumberAt(int index) const
{
    const CPage* page = GetPage(index);
    return page ? page->GetNumber() : -1;
}

CLayer& CDrawing::GetLayer(int index)
{
    // The assert is gone in builds with NDEBUG, so callers must test the index first; a figure
    // without a layer has no valid one to pass.
    assert(IsLayerIndex(index) && "figures without a layer name none");
    return m_layers[static_cast<std::size_t>(index)];
}

const CLayer& CDrawing::LayerAt(int index) const
{
    assert(IsLayerIndex(index) && "figures without a layer name none");
    return m_layers[static_cast<std::size_t>(index)];
}
