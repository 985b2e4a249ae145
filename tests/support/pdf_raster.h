#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

/// One page of a PDF file rasterised by pdftoppm: RGB pixels, rows from the top.
struct CRasterPage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    /// The smallest rectangle holding every pixel far from white; empty when there is none.
    RECT InkBounds() const;
    /// The same for pixels near the colour.
    RECT ColorBounds(COLORREF color) const;
};

/// Every page of the PDF file at the resolution (dots per inch), through pdftoppm. A missing
/// tool or a file it cannot read fails the running test and answers no pages.
std::vector<CRasterPage> RasterisePdf(const std::string& path, int dotsPerInch);

/// A field of pdfinfo's report ("Pages", "Title", "Page size"), trimmed; empty and a failed
/// test when pdfinfo is missing or cannot read the file.
std::string ReadPdfInfo(const std::string& path, const std::string& field);

/// Two colours within the tolerance on each channel.
bool IsNearColor(COLORREF a, COLORREF b, int tolerance = 24);
