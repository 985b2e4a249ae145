// The question before printing: figures that reach beyond what the printer can print would
// be cut off, and the user decides whether to print all the same.

#include "document/drawing.h"
#include "document/page.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/message_box.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

namespace {

constexpr UINT IDS_NON_PRINTABLE_AREA = 33268;

} // namespace

BOOL CSchematView::GetPrintableArea(CDRect& area)
{
    if (!m_pDoc)
        return FALSE;
    const CDrawing& drawing = m_pDoc->GetDrawing();
    if (drawing.GetPrintFitMode() != 0)
        return FALSE; // fitted onto sheets: nothing lies beyond them
    RECT margins{};
    SIZE sheet{};
    // The sheets as the printer gives them, as the print loop lays out its tiles.
    m_pDoc->GetPrinterPageMetrics(&margins, &sheet, nullptr, nullptr, FALSE, 1.0);
    if (sheet.cx <= 0 || sheet.cy <= 0)
        return FALSE; // no printer
    const double left = margins.left;
    const double top = margins.top;
    const double right = margins.right;
    const double bottom = margins.bottom;
    const double w = sheet.cx - left - right; // the printable size
    const double h = sheet.cy - top - bottom;
    if (!(w > 0.0) || !(h > 0.0))
        return FALSE; // margins that leave nothing printable: nothing to measure against

    const int across = CountPrintSheets(drawing.GetPageWidth(), sheet.cx, left, right);
    const int down = CountPrintSheets(drawing.GetPageHeight(), sheet.cy, top, bottom);
    const double s = m_pContext->GetDrawingScale();
    if (across == 1 && down == 1) {
        const double pageWidth = m_pContext->GetPageWidth();
        const double pageHeight = m_pContext->GetPageHeight();
        switch (m_pDoc->GetPrintPlacement()) {
        case 2: // centred
            area = CDRect(
                s * (pageWidth + left - right - w) / 2, s * (pageHeight + top - bottom - h) / 2,
                s * (pageWidth + left - right + w) / 2, s * (pageHeight + top - bottom + h) / 2);
            return TRUE;
        case 3: // bottom right
            area = CDRect(s * (pageWidth - right - w), s * (pageHeight - bottom - h),
                          s * (pageWidth - right), s * (pageHeight - bottom));
            return TRUE;
        default: // top left
            area = CDRect(s * left, s * top, s * (sheet.cx - right), s * (sheet.cy - bottom));
            return TRUE;
        }
    }
    area = CDRect(s * left, s * top, s * ((across - 1) * w + sheet.cx - right),
                  s * ((down - 1) * h + sheet.cy - bottom));
    return TRUE;
}

BOOL CSchematView::CheckPrintableArea()
{
    CDRect area;
    if (!GetPrintableArea(area))
        return TRUE;
    CDrawing& drawing = m_pDoc->GetDrawing();
    bool beyond = false;
    for (int i = 0; i < drawing.GetPageCount() && !beyond; ++i) {
        CPage* page = drawing.GetPage(i);
        if (!page || !page->GetRoot())
            continue;
        // A page no window has shown yet is laid out first; a laid-out page keeps the context
        // of the window that shows it.
        if (!page->IsLaidOut())
            m_pDoc->BindPageToContext(*page, *m_pContext);
        for (const auto& child : page->GetRoot()->GetChildren()) {
            if (child->GetType() == FigureType::Guide)
                continue;
            if (child->LiesOutsideRect(area)) {
                beyond = true;
                break;
            }
        }
    }
    if (!beyond)
        return TRUE;
    return AfxMessageBox(IDS_NON_PRINTABLE_AREA, MB_YESNO) == IDNO ? FALSE : TRUE;
}
