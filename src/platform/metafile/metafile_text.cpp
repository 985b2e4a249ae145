// Text of metafile records: fonts stretched with the picture they belong to, and symbol fonts.
// No installed face stands behind the name "Symbol", and the face the device contexts fall back
// to would show its bytes as Latin-1 characters. Text in that font is drawn with the installed
// face of the same encoding and metrics when there is one, which finds its glyphs by the same
// bytes; otherwise as the characters the bytes stand for, in the fallback face.

#include "platform/metafile/metafile_text.h"

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/rgn.h"
#include "platform/text/code_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr int kMaxFontSize = 16384;
// The installed face with the Symbol font's glyphs, encoding and metrics (of the URW base fonts).
constexpr char kSymbolGlyphFace[] = "Standard Symbols PS";

// The characters of the Symbol encoding from 0x20 to 0xFE; 0 marks a byte it leaves undefined.
// Its private-use pieces (bracket, integral and arrow extenders) take the characters Unicode
// gave them later; the serif and sans-serif forms of (R), (C) and TM share one character each.
constexpr std::array<char16_t, 0xFF - 0x20> kSymbolCharacters = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, //
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F, //
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, //
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, //
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, //
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, //
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, //
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, //
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, //
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, //
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,      //
    // 0x80, 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, //
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193, //
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, //
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, //
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, //
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, //
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, //
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, //
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, //
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, //
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, //
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD,    //
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

// The average character width of the face at the font's height, before rounding: measured at
// a larger size, where the rounding of the measure costs less.
double NaturalAverageWidth(LOGFONT font)
{
    const LONG height = font.lfHeight == 0 ? -16 : font.lfHeight;
    const std::int64_t size = height < 0 ? -std::int64_t{height} : std::int64_t{height};
    const auto factor = static_cast<LONG>(std::clamp<std::int64_t>(kMaxFontSize / size, 1, 64));
    font.lfHeight = height * factor;
    font.lfWidth = 0;
    return static_cast<double>(GetFontTextMetrics(font).tmAveCharWidth) / factor;
}

bool HasSymbolGlyphFace()
{
    static const bool s_Installed = [] {
        LOGFONT probe;
        std::strncpy(probe.lfFaceName, kSymbolGlyphFace, LF_FACESIZE - 1);
        // Faces installed from more than one foundry carry the foundry after their name.
        return GetResolvedFaceName(probe).starts_with(kSymbolGlyphFace);
    }();
    return s_Installed;
}

// The pixels of a coverage mask as rectangles, one per run of a row.
bool MaskRegion(const CCoverageMask& mask, POINT shift, CRgn& region)
{
    std::vector<POINT> points;
    std::vector<int> counts;
    for (LONG y = mask.bounds.top; y < mask.bounds.bottom; ++y) {
        for (LONG x = mask.bounds.left; x < mask.bounds.right;) {
            if (!mask.IsCovered(x, y)) {
                ++x;
                continue;
            }
            const LONG start = x;
            while (x < mask.bounds.right && mask.IsCovered(x, y))
                ++x;
            const LONG left = start + shift.x, right = x + shift.x, top = y + shift.y;
            points.insert(points.end(),
                          {{left, top}, {right, top}, {right, top + 1}, {left, top + 1}});
            counts.push_back(4);
        }
    }
    return !counts.empty() && region.CreatePolyPolygonRgn(points.data(), counts.data(),
                                                          static_cast<int>(counts.size()), WINDING);
}

void FillArea(CDC& dc, CRgn& area, COLORREF color)
{
    CBrush brush(dc.ResolveColor(color));
    dc.FillRgn(&area, &brush);
}

} // namespace

