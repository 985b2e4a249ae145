/*
 * Lays out, paints and drives a dockable bar that stacks the tabs of the open libraries above a
 * scrolling grid or list of the current library's items. ComputeLayout turns the client area into
 * the tab and item rectangles and the counts of whole rows and columns; painting, hit tests and
 * scrolling work from these, so it has to run after a change of size, view or libraries. Scrolling
 * moves m_FirstVisible in steps of whole rows. A press on the bar can become a sizing, a tab
 * change, a swap, an item drag or a move of the bar, and the later mouse messages carry on
 * whichever was begun.
 */
#include "library/library_bar.h"

#include "library/library.h"
#include "library/library_object.h"
#include "platform/controls/dock_features.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/menu.h"
#include "platform/framework/status_bar.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "view/auto_scroll_wnd.h"

#include <climits>
#include <cmath>

namespace {

constexpr COLORREF kItemsColor = RGB(64, 128, 128);
// Sent to the main window by a double-click on an item; the commands below are answered by the bar
// itself in OnCommand.
constexpr UINT ID_GET_OBJECT = 32886;
constexpr UINT ID_NEW_LIBRARY_NOTHING = 32889;
constexpr UINT ID_VIEW_AS_ICON = 32893;
constexpr UINT ID_VIEW_AS_TEXT = 32894;
constexpr UINT ID_FLOAT_LIBRARY_BAR = 32895;
constexpr UINT ID_OPEN_LIBRARY = 32888;
/// The cursor of the bar while it is not being sized.
constexpr UINT kBarCursor = 253;
/// A drag starts when the pointer moves further than this from the press.
constexpr double kDragDistance = 3.0;

/// "&" doubled, so that a text shows its ampersands.
std::string DoubleTheAmpersands(const std::string& text)
{
    // "R&D" becomes "R&&D", which a control that takes a single ampersand as a mnemonic mark shows
    // as "R&D".
    std::string doubled;
    doubled.reserve(text.size());
    for (const char c : text) {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    return doubled;
}

} // namespace

// ---- The drop target.

BOOL CDropTargetBar::RegisterDropTarget()
{
    return m_DropTarget.Register(this);
}

DROPEFFECT CBarDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState,
                                       CPoint point)
{
    // The target is handed a plain CWnd, so the cast finds out whether it is a bar that takes
    // drops; another window refuses the drag with DROPEFFECT_NONE.
    auto* bar = dynamic_cast<CDropTargetBar*>(window);
    return bar ? bar->OnBarDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CBarDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState,
                                      CPoint point)
{
    auto* bar = dynamic_cast<CDropTargetBar*>(window);
    return bar ? bar->OnBarDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

BOOL CBarDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect,
                            CPoint point)
{
    auto* bar = dynamic_cast<CDropTargetBar*>(window);
    return bar ? bar->OnBarDrop(data, effect, point) : FALSE;
}

void CBarDropTarget::OnDragLeave(CWnd* window)
{
    if (auto* bar = dynamic_cast<CDropTargetBar*>(window))
        bar->OnBarDragLeave();
}

DROPEFFECT CBarDropTarget::OnDragScroll(CWnd* window, DWORD keyState, CPoint point)
{
    auto* bar = dynamic_cast<CDropTargetBar*>(window);
    return bar ? bar->OnBarDragScroll(keyState, point) : DROPEFFECT_NONE;
}

// ---- Making the bar.

CLibraryBar::CLibraryBar()
{
    m_TabHeight = GetSystemMetrics(SM_CYCAPTION);
    // The size is in tenths of a point: 80 is 8 points.
    m_Font.CreatePointFont(80, "Ms Sans Serif");
    LOGFONT font{};
    m_Font.GetLogFont(&font);
    // lfHeight is negative when it gives the character height, hence the absolute value: -11 makes
    // rows of 15 pixels.
    m_TextRowHeight = std::abs(font.lfHeight) + 4;
}

BOOL CLibraryBar::Create(std::string_view title, CWnd* parent, UINT id, DWORD style)
{
    m_strTitle = std::string(title);
    if (!CreateBar(parent, style, id))
        return FALSE;
    SetWindowText(title);
    return TRUE;
}

