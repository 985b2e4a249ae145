/*
 * Turns INI text into a flat list of section, key and value entries and answers lookups by
 * scanning that list. Load reads the file in blocks up to the size cap and hands the text to the
 * parsing constructor. The parser carries the current section from line to line and asks Find
 * about the entries gathered so far.
 */
#include "platform/settings/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

bool IsBlank(char c)
{
    // Carriage return counts as blank, so trimming also strips the end of CRLF lines.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

std::string_view Unquote(std::string_view value)
{
    // The size check keeps a lone quote from serving as both ends. Blanks inside the quotes
    // survive because trimming came earlier.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

struct CIniFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

CIniFile::CIniFile(std::string_view text)
{
    std::string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Without a final line break the rest is the last line, and emptying the text ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without ']' is skipped, so the keys below it still join the previous
            // section.
            if (close != std::string_view::npos)
                section = std::string(Trim(line.substr(1, close - 1)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        const std::string_view key = Trim(line.substr(0, equals));
        // Find ignores case, so "Key=2" after "key=1" is dropped. Keys above the first header
        // belong to the section with the empty name.
        if (key.empty() || Find(section, key))
            continue;
        m_Entries.push_back(
            {section, std::string(key), std::string(Unquote(Trim(line.substr(equals + 1))))});
    }
}

CIniFile CIniFile::Load(const std::string& path)
{
    const std::unique_ptr<std::FILE, CIniFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    while (text.size() < kMaxFileSize) {
        const std::size_t wanted = std::min(sizeof buffer, kMaxFileSize - text.size());
        const std::size_t got = std::fread(buffer, 1, wanted, file.get());
        text.append(buffer, got);
        // A short read means the end of the file or an error; either way the text read so far is
        // parsed.
        if (got < wanted)
            break;
    }
    return CIniFile(text);
}

std::optional<std::string> CIniFile::Find(std::string_view section, std::string_view key) const
{
    for (const CEntry& entry : m_Entries) {
        if (EqualsNoCase(entry.section, section) && EqualsNoCase(entry.key, key))
            return entry.value;
    }
    return std::nullopt;
}
