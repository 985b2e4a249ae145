#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/printer_setup.h"

#include <memory>
#include <string>

class CDCBackend;

/// The resolution of the printer-like raster device.
inline constexpr int kPrinterDotsPerInch = 600;

/// A raster device that describes itself as a printer: LOGPIXELSX and LOGPIXELSY 600,
/// TECHNOLOGY DT_RASPRINTER, the page (HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALHEIGHT) the
/// size of the bitmap drawn into and no unprintable margin. It draws into the bitmap selected
/// into its device context with the same pixel rules as any raster device.
[[nodiscard]] std::unique_ptr<CDCBackend> MakePrinterBackend();

/// A print job's description: the name the job goes by and the file it is printed into (a PDF
/// file, whatever the printer), or none for the printer itself.
struct DOCINFO {
    std::string lpszDocName;
    std::string lpszOutput;
};

/// The failure value of the print-job calls.
inline constexpr int SP_ERROR = -1;

/// A printer's measurements in its dots: the whole sheet, the printable area and where that
/// area starts on the sheet, for the setup's paper turned to its orientation. A print scale
/// other than 100 % makes the sheet as many dots larger (or smaller) as the printer shrinks (or
/// enlarges) what is drawn; `paperWidth` and `paperHeight` keep the real sheet's dots. All 0
/// without a printer.
struct CPrinterMetrics {
    int dotsPerInch = 0;
    int paperWidth = 0;
    int paperHeight = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int printableWidth = 0;
    int printableHeight = 0;
};

[[nodiscard]] CPrinterMetrics MeasurePrinter(const CPrinterSetup& setup);

/// A printer's device context.
///
/// Made without a setup, it is a page drawn as pixels at 600 dots per inch into the bitmap
/// selected into it, which holds the page or a band of it.
///
/// Made for a printer setup, it prints: StartDoc opens the job (on the printer, or into a PDF
/// file when DOCINFO names an output), StartPage gives a white page of the printable area to
/// draw on, in the printer's dots with (0, 0) at the printable area's top-left corner, and
/// EndPage puts the page on the sheet where the printer's offsets place it. A file is written
/// beside its target and renamed at EndDoc, so AbortDoc (or a failure) leaves any older file of
/// that name as it was. Without a printer every capability is 0 and StartDoc fails; the PDF
/// printer's StartDoc fails without a file.
///
/// A printer mixes only by copying: lines and fills in the XOR modes (R2_XORPEN, R2_NOTXORPEN,
/// R2_NOT) are drawn as R2_COPYPEN, and blits that invert (SRCINVERT, PATINVERT, DSTINVERT)
/// are refused.
class CPrinterDC : public CDC {
public:
    CPrinterDC();
    explicit CPrinterDC(const CPrinterSetup& setup);
    ~CPrinterDC() override;

    const CPrinterSetup& GetSetup() const { return m_Setup; }
    const CPrinterMetrics& GetMetrics() const { return m_Metrics; }

    /// A positive job number, or SP_ERROR (no printer, a file that cannot be made, a job
    /// already open).
    int StartDoc(const DOCINFO& info);
    /// A new white page; without an open job the page is drawn for looking at only (preview).
    int StartPage();
    /// Prints the page drawn since StartPage; it stays readable (GetSheet) until the next one.
    int EndPage();
    /// Ends the job: the printer gets it, a file is put in place.
    int EndDoc();
    /// Drops the job: nothing reaches the printer and no file is left.
    int AbortDoc();
    /// The pages EndPage printed in the open (or last) job.
    int GetPrintedPageCount() const { return m_nPrintedPages; }
    /// The last page drawn, as it comes out: the whole sheet at the printer's resolution,
    /// white around the printable area. FALSE when no page was drawn.
    BOOL GetSheet(CBitmap& sheet) const;

private:
    struct CJob;

    CPrinterSetup m_Setup;
    CPrinterMetrics m_Metrics;
    std::unique_ptr<CJob> m_pJob;
    CBitmap m_Page;
    CBitmap* m_pOldBitmap = nullptr;
    bool m_bPageOpen = false;
    bool m_bHasPage = false;
    int m_nPrintedPages = 0;
};
