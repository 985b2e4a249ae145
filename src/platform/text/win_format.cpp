#include "platform/text/win_format.h"

#include <locale.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

/// The "C" locale as a locale object, made once for the process.
class CCLocale {
public:
    CCLocale() : m_Locale(newlocale(LC_ALL_MASK, "C", locale_t{})) {}
    ~CCLocale()
    {
        if (m_Locale != locale_t{})
            freelocale(m_Locale);
    }
    CCLocale(const CCLocale&) = delete;
    CCLocale& operator=(const CCLocale&) = delete;

    locale_t Get() const { return m_Locale; }

private:
    locale_t m_Locale;
};

locale_t GetCLocale()
{
    static const CCLocale s_Locale;
    return s_Locale.Get();
}

/// Makes the "C" locale the calling thread's locale while it lives; other threads keep theirs.
class CCLocaleScope {
public:
    CCLocaleScope() : m_Previous(uselocale(GetCLocale())) {}
    ~CCLocaleScope() { uselocale(m_Previous); }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_Previous;
};

struct ConversionSpec {
    std::string flags;   // of "-+ #0"
    int width = -1;      // -1: none
    int precision = -1;  // -1: none
    std::string length;  // "", "hh", "h", "l", "ll", "L", "j", "z", "t"
    char conversion = 0; // 0: not a conversion
};

bool HasFlag(const ConversionSpec& spec, char flag)
{
    return spec.flags.find(flag) != std::string::npos;
}

// Saturates instead of overflowing on absurd widths.
int ParseCount(const char*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        const int digit = *p - '0';
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
        ++p;
    }
    return value;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Parses the part of a conversion after its '%'; fetches the '*' width and precision from the
// arguments. Returns the position after the conversion.
const char* ParseSpec(const char* p, ConversionSpec& spec, std::va_list* args)
{
    for (; *p != '\0' && std::strchr("-+ #0'", *p) != nullptr; ++p) {
        if (*p != '\'') // grouping: the "C" locale has none
            spec.flags.push_back(*p);
    }
    if (*p == '*') {
        const int width = va_arg(*args, int);
        if (width < 0)
            spec.flags.push_back('-');
        spec.width = width == INT_MIN ? INT_MAX : std::abs(width);
        ++p;
    } else if (IsDigit(*p)) {
        spec.width = ParseCount(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            const int precision = va_arg(*args, int);
            spec.precision = precision < 0 ? -1 : precision;
            ++p;
        } else {
            spec.precision = ParseCount(p);
        }
    }
    for (const char* length : {"hh", "h", "ll", "l", "L", "q", "j", "z", "t"}) {
        const std::size_t size = std::strlen(length);
        if (std::strncmp(p, length, size) == 0) {
            spec.length = length;
            p += size;
            break;
        }
    }
    if (*p == '\0')
        return p;
    if (std::strchr("diouxXcspneEfFgGaA%", *p) != nullptr)
        spec.conversion = *p;
    return p + 1;
}

std::string BuildSpec(const ConversionSpec& spec)
{
    std::string text = "%" + spec.flags;
    if (spec.width >= 0)
        text += std::to_string(spec.width);
    if (spec.precision >= 0)
        text += "." + std::to_string(spec.precision);
    return text + spec.length + spec.conversion;
}

// The format is one conversion built by BuildSpec from a parsed one, and the value has the type
// that conversion takes, so nothing here can go unchecked that the caller's format did not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename T>
std::string FormatValue(const ConversionSpec& spec, T value)
{
    const std::string format = BuildSpec(spec);
    const int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length <= 0)
        return {}; // nothing, or a wide character the "C" locale cannot write
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format.c_str(), value);
    return text;
}
#pragma GCC diagnostic pop

// The Windows runtime writes at least three exponent digits.
void WidenExponent(std::string& text)
{
    const std::size_t e = text.find_last_of("eE");
    if (e == std::string::npos || e + 2 > text.size())
        return; // %g chose the fixed form
    const std::size_t digits = text.size() - (e + 2);
    if (digits < 3)
        text.insert(e + 2, 3 - digits, '0');
}

void PadToWidth(std::string& text, const ConversionSpec& spec)
{
    if (spec.width < 0 || text.size() >= static_cast<std::size_t>(spec.width))
        return;
    const std::size_t fill = static_cast<std::size_t>(spec.width) - text.size();
    if (HasFlag(spec, '-')) {
        text.append(fill, ' ');
        return;
    }
    if (HasFlag(spec, '0')) {
        const bool signed_ = !text.empty() && std::strchr("+- ", text[0]) != nullptr;
        text.insert(signed_ ? 1 : 0, fill, '0');
        return;
    }
    text.insert(0, fill, ' ');
}

template <typename T>
std::string FormatFloating(const ConversionSpec& spec, T value)
{
    const char c = spec.conversion;
    const bool mayUseExponent = c == 'e' || c == 'E' || c == 'g' || c == 'G';
    if (!mayUseExponent || !std::isfinite(value))
        return FormatValue(spec, value);
    // Written without width first, so that the width can count the widened exponent.
    ConversionSpec bare = spec;
    bare.width = -1;
    std::erase_if(bare.flags, [](char flag) { return flag == '-' || flag == '0'; });
    std::string text = FormatValue(bare, value);
    WidenExponent(text);
    PadToWidth(text, spec);
    return text;
}

