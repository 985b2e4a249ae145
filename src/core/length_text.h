#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Lengths as users read and type them: in a unit of the unit table, with the feet-and-inches
// and fractional-inch forms of the imperial units. Inside a foot the inches are measured with
// the table's own ratio 3050/254, so a whole foot holds 12.0079 of them. Nothing here depends
// on the locale; the e-notation has the three-digit exponent of the original platform.

/// The value (document units) as text in the unit: "5' 6.000\"" for feet with decimal inches,
/// "2' 6 1/2\"" for feet with fractional inches, "3 1/2" for fractional inches, else decimals
/// ("1.5000", "-1", "5.0000e-004"); NaN and the infinities read "nan", "inf" and "-inf". Whole
/// feet or inches beyond an int read as decimal feet or inches in e-notation ("3.2787e+296").
/// Degrees and radians give no digits (a finite negative angle only its sign). With appendUnit a
/// blank and the unit's abbreviation follow. A unit outside the table counts as document units.
std::string FormatLength(double value, int unit, BOOL appendUnit);

/// The short form: as FormatLength with one decimal ("%0.1f", "%0.1e" below 0.1), never with
/// the abbreviation.
std::string FormatLengthValue(double value, int unit);

/// A fraction in lowest terms with a power-of-two denominator.
struct Fraction64 {
    int numerator = 0;
    int denominator = 64;
};

/// The nearest 64th of a fraction in [0, 1), reduced: 0.999 gives 1/1, 0.02 gives 1/64.
Fraction64 GetFraction64(double fraction);

/// The decimal unit in which dialog fields show a length of this display unit: the feet forms
/// give decimal feet, fractional inches give decimal inches.
int DecimalUnitOf(int unit);

/// Reads a length typed in the unit; a unit abbreviation after the last blank switches the
/// unit (the caller's variant of feet or inches wins). Never fails: text without a number
/// reads as 0, and so does any text in degrees or radians.
double ParseLength(std::string_view text, int unit);

/// A number and an optional unit abbreviation ("12mm", "12 mm"); without one the default unit
/// applies (-1: none). None when something other than an abbreviation follows the number.
std::optional<double> ParseValueWithUnit(std::string_view text, int defaultUnit);

/// The 1-based index of the unit whose abbreviation the word is, or -1.
int LookupUnitAbbreviation(std::string_view word);

/// What ended a token of the imperial forms.
enum NumberTokenEnd { kTokenAtEnd = 0, kTokenAtFootMark = 1, kTokenAtInchMark = 2 };

/// The longest token the imperial tokenisers copy; longer numbers are cut there.
inline constexpr std::size_t kMaxNumberToken = 32;

/// Copies minus signs, digits and the first point from the cursor into the token, skipping
/// everything else, until a foot mark (') or an inch mark (") ends it; the cursor moves past
/// that mark. Stops at the end of the text or after `max` characters were copied.
NumberTokenEnd ReadNumberToken(std::string_view& cursor, std::string& token,
                               std::size_t max = kMaxNumberToken);

/// Reads inches written as "[-]whole numerator/denominator", "numerator/denominator" or
/// "whole", optionally ended by an inch mark, from the cursor.
double ParseFraction(std::string_view& cursor, std::size_t max = kMaxNumberToken);

/// The next larger standard font size (6 ... 72); sizes above 72 are returned unchanged.
int NextFontSize(int size);
/// The next smaller standard font size; sizes below 6 are returned unchanged.
int PrevFontSize(int size);

/// The current local time as "%H:%M:%S".
std::string FormatCurrentTime();
/// The current local date as "%d %b %Y" with an English month abbreviation ("07 Mar 2024").
std::string FormatCurrentDate();
