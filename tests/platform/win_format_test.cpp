/*
 * Tests number and time formatting that gives the same text under any locale and writes exponents
 * with at least three digits, as the older Windows C runtime does. FormatWin and FormatWinRuntime
 * build strings from printf formats, ParseDoubleC reads numbers back and FormatLocalTime writes
 * dates with English names. The expected values are fixed strings, except for times, which are
 * worked out in the time zone of the machine. Some tests switch the whole process to a foreign
 * locale through CCommaLocale and are skipped when none is installed.
 */
#include "platform/text/win_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

/// Switches the process to a locale that writes numbers with a decimal comma (and names months
/// in another language), when one is installed; the previous locale comes back at the end.
class CCommaLocale {
public:
    // Passing nullptr only asks for the current locale. The answer is copied into a string because
    // a later setlocale call may overwrite the buffer it points to.
    CCommaLocale() : m_Previous(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "ru_RU.UTF-8", "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8"}) {
            // A name that setlocale accepts is not enough: the locale must also write a decimal
            // comma. The first one that does stays in force.
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::string(std::localeconv()->decimal_point) == ",") {
                m_Active = true;
                return;
            }
        }
        // Needed because a locale without a comma may have been set on the way through the list.
        std::setlocale(LC_ALL, m_Previous.c_str());
    }
    ~CCommaLocale() { std::setlocale(LC_ALL, m_Previous.c_str()); }
    // A copy would put the old locale back when it ends, while the first object is still meant to
    // hold the foreign one.
    CCommaLocale(const CCommaLocale&) = delete;
    CCommaLocale& operator=(const CCommaLocale&) = delete;

    // To be asked before anything else: without a comma locale the tests would pass and prove
    // nothing.
    bool IsActive() const { return m_Active; }

private:
    std::string m_Previous;
    bool m_Active = false;
};

// 1.5 as the C library writes it in the process's locale.
std::string OneAndAHalfInTheLocale()
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    return buffer;
}

// tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. timegm takes the
// fields as UTC, which makes the result the same on every machine.
std::time_t NoonUtc(int year, int month, int day)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = 12;
    time.tm_min = 34;
    time.tm_sec = 56;
    return timegm(&time);
}

// The expected texts are built from these fields, so the tests hold in whatever time zone they
// run.
std::tm LocalTimeOf(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Sunday because tm_wday counts from there.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

} // namespace

TEST(WinFormatTest, ExponentsHaveAtLeastThreeDigits)
{
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // The C library writes 0.0005 as "5.0000e-04", which has to become "5.0000e-004", while an
    // exponent that already has three digits, as in 1e100, stays. With %g the value decides:
    // 0.0001 is written in fixed form and has no exponent, 1e-5 has one.
    const Case cases[] = {
        {"%0.4e", 0.0005, "5.0000e-004"},
        {"%0.1e", 0.05, "5.0e-002"},
        {"%e", 1e100, "1.000000e+100"},
        {"%e", 0.0, "0.000000e+000"},
        {"%e", -1.5, "-1.500000e+000"},
        {"%e", 1e-310, "1.000000e-310"},
        {"%E", 12345.678, "1.234568E+004"},
        {"%.0e", 5.0, "5e+000"},
        {"%#.0e", 5.0, "5.e+000"},
        {"%+e", 1.0, "+1.000000e+000"},
        {"% e", 1.0, " 1.000000e+000"},
        {"%g", 1e-5, "1e-005"},
        {"%g", 1234567.0, "1.23457e+006"},
        {"%g", -1e300, "-1e+300"},
        {"%#g", 1e20, "1.00000e+020"},
        {"%G", 1e-10, "1E-010"},
        {"%g", 0.0001, "0.0001"}, // fixed form: nothing to widen
        {"%g", 123456.0, "123456"},
        {"%g", 0.0, "0"},
        {"%f", 1e20, "100000000000000000000.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatWinRuntime(c.format, c.value), c.expected);
    }
    EXPECT_EQ(FormatWin("%Le", 1e-5L), "1.000000e-005");
    EXPECT_EQ(FormatWin("x=%0.4e y=%0.4e", 0.0005, 2e7), "x=5.0000e-004 y=2.0000e+007");
}

TEST(WinFormatTest, FieldWidthCountsTheWidenedExponent)
{
    // "-1.500e+000" has 11 characters, so a width of 12 leaves one space. Widening the exponent
    // after padding would give 13 characters, since the C library fills up the shorter
    // "-1.500e+00" with two spaces.
    EXPECT_EQ(FormatWin("%12.3e", -1.5), " -1.500e+000");
    EXPECT_EQ(FormatWin("%-14.2e|", 1.5), "1.50e+000     |");
    // The zeros go between the sign and the digits: "-1.50e+000" has 10 characters, and four zeros
    // make 14.
    EXPECT_EQ(FormatWin("%014.2e", -1.5), "-00001.50e+000");
    EXPECT_EQ(FormatWin("%+012.2e", 1.5), "+001.50e+000");
    EXPECT_EQ(FormatWin("%*.*e", 12, 2, 1.5), "   1.50e+000");
    EXPECT_EQ(FormatWin("%*e|", -15, 1.0), "1.000000e+000  |"); // negative width: left-justified
    EXPECT_EQ(FormatWin("%10.2e", 1e100), " 1.00e+100");
    EXPECT_EQ(FormatWin("%15g", 1e-5), "         1e-005");
    EXPECT_EQ(FormatWin("%-8g|", 1e-5), "1e-005  |");
    EXPECT_EQ(FormatWin("%08.3g", 0.5), "000000.5");
    EXPECT_EQ(FormatWin("%5.2f", 3.14159), " 3.14");
    EXPECT_EQ(FormatWin("%3e", 1.0), "1.000000e+000"); // a width smaller than the text
}

TEST(WinFormatTest, InfinitiesAndNansUseTheC99Forms)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FormatWin("%e", inf), "inf");
    EXPECT_EQ(FormatWin("%E", inf), "INF");
    // Precision means nothing for an infinity, but the width still counts: five spaces and three
    // letters make 8.
    EXPECT_EQ(FormatWin("%8.2e", inf), "     inf");
    EXPECT_EQ(FormatWin("%-6g|", -inf), "-inf  |");
    EXPECT_EQ(FormatWin("%f", nan), "nan");
    EXPECT_EQ(FormatWin("%g", nan), "nan");
}

