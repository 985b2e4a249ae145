#pragma once

#include "export/image_export.h"
#include "platform/gdi/bitmap.h"
#include "view/area_draw_context.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// A drawing window on a page of 100 x 50 screen pixels at 100 % (at any screen resolution),
/// holding a red rectangle at its top-left and a blue one at its bottom-right.
struct ExportWindow : DisplayWindow {
    ExportWindow() : DisplayWindow(400, 300, 100 / PixelsPerUnit(), 50 / PixelsPerUnit())
    {
        m_pRed = &AddRectangle({0, 0}, {Units(20), Units(10)}, display_colors::kRed);
        m_pBlue = &AddRectangle({Units(80), Units(40)}, {Units(20), Units(10)},
                                display_colors::kBlue);
    }

    /// The screen's pixels per document unit.
    static double PixelsPerUnit()
    {
        CAreaDrawContext context;
        context.Init();
        return context.GetPixelsPerUnitX();
    }
    /// Screen pixels at 100 % as document units.
    static double Units(double pixels) { return pixels / PixelsPerUnit(); }

    ImageExportRequest Request(int range, int useZoom, int width = 200, int height = 200)
    {
        ImageExportRequest request;
        request.m_Page = document.GetDrawing().GetPage(0);
        request.m_Range = range;
        request.m_UseZoom = useZoom;
        request.m_Width = width;
        request.m_Height = height;
        request.m_Zoom = 1.0;
        request.m_BitCount = 24;
        return request;
    }

    CProbeGeometryFigure* m_pRed = nullptr;
    CProbeGeometryFigure* m_pBlue = nullptr;
};

/// A bitmap's size and its pixels (0x00RRGGBB), rows from the top.
struct BitmapPicture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    DWORD At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    std::set<DWORD> Colors() const { return {pixels.begin(), pixels.end()}; }
};

inline BitmapPicture ReadPicture(const CBitmap& bitmap)
{
    BitmapPicture picture;
    BITMAP description{};
    EXPECT_TRUE(bitmap.GetBitmap(&description));
    picture.width = description.bmWidth;
    picture.height = description.bmHeight;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height));
    const LONG bytes = static_cast<LONG>(picture.pixels.size() * sizeof(DWORD));
    EXPECT_EQ(bitmap.GetBitmapBits(bytes, picture.pixels.data()), bytes);
    for (DWORD& pixel : picture.pixels)
        pixel &= 0xFFFFFF;
    return picture;
}

/// The 0x00RRGGBB form of a COLORREF.
inline DWORD Rgb(COLORREF color)
{
    return (static_cast<DWORD>(GetRValue(color)) << 16) |
           (static_cast<DWORD>(GetGValue(color)) << 8) | GetBValue(color);
}

/// Runs a shell command and gives its standard output.
inline std::string RunCommandOutput(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t read = 0;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        pclose(pipe);
    }
    return output;
}

/// What Pillow (the system Python's python3-pil) reads in a picture file: "FORMAT MODE WIDTH
/// HEIGHT COLOURS", the colours counted up to 2^24; "missing" without Pillow.
inline std::string PillowDescription(const std::string& path)
{
    return RunCommandOutput(
        "/usr/bin/python3 -c \"import sys\ntry:\n from PIL import Image\nexcept ImportError:\n"
        " print('missing'); sys.exit()\nim = Image.open(sys.argv[1]); im.load()\n"
        "print(im.format, im.mode, im.size[0], im.size[1], len(im.convert('RGB').getcolors(1 << 24)))\" '" +
        path + "' 2>&1");
}

/// The picture as Pillow decodes it, as 0x00RRGGBB pixels rows from the top; empty when it
/// cannot be read.
inline std::vector<DWORD> PillowPixels(const std::string& path)
{
    const std::string hex = RunCommandOutput(
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\n"
        "print(Image.open(sys.argv[1]).convert('RGB').tobytes().hex())\" '" +
        path + "' 2>/dev/null");
    std::vector<DWORD> pixels;
    for (std::size_t i = 0; i + 6 <= hex.size() && hex[i] != '\n'; i += 6)
        pixels.push_back(static_cast<DWORD>(std::stoul(hex.substr(i, 6), nullptr, 16)));
    return pixels;
}
