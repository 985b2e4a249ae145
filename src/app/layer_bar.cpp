/*
 * Keeps a row of page tabs, paints it with its scroll arrows through an off-screen bitmap, and
 * turns clicks into commands for the owner. Tab rectangles are stored unscrolled and lie edge to
 * edge, so client x plus m_nScrollOffset gives the x to look up, and painting subtracts the
 * offset. m_nFirstVisible goes with the offset: it is the tab just left of the first one shown
 * whole, or -1. Update handlers reach a tab's flags through CLayerBarCmdUI, and those flags decide
 * its colour and whether a click counts. Adding, renaming, selecting and removing tabs changes
 * only the bar; the owner hears of a page only from a click.
 */
#include "app/layer_bar.h"

#include "core/text_utilities.h"
#include "document/schemat_doc.h"
#include "platform/framework/app.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/menu.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/gdi_types.h"

#include <algorithm>

namespace {

constexpr UINT IDS_READY = 33141;
constexpr UINT IDS_GO_TO = 33253;
constexpr COLORREF kCurrentTabFill = RGB(223, 223, 223);
// The widest the arrow pair gets. The tab area starts where it ends, and an unscrolled first tab
// at 31 stands one pixel clear of it.
constexpr int kSpinWidth = 30;
/// The menu's bottom edge at the point.
constexpr UINT kTrackBottomAlign = 0x0020;
/// How far the arrows put the right edge of the first visible tab from the bar's left end.
constexpr int kSpinScrollMargin = 40;

} // namespace

// ---- CLayerBarCmdUI.

void CLayerBarCmdUI::Enable(BOOL on)
{
    // Set before the early return, so the call is recorded even when the index names no tab.
    m_bEnableChanged = TRUE;
    if (!m_pLayerBar || static_cast<int>(m_nIndex) >= m_pLayerBar->GetTabCount())
        return;
    const int index = static_cast<int>(m_nIndex);
    const int flags = m_pLayerBar->GetTab(index).flags;
    // Only the disabled bit changes; other flags of the tab survive. SetTabFlags repaints only on
    // a real change, so repeated updates with the same answer cost no painting.
    m_pLayerBar->SetTabFlags(index,
                             on ? flags & ~CLayerBar::kDisabled : flags | CLayerBar::kDisabled);
}

// ---- CLayerBar.

CLayerBar::CLayerBar()
{
    // The tabs' names read like the desktop's other texts: its font at its size, and tabs tall
    // enough for that font.
    const LOGFONT screenFont = GetScreenFont();
    m_TabFont.CreateFontIndirect(&screenFont);
    // No window exists yet, so the font is measured in a memory device context.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CFont* oldFont = memory.SelectObject(&m_TabFont);
    TEXTMETRIC metrics;
    memory.GetTextMetrics(&metrics);
    memory.SelectObject(oldFont);
    // With a font 16 high, edges of 2 and a scroll bar of 17, the height is max(17, 16 + 4) = 20.
    m_nTabHeight = std::max<int>(GetSystemMetrics(SM_CYHSCROLL),
                                 metrics.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE));
}

CLayerBar::~CLayerBar() = default;

BOOL CLayerBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateBar(parent, style | WS_CLIPSIBLINGS, id);
}

std::string CLayerBar::CutTabName(std::string_view name)
{
    if (name.size() <= kMaxNameLength)
        return std::string(name);
    // 12 characters and three dots make 15, so a cut name is never longer than the longest uncut
    // one.
    return std::string(name.substr(0, kCutLength)) + "...";
}

