/*
 * Keeps an entry list, an edit text and a selected index in step: selecting copies the entry's
 * text, and setting text looks for an entry equal to it.
 */
#include "platform/dialogs/combo_ex.h"

namespace {

CComboEx* g_pFontSizeCombo = nullptr; // not owned

} // namespace

int CComboEx::AddString(std::string_view text)
{
    m_Entries.emplace_back(text);
    return GetCount() - 1;
}

void CComboEx::ResetContent()
{
    m_Entries.clear();
    m_nCurSel = -1;
    m_Text.clear();
}

int CComboEx::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount()) {
        m_nCurSel = -1;
        m_Text.clear();
        return -1;
    }
    m_nCurSel = index;
    m_Text = m_Entries[static_cast<std::size_t>(index)];
    return index;
}

void CComboEx::SetText(std::string_view text)
{
    m_Text = std::string(text);
    // Text without a match stays with selection -1; among equal entries the lowest index wins.
    m_nCurSel = -1;
    for (int i = 0; i < GetCount(); ++i) {
        if (m_Entries[static_cast<std::size_t>(i)] == text) {
            m_nCurSel = i;
            break;
        }
    }
}

CComboEx* GetFontSizeCombo()
{
    return g_pFontSizeCombo;
}

void SetFontSizeCombo(CComboEx* combo)
{
    g_pFontSizeCombo = combo;
}
