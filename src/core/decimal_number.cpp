#include "core/decimal_number.h"

#include "platform/text/win_format.h"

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
