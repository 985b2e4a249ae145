/*
 * Implements a combo box drawn by the program itself, with its dropped list as a separate pop-up
 * window. The box holds the entries, the selection and the edit text; the list gets a copy of the
 * shown texts each time it opens and reports a clicked row back through ChooseEntry. Mouse,
 * keyboard and list choices pass through the virtual OnEntryChosen and OnTextTyped, so a derived
 * box can keep its state elsewhere. The owner is told afterwards by WM_COMMAND, so it finds the
 * new state already in place.
 */
#include "platform/controls/combo_box.h"

#include "platform/framework/popup_window.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/wnd_host.h"

#include <algorithm>

/// The dropped list of a combo box: a frameless pop-up below the box, one row per entry, the
/// row under the pointer highlighted; a click chooses the row.
class CComboListWnd : public CWnd {
public:
    explicit CComboListWnd(CComboBox& box) : m_Box(box) {}

    void Open(std::vector<std::string> entries, int selected, int width, int maxHeight)
    {
        m_Entries = std::move(entries);
        m_nHot = selected;
        // The window is made on the first opening and reused later. Its empty rectangle does no
        // harm, as MoveWindow below places it each time.
        if (!IsWindow()) {
            if (!CreateEx(0, RECT{0, 0, 0, 0}, nullptr, 0))
                return;
            MakeToolPopup(this);
            // The box keeps the focus while its list is down, as the list takes no focus.
            GetHost()->setFocusPolicy(Qt::NoFocus);
            EnableWindowImage();
        }
        const int rows = static_cast<int>(m_Entries.size());
        // Two pixels are added for the frame. With a limit of 100, three rows give 50 and ten rows
        // give 100 instead of 162; an empty list still gets one row's height, 16.
        const int height =
            std::max(CComboBox::kRowHeight, std::min(maxHeight, rows * CComboBox::kRowHeight + 2));
        CRect box;
        m_Box.GetClientRect(&box);
        // The list's top left corner is the bottom left corner of the box, turned into screen
        // coordinates because the pop-up is not placed inside the box's parent.
        POINT corner{0, box.bottom};
        m_Box.ClientToScreen(&corner);
        MoveWindow(corner.x, corner.y, width, height, FALSE);
        Invalidate(FALSE);
        ShowWindow(SW_SHOWNOACTIVATE);
        UpdateWindow();
    }

