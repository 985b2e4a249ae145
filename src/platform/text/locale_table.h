#pragma once

#include "platform/win_types.h"

#include <optional>

// Locale identifiers (LCIDs) and their ANSI code pages, in place of the system's locale database.
// The user's locale is fixed to English (United States); the table knows the ANSI code page of
// the common locales, so that text handed over with a locale (the clipboard) finds its character
// set, and text of a character set can be labelled with a locale.

/// English (United States): the locale of this system's user.
inline constexpr LCID kLocaleEnglishUs = 0x0409;

/// The user's default locale: always English (United States).
LCID GetUserDefaultLCID();

/// The default ANSI code page of a locale (only its low 16 bits, the language id, count); 0 for a
/// locale without one (a Unicode-only language or an unknown id). The neutral user and system
/// defaults stand for the user's locale.
int AnsiCodePageOfLocale(LCID locale);

/// The character set of the locale's ANSI code page; none when the locale has no code page that
/// a character set uses.
std::optional<BYTE> CharsetOfLocale(LCID locale);

/// A locale whose ANSI code page is the character set's code page (English (United States) for
/// the ANSI set, Russian for the Cyrillic set, ...); none for the symbol set and unknown sets.
std::optional<LCID> LocaleOfCharset(int charset);
