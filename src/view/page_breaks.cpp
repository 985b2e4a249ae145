// The page-break display: where the printer sheets fall on the shown page, drawn over the
// figures as a wide light-grey frame about the printed area and thin lines between the sheets.
// Both are drawn in R2_NOTXORPEN, so they show light grey on the white page and a second
// drawing takes them away again.

#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kBreakColor = RGB(235, 235, 235);
/// The break lines' width in pixels at zoom 1 and fit scale 1.
constexpr double kBreakWidth = 4.0;

void CreateBreakPen(CPen& pen, int width)
{
    LOGBRUSH brush;
    brush.lbStyle = BS_SOLID;
    brush.lbColor = kBreakColor;
    pen.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, std::max(width, 1),
                  &brush);
}

// Sheets along one direction of the page without fitting, counted as the print layout counts
// them, so that the breaks shown are the sheets printed.
int SheetsAlong(double page, double sheet, double printable)
{
    return CountPrintSheets(page, sheet, 0.0, sheet - printable);
}

int Trunc(double value)
{
    return TruncateToInt(value);
}

} // namespace

void CSchematView::DrawPageBreaks(CGdiSurface* surface)
{
    if (!surface || !surface->GetDC() || !m_pDoc || !m_pShownFigure)
        return;
    // Not in a group window, and never on paper.
    if (m_pShownFigure->GetId() != 0 || surface->IsPrinting())
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    CDrawContext& context = *m_pContext;
    const BYTE fitMode = drawing.GetPrintFitMode();
    bool fit = fitMode == 1;
    const double zoom = context.GetZoom();
    RECT margins{};
    SIZE sheet{};
    int overlap = 0;
    m_pDoc->GetPrinterPageMetrics(&margins, &sheet, nullptr, &overlap, TRUE,
                                  fitMode == 2 ? zoom : 1.0);
    if (sheet.cx == 0 || sheet.cy == 0)
        return; // no printer

    const CPage* page = context.GetPage() ? context.GetPage() : drawing.GetPage(m_nPageIndex);
    double k = page && page->GetScale() > 0.0 ? page->GetScale() : 1.0;
    const double scale = context.GetDrawingScale();
    CDRect bounds(m_pShownFigure->GetBoundsMin().x, m_pShownFigure->GetBoundsMin().y,
                  m_pShownFigure->GetBoundsMax().x, m_pShownFigure->GetBoundsMax().y);
    bounds.NormalizeRect();
    double grow = overlap * k * scale;
    if (bounds.right - bounds.left <= 2 * scale || bounds.bottom - bounds.top <= 2 * scale)
        fit = false;
    else
        grow += 2 * scale;
    bounds =
        CDRect(bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow);
    const RECT figures = context.DocToDeviceRect(bounds);

    const double width = sheet.cx;
    const double height = sheet.cy;
    const double printableWidth = width - margins.left - margins.right;
    const double printableHeight = height - margins.top - margins.bottom;
    const double pageWidth = context.GetPageWidth();
    const double pageHeight = context.GetPageHeight();
    int across = 1;
    int down = 1;
    if (fit) {
        m_pDoc->GetPrintSheets(across, down);
    } else {
        k = 1.0;
        across = SheetsAlong(pageWidth, width, printableWidth);
        down = SheetsAlong(pageHeight, height, printableHeight);
    }

    const double unitsX = context.GetPixelsPerUnitX();
    const double unitsY = context.GetPixelsPerUnitY();
    const int breakWidth = Trunc(zoom * k * kBreakWidth);
    const int frameWidth = Trunc(unitsX * overlap * zoom * k);
    const double v = overlap;
    const double spanX = (across - 1) * printableWidth + width;
    const double spanY = (down - 1) * printableHeight + height;
    RECT frame{Trunc(zoom * unitsX * v / 2 * k), Trunc(zoom * unitsY * v / 2 * k),
               Trunc(zoom * unitsX * (spanX - v / 2) * k),
               Trunc(zoom * unitsY * (spanY - v / 2) * k)};
    const int frameW = frame.right - frame.left;
    const int frameH = frame.bottom - frame.top;

    // Where the frame's corner lands. With fit the frame sits in the figures' box by the
    // placement; without, at the page's corner, or for a page on one sheet where that sheet
    // falls by the placement.
    const BYTE placement = m_pDoc->GetPrintPlacement();
    const CDPoint& offset = context.GetScrollOffset();
    const CDPoint& origin = context.GetOrigin();
    const double cornerX = offset.x + origin.x;
    const double cornerY = offset.y + origin.y;
    int shiftX = 0; // with fit: the placement's share of the frame's move
    int shiftY = 0;
    int dx = 0;
    int dy = 0;
    if (fit) {
        const int spareX = figures.right - figures.left - frameWidth - frameW;
        const int spareY = figures.bottom - figures.top - frameWidth - frameH;
        shiftX = placement == 2 ? spareX / 2 : placement == 3 ? spareX : 0;
        shiftY = placement == 2 ? spareY / 2 : placement == 3 ? spareY : 0;
        dx = figures.left + shiftX;
        dy = figures.top + shiftY;
    } else {
        dx = Trunc(cornerX);
        dy = Trunc(cornerY);
        if (across == 1 && down == 1 && (placement == 2 || placement == 3)) {
            const double part = placement == 2 ? 0.5 : 1.0;
            dx += Trunc(zoom * unitsX * (pageWidth - width) * part);
            dy += Trunc(zoom * unitsY * (pageHeight - height) * part);
        }
    }
    frame = RECT{frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
    // A length along the frame's side, placed as the frame is.
    auto placeX = [&](double value) {
        return fit ? figures.left + shiftX + Trunc(value) : Trunc(cornerX + value);
    };
    auto placeY = [&](double value) {
        return fit ? figures.top + shiftY + Trunc(value) : Trunc(cornerY + value);
    };

    CPen framePen;
    CreateBreakPen(framePen, frameWidth);
    CPen breakPen;
    CreateBreakPen(breakPen, breakWidth);
    CPen* previousPen = surface->SelectPen(&framePen);
    CBrush* previousBrush =
        surface->SelectBrush(CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))));
    const int previousMode = surface->SetROP2(R2_NOTXORPEN);

    surface->BeginPath();
    surface->MoveTo(frame.right, frame.top);
    surface->LineTo(frame.right, frame.bottom);
    surface->LineTo(frame.left, frame.bottom);
    surface->LineTo(frame.left, frame.top);
    surface->LineTo(frame.right, frame.top);
    surface->EndPath();
    surface->StrokePath();

    // The break lines split the frame into equal parts; they stop short of the frame's band.
    surface->SelectPen(&breakPen);
    const int half = breakWidth / 2;
    const int top = placeY(zoom * unitsY * v * k + half);
    const int bottom = placeY(zoom * unitsY * (spanY - v) * k - half);
    const int left = placeX(zoom * unitsX * v * k + half);
    const int right = placeX(zoom * unitsX * (spanX - v) * k - half);
    surface->BeginPath();
    for (int i = 1; i < across; ++i) {
        const int x = frameW / across * i + frame.left;
        surface->MoveTo(x, top);
        surface->LineTo(x, bottom);
    }
    for (int j = 1; j < down; ++j) {
        const int y = frameH / down * j + frame.top;
        surface->MoveTo(left, y);
        surface->LineTo(right, y);
    }
    surface->EndPath();
    surface->StrokePath();

    surface->SetROP2(previousMode);
    surface->SelectBrush(previousBrush);
    surface->SelectPen(previousPen);
}

void CSchematView::RecomputePageBreaks()
{
    m_bFullRepaint = TRUE;
}
