// Playing metafiles whose mapping scales, stretches or mirrors the picture: blits placed and
// sized through the mapping, text stretched and turned with the picture, and the characters of
// symbol fonts.

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_text.h"
#include "platform/metafile/win_metafile.h"
#include "support/gdi_test_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kSize = 96; // the one-inch frame of the fixtures at the screen's 96 dots per inch
constexpr BYTE kGb2312Charset = 134;
constexpr char kSymbolGlyphFace[] = "Standard Symbols PS";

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

// An enhanced-metafile record: type, size, the DWORD arguments, then the tail.
std::vector<BYTE> Emr(DWORD type, std::initializer_list<std::uint32_t> args,
                      const std::vector<BYTE>& tail = {})
{
    CBytes bytes;
    bytes.Dword(type).Dword(static_cast<std::uint32_t>(8 + args.size() * 4 + tail.size()));
    for (const std::uint32_t arg : args)
        bytes.Dword(arg);
    return bytes.Append(tail).Get();
}

// A metafile of a one-inch frame recorded on a 96-dots-per-inch screen.
std::vector<BYTE> Emf(const std::vector<std::vector<BYTE>>& records)
{
    CBytes all;
    all.Dword(EMR_HEADER).Dword(108);
    for (const std::uint32_t v : {0u, 0u, 95u, 95u, 0u, 0u, 2540u, 2540u})
        all.Dword(v);
    all.Dword(ENHMETA_SIGNATURE).Dword(0x10000).Dword(0).Dword(0).Word(8).Word(0);
    all.Dword(0).Dword(0).Dword(0).Dword(1920).Dword(1080).Dword(508).Dword(285);
    all.Dword(0).Dword(0).Dword(0).Dword(508000).Dword(285750);
    for (const auto& record : records)
        all.Append(record);
    return all.Append(Emr(EMR_EOF, {0, 16, 20})).Get();
}

// EMR_EXTCREATEFONTINDIRECTW for object 1.
std::vector<BYTE> EmfFont(LONG height, LONG escapement, const char* face, BYTE charset)
{
    CBytes font;
    font.Dword(static_cast<std::uint32_t>(height)).Dword(0);
    font.Dword(static_cast<std::uint32_t>(escapement))
        .Dword(static_cast<std::uint32_t>(escapement));
    font.Dword(FW_NORMAL).Byte(0).Byte(0).Byte(0).Byte(charset).Dword(0);
    for (std::size_t i = 0; i < LF_FACESIZE; ++i)
        font.Word(i < std::strlen(face) ? static_cast<unsigned char>(face[i]) : 0);
    return Emr(EMR_EXTCREATEFONTINDIRECTW, {1}, font.Get());
}

// EMR_EXTTEXTOUTW at the logical point, every character advancing 10 units.
std::vector<BYTE> EmfText(LONG x, LONG y, const std::u16string& text)
{
    const auto count = static_cast<std::uint32_t>(text.size());
    const std::uint32_t dxOffset = 76 + (count * 2 + 3) / 4 * 4;
    CBytes tail;
    tail.Dword(static_cast<std::uint32_t>(x)).Dword(static_cast<std::uint32_t>(y));
    tail.Dword(count).Dword(76).Dword(0);
    tail.Dword(0)
        .Dword(0)
        .Dword(static_cast<std::uint32_t>(-1))
        .Dword(static_cast<std::uint32_t>(-1));
    tail.Dword(dxOffset);
    for (const char16_t unit : text)
        tail.Word(unit);
    if (count % 2)
        tail.Word(0);
    for (std::uint32_t i = 0; i < count; ++i)
        tail.Dword(10);
    // Bounds, graphics mode GM_COMPATIBLE, scales.
    return Emr(EMR_EXTTEXTOUTW,
               {0, 0, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 1, 0, 0},
               tail.Get());
}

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

// META_CREATEFONTINDIRECT.
std::vector<BYTE> WmfFont(int height, int escapement, const char* face, BYTE charset)
{
    CBytes tail;
    tail.Byte(0).Byte(0).Byte(0).Byte(charset).Byte(0).Byte(0).Byte(0).Byte(0);
    for (const char* c = face; *c; ++c)
        tail.Byte(static_cast<unsigned char>(*c));
    tail.Byte(0);
    if (tail.Get().size() % 2)
        tail.Byte(0);
    return Wmr(0x02FB, {height, 0, escapement, escapement, FW_NORMAL}, tail.Get());
}

