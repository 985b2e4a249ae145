#include "platform/controls/combo_box.h"

#include "platform/framework/system_metrics.h"

#include <algorithm>

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The window is one line high; the rectangle's height is that of the dropped list.
    m_nDroppedHeight = rect.bottom - rect.top;
    RECT shown = rect;
    shown.bottom = shown.top + std::min(m_nDroppedHeight, 18);
    if (!CreateEx(style | WS_CHILD, shown, parent, id))
        return FALSE;
    EnableWindowImage();
    return TRUE;
}

int CComboBox::AddString(std::string_view text)
{
    Entry entry{std::string(text), 0};
    if ((GetStyle() & CBS_SORT) == 0) {
        m_Entries.push_back(std::move(entry));
        return GetCount() - 1;
    }
    const auto at = std::upper_bound(
        m_Entries.begin(), m_Entries.end(), entry.text,
        [](const std::string& value, const Entry& other) { return value < other.text; });
    const auto index = static_cast<int>(at - m_Entries.begin());
    m_Entries.insert(at, std::move(entry));
    if (m_nCurSel >= index)
        ++m_nCurSel;
    return index;
}

void CComboBox::ResetContent()
{
    m_Entries.clear();
    m_nCurSel = -1;
    m_strEdit.clear();
    Invalidate(FALSE);
}

std::string CComboBox::GetLBText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_Entries[static_cast<std::size_t>(index)].text;
}

int CComboBox::SetCurSel(int index)
{
    if (index < -1 || index >= GetCount())
        return -1;
    m_nCurSel = index;
    m_strEdit = index >= 0 ? m_Entries[static_cast<std::size_t>(index)].text : std::string();
    Invalidate(FALSE);
    return index;
}

std::uintptr_t CComboBox::GetItemData(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    return m_Entries[static_cast<std::size_t>(index)].data;
}

int CComboBox::SetItemData(int index, std::uintptr_t data)
{
    if (index < 0 || index >= GetCount())
        return -1;
    m_Entries[static_cast<std::size_t>(index)].data = data;
    return 0;
}

int CComboBox::FindStringExact(std::string_view text) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_Entries[static_cast<std::size_t>(i)].text == text)
            return i;
    }
    return -1;
}

void CComboBox::SetEditText(std::string_view text)
{
    std::string value(text);
    if (m_nLimit > 0 && value.size() > static_cast<std::size_t>(m_nLimit))
        value.resize(static_cast<std::size_t>(m_nLimit));
    m_strEdit = std::move(value);
    m_nCurSel = FindStringExact(m_strEdit);
    Invalidate(FALSE);
}

void CComboBox::DrawFace(CDC* dc, const CRect& client)
{
    // A sunken field with the text and the arrow button at its right end.
    dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    dc->Draw3dRect(&client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    const int arrowWidth = std::min(16, client.Width());
    CRect arrow(client.right - arrowWidth - 1, client.top + 1, client.right - 1, client.bottom - 1);
    dc->FillSolidRect(&arrow, GetSysColor(COLOR_BTNFACE));
    dc->Draw3dRect(&arrow, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    const int cx = (arrow.left + arrow.right) / 2;
    const int cy = (arrow.top + arrow.bottom) / 2 - 1;
    for (int row = 0; row < 3; ++row)
        dc->FillSolidRect(cx - 3 + row, cy + row, 7 - 2 * row, 1, GetSysColor(COLOR_BTNTEXT));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    CRect text(client.left + 3, client.top, arrow.left, client.bottom);
    dc->DrawText(GetShownText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
