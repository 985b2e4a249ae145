// The drawing view's printing: the print loop with its status window, the printer sheets
// (tiles) of every page laid out before printing, and each sheet drawn through the view's
// context at the printer's resolution.

#include "view/schemat_view_print.h"

#include "app/schemat_app.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/print_dlg.h"
#include "platform/dialogs/print_status_dlg.h"
#include "platform/files/file_access.h"
#include "platform/framework/app.h"
#include "platform/framework/command_line.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/mdi.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/printer_dc.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

// A print started from the command line with "Print To" goes to the printer it names, in the
// settings the document asked for. FALSE when no printer has that name: nothing is printed
// then, and the printer settings stay as they were.
bool TakeCommandLinePrinter()
{
    // Without an application, a command line or a "Print To" command there is nothing to take
    // over, and that counts as success; just an unknown printer name returns false, which makes
    // RunPrintLoop stop.
    const CWinApp* app = AfxGetApp();
    const CCommandLineInfo* command = app ? app->m_pCmdInfo : nullptr;
    if (!command || command->m_nShellCommand != CCommandLineInfo::FilePrintTo)
        return true;
    CPrinterSetup& setup = GetPrinterSetup();
    if (command->m_strPrinterName.empty() || command->m_strPrinterName == setup.deviceName)
        return true;
    CPrinterSetup named = FindPrinterNamed(command->m_strPrinterName);
    if (!named.HasPrinter())
        return false;
    // The found record replaces the whole setup below, so the orientation, scale and resolution
    // already in force must be copied into it first or they would be lost.
    named.orientation = setup.orientation;
    named.scale = setup.scale;
    named.dotsPerInch = setup.dotsPerInch;
    setup = named;
    return true;
}

constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT AFX_IDP_FAILED_TO_START_PRINT = 61702;
// The limit counts bytes, not characters, so MakePrintJobName must take care not to split a UTF-8
// character.
constexpr std::size_t kMaxJobNameBytes = 31;
// An inch is 25.4 mm, or 254 tenths. Dividing a resolution by it gives pixels per 0.1 mm: 600 dpi
// gives about 2.36.
constexpr double kTenthsPerInch = 254.0;
constexpr double kEdgeTolerance = 2.0; // document units, as the tile layout counts them

/// The printer's measurements in 0.1 mm as printing uses them: the unprintable border, the
/// sheet, the printable size and the widest border.
struct SheetMetrics {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
    double printableWidth = 0;
    double printableHeight = 0;
    // The fit branch of OnPrint keeps this one width free on both sides, so that no edge gets less
    // than its own border needs.
    double widestBorder = 0;
};

// Reads the borders and the sheet size and derives the rest from them. A sheet 2100 wide with
// borders of 50 and 30 has a printable width of 2020.
SheetMetrics GetSheetMetrics(const CSchematDoc& document)
{
    RECT margins{};
    SIZE sheet{};
    // The printer's own orientation: the sheets come out of it as they are.
    document.GetPrinterPageMetrics(&margins, &sheet, nullptr, nullptr, FALSE, 1.0);
    SheetMetrics m;
    m.left = margins.left;
    m.top = margins.top;
    m.right = margins.right;
    m.bottom = margins.bottom;
    m.width = sheet.cx;
    m.height = sheet.cy;
    m.printableWidth = m.width - m.left - m.right;
    m.printableHeight = m.height - m.top - m.bottom;
    m.widestBorder = std::max({m.left, m.top, m.right, m.bottom});
    return m;
}

// The corners are put in order so that OnPrint can subtract left from right and top from bottom
// without minding the sign.
CDRect NormalizedBounds(CGroupFigure& root)
{
    CDRect bounds(root.GetBoundsMin().x, root.GetBoundsMin().y, root.GetBoundsMax().x,
                  root.GetBoundsMax().y);
    bounds.NormalizeRect();
    return bounds;
}

// OnPrint places a page on the physical sheet only if this count is exactly one; a page spread
// over several tiles is tiled or fitted instead.
int CountTilesOfPage(const std::vector<PrintTile>& tiles, int page)
{
    return static_cast<int>(std::count_if(tiles.begin(), tiles.end(),
                                          [page](const PrintTile& t) { return t.page == page; }));
}