// An answer of -1 makes the creation of the window fail, so a bar that exists has its scroll bar
// and its drop target. The scroll bar starts with an empty rectangle and gets its place from
// PlaceScrollBar.
int CLibraryBar::OnCreate()
{
    if (CDropTargetBar::OnCreate() == -1)
        return -1;
    if (!m_ScrollBar.Create(SB_VERT, RECT{0, 0, 0, 0}, this, kScrollBarId))
        return -1;
    if (!RegisterDropTarget())
        return -1;
    return 0;
}

// ---- Items.

BOOL CLibraryBar::HasCurrentItem(BOOL needItem) const
{
    if (!IsWindow() || !IsVisible() || m_Current == -1 || !GetLibrary(m_Current))
        return FALSE;
    // Without needItem a current library in a visible bar is enough; with it an item must be
    // selected too.
    return !needItem || m_Selected != -1 ? TRUE : FALSE;
}

void CLibraryBar::SelectItem(int index)
{
    if (index == m_Selected)
        return;
    // The old cell and the new one are both repainted. InvalidateItem ignores negative indexes, so
    // -1 can stand for no selection on either side.
    InvalidateItem(m_Selected);
    m_Selected = index;
    InvalidateItem(m_Selected);
}

CFigure* CLibraryBar::GetSelectedFigure() const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    // A selection of -1 needs no test here, as GetItemFigure answers null outside the list.
    return library ? library->GetItemFigure(m_Selected) : nullptr;
}

CFontTable* CLibraryBar::GetCurrentFontTable() const
{
    CShapeLibrary* library = GetLibrary(m_Current);
    // Points into the library itself, so it is good only while that library stays open.
    return library ? &library->GetFontTable() : nullptr;
}

BOOL CLibraryBar::GetItemToolTipText(int item, std::string& text) const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    if (!library || item < 0 || item >= library->GetItemCount())
        return FALSE;
    text = DoubleTheAmpersands(library->GetItemName(item));
    return TRUE;
}

BOOL CLibraryBar::HasItemAt(int index) const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    return library && index >= 0 && index < library->GetItemCount() ? TRUE : FALSE;
}

BOOL CLibraryBar::HitTestScreenPoint(POINT screenPoint) const
{
    if (!IsWindow() || !IsWindowVisible())
        return FALSE;
    // The whole window in screen coordinates, borders included, not just the client area.
    CRect window;
    GetWindowRect(&window);
    return window.PtInRect(screenPoint);
}

// ---- Layout.

CSize CLibraryBar::GetCellSize() const
{
    // A text row spans the items area less 4 pixels on each side, the width of the bevel that
    // Paint draws over the edge: an area 200 wide gives cells of 192.
    if (m_ViewMode == CShapeLibrary::kTextView)
        return CSize(m_ItemsRect.Width() - 8, m_TextRowHeight);
    return CSize(kIconCell, kIconCell);
}

void CLibraryBar::ComputeLayout(const CRect& client)
{
    m_ClientRect = client;
    if (m_Libraries.empty()) {
        // With empty rectangles and no rows or columns, painting and hit tests find no items.
        m_TabsRect.SetRectEmpty();
        m_ItemsRect.SetRectEmpty();
        m_Columns = 0;
        m_Rows = 0;
        return;
    }
    CRect inside = client;
    inside.DeflateRect(4, 4);
    // One row per library: 3 libraries with 20-pixel tabs take 60 pixels, and the items area
    // begins 4 pixels below them.
    m_TabsRect = CRect(inside.left, inside.top, inside.right,
                       inside.top + GetLibraryCount() * m_TabHeight);
    // The right edge stops short by the scroll bar's width plus one pixel; PlaceScrollBar puts the
    // scroll bar into that gap.
    m_ItemsRect = CRect(m_TabsRect.left + 2, m_TabsRect.bottom + 4,
                        inside.right - (GetSystemMetrics(SM_CYHSCROLL) + 1), inside.bottom - 2);
    const CSize cell = GetCellSize();
    m_Columns = m_ViewMode == CShapeLibrary::kTextView ? 1 : (m_ItemsRect.Width() - 8) / kIconCell;
    // Only whole cells count: an area 100 high with 15-pixel rows gives 92 / 15 = 6. The row
    // partly visible below them is left to Paint.
    m_Rows = cell.cy > 0 ? (m_ItemsRect.Height() - 8) / cell.cy : 0;
    // A bar too small for one whole cell shows none rather than a negative count.
    m_Columns = std::max(m_Columns, 0);
    m_Rows = std::max(m_Rows, 0);
}

