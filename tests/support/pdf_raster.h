#pragma once

#include "platform/win_types.h"

#include <functional>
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

/// The first page of the PDF file rasterised by pdftoppm to exactly width x height pixels, as a
/// viewer shows it at that size. A missing tool or a file it cannot read fails the running test
/// and answers an empty page.
CRasterPage RasterisePdfPage(const std::string& path, int width, int height);

/// How many pixels of the printed page and of a screen showing the same sheet at the same size
/// (`shown` answers the screen's pixel at a point of the page, as COLORREF) do not match. Two
/// rasterisers shrinking one sheet average its dots into pixels whose borders lie at slightly
/// different places (the sheet's width in pixels is rarely whole, and each rounds it its own
/// way), so the ink of a line thinner than a pixel may fall wholly in one pixel on one and be
/// shared between two neighbours (four at a blob's corner) on the other. So a pixel of either
/// image matches when, channel by channel, within `tolerance` levels: where the other image's
/// 3 x 3 neighbourhood is plain, it has that colour; elsewhere (an edge) its ink (the distance
/// from white) is at most four times the most ink of that neighbourhood. A line or a box that
/// one of them leaves out is unmatched, and so is a plain area of another colour.
long CountUnmatchedPixels(const CRasterPage& printed, const std::function<COLORREF(int, int)>& shown,
                          int tolerance);

/// A field of pdfinfo's report ("Pages", "Title", "Page size"), trimmed; empty and a failed
/// test when pdfinfo is missing or cannot read the file.
std::string ReadPdfInfo(const std::string& path, const std::string& field);

/// Two colours within the tolerance on each channel.
bool IsNearColor(COLORREF a, COLORREF b, int tolerance = 24);
