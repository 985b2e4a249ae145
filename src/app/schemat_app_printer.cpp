// The application's printer record: the printer settings measured through a printer's device
// context, in 0.1 mm, as every document lays out its print pages against them.

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "document/open_documents.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/font_combo.h"
#include "platform/dialogs/print_dlg.h"
#include "platform/gdi/printer_dc.h"

#include <algorithm>

namespace {

constexpr double kTenthsOfMillimetrePerInch = 254.0;

// Multiplying by the double constant first keeps the division from being an integer one, so
// fractions survive until the caller truncates. 100 dots at 600 dots per inch give 100 * 254 / 600
// = 42.33 tenths. The resolution must not be 0; MeasurePrinterRecord checks that before it calls.
double ExactTenths(int dots, int dotsPerInch)
{
    return dots * kTenthsOfMillimetrePerInch / dotsPerInch;
}

int Truncated(double tenths)
{
    return static_cast<int>(tenths); // toward zero
}

// The device context is opened for this one reading and closed on return. The values stay in
// device dots here; MeasurePrinterRecord turns them into lengths.
CSchematApp::PrinterCaps ReadCaps(const CPrinterSetup& setup)
{
    const CPrinterDC printer(setup);
    CSchematApp::PrinterCaps caps;
    caps.dpiX = printer.GetDeviceCaps(LOGPIXELSX);
    caps.dpiY = printer.GetDeviceCaps(LOGPIXELSY);
    caps.physicalWidth = printer.GetDeviceCaps(PHYSICALWIDTH);
    caps.physicalHeight = printer.GetDeviceCaps(PHYSICALHEIGHT);
    caps.offsetX = printer.GetDeviceCaps(PHYSICALOFFSETX);
    caps.offsetY = printer.GetDeviceCaps(PHYSICALOFFSETY);
    caps.horzRes = printer.GetDeviceCaps(HORZRES);
    caps.vertRes = printer.GetDeviceCaps(VERTRES);
    return caps;
}

} // namespace

PrinterRecord CSchematApp::MeasurePrinterRecord(const PrinterCaps& caps)
{
    if (caps.dpiX <= 0 || caps.dpiY <= 0)
        return {}; // no printer: every value 0
    // The right border is not reported by the device; it is what the sheet has left after the left
    // offset and the printable dots.
    const double right =
        ExactTenths(caps.physicalWidth - caps.horzRes - caps.offsetX, caps.dpiX);
    const double bottom =
        ExactTenths(caps.physicalHeight - caps.vertRes - caps.offsetY, caps.dpiY);
    PrinterRecord record;
    record.marginLeft = Truncated(ExactTenths(caps.offsetX, caps.dpiX));
    record.marginTop = Truncated(ExactTenths(caps.offsetY, caps.dpiY));
    record.marginRight = Truncated(right);
    record.marginBottom = Truncated(bottom);
    // The margin is taken off before truncating, so the two roundings do not add up.
    record.printableWidth =
        Truncated(ExactTenths(caps.physicalWidth - caps.offsetX, caps.dpiX) - right);
    record.printableHeight =
        Truncated(ExactTenths(caps.physicalHeight - caps.offsetY, caps.dpiY) - bottom);
    record.sheetWidth = Truncated(ExactTenths(caps.physicalWidth, caps.dpiX));
    record.sheetHeight = Truncated(ExactTenths(caps.physicalHeight, caps.dpiY));
    record.offsetX = record.marginLeft;
    record.offsetY = record.marginTop;
    // Tiled sheets overlap by the widest unprintable border.
    record.overlap =
        std::max({record.marginLeft, record.marginTop, record.marginRight, record.marginBottom});
    return record;
}

void CSchematApp::UpdatePrinterMetrics(CSchematDoc* activeDocument, BOOL reread)
{
    // Both this and the record below are references to the application's own objects, so assigning
    // to them changes what all later callers read.
    CPrinterSetup& setup = GetPrinterSetup();
    if (reread)
        setup = FindDefaultPrinter();
    PrinterRecord& current = GetAppPrinterRecord();
    PrinterRecord record = MeasurePrinterRecord(ReadCaps(setup));
    // MeasurePrinterRecord gives an all-zero record when there is no resolution, so a zero width
    // stands for "no printer". The active document is not touched in that case.
    if (record.sheetWidth == 0) {
        // Without a printer the orientation and the scale stay what they were.
        record.orientation = current.orientation;
        record.printScale = current.printScale;
        current = record;
        return;
    }
    // The record holds 2 for landscape and 1 for portrait; SetPrinterOrientationAndScale turns the
    // same codes back into the DMORIENT values.
    record.orientation = setup.orientation == DMORIENT_LANDSCAPE ? 2 : 1;
    record.printScale = setup.scale;
    current = record;
    if (!activeDocument)
        return;
    // The document takes over both values before UpdateAllFitScales runs.
    activeDocument->SetPrintOrientation(static_cast<BYTE>(record.orientation));
    activeDocument->SetPrintScale(static_cast<short>(record.printScale));
    activeDocument->UpdateAllFitScales();
}

void CSchematApp::SetPrinterOrientationAndScale(int orientation, int scale,
                                                CSchematDoc* activeDocument)
{
    const PrinterRecord& current = GetAppPrinterRecord();
    // Compared with the measured record, not with the setup. Unchanged values end here, without
    // opening a device context or repainting.
    if (orientation == current.orientation && scale == current.printScale)
        return;
    CPrinterSetup& setup = GetPrinterSetup();
    if (!setup.HasPrinter())
        return;
    // Any code other than 2 means portrait. A requested scale of 0 or less becomes 100, so a setup
    // at 80 that is asked for 0 ends at 100.
    setup.orientation = orientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // A printer that does not scale (scale 0) is never given one.
    if (setup.scale != 0)
        setup.scale = scale > 0 ? scale : 100;
    // The setup must be written first, because the record's orientation, scale and sizes are all
    // taken from it.
    UpdatePrinterMetrics(activeDocument);
    RepaintMainWindow();
}

// The window is only invalidated, frame included; without RDW_UPDATENOW the painting waits for the
// next paint message. Before the main window exists nothing happens.
void CSchematApp::RepaintMainWindow()
{
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    if (main && main->IsWindow())
        main->RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CSchematApp::OnFilePageSetup()
{
    CPrintDialog dialog(TRUE, PD_PRINTSETUP, m_pMainWnd);
    // The dialog's result is not looked at, so the record is measured and the window repainted
    // after Cancel as well.
    dialog.DoModal();
    // Each step yields null when there is no frame or the active document is of another type;
    // UpdatePrinterMetrics then updates the record alone.
    auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    CFrameWnd* active = main ? main->GetActiveFrame() : nullptr;
    auto* document = active ? dynamic_cast<CSchematDoc*>(active->GetActiveDocument()) : nullptr;
    UpdatePrinterMetrics(document);
    RepaintMainWindow();
}

// The combo is filled before the open documents refresh their lists. Without a combo neither
// happens.
void CSchematApp::OnWinIniChange()
{
    CFontCombo* fonts = GetFontNameCombo();
    if (!fonts)
        return;
    // The printer's font families (the installed ones), every character set.
    fonts->EnumFontFamiliesExA(nullptr, 1);
    for (CSchematDoc* document : GetOpenDocuments().GetDocuments())
        document->RefreshFontList();
}