// The highest row that can stand at the top, so that the last items just come into view. With 23
// items, 4 columns and 3 rows, 23 / 4 - 3 is 2; (2 + 3) * 4 = 20 does not reach 23, so the answer
// is 3.
int CLibraryBar::GetMaxRow() const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    // Also keeps the division below from meeting zero columns.
    if (!library || m_Rows <= 0 || m_Columns <= 0)
        return 0;
    const int count = library->GetItemCount();
    int maxRow = count / m_Columns - m_Rows;
    if ((maxRow + m_Rows) * m_Columns < count)
        ++maxRow;
    return std::max(maxRow, 0);
}

void CLibraryBar::PlaceScrollBar()
{
    if (!m_ScrollBar.IsWindow())
        return;
    m_ScrollBar.ShowWindow(SW_SHOW);
    // In a very low bar the items area can have a negative height, which becomes 0 here.
    m_ScrollBar.MoveWindow(m_ItemsRect.right, m_ItemsRect.top, GetSystemMetrics(SM_CYHSCROLL),
                           std::max(m_ItemsRect.Height(), 0));
}

// Used when the view changes: it keeps the scroll position in proportion, where OnPositionChanged
// goes back to the top. The layout has to be computed before GetMaxRow, which reads the new rows
// and columns.
void CLibraryBar::Relayout()
{
    CRect client;
    if (IsWindow())
        GetClientRect(&client);
    ComputeLayout(client);
    PlaceScrollBar();
    m_FirstVisible = 0;
    SCROLLINFO info;
    // The old range and position are read before they are overwritten below, as the new position
    // is derived from them.
    info.fMask = SIF_ALL;
    m_ScrollBar.GetScrollInfo(&info);
    const int maxRow = GetMaxRow();
    int position = 0;
    if (info.nPos != 0 && info.nMax > 0) {
        // The old position carried over to the new range.
        position = static_cast<int>(static_cast<double>(info.nPos) *
                                    (static_cast<double>(maxRow) / info.nMax));
        // Kept one below the last row: 10 of 10 in a new range of 5 gives 5, lowered to 4. A range
        // of 0 or 1 starts at the top.
        position = std::min(position, maxRow <= 1 ? 0 : maxRow - 1);
        m_FirstVisible = position * m_Columns;
    }
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = maxRow;
    // With a page of 1 the scroll limit equals nMax, so the last row from GetMaxRow can be
    // reached.
    info.nPage = 1;
    info.nPos = position;
    m_ScrollBar.SetScrollInfo(&info, TRUE);
    if (IsWindow())
        Invalidate(FALSE);
}

// Runs after each resize and puts the list back to its first row. While the bar floats, m_DockSide
// keeps the side it was last docked at.
void CLibraryBar::OnPositionChanged()
{
    // The dock area holding the bar says its side; floating it says none.
    if (IsDocked())
        m_DockSide = GetDockBarId(this);
    if (IsWindow())
        GetClientRect(&m_ClientRect);
    ComputeLayout(m_ClientRect);
    // A call that comes back here while the scroll bar is being placed only recomputes the layout
    // and repaints, so the two cannot call each other without end.
    if (!m_InPosChange) {
        m_InPosChange = TRUE;
        PlaceScrollBar();
        m_FirstVisible = 0;
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = GetMaxRow();
        info.nPage = 1;
        info.nPos = 0;
        m_ScrollBar.SetScrollInfo(&info, TRUE);
        m_InPosChange = FALSE;
    }
    if (IsWindow())
        Invalidate(FALSE);
}

void CLibraryBar::OnSize(UINT type, int cx, int cy)
{
    // The base class handles the new size first, and the layout is then taken from the client area
    // as it stands.
    CDropTargetBar::OnSize(type, cx, cy);
    OnPositionChanged();
}

// ---- Painting.

void CLibraryBar::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc);
}

