// The text-data parser: Template, Master, Shape, Link and Property lines into records.

#include "export/text_data.h"

#include "core/file_utilities.h"
#include "export/outline_reader.h"
#include "library/library.h"
#include "library/library_bar.h"

#include <algorithm>
#include <cctype>
#include <string_view>

// Turns the lines of m_Text into records for the diagram builder. FindTemplate goes first and cuts
// the text up to the end of the template line; Parse then walks the rest and picks a handler by
// the keyword that opens each line. Master lines are resolved at once to a figure in an opened
// library, while Shape, Link and Property lines become arrays of strings. A record that cannot be
// read sets m_HasErrors and the walk goes on.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\:*?") == std::string::npos && name != "." &&
           name != "..";
}

namespace {

// Case counts, and a text ending within the keyword does not match. The position must not lie
// beyond the text, or compare throws.
bool StartsWithKeyword(const std::string& text, std::size_t pos, std::string_view keyword)
{
    return text.compare(pos, keyword.size(), keyword) == 0;
}

/// The end of the line that starts at pos: its CR, or the end of the text.
std::size_t TextDataLineEnd(const std::string& text, std::size_t pos)
{
    const std::size_t cr = text.find('\r', pos);
    return cr == std::string::npos ? text.size() : cr;
}

/// Whether the name's last four characters, in capitals, are the extension (with its point).
bool EndsWithExtension(const std::string& name, std::string_view extension)
{
    // The length is checked first because the index below would wrap under zero. Only the name is
    // raised, so the extension must be passed in capitals.
    if (name.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[name.size() - extension.size() + i]);
        if (std::toupper(c) != static_cast<unsigned char>(extension[i]))
            return false;
    }
    return true;
}

} // namespace

// Lines ahead of the template line are cut with it, so Parse starts on the line after. Without a
// readable template line the text keeps all its lines and the answer is false.
bool CTextDataParser::FindTemplate(std::string& name)
{
    name.clear();
    NormalizeLineEnds(m_Text);
    std::size_t pos = 0;
    while (pos < m_Text.size()) {
        const std::size_t lineEnd = TextDataLineEnd(m_Text, pos);
        if (StartsWithKeyword(m_Text, pos, "Template")) {
            std::string value;
            std::size_t at = pos + 8;
            if (!ReadHeadField(value, at, lineEnd))
                return false;
            m_Text.erase(0, lineEnd < m_Text.size() ? lineEnd + 1 : lineEnd);
            name = value;
            return !name.empty();
        }
        if (lineEnd >= m_Text.size())
            return false;
        pos = lineEnd + 1;
    }
    return false;
}

// Reads a required quoted value that must close on its own line. With ; and " as the marks, ;"A
// ""b""" gives A "b". On success pos lands just after the closing quote, ready for the next field;
// on failure it has not moved.
bool CTextDataParser::ReadHeadField(std::string& out, std::size_t& pos,
                                    std::size_t lineEnd) const
{
    out.clear();
    const std::size_t separator = m_Text.find(m_SeparatorChar, pos);
    if (separator == std::string::npos || separator >= lineEnd)
        return false;
    std::size_t at = m_Text.find(m_QuoteChar, separator + 1);
    if (at == std::string::npos || at >= lineEnd)
        return false;
    // The value runs to the next quote; a doubled quote inside stands for one quote.
    for (++at; at < lineEnd; ++at) {
        if (m_Text[at] != m_QuoteChar) {
            out += m_Text[at];
            continue;
        }
        if (at + 1 < lineEnd && m_Text[at + 1] == m_QuoteChar) {
            out += m_QuoteChar;
            ++at;
            continue;
        }
        pos = at + 1;
        return true;
    }
    return false;
}

// Reads an optional field starting just after its separator. Characters outside quotes are
// skipped, so meeting a separator first means an empty field, as does a start at the line's end. A
// quoted value may span lines, which is why the loop is bounded by the text. Otherwise pos stops
// on the closing quote or next separator, where ReadTailFields searches on.
bool CTextDataParser::ReadField(std::string& out, std::size_t& pos, std::size_t& lineEnd)
{
    out.clear();
    if (pos >= lineEnd)
        return true;
    bool quoted = false;
    std::size_t at = pos;
    for (; at < m_Text.size(); ++at) {
        const char c = m_Text[at];
        if (!quoted) {
            if (at >= lineEnd)
                return false; // an unquoted last field
            if (c == m_QuoteChar)
                quoted = true;
            else if (c == m_SeparatorChar)
                break;
            continue;
        }
        if (c == m_QuoteChar) {
            if (at + 1 < m_Text.size() && m_Text[at + 1] == m_QuoteChar) {
                out += c;
                ++at;
                continue;
            }
            // A value that held a CR closes beyond the old line end, so the end is found anew;
            // otherwise ReadTailFields would take the next separator as outside the line.
            if (at >= lineEnd)
                lineEnd = TextDataLineEnd(m_Text, at);
            break;
        }
        out += c;
    }
    if (at >= m_Text.size())
        return false; // a quote never closed, or the text ended outside quotes
    pos = at;
    std::replace(out.begin(), out.end(), '\r', '\n');
    return true;
}

