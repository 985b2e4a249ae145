// Playing metafiles whose mapping scales the picture: blits placed and sized through the
// mapping.

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/win_metafile.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kSize = 96; // the one-inch frame of the fixtures at the screen's 96 dots per inch

// ---- Records --------------------------------------------------------------------------

class CBytes {
public:
    CBytes& Byte(unsigned value)
    {
        m_Bytes.push_back(static_cast<BYTE>(value));
        return *this;
    }
    CBytes& Word(unsigned value) { return Byte(value & 0xFF).Byte((value >> 8) & 0xFF); }
    CBytes& Dword(std::uint32_t value) { return Word(value & 0xFFFF).Word(value >> 16); }
    CBytes& Append(const std::vector<BYTE>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<BYTE>& Get() const { return m_Bytes; }

private:
    std::vector<BYTE> m_Bytes;
};

// A Windows-metafile record: size in words, function, the word arguments, then the tail.
std::vector<BYTE> Wmr(WORD function, std::initializer_list<int> args,
                      const std::vector<BYTE>& tail = {})
{
    CBytes bytes;
    bytes.Dword(static_cast<std::uint32_t>(3 + args.size() + tail.size() / 2)).Word(function);
    for (const int arg : args)
        bytes.Word(static_cast<unsigned>(arg) & 0xFFFF);
    return bytes.Append(tail).Get();
}

// A placeable Windows metafile whose box is one inch of `units` units.
std::vector<BYTE> Wmf(int units, const std::vector<std::vector<BYTE>>& records)
{
    CBytes body;
    for (const auto& record : records)
        body.Append(record);
    body.Append(Wmr(0, {}));
    CBytes file;
    file.Dword(kPlaceableMetafileKey).Word(0).Word(0).Word(0).Word(units).Word(units);
    file.Word(units).Dword(0).Word(0);
    file.Word(1).Word(9).Word(0x300);
    file.Dword(static_cast<std::uint32_t>((18 + body.Get().size()) / 2)).Word(4).Dword(0).Word(0);
    return file.Append(body.Get()).Get();
}

// A red bitmap of 24 bits per pixel: header and rows.
std::vector<BYTE> RedDib(int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    CBytes dib;
    dib.Dword(40).Dword(width).Dword(height).Word(1).Word(24).Dword(BI_RGB);
    dib.Dword(static_cast<std::uint32_t>(stride * height)).Dword(0).Dword(0).Dword(0).Dword(0);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            dib.Byte(0).Byte(0).Byte(0xFF);
        for (int pad = width * 3; pad < stride; ++pad)
            dib.Byte(0);
    }
    return dib.Get();
}

// ---- Playing --------------------------------------------------------------------------

constexpr RECT kFrameRect{0, 0, kSize, kSize};

// A placeable Windows metafile converted to an enhanced metafile, played into the rectangle.
void PlayConvertedWmf(CTestSurface& surface, const std::vector<BYTE>& file,
                      const RECT& rect = kFrameRect)
{
    const HENHMETAFILE metafile = ConvertWindowsMetafile(file, nullptr);
    ASSERT_NE(metafile, 0u);
    EXPECT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect));
    DeleteEnhMetaFile(metafile);
}

// ---- Blits ----------------------------------------------------------------------------

// The records of a picture of 400 units to the inch whose bitmap or brush fills the top-left
// quarter: (0, 0) to (200, 200).
struct BlitCase {
    const char* name;
    std::vector<std::vector<BYTE>> records;
};

std::vector<BlitCase> QuarterBlitCases()
{
    const std::vector<BYTE> dib = RedDib(2, 2);
    const int srcCopy[] = {0x0020, 0x00CC};
    return {
        {"StretchDib",
         {Wmr(
             0x0F43,
             {srcCopy[0], srcCopy[1], static_cast<int>(DIB_RGB_COLORS), 2, 2, 0, 0, 200, 200, 0, 0},
             dib)}},
        {"DibStretchBlt", {Wmr(0x0B41, {srcCopy[0], srcCopy[1], 2, 2, 0, 0, 200, 200, 0, 0}, dib)}},
        // Unstretched, the bitmap has as many pixels as the destination has units.
        {"DibBitBlt",
         {Wmr(0x0940, {srcCopy[0], srcCopy[1], 0, 0, 200, 200, 0, 0}, RedDib(200, 200))}},
        {"PatBlt",
         {Wmr(0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0}), Wmr(0x012D, {0}),
          Wmr(0x061D, {0x0021, 0x00F0, 200, 200, 0, 0})}},
    };
}

void PrintTo(const BlitCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuarterBlitTest : public ::testing::TestWithParam<BlitCase> {};

TEST_P(QuarterBlitTest, TheDestinationIsSizedThroughTheWindow)
{
    std::vector<std::vector<BYTE>> records = {Wmr(0x020B, {0, 0}), Wmr(0x020C, {400, 400})};
    records.insert(records.end(), GetParam().records.begin(), GetParam().records.end());
    const std::vector<BYTE> file = Wmf(400, records);

    CTestSurface converted(kSize, kSize, kWhite);
    PlayConvertedWmf(converted, file);
    EXPECT_EQ(converted.CountPixels(kRed), 48 * 48) << converted.Picture(kRed);
    EXPECT_EQ(converted.GetPixel(47, 47), kRed);
    EXPECT_EQ(converted.GetPixel(48, 48), kWhite);

    CTestSurface direct(kSize, kSize, kWhite);
    CDC& dc = direct.GetDC();
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetViewportExt(kSize, kSize);
    ASSERT_TRUE(PlayWinMetaFile(&dc, std::span(file).subspan(kPlaceableHeaderSize)));
    dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(direct.CountPixels(kRed), 48 * 48) << direct.Picture(kRed);
}

INSTANTIATE_TEST_SUITE_P(WinMetafile, QuarterBlitTest, ::testing::ValuesIn(QuarterBlitCases()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
