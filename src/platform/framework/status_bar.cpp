/*
 * Lays out, updates and paints a row of panes. SetIndicators builds the panes from command ids and
 * their string-table texts, LayOutPanes turns styles and widths into a parallel list of
 * rectangles, and DoPaint draws from both lists. OnUpdateCmdUI wraps a pane that has an id in a
 * CStatusCmdUI, whose overrides write the command's state back as pane style and text. A change to
 * the number of panes, their widths or their stretching must be followed by LayOutPanes, since
 * painting and GetItemRect rely on its rectangles.
 */
#include "platform/framework/status_bar.h"

#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"

#include <algorithm>

namespace {

/// Pixels per character of the bar's text, for widths of indicator texts.
constexpr int kCharWidth = 7;

// An estimate from the byte count, not a measurement of the font: a text of 3 bytes gets 21
// pixels.
int TextWidth(std::string_view text)
{
    return static_cast<int>(text.size()) * kCharWidth;
}

/// An indicator pane's state: its text shows while its command is enabled.
class CStatusCmdUI : public CCmdUI {
public:
    using CCmdUI::CCmdUI;
    // Must be set before DoUpdate, because the overrides use it without a null check.
    CStatusBar* m_pBar = nullptr;

    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        // Only the disabled bit is rewritten. SetPaneStyle ignores an unchanged style, so repeated
        // update passes cause no repaint.
        UINT style = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!on)
            style |= SBPS_DISABLED;
        m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        // A checked command is shown as a raised pane; the other style bits stay as they are.
        UINT style = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        if (check != 0)
            style |= SBPS_POPOUT;
        m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetText(std::string_view text) override
    {
        CCmdUI::SetText(text);
        // The pane keeps its width, so a longer text does not move its neighbours.
        m_pBar->SetPaneText(static_cast<int>(m_nIndex), text, TRUE);
    }
};

} // namespace

CStatusBar::CStatusBar()
{
    m_cxLeftBorder = 0;
    m_cxRightBorder = 0;
    m_cyTopBorder = 2;
    m_cyBottomBorder = 0;
}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateBar(parent, style, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    // A null pointer is accepted with a count of 0, which leaves the bar without panes.
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    return SetIndicators(std::span<const UINT>(ids, static_cast<std::size_t>(count)));
}

