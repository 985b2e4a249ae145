/*
 * Shows a borderless list of commands, measures and paints it, and turns mouse input into
 * WM_COMMAND messages for the owner window. SetCommands measures the items first; the window size,
 * hit testing and painting all build on those sizes. Mouse moves set the hot item, and PostCommand
 * reads that item, not the click position. Closing runs through WM_CLOSE, which tells the owner
 * and leaves the destruction to a deferred call. The derived palette overrides measuring, drawing,
 * tracking and posting to fit a grid of 16 colour cells into one item.
 */
#include "app/popup_tool_wnd.h"

#include "platform/framework/framework_ids.h"
#include "platform/framework/popup_window.h"
#include "platform/framework/registered_names.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"

#include <algorithm>

namespace {

// Counts objects, not windows, so a closed palette still waiting for its deletion is included.
int g_nLivePalettes = 0;

/// The frame's outer colour at the top and left.
constexpr COLORREF kOuterLight = RGB(223, 233, 233);

} // namespace

UINT GetPopupToolbarMessage()
{
    static const UINT message = RegisterWindowMessage("Popup toolbar");
    return message;
}

UINT GetClosePopupMessage()
{
    static const UINT message = RegisterWindowMessage("Close popup");
    return message;
}

// ---- CPopupToolWnd

CPopupToolWnd::CPopupToolWnd() : m_nItemHeight(GetSystemMetrics(SM_CYMENU) + 6)
{
    const LOGFONT menuFont = GetScreenFont();
    m_Font.CreateFontIndirect(&menuFont);
    ++g_nLivePalettes;
}

CPopupToolWnd::~CPopupToolWnd()
{
    // OnClose destroys the window before it deletes the object, so this serves a palette deleted
    // in another way.
    if (IsWindow())
        DestroyWindow();
    --g_nLivePalettes;
}

int CPopupToolWnd::GetLiveCount()
{
    return g_nLivePalettes;
}

// Cuts out the text between the first and second newline, at most 255 characters: "Draw a
// line\nLine\nX" gives "Line".
std::string CPopupToolWnd::GetItemText(UINT id)
{
    const std::optional<std::string> text = TryLoadString(id);
    if (!text)
        return {};
    const std::size_t newline = text->find('\n');
    if (newline == std::string::npos)
        return {};
    std::string second = text->substr(newline + 1, 255);
    // Only the second part: a third one (after another newline) is not shown.
    if (const std::size_t next = second.find('\n'); next != std::string::npos)
        second.erase(next);
    return second;
}

BOOL CPopupToolWnd::CreatePopup(CWnd* owner, int x, int y, const UINT* ids, int count)
{
    // MoveWindow below needs the content size, so the items are measured before a window exists.
    SetCommands(ids, count);
    if (!IsWindow()) {
        if (!CreateEx(0, RECT{0, 0, 0, 0}, nullptr, 0))
            return FALSE;
        MakeToolPopup(this);
        EnableWindowImage();
    }
    SetOwner(owner);
    // With items 150 wide the content is 152 and the window 156. No repaint is asked for here
    // because the whole window is invalidated next.
    MoveWindow(x, y, m_nContentWidth + 2 * kFrame, m_nContentHeight + 2 * kFrame, FALSE);
    Invalidate(FALSE);
    ShowWindow(SW_SHOWNOACTIVATE);
    UpdateWindow();
    return TRUE;
}

void CPopupToolWnd::MeasureItem(PopupItem& item)
{
    item.width = 150;
    item.height = item.id != 0 ? m_nItemHeight : 4;
}

// The hot index is reset with the items, since it would point into the new list. For a command, a
// separator and a command at an item height of 24, the content is 24 + 4 + 24 + 2 = 54 high. A
// null list leaves an empty content of 2 by 2.
void CPopupToolWnd::SetCommands(const UINT* ids, int count)
{
    m_Items.clear();
    m_nHotItem = -1;
    m_nContentWidth = 0;
    m_nContentHeight = 0;
    for (int i = 0; ids && i < count; ++i) {
        auto item = std::make_unique<PopupItem>();
        item->id = ids[i];
        MeasureItem(*item);
        m_nContentWidth = std::max(m_nContentWidth, item->width);
        m_nContentHeight += item->height;
        m_Items.push_back(std::move(item));
    }
    m_nContentWidth += 2;
    m_nContentHeight += 2;
}

