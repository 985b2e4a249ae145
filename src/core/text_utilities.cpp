#include "core/text_utilities.h"

#include "platform/text/string_ops.h"
#include "platform/text/win_format.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 10> UrlPrefixTable = {
    "http://", "https://", "www.",      "mailto:", "ftp://",
    "news:",   "file://",  "gopher://", "telnet:", "wais:",
};

bool IsWordBreak(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

/// The position of the first occurrence of prefix that begins the text or follows a word break;
/// npos when there is none.
std::size_t FindAtWordStart(std::string_view lowered, std::string_view prefix)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = lowered.find(prefix, from);
        if (found == std::string_view::npos)
            return found;
        if (found == 0 || IsWordBreak(lowered[found - 1]))
            return found;
        from = found + 1; // inside a word: look further on
    }
}

} // namespace

BOOL RemoveChar(std::string& text, char c)
{
    return cstr::Remove(text, c) > 0 ? TRUE : FALSE;
}

BOOL EscapeChar(std::string& text, char c, char escape)
{
    if (text.find(c) == std::string::npos)
        return FALSE;
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8 + 1);
    for (const char ch : text) {
        if (ch == c)
            escaped.push_back(escape);
        escaped.push_back(ch);
    }
    text = std::move(escaped);
    return TRUE;
}

int DoubleAmpersands(std::string& text)
{
    cstr::Replace(text, "&", "&&");
    return static_cast<int>(text.size());
}

int CountLeadingBlanks(const std::string& text, int start)
{
    if (start < 0 || static_cast<std::size_t>(start) >= text.size())
        return -1;
    const std::size_t first = text.find_first_not_of(" \t", static_cast<std::size_t>(start));
    if (first == std::string::npos)
        return 0; // blanks up to the end count as none
    return static_cast<int>(first) - start;
}

BOOL ExtractUrl(std::string& text)
{
    if (text.empty())
        return FALSE;
    // Prefixes match case-blind; the address itself keeps its case, since the path part of a
    // web address is case-sensitive. Lower-casing maps byte to byte, so positions agree.
    std::string lowered = text;
    cstr::MakeLower(lowered);
    for (const std::string_view prefix : UrlPrefixTable) {
        const std::size_t start = FindAtWordStart(lowered, prefix);
        if (start == std::string::npos)
            continue;
        std::size_t end = start + prefix.size();
        while (end < text.size() && !IsWordBreak(text[end]))
            ++end;
        if (end < text.size() && end - start <= prefix.size())
            continue; // the bare prefix followed by a break
        text = text.substr(start, end - start);
        return TRUE;
    }
    return FALSE;
}

std::string ColorToHex(COLORREF color)
{
    return FormatWin("%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}

int FontSizeToHtmlSize(int points)
{
    if (points < 7)
        return 1;
    if (points <= 8)
        return 2;
    if (points <= 10)
        return 3;
    if (points <= 12)
        return 4;
    if (points <= 16)
        return 5;
    if (points <= 29)
        return 6;
    return 7;
}

std::string RtfEscapeChar(const char* c)
{
    if (!c || *c == '\0')
        return {};
    switch (*c) {
    case '\n': return "\\par";
    case '\\': return "\\\\";
    case '{': return "\\{";
    case '}': return "\\}";
    default: return std::string(1, *c);
    }
}
