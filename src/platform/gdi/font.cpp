/*
 * Makes font objects from a LOGFONT or from separate values, and works out the heights that point
 * sizes stand for. The creation calls end in the free CreateFontIndirect, which stores its own
 * copy of the description; the CFont members then attach the new handle to their object. Face
 * names are not looked up here, so creation does not tell whether a face exists.
 */
#include "platform/gdi/font.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_object_store.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

HFONT CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont)
        return 0;
    CFontObject font;
    font.logFont = *logFont;
    // The caller's 32 bytes may hold no terminator, so the copy's last byte is overwritten: a name
    // of 32 characters keeps its first 31.
    font.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return AddFontObject(font);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName)
{
    LOGFONT logFont;
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = static_cast<BYTE>(italic);
    logFont.lfUnderline = static_cast<BYTE>(underline);
    logFont.lfStrikeOut = static_cast<BYTE>(strikeOut);
    logFont.lfCharSet = static_cast<BYTE>(charSet);
    logFont.lfOutPrecision = static_cast<BYTE>(outPrecision);
    logFont.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    logFont.lfQuality = static_cast<BYTE>(quality);
    logFont.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

// The product of two ints fits in 64 bits, so the range check sees the exact quotient. Rounding
// works on magnitudes and the sign is put back afterwards: MulDiv(-5, 1, 2) gives (5 + 1) / 2 = 3,
// then -3. A result of -1 can also be a true quotient, so it does not prove a failure.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t{number} * numerator;
    const std::int64_t magnitude =
        (std::llabs(product) + std::llabs(denominator) / 2) / std::llabs(std::int64_t{denominator});
    const std::int64_t result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

CFont* CFont::FromHandle(HFONT font)
{
    return dynamic_cast<CFont*>(CGdiObject::FromHandle(font));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    return Attach(::CreateFontIndirect(logFont));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName)
{
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                               strikeOut, charSet, outPrecision, clipPrecision, quality,
                               pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* dc)
{
    LOGFONT logFont;
    logFont.lfHeight = pointSize;
    logFont.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&logFont, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc)
{
    if (!logFont)
        return FALSE;
    LOGFONT scaled = *logFont;
    const int dotsPerInch = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // A negative height asks for the em rather than the cell. 120 tenths at 96 dots per inch give
    // 120 * 96 / 720 = 16, so -16; the sign of the given height makes no difference.
    scaled.lfHeight = -std::abs(MulDiv(logFont->lfHeight, dotsPerInch, 720));
    return CreateFontIndirect(&scaled);
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    return GetObject(static_cast<int>(sizeof(LOGFONT)), logFont);
}