// Works from the back to the front: backgrounds, tabs, cells, then the strip below the items and
// the bevel, which cover what the cells drew too far.
void CLibraryBar::Paint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    dc->FillSolidRect(&client, face);
    dc->FillSolidRect(&m_TabsRect, face);
    dc->FillSolidRect(&m_ItemsRect, kItemsColor);
    // DrawTab relies on this mode, font and text colour and sets none of its own; the old ones are
    // put back at the end.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(&m_Font);
    const COLORREF oldText = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));

    CRect tab(m_TabsRect.left, m_TabsRect.top, m_TabsRect.right, m_TabsRect.top + m_TabHeight);
    for (int i = 0; i < GetLibraryCount(); ++i) {
        GetLibrary(i)->DrawTab(dc, tab, i == m_Current ? TRUE : FALSE);
        tab.OffsetRect(0, m_TabHeight);
    }

    if (const CShapeLibrary* library = GetLibrary(m_Current); library && m_Columns > 0) {
        const CSize cellSize = GetCellSize();
        const int count = library->GetItemCount();
        // The whole rows, then the row partly shown below them.
        for (int row = 0; row <= m_Rows; ++row) {
            // With 4 columns and m_FirstVisible at 8, row 1 begins with item 12.
            const int first = row * m_Columns + m_FirstVisible;
            if (first >= count)
                break;
            for (int column = 0; column < m_Columns; ++column) {
                const int index = first + column;
                if (index >= count)
                    break;
                CRect cell(CPoint(m_ItemsRect.left + 4 + column * cellSize.cx,
                                  m_ItemsRect.top + 4 + row * cellSize.cy),
                           cellSize);
                library->DrawItem(dc, index, cell, index == m_Selected ? TRUE : FALSE,
                                  m_ViewMode);
            }
        }
    }

    if (!IsBarFloating()) {
        // The etched line along the right edge.
        const int x = client.right - 4;
        dc->FillSolidRect(x, client.top, 1, client.Height(), GetSysColor(COLOR_BTNSHADOW));
        dc->FillSolidRect(x + 1, client.top, 1, client.Height(), GetSysColor(COLOR_BTNHIGHLIGHT));
    }

    if (!m_ItemsRect.IsRectEmpty()) {
        // Covers the part of the last row that hangs below the items area.
        dc->FillSolidRect(client.left, m_ItemsRect.bottom, client.Width(),
                          client.bottom - m_ItemsRect.bottom, face);
        CRect frame = m_ItemsRect;
        // Four rings of one pixel, from the outside in: light at the top left to begin with, dark
        // at the end, so the edge rises and then falls inwards. Together they fill the 4 pixels
        // the cells keep free.
        const COLORREF frames[4][2] = {{RGB(255, 255, 255), RGB(0, 0, 0)},
                                       {RGB(223, 223, 223), RGB(128, 128, 128)},
                                       {RGB(128, 128, 128), RGB(223, 223, 223)},
                                       {RGB(0, 0, 0), RGB(255, 255, 255)}};
        for (const auto& colors : frames) {
            dc->Draw3dRect(&frame, colors[0], colors[1]);
            frame.DeflateRect(1, 1);
        }
    }
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}

// ---- Hit tests.

int CLibraryBar::TabFromPoint(CPoint point) const
{
    for (int i = 0; i < GetLibraryCount(); ++i) {
        // Right and bottom edges do not belong to a rectangle, so neighbouring tabs share no
        // point: with a height of 20, tab 1 takes y 22 to 41.
        const CRect tab(2, 2 + i * m_TabHeight, m_ClientRect.right - 3,
                        2 + (i + 1) * m_TabHeight);
        if (tab.PtInRect(point))
            return i;
    }
    return -1;
}

CRect CLibraryBar::GetItemRect(int index) const
{
    if (m_Columns <= 0)
        return CRect();
    const CSize cell = GetCellSize();
    // Negative for items scrolled off above. With 4 columns and m_FirstVisible at 8, item 6 has
    // offset -2; C++ division gives row 0 and column -2, which the correction turns into row -1
    // and column 2.
    const int offset = index - m_FirstVisible;
    // Floor division, so that items above the first visible one lie above the items area.
    int row = offset / m_Columns;
    int column = offset % m_Columns;
    if (column < 0) {
        column += m_Columns;
        --row;
    }
    return CRect(CPoint(m_ItemsRect.left + 4 + column * cell.cx,
                        m_ItemsRect.top + 4 + row * cell.cy),
                 cell);
}

