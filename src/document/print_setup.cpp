// The document's print page setup: printer metrics in document units, the sheets of the
// fit-to-sheets mode, the orientation choice and the tiling of a page into printer sheets.

#include "document/print_setup.h"

#include "core/numeric_conversion.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Tiles closer than this to the far edge of the area would print an empty sliver.
constexpr double kEdgeTolerance = 2.0;
// A page far larger than any sheet is not cut into more tiles than this per direction.
constexpr int kMaxTilesPerDirection = 1000;

struct SheetMetrics {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
};

SheetMetrics Turned(const SheetMetrics& sheet)
{
    return {sheet.top, sheet.left, sheet.bottom, sheet.right, sheet.height, sheet.width};
}

// The printable strip of a sheet between its two margins; none when the margins cover it.
double PrintableLength(double sheet, double marginLow, double marginHigh)
{
    return sheet - marginLow - marginHigh;
}

long long SheetCount(double pageWidth, double pageHeight, const SheetMetrics& sheet)
{
    const long long across = CountPrintSheets(pageWidth, sheet.width, sheet.left, sheet.right);
    const long long down = CountPrintSheets(pageHeight, sheet.height, sheet.top, sheet.bottom);
    return across * down;
}

CDRect NormalizedBounds(CGroupFigure& root)
{
    CDRect bounds(root.GetBoundsMin().x, root.GetBoundsMin().y, root.GetBoundsMax().x,
                  root.GetBoundsMax().y);
    bounds.NormalizeRect();
    return bounds;
}

void Grow(CDRect& rect, double by)
{
    rect.left -= by;
    rect.top -= by;
    rect.right += by;
    rect.bottom += by;
}

} // namespace

int CountPrintSheets(double length, double sheet, double marginLow, double marginHigh)
{
    if (!(sheet > 0.0) || !std::isfinite(length))
        return 1;
    const double printable = PrintableLength(sheet, marginLow, marginHigh);
    // Without a printable strip the sheets cannot step along; each shows a whole sheet's length.
    const double step = printable > 0.0 ? printable : sheet;
    const double steps = std::ceil((length - sheet) / step);
    int count = TruncateToInt(std::clamp(steps, 0.0, double{kMaxTilesPerDirection - 1})) + 1;
    // The sheets before the last reach (count - 2) steps plus one sheet: when that leaves no
    // more than the tolerance of the page, the last sheet would print an empty sliver.
    if (count > 1 && length - ((count - 2) * step + sheet) <= kEdgeTolerance)
        --count;
    return count;
}

PrinterRecord& GetAppPrinterRecord()
{
    static PrinterRecord record; // all 0: no printer until the application finds one
    return record;
}

void CSchematDoc::UpdateAllFitScales()
{
    for (int i = 0; i < m_drawing.GetPageCount(); ++i)
        m_drawing.GetPage(i)->UpdatePageExtent(this);
}

void CSchematDoc::GetPrinterPageMetrics(RECT* margins, SIZE* sheet, POINT* offsets, int* overlap,
                                        BOOL apply, double zoom) const
{
    const PrinterRecord& printer = GetAppPrinterRecord();
    // A document scale of 0 or below would divide by zero; such a document prints at the
    // application's scale.
    const double factor = printer.printScale != 0 && m_pageSetup.nPrintScale > 0 &&
                                  printer.printScale != m_pageSetup.nPrintScale
                              ? static_cast<double>(printer.printScale) / m_pageSetup.nPrintScale
                              : 1.0;
    std::array<int, 8> values = {printer.marginLeft,   printer.marginTop,  printer.marginRight,
                                 printer.marginBottom, printer.sheetWidth, printer.sheetHeight,
                                 printer.offsetX,      printer.offsetY};
    if (apply && printer.orientation != m_pageSetup.nOrientation) {
        values = {printer.marginTop,   printer.marginLeft,  printer.marginBottom,
                  printer.marginRight, printer.sheetHeight, printer.sheetWidth,
                  printer.offsetY,     printer.offsetX};
    }
    int overlapValue = printer.overlap;
    const bool divide = apply && zoom != 1.0 && zoom > 0.0 && std::isfinite(zoom);
    auto scale = [&](int& value) {
        if (factor != 1.0)
            value = TruncateToInt(value * factor);
        if (divide)
            value = TruncateToInt(value / zoom);
    };
    for (int& value : values)
        scale(value);
    scale(overlapValue);

    if (margins)
        *margins = RECT{values[0], values[1], values[2], values[3]};
    if (sheet)
        *sheet = SIZE{values[4], values[5]};
    if (offsets)
        *offsets = POINT{values[6], values[7]};
    if (overlap)
        *overlap = overlapValue;
}

