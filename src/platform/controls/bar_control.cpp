/*
 * Holds what toolbar controls share in painting: each paint first notes the text it shows, and
 * RefreshShownText later compares that note with the current text to avoid needless repaints.
 * Derived controls supply the text and the face.
 */
#include "platform/controls/bar_control.h"

#include "platform/framework/system_metrics.h"
#include "platform/gdi/font.h"

void CBarControl::SetFont(CFont* font, BOOL redraw)
{
    m_pFont = font;
    if (redraw && IsWindow())
        Invalidate();
}

void CBarControl::RefreshShownText()
{
    if (IsWindow() && GetShownText() != m_strPainted)
        Invalidate(FALSE);
}

void CBarControl::OnPaint()
{
    m_strPainted = GetShownText();
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The font is only borrowed, so the old one is selected back before the paint context ends.
    CFont* oldFont = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    DrawFace(&dc, client);
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CBarControl::DrawFace(CDC* dc, const CRect& client)
{
    dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    CRect text = client;
    dc->DrawText(GetShownText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
