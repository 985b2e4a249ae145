/*
 * Looks texts up by id with a binary search, first in the table the program registered and then in
 * the framework's own, and splits texts of several fields at their separators. The registered
 * table is held as a span, not copied. TryLoadString tells an unknown id from an empty text, while
 * LoadString returns an empty string for both.
 */
#include "platform/framework/string_table.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace {

// The framework's own texts, in our wording.
constexpr std::array kFrameworkStrings{
    CStringTableEntry{57345, "Ready"},
    CStringTableEntry{61190, "Close the window and offer to save its documents\nClose"},
    CStringTableEntry{61440, "Open"},
    CStringTableEntry{61441, "Save As"},
    CStringTableEntry{61445, "Close the print preview\nClose Preview"},
    CStringTableEntry{61696, "The file name is not valid."},
    CStringTableEntry{61697, "The document could not be opened."},
    CStringTableEntry{61698, "The document could not be saved."},
    CStringTableEntry{61699, "Save changes to %1?"},
    CStringTableEntry{61702, "Printing could not be started."},
    CStringTableEntry{61705, "The command could not be carried out."},
    CStringTableEntry{61707, "The file types were unregistered."},
    CStringTableEntry{61708, "The file types could not be unregistered."},
};

constexpr bool IsSortedById(std::span<const CStringTableEntry> entries)
{
    // Searches for a neighbouring pair that does not rise. The >= also rejects duplicates: ids 5,
    // 7, 7 fail at the second pair.
    return std::adjacent_find(entries.begin(), entries.end(),
                              [](const CStringTableEntry& a, const CStringTableEntry& b) {
                                  return a.id >= b.id;
                              }) == entries.end();
}

// An entry out of order would make the binary search miss ids, so it stops the build.
static_assert(IsSortedById(kFrameworkStrings));

std::span<const CStringTableEntry>& RegisteredStrings()
{
    // Empty until a table is registered; lookups then go straight on to the framework's texts.
    static std::span<const CStringTableEntry> s_Registered;
    return s_Registered;
}

const char* FindText(std::span<const CStringTableEntry> entries, UINT id)
{
    const auto found = std::lower_bound(
        entries.begin(), entries.end(), id,
        [](const CStringTableEntry& entry, UINT wanted) { return entry.id < wanted; });
    // The search stops at the first id not below the wanted one, which may be a greater one: 61442
    // stops at 61445 and counts as unknown.
    if (found == entries.end() || found->id != id)
        return nullptr;
    return found->text;
}

} // namespace

std::span<const CStringTableEntry> RegisterStringTable(std::span<const CStringTableEntry> entries)
{
    assert(IsSortedById(entries) && "string table entries are sorted by strictly increasing id");
    return std::exchange(RegisteredStrings(), entries);
}

std::optional<std::string> TryLoadString(UINT id)
{
    const char* text = FindText(RegisteredStrings(), id);
    if (!text)
        text = FindText(kFrameworkStrings, id);
    if (!text)
        return std::nullopt;
    return std::string(text);
}

std::string LoadString(UINT id)
{
    return TryLoadString(id).value_or(std::string());
}

BOOL AfxExtractSubString(std::string& result, std::string_view fullText, int index, char separator)
{
    result.clear();
    if (index < 0)
        return FALSE;
    std::size_t start = 0;
    // Each round skips one field. For "a\nb" and index 1, `start` becomes 2 and the result is "b";
    // index 2 finds no second separator and fails.
    for (int field = 0; field < index; ++field) {
        const std::size_t end = fullText.find(separator, start);
        if (end == std::string_view::npos)
            return FALSE;
        start = end + 1;
    }
    const std::size_t end = fullText.find(separator, start);
    // The last field runs to the end of the text. After a trailing separator it is empty, yet
    // still counts as found.
    result.assign(fullText.substr(start, end == std::string_view::npos ? end : end - start));
    return TRUE;
}

std::string GetPromptText(std::string_view commandText)
{
    // Without a newline, find gives npos and substr takes the whole text.
    return std::string(commandText.substr(0, commandText.find('\n')));
}

std::string GetTooltipText(std::string_view commandText)
{
    const std::size_t newline = commandText.find('\n');
    if (newline == std::string_view::npos)
        return std::string();
    // Further newlines stay part of the tooltip.
    return std::string(commandText.substr(newline + 1));
}
