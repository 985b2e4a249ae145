/*
 * Runs a single-line edit box whose text is the window text and whose selection is two offsets
 * into it. Typing, deleting, WM_CLEAR and WM_CUT end in ReplaceSel, which cuts the new text to the
 * limit and hands the whole new value to ChangeText. ChangeText stores it, sets the caret and
 * calls OnChange only when the text differs.
 */
#include "platform/controls/edit.h"

#include "platform/framework/system_metrics.h"

#include <algorithm>

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(style | WS_CHILD, rect, parent, id))
        return FALSE;
    EnableWindowImage();
    return TRUE;
}

void CEdit::SetEditText(std::string_view text)
{
    ChangeText(std::string(text), 0);
}

void CEdit::SetSel(int start, int end)
{
    const int length = LineLength();
    if (end < 0)
        end = length;
    // The ends are clamped to the text but may stay reversed: SetSel(5, 2) keeps 5 and 2, and
    // GetSel gives them back as 2 and 5.
    m_nSelStart = std::clamp(start, 0, length);
    m_nSelEnd = std::clamp(end, 0, length);
    Invalidate(FALSE);
}

void CEdit::GetSel(int& start, int& end) const
{
    start = std::min(m_nSelStart, m_nSelEnd);
    end = std::max(m_nSelStart, m_nSelEnd);
}

void CEdit::ReplaceSel(std::string_view text)
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    std::string value = GetWindowText();
    std::string inserted(text);
    if (m_nLimit > 0) {
        // With limit 10, 8 characters present and 3 of them selected, room is 10 - (8 - 3) = 5.
        // Text already over the limit can make room negative; it is clamped to 0, so the selection
        // still goes but nothing comes in.
        const int room = m_nLimit - (static_cast<int>(value.size()) - (end - start));
        inserted.resize(
            static_cast<std::size_t>(std::clamp(room, 0, static_cast<int>(inserted.size()))));
    }
    if (inserted.empty() && start == end)
        return;
    value.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), inserted);
    ChangeText(std::move(value), start + static_cast<int>(inserted.size()));
}

void CEdit::Clear()
{
    ReplaceSel({});
}

void CEdit::Cut()
{
    // The program's own clipboard carries figures; the cut text is dropped with the selection.
    Clear();
}

void CEdit::ChangeText(std::string text, int caret)
{
    // The comparison has to come before the store, since the old text is gone afterwards.
    const bool changed = text != GetWindowText();
    SetWindowText(text);
    m_nSelStart = m_nSelEnd = std::clamp(caret, 0, static_cast<int>(text.size()));
    Invalidate(FALSE);
    if (changed)
        OnChange();
}

void CEdit::OnChange()
{
    if (CWnd* owner = GetOwner())
        owner->SendMessage(
            WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(EN_CHANGE)),
            0);
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLEAR: Clear(); return 0;
    case WM_CUT: Cut(); return 0;
    default: return CBarControl::WindowProc(message, wParam, lParam);
    }
}

void CEdit::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/)
{
    // Backspace (0x08) is dropped as a character because OnKeyDown already does its work.
    if (ch < 0x20 || ch == 0x7F)
        return;
    const char typed = static_cast<char>(ch);
    ReplaceSel(std::string_view(&typed, 1));
}

void CEdit::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const int length = LineLength();
    switch (static_cast<int>(key)) {
    case VK_BACK:
        // A bare caret first selects the character before it, so that Clear has something to
        // delete. At position 0 nothing is selected and ReplaceSel returns without a change.
        if (start == end && start > 0)
            m_nSelStart = start - 1, m_nSelEnd = start;
        Clear();
        break;
    case VK_DELETE:
        if (start == end && end < length)
            m_nSelStart = start, m_nSelEnd = end + 1;
        Clear();
        break;
    case VK_LEFT:
        // A selection collapses to its left end; only a bare caret moves by one.
        SetSel(std::max(0, start - (start == end ? 1 : 0)),
               std::max(0, start - (start == end ? 1 : 0)));
        break;
    case VK_RIGHT:
        SetSel(std::min(length, end + (start == end ? 1 : 0)),
               std::min(length, end + (start == end ? 1 : 0)));
        break;
    case VK_HOME: SetSel(0, 0); break;
    case VK_END: SetSel(length, length); break;
    default: break;
    }
}

void CEdit::OnLButtonDown(UINT /*flags*/, CPoint /*point*/)
{
    SetFocus();
}

void CEdit::DrawFace(CDC* dc, const CRect& client)
{
    dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    if ((GetStyle() & WS_BORDER) != 0)
        dc->Draw3dRect(&client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    CRect text = client;
    text.left += 2;
    dc->DrawText(GetWindowText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