int CLibraryBar::ItemFromPoint(CPoint point) const
{
    const CShapeLibrary* library = GetLibrary(m_Current);
    if (!library || m_Columns <= 0)
        return -1;
    // Uses the rectangles of GetItemRect, which follow the same arithmetic as Paint, so a hit
    // agrees with what is drawn.
    for (int i = 0; i < library->GetItemCount(); ++i) {
        if (GetItemRect(i).PtInRect(point))
            return i;
    }
    return -1;
}

void CLibraryBar::InvalidateItem(int index)
{
    if (index < 0 || !IsWindow())
        return;
    const CRect cell = GetItemRect(index);
    // No erasing is needed, because Paint fills the background itself.
    InvalidateRect(&cell, FALSE);
}

// ---- Mouse.

void CLibraryBar::OnLButtonDown(UINT flags, CPoint point)
{
    // The sizing border of a docked bar lies over its edge: a press there sizes the bar.
    if (StartSizing(point))
        return;
    // Kept for OnMouseMove, which measures the drag distance from here and looks up which item was
    // pressed.
    m_MouseDown = point;
    const int tab = TabFromPoint(point);
    if (tab != -1) {
        if (tab != m_Current)
            SetCurrent(tab);
        return;
    }
    const int item = ItemFromPoint(point);
    if (item != -1) {
        // Ctrl+Shift with a click exchanges the clicked item with the selected one, record and
        // icon alike. The selected index stays, so it now marks the item that was clicked.
        if ((flags & MK_SHIFT) != 0 && (flags & MK_CONTROL) != 0 && m_Selected != -1) {
            CShapeLibrary* library = GetLibrary(m_Current);
            library->SwapItems(item, m_Selected);
            library->SwapIcons(item, m_Selected);
            if (IsWindow())
                Invalidate(FALSE);
            return;
        }
        if (IsWindow()) {
            // Capturing brings in the moves outside the bar as well; m_Captured says that this
            // press may still become an item drag.
            SetCapture();
            m_Captured = TRUE;
        }
        SelectItem(item);
        return;
    }
    // Elsewhere the selection goes and the press starts moving the bar.
    SelectItem(-1);
    if (m_pDockContext && (GetEnabledDocking() & CBRS_ALIGN_ANY) != 0) {
        // The dock context works in screen coordinates, here and in the later moves.
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDockContext->StartDrag(screen);
    }
}

void CLibraryBar::OnMouseMove(UINT /*flags*/, CPoint point)
{
    // Set by OnMouseLeave, so this part runs once per visit of the pointer, at its first move.
    if (m_TrackLeave) {
        SetCursor(LoadCursor(kBarCursor));
        // The prompts of items are long: the message pane takes the whole status bar.
        if (CStatusBar* status = GetMainStatusBar(); status && status->GetCount() > 0) {
            UINT id = 0;
            UINT style = 0;
            // The width is remembered before it is changed; OnMouseLeave puts it back.
            status->GetPaneInfo(0, id, style, m_SavedPaneWidth);
            CRect whole;
            status->GetClientRect(&whole);
            status->SetPaneInfo(0, id, style, whole.Width());
        }
        TrackMouseLeave();
        m_TrackLeave = FALSE;
    }
    // The order decides who gets the move: a running sizing, then a moving bar, then the sizing
    // cursor over the border, and last the pressed item.
    if (m_Sizing && !IsBarFloating()) {
        TrackSizing(point);
        return;
    }
    if (m_pDockContext && m_pDockContext->IsDragging()) {
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDockContext->Move(screen);
        return;
    }
    if (!IsBarFloating() && GetBorderRect().PtInRect(point)) {
        SetCursor(LoadCursor(IsBarHorizontal() ? IDC_SIZENS : IDC_SIZEWE));
        return;
    }
    if (m_Captured) {
        // A move by 2 and 2 is 2.83 pixels and still a click; 3 and 1 is 3.16 and starts the drag.
        const double distance = std::hypot(point.x - m_MouseDown.x, point.y - m_MouseDown.y);
        if (distance > kDragDistance) {
            // Capture and flag go before the drag begins, so one press starts at most one drag.
            ReleaseCapture();
            m_Captured = FALSE;
            // The drag carries the selection, so the item under the press must still be the
            // selected one.
            if (m_Selected != -1 && ItemFromPoint(m_MouseDown) == m_Selected)
                BeginItemDrag();
        }
    }
}

