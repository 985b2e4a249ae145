#pragma once

#include "platform/gdi/installed_fonts.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDC;

/// The item data of a font-name combo entry: a text, the font's character set and flags.
struct CFontDesc {
    /// The entry is a font of a table being merged into a document.
    static constexpr DWORD kInTable = 0x2;
    /// The font is not installed here.
    static constexpr DWORD kMissing = 0x800;

    std::string text;
    BYTE charset = 0;
    DWORD flags = 0;
};

/// The model of the format toolbar's font-name combo box: one entry per installed font family,
/// in the order of the installed-font list, each with its CFontDesc. The documents mark and
/// add fonts of their files in it.
class CFontCombo {
public:
    /// Replaces the entries with the fonts, one entry per family: the family name, its item
    /// data the charset number as text, the charset and no flags. The entry's charset is ANSI
    /// (0) when the family covers it, else the first it covers; the entry also stands for the
    /// family's other character sets.
    void Fill(const std::vector<InstalledFont>& fonts);
    /// Fills the entries from the installed fonts.
    void FillFromSystem() { Fill(CInstalledFonts::Get().GetFonts()); }
    /// Fills the entries with the font families a device offers in the character set (1: all
    /// sets). Printers here print with the installed fonts, so every device offers those.
    void EnumFontFamiliesExA(CDC* /*dc*/, BYTE /*charset*/) { FillFromSystem(); }

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    const std::string& GetText(int index) const { return EntryAt(index).text; }
    /// The entry's item data; none for an entry without.
    CFontDesc* GetItemData(int index) const { return EntryAt(index).data.get(); }
    /// Appends an entry; answers its index.
    int AddString(std::string text, std::unique_ptr<CFontDesc> data);
    /// The index of the entry with the face name (exact bytes) and the charset, else of the
    /// installed family of that name that covers the charset; -1 when none.
    int FindFontName(std::string_view name, BYTE charset) const;
    /// Whether the entry's font covers the charset: its own, or one of its family's.
    BOOL CoversCharset(int index, BYTE charset) const;

    /// The selected entry; -1 none.
    int GetCurSel() const { return m_nCurSel; }
    int SetCurSel(int index);
    /// The selected font's face name and character set; FALSE, changing neither, when no
    /// entry is selected.
    BOOL GetCurFontName(std::string& name, BYTE& charset) const;
    /// Selects the entry of the face name and character set; with no such entry (or an empty
    /// name) nothing is selected. FALSE when nothing is selected.
    BOOL SetCurFontName(std::string_view name, BYTE charset);
    BOOL HasFocus() const { return m_bFocus; }
    void SetFocus(BOOL focus) { m_bFocus = focus; }

private:
    struct Entry {
        std::string text;
        std::unique_ptr<CFontDesc> data;
        std::vector<BYTE> otherCharsets; // of an installed family
    };
    const Entry& EntryAt(int index) const { return m_Entries.at(static_cast<std::size_t>(index)); }

    std::vector<Entry> m_Entries;
    int m_nCurSel = -1;
    BOOL m_bFocus = FALSE;
};

/// The font-name combo box of the application's frame; none while no frame has one. The frame
/// sets it when it makes its toolbar and clears it when it goes.
CFontCombo* GetFontNameCombo();
void SetFontNameCombo(CFontCombo* combo);
