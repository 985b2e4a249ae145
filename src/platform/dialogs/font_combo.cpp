/*
 * Holds the font-name list in memory together with the index of the selected entry. Fill rebuilds
 * the list from installed fonts, AddString appends to it, and SetCurFontName selects through
 * FindFontName. An entry's own charset is in its item data and its family's others stand beside
 * it, so lookups consult both.
 */
#include "platform/dialogs/font_combo.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

CFontCombo* g_pFontNameCombo = nullptr; // not owned

} // namespace

void CFontCombo::Fill(const std::vector<InstalledFont>& fonts)
{
    // This frees the item data, so pointers obtained from GetItemData end here.
    m_Entries.clear();
    m_nCurSel = -1;
    // One entry per family, in the order the families first come, with all their charsets.
    std::unordered_map<std::string, std::size_t> families;
    for (const InstalledFont& font : fonts) {
        // The size is the index a new entry will get; for a known family the stored index is kept.
        const auto [at, added] = families.try_emplace(font.name, m_Entries.size());
        if (added)
            m_Entries.push_back({font.name, std::make_unique<CFontDesc>(), {}});
        std::vector<BYTE>& charsets = m_Entries[at->second].otherCharsets;
        if (std::find(charsets.begin(), charsets.end(), font.charset) == charsets.end())
            charsets.push_back(font.charset);
    }
    for (Entry& entry : m_Entries) {
        std::vector<BYTE>& charsets = entry.otherCharsets;
        // Charsets 238, 0, 204 give the entry 0 and leave 238 and 204 as others. Every family has
        // at least one, so front() is valid.
        const auto ansi = std::find(charsets.begin(), charsets.end(), BYTE{0});
        const BYTE charset = ansi != charsets.end() ? BYTE{0} : charsets.front();
        std::erase(charsets, charset);
        entry.data->text = std::to_string(charset);
        entry.data->charset = charset;
    }
}

int CFontCombo::AddString(std::string text, std::unique_ptr<CFontDesc> data)
{
    m_Entries.push_back({std::move(text), std::move(data), {}});
    return GetCount() - 1;
}

int CFontCombo::FindFontName(std::string_view name, BYTE charset) const
{
    // An entry's own charset wins over family coverage, even when the covering entry comes
    // earlier.
    for (int i = 0; i < GetCount(); ++i) {
        const Entry& entry = m_Entries[static_cast<std::size_t>(i)];
        if (entry.text == name && entry.data && entry.data->charset == charset)
            return i;
    }
    for (int i = 0; i < GetCount(); ++i) {
        const Entry& entry = m_Entries[static_cast<std::size_t>(i)];
        if (entry.text == name && CoversCharset(i, charset))
            return i;
    }
    return -1;
}

BOOL CFontCombo::CoversCharset(int index, BYTE charset) const
{
    // EntryAt throws on a bad index, so it is tested first.
    if (index < 0 || index >= GetCount())
        return FALSE;
    const Entry& entry = EntryAt(index);
    if (entry.data && entry.data->charset == charset)
        return TRUE;
    return std::find(entry.otherCharsets.begin(), entry.otherCharsets.end(), charset) !=
                   entry.otherCharsets.end()
               ? TRUE
               : FALSE;
}

int CFontCombo::SetCurSel(int index)
{
    // An index out of range clears the selection instead of keeping the old one.
    m_nCurSel = index >= 0 && index < GetCount() ? index : -1;
    return m_nCurSel;
}

BOOL CFontCombo::GetCurFontName(std::string& name, BYTE& charset) const
{
    if (m_nCurSel < 0)
        return FALSE;
    const Entry& entry = EntryAt(m_nCurSel);
    name = entry.text;
    charset = entry.data ? entry.data->charset : 0;
    return TRUE;
}

BOOL CFontCombo::SetCurFontName(std::string_view name, BYTE charset)
{
    return SetCurSel(name.empty() ? -1 : FindFontName(name, charset)) >= 0;
}

CFontCombo* GetFontNameCombo()
{
    return g_pFontNameCombo;
}

void SetFontNameCombo(CFontCombo* combo)
{
    g_pFontNameCombo = combo;
}
