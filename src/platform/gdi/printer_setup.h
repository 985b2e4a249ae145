#pragma once

#include "platform/win_types.h"

#include <string>

inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

/// The printer a program prints on, as the framework keeps its device settings: the device and
/// port names, the paper of the portrait sheet and its unprintable border (both in 0.1 mm), the
/// orientation, the print scale and the resolution the pages are drawn at. A setup without a
/// device name or paper stands for "no printer": every metric of such a printer is 0.
///
/// The PDF printer (`printsToFile`) stands in when the system has no printer: it has paper and
/// no unprintable border, and every job it prints goes into a PDF file the user names.
struct CPrinterSetup {
    std::string deviceName;
    std::string portName;
    bool printsToFile = false;
    int paperWidth = 0;  // 0.1 mm, portrait
    int paperHeight = 0; // 0.1 mm, portrait
    RECT margins{};      // the unprintable border of the portrait sheet, 0.1 mm
    int orientation = DMORIENT_PORTRAIT;
    int scale = 100;       // percent
    int dotsPerInch = 300; // the resolution pages are drawn at

    bool HasPrinter() const { return !deviceName.empty() && paperWidth > 0 && paperHeight > 0; }

    friend bool operator==(const CPrinterSetup&, const CPrinterSetup&) = default;
};

/// The name the PDF printer goes by.
inline constexpr const char* kPdfPrinterName = "Print to File (PDF)";

/// The PDF printer: the paper of the user's locale (A4 or Letter), no unprintable border.
[[nodiscard]] CPrinterSetup MakePdfPrinter();

/// The system's default printer (else its first printer) with its default paper and the
/// smallest margins it prints with; the PDF printer when the toolkit finds none.
[[nodiscard]] CPrinterSetup FindDefaultPrinter();

/// The printer of that name with its default paper and smallest margins; a setup without a
/// printer when the toolkit knows none of that name.
[[nodiscard]] CPrinterSetup FindPrinterNamed(const std::string& name);

/// The application's printer settings: the default printer, looked up on first use, until the
/// program changes them (a print dialog, the page setup, a test's own printer).
CPrinterSetup& GetPrinterSetup();
