// The library bar docked on a side or floating: sizes snapped to whole item cells, its own
// sizing border with a halftone tracker while docked, and the start of moving it.

#include "library/library.h"
#include "library/library_bar.h"

#include "platform/controls/dock_features.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/system_metrics.h"

#include <cstdlib>
#include <memory>

namespace {

/// The cursors of sizing a docked bar: up and down, left and right.
constexpr UINT kSizeRowsCursor = 148;
constexpr UINT kSizeColumnsCursor = 149;
constexpr UINT kLibraryBarCursor = 253;
/// The width a text view is reckoned with when a size is snapped: that of a 100-pixel items
/// area less its margins.
constexpr int kSnapTextCellWidth = 92;

/// The value nearest to `value` among centre + k * cell, ties going to the one nearer the
/// centre.
int SnapToCells(int value, int centre, int cell)
{
    if (cell <= 0)
        return value;
    const int distance = std::abs(value - centre);
    const int k = distance / cell;
    const int nearer = k * cell;
    const int further = (k + 1) * cell;
    const int snapped = distance - nearer <= further - distance ? nearer : further;
    return value >= centre ? centre + snapped : centre - snapped;
}

} // namespace

void CLibraryBar::ApplyDockingSetting(int libDocking)
{
    EnableDocking(libDocking != 0 ? CBRS_ALIGN_ANY : 0);
    UpdateDockFeatures(this);
}

void CLibraryBar::EnableDocking(DWORD dockStyle)
{
    CControlBar::EnableDocking(dockStyle);
    if (!m_pDockContext)
        m_pDockContext = std::make_unique<CLibraryDockContext>(this);
    if (!GetOwner())
        SetOwner(GetParent());
}

// ---- Moving the bar.

namespace {

/// Moves the rectangle by the distance from its nearest edge to the point, when the point
/// lies outside it.
void BringToPoint(CRect& rect, CPoint point)
{
    const int dx = point.x < rect.left ? point.x - rect.left
                   : point.x > rect.right ? point.x - rect.right
                                          : 0;
    const int dy = point.y < rect.top ? point.y - rect.top
                   : point.y > rect.bottom ? point.y - rect.bottom
                                           : 0;
    rect.OffsetRect(dx, dy);
}

} // namespace

void CLibraryDockContext::StartDrag(CPoint point)
{
    if (m_bDragging || !m_pBar->IsWindow())
        return;
    // The outlines start at the bar's place on the screen, in the sizes it takes docked and
    // floating, each moved to hold the point.
    CPoint origin(0, 0);
    m_pBar->ClientToScreen(&origin);
    m_rectDragHorz = CRect(origin, m_pBar->CalcFixedLayout(FALSE, TRUE));
    m_rectDragVert = CRect(origin, m_pBar->CalcFixedLayout(FALSE, FALSE));
    m_rectFrameDragHorz =
        CRect(origin, m_pBar->CalcDynamicLayout(0, CLibraryBar::LM_HORZ | CLibraryBar::LM_MRUWIDTH));
    m_rectFrameDragVert = CRect(origin, m_pBar->CalcDynamicLayout(0, CLibraryBar::LM_MRUWIDTH));
    for (CRect* rect : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        BringToPoint(*rect, point);

    // Nearer still: a docked bar's floating outlines halfway to the point, and the outline of
    // the other orientation halfway along it.
    if (!m_pBar->IsBarFloating()) {
        for (CRect* rect : {&m_rectFrameDragHorz, &m_rectFrameDragVert})
            rect->OffsetRect((point.x - rect->left) / 2, (point.y - rect->top) / 2);
    }
    if (m_pBar->IsBarHorizontal())
        m_rectDragVert.OffsetRect((point.x - m_rectDragVert.left) / 2, 0);
    else
        m_rectDragHorz.OffsetRect(0, (point.y - m_rectDragHorz.top) / 2);

    m_OverDockSide = GetDockSideAt(point);
    m_ptStart = point;
    m_ptLast = point;
    m_bDragging = TRUE;
    m_pBar->SetCapture();
    InvertOutline();
}

UINT CLibraryDockContext::GetDockSideAt(CPoint point) const
{
    CFrameWnd* site = m_pBar->GetDockingFrame();
    if ((m_pBar->GetEnabledDocking() & CBRS_ALIGN_ANY) == 0 || !site || !site->IsWindow())
        return 0;
    site->ScreenToClient(&point);
    CRect client;
    site->GetClientRect(&client);
    if (!client.PtInRect(point))
        return 0;
    // A side takes the bar when the pointer lies within the bar's docked thickness of it.
    const int height = m_rectDragHorz.Height();
    const int width = m_rectDragVert.Width();
    if (point.y < client.top + height)
        return AFX_IDW_DOCKBAR_TOP;
    if (point.y >= client.bottom - height)
        return AFX_IDW_DOCKBAR_BOTTOM;
    if (point.x < client.left + width)
        return AFX_IDW_DOCKBAR_LEFT;
    if (point.x >= client.right - width)
        return AFX_IDW_DOCKBAR_RIGHT;
    return 0;
}

CRect CLibraryDockContext::GetOutline() const
{
    switch (m_OverDockSide) {
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_BOTTOM: return m_rectDragHorz;
    case AFX_IDW_DOCKBAR_LEFT:
    case AFX_IDW_DOCKBAR_RIGHT: return m_rectDragVert;
    default: return m_pBar->IsBarHorizontal() ? m_rectFrameDragHorz : m_rectFrameDragVert;
    }
}

void CLibraryDockContext::InvertOutline() const
{
    CFrameWnd* site = m_pBar->GetDockingFrame();
    if (!site || !site->IsWindow())
        return;
    CRect outline = GetOutline();
    CPoint origin(0, 0);
    site->ScreenToClient(&origin);
    outline.OffsetRect(origin);
    InvertTrackerRect(site, outline);
}

void CLibraryDockContext::Offset(int dx, int dy)
{
    for (CRect* rect : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert})
        rect->OffsetRect(dx, dy);
}

