/*
 * Works on byte strings whose meaning depends on a code page: cutting, searching, replacing, case
 * mapping, comparing and trimming. The multibyte-aware operations step through the text with
 * NextCharPos from its first byte, and a step of one byte marks a single-byte character, the kind
 * that a char argument, a case table or the white space test may match. Case mapping and
 * case-blind comparison share per-code-page tables, built on demand from the conversion functions
 * and kept behind a mutex for the rest of the process. Mid, Left and Right ignore the code page
 * and count plain bytes.
 */
#include "platform/text/string_ops.h"

#include <QtCore/QChar>

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

int ToInt(std::size_t value)
{
    assert(value <= static_cast<std::size_t>(INT_MAX) && "strings stay below 2 GB");
    return static_cast<int>(value);
}

// Both tables are indexed by the byte as unsigned char and yield the byte to put in its place.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

// The single-byte character that `mapped` is in the code page, when there is exactly one.
bool FindSingleByte(char32_t mapped, int codePage, unsigned char& byte)
{
    // A character beyond 0xFFFF needs two UTF-16 units, and the cast below would cut it down to a
    // different character.
    if (mapped > 0xFFFF)
        return false;
    const std::u16string unit(1, static_cast<char16_t>(mapped));
    const std::string bytes = Utf16ToCodePage(unit, codePage);
    // Converting back catches a substitute: a byte that decodes to anything but the wanted letter
    // is refused, and the caller's table entry stays as it was.
    if (bytes.size() != 1 || CodePageToUtf16(bytes, codePage) != unit)
        return false; // no such letter, or only as letter + combining mark
    byte = static_cast<unsigned char>(bytes[0]);
    return true;
}

CaseTables BuildCaseTables(int codePage)
{
    CaseTables tables;
    // Every byte first maps to itself, so digits, unpaired letters and undecodable bytes need no
    // handling later.
    for (unsigned value = 0; value < 256; ++value) {
        tables.upper[value] = static_cast<unsigned char>(value);
        tables.lower[value] = static_cast<unsigned char>(value);
    }
    if (codePage == CP_SYMBOL)
        return tables;
    // In a double-byte code page only bytes below 0x80 get case pairs; the upper half, where lead
    // bytes lie, keeps mapping to itself.
    const unsigned limit = IsDbcsCodePage(codePage) ? 0x80 : 0x100;
    for (unsigned value = 0; value < limit; ++value) {
        const std::u16string decoded =
            CodePageToUtf16(std::string(1, static_cast<char>(value)), codePage);
        if (decoded.size() != 1)
            continue;
        const char32_t c = decoded[0];
        unsigned char byte = 0;
        if (FindSingleByte(QChar::toUpper(c), codePage, byte))
            tables.upper[value] = byte;
        if (FindSingleByte(QChar::toLower(c), codePage, byte))
            tables.lower[value] = byte;
    }
    return tables;
}

// Case tables per code page, made from the code page's own characters at first use.
const CaseTables& GetCaseTables(int codePage)
{
    // Done before the lookup, so that all unknown code pages share the CP_ACP entry instead of
    // each adding a copy to the map.
    if (codePage != CP_SYMBOL && CharsetOfCodePage(codePage) < 0)
        codePage = CP_ACP; // as the conversions treat unknown code pages
    static std::mutex s_Mutex;
    static std::map<int, CaseTables> s_Tables;
    // Held across lookup and build, so two threads asking for a new code page cannot both insert.
    // Callers read the returned table after the lock is gone, which works because an entry is not
    // changed once it is in the map.
    const std::lock_guard lock(s_Mutex);
    auto it = s_Tables.find(codePage);
    if (it == s_Tables.end())
        it = s_Tables.emplace(codePage, BuildCaseTables(codePage)).first;
    return it->second; // map nodes never move
}

void MapCase(std::string& text, int codePage, const std::array<unsigned char, 256>& table)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = NextCharPos(text, pos, codePage);
        if (next == pos + 1)
            text[pos] = static_cast<char>(table[static_cast<unsigned char>(text[pos])]);
        pos = next;
    }
}

// Gives the sort value of the character in [pos, next), where next must come from NextCharPos. The
// bytes 0x81 0x40 give 0x8140, untouched by fold; a single byte goes through fold if there is one.
std::uint32_t CharValue(std::string_view text, std::size_t pos, std::size_t next,
                        const std::array<unsigned char, 256>* fold)
{
    const auto first = static_cast<unsigned char>(text[pos]);
    if (next == pos + 2)
        return (std::uint32_t{first} << 8) | static_cast<unsigned char>(text[pos + 1]);
    return fold != nullptr ? (*fold)[first] : first;
}

int CompareChars(std::string_view a, std::string_view b, int codePage,
                 const std::array<unsigned char, 256>* fold)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t nextI = NextCharPos(a, i, codePage);
        const std::size_t nextJ = NextCharPos(b, j, codePage);
        const std::uint32_t ca = CharValue(a, i, nextI, fold);
        const std::uint32_t cb = CharValue(b, j, nextJ, fold);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i = nextI;
        j = nextJ;
    }
    // All characters matched up to the shorter text's end, so the longer text sorts later: "ab"
    // against "abc" gives -1.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

namespace cstr {

std::string Mid(std::string_view text, int first, int count)
{
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    const std::int64_t start = std::max(first, 0);
    if (start >= length)
        return {};
    // Comparing with what is left avoids computing first + count, which could overflow an int. For
    // "hello", first 2 and count INT_MAX, this takes min(INT_MAX, 3) = 3 bytes.
    const std::int64_t taken = std::min<std::int64_t>(std::max(count, 0), length - start);
    return std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(taken)));
}

