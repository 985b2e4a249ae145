#pragma once

#include <cstdarg>
#include <ctime>
#include <string>

// Number and date text as the Windows C runtime writes and reads it, whatever the user's locale.

/// printf into a string, as the Windows C runtime formats:
/// - always the "C" locale: a decimal point, never a comma, and no grouping;
/// - the exponent of %e and %E, and of %g and %G when they choose the exponent form, has at least
///   three digits: "%0.4e" of 0.0005 gives "5.0000e-004", "%e" of 1e100 "1.000000e+100", "%g" of
///   1e-5 "1e-005". A field width counts the whole text, the widened exponent included
///   ("%12.3e" of -1.5 gives " -1.500e+000");
/// - infinities and NaNs are written in the C99 forms "inf", "-inf" and "nan", not in the old
///   runtime's "1.#INF00" (whose rounding even gave "1.#J" for "%.2f"); their exponent-free text
///   is never widened;
/// - %n stores nothing: its pointer is skipped. An unknown conversion is copied as it stands.
/// Length modifiers follow this platform's types (%ld is a long).
[[gnu::format(printf, 1, 2)]] std::string FormatWin(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatWinV(const char* format, std::va_list args);

/// FormatWin for a format known only at run time (a text from the string table), which the
/// compiler cannot check against the arguments: the caller keeps them matching the format.
std::string FormatWinRuntime(const char* format, ...);

/// strtod in the "C" locale, for the decimal form only: optional white space, an optional sign,
/// digits with at most one point (at least one digit), and an optional exponent ('e' or 'E', an
/// optional sign and at least one digit). As with the Windows C runtime, "inf", "nan" and
/// hexadecimal forms are not numbers ("0x1A" reads 0 and stops at the 'x'). A value too large
/// gives ±HUGE_VAL, one too small 0 (or the nearest subnormal), as strtod does.
/// *end, when end is given, receives the position after the number, or text itself when no
/// number starts there (the value is then 0). A comma is never a decimal separator here: callers
/// that accept one turn it into a point first.
double ParseDoubleC(const char* text, char** end = nullptr);

/// strftime of the local time of `time` in the "C" locale: English month and day names ("%d %b
/// %Y" gives "05 Mar 2024") whatever the user's locale. Empty when the time cannot be converted
/// or the format gives no text.
[[gnu::format(strftime, 1, 0)]] std::string FormatLocalTime(const char* strftimeFormat,
                                                            std::time_t time);
