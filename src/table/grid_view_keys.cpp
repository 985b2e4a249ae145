// The shape table's keys and scrolling: the arrows walk the selectable entries across columns,
// rows and sections, scrolling the new entry into view.

#include "table/grid_view.h"

#include "platform/controls/edit.h"
#include "platform/controls/rich_edit.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/rect_functions.h"

#include <algorithm>

namespace {

constexpr int kKeyF2 = 0x71;

// The high bit of the key state means the key is down. The low bit is the toggle state and has to
// be masked out.
bool KeyHeld(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// The result is in table coordinates, the same as GetCellRect, so the two can be compared
// directly. Without a window it is an empty rectangle at the scroll position.
RECT CGridView::GetVisibleTableRect() const
{
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    OffsetRect(&client, m_ptScroll.x, m_ptScroll.y);
    return client;
}

// With the table scrolled down by 100, client point (10, 20) is table point (10, 120).
POINT CGridView::ClientToTable(POINT point) const
{
    return POINT{point.x + m_ptScroll.x, point.y + m_ptScroll.y};
}

void CGridView::OnPrepareDC(CDC* dc, void* /*printInfo*/)
{
    // The negative origin lets painting code use table coordinates: with a scroll of 100, what
    // lies at y 100 is drawn at the window's top.
    dc->SetViewportOrg(-m_ptScroll.x, -m_ptScroll.y);
}

// The scroll position is changed here for the bars, the keys and ScrollBy alike, so the limits
// hold for all of them. A table 1000 high in a window of 300 scrolls to 700 at most.
void CGridView::ScrollToPosition(int x, int y)
{
    const RECT client = GetVisibleTableRect();
    // The lower bound of 0 covers a table smaller than the window. Without it clamp would get an
    // upper limit below its lower one, which is undefined.
    const int limitX = std::max(0, m_TotalSize.cx - static_cast<int>(client.right - client.left));
    const int limitY = std::max(0, m_TotalSize.cy - static_cast<int>(client.bottom - client.top));
    const POINT position{std::clamp(x, 0, limitX), std::clamp(y, 0, limitY)};
    if (position.x == m_ptScroll.x && position.y == m_ptScroll.y)
        return;
    m_ptScroll = position;
    RepaintAll();
}

void CGridView::OnVScroll(UINT code, UINT position, CScrollBar* /*bar*/)
{
    // Only the two thumb codes carry a position. The ScrollUpTo and ScrollDownTo helpers send
    // SB_THUMBTRACK themselves to share this path.
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
        ScrollToPosition(m_ptScroll.x, static_cast<int>(position));
    else if (code == SB_ENDSCROLL)
        RepaintAll();
}

void CGridView::OnHScroll(UINT code, UINT position, CScrollBar* /*bar*/)
{
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
        ScrollToPosition(static_cast<int>(position), m_ptScroll.y);
}

void CGridView::ScrollDownTo(const RECT& cell)
{
    const RECT visible = GetVisibleTableRect();
    const int step = std::max(3 * GetSystemMetrics(SM_CYCAPTION),
                              static_cast<int>(visible.bottom - cell.top));
    // No upper check is needed here, as ScrollToPosition stops at the table's end.
    OnVScroll(SB_THUMBTRACK, static_cast<UINT>(std::max(0, m_ptScroll.y + step)), nullptr);
}

void CGridView::ScrollUpTo(const RECT& cell)
{
    const RECT visible = GetVisibleTableRect();
    const int step = std::max(3 * GetSystemMetrics(SM_CYCAPTION),
                              static_cast<int>(cell.bottom - visible.top));
    // The step can be larger than the distance left: at 40 with a step of 69 the result is -29,
    // which must become 0 before the cast to unsigned.
    OnVScroll(SB_THUMBTRACK, static_cast<UINT>(std::max(0, m_ptScroll.y - step)), nullptr);
}

// Puts the cell's left edge at the window's left edge, as far as the scroll limits allow.
void CGridView::ScrollLeftTo(const RECT& cell)
{
    const RECT visible = GetVisibleTableRect();
    const int x = m_ptScroll.x + static_cast<int>(cell.left - visible.left);
    OnHScroll(SB_THUMBTRACK, static_cast<UINT>(std::max(0, x)), nullptr);
}

// Moves just far enough for the cell's right edge to meet the window's: at scroll 0 and width 400,
// a cell ending at 460 gives 60.
void CGridView::ScrollRightTo(const RECT& cell)
{
    const RECT visible = GetVisibleTableRect();
    const int x = m_ptScroll.x + static_cast<int>(cell.right - visible.right);
    OnHScroll(SB_THUMBTRACK, static_cast<UINT>(std::max(0, x)), nullptr);
}

void CGridView::ScrollBy(int dx, int dy)
{
    ScrollToPosition(m_ptScroll.x + dx, m_ptScroll.y + dy);
}

// Bit 1 means fully visible vertically and bit 2 horizontally; 4 means the cell starts at or above
// the top, 8 at or before the left edge. With 100 to 400 visible, a cell from 90 to 110 gives 4
// and one from 390 to 410 gives neither 1 nor 4, so it lies low.
int CGridView::GetVisibility(int section, int row, int column) const
{
    const CShapeSheetSection* table = GetSection(section);
    if (!table)
        return 0;
    const RECT cell = table->GetCellRect(row, column);
    const RECT visible = GetVisibleTableRect();
    int bits = 0;
    // The comparison is strict, so a cell that just touches the window's edge does not count as
    // visible.
    if (visible.top < cell.top && cell.bottom < visible.bottom)
        bits |= 1;
    else if (visible.top >= cell.top)
        bits |= 4;
    if (visible.left < cell.left && cell.right < visible.right)
        bits |= 2;
    else if (visible.left >= cell.left)
        bits |= 8;
    return bits;
}

// Hidden and collapsed sections are skipped, as are those without a selectable entry. The
// arguments are written only on success, so on FALSE the caller's values stand.
BOOL CGridView::FindInNextSection(int& section, int& row, int& column) const
{
    for (int i = m_nCurrentSection + 1; i < static_cast<int>(m_Sections.size()); ++i) {
        const CShapeSheetSection& next = *m_Sections[static_cast<std::size_t>(i)];
        // Fresh copies for each section, so a search that fails in one can't disturb the start
        // values for the next.
        int r = row;
        int c = column;
        if (next.IsVisible() && !next.IsCollapsed() && next.FindFirst(r, c)) {
            section = i;
            row = r;
            column = c;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CGridView::FindInPreviousSection(int& section, int& row, int& column) const
{
    // The minimum keeps the first index inside the list even if the current section number lies
    // past its end.
    for (int i = std::min(m_nCurrentSection, static_cast<int>(m_Sections.size())) - 1; i >= 0;
         --i) {
        const CShapeSheetSection& previous = *m_Sections[static_cast<std::size_t>(i)];
        int r = row;
        int c = column;
        if (previous.IsVisible() && !previous.IsCollapsed() && previous.FindLast(r, c)) {
            section = i;
            row = r;
            column = c;
            return TRUE;
        }
    }
    return FALSE;
}

// Looks within the current section first and then in the sections beyond it, scrolls the entry
// found into view, selects it and loads its text into the box. Without a selection nothing moves.
void CGridView::Move(MoveDirection direction)
{
    const CShapeSheetSection* current = GetCurrentSection();
    if (!current)
        return;
    int column = -1;
    int row = -1;
    current->GetSelection(column, row);
    if (column == -1 || row == -1)
        return;
    int target = m_nCurrentSection;
    BOOL found = FALSE;
    switch (direction) {
    case MoveDirection::Down: found = current->FindDown(row, column); break;
    case MoveDirection::Up: found = current->FindUp(row, column); break;
    case MoveDirection::Left: found = current->FindLeft(row, column); break;
    case MoveDirection::Right: found = current->FindRight(row, column); break;
    }
    // If the other sections have nothing either, target stays the current section.
    if (!found) {
        if (direction == MoveDirection::Down || direction == MoveDirection::Right)
            FindInNextSection(target, row, column);
        else
            FindInPreviousSection(target, row, column);
    }
    // The rectangle is in table coordinates, so it remains right for the sideways scroll after a
    // vertical one.
    const RECT cell = GetSection(target)->GetCellRect(row, column);
    const int bits = GetVisibility(target, row, column);
    if (!(bits & 1)) {
        // Left and Right can cross into another section and so need a vertical scroll too. The
        // direction doesn't tell which way, so bit 4 decides.
        const bool up = direction == MoveDirection::Up ||
                        ((direction == MoveDirection::Left || direction == MoveDirection::Right) &&
                         (bits & 4));
        if (up)
            ScrollUpTo(cell);
        else
            ScrollDownTo(cell);
    }
    if (!(bits & 2)) {
        if (bits & 8)
            ScrollLeftTo(cell);
        else
            ScrollRightTo(cell);
    }
    // SelectCell takes the column before the row, the reverse of the Find methods. The box is
    // loaded afterwards because it reads the new selection.
    SelectCell(target, column, row);
    LoadCellIntoEditBox();
}

void CGridView::MoveUp()
{
    Move(MoveDirection::Up);
}

void CGridView::MoveDown()
{
    Move(MoveDirection::Down);
}

void CGridView::MoveLeft()
{
    Move(MoveDirection::Left);
}

void CGridView::MoveRight()
{
    Move(MoveDirection::Right);
}

// Runs before a message is dispatched, so Up and Down walk the table even while the formula box
// has the focus. Left and Right are left to OnKeyDown, so in the box they still move the caret.
BOOL CGridView::PreTranslateMessage(MSG* message)
{
    // Comes before the returns below, so the tip window sees the messages that are consumed here
    // as well.
    m_TipWnd.RelayEvent(message);
    const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
    if ((keyDown && message->wParam == VK_F10 && KeyHeld(VK_SHIFT)) ||
        message->message == WM_CONTEXTMENU) {
        // The menu opens near the table's top left corner, converted to screen coordinates, also
        // when it was asked for with the mouse.
        POINT corner{5, 5};
        if (IsWindow())
            ClientToScreen(&corner);
        OnContextMenu(this, CPoint(corner));
        return TRUE;
    }
    if (message->message == WM_KEYDOWN) {
        switch (message->wParam) {
        case VK_UP: MoveUp(); return TRUE;
        case VK_DOWN: MoveDown(); return TRUE;
        case kKeyF2:
            // F2 is consumed even without a box. With one, the whole text is selected, so typing
            // replaces it.
            if (m_pFormulaEdit) {
                m_pFormulaEdit->SetFocus();
                m_pFormulaEdit->SetSel(0, -1);
            }
            return TRUE;
        default: break;
        }
    }
    // Delete arrives as this message when Alt is down. It is consumed with or without Shift, and
    // only Shift cuts.
    if (message->message == WM_SYSKEYDOWN && message->wParam == VK_DELETE) {
        if (KeyHeld(VK_SHIFT))
            OnEditCut();
        return TRUE;
    }
    return CView::PreTranslateMessage(message);
}

void CGridView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_LEFT: MoveLeft(); return;
    case VK_UP: MoveUp(); return;
    case VK_RIGHT: MoveRight(); return;
    case VK_DOWN: MoveDown(); return;
    case VK_INSERT:
        // Control is tested before Shift, so with both held Insert copies. Insert alone goes on to
        // the base class.
        if (KeyHeld(VK_CONTROL)) {
            if (m_pFormulaEdit)
                m_pFormulaEdit->SendMessage(WM_COPY);
            return;
        }
        if (KeyHeld(VK_SHIFT)) {
            OnEditPaste();
            return;
        }
        break;
    default: break;
    }
    CView::OnKeyDown(key, repeat, flags);
}
