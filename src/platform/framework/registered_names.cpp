/*
 * Numbers names by their position in one of two process-wide lists, one for window messages and
 * one for clipboard formats. Entries are only appended, so a number keeps its meaning until the
 * program ends.
 */
#include "platform/framework/registered_names.h"

#include <strings.h>

#include <string>
#include <vector>

namespace {

UINT Register(std::vector<std::string>& names, const char* name, UINT first)
{
    if (!name || !*name)
        return 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (strcasecmp(names[i].c_str(), name) == 0)
            return first + static_cast<UINT>(i);
    }
    // The limit keeps messages within 0xC000 to 0xCFFF, just below the first format number; a new
    // name beyond it gets 0.
    if (names.size() >= 0x1000)
        return 0;
    names.emplace_back(name);
    return first + static_cast<UINT>(names.size() - 1);
}

std::vector<std::string>& MessageNames()
{
    static std::vector<std::string> names;
    return names;
}

std::vector<std::string>& FormatNames()
{
    static std::vector<std::string> names;
    return names;
}

constexpr UINT kFirstMessage = 0xC000;
constexpr UINT kFirstFormat = 0xD000;

} // namespace

UINT RegisterWindowMessage(const char* name)
{
    return Register(MessageNames(), name, kFirstMessage);
}

UINT RegisterClipboardFormat(const char* name)
{
    return Register(FormatNames(), name, kFirstFormat);
}

const char* GetClipboardFormatName(UINT format)
{
    const auto& names = FormatNames();
    // The first test also keeps the unsigned subtraction from wrapping.
    if (format < kFirstFormat || format - kFirstFormat >= names.size())
        return "";
    return names[format - kFirstFormat].c_str();
}