std::string SheetText(UINT sheet)
{
    return "Page " + std::to_string(sheet);
}

std::string FileTitle(const std::string& path)
{
    // A path without a slash is returned whole, so a bare file name shows unchanged in the status
    // window.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Shift(CDRect& rect, double dx, double dy)
{
    rect = CDRect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

/// The PDF file a print into a file proposes: the document's file with the extension ".pdf",
/// or the title's in the current folder for a document without a file.
std::string ProposedPdfPath(const CSchematDoc& document)
{
    std::filesystem::path path(document.GetPathName());
    if (path.empty()) {
        const std::string title = document.GetTitle();
        path = std::filesystem::path(GetCurrentFolder()) / (title.empty() ? "Output" : title);
    }
    // This replaces an existing extension and adds one where there is none: "plan.dat" and "plan"
    // both give "plan.pdf".
    path.replace_extension(".pdf");
    return path.string();
}

/// Lays out the tiles of every page at the zoom.
void LayoutAllPages(CSchematDoc& document, double zoom)
{
    // The tiles of an earlier layout must go first, because sheet numbers are positions in this
    // list. Page numbers start at 1.
    document.GetPrintTiles().clear();
    const int pages = document.GetDrawing().GetPageCount();
    for (int number = 1; number <= pages; ++number)
        document.LayoutPrintPages(number, zoom);
}

} // namespace

// Shortens a name to at most 31 bytes without splitting a character. The byte tested is the first
// one to be dropped: if it continues a character, the cut moves back to that character's lead
// byte, which is dropped as well. With a two-byte character at indexes 30 and 31, the cut goes
// from 31 to 30 and the name keeps 30 bytes.
std::string MakePrintJobName(std::string_view name)
{
    if (name.size() <= kMaxJobNameBytes)
        return std::string(name);
    std::size_t cut = kMaxJobNameBytes;
    // A UTF-8 continuation byte (10xxxxxx) belongs to the character before it.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u)
        --cut;
    return std::string(name.substr(0, cut));
}

// Prints the active view without a dialog. No main frame, no active frame or an active view of
// another class gives FALSE, as does a print that fails.
BOOL PrintActiveViewDirect(CFrameWnd* mainFrame)
{
    CFrameWnd* frame = mainFrame ? mainFrame->GetActiveFrame() : nullptr;
    auto* view = dynamic_cast<CSchematView*>(frame ? frame->GetActiveView() : nullptr);
    if (!view)
        return FALSE;
    return view->RunPrintLoop(TRUE);
}

void CSchematView::AddPrintCommands()
{
    AddCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    AddCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

void CSchematView::OnFilePrint()
{
    RunPrintLoop(FALSE);
}

void CSchematView::OnFilePrintDirect()
{
    RunPrintLoop(TRUE);
}

BOOL CSchematView::DoPreparePrinting(CPrintInfo* info)
{
    // A preview or a direct print takes the printer's defaults and shows no dialog; otherwise
    // anything but OK in the dialog ends the preparation.
    if (info->m_bPreview || info->m_bDirect)
        return info->m_pPD->GetDefaults();
    return info->m_pPD->DoModal() == IDOK ? TRUE : FALSE;
}

// Lays out the sheets, lets the user choose, and leaves a checked range in the print info. The
// layout comes before the dialog because the dialog's page limits are the tile count. On FALSE the
// tile list is empty again, so the caller has nothing to undo; on TRUE the caller must run
// OnEndPrinting to clear it.
BOOL CSchematView::OnPreparePrinting(CPrintInfo* info)
{
    if (!info || !m_pDoc)
        return FALSE;
    CSchematDoc& document = *m_pDoc;
    const double zoom = document.GetDrawing().GetPrintFitMode() == 2 ? m_pContext->GetZoom() : 1.0;
    LayoutAllPages(document, zoom);
    const auto tileCount = static_cast<UINT>(document.GetPrintTiles().size());
    info->SetMinPage(1);
    // Without any tile the upper limit is still 1, which keeps the range valid for the dialog; the
    // empty layout is turned down further below.
    info->SetMaxPage(std::max(tileCount, 1u));

    // Taken as a copy, since it is compared with the record read after the dialog; a reference
    // could show the new values on both sides.
    const PrinterRecord before = GetAppPrinterRecord();
    if (!DoPreparePrinting(info)) {
        document.GetPrintTiles().clear();
        return FALSE;
    }
    // The dialog may have chosen another printer, paper or orientation.
    CSchematApp::UpdatePrinterMetrics(&document);
    const PrinterRecord& after = GetAppPrinterRecord();
    int first = -1;
    int last = -1;
    // With the same sheet size the layout still stands, and the chosen range refers to its sheets.
    // With another size the numbers would mean other sheets, so the range stays unset at -1 and
    // all are printed.
    if (before.sheetWidth == after.sheetWidth && before.sheetHeight == after.sheetHeight) {
        if (info->m_pPD->PrintRange()) {
            first = static_cast<int>(info->GetFromPage());
            last = static_cast<int>(info->GetToPage());
        }
    } else {
        LayoutAllPages(document, zoom); // a new layout prints whole
    }
    const auto count = static_cast<int>(document.GetPrintTiles().size());
    if (count == 0) {
        document.GetPrintTiles().clear();
        return FALSE; // no printer, or nothing to print
    }
    // The range keeps its direction: sheets 3 to 2 print 3, then 2.
    first = first < 1 ? 1 : std::min(first, count);
    // An unset end becomes the last sheet, as an unset start becomes the first. With 4 sheets, -1
    // and -1 give 1 to 4, and 3 to 9 gives 3 to 4.
    last = last < 1 ? count : std::min(last, count);
    info->m_pPD->m_pd.nFromPage = static_cast<WORD>(first);
    info->m_pPD->m_pd.nToPage = static_cast<WORD>(last);
    info->SetMinPage(1);
    info->SetMaxPage(static_cast<UINT>(count));

    // The preview opens at the first sheet of the page the view shows, or at sheet 1 if that page
    // has no tile. The added 1 turns the list position into a sheet number.
    if (info->m_bPreview) {
        const auto& tiles = document.GetPrintTiles();
        const auto shown = std::find_if(tiles.begin(), tiles.end(), [this](const PrintTile& t) {
            return t.page == m_nPageIndex;
        });
        info->m_nCurPage =
            shown == tiles.end() ? 1u : static_cast<UINT>(shown - tiles.begin()) + 1u;
    }
    return TRUE;
}

void CSchematView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    m_pContext->SaveViewState();
    // The preview draws its sheets at the printer's resolution too: with the same scale, what
    // it shows is what prints.
    if (!dc || !info)
        return;
    CClientDC screen(this);
    const int screenDpi = screen.HasDevice() ? screen.GetDeviceCaps(LOGPIXELSX) : 96;
    const int printerDpi = dc->GetDeviceCaps(LOGPIXELSX);
    // The ratio is rounded to the nearest whole number: 600 dpi against 96 gives 6.25 and so 6,
    // 1200 gives 12.5 and so 13. A device that reports no resolution leaves the print scale as it
    // is.
    if (screenDpi > 0 && printerDpi > 0)
        m_pContext->SetPrintScale(
            static_cast<int>(std::floor(static_cast<double>(printerDpi) / screenDpi + 0.5)));
}

void CSchematView::OnEndPrinting(CDC* /*dc*/, CPrintInfo* /*info*/)
{
    // RunPrintLoop also comes here when the file dialog is cancelled, before OnBeginPrinting has
    // run and without a device. Both steps must therefore work without either.
    if (m_pDoc)
        m_pDoc->GetPrintTiles().clear();
    m_pContext->SetPrintScale(1);
}

// Draws one sheet through the view's own context: the tile's page is bound to it, scale and offset
// are set for the printer, the figures are drawn, and the view's state is put back. It relies on
// the tiles from OnPreparePrinting and on m_nCurPage; an early return must stay above the binding,
// or the view would keep the printer's state.
void CSchematView::OnPrint(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info || !m_pDoc)
        return;
    const std::vector<PrintTile>& tiles = m_pDoc->GetPrintTiles();
    const UINT sheet = info->m_nCurPage;
    // Sheets count from 1 and tiles from 0. Zero must be refused here, because subtracting 1 from
    // it would wrap around.
    if (sheet == 0 || sheet > tiles.size())
        return;
    const PrintTile tile = tiles[sheet - 1];
    CDrawing& drawing = m_pDoc->GetDrawing();
    CPage* page = drawing.GetPage(tile.page);
    if (!page || !page->GetRoot())
        return;
    CGroupFigure& root = *page->GetRoot();
    CDrawContext& context = *m_pContext;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0)
        return;

    dc->SetStretchBltMode(COLORONCOLOR);
    // Page and change rectangle are remembered before the tile's page is bound, since both are set
    // again by hand after drawing.
    CPage* shownPage = context.GetPage();
    const CDRect shownChange = context.GetChangeRect();
    m_pDoc->BindPageToContext(*page, context);
    context.SaveViewState();
    context.GetOrigin() = CDPoint(0, 0);
    // Each axis has its own factor, so a printer with different horizontal and vertical
    // resolutions keeps the proportions.
    const double unitsX = dpiX / kTenthsPerInch; // printer pixels per 0.1 mm
    const double unitsY = dpiY / kTenthsPerInch;
    context.SetPixelsPerUnitX(unitsX);
    context.SetPixelsPerUnitY(unitsY);

    const double scale = context.GetDrawingScale();
    const BYTE fitMode = drawing.GetPrintFitMode();
    bool fit = fitMode == 1;
    CDRect figures = NormalizedBounds(root);
    // Figures no more than 2 units wide or high, counted in the drawing scale, are not fitted and
    // print at zoom 1. Others get a margin of 2 units on every side.
    if (figures.right - figures.left <= 2 * scale || figures.bottom - figures.top <= 2 * scale)
        fit = false;
    else
        figures = CDRect(figures.left - 2 * scale, figures.top - 2 * scale,
                         figures.right + 2 * scale, figures.bottom + 2 * scale);
    double zoom = fitMode == 2 ? context.GetZoom() : 1.0;
    // The zoom is the inverse of the page's scale: a scale of 2 prints at 0.5. A scale of zero or
    // less would give no usable zoom, so 1 is used.
    if (fit)
        zoom = page->GetScale() > 0.0 ? 1.0 / page->GetScale() : 1.0;
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // the zoom is a divisor below.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        zoom = 1.0;
    context.SetZoom(zoom);
    context.RecalcScale();
    // Measured only after the print zoom is in force, because the fit branch compares this size
    // with the paper in printer pixels.
    const RECT figuresOnDevice = context.DocToDeviceRect(figures);

    const SheetMetrics m = GetSheetMetrics(*m_pDoc);
    // kx and ky turn drawing coordinates, which contain the drawing scale, into printer pixels; sx
    // and sy do so for lengths in 0.1 mm of the page. With 2 pixels per unit, zoom 0.5 and scale
    // 10, kx is 0.1 and sx is 1.
    const double kx = unitsX * zoom / scale;
    const double ky = unitsY * zoom / scale;
    const double sx = unitsX * zoom;
    const double sy = unitsY * zoom;
    const double pageWidth = drawing.GetPageWidth();
    const double pageHeight = drawing.GetPageHeight();
    const double x1 = tile.rect.left;
    const double y1 = tile.rect.top;
    const BYTE placement = m_pDoc->GetPrintPlacement();
    CDRect change = tile.rect;
    // The grid's rectangle in 0.1 mm of paper, from the printable area's corner.
    CDRect grid(tile.rect.left / scale * zoom, tile.rect.top / scale * zoom,
                tile.rect.right / scale * zoom, tile.rect.bottom / scale * zoom);
    CDPoint offset;

    // True when the page has one tile, is not fitted, and the whole sheet at this zoom holds it
    // within the tolerance. At zoom 1 a sheet 2100 wide takes a page of 2102 but not of 2103; at
    // zoom 0.5 it takes up to 4204.
    const bool singleSheet = CountTilesOfPage(tiles, tile.page) == 1 && !fit &&
                             (m.width + kEdgeTolerance) / zoom >= pageWidth &&
                             (m.height + kEdgeTolerance) / zoom >= pageHeight;
    if (singleSheet) {
        // The page on the physical sheet (not on its printable area) by the placement.
        if (placement == 2) {
            // Centres the page on the sheet, measured from the printable corner. With borders of
            // 50 left and 30 right, a printable width of 2020 and a page of 2000 at zoom 1, the
            // result is 0: the page starts at the printable corner, 50 from the sheet's edge, and
            // 50 remain on the other side.
            offset.x = ((m.right + m.printableWidth - m.left) / zoom - pageWidth) / 2 * sx;
            offset.y = ((m.bottom + m.printableHeight - m.top) / zoom - pageHeight) / 2 * sy;
            // Half of the free paper is added on each side of the change rectangle, so figures
            // lying just outside the page are drawn there too.
            const double growX = scale * ((m.width / zoom - pageWidth) / 2);
            const double growY = scale * ((m.height / zoom - pageHeight) / 2);
            change = CDRect(change.left - growX, change.top - growY, change.right + growX,
                            change.bottom + growY);
            Shift(grid, std::trunc((m.right + m.printableWidth - m.left - pageWidth) / 2),
                  std::trunc((m.bottom + m.printableHeight - m.top - pageHeight) / 2));
        } else if (placement == 3) {
            // The page ends at the sheet's right and bottom edges. The printable size plus the far
            // border is the distance from the printable corner to that edge, and what the page
            // leaves of it is free at the left and top.
            const double dx = (m.printableWidth + m.right) / zoom - pageWidth;
            const double dy = (m.printableHeight + m.bottom) / zoom - pageHeight;
            offset = CDPoint(dx * sx, dy * sy);
            change.left -= scale * dx;
            change.top -= scale * dy;
            Shift(grid, m.printableWidth + m.right - pageWidth,
                  m.printableHeight + m.bottom - pageHeight);
        } else {
            // The page's corner goes to the sheet's corner, which lies outside the printable area
            // by the left and top borders; hence the negative offset. The free paper is then at
            // the right and bottom.
            offset = CDPoint(-m.left / zoom * sx, -m.top / zoom * sy);
            change.right += scale * ((m.left + m.printableWidth) / zoom - pageWidth);
            change.bottom += scale * ((m.top + m.printableHeight) / zoom - pageHeight);
            Shift(grid, -m.left, -m.top);
        }
    } else if (fit) {
        int across = 1;
        int down = 1;
        m_pDoc->GetPrintSheets(across, down);
        // Neighbouring sheets join at their printable areas, and the full size counts once: two
        // across with a printable width of 2000 and a sheet of 2100 make 4100.
        const double areaWidth = ((across - 1) * m.printableWidth + m.width) * unitsX;
        const double areaHeight = ((down - 1) * m.printableHeight + m.height) * unitsY;
        offset = CDPoint(-x1 * kx - m.widestBorder * sx, -y1 * ky - m.widestBorder * sy);
        // The room left beside the figures after the widest border on both sides. Placement 2
        // moves the picture by half of it, placement 3 by all of it, and any other value not at
        // all.
        const double spareX = areaWidth - (figuresOnDevice.right - figuresOnDevice.left) -
                              2 * m.widestBorder * unitsX;
        const double spareY = areaHeight - (figuresOnDevice.bottom - figuresOnDevice.top) -
                              2 * m.widestBorder * unitsY;
        double dx = 0;
        double dy = 0;
        if (placement == 2) {
            dx = std::trunc(spareX / 2);
            dy = std::trunc(spareY / 2);
        } else if (placement == 3) {
            dx = spareX;
            dy = spareY;
        }
        // The picture moves right and down by this distance, so the area to draw must reach back
        // by as much, converted from printer pixels to document units.
        change.left -= context.DeviceToDocX(dx);
        change.top -= context.DeviceToDocY(dy);
        offset = CDPoint(offset.x + dx, offset.y + dy);
    } else {
        // Tiling: the tile's top-left corner at the physical sheet's top-left corner.
        offset = CDPoint(-(x1 * kx + m.left / zoom * sx), -(y1 * ky + m.top / zoom * sy));
        // The grid covers this sheet, wherever the tile lies on the page.
        grid = CDRect(-m.left, -m.top, m.width - m.left, m.height - m.top);
    }
    context.GetScrollOffset() = offset;
    context.SetChangeRect(change);

    context.SetPixelsPerUnitX(unitsX);
    context.SetPixelsPerUnitY(unitsY);
    context.RecalcScale();
    // The lock is set before the context takes the printer's device and lifted only after the
    // view's own page is bound again.
    m_pDoc->SetDrawingLock(TRUE);
    context.SetDC(dc);
    CGdiSurface* surface = context.GetSurface();
    const SurfaceKind kind = surface->GetDeviceKind();
    // The surface belongs to the view's context, so its former kind is kept and restored after
    // drawing.
    surface->SetDeviceKind(SurfaceKind::Printer);
    // The grid prints only if the document shows it, the view is set to print it and the fit mode
    // is 0. It is drawn before the figures so that they lie over it.
    if (m_pDoc->IsGridShown() && m_bPrintGrid && fitMode == 0) {
        const RECT area{TruncateToInt(grid.left * dpiX / kTenthsPerInch),
                        TruncateToInt(grid.top * dpiY / kTenthsPerInch),
                        TruncateToInt(grid.right * dpiX / kTenthsPerInch),
                        TruncateToInt(grid.bottom * dpiY / kTenthsPerInch)};
        DrawGrid(surface, &area);
    }
    root.Draw();

    surface->SetDeviceKind(kind);
    // The printer's device is detached before the view's state returns. The scale is recalculated
    // after the swap, because it has to follow from the restored values.
    context.SetDC(nullptr);
    context.SwapViewState();
    context.RecalcScale();
    context.SetChangeRect(shownChange);
    // The view's own page is bound to its context again.
    if (shownPage && shownPage != page)
        m_pDoc->BindPageToContext(*shownPage, context);
    context.SetPage(shownPage);
    BindShownFigure();
    m_pDoc->SetDrawingLock(FALSE);
}

