// The application's printer record: the printer settings measured through a printer's device
// context, in 0.1 mm, as every document lays out its print pages against them.

#include "app/schemat_app.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "platform/gdi/printer_dc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTenthsOfMillimetrePerInch = 254.0;

int ToTenths(int dots, int dotsPerInch)
{
    return static_cast<int>(std::lround(dots * kTenthsOfMillimetrePerInch / dotsPerInch));
}

PrinterRecord MeasureRecord(const CPrinterSetup& setup)
{
    const CPrinterDC printer(setup);
    const int dpiX = printer.GetDeviceCaps(LOGPIXELSX);
    const int dpiY = printer.GetDeviceCaps(LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0)
        return {}; // no printer: every value 0
    const int width = printer.GetDeviceCaps(PHYSICALWIDTH);
    const int height = printer.GetDeviceCaps(PHYSICALHEIGHT);
    const int offsetX = printer.GetDeviceCaps(PHYSICALOFFSETX);
    const int offsetY = printer.GetDeviceCaps(PHYSICALOFFSETY);
    PrinterRecord record;
    record.marginLeft = ToTenths(offsetX, dpiX);
    record.marginTop = ToTenths(offsetY, dpiY);
    record.marginRight = ToTenths(width - printer.GetDeviceCaps(HORZRES) - offsetX, dpiX);
    record.marginBottom = ToTenths(height - printer.GetDeviceCaps(VERTRES) - offsetY, dpiY);
    record.sheetWidth = ToTenths(width, dpiX);
    record.sheetHeight = ToTenths(height, dpiY);
    record.offsetX = record.marginLeft;
    record.offsetY = record.marginTop;
    // Tiled sheets overlap by the widest unprintable border.
    record.overlap =
        std::max({record.marginLeft, record.marginTop, record.marginRight, record.marginBottom});
    record.orientation = setup.orientation == DMORIENT_LANDSCAPE ? 2 : 1;
    record.printScale = setup.scale;
    return record;
}

} // namespace

void CSchematApp::UpdatePrinterMetrics(CSchematDoc* activeDocument)
{
    const PrinterRecord record = MeasureRecord(GetPrinterSetup());
    GetAppPrinterRecord() = record;
    if (!activeDocument || record.sheetWidth == 0)
        return;
    activeDocument->SetPrintOrientation(static_cast<BYTE>(record.orientation));
    activeDocument->SetPrintScale(static_cast<short>(record.printScale));
    activeDocument->UpdateAllFitScales();
}

void CSchematApp::SetPrinterOrientationAndScale(int orientation, int scale,
                                                CSchematDoc* activeDocument)
{
    CPrinterSetup& setup = GetPrinterSetup();
    const int wantedOrientation = orientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    const int wantedScale = scale > 0 ? scale : 100;
    if (setup.orientation != wantedOrientation)
        setup.orientation = wantedOrientation;
    if (setup.scale != wantedScale)
        setup.scale = wantedScale;
    UpdatePrinterMetrics(activeDocument);
}
