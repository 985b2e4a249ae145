#pragma once

// A page of a drawing painted off the screen by a drawing view showing the whole page, with
// the view's mapping of the page's units (0.1 mm) to its pixels, and the box a colour covers
// in it or in a PDF page rasterised by pdftoppm.

#include "document/schemat_doc.h"
#include "support/pdf_raster.h"
#include "support/x_screen.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace painted_page {

/// A box in 0.1 mm.
struct MmBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool found = false;
};

inline std::string Describe(const MmBox& box)
{
    if (!box.found)
        return "[nothing]";
    return "[" + std::to_string(box.left) + ", " + std::to_string(box.top) + " - " +
           std::to_string(box.right) + ", " + std::to_string(box.bottom) + "]";
}

/// Whether the pixel (0x00RRGGBB) is the colour, or nearly (a shape's edge pixel mostly
/// covered): within 48 levels summed over the channels and nearer it than white. Smoothed
/// edges of other colours (a dark line beside a white page) stay out; both rasterisers lose
/// the same thin rim of a shape's edge.
inline bool MostlyColor(std::uint32_t pixel, std::uint32_t color)
{
    int toColor = 0;
    int toWhite = 0;
    for (const int shift : {16, 8, 0}) {
        const int p = static_cast<int>((pixel >> shift) & 0xFF);
        toColor += std::abs(p - static_cast<int>((color >> shift) & 0xFF));
        toWhite += 255 - p;
    }
    return toColor < toWhite && toColor < 48;
}

/// The pixels (x, y) of a width x height picture, through `at`, that are mostly the colour, as
/// a box of pixel edges.
template <typename At>
MmBox PixelBox(int width, int height, std::uint32_t color, At&& at)
{
    MmBox box{1e9, 1e9, -1e9, -1e9, false};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (MostlyColor(at(x, y), color)) {
                box.left = std::min<double>(box.left, x);
                box.top = std::min<double>(box.top, y);
                box.right = std::max<double>(box.right, x + 1);
                box.bottom = std::max<double>(box.bottom, y + 1);
                box.found = true;
            }
    return box;
}

/// The box the colour covers on the PDF page rasterised at the resolution, in 0.1 mm.
inline MmBox PdfColorBox(const CRasterPage& page, std::uint32_t color, int dotsPerInch)
{
    MmBox box = PixelBox(page.width, page.height, color, [&](int x, int y) {
        const COLORREF c = page.At(x, y);
        return static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    });
    const double mm = 254.0 / dotsPerInch;
    box.left *= mm;
    box.top *= mm;
    box.right *= mm;
    box.bottom *= mm;
    return box;
}

struct PaintedPage {
    CScreenImage image;
    CDPoint origin; // the pixel of the page's (0, 0)
    double pixelsPerUnit = 0;

    /// The box the colour covers, in 0.1 mm of the page.
    MmBox ColorBox(std::uint32_t color) const
    {
        MmBox box = PixelBox(image.width, image.height, color,
                             [&](int x, int y) { return image.At(x, y); });
        box.left = (box.left - origin.x) / pixelsPerUnit;
        box.top = (box.top - origin.y) / pixelsPerUnit;
        box.right = (box.right - origin.x) / pixelsPerUnit;
        box.bottom = (box.bottom - origin.y) / pixelsPerUnit;
        return box;
    }
};

/// The page (0 first) painted by a drawing view showing it whole.
inline PaintedPage PaintPage(CSchematDoc& document, int page)
{
    PaintedPage painted;
    painted.image = PaintedDocument(document, [&](CSchematView& view) {
        view.GoToPage(page);
        view.OnWholePage();
        CDrawContext& context = *view.GetContext();
        painted.origin = context.DocToDevicePointD(CDPoint(0, 0));
        const CDPoint far = context.DocToDevicePointD(CDPoint(1000, 0));
        painted.pixelsPerUnit = (far.x - painted.origin.x) / 1000;
    });
    return painted;
}

/// Every side of the two boxes within the tolerance (0.1 mm).
inline bool BoxesNear(const MmBox& a, const MmBox& b, double tolerance)
{
    return a.found && b.found && std::abs(a.left - b.left) <= tolerance &&
           std::abs(a.top - b.top) <= tolerance && std::abs(a.right - b.right) <= tolerance &&
           std::abs(a.bottom - b.bottom) <= tolerance;
}

} // namespace painted_page