// META_TEXTOUT of the bytes at the logical point.
std::vector<BYTE> WmfText(int x, int y, const std::string& text)
{
    CBytes tail;
    for (const char c : text)
        tail.Byte(static_cast<unsigned char>(c));
    if (text.size() % 2)
        tail.Byte(0);
    tail.Word(static_cast<unsigned>(y)).Word(static_cast<unsigned>(x));
    return Wmr(0x0521, {static_cast<int>(text.size())}, tail.Get());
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

void PlayEmf(CTestSurface& surface, const std::vector<BYTE>& bytes, const RECT& rect = kFrameRect)
{
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(metafile, 0u);
    EXPECT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect));
    DeleteEnhMetaFile(metafile);
}

// A placeable Windows metafile converted to an enhanced metafile, played into the rectangle.
void PlayConvertedWmf(CTestSurface& surface, const std::vector<BYTE>& file,
                      const RECT& rect = kFrameRect)
{
    const HENHMETAFILE metafile = ConvertWindowsMetafile(file, nullptr);
    ASSERT_NE(metafile, 0u);
    EXPECT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect));
    DeleteEnhMetaFile(metafile);
}

// The smallest rectangle holding every pixel that is not white; none when all are white.
std::optional<RECT> InkBox(const CTestSurface& surface)
{
    const std::vector<COLORREF> pixels = surface.GetPixels();
    std::optional<RECT> box;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        for (int x = 0; x < surface.GetWidth(); ++x) {
            if (pixels[static_cast<std::size_t>(y) * surface.GetWidth() + x] == kWhite)
                continue;
            if (!box) {
                box = RECT{x, y, x + 1, y + 1};
                continue;
            }
            box = RECT{std::min(box->left, LONG{x}), std::min(box->top, LONG{y}),
                       std::max(box->right, LONG{x + 1}), std::max(box->bottom, LONG{y + 1})};
        }
    }
    return box;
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

// ---- Stretched text -------------------------------------------------------------------

const std::u16string kWideText = u"MMM";

std::vector<BYTE> EmfTextPicture()
{
    return Emf({Emr(EMR_SETBKMODE, {TRANSPARENT}), EmfFont(-32, 0, "Arial", ANSI_CHARSET),
                Emr(EMR_SELECTOBJECT, {1}), EmfText(2, 2, kWideText)});
}

// The width of the text's ink when the one-inch picture is played into a rectangle of the
// given size.
LONG EmfTextWidth(int width, int height)
{
    CTestSurface surface(std::max(width, kSize), std::max(height, kSize), kWhite);
    PlayEmf(surface, EmfTextPicture(), RECT{0, 0, width, height});
    const std::optional<RECT> ink = InkBox(surface);
    return ink ? ink->right - ink->left : 0;
}

TEST(MetafileTextTest, TextStretchesWithAnUnevenlyStretchedPicture)
{
    const LONG natural = EmfTextWidth(kSize, kSize);
    ASSERT_GT(natural, 50);
    struct Case {
        const char* name;
        int width, height;
        double widthRatio; // of the text's ink to its natural width
    };
    const Case cases[] = {
        {"half as wide", kSize / 2, kSize, 0.5},
        {"half as high", kSize, kSize / 2, 1.0},
        {"twice as wide", kSize * 2, kSize, 2.0},
    };
    for (const Case& c : cases) {
        const LONG width = EmfTextWidth(c.width, c.height);
        // Fonts have whole-pixel average widths: the stretch is as close as that allows.
        EXPECT_NEAR(width, natural * c.widthRatio, natural * c.widthRatio * 0.06 + 1) << c.name;
    }
}

