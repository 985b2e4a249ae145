/*
 * Each constructor publishes its box's model through a global pointer, and each destructor
 * withdraws it only if still registered, so a newer box keeps its place.
 */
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
