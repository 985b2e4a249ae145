// The library bar docked on a side or floating: sizes snapped to whole item cells, and its own
// sizing border while docked.

#include "library/library.h"
#include "library/library_bar.h"

#include "platform/controls/dock_features.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/system_metrics.h"

#include <cstdlib>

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
    // A cell of zero or less leaves the value unsnapped, which also keeps the division below from
    // dividing by zero.
    if (cell <= 0)
        return value;
    // Working on the distance makes both sides of the centre behave alike. With centre 100 and
    // cell 10, 117 has distance 17, lies 7 from 10 and 3 from 20, and gives 120. The ties 115 and
    // 85 give 110 and 90, the values nearer the centre.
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
    // Zero allows docking on no side, and any other value allows it on all four.
    EnableDocking(libDocking != 0 ? CBRS_ALIGN_ANY : 0);
    UpdateDockFeatures(this);
    if (!GetOwner())
        SetOwner(GetParent());
}

CSize CLibraryBar::GetBarSize(SizeKind kind) const
{
    switch (kind) {
    case kHorizontalSize: return m_SizeHorz;
    case kVerticalSize: return m_SizeVert;
    default: return m_SizeFloat;
    }
}

// The size is stored as given, without snapping; CalcFixedLayout and CalcDynamicLayout snap the
// stored sizes when they next use them. An unknown kind is ignored here, while GetBarSize answers
// it with the floating size.
void CLibraryBar::SetBarSize(SizeKind kind, CSize size)
{
    switch (kind) {
    case kHorizontalSize: m_SizeHorz = size; break;
    case kVerticalSize: m_SizeVert = size; break;
    case kFloatingSize: m_SizeFloat = size; break;
    default: break;
    }
}

// Rounds a size down to whole cells plus the fixed parts around them, with one cell as the least.
// With a fixed height of 100 and cells of 40, 195 becomes 180 and 90 becomes 140. Snapping a
// snapped size changes nothing, so it can be repeated at each layout.
void CLibraryBar::SnapSize(CSize& size) const
{
    const int extraW = GetSystemMetrics(SM_CYHSCROLL) + 19;
    // Each library adds the height of one tab, so the same stored height snaps differently once
    // libraries are opened or closed. Three tabs of 20 pixels give 3 * 20 + 22 = 82.
    const int extraH = GetLibraryCount() * m_TabHeight + 22;
    if (m_ViewMode == CShapeLibrary::kTextView) {
        // In the text view the width is free and has just a lower limit, half the reckoned cell
        // (46) plus the fixed part. The height is snapped in both views, to text rows here and to
        // icon cells otherwise.
        size.cx = std::max<int>(size.cx, kSnapTextCellWidth / 2 + extraW);
    } else {
        size.cx = std::max(extraW + kIconCell * ((size.cx - extraW) / kIconCell), extraW + kIconCell);
    }
    const int cell = m_ViewMode == CShapeLibrary::kTextView ? m_TextRowHeight : kIconCell;
    size.cy = std::max(extraH + cell * ((size.cy - extraH) / cell), extraH + cell);
}

CSize CLibraryBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    // Both docked sizes are snapped in place before use, because the view mode or the number of
    // libraries may have changed since they were stored. The stored size supplies the bar's
    // thickness; its length comes from the frame or is the stretched length.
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
    // From here on the floating size is remembered. On commit the length is a width, and under
    // LM_LENGTHY it is a height held to the minimum.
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
    // Without those flags the length is a trial width: the answer is worked out on a copy, so
    // m_SizeFloat stays as it was until a commit.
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
    // This relies on the top bar having the lowest id of the four sides and the bottom bar the
    // highest. An id outside that range, 0 among them, counts as floating.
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
    // The side is read again after the toggle because the floating and horizontal tests, the
    // border strip and the sizing code all go by m_DockSide.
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
    // Only the extent is used, so the strip is in window coordinates with the origin at the bar's
    // top left corner. It lies on the edge away from the frame's side: a left-docked bar 200 wide
    // with a 5-pixel border gets 195 to 200. A floating bar gets an empty rectangle, which no
    // point hits.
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
    // Sizing is measured from the strip's centre, not from where the pointer went down, since
    // TrackSizing and EndSizing compare it with the tracker's centre. The capture taken above
    // keeps mouse moves coming once the pointer leaves the bar.
    m_SizingStart = m_BorderRect.CenterPoint();
    m_Sizing = TRUE;
    m_TrackerRect = m_BorderRect;
    if (!IsBarHorizontal())
        m_TrackerRect.bottom -= 4;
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
    // Snapping starts from the tracker's present centre, so the tracker moves in whole cells. The
    // bar's stored size stays untouched until EndSizing commits.
    const CPoint centre = m_TrackerRect.CenterPoint();
    if (IsBarHorizontal()) {
        const int cell = m_ViewMode == CShapeLibrary::kTextView ? m_TextRowHeight : kIconCell;
        const int y = SnapToCells(point.y, centre.y, cell);
        // A top bar grows as the pointer goes down, a bottom bar as it goes up. For a bottom bar
        // of height 100 that starts at y 2, a snapped y of -38 gives 140. A height outside the
        // limits is skipped, and the tracker stays at its last accepted place.
        const int height = m_DockSide == AFX_IDW_DOCKBAR_TOP
                               ? m_SizeHorz.cy + (y - m_SizingStart.y)
                               : m_SizeHorz.cy + (m_SizingStart.y - y);
        if (height > GetLibraryCount() * m_TabHeight + cell &&
            height < site.Height() + m_SizeHorz.cy)
            m_TrackerRect.OffsetRect(0, y - centre.y);
        return;
    }
    const bool icons = m_ViewMode != CShapeLibrary::kTextView;
    const int x = icons ? SnapToCells(point.x, centre.x, kIconCell) : point.x;
    const int width = m_DockSide == AFX_IDW_DOCKBAR_LEFT ? m_SizeVert.cx + (x - m_SizingStart.x)
                                                          : m_SizeVert.cx + (m_SizingStart.x - x);
    const int least = GetSystemMetrics(SM_CYHSCROLL) + (icons ? 33 : 65);
    if (width > least && width < site.Width() + m_SizeVert.cx)
        m_TrackerRect.OffsetRect(x - centre.x, 0);
}

void CLibraryBar::EndSizing(BOOL commit)
{
    if (!m_Sizing)
        return;
    // The flag is cleared before the capture is released, so a further EndSizing call arriving
    // meanwhile returns at the top and cannot apply the change twice.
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
        // The upper limit is raised to the minimum where needed, since std::clamp requires its
        // bounds in order. With height 100, minimum 60 and a site of 300, the result lies between
        // 60 and 400. The layout asked for below then snaps it to cells.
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
}