// Runs a print from preparation to the last sheet. FALSE stands for a cancelled dialog or print as
// well as for a failure. Once OnPreparePrinting has succeeded, each way out must call
// OnEndPrinting, and once the main window is disabled, each must enable it again.
BOOL CSchematView::RunPrintLoop(BOOL direct)
{
    if (!m_pDoc)
        return FALSE;
    CSchematDoc& document = *m_pDoc;
    // An interactive print first applies the document's own orientation and scale and may be
    // stopped by the check of the printable area. A direct print skips this and only looks for a
    // printer named on the command line.
    if (!direct) {
        if (IsEditingText())
            EndTextEdit(FALSE);
        CSchematApp::SetPrinterOrientationAndScale(document.GetOrientation(),
                                                   document.GetPrintScale(), &document);
        if (!CheckPrintableArea())
            return FALSE;
    } else if (!TakeCommandLinePrinter()) {
        return FALSE;
    }
    CPrintInfo info;
    info.m_bDirect = direct;
    const std::string proposed = ProposedPdfPath(document);
    info.m_pPD->m_strProposedFile = proposed;
    if (!OnPreparePrinting(&info))
        return FALSE;

    // The PDF printer prints into files only; a file the print dialog named is not asked for
    // again.
    std::string output = info.m_pPD->PrintToFile() ? info.m_pPD->m_strOutputFile : std::string();
    // A name is asked for when the user chose a file but gave no name, or when the printer can
    // write only files.
    if (output.empty() && (info.m_pPD->PrintToFile() || GetPrinterSetup().printsToFile)) {
        const std::filesystem::path proposedPath(proposed);
        CFileDialog dialog(FALSE, "pdf", proposedPath.filename().string(),
                           "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||");
        dialog.SetFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        dialog.SetInitialFolder(proposedPath.parent_path().string());
        if (dialog.DoModal() != IDOK) {
            // The tiles are already laid out at this point and must be cleared, although no
            // printer device exists yet.
            OnEndPrinting(nullptr, &info);
            return FALSE;
        }
        output = dialog.GetPathName();
    }
    std::string name = document.GetTitle();
    if (name.empty() && m_pParentFrame)
        name = m_pParentFrame->GetWindowText();
    const std::string jobName = MakePrintJobName(name);

    CPrinterDC dc(GetPrinterSetup());
    OnBeginPrinting(&dc, &info);
    CWnd* mainWindow = AfxGetMainWnd();
    // While the sheets print, the view's context serves the printer, so commands from the main
    // window are kept out.
    if (mainWindow)
        mainWindow->EnableWindow(FALSE);
    CPrintStatusDlg status;
    const CWinApp* app = AfxGetApp();
    status.Create(mainWindow, app && !app->m_pszAppName.empty() ? app->m_pszAppName
                                                                : std::string("Schemograph"));
    status.SetDlgItemText(AFX_IDC_PRINT_DOCNAME, jobName);
    status.SetDlgItemText(AFX_IDC_PRINT_PRINTERNAME, dc.GetSetup().deviceName);
    status.SetDlgItemText(AFX_IDC_PRINT_PORTNAME, output.empty() ? "on " + dc.GetSetup().portName
                                                                 : "to " + FileTitle(output));
    status.ShowWindow(SW_SHOW);
    status.UpdateWindow();

    // Nothing has been printed yet, so there is no job to abort; the window, the tiles and the
    // print scale are put back before the message appears.
    if (dc.StartDoc(DOCINFO{jobName, output}) == SP_ERROR) {
        if (mainWindow)
            mainWindow->EnableWindow(TRUE);
        OnEndPrinting(&dc, &info);
        status.DestroyWindow();
        AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
        return FALSE;
    }

    const UINT first = std::clamp(info.GetFromPage(), info.GetMinPage(), info.GetMaxPage());
    const UINT last = std::clamp(info.GetToPage(), info.GetMinPage(), info.GetMaxPage());
    const int step = first <= last ? 1 : -1;
    // One step beyond the last sheet in the direction of travel. For 3 to 2 the step is -1 and the
    // end 1, so 3 and 2 print; the loop compares with "!=" because it runs both ways.
    const UINT end = static_cast<UINT>(static_cast<int>(last) + step);
    bool failed = false;
    for (UINT sheet = first; sheet != end && !failed;
         sheet = static_cast<UINT>(static_cast<int>(sheet) + step)) {
        OnPrepareDC(&dc, &info);
        info.m_nCurPage = sheet;
        status.SetDlgItemText(AFX_IDC_PRINT_PAGENUM, SheetText(sheet));
        info.m_rectDraw = RECT{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        dc.DPtoLP(&info.m_rectDraw);
        // A page that did not start must not be ended, so the loop is left at once and the job
        // aborted below.
        if (dc.StartPage() < 0) {
            failed = true;
            break;
        }
        // Prepared a second time, so that OnPrint finds the device set up even if StartPage has
        // reset it.
        OnPrepareDC(&dc, &info);
        OnPrint(&dc, &info);
        // Cancelling is looked at after each sheet, so the current one is always completed first.
        // It counts as a failure and leads to AbortDoc instead of EndDoc.
        if (dc.EndPage() < 0 || !PrintAbortProc())
            failed = true;
    }
    if (failed)
        dc.AbortDoc();
    else if (dc.EndDoc() < 0)
        failed = true;

    if (mainWindow)
        mainWindow->EnableWindow(TRUE);
    OnEndPrinting(&dc, &info);
    status.DestroyWindow();
    Invalidate();
    UpdateWindow();
    return failed ? FALSE : TRUE;
}