std::string FormatSigned(ConversionSpec spec, std::va_list* args)
{
    const std::string& length = spec.length;
    if (length == "l")
        return FormatValue(spec, va_arg(*args, long));
    if (length == "ll" || length == "q" || length == "L") {
        spec.length = "ll";
        return FormatValue(spec, va_arg(*args, long long));
    }
    if (length == "j")
        return FormatValue(spec, va_arg(*args, std::intmax_t));
    if (length == "z")
        return FormatValue(spec, va_arg(*args, std::make_signed_t<std::size_t>));
    if (length == "t")
        return FormatValue(spec, va_arg(*args, std::ptrdiff_t));
    return FormatValue(spec, va_arg(*args, int)); // also hh and h: promoted to int
}

std::string FormatUnsigned(ConversionSpec spec, std::va_list* args)
{
    const std::string& length = spec.length;
    if (length == "l")
        return FormatValue(spec, va_arg(*args, unsigned long));
    if (length == "ll" || length == "q" || length == "L") {
        spec.length = "ll";
        return FormatValue(spec, va_arg(*args, unsigned long long));
    }
    if (length == "j")
        return FormatValue(spec, va_arg(*args, std::uintmax_t));
    if (length == "z")
        return FormatValue(spec, va_arg(*args, std::size_t));
    if (length == "t")
        return FormatValue(spec, va_arg(*args, std::make_unsigned_t<std::ptrdiff_t>));
    return FormatValue(spec, va_arg(*args, unsigned));
}

std::string FormatArgument(const ConversionSpec& spec, std::va_list* args)
{
    switch (spec.conversion) {
    case 'd':
    case 'i': return FormatSigned(spec, args);
    case 'o':
    case 'u':
    case 'x':
    case 'X': return FormatUnsigned(spec, args);
    case 'c':
        if (spec.length == "l")
            return FormatValue(spec, va_arg(*args, std::wint_t));
        return FormatValue(spec, va_arg(*args, int));
    case 's':
        if (spec.length == "l")
            return FormatValue(spec, va_arg(*args, const wchar_t*));
        return FormatValue(spec, va_arg(*args, const char*));
    case 'p': return FormatValue(spec, va_arg(*args, const void*));
    case 'n':
        (void)va_arg(*args, void*); // writing through it is a classic exploit and unused
        return {};
    case '%': return "%";
    default:
        if (spec.length == "L")
            return FormatFloating(spec, va_arg(*args, long double));
        return FormatFloating(spec, va_arg(*args, double));
    }
}

bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

const char* SkipDigits(const char* p)
{
    while (IsDigit(*p))
        ++p;
    return p;
}

// The end of the decimal number at p (after white space and sign), or p when there is none.
const char* ScanDecimal(const char* p)
{
    const char* mantissaEnd = SkipDigits(p);
    bool anyDigit = mantissaEnd != p;
    if (*mantissaEnd == '.') {
        const char* fractionEnd = SkipDigits(mantissaEnd + 1);
        anyDigit = anyDigit || fractionEnd != mantissaEnd + 1;
        mantissaEnd = fractionEnd;
    }
    if (!anyDigit)
        return p;
    if (*mantissaEnd != 'e' && *mantissaEnd != 'E')
        return mantissaEnd;
    const char* exponent = mantissaEnd + 1;
    if (*exponent == '+' || *exponent == '-')
        ++exponent;
    if (!IsDigit(*exponent))
        return mantissaEnd; // "1e" and "1e+" end before the 'e'
    return SkipDigits(exponent);
}

} // namespace

std::string FormatWin(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = FormatWinV(format, args);
    va_end(args);
    return text;
}

std::string FormatWinRuntime(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = FormatWinV(format, args);
    va_end(args);
    return text;
}

std::string FormatWinV(const char* format, std::va_list args)
{
    std::string out;
    if (format == nullptr)
        return out;
    const CCLocaleScope cLocale;
    std::va_list rest;
    va_copy(rest, args);
    const char* p = format;
    while (*p != '\0') {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            out += p;
            break;
        }
        out.append(p, percent);
        ConversionSpec spec;
        const char* next = ParseSpec(percent + 1, spec, &rest);
        if (spec.conversion == 0)
            out.append(percent, next);
        else
            out += FormatArgument(spec, &rest);
        p = next;
    }
    va_end(rest);
    return out;
}

double ParseDoubleC(const char* text, char** end)
{
    // strtod's interface hands back a non-const pointer into the caller's text.
    char* const start = const_cast<char*>(text);
    if (end != nullptr)
        *end = start;
    if (text == nullptr)
        return 0.0;
    const char* p = text;
    while (IsCSpace(*p))
        ++p;
    const char* number = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* numberEnd = ScanDecimal(p);
    if (numberEnd == p)
        return 0.0;
    // Parsed from a copy of exactly the decimal text, so that strtod cannot read more (a hex
    // prefix, "inf") than the Windows runtime would.
    const std::string decimal(number, numberEnd);
    const double value = strtod_l(decimal.c_str(), nullptr, GetCLocale());
    if (end != nullptr)
        *end = start + (numberEnd - text);
    return value;
}

std::string FormatLocalTime(const char* strftimeFormat, std::time_t time)
{
    if (strftimeFormat == nullptr || *strftimeFormat == '\0')
        return {};
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return {};
    constexpr std::size_t kMaxText = 64 * 1024;
    for (std::size_t size = 256; size <= kMaxText; size *= 2) {
        std::string text(size, '\0');
        const std::size_t length =
            strftime_l(text.data(), text.size(), strftimeFormat, &local, GetCLocale());
        if (length > 0) {
            text.resize(length);
            return text;
        }
    }
    return {};
}