TEST(MetafileTextTest, TextStretchesWithAnUnevenWindowOfAWindowsMetafile)
{
    // One inch of 96 units across and down, or of 192 units across: the same text is drawn
    // half as wide in the second.
    const auto width = [](int windowWidth, bool converted) {
        const std::vector<BYTE> file = Wmf(
            96, {Wmr(0x020B, {0, 0}), Wmr(0x020C, {96, windowWidth}), Wmr(0x0102, {TRANSPARENT}),
                 WmfFont(-32, 0, "Arial", ANSI_CHARSET), Wmr(0x012D, {0}), WmfText(4, 2, "MMM")});
        CTestSurface surface(kSize, kSize, kWhite);
        if (converted) {
            PlayConvertedWmf(surface, file);
        } else {
            CDC& dc = surface.GetDC();
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetViewportExt(kSize, kSize);
            PlayWinMetaFile(&dc, std::span(file).subspan(kPlaceableHeaderSize));
            dc.SetMapMode(MM_TEXT);
        }
        const std::optional<RECT> ink = InkBox(surface);
        return ink ? ink->right - ink->left : 0;
    };
    for (const bool converted : {true, false}) {
        const LONG natural = width(96, converted);
        ASSERT_GT(natural, 50);
        EXPECT_NEAR(width(192, converted), natural / 2.0, natural * 0.03 + 1) << converted;
    }
}

// ---- Turned text under a mirroring mapping --------------------------------------------

struct TurnCase {
    const char* name;
    bool mirrored; // y grows upwards
    int escapement;
    bool up; // the text runs up the picture
};

const TurnCase kTurnCases[] = {
    {"Mirrored2700", true, 2700, true},
    {"Mirrored900", true, 900, false},
    {"Plain2700", false, 2700, false},
    {"Plain900", false, 900, true},
};

// Where the text starts, in device pixels: low in the picture for text running up, high for
// text running down.
POINT TurnStart(const TurnCase& c)
{
    return {40, c.up ? 88 : 8};
}

void ExpectRunsTheRightWay(const TurnCase& c, const CTestSurface& surface)
{
    const std::optional<RECT> ink = InkBox(surface);
    ASSERT_TRUE(ink) << c.name;
    const POINT start = TurnStart(c);
    if (c.up) {
        EXPECT_LE(ink->bottom, start.y + 2) << c.name << surface.Picture(kBlack);
        EXPECT_LE(ink->top, start.y - 40) << c.name << surface.Picture(kBlack);
    } else {
        EXPECT_GE(ink->top, start.y - 2) << c.name << surface.Picture(kBlack);
        EXPECT_GE(ink->bottom, start.y + 40) << c.name << surface.Picture(kBlack);
    }
}

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class TurnedTextTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnedTextTest, EnhancedMetafileTextTurnsWithTheAxes)
{
    const TurnCase& c = GetParam();
    const POINT start = TurnStart(c);
    std::vector<std::vector<BYTE>> records = {Emr(EMR_SETBKMODE, {TRANSPARENT})};
    LONG y = start.y;
    if (c.mirrored) {
        // Logical y runs up from the bottom of the picture.
        records.push_back(Emr(EMR_SETMAPMODE, {MM_ANISOTROPIC}));
        records.push_back(Emr(EMR_SETWINDOWORGEX, {0, kSize}));
        records.push_back(Emr(EMR_SETWINDOWEXTEX, {kSize, static_cast<std::uint32_t>(-kSize)}));
        records.push_back(Emr(EMR_SETVIEWPORTEXTEX, {kSize, kSize}));
        y = kSize - start.y;
    }
    records.push_back(EmfFont(-16, c.escapement, "Arial", ANSI_CHARSET));
    records.push_back(Emr(EMR_SELECTOBJECT, {1}));
    records.push_back(EmfText(start.x, y, u"HHHHHH"));
    CTestSurface surface(kSize, kSize, kWhite);
    PlayEmf(surface, Emf(records));
    ExpectRunsTheRightWay(c, surface);
}

TEST_P(TurnedTextTest, WindowsMetafileTextTurnsWithTheAxes)
{
    const TurnCase& c = GetParam();
    const POINT start = TurnStart(c);
    const int y = c.mirrored ? kSize - start.y : start.y;
    const std::vector<BYTE> file =
        Wmf(kSize, {Wmr(0x020B, {c.mirrored ? kSize : 0, 0}),
                    Wmr(0x020C, {c.mirrored ? -kSize : kSize, kSize}), Wmr(0x0102, {TRANSPARENT}),
                    WmfFont(-16, c.escapement, "Arial", ANSI_CHARSET), Wmr(0x012D, {0}),
                    WmfText(start.x, y, "HHHHHH")});
    CTestSurface surface(kSize, kSize, kWhite);
    PlayConvertedWmf(surface, file);
    ExpectRunsTheRightWay(c, surface);
}