TEST(WinFormatTest, OtherConversionsFormatAsPrintfDoes)
{
    EXPECT_EQ(FormatWin("%s=%d (%5.2f) %x %c %%", "x", 42, 3.14159, 255u, 'A'),
              "x=42 ( 3.14) ff A %");
    EXPECT_EQ(FormatWin("%-20s|", "left"), "left                |");
    EXPECT_EQ(FormatWin("%.3s", "abcdef"), "abc");
    EXPECT_EQ(FormatWin("%04d|%-4d|%+d", 7, 7, 7), "0007|7   |+7");
    EXPECT_EQ(FormatWin("%8.8lX,%4.4X,%2.2x", 0x64818D10ul, 0x4F9Bu, 0xEAu), "64818D10,4F9B,ea");
    // Shifting 1L by 40 needs a long of 64 bits, as on 64-bit Linux.
    EXPECT_EQ(FormatWin("%ld %lld %llu", 1L << 40, -(1LL << 62), ~0ULL),
              "1099511627776 -4611686018427387904 18446744073709551615");
    // hh and h cut the value to its low 8 or 16 bits: 300 - 256 is 44, and 70000 - 65536 is 4464.
    EXPECT_EQ(FormatWin("%zu %hhd %hd", std::size_t{12}, 300, 70000), "12 44 4464");
    EXPECT_EQ(FormatWin("%.*f", 2, 2.005), "2.00"); // the binary value is below 2.005
    EXPECT_EQ(FormatWin("%s", ""), "");
    EXPECT_EQ(FormatWin("no conversions"), "no conversions");
}

TEST(WinFormatTest, RuntimeFormatsSurviveOddConversions)
{
    int count = -1;
    EXPECT_EQ(FormatWinRuntime("a%nb", &count), "ab");
    EXPECT_EQ(count, -1); // %n stores nothing
    // An unknown conversion is copied as text and takes no argument, so the 5 is still there for
    // %d.
    EXPECT_EQ(FormatWinRuntime("%y and %d", 5), "%y and 5");
    EXPECT_EQ(FormatWinRuntime("100%"), "100%");
    // A conversion that the end of the format cuts short is also copied as it stands.
    EXPECT_EQ(FormatWinRuntime("%5"), "%5");
    EXPECT_EQ(FormatWinRuntime(nullptr), "");
}

