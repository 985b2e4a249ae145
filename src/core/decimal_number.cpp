#include "core/decimal_number.h"

#include "platform/text/win_format.h"

#include <string>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipDigits(std::string_view text, std::size_t position)
{
    while (position < text.size() && IsDigit(text[position]))
        ++position;
    return position;
}

} // namespace

LeadingNumber ReadLeadingNumber(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() && IsWhiteSpace(text[position]))
        ++position;
    const std::size_t start = position;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;

    const std::size_t integerStart = position;
    position = SkipDigits(text, position);
    bool hasDigits = position > integerStart;
    if (position < text.size() && text[position] == '.') {
        const std::size_t fractionStart = position + 1;
        const std::size_t fractionEnd = SkipDigits(text, fractionStart);
        if (hasDigits || fractionEnd > fractionStart) {
            hasDigits = true;
            position = fractionEnd;
        }
    }
    if (!hasDigits)
        return {};

    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        std::size_t exponent = position + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        if (exponentEnd > exponent)
            position = exponentEnd; // an exponent without digits is not part of the number
    }

    // The span is now plain ASCII in the grammar above, so the C-locale conversion reads all
    // of it and nothing else.
    const std::string number(text.substr(start, position - start));
    return {ParseDoubleC(number.c_str(), nullptr), position};
}