void CLibraryDockContext::Move(CPoint point)
{
    if (!m_bDragging || point == m_ptLast)
        return;
    InvertOutline();
    Offset(point.x - m_ptLast.x, point.y - m_ptLast.y);
    m_ptLast = point;
    m_OverDockSide = GetDockSideAt(point);
    InvertOutline();
}

void CLibraryDockContext::EndDrag(CPoint point)
{
    if (!m_bDragging)
        return;
    Move(point);
    const CRect outline = GetOutline();
    CancelDrag();
    // A click that did not move leaves the bar where it is.
    if (point == m_ptStart)
        return;
    if (PlaceDockedBar(m_pBar, m_OverDockSide, outline))
        m_pBar->SetDockSide(GetDockBarId(m_pBar));
    if (CFrameWnd* frame = m_pBar->GetDockingFrame())
        frame->DelayRecalcLayout(TRUE);
}

void CLibraryDockContext::CancelDrag()
{
    if (!m_bDragging)
        return;
    InvertOutline();
    m_bDragging = FALSE;
    if (m_pBar->IsWindow() && CWnd::GetCapture() == m_pBar)
        CWnd::ReleaseCapture();
}

CSize CLibraryBar::GetBarSize(SizeKind kind) const
{
    switch (kind) {
    case kHorizontalSize: return m_SizeHorz;
    case kVerticalSize: return m_SizeVert;
    default: return m_SizeFloat;
    }
}

void CLibraryBar::SetBarSize(SizeKind kind, CSize size)
{
    switch (kind) {
    case kHorizontalSize: m_SizeHorz = size; break;
    case kVerticalSize: m_SizeVert = size; break;
    case kFloatingSize: m_SizeFloat = size; break;
    default: break;
    }
}

void CLibraryBar::SnapSize(CSize& size) const
{
    const int extraW = GetSystemMetrics(SM_CYHSCROLL) + 19;
    const int extraH = GetLibraryCount() * m_TabHeight + 22;
    if (m_ViewMode == CShapeLibrary::kTextView) {
        size.cx = std::max<int>(size.cx, kSnapTextCellWidth / 2 + extraW);
    } else {
        size.cx = std::max(extraW + kIconCell * ((size.cx - extraW) / kIconCell), extraW + kIconCell);
    }
    const int cell = m_ViewMode == CShapeLibrary::kTextView ? m_TextRowHeight : kIconCell;
    size.cy = std::max(extraH + cell * ((size.cy - extraH) / cell), extraH + cell);
}