INSTANTIATE_TEST_SUITE_P(Metafile, TurnedTextTest, ::testing::ValuesIn(kTurnCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Symbol fonts ---------------------------------------------------------------------

TEST(SymbolEncodingTest, BytesStandForTheCharactersOfTheSymbolEncoding)
{
    EXPECT_EQ(SymbolToUnicode("\xB9"), u"\u2260");                   // not equal
    EXPECT_EQ(SymbolToUnicode("abgp"), u"\u03B1\u03B2\u03B3\u03C0"); // Greek letters
    EXPECT_EQ(SymbolToUnicode("DW"), u"\u0394\u03A9");
    EXPECT_EQ(SymbolToUnicode("\"$\xA3\xB3\xA5\xD6\xE5\xF2"),
              u"\u2200\u2203\u2264\u2265\u221E\u221A\u2211\u222B");
    EXPECT_EQ(SymbolToUnicode("1+(2)=3"), u"1+(2)=3");
    EXPECT_EQ(SymbolToUnicode("\x85\xF0"), u"\u0085\u00F0"); // undefined: left as they are
    LOGFONT font;
    std::strcpy(font.lfFaceName, "SYMBOL");
    EXPECT_TRUE(IsSymbolFace(font));
    std::strcpy(font.lfFaceName, "Symbol Sans");
    EXPECT_FALSE(IsSymbolFace(font));
}

// UTF-16 text is placed and painted as TextOut places and paints the same characters given as
// bytes of a code page holding them (GB2312 holds these).
TEST(SymbolEncodingTest, CharactersAreDrawnAsTextOutDrawsThem)
{
    struct Case {
        const char* name;
        UINT align;
        int bkMode;
    };
    const Case cases[] = {
        {"top left, transparent", TA_TOP | TA_LEFT, TRANSPARENT},
        {"baseline centre, opaque", TA_BASELINE | TA_CENTER, OPAQUE},
        {"bottom right, moving the position", TA_BOTTOM | TA_RIGHT | TA_UPDATECP, OPAQUE},
    };
    const std::u16string characters = SymbolToUnicode("\xB9"
                                                      "aD"
                                                      "\xE5");
    for (const Case& c : cases) {
        CTestSurface surfaces[2] = {{kSize, kSize, kWhite}, {kSize, kSize, kWhite}};
        CPoint positions[2];
        for (int i = 0; i < 2; ++i) {
            CDC& dc = surfaces[i].GetDC();
            LOGFONT logFont;
            logFont.lfHeight = -24;
            logFont.lfCharSet = kGb2312Charset;
            std::strcpy(logFont.lfFaceName, "Arial");
            CFont font;
            font.CreateFontIndirect(&logFont);
            dc.SelectObject(&font);
            dc.SetTextAlign(c.align);
            dc.SetBkMode(c.bkMode);
            dc.SetBkColor(kRed);
            dc.MoveTo(70, 60);
            if (i == 0)
                dc.TextOut(48, 40, "\xA1\xD9\xA6\xC1\xA6\xA4\xA1\xC6");
            else
                DrawTextCharacters(dc, 48, 40, characters);
            positions[i] = dc.GetCurrentPosition();
            dc.SelectStockObject(SYSTEM_FONT);
        }
        EXPECT_GT(surfaces[0].CountPixels(kBlack), 50) << c.name;
        EXPECT_EQ(surfaces[1].GetPixels(), surfaces[0].GetPixels())
            << c.name << surfaces[1].Picture(kBlack) << surfaces[0].Picture(kBlack);
        EXPECT_EQ(positions[1], positions[0]) << c.name;
    }
}

struct SymbolCase {
    const char* name;
    char symbolByte;
};

void PrintTo(const SymbolCase& c, std::ostream* os)
{
    *os << c.name;
}

// Symbol text as the installed face of the Symbol encoding draws it, in a picture of one inch
// of 96 units; the font's face and character set and the text's bytes are given.
class SymbolFontTest : public ::testing::TestWithParam<SymbolCase> {
protected:
    void SetUp() override
    {
        LOGFONT probe;
        std::strcpy(probe.lfFaceName, kSymbolGlyphFace);
        if (!GetResolvedFaceName(probe).starts_with(kSymbolGlyphFace))
            FAIL() << kSymbolGlyphFace << " is not installed (package fonts-urw-base35, scripts/deps)";
        Draw(m_Expected, kSymbolGlyphFace, SYMBOL_CHARSET, Byte());
        Draw(m_Latin, "Symbol", ANSI_CHARSET, Byte(), true);
    }

    std::string Byte() const { return std::string(1, GetParam().symbolByte); }

    /// The text in a font of the face drawn directly, or as the face's own device context
    /// draws it without the metafile players (`plain`).
    static void Draw(CTestSurface& surface, const char* face, BYTE charset, const std::string& text,
                     bool plain = false)
    {
        CDC& dc = surface.GetDC();
        LOGFONT logFont;
        logFont.lfHeight = -40;
        logFont.lfCharSet = charset;
        std::strcpy(logFont.lfFaceName, face);
        CFont font;
        font.CreateFontIndirect(&logFont);
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        if (plain)
            dc.TextOut(20, 20, text);
        else
            DrawMetafileText(dc, 20, 20, text);
        dc.SelectStockObject(SYSTEM_FONT);
    }

    void ExpectSymbolGlyphs(const CTestSurface& surface) const
    {
        EXPECT_EQ(surface.GetPixels(), m_Expected.GetPixels())
            << surface.Picture(kBlack) << m_Expected.Picture(kBlack);
        EXPECT_NE(surface.GetPixels(), m_Latin.GetPixels()); // not the Latin-1 character
    }

    CTestSurface m_Expected{kSize, kSize, kWhite};
    CTestSurface m_Latin{kSize, kSize, kWhite};
};

TEST_P(SymbolFontTest, EnhancedMetafileTextShowsTheSymbolGlyph)
{
    const auto byte = static_cast<unsigned char>(GetParam().symbolByte);
    // Symbol text as writers store it: the byte, or the byte in the symbol area U+F0xx.
    for (const char16_t unit : {char16_t(byte), char16_t(0xF000 | byte)}) {
        CTestSurface surface(kSize, kSize, kWhite);
        PlayEmf(surface,
                Emf({Emr(EMR_SETBKMODE, {TRANSPARENT}), EmfFont(-40, 0, "Symbol", SYMBOL_CHARSET),
                     Emr(EMR_SELECTOBJECT, {1}), EmfText(20, 20, std::u16string(1, unit))}));
        SCOPED_TRACE(static_cast<int>(unit));
        ExpectSymbolGlyphs(surface);
    }
}

TEST_P(SymbolFontTest, WindowsMetafileTextShowsTheSymbolGlyph)
{
    const std::vector<BYTE> file =
        Wmf(kSize,
            {Wmr(0x020C, {kSize, kSize}), Wmr(0x0102, {TRANSPARENT}),
             WmfFont(-40, 0, "Symbol", SYMBOL_CHARSET), Wmr(0x012D, {0}), WmfText(20, 20, Byte())});
    CTestSurface converted(kSize, kSize, kWhite);
    PlayConvertedWmf(converted, file);
    ExpectSymbolGlyphs(converted);
    CTestSurface direct(kSize, kSize, kWhite);
    ASSERT_TRUE(PlayWinMetaFile(&direct.GetDC(), std::span(file).subspan(kPlaceableHeaderSize)));
    ExpectSymbolGlyphs(direct);
}

INSTANTIATE_TEST_SUITE_P(Metafile, SymbolFontTest,
                         ::testing::Values(SymbolCase{"NotEqual", '\xB9'}, SymbolCase{"Alpha", 'a'},
                                           SymbolCase{"Delta", 'D'},
                                           SymbolCase{"LessOrEqual", '\xA3'},
                                           SymbolCase{"Sum", '\xE5'}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SymbolFontGlyphTest, NotEqualSitsOnTheBaselineUnlikeASuperscriptOne)
{
    // 0xB9 is "not equal to" in the Symbol encoding and a superscript one in Latin-1: the sign
    // reaches down to the baseline, the raised digit does not.
    CTestSurface surface(kSize, kSize, kWhite);
    PlayEmf(surface, Emf({Emr(EMR_SETBKMODE, {TRANSPARENT}), Emr(EMR_SETTEXTALIGN, {TA_BASELINE}),
                          EmfFont(-40, 0, "Symbol", SYMBOL_CHARSET), Emr(EMR_SELECTOBJECT, {1}),
                          EmfText(20, 60, u"\u00B9")}));
    const std::optional<RECT> ink = InkBox(surface);
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->bottom, 60 - 4) << surface.Picture(kBlack);
    EXPECT_GT(ink->right - ink->left, 12) << surface.Picture(kBlack);
}

} // namespace