BOOL CStatusBar::SetIndicators(std::span<const UINT> ids)
{
    m_Panes.clear();
    BOOL result = TRUE;
    for (const UINT id : ids) {
        CPane pane;
        pane.id = id;
        if (id != 0) {
            const std::optional<std::string> text = TryLoadString(id);
            // An id without a string still gets its pane, with empty text and width 0, so that
            // pane indexes keep matching the positions in `ids`; only the result reports it.
            if (!text)
                result = FALSE;
            pane.text = text.value_or(std::string());
            pane.width = TextWidth(pane.text);
        }
        m_Panes.push_back(std::move(pane));
    }
    // The first pane without an indicator is the message pane, taking what the others leave.
    if (!m_Panes.empty() && m_Panes.front().id == 0) {
        // Only index 0 is treated this way: a later pane with id 0 keeps the normal style and
        // width 0, and so takes just its two borders, 4 pixels.
        m_Panes.front().style = SBPS_NOBORDERS | SBPS_STRETCH;
        m_Panes.front().text = LoadString(AFX_IDS_IDLEMESSAGE);
    }
    LayOutPanes();
    Invalidate();
    return result;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // The first match wins, so asking for 0 finds the message pane when it stands first.
    for (std::size_t i = 0; i < m_Panes.size(); ++i) {
        if (m_Panes[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_Panes[static_cast<std::size_t>(index)].id : 0;
}

void CStatusBar::GetItemRect(int index, RECT* rect) const
{
    if (!rect)
        return;
    *rect = index >= 0 && index < static_cast<int>(m_PaneRects.size())
                ? static_cast<RECT>(m_PaneRects[static_cast<std::size_t>(index)])
                : RECT{0, 0, 0, 0};
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= GetCount()) {
        id = 0;
        style = 0;
        width = 0;
        return;
    }
    const CPane& pane = m_Panes[static_cast<std::size_t>(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    CPane& pane = m_Panes[static_cast<std::size_t>(index)];
    pane.id = id;
    pane.style = style;
    // A negative width counts as 0, as it would otherwise pull the following panes to the left.
    // The text is left unchanged.
    pane.width = std::max(width, 0);
    LayOutPanes();
    Invalidate();
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_Panes[static_cast<std::size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    CPane& pane = m_Panes[static_cast<std::size_t>(index)];
    if (pane.style == style)
        return;
    // The XOR leaves the bits that differ. Of these only SBPS_STRETCH affects positions, so other
    // style changes keep the rectangles.
    const bool relayout = ((pane.style ^ style) & SBPS_STRETCH) != 0;
    pane.style = style;
    if (relayout)
        LayOutPanes();
    if (index < static_cast<int>(m_PaneRects.size()))
        InvalidateRect(&m_PaneRects[static_cast<std::size_t>(index)], TRUE);
}

std::string CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_Panes[static_cast<std::size_t>(index)].text
                                            : std::string();
}

BOOL CStatusBar::SetPaneText(int index, std::string_view text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    CPane& pane = m_Panes[static_cast<std::size_t>(index)];
    // Setting the same text again succeeds without a repaint.
    if (pane.text == text)
        return TRUE;
    pane.text = std::string(text);
    if (index < static_cast<int>(m_PaneRects.size())) {
        InvalidateRect(&m_PaneRects[static_cast<std::size_t>(index)], TRUE);
        // The pane shows the text at once, not at the next paint.
        if (update)
            UpdateWindow();
    }
    return TRUE;
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    // Only the height is fixed here; the width stays what the base class worked out.
    size.cy = kHeight;
    return size;
}

void CStatusBar::LayOutPanes()
{
    RECT client;
    GetClientRect(&client);
    CRect inside(client);
    CalcInsideRect(inside, TRUE);
    // One rectangle per pane, so that the same index serves both lists.
    m_PaneRects.assign(m_Panes.size(), CRect(0, 0, 0, 0));
    // Fixed panes take their widths plus their borders; the stretching one takes the rest.
    int fixed = 0;
    // -1 means that no pane stretches. Only the first stretching pane gets the spare width; a
    // further one is laid out with its own width like a fixed pane.
    int stretching = -1;
    for (std::size_t i = 0; i < m_Panes.size(); ++i) {
        if ((m_Panes[i].style & SBPS_STRETCH) != 0 && stretching < 0)
            stretching = static_cast<int>(i);
        else
            fixed += m_Panes[i].width + 2 * kPaneBorder;
        if (i > 0)
            fixed += kGap;
    }
    // With 300 pixels inside, a stretching pane and two panes of width 21, `fixed` is 2 * (21 + 4)
    // + 2 * 2 = 54 and `spare` is 246. From x = 0 the panes then span 0 to 246, 248 to 273 and 275
    // to 300. In a bar too narrow for the fixed panes the stretching one shrinks to 0 and the last
    // ones run past the right edge.
    const int spare = std::max(0, inside.Width() - fixed);
    int x = inside.left;
    for (std::size_t i = 0; i < m_Panes.size(); ++i) {
        const int width =
            static_cast<int>(i) == stretching ? spare : m_Panes[i].width + 2 * kPaneBorder;
        m_PaneRects[i] = CRect(x, inside.top, x + width, inside.bottom);
        x += width + kGap;
    }
}

void CStatusBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    // The spare width depends on the client width, so each resize needs a new layout.
    LayOutPanes();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (std::size_t i = 0; i < m_Panes.size(); ++i) {
        // A pane without an id has no command to ask about; its text and style are left alone.
        if (m_Panes[i].id == 0)
            continue;
        // A new object for each pane, so nothing set for one command carries over to the next.
        CStatusCmdUI ui(m_Panes[i].id);
        ui.m_pBar = this;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nIndexMax = static_cast<UINT>(m_Panes.size());
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

void CStatusBar::DoPaint(CDC* dc)
{
    // Text colour and background mode are restored at the end, since the device context belongs to
    // the caller.
    const COLORREF previousText = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    for (std::size_t i = 0; i < m_Panes.size() && i < m_PaneRects.size(); ++i) {
        const CPane& pane = m_Panes[i];
        const CRect& rect = m_PaneRects[i];
        if ((pane.style & SBPS_NOBORDERS) == 0 && !rect.IsRectEmpty()) {
            // A sunken border (raised for SBPS_POPOUT).
            CPen* first = dc->SelectObject((pane.style & SBPS_POPOUT) != 0 ? &light : &shadow);
            // The pen selected first draws the left and top edges, the other one the right and
            // bottom edges. Swapping the two is what makes a pane look raised.
            dc->MoveTo(rect.left, rect.bottom - 1);
            dc->LineTo(rect.left, rect.top);
            dc->LineTo(rect.right, rect.top);
            dc->SelectObject((pane.style & SBPS_POPOUT) != 0 ? &shadow : &light);
            // The right and bottom of a rectangle lie just outside it, so the last column drawn is
            // right - 1 and the last row bottom - 1.
            dc->MoveTo(rect.right - 1, rect.top + 1);
            dc->LineTo(rect.right - 1, rect.bottom - 1);
            dc->LineTo(rect.left, rect.bottom - 1);
            // `first` is the pen that was selected before the border. Putting it back keeps the
            // local pens from still being selected when they are destroyed.
            dc->SelectObject(first);
        }
        // Tested before the disabled and empty-text checks, so an owner-drawn pane is drawn
        // whatever its state or text, inside the border already painted.
        if ((pane.style & SBPS_OWNERDRAW) != 0) {
            DrawItem(dc, static_cast<int>(i), rect);
            continue;
        }
        // A disabled pane shows no text at all, not a grey one, but keeps its border.
        if ((pane.style & SBPS_DISABLED) != 0 || pane.text.empty())
            continue;
        CRect text = rect;
        // Takes 2 pixels off the left and right and 1 off the top and bottom, so the text stays
        // clear of the border lines.
        text.DeflateRect(kPaneBorder, 1);
        // DT_NOPREFIX shows an '&' as it is, not as an underline of the next character.
        dc->DrawText(pane.text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SetBkMode(previousMode);
    dc->SetTextColor(previousText);
}

void CStatusBar::DrawItem(CDC* /*dc*/, int /*index*/, const RECT& /*rect*/) {}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CControlBar::WindowProc(message, wParam, lParam);
}