void CLibraryBar::OnMouseLeave()
{
    if (CStatusBar* status = GetMainStatusBar(); status && status->GetCount() > 0) {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        // Id and style are read again so that only the width of the pane changes.
        status->GetPaneInfo(0, id, style, width);
        status->SetPaneInfo(0, id, style, m_SavedPaneWidth);
    }
    m_TrackLeave = TRUE;
}

CStatusBar* CLibraryBar::GetMainStatusBar() const
{
    // Null when the main window is not a frame or its message bar is not a status bar; both
    // callers check for it.
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return main ? dynamic_cast<CStatusBar*>(main->GetMessageBar()) : nullptr;
}

void CLibraryBar::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    if (m_Sizing) {
        // The release point counts as the last move before the new size is accepted.
        TrackSizing(point);
        EndSizing(TRUE);
    }
    if (m_pDockContext && m_pDockContext->IsDragging()) {
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDockContext->EndDrag(screen);
    }
    // No drag came of the press; the item was already selected when the button went down.
    if (m_Captured) {
        m_Captured = FALSE;
        ReleaseCapture();
    }
}

// Ends whatever the mouse had begun without completing it: the sizing finishes with FALSE, where
// the button's release gives TRUE, and a move of the bar is cancelled.
void CLibraryBar::OnCancelMode()
{
    if (m_Sizing)
        EndSizing(FALSE);
    if (m_pDockContext)
        m_pDockContext->CancelDrag();
    m_Captured = FALSE;
}

void CLibraryBar::OnLButtonDblClk(UINT /*flags*/, CPoint point)
{
    const int item = ItemFromPoint(point);
    if (item == -1) {
        // A double-click away from the items switches the bar between docked and floating.
        ToggleDocking();
        return;
    }
    // The first click of the pair has already made the selection that the command works on.
    if (m_Selected != -1) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, ID_GET_OBJECT, 0);
    }
}

void CLibraryBar::OnRButtonDown(UINT /*flags*/, CPoint point)
{
    // The tab is switched on the press, so the menu that follows concerns the library under the
    // pointer.
    const int tab = TabFromPoint(point);
    if (tab != -1 && tab != m_Current)
        SetCurrent(tab);
}

UINT CLibraryBar::PrepareContextMenu(CPoint point)
{
    if (TabFromPoint(point) != -1)
        return kLibraryMenu;
    // Away from the items this clears the selection, and the item menu opens all the same.
    SelectItem(ItemFromPoint(point));
    return kItemMenu;
}

void CLibraryBar::OnContextMenu(CWnd* /*window*/, CPoint point)
{
    CPoint client = point;
    // A position of -1, -1 means that the menu was asked for from the keyboard.
    if (point.x == -1 && point.y == -1) {
        // The keyboard's context menu opens near the bar's corner.
        client = CPoint(5, 5);
        point = client;
        ClientToScreen(&point);
    } else {
        ScreenToClient(&client);
    }
    CMenu menu;
    if (!menu.LoadMenu(PrepareContextMenu(client)))
        return;
    // The main window owns the menu, so the chosen commands go there first and not to the bar.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
}

void CLibraryBar::OnMButtonDown(UINT flags, CPoint /*point*/)
{
    // Starts with the middle button alone: Shift, Ctrl or another button held down leaves the
    // press without effect.
    if ((flags & ~MK_MBUTTON) != 0 || GetKeyState(VK_CONTROL) < 0)
        return;
    CAutoScrollWnd::StartAutoScroll(this, TRUE, FALSE);
}

// ---- Tooltips and status text.

int CLibraryBar::OnToolHitTest(CPoint point, std::string& text) const
{
    const int item = ItemFromPoint(point);
    if (item == -1) {
        // Away from the items the status bar returns to its idle message, and -1 tells the
        // framework that there is no tool here.
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
        return -1;
    }
    GetItemToolTipText(item, text);
    SetMessageText(DoubleTheAmpersands(GetLibrary(m_Current)->GetItemPrompt(item)));
    // Each item gets an id of its own, so the tool tip can tell one item from the next.
    return kToolIdBase + item;
}

