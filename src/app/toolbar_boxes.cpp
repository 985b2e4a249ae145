#include "app/toolbar_boxes.h"

CFontNameBox::CFontNameBox()
{
    SetFontNameCombo(&m_Model);
}

CFontNameBox::~CFontNameBox()
{
    if (::GetFontNameCombo() == &m_Model)
        SetFontNameCombo(nullptr);
}

std::string CFontNameBox::GetShownText() const
{
    const int selected = m_Model.GetCurSel();
    return selected >= 0 ? m_Model.GetText(selected) : std::string();
}

CFontSizeBox::CFontSizeBox()
{
    SetFontSizeCombo(&m_Model);
}

CFontSizeBox::~CFontSizeBox()
{
    if (::GetFontSizeCombo() == &m_Model)
        SetFontSizeCombo(nullptr);
}

void CFontNameBox::OnSetFocus(CWnd* oldWnd)
{
    CComboBox::OnSetFocus(oldWnd);
    m_Model.SetFocus(TRUE);
}

void CFontNameBox::OnKillFocus(CWnd* newWnd)
{
    CComboBox::OnKillFocus(newWnd);
    m_Model.SetFocus(FALSE);
}

std::vector<std::string> CFontNameBox::GetShownEntries() const
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(m_Model.GetCount()));
    for (int i = 0; i < m_Model.GetCount(); ++i)
        entries.push_back(m_Model.GetText(i));
    return entries;
}

void CFontSizeBox::OnSetFocus(CWnd* oldWnd)
{
    CComboBox::OnSetFocus(oldWnd);
    m_Model.SetFocus(TRUE);
}

void CFontSizeBox::OnKillFocus(CWnd* newWnd)
{
    CComboBox::OnKillFocus(newWnd);
    m_Model.SetFocus(FALSE);
}

std::vector<std::string> CFontSizeBox::GetShownEntries() const
{
    std::vector<std::string> entries;
    for (int i = 0; i < m_Model.GetCount(); ++i)
        entries.push_back(m_Model.GetLBText(i));
    return entries;
}
