#include "platform/dialogs/font_combo.h"

#include <utility>

namespace {

CFontCombo* g_pFontNameCombo = nullptr; // not owned

} // namespace

void CFontCombo::Fill(const std::vector<InstalledFont>& fonts)
{
    m_Entries.clear();
    m_nCurSel = -1;
    for (const InstalledFont& font : fonts) {
        auto data = std::make_unique<CFontDesc>();
        data->text = std::to_string(font.charset);
        data->charset = font.charset;
        AddString(font.name, std::move(data));
    }
}

int CFontCombo::AddString(std::string text, std::unique_ptr<CFontDesc> data)
{
    m_Entries.push_back({std::move(text), std::move(data)});
    return GetCount() - 1;
}

int CFontCombo::FindFontName(std::string_view name, BYTE charset) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const Entry& entry = m_Entries[static_cast<std::size_t>(i)];
        if (entry.text == name && entry.data && entry.data->charset == charset)
            return i;
    }
    return -1;
}

int CFontCombo::SetCurSel(int index)
{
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
