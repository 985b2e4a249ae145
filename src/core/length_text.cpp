/*
 * Converts lengths between the program's internal units and the text a user reads or types, and
 * steps through a list of font sizes. Both formatting routines go through FormatInUnit, which
 * scales by the unit's factor, formats the magnitude and puts the sign in front last. Parsing runs
 * the other way: the text may name its own unit, and the unit then picks a plain number, feet with
 * inches, or a fraction of an inch. The token readers share a cursor that they move forward, so
 * each one continues where the one before it stopped.
 */
#include "core/length_text.h"

#include "core/decimal_number.h"
#include "core/formula_names.h"
#include "core/numeric_conversion.h"
#include "platform/text/win_format.h"

#include <array>
#include <cmath>
#include <ctime>

namespace {

// A foot is 3050 internal units, not 12 times 254 = 3048, so the inches beyond a whole foot can
// run slightly past 12. Formatting and parsing both use this pair, and must keep doing so for a
// text to read back as the length it came from.
constexpr double kFootUnits = 3050.0;
constexpr double kInchUnits = 254.0;
// Compared after scaling, so it is a limit in the displayed unit, not in internal units.
constexpr double kZeroBelow = 1e-10;

// Must stay in ascending order: NextFontSize and PrevFontSize stop at the first entry that fits.
constexpr std::array<int, 17> FontSizeTable = {6,  8,  9,  10, 11, 12, 14, 16, 18,
                                               20, 22, 24, 26, 28, 36, 48, 72};

// The decimal forms: the long one of FormatLength, the short one of FormatLengthValue.
enum class DecimalStyle { Long, Short };

// An unknown unit gets the factor 1, which leaves the value in internal units and keeps the table
// from being read out of range.
double FactorOf(int unit)
{
    return IsValidUnit(unit) ? UnitTable[static_cast<std::size_t>(unit)].factor : 1.0;
}

// A range test, so the feet variants must keep consecutive numbers with these two at the ends.
bool IsFeetUnit(int unit)
{
    return unit >= kUnitFeetDecimal && unit <= kUnitFeetFractionalInches;
}

bool IsInchUnit(int unit)
{
    return unit == kUnitInchesDecimal || unit == kUnitInchesFractional;
}

// The feet-and-inches and fractional-inch forms, which write their whole numbers with "%d".
bool IsImperialForm(int unit)
{
    return unit == kUnitFeetDecimalInches || unit == kUnitFeetFractionalInches ||
           unit == kUnitInchesFractional;
}

// Whether the whole feet or inches of a magnitude, even after a fraction carries over, fit an
// int; false for NaN and the infinities.
bool FitsImperialForm(double magnitude)
{
    // Below 2147483647 the whole part is at most 2147483646, so the one that a fraction may carry
    // still fits an int.
    return std::isfinite(magnitude) && magnitude < 2147483647.0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The inches of a length in feet beyond its whole feet, in the table's ratio.
double InchesBeyondFeet(double feet, double wholeFeet)
{
    return (feet - wholeFeet) * kFootUnits / kInchUnits;
}

// The whole number and the 64ths of a length; a fraction that rounds up to one carries over.
std::pair<double, Fraction64> SplitFraction(double value)
{
    double whole = std::floor(value);
    Fraction64 fraction = GetFraction64(value - whole);
    // GetFraction64 reduces 64/64 to 1/1. For 3.995 the rest is 63.68 sixty-fourths, rounded up to
    // 64, so the result is 4 with no fraction instead of "3 1/1".
    if (fraction.numerator == fraction.denominator) {
        whole += 1;
        fraction.numerator = 0;
    }
    return {whole, fraction};
}

// For 1.5 feet the inches are 0.5 * 3050 / 254 = 6.00393..., cut to 6.0039 because the fifth
// decimal is 3, and the text is 1' 6.004". The format then rounds once more, to three decimals.
std::string FormatFeetDecimalInches(double feet)
{
    const double wholeFeet = std::floor(feet);
    double inches = InchesBeyondFeet(feet, wholeFeet);
    // Four decimals, rounded by the fifth.
    if (std::fmod(std::floor(inches * 100000), 10.0) >= 5)
        inches = std::ceil(inches * 10000) / 10000;
    else
        inches = std::floor(inches * 10000) / 10000;
    return FormatWin("%d' %.3f\"", TruncateToInt(wholeFeet), inches);
}

std::string FormatFeetFractionalInches(double feet)
{
    const double wholeFeet = std::floor(feet);
    const auto [wholeInches, fraction] = SplitFraction(InchesBeyondFeet(feet, wholeFeet));
    if (fraction.numerator != 0)
        return FormatWin("%d' %d %d/%d\"", TruncateToInt(wholeFeet), TruncateToInt(wholeInches),
                         fraction.numerator, fraction.denominator);
    return FormatWin("%d' %d\"", TruncateToInt(wholeFeet), TruncateToInt(wholeInches));
}

std::string FormatFractionalInches(double inches)
{
    const auto [whole, fraction] = SplitFraction(inches);
    std::string text;
    // A zero whole part is left out, so half an inch reads "1/2" and not "0 1/2"; only when the
    // fraction is missing as well does the text become "0".
    if (TruncateToInt(whole) != 0)
        text = FormatWin("%d ", TruncateToInt(whole)); // the blank stays without a fraction
    if (fraction.numerator != 0)
        text += FormatWin("%d/%d", fraction.numerator, fraction.denominator);
    if (text.empty())
        return "0";
    return text;
}

std::string FormatDecimal(double magnitude, DecimalStyle style)
{
    const bool isLong = style == DecimalStyle::Long;
    const double exponentBelow = isLong ? 0.001 : 0.1;
    // Zero is kept out of the exponent form by the test above 0 and ends up as "0" below. The
    // limits differ because the short form has one decimal: 0.05 would lose its digits there,
    // while the long form still shows it as 0.0500.
    if (magnitude > 1000000 || (magnitude > 0 && magnitude < exponentBelow))
        return isLong ? FormatWin("%0.4e", magnitude) : FormatWin("%0.1e", magnitude);
    // Whole numbers drop their decimals in both styles: 12 gives "12", while 12.5 gives "12.5000"
    // in the long style and "12.5" in the short one.
    if (std::floor(magnitude) == magnitude)
        return FormatWin("%0.0f", magnitude);
    return isLong ? FormatWin("%0.4f", magnitude) : FormatWin("%0.1f", magnitude);
}

std::string FormatInUnit(double value, int unit, DecimalStyle style)
{
    double scaled = value / FactorOf(unit);
    // The forms below get the magnitude only, since they split off whole feet or inches with
    // floor, which would take -1.5 to -2. The sign comes back at the end from the scaled value.
    double magnitude = std::fabs(scaled);
    if (magnitude < kZeroBelow)
        scaled = magnitude = 0.0; // no minus sign for what shows as zero

    const bool isAngle = unit == kUnitDegrees || unit == kUnitRadians;
    if (isAngle && !std::isfinite(scaled))
        return {}; // angles are not lengths: no digits, nor a sign for an infinity

    std::string text;
    if (IsImperialForm(unit) && !FitsImperialForm(magnitude)) {
        // The whole feet or inches would not fit the form's integer: the decimal feet or
        // inches instead, one text for both routines as the imperial forms have.
        text = FormatDecimal(magnitude, DecimalStyle::Long);
    } else {
        switch (unit) {
        case kUnitFeetDecimalInches: text = FormatFeetDecimalInches(magnitude); break;
        case kUnitFeetFractionalInches: text = FormatFeetFractionalInches(magnitude); break;
        case kUnitInchesFractional: text = FormatFractionalInches(magnitude); break;
        case kUnitDegrees:
        case kUnitRadians: break; // angles are not lengths: no digits
        default: text = FormatDecimal(magnitude, style); break;
        }
    }
    if (scaled < 0)
        text.insert(0, "-");
    return text;
}

double NumberOfToken(std::string_view token)
{
    return ReadLeadingNumber(token).value;
}

// A character that does not fit, or a second decimal point, is dropped without a sign to the
// caller. The reader still moves past it, so an overlong number is cut short and its remaining
// digits do not leak into the next token.
void AppendFractionChar(std::string& token, char c, std::size_t max)
{
    if (token.size() >= max)
        return;
    if (IsDigit(c) || (c == '.' && token.find('.') == std::string::npos))
        token += c;
}

void SkipSpaces(std::string_view& cursor)
{
    while (!cursor.empty() && cursor.front() == ' ')
        cursor.remove_prefix(1);
}

// Copies the number characters of a token into `token` until one of the stop characters or the
// end; gives the stop character (left at the cursor) or 0 at the end.
char ReadFractionToken(std::string_view& cursor, std::string_view stops, std::string& token,
                       std::size_t max, bool* negative = nullptr)
{
    token.clear();
    while (!cursor.empty()) {
        const char c = cursor.front();
        if (stops.find(c) != std::string_view::npos)
            return c;
        // The minus is noted here but never enters the token; readers that pass no flag ignore it.
        if (c == '-' && negative)
            *negative = true;
        AppendFractionChar(token, c, max);
        cursor.remove_prefix(1);
    }
    return '\0';
}

// The unit of ParseLength: an abbreviation after the last blank replaces the caller's unit,
// except that the caller's own variant of feet or of inches stays.
int UnitOfLengthText(std::string_view text, int unit)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return unit;
    // With no blank, everything after the first character is looked up: "5cm" asks for "cm". The
    // text is not empty here, so substr(1) cannot go out of range, and a single character leaves
    // an empty word, which keeps the caller's unit.
    const std::size_t blank = text.rfind(' ');
    const std::string_view word =
        blank == std::string_view::npos ? text.substr(1) : text.substr(blank + 1);
    if (word.empty())
        return unit;
    const int found = LookupUnitAbbreviation(word);
    if (found < 0)
        return unit;
    // The lookup's number is one more than the unit's index; ParseValueWithUnit subtracts one in
    // the same way.
    const int named = found - 1;
    if ((IsFeetUnit(named) && IsFeetUnit(unit)) || (IsInchUnit(named) && IsInchUnit(unit)))
        return unit;
    return named;
}

// A number without a mark counts as feet, one that ends in an inch mark as inches. For 5' 6" the
// first token gives 5 feet, the rest after the foot mark gives 6 inches, and the sum is 5 * 3050 +
// 6 * 254 = 16774. Only the fractional variant reads the rest as a fraction, so 5' 6 1/2" needs
// that unit.
double ParseFeetAndInches(std::string_view text, int unit)
{
    std::string_view cursor = text;
    std::string token;
    const NumberTokenEnd end = ReadNumberToken(cursor, token);
    double feet = 0.0;
    double inches = 0.0;
    if (end == kTokenAtInchMark)
        inches = NumberOfToken(token);
    else
        feet = NumberOfToken(token);
    if (end == kTokenAtFootMark) {
        if (unit == kUnitFeetFractionalInches) {
            inches = ParseFraction(cursor);
        } else {
            ReadNumberToken(cursor, token);
            inches = NumberOfToken(token);
        }
    }
    // A minus sign on either part makes the whole length negative.
    const bool negative = feet < 0 || inches < 0;
    // The parts are added as magnitudes because a minus on the feet applies to the inches too: -5'
    // 6" is -16774, not -15250 + 1524.
    const double length = std::fabs(feet) * kFootUnits + std::fabs(inches) * kInchUnits;
    return negative ? -length : length;
}

} // namespace

