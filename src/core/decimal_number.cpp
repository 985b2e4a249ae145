/*
 * Reads decimal text into doubles by two routes: a general one through ParseDoubleC, and a quick
 * one that gathers plain digits into an integer and divides once. The quick route falls back on
 * the general one where its operands might not be exact.
 */
#include "core/decimal_number.h"

#include "platform/text/win_format.h"

#include <cstdint>
#include <iterator>
#include <string>

LeadingNumber ReadLeadingNumber(std::string_view text)
{
    // A zero-terminated copy: the view need not be terminated, and a zero byte inside it
    // simply ends the number.
    const std::string copy(text);
    char* end = nullptr;
    const double value = ParseDoubleC(copy.c_str(), &end);
    if (end == copy.c_str())
        return {};
    return {value, static_cast<std::size_t>(end - copy.c_str())};
}

double ReadPlainDecimal(std::string_view text)
{
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53; // integers a double holds
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t digits = 0;
    std::size_t fraction = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.') {
            point = true;
            continue;
        }
        // "0.125" leaves digits 125 and fraction 3, so the result is 125 / 1e3.
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (digits >= kExactLimit)
            return ReadLeadingNumber(text).value;
        if (point)
            ++fraction;
    }
    // Zeros after the point raise fraction without raising digits, so the table's end needs its
    // own check.
    if (fraction >= std::size(kPowersOfTen))
        return ReadLeadingNumber(text).value;
    return static_cast<double>(digits) / kPowersOfTen[fraction];
}