TEST(WinFormatTest, ParseDoubleReadsTheDecimalFormOnly)
{
    struct Case {
        const char* text;
        double value;
        int consumed;
    };
    const double huge = HUGE_VAL;
    // The third field counts every character used, leading white space included: two spaces and
    // "-2.5e3" make 8. An exponent without digits is left unread, so "1e+" uses only the 1, and
    // "0x1A" stops after the 0. When there is no number at all, nothing is used, not even the
    // spaces in "  e5". Too large a value gives an infinity and too small a one gives 0, both with
    // the whole text used.
    const Case cases[] = {
        {"1.5", 1.5, 3},      {"  -2.5e3xyz", -2500.0, 8},
        {"+.5", 0.5, 3},      {"5.", 5.0, 2},
        {"1e", 1.0, 1},       {"1e+", 1.0, 1},
        {"1E-2", 0.01, 4},    {"12mm", 12.0, 2},
        {" \t\n7", 7.0, 4},   {"1,5", 1.0, 1},
        {"0x1A", 0.0, 1},     {"1e999", huge, 5},
        {"-1e999", -huge, 6}, {"0.1", 0.1, 3},
        {"1e-400", 0.0, 6},   {"inf", 0.0, 0},
        {"-nan", 0.0, 0},     {".", 0.0, 0},
        {"-", 0.0, 0},        {"", 0.0, 0},
        {"  e5", 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char* end = nullptr;
        EXPECT_EQ(ParseDoubleC(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.consumed);
    }
    // -0.0 equals 0.0 in a comparison, so the sign has to be checked by itself.
    EXPECT_TRUE(std::signbit(ParseDoubleC("-0")));
    EXPECT_EQ(ParseDoubleC("3.25"), 3.25);
    EXPECT_EQ(ParseDoubleC(nullptr), 0.0);
}

TEST(WinFormatTest, FormattedNumbersParseBackExactly)
{
    // The list reaches from the smallest double above zero, 5e-324, to the largest finite one.
    const double values[] = {0.1, 1e-300, 123456789.125, -2.5e-7, 5e-324, 1.7976931348623157e308};
    for (const double value : values) {
        SCOPED_TRACE(value);
        // 17 significant digits are enough to bring back any double exactly. %.17g and %.16E give
        // 17, the latter with one digit before the point, and %.17e gives 18.
        for (const char* format : {"%.17e", "%.17g", "%.16E"}) {
            const std::string text = FormatWinRuntime(format, value);
            char* end = nullptr;
            EXPECT_EQ(ParseDoubleC(text.c_str(), &end), value) << text;
            EXPECT_EQ(*end, '\0');
        }
    }
}

TEST(WinFormatTest, NumbersIgnoreTheUsersLocale)
{
    const CCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // If snprintf still wrote a point here, the checks below could not show that FormatWin ignores
    // the locale.
    ASSERT_EQ(OneAndAHalfInTheLocale(), "1,5"); // the locale is in force

    EXPECT_EQ(FormatWin("%.2f %0.4e %g", 1.5, 0.0005, 2.5), "1.50 5.0000e-004 2.5");
    char* end = nullptr;
    const char* text = "1.25e1 rest";
    EXPECT_EQ(ParseDoubleC(text, &end), 12.5);
    // "1.25e1" has six characters.
    EXPECT_EQ(end, text + 6);
    EXPECT_EQ(ParseDoubleC("1,5"), 1.0);

    EXPECT_EQ(OneAndAHalfInTheLocale(), "1,5"); // and is still in force afterwards
}

TEST(WinFormatTest, LocalTimeHasEnglishMonthNames)
{
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        const std::time_t time = NoonUtc(2024, month, 15);
        const std::tm local = LocalTimeOf(time);
        // The month comes from kMonths and the rest are plain integers, so the expected text does
        // not depend on the locale.
        char expected[32];
        std::snprintf(expected, sizeof expected, "%02d %s %d", local.tm_mday, kMonths[local.tm_mon],
                      local.tm_year + 1900);
        EXPECT_EQ(FormatLocalTime("%d %b %Y", time), expected);
    }
}

TEST(WinFormatTest, LocalTimeOfDay)
{
    const std::time_t time = NoonUtc(2024, 3, 15);
    const std::tm local = LocalTimeOf(time);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    EXPECT_EQ(FormatLocalTime("%H:%M:%S", time), expected);
}

TEST(WinFormatTest, MonthNamesIgnoreTheUsersLocale)
{
    const CCommaLocale other;
    if (!other.IsActive())
        GTEST_SKIP() << "no non-English locale is installed";
    const std::time_t time = NoonUtc(2024, 5, 15); // "Mai" in German, "mai" in French
    const std::tm local = LocalTimeOf(time);
    char native[32];
    std::strftime(native, sizeof native, "%b", &local);
    // A locale that also wrote "May" could not show which of the two names FormatLocalTime used.
    ASSERT_NE(std::string(native), kMonths[local.tm_mon]); // the locale is in force
    // The short and the long English name of this month are the same word.
    EXPECT_EQ(FormatLocalTime("%b %B", time), "May May");
    EXPECT_EQ(FormatLocalTime("%a", time), kDays[local.tm_wday]);
}