CSize CLibraryBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    SnapSize(m_SizeHorz);
    SnapSize(m_SizeVert);
    CRect site;
    if (CFrameWnd* frame = GetDockingFrame(); frame && frame->IsWindow())
        frame->GetClientRect(&site);
    if (horz)
        return CSize(stretch ? kStretchedLength : site.Width() + 4, m_SizeHorz.cy);
    return CSize(m_SizeVert.cx, stretch ? kStretchedLength : site.Height() + 4);
}

CSize CLibraryBar::CalcDynamicLayout(int length, DWORD mode)
{
    if ((mode & (LM_HORZDOCK | LM_VERTDOCK)) != 0) {
        if (length == -1) {
            if (CFrameWnd* frame = GetDockingFrame())
                frame->DelayRecalcLayout(TRUE);
        }
        return CalcFixedLayout((mode & LM_STRETCH) != 0 ? TRUE : FALSE,
                               (mode & LM_HORZ) != 0 ? TRUE : FALSE);
    }
    if ((mode & LM_MRUWIDTH) != 0) {
        SnapSize(m_SizeFloat);
        return m_SizeFloat;
    }
    if ((mode & LM_COMMIT) != 0) {
        m_SizeFloat.cx = length;
        SnapSize(m_SizeFloat);
        return m_SizeFloat;
    }
    if ((mode & LM_LENGTHY) != 0) {
        m_SizeFloat.cy = std::max<int>(length, m_SizeMin.cy);
        SnapSize(m_SizeFloat);
        return m_SizeFloat;
    }
    CSize size(std::max<int>(length, m_SizeMin.cx), m_SizeFloat.cy);
    SnapSize(size);
    return size;
}

// ---- Docked or floating.

void CLibraryBar::SetDockSide(UINT dockSide)
{
    m_DockSide = dockSide;
}

BOOL CLibraryBar::IsBarFloating() const
{
    return m_DockSide < AFX_IDW_DOCKBAR_TOP || m_DockSide > AFX_IDW_DOCKBAR_BOTTOM ? TRUE : FALSE;
}

BOOL CLibraryBar::IsBarHorizontal() const
{
    return m_DockSide == AFX_IDW_DOCKBAR_TOP || m_DockSide == AFX_IDW_DOCKBAR_BOTTOM ? TRUE
                                                                                      : FALSE;
}

void CLibraryBar::ToggleDocking()
{
    if (!ToggleDockFloating(this))
        return;
    m_DockSide = GetDockBarId(this);
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout(TRUE);
}

// ---- Sizing a docked bar.

CRect CLibraryBar::GetBorderRect() const
{
    CRect window;
    if (IsWindow())
        GetWindowRect(&window);
    else
        window = m_ClientRect;
    const int width = window.Width();
    const int height = window.Height();
    switch (m_DockSide) {
    case AFX_IDW_DOCKBAR_TOP: return CRect(0, height - m_BorderWidth, width, height);
    case AFX_IDW_DOCKBAR_LEFT: return CRect(width - m_BorderWidth, 0, width, height);
    case AFX_IDW_DOCKBAR_RIGHT: return CRect(0, 0, m_BorderWidth, height);
    case AFX_IDW_DOCKBAR_BOTTOM: return CRect(0, 0, width, m_BorderWidth);
    default: return CRect();
    }
}

BOOL CLibraryBar::StartSizing(CPoint windowPoint)
{
    if (m_Sizing || IsBarFloating())
        return FALSE;
    m_BorderRect = GetBorderRect();
    if (!m_BorderRect.PtInRect(windowPoint))
        return FALSE;
    if (IsWindow())
        SetCapture();
    // What the bar still has to paint shows before the tracker is drawn over it.
    if (IsWindow())
        UpdateWindow();
    m_SizingStart = m_BorderRect.CenterPoint();
    m_Sizing = TRUE;
    m_TrackerRect = m_BorderRect;
    if (!IsBarHorizontal())
        m_TrackerRect.bottom -= 4;
    InvertTracker();
    SetCursor(LoadCursor(IsBarHorizontal() ? kSizeRowsCursor : kSizeColumnsCursor));
    return TRUE;
}

