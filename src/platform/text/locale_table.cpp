#include "platform/text/locale_table.h"

#include "platform/text/code_page.h"

#include <iterator>

namespace {

struct LocaleCodePage {
    WORD language; // a full language id, or a primary language alone (below 0x400)
    int codePage;
};

// Languages whose sublanguages differ in code page are listed by their full id first; the rest
// by primary language. Languages with no ANSI code page (Hindi, Armenian, Georgian, ...) are left
// out.
constexpr LocaleCodePage kLocales[] = {
    {0x0404, 950},  {0x0804, 936},  {0x0C04, 950},  {0x1004, 936},  {0x1404, 950},  {0x041A, 1250},
    {0x081A, 1250}, {0x0C1A, 1251}, {0x101A, 1250}, {0x141A, 1250}, {0x201A, 1251}, {0x042C, 1254},
    {0x082C, 1251}, {0x0443, 1254}, {0x0843, 1251}, {0x01, 1256},   {0x02, 1251},   {0x03, 1252},
    {0x04, 936},    {0x05, 1250},   {0x06, 1252},   {0x07, 1252},   {0x08, 1253},   {0x09, 1252},
    {0x0A, 1252},   {0x0B, 1252},   {0x0C, 1252},   {0x0D, 1255},   {0x0E, 1250},   {0x0F, 1252},
    {0x10, 1252},   {0x11, 932},    {0x12, 949},    {0x13, 1252},   {0x14, 1252},   {0x15, 1250},
    {0x16, 1252},   {0x18, 1250},   {0x19, 1251},   {0x1A, 1250},   {0x1B, 1250},   {0x1C, 1250},
    {0x1D, 1252},   {0x1E, 874},    {0x1F, 1254},   {0x20, 1256},   {0x21, 1252},   {0x22, 1251},
    {0x23, 1251},   {0x24, 1250},   {0x25, 1257},   {0x26, 1257},   {0x27, 1257},   {0x29, 1256},
    {0x2A, 1258},   {0x2C, 1254},   {0x2D, 1252},   {0x2F, 1251},   {0x36, 1252},   {0x38, 1252},
    {0x3E, 1252},   {0x3F, 1251},   {0x40, 1251},   {0x41, 1252},   {0x43, 1254},   {0x44, 1251},
    {0x50, 1251},   {0x56, 1252},   {0x7F, 1252},
};

// One locale per character set: the language a user of that script most likely has.
struct CharsetLocale {
    int charset;
    LCID locale;
};

constexpr CharsetLocale kCharsetLocales[] = {
    {0, kLocaleEnglishUs}, // ANSI
    {238, 0x0405},         // Eastern Europe: Czech
    {204, 0x0419},         // Cyrillic: Russian
    {161, 0x0408},         // Greek
    {162, 0x041F},         // Turkish
    {177, 0x040D},         // Hebrew
    {178, 0x0401},         // Arabic (Saudi Arabia)
    {186, 0x0425},         // Baltic: Estonian
    {163, 0x042A},         // Vietnamese
    {222, 0x041E},         // Thai
    {128, 0x0411},         // Japanese
    {134, 0x0804},         // Simplified Chinese (PRC)
    {129, 0x0412},         // Korean
    {136, 0x0404},         // Traditional Chinese (Taiwan)
};

constexpr WORD kPrimaryLanguageMask = 0x03FF;
constexpr WORD kLanguageNeutral = 0x0000;

} // namespace

LCID GetUserDefaultLCID()
{
    return kLocaleEnglishUs;
}

int AnsiCodePageOfLocale(LCID locale)
{
    WORD language = LOWORD(locale);
    // The neutral language, alone or as "user default" (0x0400) or "system default" (0x0800)
    const bool neutral = (language & kPrimaryLanguageMask) == kLanguageNeutral;
    if (neutral && (language == 0x0000 || language == 0x0400 || language == 0x0800))
        language = LOWORD(GetUserDefaultLCID());
    for (const LocaleCodePage& entry : kLocales) {
        if (entry.language == language)
            return entry.codePage;
    }
    const WORD primary = language & kPrimaryLanguageMask;
    for (const LocaleCodePage& entry : kLocales) {
        if (entry.language == primary)
            return entry.codePage;
    }
    return 0;
}

std::optional<BYTE> CharsetOfLocale(LCID locale)
{
    const int charset = CharsetOfCodePage(AnsiCodePageOfLocale(locale));
    if (charset < 0)
        return std::nullopt;
    return static_cast<BYTE>(charset);
}

std::optional<LCID> LocaleOfCharset(int charset)
{
    for (const CharsetLocale& entry : kCharsetLocales) {
        if (entry.charset == charset)
            return entry.locale;
    }
    return std::nullopt;
}