void CSchematDoc::GetPrintSheets(int& across, int& down) const
{
    const std::size_t index = m_drawing.GetPrintSheets();
    const int sheets = index < PrintSheetsTable.size() ? PrintSheetsTable[index] : 1;
    const bool portrait = m_pageSetup.nOrientation == 1;
    switch (sheets) {
    case 2:
        across = portrait ? 2 : 1;
        down = portrait ? 1 : 2;
        return;
    case 4: across = down = 2; return;
    case 8:
        across = portrait ? 4 : 2;
        down = portrait ? 2 : 4;
        return;
    case 16: across = down = 4; return;
    default: across = down = 1; return;
    }
}

int CSchematDoc::ChoosePrintOrientation() const
{
    if (m_drawing.GetPrintFitMode() == 1)
        return m_drawing.GetOrientation();
    RECT margins;
    SIZE sheet;
    GetPrinterPageMetrics(&margins, &sheet, nullptr, nullptr, FALSE, 1.0);
    if (sheet.cx == 0 || sheet.cy == 0)
        return 1;

    const SheetMetrics asIs{static_cast<double>(margins.left),  static_cast<double>(margins.top),
                            static_cast<double>(margins.right), static_cast<double>(margins.bottom),
                            static_cast<double>(sheet.cx),      static_cast<double>(sheet.cy)};
    const double pageWidth = m_drawing.GetPageWidth();
    const double pageHeight = m_drawing.GetPageHeight();
    const long long countAsIs = SheetCount(pageWidth, pageHeight, asIs);
    const long long countTurned = SheetCount(pageWidth, pageHeight, Turned(asIs));
    const int current = GetAppPrinterRecord().orientation;
    return countTurned < countAsIs ? 3 - current : current;
}

void CSchematDoc::LayoutPrintPages(int pageNumber, double zoom)
{
    CPage* page = m_drawing.GetPage(pageNumber - 1);
    if (!page || !page->GetRoot())
        return;
    RECT margins;
    SIZE sheet;
    int overlap = 0;
    GetPrinterPageMetrics(&margins, &sheet, nullptr, &overlap, FALSE, 1.0);
    // Without a printer, or at a zoom that shows nothing, there is no sheet to lay out.
    if (sheet.cx <= 0 || sheet.cy <= 0 || !(zoom > 0.0) || !std::isfinite(zoom))
        return;

    const double s = m_drawing.GetScaleFactor();
    bool fit = m_drawing.GetPrintFitMode() == 1;
    const double r = fit ? page->GetScale() : 1.0;
    CDRect bounds = NormalizedBounds(*page->GetRoot());
    if (fit) {
        if (bounds.right - bounds.left > 2 * s && bounds.bottom - bounds.top > 2 * s)
            Grow(bounds, 2 * s);
        else
            fit = false; // too small to fit: tiled as the page is, at the page's fit scale
    }
    Grow(bounds, s * overlap);

    const double tileWidth = sheet.cx * r / zoom;
    const double tileHeight = sheet.cy * r / zoom;
    const double stepBackX = margins.right * r / zoom + margins.left * r / zoom;
    const double stepBackY = margins.bottom * r / zoom + margins.top * r / zoom;
    CDRect area;
    int across = 1;
    int down = 1;
    if (fit) {
        area = CDRect(bounds.left / s, bounds.top / s, bounds.right / s, bounds.bottom / s);
        GetPrintSheets(across, down);
    } else {
        // Consecutive sheets step by the printable length, so the page needs as many as reach
        // its far edge that way; counting whole sheets would leave the page's end unprinted.
        area = CDRect(0, 0, m_drawing.GetPageWidth(), m_drawing.GetPageHeight());
        across = CountPrintSheets(area.right, tileWidth, margins.left * r / zoom,
                                  margins.right * r / zoom);
        down = CountPrintSheets(area.bottom, tileHeight, margins.top * r / zoom,
                                margins.bottom * r / zoom);
    }

    const int index = pageNumber - 1;
    if (across * down <= 1) {
        m_printTiles.push_back({CDRect(s * area.left, s * area.top, s * (area.left + tileWidth),
                                       s * (area.top + tileHeight)),
                                index});
        return;
    }

    // A sheet without a printable strip does not step back: each shows the next sheet length.
    const double backX = stepBackX < tileWidth ? stepBackX : 0.0;
    const double backY = stepBackY < tileHeight ? stepBackY : 0.0;
    const bool columnsFirst = m_pageSetup.nPrintOrder == 1;
    // A sheet that would start on the far edge of the area shows nothing of it.
    auto addTile = [&](int i, int j) {
        const double left = i * tileWidth + area.left - i * backX;
        const double top = j * tileHeight + area.top - j * backY;
        if (std::fabs(top - area.bottom) <= kEdgeTolerance ||
            std::fabs(left - area.right) <= kEdgeTolerance)
            return;
        m_printTiles.push_back(
            {CDRect(s * left, s * top, s * (left + tileWidth), s * (top + tileHeight)), index});
    };
    for (int outer = 0; outer < (columnsFirst ? across : down); ++outer) {
        for (int inner = 0; inner < (columnsFirst ? down : across); ++inner) {
            if (columnsFirst)
                addTile(outer, inner);
            else
                addTile(inner, outer);
        }
    }
}