void CLibraryBar::TrackSizing(CPoint point)
{
    if (!m_Sizing)
        return;
    point.Offset(2, 2);
    if (m_DockSide == AFX_IDW_DOCKBAR_BOTTOM)
        point.y += m_BorderWidth;
    if (m_DockSide == AFX_IDW_DOCKBAR_RIGHT)
        point.x += m_BorderWidth;
    CRect site;
    if (CFrameWnd* frame = GetDockingFrame(); frame && frame->IsWindow())
        frame->GetClientRect(&site);
    const CPoint centre = m_TrackerRect.CenterPoint();
    if (IsBarHorizontal()) {
        const int cell = m_ViewMode == CShapeLibrary::kTextView ? m_TextRowHeight : kIconCell;
        const int y = SnapToCells(point.y, centre.y, cell);
        const int height = m_DockSide == AFX_IDW_DOCKBAR_TOP
                               ? m_SizeHorz.cy + (y - m_SizingStart.y)
                               : m_SizeHorz.cy + (m_SizingStart.y - y);
        if (height > GetLibraryCount() * m_TabHeight + cell &&
            height < site.Height() + m_SizeHorz.cy)
            MoveTracker(0, y - centre.y);
        return;
    }
    const bool icons = m_ViewMode != CShapeLibrary::kTextView;
    const int x = icons ? SnapToCells(point.x, centre.x, kIconCell) : point.x;
    const int width = m_DockSide == AFX_IDW_DOCKBAR_LEFT ? m_SizeVert.cx + (x - m_SizingStart.x)
                                                          : m_SizeVert.cx + (m_SizingStart.x - x);
    const int least = GetSystemMetrics(SM_CYHSCROLL) + (icons ? 33 : 65);
    if (width > least && width < site.Width() + m_SizeVert.cx)
        MoveTracker(x - centre.x, 0);
}

void CLibraryBar::MoveTracker(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    InvertTracker();
    m_TrackerRect.OffsetRect(dx, dy);
    InvertTracker();
}

void CLibraryBar::InvertTracker()
{
    CFrameWnd* site = GetDockingFrame();
    if (!IsWindow() || !site || !site->IsWindow())
        return;
    // From the bar's window to the dock site's, one pixel wider on each side.
    CPoint origin(0, 0);
    ClientToScreen(&origin);
    site->ScreenToClient(&origin);
    CRect rect = m_TrackerRect;
    rect.OffsetRect(origin);
    rect.InflateRect(1, 1);
    InvertTrackerRect(site, rect);
}

void CLibraryBar::EndSizing(BOOL commit)
{
    if (!m_Sizing)
        return;
    InvertTracker();
    m_Sizing = FALSE;
    if (IsWindow() && GetCapture() == this)
        ReleaseCapture();
    if (!commit)
        return;
    CPoint c = m_TrackerRect.CenterPoint();
    if (c.x < 0)
        --c.x;
    if (c.y < 0)
        --c.y;
    CRect site;
    if (CFrameWnd* frame = GetDockingFrame(); frame && frame->IsWindow())
        frame->GetClientRect(&site);
    switch (m_DockSide) {
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_BOTTOM: {
        const int change =
            m_DockSide == AFX_IDW_DOCKBAR_TOP ? c.y - m_SizingStart.y : m_SizingStart.y - c.y;
        m_SizeHorz.cy = std::clamp<int>(m_SizeHorz.cy + change, m_SizeMin.cy,
                                        std::max<int>(m_SizeHorz.cy + site.Height(), m_SizeMin.cy));
        break;
    }
    default: {
        const int change =
            m_DockSide == AFX_IDW_DOCKBAR_LEFT ? c.x - m_SizingStart.x : m_SizingStart.x - c.x;
        m_SizeVert.cx = std::clamp<int>(m_SizeVert.cx + change, m_SizeMin.cx,
                                        std::max<int>(m_SizeVert.cx + site.Width(), m_SizeMin.cx));
        break;
    }
    }
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout(TRUE);
    SetCursor(LoadCursor(kLibraryBarCursor));
}

void CLibraryBar::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    if (key == VK_ESCAPE && m_Sizing)
        EndSizing(FALSE);
    if (key == VK_ESCAPE && m_pDockContext)
        m_pDockContext->CancelDrag();
}