// Adds up the heights above the item: with heights 24, 4 and 24, item 2 starts at 28. An index
// past the end gives a strip of no height below the last item.
void CPopupToolWnd::GetItemRect(int index, RECT* rect) const
{
    if (!rect)
        return;
    int top = 0;
    for (int i = 0; i < index && i < GetItemCount(); ++i)
        top += m_Items[static_cast<std::size_t>(i)]->height;
    const int height =
        index >= 0 && index < GetItemCount() ? m_Items[static_cast<std::size_t>(index)]->height : 0;
    *rect = RECT{0, top, m_nContentWidth, top + height};
}

// A rectangle's right and bottom edges lie outside it, so neighbours never both match. Separators
// count as hits; the 2 spare pixels below the last item give -1.
int CPopupToolWnd::HitTest(int x, int y) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        if (rect.PtInRect(POINT{x, y}))
            return i;
    }
    return -1;
}

void CPopupToolWnd::InvalidateItem(int index)
{
    if (index < 0 || index >= GetItemCount() || !IsWindow())
        return;
    CRect rect;
    GetItemRect(index, &rect);
    rect.OffsetRect(kFrame, kFrame);
    InvalidateRect(&rect, FALSE);
}

void CPopupToolWnd::PostCommand()
{
    if (m_nHotItem < 0 || m_nHotItem >= GetItemCount())
        return;
    // The command is queued, not sent, and carries nothing that points to the palette, so it can
    // run after the palette is gone.
    const UINT id = m_Items[static_cast<std::size_t>(m_nHotItem)]->id;
    if (id != 0)
        if (CWnd* owner = GetPopupOwner())
            owner->PostMessage(WM_COMMAND, id, 0);
}

BOOL CPopupToolWnd::PreTranslateMessage(MSG* message)
{
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_NCLBUTTONDOWN: PostMessage(WM_CLOSE); return TRUE;
    case WM_LBUTTONDOWN:
        // The palette closes before its command runs: the command finds the buttons up.
        PostMessage(WM_CLOSE);
        PostCommand();
        return TRUE;
    case WM_LBUTTONUP: {
        // The message carries a screen position. A release outside the content goes on to the base
        // class and leaves the palette open.
        POINT point = message->pt;
        ScreenToClient(&point);
        const CRect inside(kFrame, kFrame, kFrame + m_nContentWidth, kFrame + m_nContentHeight);
        if (!inside.PtInRect(point))
            break;
        PostMessage(WM_CLOSE);
        PostCommand();
        return TRUE;
    }
    default: break;
    }
    return CWnd::PreTranslateMessage(message);
}

// Reports the background as done: OnPaint covers the whole client area, and erasing first would
// only add flicker.
BOOL CPopupToolWnd::OnEraseBkgnd(CDC* /*dc*/)
{
    return TRUE;
}

void CPopupToolWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect window;
    GetClientRect(&window);
    // The frame: light at the top and left, black at the bottom and right, a raised edge
    // inside.
    dc.Draw3dRect(&window, kOuterLight, RGB(0, 0, 0));
    CRect inner = window;
    inner.DeflateRect(1, 1);
    dc.Draw3dRect(&inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    CRect client = window;
    client.DeflateRect(kFrame, kFrame);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    // Stacks the items as GetItemRect does, shifted by the frame; the two must agree, or hits and
    // repaints miss what is drawn.
    int top = client.top;
    for (const auto& item : m_Items) {
        const RECT rect{client.left, top, client.right, top + item->height};
        DrawItem(&dc, rect, item->id, item->state);
        top += item->height;
    }
}