std::string Mid(std::string_view text, int first)
{
    return Mid(text, first, INT_MAX);
}

std::string Left(std::string_view text, int count)
{
    return Mid(text, 0, count);
}

std::string Right(std::string_view text, int count)
{
    // Capping at the size keeps the subtraction below from wrapping around: 5 bytes from "abc"
    // become 3.
    const std::size_t taken = std::min(static_cast<std::size_t>(std::max(count, 0)), text.size());
    return std::string(text.substr(text.size() - taken));
}

int Find(std::string_view text, char c, int start, int codePage)
{
    if (start < 0 || static_cast<std::size_t>(start) >= text.size())
        return -1;
    if (!IsDbcsCodePage(codePage)) {
        const std::size_t found = text.find(c, static_cast<std::size_t>(start));
        return found == std::string_view::npos ? -1 : ToInt(found);
    }
    // Walks from 0 even when start is larger, since only the preceding bytes tell whether the byte
    // at start is a trail byte. In code page 932, searching 0x95 0x5C 0x5C for '\\' from 1 passes
    // over the pair and returns 2.
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos, codePage)) {
        const bool single = NextCharPos(text, pos, codePage) == pos + 1;
        if (pos >= static_cast<std::size_t>(start) && single && text[pos] == c)
            return ToInt(pos);
    }
    return -1;
}

int Find(std::string_view text, std::string_view sub, int start, int codePage)
{
    if (start < 0 || static_cast<std::size_t>(start) > text.size())
        return -1;
    if (!IsDbcsCodePage(codePage)) {
        const std::size_t found = text.find(sub, static_cast<std::size_t>(start));
        return found == std::string_view::npos ? -1 : ToInt(found);
    }
    // The end position takes part too, so that an empty sub can be found there; the break then
    // stops before NextCharPos is asked to step past the end.
    for (std::size_t pos = 0; pos <= text.size(); pos = NextCharPos(text, pos, codePage)) {
        if (pos >= static_cast<std::size_t>(start) && text.substr(pos).starts_with(sub))
            return ToInt(pos);
        if (pos == text.size())
            break;
    }
    return -1;
}

int ReverseFind(std::string_view text, char c, int codePage)
{
    if (!IsDbcsCodePage(codePage)) {
        const std::size_t found = text.rfind(c);
        return found == std::string_view::npos ? -1 : ToInt(found);
    }
    // A backward scan could not tell a trail byte from a single-byte character, so the text is
    // walked forward and each hit overwrites the one before.
    int last = -1;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = NextCharPos(text, pos, codePage);
        if (next == pos + 1 && text[pos] == c)
            last = ToInt(pos);
        pos = next;
    }
    return last;
}

int Remove(std::string& text, char c, int codePage)
{
    std::string kept;
    kept.reserve(text.size());
    int removed = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = NextCharPos(text, pos, codePage);
        if (next == pos + 1 && text[pos] == c)
            ++removed;
        else
            kept.append(text, pos, next - pos);
        pos = next;
    }
    text = std::move(kept);
    return removed;
}

int Replace(std::string& text, char oldChar, char newChar, int codePage)
{
    // The count is 0 here even if the character occurs in the text.
    if (oldChar == newChar)
        return 0;
    int replaced = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = NextCharPos(text, pos, codePage);
        if (next == pos + 1 && text[pos] == oldChar) {
            text[pos] = newChar;
            ++replaced;
        }
        pos = next;
    }
    return replaced;
}

int Replace(std::string& text, std::string_view oldText, std::string_view newText, int codePage)
{
    if (oldText.empty())
        return 0;
    std::string result;
    result.reserve(text.size());
    int replaced = 0;
    // The text stays unmodified until the loop is over, so this view remains valid throughout.
    const std::string_view source = text;
    for (std::size_t pos = 0; pos < source.size();) {
        // Matches are tested only at character boundaries, and inserted text is not searched
        // again: replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
        if (source.substr(pos).starts_with(oldText)) {
            result += newText;
            pos += oldText.size();
            ++replaced;
            continue;
        }
        const std::size_t next = NextCharPos(source, pos, codePage);
        result.append(source.substr(pos, next - pos));
        pos = next;
    }
    if (replaced > 0)
        text = std::move(result);
    return replaced;
}

void MakeUpper(std::string& text, int codePage)
{
    MapCase(text, codePage, GetCaseTables(codePage).upper);
}

void MakeLower(std::string& text, int codePage)
{
    MapCase(text, codePage, GetCaseTables(codePage).lower);
}

int Compare(std::string_view a, std::string_view b, int codePage)
{
    return CompareChars(a, b, codePage, nullptr);
}

int CompareNoCase(std::string_view a, std::string_view b, int codePage)
{
    // Folding to lower case decides the order around '_' (0x5F): against "A" it compares with 0x61
    // and gives -1, where Compare sees 0x41 and gives 1.
    return CompareChars(a, b, codePage, &GetCaseTables(codePage).lower);
}

void TrimLeft(std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsCSpace);
    text.erase(text.begin(), first);
}

void TrimRight(std::string& text, int codePage)
{
    // The end of the last character that is not white space. For "a b  " it moves to 1, then 3,
    // and the text is cut to "a b"; text of white space alone leaves it at 0 and becomes empty.
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = NextCharPos(text, pos, codePage);
        if (next != pos + 1 || !IsCSpace(text[pos]))
            keep = next;
        pos = next;
    }
    text.resize(keep);
}

} // namespace cstr
