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

namespace {

struct CPipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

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
bool ReadPpm(const std::string& path, CRasterPage& page)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.width >> page.height >> maxValue;
    in.get(); // the single white space before the pixels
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
    return BoundsWhere(*this, [](COLORREF c) { return !IsNearColor(c, RGB(255, 255, 255), 40); });
}

RECT CRasterPage::ColorBounds(COLORREF color) const
{
    return BoundsWhere(*this, [color](COLORREF c) { return IsNearColor(c, color); });
}

std::vector<CRasterPage> RasterisePdf(const std::string& path, int dotsPerInch)
{
    if (!HasTool("pdftoppm")) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) is missing";
        return {};
    }
    CScratchFolder folder;
    const std::string prefix = folder.File("page");
    const std::string command = "pdftoppm -r " + std::to_string(dotsPerInch) + " " + Quote(path) +
                                " " + Quote(prefix) + " 2>&1";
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
        if (!ReadPpm(file, page)) {
            ADD_FAILURE() << "unreadable raster " << file;
            return {};
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::string ReadPdfInfo(const std::string& path, const std::string& field)
{
    if (!HasTool("pdfinfo")) {
        ADD_FAILURE() << "pdfinfo (poppler-utils) is missing";
        return {};
    }
    const std::string command = "pdfinfo " + Quote(path) + " 2>/dev/null";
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
        if (line.rfind(field + ":", 0) != 0)
            continue;
        std::string value = line.substr(field.size() + 1);
        const auto first = value.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    ADD_FAILURE() << "pdfinfo reports no " << field << " for " << path;
    return {};
}