void DrawTextCharacters(CDC& dc, int x, int y, std::u16string_view units)
{
    const CFont* current = dc.GetCurrentFont();
    const CFontObject* object = FindFontObject(current ? current->m_hObject : 0);
    if (!object)
        object = FindFontObject(GetStockObject(SYSTEM_FONT));
    if (!object)
        return;
    LOGFONT font = object->logFont;
    if (dc.GetMapMode() != MM_TEXT) {
        const int height = dc.ScaleLengthY(font.lfHeight);
        font.lfHeight = font.lfHeight < 0 ? -height : height;
    }
    const UINT align = dc.GetTextAlign();
    const bool updatePosition = (align & TA_UPDATECP) != 0;
    const POINT position = dc.GetCurrentPosition();
    POINT reference = updatePosition ? position : POINT{x, y};
    dc.LPtoDP(&reference);
    const std::vector<int> advances = GetTextAdvances(font, units);
    const int width = std::accumulate(advances.begin(), advances.end(), 0);
    const TEXTMETRIC metrics = GetFontTextMetrics(font);
    POINT offset{};
    const UINT horizontal = align & TA_CENTER;
    if (horizontal == TA_CENTER)
        offset.x = -(width / 2);
    else if (horizontal == TA_RIGHT)
        offset.x = -width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        offset.y = -metrics.tmAscent;
    else if ((align & TA_BOTTOM) == TA_BOTTOM)
        offset.y = -metrics.tmHeight;

    // Regions are filled where the device context's origin moves them.
    POINT origin{0, 0};
    dc.LPtoDP(&origin);
    const POINT shift{-origin.x, -origin.y};
    RECT limit{};
    dc.GetClipBox(&limit);
    dc.LPtoDP(&limit);
    limit = {std::min(limit.left, limit.right), std::min(limit.top, limit.bottom),
             std::max(limit.left, limit.right), std::max(limit.top, limit.bottom)};

    dc.SaveDC();
    dc.SetROP2(R2_COPYPEN); // text ignores the mix mode
    if (dc.GetBkMode() == OPAQUE) {
        std::vector<POINT> cell = GetTextCellCorners(font, width, reference, offset);
        for (POINT& corner : cell)
            corner = {corner.x + shift.x, corner.y + shift.y};
        CRgn area;
        if (area.CreatePolygonRgn(cell.data(), static_cast<int>(cell.size()), ALTERNATE))
            FillArea(dc, area, dc.GetBkColor());
    }
    const CCoverageMask mask = RenderTextMask(font, units, reference, offset, limit);
    CRgn glyphs;
    if (!mask.covered.empty() && MaskRegion(mask, shift, glyphs))
        FillArea(dc, glyphs, dc.GetTextColor());
    dc.RestoreDC(-1);
    if (updatePosition)
        dc.MoveTo(position.x + (horizontal == TA_RIGHT ? -width : width), position.y);
}

bool IsSymbolFace(const LOGFONT& font)
{
    return EqualsIgnoringCase(
        std::string_view(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)), "Symbol");
}

std::u16string SymbolToUnicode(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const char16_t mapped = byte >= 0x20 && byte < 0xFF
                                    ? kSymbolCharacters[static_cast<std::size_t>(byte - 0x20)]
                                    : 0;
        units.push_back(mapped != 0 ? mapped : static_cast<char16_t>(byte));
    }
    return units;
}

std::string SymbolBytes(std::u16string_view units, BYTE charset)
{
    std::string bytes;
    bytes.reserve(units.size());
    for (const char16_t unit : units) {
        if (unit < 0x100 || (unit >= 0xF020 && unit <= 0xF0FF)) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            continue;
        }
        bytes += Utf16ToCharset(std::u16string_view(&unit, 1), charset);
    }
    return bytes;
}

LONG StretchedFontWidth(const LOGFONT& font, double scaleX, double scaleY)
{
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return 0;
    const auto limited = [](double width) {
        return static_cast<LONG>(std::lround(std::clamp(width, 1.0, double{kMaxFontSize})));
    };
    if (font.lfWidth != 0)
        return limited(std::abs(static_cast<double>(font.lfWidth)) * scaleX);
    if (scaleX == scaleY)
        return 0;
    const double natural = NaturalAverageWidth(font);
    if (!(natural > 0))
        return 0;
    const double stretched = natural * scaleX / scaleY;
    if (std::lround(stretched) == std::lround(natural))
        return 0;
    return limited(stretched);
}

void DrawMetafileText(CDC& dc, int x, int y, std::string_view bytes)
{
    const CFont* current = dc.GetCurrentFont();
    const CFontObject* object = FindFontObject(current ? current->m_hObject : 0);
    if (!object || !IsSymbolFace(object->logFont) || dc.GetDeviceCaps(TECHNOLOGY) == DT_METAFILE) {
        dc.TextOut(x, y, bytes);
        return;
    }
    if (!HasSymbolGlyphFace()) {
        DrawTextCharacters(dc, x, y, SymbolToUnicode(bytes));
        return;
    }
    LOGFONT font = object->logFont;
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::strncpy(font.lfFaceName, kSymbolGlyphFace, LF_FACESIZE - 1);
    font.lfCharSet = SYMBOL_CHARSET; // one character per byte, as the face looks them up
    CFont glyphs;
    if (!glyphs.CreateFontIndirect(&font))
        return;
    CFont* previous = dc.SelectObject(&glyphs);
    dc.TextOut(x, y, bytes);
    if (previous)
        dc.SelectObject(previous);
}