std::string FormatLength(double value, int unit, BOOL appendUnit)
{
    std::string text = FormatInUnit(value, unit, DecimalStyle::Long);
    // An unknown unit has no abbreviation in the table, so the text then ends after the number.
    if (appendUnit && IsValidUnit(unit)) {
        text += ' ';
        text += UnitTable[static_cast<std::size_t>(unit)].abbreviation;
    }
    return text;
}

std::string FormatLengthValue(double value, int unit)
{
    return FormatInUnit(value, unit, DecimalStyle::Short);
}

Fraction64 GetFraction64(double fraction)
{
    double sixtyFourths = fraction * 64;
    // 0.3 is 19.2 sixty-fourths, whose first decimal is 2, so it goes down to 19/64.
    if (std::fmod(std::trunc(sixtyFourths * 10), 10.0) >= 5) // by the first decimal digit
        sixtyFourths = std::ceil(sixtyFourths);
    else
        sixtyFourths = std::floor(sixtyFourths);
    Fraction64 result{TruncateToInt(sixtyFourths), 64};
    // Returns before the halving, which would otherwise turn 0/64 into 0/1.
    if (result.numerator < 1)
        return {0, 64};
    // 0.375 starts as 24/64 and is halved three times to 3/8. The denominator test ends the loop
    // for fractions of 2 or more, where the numerator is still even at 2/1.
    while (result.numerator % 2 == 0 && result.denominator > 1) {
        result.numerator /= 2;
        result.denominator /= 2;
    }
    return result;
}

