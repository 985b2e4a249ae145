/*
 * Keeps fonts under 16-bit ids in a vector sorted by id, and fills the fixed-size font
 * descriptions stored there. Lookup by id and the search for a free id both rely on that order.
 * m_HighestId lets a new font go straight to the end, so it must not be lower than the last
 * entry's id. The two locale functions only turn optional results into a BOOL and an output value.
 */
#include "core/font_table.h"

#include "platform/text/locale_table.h"

#include <algorithm>
#include <optional>

namespace {

FontDescription MakeDefaultFontDescription()
{
    FontDescription font;
    font.Set("Arial", 0, 0);
    return font;
}

} // namespace

// Set by a function call at start-up, so constructors of static objects in other source files must
// not rely on it.
const FontDescription g_DefaultFontDescription = MakeDefaultFontDescription();

FontDescription& FontDescription::Set(std::string_view faceName, BYTE charsetValue,
                                      BYTE missingFlag)
{
    // Up to the first zero byte, like the C string the name is copied from.
    faceName = faceName.substr(0, faceName.find('\0'));
    const std::size_t length = std::min(faceName.size(), kNameSize - 1);
    // Zeroing the whole array terminates even a name of 31 bytes and clears the rest of a longer
    // earlier name.
    name.fill('\0');
    std::copy_n(faceName.data(), length, name.data());
    charset = charsetValue;
    missing = missingFlag;
    return *this;
}

std::string_view FontDescription::GetName() const
{
    const auto end = std::find(name.begin(), name.end(), '\0');
    return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

bool operator==(const FontDescription& a, const FontDescription& b)
{
    // An exact comparison of multibyte names is a comparison of their bytes.
    return a.charset == b.charset && a.GetName() == b.GetName();
}

void CFontTable::RemoveAll()
{
    m_Entries.clear();
    m_HighestId = 0;
}

const FontTableEntry* CFontTable::Find(WORD id) const
{
    for (const auto& entry : m_Entries) {
        // Ids ascend, so a larger one proves that the wanted id is absent.
        if (entry->id > id)
            return nullptr;
        if (entry->id == id)
            return entry.get();
    }
    return nullptr;
}

const FontTableEntry* CFontTable::FindByFont(const FontDescription& font) const
{
    for (const auto& entry : m_Entries) {
        if (entry->font == font)
            return entry.get();
    }
    return nullptr;
}

BOOL CFontTable::Add(WORD id, const FontDescription& font)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if ((*it)->id == id)
            return FALSE;
        if ((*it)->id > id) {
            m_Entries.insert(it, std::make_unique<FontTableEntry>(id, font));
            return TRUE;
        }
    }
    // Reached when the id is above all others or the table is empty, the only cases that change
    // m_HighestId. With ids 2 and 5, adding 3 leaves it at 5 and adding 9 makes it 9.
    m_Entries.push_back(std::make_unique<FontTableEntry>(id, font));
    m_HighestId = id;
    return TRUE;
}

int CFontTable::GetOrAddId(WORD id, const FontDescription& font)
{
    if (const FontTableEntry* entry = Find(id); entry && entry->font == font)
        return id;
    if (const FontTableEntry* entry = FindByFont(font))
        return entry->id;
    if (m_HighestId < kMaxId) {
        // In a new or emptied table the first font added here gets id 1, because the highest id
        // starts at 0.
        ++m_HighestId;
        m_Entries.push_back(std::make_unique<FontTableEntry>(static_cast<WORD>(m_HighestId), font));
        return m_HighestId;
    }
    // The ids above the highest are used up; a wrapped id would break the order.
    return AddAtLowestFreeId(font);
}

int CFontTable::AddAtLowestFreeId(const FontDescription& font)
{
    int candidate = 0;
    auto it = m_Entries.begin();
    // Stops at the first gap: for ids 0, 1, 3 candidate is 2 and it points at 3, the place to
    // insert before.
    for (; it != m_Entries.end() && (*it)->id == candidate; ++it)
        ++candidate;
    // True only when every id from 0 to 65535 is taken.
    if (candidate > kMaxId)
        return -1;
    m_Entries.insert(it, std::make_unique<FontTableEntry>(static_cast<WORD>(candidate), font));
    return candidate;
}

BOOL GetLocaleCharset(LCID locale, BYTE* charset)
{
    const std::optional<BYTE> found = CharsetOfLocale(locale);
    if (!found)
        return FALSE;
    *charset = *found;
    return TRUE;
}

BOOL FindLocaleForCharset(BYTE charset, LCID* locale)
{
    const std::optional<LCID> found = LocaleOfCharset(charset);
    if (!found)
        return FALSE;
    *locale = *found;
    return TRUE;
}
