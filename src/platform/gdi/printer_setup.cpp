/*
 * Describes printers as CPrinterSetup values by asking Qt for their paper and margins, and keeps
 * the one setup the application uses. SetupOf does the measuring for both lookups; a printer
 * without a usable paper size becomes an empty setup, which FindDefaultPrinter replaces with the
 * PDF printer and FindPrinterNamed returns as it is.
 */
#include "platform/gdi/printer_setup.h"

#include <QtCore/QLocale>
#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <cmath>
#include <optional>

namespace {

// Millimetres as whole 0.1 mm.
int ToTenths(double millimetres)
{
    // The isfinite test catches NaN, which both comparisons would let through. A result of 0 as
    // paper size makes HasPrinter false; as a margin it means no border.
    if (!std::isfinite(millimetres) || millimetres <= 0.0 || millimetres > 100000.0)
        return 0;
    return static_cast<int>(std::lround(millimetres * 10.0));
}

// The printer's setup with its default paper and the smallest margins it prints with.
CPrinterSetup SetupOf(const QPrinterInfo& info)
{
    QPrinter printer(info, QPrinter::HighResolution);
    const QPageLayout layout = printer.pageLayout();
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF border = layout.minimumMargins(); // in the layout's units
    // A point is 1/72 inch: a border of 36 points becomes 12.7 mm, stored as 127.
    const double toMillimetres =
        layout.units() == QPageLayout::Millimeter ? 1.0 : 25.4 / 72.0; // points otherwise
    CPrinterSetup setup;
    setup.deviceName = info.printerName().toStdString();
    setup.portName = info.location().toStdString();
    setup.paperWidth = ToTenths(paper.width());
    setup.paperHeight = ToTenths(paper.height());
    setup.margins =
        RECT{ToTenths(border.left() * toMillimetres), ToTenths(border.top() * toMillimetres),
             ToTenths(border.right() * toMillimetres), ToTenths(border.bottom() * toMillimetres)};
    if (!setup.HasPrinter())
        return {};
    return setup;
}

} // namespace

CPrinterSetup MakePdfPrinter()
{
    // The locale's paper, as the toolkit's own PDF printer takes it.
    const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    const QSizeF paper =
        QPageSize(letter ? QPageSize::Letter : QPageSize::A4).size(QPageSize::Millimeter);
    // The margins are left at zero; A4 comes out as 2100 by 2970 and Letter as 2159 by 2794.
    CPrinterSetup setup;
    setup.deviceName = kPdfPrinterName;
    setup.portName = "FILE:";
    setup.printsToFile = true;
    setup.paperWidth = ToTenths(paper.width());
    setup.paperHeight = ToTenths(paper.height());
    return setup;
}

CPrinterSetup FindDefaultPrinter()
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty())
            return MakePdfPrinter();
        info = printers.front();
    }
    const CPrinterSetup setup = SetupOf(info);
    // A second fallback: the system may name a printer that yields no usable paper size.
    return setup.HasPrinter() ? setup : MakePdfPrinter();
}

CPrinterSetup FindPrinterNamed(const std::string& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull() || name.empty())
        return {};
    return SetupOf(info);
}

CPrinterSetup& GetPrinterSetup()
{
    // Filled on the first call and returned by reference, so a change made through it is seen by
    // every later caller.
    static std::optional<CPrinterSetup> setup;
    if (!setup)
        setup = FindDefaultPrinter();
    return *setup;
}
