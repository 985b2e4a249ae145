#pragma once

#include "platform/win_types.h"

#include <array>
#include <memory>

class CArchiveEx;
#include <string_view>
#include <vector>

/// A font of the drawing's font list: a Windows face name and character set. Text runs refer
/// to fonts by their index in that list.
struct FontDescription {
    static constexpr std::size_t kNameSize = 32; // a face name of at most 31 characters

    std::array<char, kNameSize> name{}; // zero-terminated
    BYTE charset = 0;                   // a Windows character set number (0 ANSI, 2 symbol, ...)
    BYTE missing = 0;                   // 1 when the font is not installed here

    /// Copies the name (cut to 31 bytes) and the two bytes.
    FontDescription& Set(std::string_view faceName, BYTE charsetValue, BYTE missingFlag);
    std::string_view GetName() const;

    /// The stored form: the name's length as an int, its bytes and the charset byte. A stored
    /// name longer than 31 bytes keeps its first 31; the rest is skipped.
    void SerializeFile(CArchiveEx& ar);

    /// Same face name (exact bytes) and character set; the missing flag is not compared.
    friend bool operator==(const FontDescription& a, const FontDescription& b);
};

/// The process-wide default font: Arial, ANSI. The drawing hands it out for a font index outside
/// its list and, for names, for a font that is missing here.
extern const FontDescription g_DefaultFontDescription;

/// One font of a font table under its 16-bit id.
struct FontTableEntry {
    FontTableEntry(WORD idValue, const FontDescription& fontValue) : id(idValue), font(fontValue) {}

    WORD id;
    FontDescription font;
};

/// The fonts that travel with data (files, libraries, the clipboard) under 16-bit ids, so that
/// a receiver can map the ids onto its own font list. The entries stay in ascending order of
/// id, each id at most once.
class CFontTable {
public:
    /// Deletes every entry; the highest id becomes 0.
    void RemoveAll();
    const FontTableEntry* Find(WORD id) const;
    /// The first entry, in id order, whose font equals the given one.
    const FontTableEntry* FindByFont(const FontDescription& font) const;
    /// Inserts a new entry in id order; FALSE, and nothing changes, when the id exists.
    BOOL Add(WORD id, const FontDescription& font);
    /// The id under which the font is to be referred to: the given id when its entry holds this
    /// font, else the id of any entry holding it, else a new entry after the highest id. When
    /// the highest id is 65535 the new entry takes the lowest free id; -1 when none is left.
    int GetOrAddId(WORD id, const FontDescription& font);

    int GetSize() const { return static_cast<int>(m_Entries.size()); }
    const FontTableEntry& GetAt(int index) const
    {
        return *m_Entries[static_cast<std::size_t>(index)];
    }
    FontTableEntry& GetAt(int index) { return *m_Entries[static_cast<std::size_t>(index)]; }
    /// The highest id appended so far. Inserting before existing entries does not raise it.
    int GetHighestId() const { return m_HighestId; }
    /// After reading a stored table: the last entry's id.
    void SetHighestId(int id) { m_HighestId = id; }

    /// The stored form: the entry count, then each entry's WORD id and font. Reading replaces
    /// the entries; an id stored twice keeps its first font.
    void SerializeFile(CArchiveEx& ar);

private:
    static constexpr int kMaxId = 0xFFFF;

    int AddAtLowestFreeId(const FontDescription& font);

    std::vector<std::unique_ptr<FontTableEntry>> m_Entries; // ascending by id
    int m_HighestId = 0;
};

/// The character set of the locale's default ANSI code page; FALSE, and the charset unchanged,
/// when the locale has none that a character set uses.
BOOL GetLocaleCharset(LCID locale, BYTE* charset);

/// A locale whose default ANSI code page is that of the character set; FALSE, and the locale
/// unchanged, for a character set without a code page (symbol) or that no known locale uses.
BOOL FindLocaleForCharset(BYTE charset, LCID* locale);