int CLayerBar::HitTest(CPoint point) const
{
    // Left and top edges count as inside, right and bottom do not, so neighbours sharing an edge
    // never both match. Callers with client coordinates must add the scroll offset first.
    for (std::size_t i = 0; i < m_Tabs.size(); ++i) {
        const RECT& rect = m_Tabs[i].rect;
        if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
            point.y < rect.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

int CLayerBar::MeasureName(std::string_view name)
{
    if (name.empty())
        return 0;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CFont* oldFont = memory.SelectObject(&m_TabFont);
    const int width = memory.GetTextExtent(name).cx;
    memory.SelectObject(oldFont);
    return width;
}

BOOL CLayerBar::AddTab(std::string_view name, int page)
{
    LayerTab tab;
    tab.name = CutTabName(name);
    tab.page = page;
    // Each tab starts at the right edge of the one before. A first name 40 wide gives 31 to 91 (40
    // + 20 padding), and the next tab starts at 91.
    const int left = m_Tabs.empty() ? kFirstTabLeft : m_Tabs.back().rect.right;
    tab.rect =
        RECT{left, 0, left + MeasureName(tab.name) + kTabPadding, m_nTabHeight};
    m_Tabs.push_back(std::move(tab));
    // The new tab becomes current but is not scrolled into view; SelectTab does that.
    m_nCurrent = static_cast<int>(m_Tabs.size()) - 1;
    InvalidateTabArea();
    return TRUE;
}

int CLayerBar::FindTab(int page) const
{
    for (std::size_t i = 0; i < m_Tabs.size(); ++i) {
        if (m_Tabs[i].page == page)
            return static_cast<int>(i);
    }
    return -1;
}

void CLayerBar::SetTabFlags(int index, int flags)
{
    if (index < 0 || index >= GetTabCount())
        return;
    LayerTab& tab = m_Tabs[static_cast<std::size_t>(index)];
    if (tab.flags == flags)
        return;
    tab.flags = flags;
    InvalidateTab(index);
}

void CLayerBar::RenameTab(std::string_view name, int page)
{
    const int index = FindTab(page);
    if (index < 0)
        return;
    LayerTab& tab = m_Tabs[static_cast<std::size_t>(index)];
    tab.name = CutTabName(name);
    const int oldWidth = tab.rect.right - tab.rect.left;
    const int newWidth = MeasureName(tab.name) + kTabPadding;
    tab.rect.right = tab.rect.left + newWidth;
    tab.rect.bottom = tab.rect.top + m_nTabHeight;
    // Negative for a shorter name. If the width grows from 60 to 85, a following tab at 91 to 151
    // moves to 116 to 176, and the row stays without gaps.
    const int shift = newWidth - oldWidth;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < m_Tabs.size(); ++i) {
        m_Tabs[i].rect.left += shift;
        m_Tabs[i].rect.right += shift;
    }
    InvalidateTabArea();
}

// Sends no command, so the owner can call it while answering one without starting a loop.
void CLayerBar::SelectTab(int page)
{
    const int index = FindTab(page);
    if (index < 0)
        return;
    m_nCurrent = index;
    EnsureTabVisible(index);
    InvalidateTabArea();
}

void CLayerBar::RemoveTab(int page)
{
    const int index = FindTab(page);
    if (index < 0)
        return;
    const auto position = m_Tabs.begin() + index;
    const int width = position->rect.right - position->rect.left;
    // The followers are moved before the erase, which would invalidate the iterator. Their pages
    // close the gap too: removing page 1 from 0, 1, 2, 3 leaves 0, 1, 2.
    for (auto after = position + 1; after != m_Tabs.end(); ++after) {
        after->rect.left -= width;
        after->rect.right -= width;
        after->page -= 1;
    }
    m_Tabs.erase(position);
    m_nCurrent = 0;
    InvalidateTabArea();
}

void CLayerBar::RemoveAllTabs()
{
    // The last tab's page is always found, so each pass removes one tab and the loop ends.
    while (!m_Tabs.empty())
        RemoveTab(m_Tabs.back().page);
    // Back to the unscrolled start, so tabs added next appear from the left end again.
    m_nScrollOffset = 0;
    m_nFirstVisible = -1;
}

void CLayerBar::EnsureTabVisible(int index)
{
    if (index < 0 || index >= GetTabCount())
        return;
    const RECT& tab = m_Tabs[static_cast<std::size_t>(index)].rect;
    const int left = tab.left - m_nScrollOffset;
    const int right = tab.right - m_nScrollOffset;
    // A tab cut off on the left is moved until its left edge meets the area's. One cut off on the
    // right is moved until the right edges meet: with an area of 30 to 300 and a tab at 350 to
    // 420, the offset goes from 0 to 120.
    if (left < m_TabArea.left) {
        m_nScrollOffset -= m_TabArea.left - left;
        m_nFirstVisible = index - 1;
    } else if (right > m_TabArea.right) {
        m_nScrollOffset += right - m_TabArea.right;
        // Looks up the tab under the pixel just left of the area, in unscrolled coordinates; -1
        // when none is there.
        m_nFirstVisible = HitTest(CPoint(m_TabArea.left + m_nScrollOffset - 1, tab.top + 2));
    }
}

void CLayerBar::OnSpinDeltaPos(int delta)
{
    const int count = GetTabCount();
    if (delta > 0) {
        // The last step leaves the second-to-last tab at the margin and the last one whole: with 5
        // tabs m_nFirstVisible stops at 3. With fewer than two tabs nothing scrolls.
        if (m_nFirstVisible > count - 3)
            return;
        ++m_nFirstVisible;
        m_nScrollOffset =
            m_Tabs[static_cast<std::size_t>(m_nFirstVisible)].rect.right - kSpinScrollMargin;
    } else {
        if (m_nFirstVisible < 0)
            return;
        --m_nFirstVisible;
        // At -1 the edge equals the margin, so the offset becomes exactly 0; otherwise the tab's
        // right edge lands 40 from the bar's left end.
        const int edge = m_nFirstVisible == -1
                             ? kSpinScrollMargin
                             : m_Tabs[static_cast<std::size_t>(m_nFirstVisible)].rect.right;
        m_nScrollOffset = edge - kSpinScrollMargin;
    }
    InvalidateTabArea();
}

std::string CLayerBar::GetTabStatusText(int index) const
{
    if (index < 0 || index >= GetTabCount())
        return {};
    const LayerTab& tab = m_Tabs[static_cast<std::size_t>(index)];
    // The tab's own name may be cut, so it serves only when the owner is no frame with a drawing
    // document; otherwise the document gives the name.
    std::string name = tab.name;
    const CFrameWnd* frame = dynamic_cast<const CFrameWnd*>(GetOwner());
    if (frame) {
        auto* document =
            dynamic_cast<CSchematDoc*>(const_cast<CFrameWnd*>(frame)->GetActiveDocument());
        if (document)
            name = document->GetPageName(tab.page);
    }
    DoubleAmpersands(name);
    return LoadString(IDS_GO_TO) + name;
}

// ---- Control bar.

CSize CLayerBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    if (horz)
        size.cy = m_nTabHeight;
    else
        size.cx = GetSystemMetrics(SM_CYVSCROLL);
    return size;
}

void CLayerBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (int i = 0; i < GetTabCount(); ++i) {
        // All tabs share one command id, so the handler tells them apart by m_nIndex, which is the
        // tab's index and not its page.
        CLayerBarCmdUI state(m_nCommandId);
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nIndexMax = static_cast<UINT>(GetTabCount());
        state.m_pOther = this;
        state.m_pLayerBar = this;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

int CLayerBar::OnToolHitTest(CPoint point, std::string& text) const
{
    text.clear();
    const int hit = HitTest(CPoint(point.x + m_nScrollOffset, point.y));
    // Tabs scrolled beneath the arrows or past the area's right end still have rectangles there,
    // so the client x is checked as well.
    if (hit < 0 || point.x < m_TabArea.left || point.x >= m_TabArea.right)
        return -1;
    text = GetTabStatusText(hit);
    return m_Tabs[static_cast<std::size_t>(hit)].page;
}

BOOL CLayerBar::PreTranslateMessage(MSG* message)
{
    const bool shiftF10 = message->message == WM_KEYDOWN &&
                          message->wParam == static_cast<WPARAM>(VK_F10) &&
                          GetKeyState(VK_SHIFT) < 0;
    const bool menuKey =
        message->message == WM_KEYDOWN && message->wParam == static_cast<WPARAM>(VK_APPS);
    // Only messages for the bar itself are taken; those for its scroll bar go to the base class.
    if (message->hwnd != this || (!shiftF10 && !menuKey && message->message != WM_CONTEXTMENU))
        return CControlBar::PreTranslateMessage(message);
    // The menu is placed in screen coordinates, hence the conversion. Returning TRUE ends the
    // message here, so the menu does not open twice.
    POINT corner{5, 5};
    ClientToScreen(&corner);
    OnContextMenu(this, CPoint(corner.x, corner.y));
    return TRUE;
}

// ---- Messages.

int CLayerBar::OnCreate()
{
    if (CControlBar::OnCreate() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    CClientDC screen(this);
    // Made from the window's context, since a fresh memory context would give a monochrome bitmap.
    // The minimum of 10 keeps the bitmap usable while the bar is still empty.
    m_Bitmap.CreateCompatibleBitmap(&screen, std::max<int>(client.right, 10),
                                    std::max<int>(client.bottom, 10));
    const int third = client.right / 3;
    if (!m_ScrollBar.Create(SB_HORZ, RECT{third, 0, client.right, client.bottom}, this,
                            kScrollBarId))
        return -1;
    m_ScrollBar.ShowWindow(SW_SHOW);
    m_TabArea = RECT{200, 0, third, client.bottom};
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    m_ScrollBar.SetScrollInfo(&info, FALSE);
    return 0;
}

void CLayerBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    RECT client;
    GetClientRect(&client);
    // An unchanged size keeps the bitmap and layout. m_LastClient is also what GetSpinRect works
    // from, so it must be set on every real change.
    if (client.right == m_LastClient.right && client.bottom == m_LastClient.bottom)
        return;
    m_LastClient = client;
    m_Bitmap.DeleteObject();
    CClientDC screen(this);
    m_Bitmap.CreateCompatibleBitmap(&screen, std::max<int>(client.right, 10),
                                    std::max<int>(client.bottom, 10));
    const int third = client.right / 3;
    // A size can arrive before OnCreate has made the scroll bar.
    if (m_ScrollBar.IsWindow()) {
        // For a client 900 wide and a metric of 17, the scroll bar starts at 300 and is 900 - 300
        // - 17 = 583 wide, leaving the right end free.
        m_ScrollBar.MoveWindow(third, 0,
                               std::max(0, client.right - third - GetSystemMetrics(SM_CYVSCROLL)),
                               client.bottom);
    }
    // The left edge must match the right edge of GetSpinRect, or arrows and tabs would overlap or
    // leave a gap. In a bar 60 wide both are 20 and the tab area is empty.
    m_TabArea = RECT{std::min(third, kSpinWidth), 0, third, client.bottom};
}

RECT CLayerBar::GetSpinRect() const
{
    return RECT{0, 0, std::min<int>(m_LastClient.right / 3, kSpinWidth), m_LastClient.bottom};
}

void CLayerBar::PaintTabs(CDC& dc)
{
    CFont* oldFont = dc.SelectObject(&m_TabFont);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    // Starts with the tab that may still show a strip beside the arrows. After an arrow step its
    // right edge is at 40 and it is at least 20 wide, so earlier tabs end at 20 or less, hidden by
    // the arrows.
    for (int i = std::max(m_nFirstVisible, 0); i < GetTabCount(); ++i) {
        const LayerTab& tab = m_Tabs[static_cast<std::size_t>(i)];
        RECT rect = tab.rect;
        rect.left -= m_nScrollOffset;
        rect.right -= m_nScrollOffset;
        dc.SetTextColor((tab.flags & kDisabled) != 0 ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
        if (i == m_nCurrent) {
            dc.FillSolidRect(&rect, kCurrentTabFill);
            dc.DrawText(tab.name, &rect, DT_NOPREFIX | DT_VCENTER | DT_CENTER | DT_SINGLELINE);
            // Dark above and light below makes the current tab look pressed in; the others get the
            // reverse and look raised.
            dc.Draw3dRect(&rect, RGB(0, 0, 0), RGB(255, 255, 255));
        } else {
            dc.DrawText(tab.name, &rect, DT_NOPREFIX | DT_VCENTER | DT_CENTER | DT_SINGLELINE);
            dc.Draw3dRect(&rect, RGB(255, 255, 255), RGB(0, 0, 0));
        }
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

void CLayerBar::PaintArrows(CDC& dc) const
{
    const RECT spin = GetSpinRect();
    if (spin.right <= spin.left)
        return;
    const int half = (spin.left + spin.right) / 2;
    const RECT buttons[] = {{spin.left, spin.top, half, spin.bottom},
                            {half, spin.top, spin.right, spin.bottom}};
    for (int side = 0; side < 2; ++side) {
        const RECT& button = buttons[side];
        dc.FillSolidRect(&button, GetSysColor(COLOR_BTNFACE));
        dc.Draw3dRect(&button, RGB(255, 255, 255), RGB(0, 0, 0));
        // A small triangle pointing left or right.
        const int cy = (button.top + button.bottom) / 2;
        const int cx = (button.left + button.right) / 2;
        for (int step = 0; step < 4; ++step) {
            // The columns are 1, 3, 5 and 7 pixels tall. They grow rightwards for the left arrow
            // and leftwards for the right one, which puts the tip on the outer side.
            const int x = side == 0 ? cx - 2 + step : cx + 1 - step;
            dc.FillSolidRect(x, cy - step, 1, 2 * step + 1, RGB(0, 0, 0));
        }
    }
}

void CLayerBar::OnPaint()
{
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap* oldBitmap = memory.SelectObject(&m_Bitmap);
    memory.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    PaintTabs(memory);
    // Must follow the tabs: it covers those scrolled beneath the arrows.
    PaintArrows(memory);
    paint.BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, SRCCOPY);
    // Frees m_Bitmap from the context, so that OnSize can delete it.
    memory.SelectObject(oldBitmap);
}

BOOL CLayerBar::OnEraseBkgnd(CDC* /*dc*/)
{
    // Reports the background as erased; OnPaint fills the whole client area itself, so nothing
    // flickers in between.
    return TRUE;
}

void CLayerBar::InvalidateTab(int index)
{
    if (!IsWindow() || index < 0 || index >= GetTabCount())
        return;
    RECT rect = m_Tabs[static_cast<std::size_t>(index)].rect;
    // Shifts to client coordinates with 4 pixels to spare on each side: a tab at 91 to 151 with an
    // offset of 40 repaints 47 to 115.
    rect.left -= m_nScrollOffset + 4;
    rect.right += 4 - m_nScrollOffset;
    rect.bottom = m_TabArea.bottom;
    InvalidateRect(&rect, FALSE);
}

void CLayerBar::InvalidateTabArea()
{
    if (IsWindow())
        InvalidateRect(&m_TabArea, FALSE);
}

void CLayerBar::ClickTab(CPoint point, bool again)
{
    const RECT spin = GetSpinRect();
    // The arrows come first because scrolled tabs can lie beneath them. The left half steps back,
    // the right half forward.
    if (point.x < spin.right && point.x >= spin.left) {
        OnSpinDeltaPos(point.x < (spin.left + spin.right) / 2 ? -1 : 1);
        return;
    }
    const int hit = HitTest(CPoint(point.x + m_nScrollOffset, point.y));
    if (hit < 0 || (hit == m_nCurrent && !again))
        return;
    const LayerTab& tab = m_Tabs[static_cast<std::size_t>(hit)];
    if ((tab.flags & kDisabled) != 0)
        return;
    // Both the old and the new current tab need repainting, so the old one is marked before
    // m_nCurrent changes.
    InvalidateTab(m_nCurrent);
    InvalidateTab(hit);
    m_nCurrent = hit;
    // Paints at once, so the new tab shows as current before the owner starts on the command.
    if (IsWindow())
        UpdateWindow();
    CWnd* owner = GetOwner();
    if (!owner)
        return;
    owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    if (tab.page != -1) {
        // The command goes in the low word and the page in the high one: command 32903 with page 2
        // gives 0x00028087. Nothing of the tab is read after the send, so the owner may change the
        // tabs while handling it.
        const auto param = static_cast<WPARAM>(
            MAKELONG(static_cast<WORD>(m_nCommandId), static_cast<WORD>(tab.page)));
        owner->SendMessage(WM_COMMAND, param, 0);
    }
}

void CLayerBar::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    ClickTab(point, false);
}

void CLayerBar::OnRButtonDown(UINT /*flags*/, CPoint point)
{
    ClickTab(point, true);
}

void CLayerBar::SetMainMessage(std::string_view text)
{
    // Without a main window, or when it is no frame, the text is dropped.
    if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        main->SetMessageText(text);
}

std::string CLayerBar::GetStatusTextAt(CPoint point) const
{
    const int hit = HitTest(CPoint(point.x + m_nScrollOffset, point.y));
    // The test for a hit must come first, as it guards the index into m_Tabs.
    const bool onTab = hit >= 0 && point.x >= m_TabArea.left &&
                       (m_Tabs[static_cast<std::size_t>(hit)].flags & kDisabled) == 0;
    return onTab ? GetTabStatusText(hit) : LoadString(IDS_READY);
}

void CLayerBar::OnMouseMove(UINT /*flags*/, CPoint point)
{
    SetMainMessage(GetStatusTextAt(point));
}

void CLayerBar::OnContextMenu(CWnd* /*window*/, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(kContextMenuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // The point is in screen coordinates. The menu opens upwards from it, and its commands go to
    // the main window, not to the bar.
    popup->TrackPopupMenu(kTrackBottomAlign | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
}

void CLayerBar::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // The scroll bar reports to the bar as its parent; the owner does the scrolling.
    if (CWnd* owner = GetOwner())
        owner->OnHScroll(code, position, bar);
}

void CLayerBar::OnSysColorChange()
{
    // The system colours are read anew at each paint, so a repaint is enough to take them over.
    if (IsWindow())
        Invalidate(TRUE);
}