int DecimalUnitOf(int unit)
{
    if (unit == kUnitFeetDecimalInches || unit == kUnitFeetFractionalInches)
        return kUnitFeetDecimal;
    if (unit == kUnitInchesFractional)
        return kUnitInchesDecimal;
    return unit;
}

double ParseLength(std::string_view input, int unit)
{
    std::string text(input);
    // Only the first comma becomes a decimal point.
    if (const auto comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    if (text.empty())
        return 0.0;

    // Must come before the switch, because a unit named in the text also decides which form is
    // parsed. It can even replace an invalid unit from the caller.
    unit = UnitOfLengthText(text, unit);
    switch (unit) {
    case kUnitFeetDecimalInches:
    case kUnitFeetFractionalInches: return ParseFeetAndInches(text, unit);
    case kUnitInchesFractional: {
        std::string_view cursor = text;
        // "1 1/2" gives 1.5 * 254 = 381; the letters of a unit after the fraction are skipped by
        // the token reader.
        return ParseFraction(cursor) * kInchUnits;
    }
    case kUnitDegrees:
    case kUnitRadians: return 0.0;
    default: break;
    }
    if (!IsValidUnit(unit))
        return 0.0;
    return ReadLeadingNumber(text).value * FactorOf(unit);
}

std::optional<double> ParseValueWithUnit(std::string_view input, int defaultUnit)
{
    std::string text(input);
    if (const auto comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    const LeadingNumber number = ReadLeadingNumber(text);
    const std::string_view rest = std::string_view(text).substr(number.length);
    if (!rest.empty()) {
        const int unit = LookupUnitAbbreviation(rest);
        // Unlike ParseLength, which falls back to the caller's unit, an unknown word after the
        // number makes the whole text invalid.
        if (unit < 0)
            return std::nullopt;
        return number.value * FactorOf(unit - 1);
    }
    if (IsValidUnit(defaultUnit))
        return number.value * FactorOf(defaultUnit);
    // Without a valid default unit the bare number is returned unscaled.
    return number.value;
}

int LookupUnitAbbreviation(std::string_view word)
{
    return FindUnitSuffix(word);
}

// Reads up to and past a foot or inch mark, keeping digits, minus signs and the first decimal
// point and dropping the rest. A full token also returns kTokenAtEnd, with the remaining text left
// at the cursor, so that result does not prove that the text is used up.
NumberTokenEnd ReadNumberToken(std::string_view& cursor, std::string& token, std::size_t max)
{
    token.clear();
    while (!cursor.empty() && token.size() < max) {
        const char c = cursor.front();
        cursor.remove_prefix(1);
        if (c == '\'')
            return kTokenAtFootMark;
        if (c == '"')
            return kTokenAtInchMark;
        if (c == '-' || IsDigit(c) || (c == '.' && token.find('.') == std::string::npos))
            token += c;
    }
    return kTokenAtEnd;
}

// Reads a whole number, a fraction, or both, up to an optional inch mark. The first token is a
// numerator if a slash follows it and the whole part otherwise: "3/4" gives 0.75 and "1 3/4" gives
// 1.75. The sign is applied to the finished sum, so "-1 1/2" is -1.5 and not -0.5.
double ParseFraction(std::string_view& cursor, std::size_t max)
{
    bool negative = false;
    const auto signedResult = [&negative](double value) { return negative ? -value : value; };
    std::string token;

    SkipSpaces(cursor);
    const char firstStop = ReadFractionToken(cursor, " /\"", token, max, &negative);
    if (firstStop == '"') {
        cursor.remove_prefix(1);
        return signedResult(NumberOfToken(token));
    }
    double whole = 0.0;
    double numerator = 0.0;
    const bool numeratorKnown = firstStop == '/';
    if (numeratorKnown) {
        numerator = NumberOfToken(token);
        cursor.remove_prefix(1);
    } else {
        whole = NumberOfToken(token);
    }

    SkipSpaces(cursor);
    if (!numeratorKnown) {
        const char secondStop = ReadFractionToken(cursor, "/\"", token, max);
        if (secondStop == '"') {
            cursor.remove_prefix(1);
            return signedResult(whole);
        }
        // The reader stops at a slash or at the end of the text, and nothing may be removed from
        // an empty cursor.
        if (!cursor.empty())
            cursor.remove_prefix(1); // the slash
        numerator = NumberOfToken(token);
    }

    if (ReadFractionToken(cursor, "\"", token, max) == '"')
        cursor.remove_prefix(1);
    const double denominator = NumberOfToken(token);
    // A zero denominator adds nothing: "1 3/0" gives 1.
    if (denominator != 0.0)
        whole += numerator / denominator;
    return signedResult(whole);
}

// Gives the next larger size in the table: 10 becomes 11, and 13, which is not listed, becomes 14.
// The last entry, 72, stays as it is, and so does any size above it.
int NextFontSize(int size)
{
    for (std::size_t index = 0; index < FontSizeTable.size(); ++index) {
        if (FontSizeTable[index] < size)
            continue;
        if (FontSizeTable[index] > size || index + 1 == FontSizeTable.size())
            return FontSizeTable[index];
        return FontSizeTable[index + 1];
    }
    return size;
}

// The mirror image of NextFontSize: 13 becomes 12 and 80 becomes 72, while 6 and anything below it
// stay unchanged.
int PrevFontSize(int size)
{
    // The index is tested before it is lowered, so entry 0 is still visited and the unsigned
    // counter is not used after it wraps.
    for (std::size_t index = FontSizeTable.size(); index-- > 0;) {
        if (FontSizeTable[index] > size)
            continue;
        if (FontSizeTable[index] < size || index == 0)
            return FontSizeTable[index];
        return FontSizeTable[index - 1];
    }
    return size;
}

std::string FormatCurrentTime()
{
    return FormatLocalTime("%H:%M:%S", std::time(nullptr));
}

// Reads the clock on its own, so a date and a time fetched by separate calls can fall on different
// sides of midnight.
std::string FormatCurrentDate()
{
    return FormatLocalTime("%d %b %Y", std::time(nullptr));
}