    // Gives the row under a point, or -1 outside the rows. The first pixel line is the frame, so y
    // from 1 to 16 is row 0 and 17 starts row 1, matching the rectangles in OnPaint.
    int RowAt(CPoint point) const
    {
        if (point.y < 1 || point.x < 0)
            return -1;
        const int row = (point.y - 1) / CComboBox::kRowHeight;
        return row < static_cast<int>(m_Entries.size()) ? row : -1;
    }

    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
        dc.Draw3dRect(&client, RGB(0, 0, 0), RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        if (m_Box.GetFont())
            dc.SelectObject(m_Box.GetFont());
        for (int row = 0; row < static_cast<int>(m_Entries.size()); ++row) {
            CRect rect(1, 1 + row * CComboBox::kRowHeight, client.right - 1,
                       1 + (row + 1) * CComboBox::kRowHeight);
            const bool hot = row == m_nHot;
            if (hot)
                dc.FillSolidRect(&rect, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            rect.left += 2;
            dc.DrawText(m_Entries[static_cast<std::size_t>(row)], &rect,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }

    void OnMouseMove(UINT /*flags*/, CPoint point) override
    {
        const int row = RowAt(point);
        // Off the rows the last highlight stays, and moving within one row causes no repaint.
        if (row >= 0 && row != m_nHot) {
            m_nHot = row;
            Invalidate(FALSE);
            UpdateWindow();
        }
    }

    void OnLButtonUp(UINT /*flags*/, CPoint point) override
    {
        const int row = RowAt(point);
        if (row >= 0)
            m_Box.ChooseEntry(row);
    }

private:
    CComboBox& m_Box;
    std::vector<std::string> m_Entries;
    int m_nHot = -1;
};

// Constructor and destructor are defined here, where CComboListWnd is a complete type, because the
// unique_ptr to it in the header needs that.
CComboBox::CComboBox() = default;

CComboBox::~CComboBox()
{
    if (m_pList && m_pList->IsWindow())
        m_pList->DestroyWindow();
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The window is one line high; the rectangle's height is that of the dropped list.
    m_nDroppedHeight = rect.bottom - rect.top;
    RECT shown = rect;
    // A rectangle 200 high gives a box of 18 and a list of up to 200; one 10 high gives a box of
    // 10.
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
    // A sorted box inserts after equal texts, so duplicates keep the order they were added in. The
    // comparison is by character code: "Zoo" comes before "apple".
    const auto at = std::upper_bound(
        m_Entries.begin(), m_Entries.end(), entry.text,
        [](const std::string& value, const Entry& other) { return value < other.text; });
    const auto index = static_cast<int>(at - m_Entries.begin());
    m_Entries.insert(at, std::move(entry));
    // The selection stays with its entry: with entry 2 selected, an insertion at 1 makes it 3.
    // With no selection, -1 is below any index and stays.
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

// Selecting none also answers -1, so the result alone doesn't tell it from an index outside the
// list. A bad index changes nothing.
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
    // A limit of 0 means no limit. The text is cut before it is looked up, so with a limit of 4
    // "Arial" becomes "Aria" and selects only an entry reading exactly that.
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
    // Three lines, 7, 5 and 3 pixels wide and each starting one pixel further right, form the
    // downward arrow.
    for (int row = 0; row < 3; ++row)
        dc->FillSolidRect(cx - 3 + row, cy + row, 7 - 2 * row, 1, GetSysColor(COLOR_BTNTEXT));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    CRect text(client.left + 3, client.top, arrow.left, client.bottom);
    dc->DrawText(GetShownText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- The dropped list and typing.

void CComboBox::Notify(UINT code)
{
    // The low word carries the control's ID and the high word the code. Without an owner the
    // notification is dropped.
    if (CWnd* owner = GetOwner())
        owner->SendMessage(WM_COMMAND,
                           MAKELONG(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)), 0);
}

std::vector<std::string> CComboBox::GetShownEntries() const
{
    std::vector<std::string> entries;
    for (const Entry& entry : m_Entries)
        entries.push_back(entry.text);
    return entries;
}

// The index counts the rows of GetShownEntries, which in the base match m_Entries one to one. A
// box overriding one has to keep the other in step.
void CComboBox::OnEntryChosen(int index)
{
    SetCurSel(index);
}

void CComboBox::OnTextTyped(std::string_view text)
{
    SetEditText(text);
}

BOOL CComboBox::GetDroppedState() const
{
    return m_pList && m_pList->IsWindow() && m_pList->IsWindowVisible() ? TRUE : FALSE;
}

void CComboBox::ShowDropDown(BOOL show)
{
    // Asking for the state the list is already in does nothing and sends nothing. It also means
    // that m_pList exists whenever the hiding branch is reached.
    if (!IsWindow() || (show != FALSE) == (GetDroppedState() != FALSE))
        return;
    if (!show) {
        m_pList->ShowWindow(SW_HIDE);
        Notify(CBN_CLOSEUP);
        return;
    }
    // The owner hears this before GetShownEntries is called, so entries it fills in now appear in
    // the list.
    Notify(CBN_DROPDOWN);
    if (!m_pList)
        m_pList = std::make_unique<CComboListWnd>(*this);
    CRect client;
    GetClientRect(&client);
    m_pList->Open(GetShownEntries(), GetCurSel(), client.Width(), m_nDroppedHeight);
}

void CComboBox::ChooseEntry(int index)
{
    // The owner takes the choice before the list closes (closing may give the focus back to a
    // window that shows its own state in the box).
    OnEntryChosen(index);
    // An overriding OnEntryChosen need not go through SetCurSel, so the repaint is asked for here
    // as well.
    Invalidate(FALSE);
    Notify(CBN_SELCHANGE);
    Notify(CBN_SELENDOK);
    ShowDropDown(FALSE);
}

void CComboBox::OnLButtonDown(UINT /*flags*/, CPoint /*point*/)
{
    if (!IsWindowEnabled())
        return;
    SetFocus();
    ShowDropDown(GetDroppedState() ? FALSE : TRUE);
}

void CComboBox::OnSetFocus(CWnd* /*oldWnd*/)
{
    m_bFocused = TRUE;
}

void CComboBox::OnKillFocus(CWnd* newWnd)
{
    // The toolkit and the framework may both report one loss; the owner hears it once.
    if (!m_bFocused || (newWnd && newWnd == m_pList.get()))
        return;
    m_bFocused = FALSE;
    Notify(CBN_KILLFOCUS);
}

void CComboBox::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/)
{
    // CBS_DROPDOWNLIST covers both type bits and serves as the mask, so only a box of exactly the
    // CBS_DROPDOWN type takes typing. Control characters are ignored; backspace is handled in
    // OnKeyDown.
    if ((GetStyle() & CBS_DROPDOWNLIST) != CBS_DROPDOWN || ch < 0x20 || ch == 0x7F)
        return;
    // There is no caret: a typed character goes to the end of the text, and backspace takes the
    // last one away.
    OnTextTyped(GetShownText() + static_cast<char>(ch));
    Invalidate(FALSE);
    Notify(CBN_EDITCHANGE);
}

void CComboBox::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    switch (static_cast<int>(key)) {
    case VK_BACK:
        if ((GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWN) {
            std::string text = GetShownText();
            if (!text.empty())
                text.pop_back();
            OnTextTyped(text);
            Invalidate(FALSE);
            Notify(CBN_EDITCHANGE);
        }
        break;
    case VK_RETURN:
        // Enter sends CBN_SELENDOK even when the list was already closed; CBN_CLOSEUP comes first
        // if it was open.
        ShowDropDown(FALSE);
        Notify(CBN_SELENDOK);
        break;
    case VK_ESCAPE: ShowDropDown(FALSE); break;
    case VK_DOWN:
    case VK_UP: {
        const std::vector<std::string> entries = GetShownEntries();
        if (entries.empty())
            break;
        const int step = static_cast<int>(key) == VK_DOWN ? 1 : -1;
        // The selection stops at both ends: with nothing selected (-1) either key goes to 0, and
        // Down on the last of five entries stays at 4, though the owner is still told. The empty
        // list is left out above because clamp needs an upper bound not below 0.
        const int next = std::clamp(GetCurSel() + step, 0, static_cast<int>(entries.size()) - 1);
        OnEntryChosen(next);
        Invalidate(FALSE);
        Notify(CBN_SELCHANGE);
        break;
    }
    default: break;
    }
}
