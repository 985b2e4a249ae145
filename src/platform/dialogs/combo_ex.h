#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

/// The edit combo box of the dialog library, as the format toolbar's font size box uses it: a
/// list of entries, an edit text that may differ from every entry, and whether it has the
/// keyboard focus.
class CComboEx {
public:
    int AddString(std::string_view text);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    const std::string& GetLBText(int index) const
    {
        return m_Entries.at(static_cast<std::size_t>(index));
    }
    /// The selected entry; -1 none. Selecting an entry puts its text into the edit text.
    int GetCurSel() const { return m_nCurSel; }
    int SetCurSel(int index);
    /// The edit text; setting it selects the entry that reads the same, or none.
    std::string GetText() const { return m_Text; }
    void SetText(std::string_view text);
    BOOL HasFocus() const { return m_bFocus; }
    void SetFocus(BOOL focus) { m_bFocus = focus; }

private:
    std::vector<std::string> m_Entries;
    std::string m_Text;
    int m_nCurSel = -1;
    BOOL m_bFocus = FALSE;
};

/// The font size combo box of the application's frame; none while no frame has one.
CComboEx* GetFontSizeCombo();
void SetFontSizeCombo(CComboEx* combo);
