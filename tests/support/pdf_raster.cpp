/*
 * Turns PDF files into pixels with the command-line tools of poppler-utils, so that tests can
 * examine a printed page. RunPdftoppm runs pdftoppm into a scratch folder and reads the pages
 * back; RasterisePdf and RasterisePdfPage differ only in the options they hand it. The bounds
 * helpers then search one page by colour, and CountUnmatchedPixels compares a page with a screen
 * in both directions. ReadPdfInfo picks one field from the text report of pdfinfo instead.
 */
#include "support/pdf_raster.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

namespace {

struct CPipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

// Wraps text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool HasTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A binary PPM (P6) of 8-bit channels.
bool ReadPpmFile(const std::string& path, CRasterPage& page)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.width >> page.height >> maxValue;
    in.get(); // the single white space before the pixels
    // A failed extraction is refused before the sizes are used, and the limits hold the buffer
    // below to 20000 * 20000 * 3 = 1.2 billion bytes.
    if (!in || magic != "P6" || maxValue != 255 || page.width <= 0 || page.height <= 0 ||
        page.width > 20000 || page.height > 20000)
        return false;
    const std::size_t count = static_cast<std::size_t>(page.width) * page.height;
    std::vector<unsigned char> bytes(count * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return false;
    page.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        page.pixels[i] = RGB(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    return true;
}

RECT BoundsWhere(const CRasterPage& page, auto&& wanted)
{
    // Starts inverted, so that the first wanted pixel sets all four edges. The right and bottom
    // edges are exclusive: a lone pixel at (5, 7) gives {5, 7, 6, 8}.
    RECT bounds{page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (!wanted(page.At(x, y)))
                continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    // With no wanted pixel, left is still the width and right still 0, which answers the zero
    // rectangle.
    return bounds.left < bounds.right ? bounds : RECT{};
}

} // namespace

bool IsNearColor(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

RECT CRasterPage::InkBounds() const
{
    // One channel more than 40 levels from white is enough: a grey of 215 still counts as paper, a
    // grey of 214 as ink.
    return BoundsWhere(*this, [](COLORREF c) { return !IsNearColor(c, RGB(255, 255, 255), 40); });
}

RECT CRasterPage::ColorBounds(COLORREF color) const
{
    return BoundsWhere(*this, [color](COLORREF c) { return IsNearColor(c, color); });
}

// The pages pdftoppm gives with the options.
std::vector<CRasterPage> RunPdftoppm(const std::string& path, const std::string& options)
{
    if (!HasTool("pdftoppm")) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) is missing";
        return {};
    }
    // The folder goes away when this function returns, so every page is read into memory before
    // that.
    CScratchFolder folder;
    const std::string prefix = folder.File("page");
    const std::string command =
        "pdftoppm " + options + " " + Quote(path) + " " + Quote(prefix) + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "pdftoppm failed on " << path;
        return {};
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
        files.push_back(entry.path().string());
    // page-1.ppm, page-2.ppm ... (zero-padded to the same width): sorted by name is page order.
    std::sort(files.begin(), files.end());
    std::vector<CRasterPage> pages;
    for (const std::string& file : files) {
        CRasterPage page;
        // One unreadable page drops them all, so a caller never gets a list with a page missing in
        // the middle.
        if (!ReadPpmFile(file, page)) {
            ADD_FAILURE() << "unreadable raster " << file;
            return {};
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<CRasterPage> RasterisePdf(const std::string& path, int dotsPerInch)
{
    return RunPdftoppm(path, "-r " + std::to_string(dotsPerInch));
}

CRasterPage RasterisePdfPage(const std::string& path, int width, int height)
{
    std::vector<CRasterPage> pages =
        RunPdftoppm(path, "-f 1 -l 1 -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                              std::to_string(height));
    if (pages.empty())
        return {};
    // A wrong size fails the test but the page is still returned, with the size it really has.
    EXPECT_EQ(pages.front().width, width);
    EXPECT_EQ(pages.front().height, height);
    return std::move(pages.front());
}

namespace {

/// A channel's ink: how far it lies from white.
int InkOf(COLORREF color, int channel)
{
    // COLORREF keeps red in the lowest byte, so channels 0, 1 and 2 are red, green and blue. White
    // has ink 0 and black 255.
    return 255 - static_cast<int>((color >> (8 * channel)) & 0xFF);
}

/// The least and the most ink of a channel in the pixel's 3 x 3 neighbourhood.
std::pair<int, int> InkRange(const std::vector<COLORREF>& pixels, int width, int height, int x,
                             int y, int channel)
{
    int low = 255;
    int high = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Clamping repeats the border pixels, so a pixel at the page's edge is judged by its
            // neighbours inside the page.
            const int nx = std::clamp(x + dx, 0, width - 1);
            const int ny = std::clamp(y + dy, 0, height - 1);
            const int ink = InkOf(pixels[static_cast<std::size_t>(ny) * width + nx], channel);
            low = std::min(low, ink);
            high = std::max(high, ink);
        }
    }
    return {low, high};
}

// Whether one image's pixel agrees with what the other shows around it (see the header).
bool AgreesWith(COLORREF pixel, const std::vector<COLORREF>& other, int width, int height, int x,
                int y, int tolerance)
{
    for (int channel = 0; channel < 3; ++channel) {
        const int ink = InkOf(pixel, channel);
        const auto [low, high] = InkRange(other, width, height, x, y, channel);
        // With a tolerance of 10, a neighbourhood of inks 0 to 5 is plain and accepts ink up to
        // 15. One of inks 0 to 60 is an edge and accepts up to 4 * 60 + 10 = 250. Too little ink
        // is not refused at an edge.
        if (high - low <= tolerance) {
            if (ink < low - tolerance || ink > high + tolerance)
                return false; // a plain area: the same colour
        } else if (ink > 4 * high + tolerance) {
            return false; // an edge: at least a quarter of the ink nearby
        }
    }
    return true;
}

} // namespace

long CountUnmatchedPixels(const CRasterPage& printed, const std::function<COLORREF(int, int)>& shown,
                          int tolerance)
{
    const int width = printed.width;
    const int height = printed.height;
    // The screen is copied first so that `shown` is called once per pixel, although InkRange reads
    // each pixel many times.
    std::vector<COLORREF> screen(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            screen[static_cast<std::size_t>(y) * width + x] = shown(x, y);
    }
    long unmatched = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both directions are needed: a line that only the paper has fails against the plain
            // screen here, and one that only the screen has fails in the second test.
            const bool paperShown = AgreesWith(printed.At(x, y), screen, width, height, x, y,
                                               tolerance);
            const bool screenPrinted =
                AgreesWith(screen[static_cast<std::size_t>(y) * width + x], printed.pixels, width,
                           height, x, y, tolerance);
            unmatched += paperShown && screenPrinted ? 0 : 1;
        }
    }
    return unmatched;
}

std::string ReadPdfInfo(const std::string& path, const std::string& field)
{
    if (!HasTool("pdfinfo")) {
        ADD_FAILURE() << "pdfinfo (poppler-utils) is missing";
        return {};
    }
    const std::string command = "pdfinfo " + Quote(path) + " 2>/dev/null";
    // The exit status of pdfinfo is not looked at. When it cannot read the file, the report lacks
    // the field and the failure at the end tells of it.
    std::unique_ptr<FILE, CPipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        ADD_FAILURE() << "pdfinfo could not be run";
        return {};
    }
    std::string report;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        report += buffer;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // The field must start the line and be followed by its colon, so asking for "Page" does
        // not find "Pages:".
        if (line.rfind(field + ":", 0) != 0)
            continue;
        std::string value = line.substr(field.size() + 1);
        const auto first = value.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    ADD_FAILURE() << "pdfinfo reports no " << field << " for " << path;
    return {};
}