void CLibraryBar::SetMessageText(const std::string& text) const
{
    if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        main->SetMessageText(text);
}

// ---- Scrolling.

BOOL CLibraryBar::ScrollToRow(int row)
{
    // A row outside the range is refused, not clamped, so the callers learn from FALSE that the
    // list did not move.
    if (row < 0 || row > m_ScrollBar.GetScrollLimit())
        return FALSE;
    m_ScrollBar.SetScrollPos(row, TRUE);
    // Stays a multiple of the column count, so the top row is always a whole one.
    m_FirstVisible = row * m_Columns;
    if (IsWindow())
        Invalidate(FALSE);
    return TRUE;
}

void CLibraryBar::OnVScroll(UINT code, UINT position, CScrollBar* /*bar*/)
{
    int row = m_ScrollBar.GetScrollPos();
    switch (code) {
    case SB_LINEUP: --row; break;
    case SB_LINEDOWN: ++row; break;
    case SB_PAGEUP: row -= m_Rows; break;
    case SB_PAGEDOWN: row += m_Rows; break;
    case SB_THUMBTRACK: row = static_cast<int>(position); break;
    case SB_TOP: row = 0; break;
    // Lowered to the last row by the clamp below, as are page steps that go too far.
    case SB_BOTTOM: row = INT_MAX; break;
    default: break;
    }
    // The upper bound is kept at 0 or more, since clamp needs bounds in order.
    row = std::clamp(row, 0, std::max(m_ScrollBar.GetScrollLimit(), 0));
    if (row != m_ScrollBar.GetScrollPos()) {
        m_ScrollBar.SetScrollPos(row, TRUE);
        m_FirstVisible = row * m_Columns;
        if (IsWindow())
            InvalidateRect(&m_ItemsRect, TRUE);
    }
}

BOOL CLibraryBar::OnWheelScroll(UINT /*flags*/, short delta, CPoint /*point*/)
{
    // One row per message whatever the size of delta; a negative delta, the wheel turned towards
    // the user, goes down the list.
    const int row = m_ScrollBar.GetScrollPos() + (delta < 0 ? 1 : -1);
    return ScrollToRow(row);
}

BOOL CLibraryBar::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    return OnWheelScroll(flags, delta, point);
}

void CLibraryBar::ScrollByDelta(int /*dx*/, int dy)
{
    if (dy == 0)
        return;
    // Only the sign of dy counts: each call moves by one row.
    ScrollToRow(m_ScrollBar.GetScrollPos() + (dy > 0 ? 1 : -1));
}

// ---- Views.

void CLibraryBar::SetShowAsText(BYTE showAsText)
{
    // Any value but 0 means text. The frame's layout is not asked for here, as it is in the two
    // menu commands.
    m_ViewMode = showAsText != 0 ? CShapeLibrary::kTextView : CShapeLibrary::kIconView;
    Relayout();
}

void CLibraryBar::OnViewAsText()
{
    if (m_ViewMode == CShapeLibrary::kTextView)
        return;
    m_ViewMode = CShapeLibrary::kTextView;
    Relayout();
    // The frame is asked to arrange its bars anew later, after this command; a bar without a
    // docking frame skips it.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout();
}

void CLibraryBar::OnViewAsIcon()
{
    m_ViewMode = CShapeLibrary::kIconView;
    Relayout();
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout();
}

BOOL CLibraryBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Item commands get the first chance, then the bar's own; what neither knows goes to the base
    // class.
    if (OnItemCommand(LOWORD(wParam)))
        return TRUE;
    switch (LOWORD(wParam)) {
    case ID_VIEW_AS_TEXT: OnViewAsText(); return TRUE;
    case ID_VIEW_AS_ICON: OnViewAsIcon(); return TRUE;
    case ID_OPEN_LIBRARY: OnOpenLibrary(); return TRUE;
    case ID_NEW_LIBRARY_NOTHING:
    case ID_FLOAT_LIBRARY_BAR: return TRUE; // these two do nothing
    default: return CDropTargetBar::OnCommand(wParam, lParam);
    }
}

void CLibraryBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CDropTargetBar::OnUpdateCmdUI(target, disableIfNoHandler);
}