template <std::size_t N>
bool CTextDataParser::ReadTailFields(std::array<std::string, N>& fields, std::size_t first,
                                     std::size_t& pos, std::size_t& lineEnd)
{
    for (std::size_t field = first; field < N; ++field) {
        const std::size_t separator = m_Text.find(m_SeparatorChar, pos);
        if (separator == std::string::npos || separator >= lineEnd)
            return false;
        pos = separator + 1;
        if (!ReadField(fields[field], pos, lineEnd))
            return false;
    }
    return true;
}

void CTextDataParser::ParseMaster(std::size_t pos, std::size_t lineEnd)
{
    std::string name;
    std::string file;
    if (!ReadHeadField(name, pos, lineEnd) || !ReadHeadField(file, pos, lineEnd) ||
        name.empty() || !EndsWithExtension(file, ".SGL") || !IsPlainFileName(file)) {
        m_HasErrors = true;
        return;
    }
    std::string found = file;
    if (m_LibraryFolder.empty() || !FindFileRecursive(found, m_LibraryFolder.c_str()))
        return; // a library not found is no error: its masters build as defaults
    // The opened library is looked up among the bar's libraries by path. Without a bar it stays
    // null, which counts as an error below, like a name the library does not hold.
    CShapeLibrary* library = nullptr;
    if (m_LibraryBar && m_LibraryBar->OpenLibraryFile(found)) {
        for (int i = 0; i < m_LibraryBar->GetLibraryCount() && !library; ++i) {
            CShapeLibrary* open = m_LibraryBar->GetLibrary(i);
            if (open && open->GetPath() == found)
                library = open;
        }
    }
    CFigure* figure = library ? library->FindItemFigure(name) : nullptr;
    if (!figure) {
        m_HasErrors = true;
        return;
    }
    // The entry holds plain pointers, so the library must stay open as long as its masters are in
    // use.
    m_Masters.push_back({name, figure, &library->GetFontTable()});
}

// The first two fields must be present and not empty. The record is stored before the rest are
// read, so a shape whose line stops after its text sets m_HasErrors but is still built, without a
// position or size.
template <class Record>
void CTextDataParser::ParseRecord(std::vector<Record>& records, std::size_t at,
                                  std::size_t lineEnd)
{
    Record record;
    if (!ReadHeadField(record.fields[0], at, lineEnd) ||
        !ReadHeadField(record.fields[1], at, lineEnd) || record.fields[0].empty() ||
        record.fields[1].empty()) {
        m_HasErrors = true;
        return;
    }
    records.push_back(std::move(record));
    if (!ReadTailFields(records.back().fields, 2, at, lineEnd))
        m_HasErrors = true;
}

// Answers true whatever the lines hold; failures show only in m_HasErrors.
bool CTextDataParser::Parse()
{
    NormalizeLineEnds(m_Text);
    std::size_t pos = 0;
    while (pos < m_Text.size()) {
        std::size_t lineEnd = TextDataLineEnd(m_Text, pos);
        if (m_Text[pos] == m_CommentChar) {
            // A comment line; the last line without an end ends the text.
        } else if (StartsWithKeyword(m_Text, pos, "Master")) {
            ParseMaster(pos + 6, lineEnd);
        } else if (StartsWithKeyword(m_Text, pos, "Property")) {
            ParseRecord(m_Properties, pos + 8, lineEnd);
        } else if (StartsWithKeyword(m_Text, pos, "Shape")) {
            ParseRecord(m_Shapes, pos + 5, lineEnd);
        } else if (StartsWithKeyword(m_Text, pos, "Link")) {
            ParseRecord(m_Links, pos + 4, lineEnd);
        }
        if (lineEnd >= m_Text.size())
            break;
        pos = lineEnd + 1;
    }
    return true;
}

CFigure* CTextDataParser::FindMasterFigure(const std::string& name) const
{
    for (const TextDataMaster& master : m_Masters)
        if (master.name == name)
            return master.figure;
    return nullptr;
}

// Searches in the same order as FindMasterFigure, so for a repeated name the fonts belong to the
// figure returned there.
CFontTable* CTextDataParser::FindMasterFontTable(const std::string& name) const
{
    for (const TextDataMaster& master : m_Masters)
        if (master.name == name)
            return master.fonts;
    return nullptr;
}
