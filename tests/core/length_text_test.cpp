/*
 * Checks how lengths become text in a chosen unit and how such text is read back. The expected
 * numbers rest on document units of a tenth of a millimetre, with 254 to the inch and 3050 to the
 * foot. FormatLength gives the long form and FormatLengthValue the short one; ParseLength and
 * ParseValueWithUnit go the other way, and one test sends formatted lengths back through
 * ParseLength. Font size steps and the patterns of the current date and time are covered as well.
 */
#include "core/formula_names.h"
#include "core/length_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// In the decimal units a whole result loses its decimals, so 9150 is "1 yd", while 15 keeps four
// as "1.5000". Very small and very large results turn to e-notation with at least three exponent
// digits. A value that counts as zero is written "0", without the sign of -1e-11.
TEST(LengthTextTest, FormatLengthExamples)
{
    struct Case {
        double value;
        int unit;
        BOOL appendUnit;
        const char* expected;
    };
    // 16774 is 5 * 3050 + 1524, and 1524 / 254 gives 6 inches. Since a foot is 3050 and not 12 *
    // 254 = 3048, 3049 is still 0 feet and 12.004 inches. In the fractional forms 3.999 inches
    // round up to a full inch, which is carried, giving 4 and no fraction. Whole inches without a
    // fraction keep a trailing blank in the inch form, hence two blanks before "in".
    const Case cases[] = {
        {16774, kUnitFeetDecimalInches, FALSE, "5' 6.000\""},
        {4575, kUnitFeetDecimalInches, FALSE, "1' 6.004\""}, // 6.0039 inches
        {3049, kUnitFeetDecimalInches, FALSE, "0' 12.004\""},
        {-16774, kUnitFeetDecimalInches, TRUE, "-5' 6.000\" ft"},
        {7751, kUnitFeetFractionalInches, FALSE, "2' 6 1/2\""},
        {5 * 3050 + 3.999 * 254, kUnitFeetFractionalInches, FALSE, "5' 4\""},
        {889, kUnitInchesFractional, TRUE, "3 1/2 in"},
        {508, kUnitInchesFractional, FALSE, "2 "},
        {508, kUnitInchesFractional, TRUE, "2  in"},
        {0.0254, kUnitInchesFractional, FALSE, "0"},
        {127, kUnitInchesFractional, FALSE, "1/2"},
        {-127, kUnitInchesFractional, FALSE, "-1/2"},
        {-10, kUnitMillimeters, TRUE, "-1 mm"},
        {15, kUnitMillimeters, FALSE, "1.5000"},
        {1e-11, kUnitMillimeters, FALSE, "0"},
        {-1e-11, kUnitMillimeters, FALSE, "0"},
        {0.005, kUnitMillimeters, FALSE, "5.0000e-004"},
        {2e8, kUnitMillimeters, FALSE, "2.0000e+007"},
        {317.5, kUnitInchesDecimal, TRUE, "1.2500 in"},
        {9150, kUnitYards, TRUE, "1 yd"},
        {18520000, kUnitMiles, TRUE, "1 mi"},
        {1, kUnitDegrees, FALSE, ""}, // angles have no length digits
        {15, 99, TRUE, "15"},         // an unknown unit counts as document units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in unit " << c.unit);
        EXPECT_EQ(FormatLength(c.value, c.unit, c.appendUnit), c.expected);
    }
}

// One decimal instead of four: 0.9 is 0.09 mm and comes out as "9.0e-002", where a plain single
// decimal would read 0.1. The feet-and-inches and fraction forms have no shorter version and match
// FormatLength.
TEST(LengthTextTest, FormatLengthValueIsTheShortForm)
{
    EXPECT_EQ(FormatLengthValue(15, kUnitMillimeters), "1.5");
    EXPECT_EQ(FormatLengthValue(0.5, kUnitMillimeters), "5.0e-002");
    EXPECT_EQ(FormatLengthValue(100, kUnitMillimeters), "10");
    EXPECT_EQ(FormatLengthValue(0.9, kUnitMillimeters), "9.0e-002");
    EXPECT_EQ(FormatLengthValue(16774, kUnitFeetDecimalInches), "5' 6.000\"");
    EXPECT_EQ(FormatLengthValue(889, kUnitInchesFractional), "3 1/2");
}

