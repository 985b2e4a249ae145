/*
 * Runs the print dialog on a private copy of the shared printer setup. ShowPrintDialog loads that
 * copy into a QPrinter, lets the Qt dialog change it, and reads the result back into the flags and
 * page fields of m_pd, the output file and m_Setup. DoModal then stores m_Setup as the shared
 * setup, but only after IDOK, so a cancelled dialog changes nothing for later printing.
 */
#include "platform/dialogs/print_dlg.h"

#include "platform/framework/context_help.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSizeF>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool HasWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Clamps before narrowing to 16 bits: 70000 becomes 65535, where a plain cast would wrap to 4464,
// and -1 becomes 0.
WORD ToWord(int value)
{
    return static_cast<WORD>(std::clamp(value, 0, 0xFFFF));
}

} // namespace

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : CDialog(0, parent), m_Setup(GetPrinterSetup())
{
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0);
}

BOOL CPrintDialog::GetDefaults()
{
    // Takes a fresh copy of the shared setup without showing a window; changes made to this
    // dialog's own copy are lost.
    m_Setup = GetPrinterSetup();
    return m_Setup.HasPrinter() ? TRUE : FALSE;
}

INT_PTR CPrintDialog::DoModal()
{
    INT_PTR result = IDCANCEL;
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        result = *answer;
    else if (HasWidgetApplication())
        result = ShowPrintDialog();
    else
        std::fprintf(stderr, "dialog %s cancelled: no window system\n", GetRuntimeClassName());
    // This holds for an answer from the hook too: whatever it left in m_Setup becomes the shared
    // setup on IDOK.
    if (result == IDOK)
        GetPrinterSetup() = m_Setup;
    return result;
}

INT_PTR CPrintDialog::ShowPrintDialog()
{
    if (!m_Setup.HasPrinter())
        return IDCANCEL; // nothing to print on
    QPrinter printer(QPrinter::HighResolution);
    if (m_Setup.printsToFile) {
        // The toolkit's dialog shows its own "Print to File (PDF)" entry, with the file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(m_strProposedFile.c_str()));
    } else {
        printer.setPrinterName(QString::fromStdString(m_Setup.deviceName));
    }
    // The setup counts paper in tenths of a millimetre, so 2100 by 2970 is passed as 210 by 297
    // mm.
    printer.setPageSize(QPageSize(QSizeF(m_Setup.paperWidth / 10.0, m_Setup.paperHeight / 10.0),
                                  QPageSize::Millimeter));
    printer.setPageOrientation(m_Setup.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    // Zero at both ends means that no page range is set, so the dialog does not start with one.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer);
    dialog.setMinMax(m_pd.nMinPage, m_pd.nMaxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // The dialog has no topic of its own: F1 asks for help without one, which is the contents.
    SetToolkitDialogHelp(&dialog, [] { return DWORD{0}; });
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;

    // The dialog decides these three flags anew, so they are cleared first; otherwise a page range
    // from an earlier run would survive a later choice of all pages. The other flags are kept.
    m_pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE);
    if (printer.printRange() == QPrinter::PageRange) {
        m_pd.Flags |= PD_PAGENUMS;
        m_pd.nFromPage = ToWord(printer.fromPage());
        m_pd.nToPage = ToWord(printer.toPage());
    }
    m_strOutputFile.clear();
    const bool toFile =
        printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
    if (toFile) {
        m_pd.Flags |= PD_PRINTTOFILE;
        // encodeName is the counterpart of the decodeName used for the proposed file: it turns
        // Qt's text into the bytes the platform uses for file names.
        m_strOutputFile = QFile::encodeName(printer.outputFileName()).toStdString();
    }
    m_pd.nCopies = ToWord(printer.copyCount());
    // Printing to a file keeps the printer that was chosen (the PDF printer without one); the
    // file entry names no printer of its own.
    if (!printer.printerName().isEmpty() && !toFile) {
        m_Setup.deviceName = printer.printerName().toStdString();
        m_Setup.printsToFile = false;
    }
    m_Setup.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                              ? DMORIENT_LANDSCAPE
                              : DMORIENT_PORTRAIT;
    // The page size does not depend on the orientation, so choosing landscape does not swap width
    // and height; the orientation field alone records the turn.
    const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    // Rounding matters after the conversion: 215.9 mm times 10 can come out just below 2159, and
    // truncation would then store 2158.
    const int width = static_cast<int>(std::lround(paper.width() * 10.0));
    const int height = static_cast<int>(std::lround(paper.height() * 10.0));
    // An empty size keeps the former paper.
    if (width > 0 && height > 0) {
        m_Setup.paperWidth = width;
        m_Setup.paperHeight = height;
    }
    return IDOK;
}

// Owns a print dialog that is made but not shown, with the setup-only flag off. Its printer setup
// is the copy taken at this moment.
CPrintInfo::CPrintInfo()
    : m_pPD(std::make_unique<CPrintDialog>(FALSE, PD_ALLPAGES | PD_NOSELECTION))
{
}
