/*
 * Keeps the zoom box as plain data: a list of entries, an edit text, a selected index and a mark
 * for highlighted text. SetCurSel alone can leave an entry selected; typing, setting the text and
 * dropping the list down all reset the index to -1.
 */
#include "view/zoom_combo.h"

#include "platform/framework/string_table.h"

#include <array>

namespace {

constexpr std::array<const char*, 7> kPercentEntries{"400%", "200%", "150%", "125%",
                                                     "100%", "75%",  "50%"};
/// The string numbers of the keyword entries 7 to 10.
constexpr std::array<UINT, 4> kKeywordStrings{33191, 33192, 33193, 33293};

} // namespace

CZoomCombo::CZoomCombo()
{
    for (const char* text : kPercentEntries)
        m_Entries.emplace_back(text);
    for (UINT id : kKeywordStrings)
        m_Entries.push_back(LoadString(id));
    SetCurSel(4);
}

void CZoomCombo::SetCurSel(int index)
{
    m_bTextSelected = false;
    // An index outside the list, such as 11, acts like -1: the selection goes, the edit text
    // stays.
    if (index < 0 || index >= static_cast<int>(m_Entries.size())) {
        m_nSelection = -1;
        return;
    }
    m_nSelection = index;
    m_Text = m_Entries[static_cast<std::size_t>(index)];
}

void CZoomCombo::TypeText(std::string_view text)
{
    m_nSelection = -1;
    m_bTextSelected = false;
    m_Text = std::string(text.substr(0, kTextLimit));
}

void CZoomCombo::SetText(std::string_view text)
{
    m_nSelection = -1;
    m_bTextSelected = false;
    m_Text = std::string(text);
}

void CZoomCombo::SetEntryText(int index, std::string_view text)
{
    if (index >= 0 && index < static_cast<int>(m_Entries.size()))
        m_Entries[static_cast<std::size_t>(index)] = std::string(text);
}

void CZoomCombo::OnDropDown()
{
    const std::string text = m_Text;
    // Cutting the list to seven entries discards keyword texts replaced through SetEntryText,
    // while replaced percentages remain.
    m_Entries.resize(kFirstKeyword);
    for (UINT id : kKeywordStrings)
        m_Entries.push_back(LoadString(id));
    m_nSelection = -1;
    m_Text = text;
    m_bTextSelected = true;
}