void CPopupToolWnd::DrawItem(CDC* dc, const RECT& itemRect, UINT id, UINT state)
{
    CRect rect(itemRect);
    if (id == 0) {
        rect.DeflateRect(2, 0);
        // A separator 4 high with its top at 24 gets the 2-pixel groove at 25, with one pixel free
        // on either side.
        const int middle = rect.top + rect.Height() / 2 - 1;
        dc->Draw3dRect(rect.left, middle, rect.Width(), 2, GetSysColor(COLOR_BTNSHADOW),
                       GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    rect.DeflateRect(2, 2);
    const std::string text = GetItemText(id);
    CFont* previousFont = dc->SelectObject(&m_Font);
    COLORREF color = GetSysColor(COLOR_MENUTEXT);
    if ((state & kPopupItemHot) != 0) {
        dc->FillSolidRect(&rect, GetSysColor(COLOR_HIGHLIGHT));
        color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    const COLORREF previousColor = dc->SetTextColor(color);
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(previousMode);
    dc->SetTextColor(previousColor);
    dc->SelectObject(previousFont);
}

// An index of -1 means no item, hence the bounds checks. A separator or no item brings back the
// idle prompt.
void CPopupToolWnd::SetHotItem(int index)
{
    const int old = m_nHotItem;
    if (old == index)
        return;
    if (old >= 0 && old < GetItemCount())
        m_Items[static_cast<std::size_t>(old)]->state &= ~kPopupItemHot;
    m_nHotItem = index;
    if (index >= 0 && index < GetItemCount() && TakesHotFlag(index))
        m_Items[static_cast<std::size_t>(index)]->state |= kPopupItemHot;
    InvalidateItem(old);
    InvalidateItem(index);
    UINT prompt = AFX_IDS_IDLEMESSAGE;
    if (index >= 0 && index < GetItemCount() && m_Items[static_cast<std::size_t>(index)]->id != 0)
        prompt = m_Items[static_cast<std::size_t>(index)]->id;
    if (CWnd* owner = GetPopupOwner())
        owner->SendMessage(WM_SETMESSAGESTRING, prompt, 0);
}

void CPopupToolWnd::TrackHotItem(int hit, CPoint /*point*/)
{
    if (hit == m_nHotItem)
        return;
    SetHotItem(hit);
    UpdateWindow();
}

void CPopupToolWnd::OnMouseMove(UINT /*flags*/, CPoint point)
{
    // Leave tracking ends when the leave message arrives, so it is requested again on the first
    // move after each leave.
    if (!m_bTrackingLeave) {
        TrackMouseLeave();
        m_bTrackingLeave = TRUE;
    }
    const CPoint content(point.x - kFrame, point.y - kFrame);
    TrackHotItem(HitTest(content.x, content.y), content);
}

void CPopupToolWnd::OnMouseLeave()
{
    SetHotItem(-1);
    UpdateWindow();
    m_bTrackingLeave = FALSE;
}

void CPopupToolWnd::OnKeyDown(UINT /*key*/, UINT /*repeat*/, UINT /*flags*/)
{
    // A key that reaches the palette itself closes it the one way, so that the owner hears of
    // it.
    PostMessage(WM_CLOSE);
}

void CPopupToolWnd::OnClose()
{
    // A press and its release can each queue a WM_CLOSE; only the first may notify the owner and
    // schedule the deletion.
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    if (CWnd::GetCapture() == this)
        CWnd::ReleaseCapture();
    // Sent, not posted, so the object still exists while the owner handles the pointer; the owner
    // must not use it later.
    if (CWnd* owner = GetPopupOwner())
        owner->SendMessage(GetClosePopupMessage(), 0, reinterpret_cast<LPARAM>(this));
    ShowWindow(SW_HIDE);
    // The window goes once the message that closed it is handled, the object after it.
    PostDeferredCall([this] {
        DestroyWindow();
        if (m_bDeleteOnDestroy)
            delete this;
    });
}

// ---- CPopupCommandWnd

BOOL CPopupCommandWnd::Popup(CWnd* owner, int x, int y, const UINT* ids, int count, UINT gridId)
{
    // Stored first because MeasureItem, reached through CreatePopup, compares ids with it to give
    // the grid its height.
    m_nGridId = gridId;
    if (!CreatePopup(owner, x, y, ids, count))
        return FALSE;
    // SetCommands has reset the index, so the search comes after creation. CreatePopup has painted
    // by then, which works because DrawItem compares ids, not this index.
    m_nGridIndex = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItem(i).id == gridId) {
            m_nGridIndex = i;
            break;
        }
    }
    return TRUE;
}

// A shorter table leaves the remaining cells as they were. Nothing is repainted here.
void CPopupCommandWnd::SetColors(const COLORREF* colors, int count)
{
    for (int i = 0; colors && i < count && i < 16; ++i)
        m_Colors[static_cast<std::size_t>(i)] = colors[i];
}

void CPopupCommandWnd::MeasureItem(PopupItem& item)
{
    CPopupToolWnd::MeasureItem(item);
    item.width = kMinWidth;
    if (item.id == 0)
        return;
    if (item.id == m_nGridId) {
        item.height = kGridHeight;
        return;
    }
    CDC screen;
    // The items are measured before the window exists, so the text is measured on a screen
    // context.
    screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    CFont* previous = screen.SelectObject(&GetFont());
    // The 4 extra pixels are the 2 that DrawItem takes off each side.
    item.width = screen.GetTextExtent(GetItemText(item.id)).cx + 4;
    screen.SelectObject(previous);
}

void CPopupCommandWnd::SetCommands(const UINT* ids, int count)
{
    m_nHotCell = -1;
    m_nGridIndex = -1;
    CPopupToolWnd::SetCommands(ids, count);
}

// With a content width of 98 the rectangle narrows to 94, and the grid starts at 2 + (94 - 72) / 2
// = 13.
CPoint CPopupCommandWnd::GridOrigin() const
{
    CRect rect;
    GetItemRect(m_nGridIndex, &rect);
    rect.DeflateRect(2, 2);
    return CPoint(rect.left + (rect.Width() - kGridBand) / 2, rect.top);
}

CRect CPopupCommandWnd::GetCellRect(int cell) const
{
    if (m_nGridIndex < 0 || cell < 0 || cell > 15)
        return CRect();
    const CPoint origin = GridOrigin();
    const int left = origin.x + (cell % 4) * kCell;
    const int top = origin.y + (cell / 4) * kCell;
    return CRect(left, top, left + kCell, top + kCell);
}

int CPopupCommandWnd::CellFromPoint(CPoint point) const
{
    if (m_nGridIndex < 0)
        return -1;
    const CPoint origin = GridOrigin();
    const int dx = point.x - origin.x;
    const int dy = point.y - origin.y;
    // Tested before the division, since -5 / 18 is 0 and would land in the first column. An offset
    // of 40 across and 20 down gives 2 + 4 * 1 = 6.
    if (dx < 0 || dy < 0 || dx >= kGridBand || dy >= kGridBand)
        return -1;
    return dx / kCell + 4 * (dy / kCell);
}

void CPopupCommandWnd::DrawItem(CDC* dc, const RECT& rect, UINT id, UINT state)
{
    if (id == 0 || id != m_nGridId) {
        CPopupToolWnd::DrawItem(dc, rect, id, state);
        return;
    }
    CRect grid(rect);
    grid.DeflateRect(2, 2);
    // The rectangle is already in client coordinates, so the origin is worked out here again; the
    // arithmetic must match GridOrigin.
    const int left = grid.left + (grid.Width() - kGridBand) / 2;
    CGdiObject* previousPen = dc->SelectStockObject(NULL_PEN);
    for (int cell = 0; cell < 16; ++cell) {
        const int x = left + (cell % 4) * kCell;
        const int y = grid.top + (cell / 4) * kCell;
        const CRect box(x, y, x + kCell, y + kCell);
        if (cell == m_nHotCell)
            dc->Draw3dRect(&box, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        CRect swatch = box;
        swatch.DeflateRect(3, 3);
        dc->Draw3dRect(&swatch, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        // With the null pen, Rectangle stops one pixel short at the right and bottom, so only the
        // left and top move in to spare the outline.
        swatch.left += 1;
        swatch.top += 1;
        CBrush brush(GetColor(cell));
        CBrush* previousBrush = dc->SelectObject(&brush);
        dc->Rectangle(&swatch);
        // The brush must leave the context before it is destroyed at the end of the pass.
        dc->SelectObject(previousBrush);
    }
    dc->SelectObject(previousPen);
}

void CPopupCommandWnd::SetHotCell(int cell)
{
    if (cell == m_nHotCell)
        return;
    for (const int changed : {m_nHotCell, cell}) {
        if (changed < 0 || !IsWindow())
            continue;
        CRect rect = GetCellRect(changed);
        rect.OffsetRect(kFrame, kFrame);
        InvalidateRect(&rect, FALSE);
    }
    m_nHotCell = cell;
}

void CPopupCommandWnd::TrackHotItem(int hit, CPoint point)
{
    // Without the test for hit >= 0, a palette with no grid, whose index is -1, would take "no
    // item" for the grid. The base method returns early while the item stays the same, so cell
    // changes are followed here.
    if (hit >= 0 && hit == m_nGridIndex) {
        // Over the grid the cell follows the pointer; the prompt is the grid's.
        SetHotItem(hit);
        SetHotCell(CellFromPoint(point));
        UpdateWindow();
        return;
    }
    SetHotCell(-1);
    CPopupToolWnd::TrackHotItem(hit, point);
    UpdateWindow();
}

void CPopupCommandWnd::OnMouseLeave()
{
    // Cleared first so that the base method's UpdateWindow paints the cell and the item together.
    SetHotCell(-1);
    CPopupToolWnd::OnMouseLeave();
}

void CPopupCommandWnd::PostCommand()
{
    if (m_nHotItem < 0 || m_nHotItem >= GetItemCount())
        return;
    if (m_nHotItem != m_nGridIndex) {
        CPopupToolWnd::PostCommand();
        return;
    }
    // The margin around the cells belongs to the grid item but has no cell, so a click there posts
    // nothing.
    if (m_nHotCell < 0 || m_nGridId == 0)
        return;
    // The cell goes in the high word: command 500 and cell 6 give 6 * 65536 + 500 = 393716.
    if (CWnd* owner = GetPopupOwner())
        owner->PostMessage(
            WM_COMMAND, MAKELONG(static_cast<WORD>(m_nGridId), static_cast<WORD>(m_nHotCell)), 0);
}