TEST(LengthTextTest, FormattingSurvivesNonFiniteValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // The decimal forms write the infinities and NaN as words, huge values in e-notation; the
    // angles have no digits.
    struct Case {
        double value;
        int unit;
        const char* longForm;
        const char* shortForm;
    };
    // The units -1 and kUnitCount lie outside the table, so their values are not converted: 1e300
    // stays at e+300, while millimetres divide by ten to e+299 and inches by 254 to 3.9370e+297.
    const Case cases[] = {
        {nan, kUnitMillimeters, "nan", "nan"},
        {inf, kUnitMillimeters, "inf", "inf"},
        {-inf, kUnitMeters, "-inf", "-inf"},
        {nan, -1, "nan", "nan"},
        {inf, kUnitCount, "inf", "inf"},
        {-inf, kUnitFeetDecimal, "-inf", "-inf"},
        {1e300, kUnitMillimeters, "1.0000e+299", "1.0e+299"},
        {-1e300, kUnitInchesDecimal, "-3.9370e+297", "-3.9e+297"},
        {1e300, -1, "1.0000e+300", "1.0e+300"},
        {nan, kUnitDegrees, "", ""},
        {inf, kUnitRadians, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in unit " << c.unit);
        EXPECT_EQ(FormatLength(c.value, c.unit, FALSE), c.longForm);
        EXPECT_EQ(FormatLengthValue(c.value, c.unit), c.shortForm);
    }

    // In every unit: a short text, the abbreviation appended after a blank, and the same text
    // from both routines where their forms agree (feet and inches, fractions, angles).
    const double odd[] = {nan, inf, -inf, 1e300, -1e300};
    for (const double value : odd) {
        // Runs one past the valid units at both ends, so unknown units are covered too.
        for (int unit = -1; unit <= kUnitCount; ++unit) {
            SCOPED_TRACE(testing::Message() << value << " in unit " << unit);
            const std::string plain = FormatLength(value, unit, FALSE);
            const std::string shortForm = FormatLengthValue(value, unit);
            // Written out in full, 1e300 would take 301 digits; the limit shows that no form does
            // so.
            EXPECT_LE(plain.size(), 32u) << plain;
            EXPECT_LE(shortForm.size(), 32u) << shortForm;
            // The table may only be indexed once IsValidUnit agrees, as -1 would turn into a huge
            // index. For angles the plain text is empty, which leaves a blank and the
            // abbreviation.
            const std::string expectedWithUnit =
                IsValidUnit(unit)
                    ? plain + " " +
                          std::string(UnitTable[static_cast<std::size_t>(unit)].abbreviation)
                    : plain;
            EXPECT_EQ(FormatLength(value, unit, TRUE), expectedWithUnit);
            const bool sameForms =
                unit == kUnitFeetDecimalInches || unit == kUnitFeetFractionalInches ||
                unit == kUnitInchesFractional || unit == kUnitDegrees || unit == kUnitRadians;
            if (sameForms) {
                EXPECT_EQ(shortForm, plain);
            }
        }
    }
}

// The feet-and-inches and fractional-inch forms once wrote "2147483647' -nan\"" for an infinity,
// "0" for NaN, and an angle of minus infinity as "-". Values whose whole feet or inches do not
// fit the forms' integers now read as the decimal feet or inches; angles stay without digits.
TEST(LengthTextTest, ImperialAndAngleFormsSurviveNonFiniteAndHugeValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int unit;
        const char* expected;
    };
    // The forms write whole feet or inches up to 2147483646, one below the largest int; from
    // 2147483647 on the decimal form takes over with "2.1475e+009". The products at this boundary
    // are far below 2^53 and thus exact in a double, so rounding cannot push a case across it.
    const Case cases[] = {
        {nan, kUnitFeetDecimalInches, "nan"},
        {nan, kUnitFeetFractionalInches, "nan"},
        {nan, kUnitInchesFractional, "nan"},
        {-nan, kUnitInchesFractional, "nan"},
        {inf, kUnitFeetDecimalInches, "inf"},
        {inf, kUnitFeetFractionalInches, "inf"},
        {inf, kUnitInchesFractional, "inf"},
        {-inf, kUnitFeetDecimalInches, "-inf"},
        {-inf, kUnitFeetFractionalInches, "-inf"},
        {-inf, kUnitInchesFractional, "-inf"},
        {1e300, kUnitFeetDecimalInches, "3.2787e+296"},
        {-1e300, kUnitFeetFractionalInches, "-3.2787e+296"},
        {1e300, kUnitInchesFractional, "3.9370e+297"},
        {-1e300, kUnitInchesFractional, "-3.9370e+297"},
        // The largest whole feet and inches the forms still write, and the first they cannot.
        {2147483646.0 * 3050, kUnitFeetDecimalInches, "2147483646' 0.000\""},
        {2147483646.0 * 3050, kUnitFeetFractionalInches, "2147483646' 0\""},
        {2147483646.5 * 254, kUnitInchesFractional, "2147483646 1/2"},
        {-2147483646.5 * 254, kUnitInchesFractional, "-2147483646 1/2"},
        {2147483647.0 * 3050, kUnitFeetDecimalInches, "2.1475e+009"},
        {-2147483647.0 * 3050, kUnitFeetFractionalInches, "-2.1475e+009"},
        {2147483647.0 * 254, kUnitInchesFractional, "2.1475e+009"},
        // Angles: no digits, and no sign for minus infinity.
        {-inf, kUnitDegrees, ""},
        {-inf, kUnitRadians, ""},
        {inf, kUnitDegrees, ""},
        {nan, kUnitRadians, ""},
        {-nan, kUnitDegrees, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in unit " << c.unit);
        EXPECT_EQ(FormatLength(c.value, c.unit, FALSE), c.expected);
        // The short routine gives the same text here, so its fallback for these units keeps four
        // decimals, unlike its usual single one.
        EXPECT_EQ(FormatLengthValue(c.value, c.unit), c.expected);
        EXPECT_EQ(FormatLength(c.value, c.unit, TRUE),
                  std::string(c.expected) + " " +
                      std::string(UnitTable[static_cast<std::size_t>(c.unit)].abbreviation));
    }
}

// The fraction is rounded to 64ths and then reduced: 0.0234375 * 64 is 1.5, which rounds up to
// 2/64 and becomes 1/32, while 0.0078 * 64 is 0.4992 and becomes 0. A zero result keeps the
// denominator 64, and negative or NaN input counts as zero. Since 0.999 gives 1/1, a caller has to
// carry that into the whole number.
TEST(LengthTextTest, GetFraction64RoundsToTheNearest64th)
{
    struct Case {
        double fraction;
        int numerator;
        int denominator;
    };
    const Case cases[] = {
        {0.999, 1, 1},   {0.0234375, 1, 32}, {0.02, 1, 64}, {0.5, 1, 2},           {0.0, 0, 64},
        {0.0078, 0, 64}, {0.75, 3, 4},       {-0.5, 0, 64}, {std::nan(""), 0, 64}, {5.0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        const Fraction64 result = GetFraction64(c.fraction);
        EXPECT_EQ(result.numerator, c.numerator);
        EXPECT_EQ(result.denominator, c.denominator);
    }
}

TEST(LengthTextTest, ParseLengthExamples)
{
    struct Case {
        const char* text;
        // Applies where the text names no unit of its own: "12 mm" read in metres is still 120.
        int unit;
        double expected;
    };
    // A minus sign covers feet and inches together, so "-5' 6\"" is -(15250 + 1524) = -16774. A
    // comma serves as decimal point. Empty or unreadable text, angles and unknown units all give
    // 0, so the caller cannot tell them from a length of zero. The mile is 1852 m.
    const Case cases[] = {
        {"12 mm", kUnitMeters, 120},
        {"12mm", kUnitMeters, 120000}, // the word is "2mm": not a unit
        {"5m", kUnitMillimeters, 50000},
        {"2 ft", kUnitFeetFractionalInches, 6100},
        {"2 ft", kUnitMillimeters, 6100},
        {"5' 3 1/2\"", kUnitFeetFractionalInches, 16139},
        {"-5' 6\"", kUnitFeetDecimalInches, -16774},
        {"5' 6.5\"", kUnitFeetDecimalInches, 16901},
        {"6\"", kUnitFeetDecimalInches, 1524},
        {"1,5", kUnitMillimeters, 15},
        {"90 deg", kUnitMillimeters, 0},
        {"12", kUnitDegrees, 0},
        {"12", kUnitRadians, 0},
        {"12", 99, 0},
        {"12", -1, 0},
        {"", kUnitMillimeters, 0},
        {"   ", kUnitMillimeters, 0},
        {"abc", kUnitMillimeters, 0},
        {"2 yd", kUnitMillimeters, 18300},
        {"2 in.", kUnitMillimeters, 508},
        {"3 1/2", kUnitInchesFractional, 889},
        {"3 1/2 in", kUnitInchesFractional, 889},
        {"1/2\"", kUnitInchesFractional, 127},
        {"-1/2\"", kUnitInchesFractional, -127},
        {"1 mi", kUnitMillimeters, 18520000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in unit " << c.unit);
        EXPECT_DOUBLE_EQ(ParseLength(c.text, c.unit), c.expected);
    }
}

// Reading "1.5" as 15 inches and dropping the minus sign of "-3 \"" were faults of the
// fractional-inch reader; these texts now read as a user means them.
TEST(LengthTextTest, FractionalInchesKeepDecimalPointsAndSigns)
{
    EXPECT_DOUBLE_EQ(ParseLength("1.5\"", kUnitInchesFractional), 1.5 * 254);
    EXPECT_DOUBLE_EQ(ParseLength("1.5 in", kUnitInchesFractional), 1.5 * 254);
    EXPECT_DOUBLE_EQ(ParseLength("-3 \"", kUnitInchesFractional), -3 * 254);
    EXPECT_DOUBLE_EQ(ParseLength("2' 1.5\"", kUnitFeetFractionalInches), 2 * 3050 + 1.5 * 254);
    // A second decimal point is dropped and the digits after it still count, giving 1.25.
    EXPECT_DOUBLE_EQ(ParseLength("1.2.5\"", kUnitInchesFractional), 1.25 * 254);
}

// Formatting rounds, so the value need not come back exactly. In fractional inches 16774 is
// 66.0394, written with the nearest 64th as 66 3/64; that reads back as about 16775.9, 1.9 units
// off and just within the allowed 254 / 128 = 1.98.
TEST(LengthTextTest, FormattedLengthsReadBack)
{
    const double values[] = {16774, -16774, 7751, 889, 127, 30500, 254};
    const int units[] = {kUnitFeetDecimalInches, kUnitFeetFractionalInches, kUnitInchesFractional,
                         kUnitMillimeters, kUnitMeters};
    for (const double value : values) {
        for (const int unit : units) {
            SCOPED_TRACE(testing::Message() << value << " in unit " << unit);
            const std::string text = FormatLength(value, unit, TRUE);
            EXPECT_NEAR(ParseLength(text, unit), value, 254.0 / 128) << text; // half a 64th
        }
    }
}

// Stricter about units than ParseLength, and able to report failure: an unknown unit, or even a
// blank after a known one, gives no value instead of 0. The unit may follow the number directly. A
// bare number with an invalid default unit comes back unconverted, and an empty text is 0.
TEST(LengthTextTest, ParseValueWithUnit)
{
    struct Case {
        const char* text;
        int defaultUnit;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12mm", -1, 120}, {"12 mm", -1, 120},  {"12", kUnitMillimeters, 120},
        {"12", -1, 12},    {"12", 99, 12},      {"1,5 cm", -1, 150},
        {"2in.", -1, 508}, {"12 xx", 8, {}},    {"12 mm ", 8, {}},
        {"12mmm", -1, {}}, {"-3ft", -1, -9150}, {"", kUnitInchesDecimal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseValueWithUnit(c.text, c.defaultUnit), c.expected);
    }
    // The results are indexes of units. A leading blank is ignored, but the rest must match an
    // abbreviation as a whole, so "inches" is not found.
    EXPECT_EQ(LookupUnitAbbreviation("ft"), 2);
    EXPECT_EQ(LookupUnitAbbreviation(" in."), 5);
    EXPECT_EQ(LookupUnitAbbreviation("inches"), -1);
    // The feet-and-inches and fraction units map to the decimal unit of the same measure; a unit
    // that is decimal already maps to itself.
    EXPECT_EQ(DecimalUnitOf(kUnitFeetFractionalInches), kUnitFeetDecimal);
    EXPECT_EQ(DecimalUnitOf(kUnitInchesFractional), kUnitInchesDecimal);
    EXPECT_EQ(DecimalUnitOf(kUnitPoints), kUnitPoints);
}

TEST(LengthTextTest, ReadNumberTokenStopsAtFootAndInchMarks)
{
    // Each call replaces the token and moves the cursor past what it has read, the foot or inch
    // mark included, so repeated calls walk through one text. The second point in "6.5.1" is
    // dropped.
    std::string_view cursor = "-5' 6.5.1\" rest";
    std::string token;
    EXPECT_EQ(ReadNumberToken(cursor, token), kTokenAtFootMark);
    EXPECT_EQ(token, "-5");
    EXPECT_EQ(ReadNumberToken(cursor, token), kTokenAtInchMark);
    EXPECT_EQ(token, "6.51");
    EXPECT_EQ(cursor, " rest");
    // The rest holds no digits: the call runs to the end and leaves the token empty.
    EXPECT_EQ(ReadNumberToken(cursor, token), kTokenAtEnd);
    EXPECT_EQ(token, "");

    const std::string digits(100, '7');
    // The cursor is only a view, so the string of digits must outlive it.
    cursor = digits;
    // At the limit of 32 characters reading stops and the other 68 stay in the cursor. The result
    // is kTokenAtEnd here too, so only the cursor tells whether text remains.
    EXPECT_EQ(ReadNumberToken(cursor, token, 32), kTokenAtEnd);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(cursor.size(), 68u);
}

TEST(LengthTextTest, FontSizesStepThroughTheStandardList)
{
    struct Case {
        int size;
        int next;
        int previous;
    };
    // A size between two entries goes to its neighbours, as 29 does to 36 and 28. Beyond the ends
    // a step never moves the wrong way: 100 stays at 100 going up but drops to 72 going down, and
    // -5 rises to 6 but stays at -5 going down.
    const Case cases[] = {
        {10, 11, 9}, {13, 14, 12}, {72, 72, 48}, {100, 100, 72}, {6, 8, 6},
        {3, 6, 3},   {-5, 6, -5},  {36, 48, 28}, {29, 36, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(NextFontSize(c.size), c.next);
        EXPECT_EQ(PrevFontSize(c.size), c.previous);
    }
}

namespace {

// Whether the text has the pattern's shape: '9' stands for a digit, 'M' for a month letter,
// anything else for itself.
bool HasShape(const std::string& text, const std::string& pattern)
{
    // Equal lengths are required first, so that one index serves both strings below.
    if (text.size() != pattern.size())
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        const char p = pattern[index];
        // 'M' accepts a letter from the set at any place, so "Jaa" would fit "MMM"; the date test
        // therefore looks up the month's name as well.
        const bool fits = p == '9' ? (c >= '0' && c <= '9')
                          : p == 'M'
                              ? std::string("JFMASONDaceopruglvtbyn").find(c) != std::string::npos
                              : c == p;
        if (!fits)
            return false;
    }
    return true;
}

} // namespace

TEST(LengthTextTest, CurrentDateAndTimeHaveTheirPatterns)
{
    EXPECT_TRUE(HasShape(FormatCurrentTime(), "99:99:99")) << FormatCurrentTime();
    // Taken once, so that the shape and the month are checked on the same text even around
    // midnight.
    const std::string date = FormatCurrentDate();
    ASSERT_TRUE(HasShape(date, "99 MMM 9999")) << date;
    // Two digits for the day and a blank come first, so the month starts at index 3; the ASSERT
    // above guarantees the length.
    const std::string month = date.substr(3, 3);
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(month), std::string::npos)
        << date;
}
