#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <array>

/// The printer's measurements as the application keeps them, in document units (0.1 mm): the
/// non-printable margins, the physical sheet, the printing offsets and the overlap of tiled
/// sheets, with the printer's orientation and the application's print scale. Every value is 0
/// while there is no printer.
struct PrinterRecord {
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int sheetWidth = 0;
    int sheetHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int overlap = 0;
    int orientation = 0; // 1 portrait, 2 landscape
    int printScale = 0;  // percent
    // The printable area's size.
    int printableWidth = 0;
    int printableHeight = 0;

    friend bool operator==(const PrinterRecord&, const PrinterRecord&) = default;
};

/// The application's one printer record, which every document measures its print pages
/// against. The application refreshes it when the printer changes.
PrinterRecord& GetAppPrinterRecord();

/// The printer sheets needed along one direction of a page `length` long: the first sheet, then
/// one more per printable length (the sheet less its two margins), since tiled sheets overlap
/// by the margins. A last sheet that would add no more than 2 units of the page is left out.
/// At least 1; a sheet without a printable strip counts whole sheets.
int CountPrintSheets(double length, double sheet, double marginLow, double marginHigh);

/// A document's print page setup.
struct PageSetup {
    BYTE nPrintOrder = 1;     // 1: the sheets of a page column by column, else row by row
    BYTE nPrintPlacement = 2; // a page smaller than the sheet: 2 centred, 3 bottom-right, else
                              // top-left
    BYTE nOrientation = 1;    // 1 portrait, 2 landscape
    short nPrintScale = 100;  // percent
};

/// One printer sheet of a page: the area of the page it shows, in document units, and the
/// page's index.
struct PrintTile {
    CDRect rect;
    int page = 0;
};

/// The sheet counts of the fit-to-sheets mode by the drawing's sheet index.
inline constexpr std::array<int, 5> PrintSheetsTable = {1, 2, 4, 8, 16};
