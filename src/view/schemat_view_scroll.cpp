/*
 * Scrolls the drawing view: it measures the scroll space, sets the frame's scroll bars and moves
 * the drawing origin with them. The space is the page with its centring margins, widened by
 * figures that reach beyond it. Scroll bar messages and the auto-scroll timer go through OnScroll
 * to ScrollBy, while the wheel and panning call ScrollBy directly. ClampScroll settles the new
 * positions for ScrollBy and ScrollToPosition, which then shift the origin by the opposite of the
 * bar movement. The two must change together, or the picture no longer matches the bars. At the
 * end of a scroll UpdateScrollRanges fits the ranges to what is then shown.
 */
#include "app/schemat_app.h" // ---- the library bar under the pointer
#include "core/numeric_conversion.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "library/library_bar.h" // ---- the library bar under the pointer
#include "platform/controls/scroll_bar.h"
#include "platform/framework/popup_window.h" // ---- the library bar under the pointer
#include "platform/gdi/brush.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "view/auto_scroll_wnd.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Width in pixels of the strip along each client edge where a drag makes the view scroll.
constexpr int kAutoScrollBand = 10;
// The drag action that AutoScrollTick keeps scrolling for even when no window holds the mouse
// capture.
constexpr int kDragMoveFigures = 34;

// Callers add and subtract in 64 bits and narrow here, so a sum beyond the int range stops at its
// end instead of overflowing.
int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

/// The new position of one axis for a scroll-bar code; free scrolling lets a position that is
/// already outside the range keep moving by whole steps.
int StepPosition(UINT code, int position, int minimum, int maximum, int limit, int line, int page,
                 int track)
{
    // A step stops at the minimum only when it crosses it. With minimum 0 and step 20, position 5
    // gives 0, but position 0 gives -20; ClampScroll then pulls that back into the range unless
    // free scrolling is on.
    const auto down = [&](int step) {
        const int moved = ClampToInt(std::int64_t{position} - step);
        return position > minimum && moved < minimum ? minimum : moved;
    };
    // Mirrors the step down, but stops at the limit, the last position the bar can reach, and not
    // at the range's maximum.
    const auto up = [&](int step) {
        const int moved = ClampToInt(std::int64_t{position} + step);
        return position < limit && moved > limit ? limit : moved;
    };
    switch (code) {
    case SB_LINEUP: return down(line);
    case SB_LINEDOWN: return up(line);
    case SB_PAGEUP: return down(page);
    case SB_PAGEDOWN: return up(page);
    case SB_THUMBTRACK: return track;
    case SB_TOP: return minimum;
    case SB_BOTTOM: return maximum;
    default: return position;
    }
}

} // namespace

// ---- The scroll space.

void CSchematView::ComputePageOffset(int cx, int cy)
{
    // Sets the margin that centres a page smaller than the client area: a page 800 pixels wide in
    // a client 1000 wide gets 100 on the left. An axis where the page fills the client gets 0, and
    // in-place editing has no margin at all.
    const double zoom = m_pContext->GetZoom();
    const int width =
        TruncateToInt(m_pContext->GetPageWidth() * zoom * m_pContext->GetPixelsPerUnitX());
    const int height =
        TruncateToInt(m_pContext->GetPageHeight() * zoom * m_pContext->GetPixelsPerUnitY());
    CDPoint& offset = m_pContext->GetScrollOffset();
    if (m_bInPlace) {
        offset.Set(0.0, 0.0);
        return;
    }
    offset.Set(width < cx ? (cx - width) / 2 : 0, height < cy ? (cy - height) / 2 : 0);
}

// Gives the near and far edges of the shown figure along one axis, in device pixels with scrolling
// left out. It answers only for a top-level figure that has bounds; on FALSE low and high keep the
// caller's values.
BOOL CSchematView::GetFigureEdges(int bar, double& low, double& high) const
{
    if (!m_pShownFigure || m_pShownFigure->GetParent() != nullptr)
        return FALSE;
    CDPoint minimum;
    CDPoint maximum;
    // Bounds held by a HoldFigureBounds stand in for a new walk over the figures. A held result of
    // no bounds counts too, so an empty drawing is not measured again.
    if (m_HeldFigureBounds.held) {
        if (!m_HeldFigureBounds.any)
            return FALSE;
        minimum = m_HeldFigureBounds.minimum;
        maximum = m_HeldFigureBounds.maximum;
    } else if (!m_pShownFigure->GetBounds(minimum, maximum)) {
        return FALSE;
    }
    // Document coordinates are taken from the area origin, scaled, then shifted by the centring
    // margin. With area origin 0, scale 2 and margin 30, a minimum of -50 becomes -70, which is
    // left of the scroll space's zero.
    const CDPoint area = m_pContext->GetAreaOrigin();
    const CDPoint& offset = m_pContext->GetScrollOffset();
    if (bar == SB_HORZ) {
        const double k = m_pContext->GetDocToDeviceX();
        low = (minimum.x - area.x) * k + offset.x;
        high = (maximum.x - area.x) * k + offset.x;
    } else {
        const double k = m_pContext->GetDocToDeviceY();
        low = (minimum.y - area.y) * k + offset.y;
        high = (maximum.y - area.y) * k + offset.y;
    }
    return TRUE;
}

// Measures the shown figure once and keeps the result in the view while this object lives, so both
// axes and nested calls share it. Only the outermost holder measures and releases; an inner one
// finds the bounds held and does nothing. The figures must not change during that time, or
// GetFigureEdges answers with old bounds.
CSchematView::HoldFigureBounds::HoldFigureBounds(const CSchematView& view)
    : m_View(view), m_Outer(!view.m_HeldFigureBounds.held)
{
    if (!m_Outer)
        return;
    HeldFigureBounds& held = m_View.m_HeldFigureBounds;
    held.any = FALSE;
    CGroupFigure* shown = m_View.m_pShownFigure;
    if (shown && shown->GetParent() == nullptr) {
        // Within its flush the page holds the bounds its walk took: not walked again.
        const CPage* page = shown->GetPage();
        if (!page || page->GetRoot() != shown ||
            !page->GetFlushedRootBounds(held.minimum, held.maximum, held.any))
            held.any = shown->GetBounds(held.minimum, held.maximum);
    }
    held.held = true;
}

// An inner holder leaves the bounds alone, since the outer one still relies on them.
CSchematView::HoldFigureBounds::~HoldFigureBounds()
{
    if (m_Outer)
        m_View.m_HeldFigureBounds.held = false;
}

// Computes the size of the scroll space in pixels. A page of 800 with margins of 100 gives 1000; a
// figure edge at 950 lies 50 past the page's far edge at 900 and adds 50, and one at -30 adds 30,
// for 1080 in all.
SIZE CSchematView::ComputeScrollExtent()
{
    const HoldFigureBounds bounds(*this);
    const double zoom = m_pContext->GetZoom();
    const CDPoint& offset = m_pContext->GetScrollOffset();
    const double pageWidth = m_pContext->GetPageWidth() * m_pContext->GetPixelsPerUnitX() * zoom;
    const double pageHeight = m_pContext->GetPageHeight() * m_pContext->GetPixelsPerUnitY() * zoom;
    const auto axis = [&](int bar, double page, double margin) {
        // TruncateToInt results are summed in 64 bits because the additions below could pass the
        // int range; ClampToInt narrows the total.
        std::int64_t extent = std::int64_t{TruncateToInt(page)} + TruncateToInt(2.0 * margin);
        double low = 0.0;
        double high = 0.0;
        if (GetFigureEdges(bar, low, high)) {
            if (high > page + margin)
                extent += TruncateToInt(high - (page + margin));
            if (low < 0.0)
                extent += TruncateToInt(-low);
        }
        return ClampToInt(extent);
    };
    return SIZE{axis(SB_HORZ, pageWidth, offset.x), axis(SB_VERT, pageHeight, offset.y)};
}

void CSchematView::UpdateScrollPositions()
{
    // SetScrollSizes puts the bars and the origin back to zero, so it is called only when the
    // extent has really changed; otherwise the user's place in the drawing would be lost.
    const SIZE extent = ComputeScrollExtent();
    if (extent.cx != m_TotalSize.cx || extent.cy != m_TotalSize.cy)
        SetScrollSizes(MM_TEXT, extent);
}

// Gives the range that holds the page, its margins and the figures, without regard to the current
// position. With no shown figure the stored total size serves as the range. A page of 800 with
// margins of 100 gives 0 to 1000; figures from -30 to 1200 widen that to -30 to 1200.
void CSchematView::GetBarRange(int bar, int& minimum, int& maximum) const
{
    if (!m_pShownFigure) {
        minimum = 0;
        maximum = bar == SB_HORZ ? m_TotalSize.cx : m_TotalSize.cy;
        return;
    }
    const double zoom = m_pContext->GetZoom();
    const CDPoint& offset = m_pContext->GetScrollOffset();
    const double page =
        bar == SB_HORZ
            ? m_pContext->GetPageWidth() * m_pContext->GetPixelsPerUnitX() * zoom + 2.0 * offset.x
            : m_pContext->GetPageHeight() * m_pContext->GetPixelsPerUnitY() * zoom + 2.0 * offset.y;
    double low = 0.0;
    double high = 0.0;
    const BOOL figures = GetFigureEdges(bar, low, high);
    minimum = figures && low < 0.0 ? TruncateToInt(low) : 0;
    maximum = TruncateToInt(page);
    if (figures)
        maximum = std::max(maximum, TruncateToInt(high));
}

// Sets range and page length on both bars but not the position, because the mask leaves it out.
// The holder lets both axes use one measurement.
void CSchematView::UpdateBars()
{
    const HoldFigureBounds bounds(*this);
    RECT client;
    GetClientRect(&client);
    for (int bar : {SB_HORZ, SB_VERT}) {
        CScrollBar* control = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(bar) : nullptr;
        if (!control || !control->IsWindow())
            continue;
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        GetBarRange(bar, info.nMin, info.nMax);
        info.nPage = static_cast<UINT>(std::max<LONG>(
            bar == SB_HORZ ? client.right - client.left : client.bottom - client.top, 0));
        control->SetScrollInfo(&info, TRUE);
    }
}

// Records the mapping mode and total size, then starts scrolling afresh from zero. Without a
// window only the two values are stored, and bars, steps and origin stay as they are.
void CSchematView::SetScrollSizes(int mapMode, SIZE total)
{
    const int previousMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_TotalSize = total;
    if (!IsWindow())
        return;
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left + 2;
    const int height = client.bottom - client.top + 2;
    // A page step is nine tenths of the client size plus 2, and a line step one tenth: a client
    // 998 wide gives 900 and 100.
    m_PageStep = SIZE{width * 9 / 10, height * 9 / 10};
    m_LineStep = SIZE{width / 10, height / 10};
    UpdateBars();
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (CScrollBar* control = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(bar) : nullptr)
            control->SetScrollPos(0, TRUE);
    }
    // The bars now stand at 0, so the origin and the remembered picture origin have to return to 0
    // with them.
    m_pContext->GetOrigin().Set(0.0, 0.0);
    m_PictureOrigin.Set(0.0, 0.0);
    if (previousMode != mapMode)
        Invalidate(TRUE);
}

// Refits the ranges after a scroll while leaving each position where it is. Room that free
// scrolling added and the view has since left is given up again.
void CSchematView::UpdateScrollRanges()
{
    const HoldFigureBounds bounds(*this);
    RECT client;
    GetClientRect(&client);
    for (int bar : {SB_HORZ, SB_VERT}) {
        CScrollBar* control = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(bar) : nullptr;
        if (!control || !control->IsWindow())
            continue;
        int minimum = 0;
        int maximum = 0;
        GetBarRange(bar, minimum, maximum);
        const int page = bar == SB_HORZ ? client.right - client.left : client.bottom - client.top;
        const int position = control->GetScrollPos();
        const int pageSpan = page == 1 ? 0 : page;
        // The range must cover the visible stretch, or setting it would move the position. With
        // contents from 0 to 1000, a client of 800 and position 300, the maximum becomes 300 + 800
        // - 1 = 1099; a position of -50 lowers the minimum to -50.
        minimum = std::min(minimum, position);
        maximum = std::max(maximum, ClampToInt(std::int64_t{position} + pageSpan - 1));
        int oldMinimum = 0;
        int oldMaximum = 0;
        control->GetScrollRange(&oldMinimum, &oldMaximum);
        // A bar whose range already fits is left untouched, together with its total size and
        // steps.
        if (minimum == oldMinimum && maximum == oldMaximum)
            continue;
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = minimum;
        info.nMax = maximum;
        info.nPage = static_cast<UINT>(std::max(page, 0));
        info.nPos = position;
        control->SetScrollInfo(&info, TRUE);
        // The total size follows the new range, so the next ClampScroll grows it from the right
        // value.
        const int extent = ClampToInt(std::int64_t{maximum} - minimum);
        if (bar == SB_HORZ) {
            m_TotalSize.cx = extent;
            m_PageStep.cx = page * 9 / 10;
            m_LineStep.cx = page / 10;
        } else {
            m_TotalSize.cy = extent;
            m_PageStep.cy = page * 9 / 10;
            m_LineStep.cy = page / 10;
        }
    }
}

// A disabled bar counts as no bar here, which is how ScrollBy comes to ignore its axis.
CScrollBar* CSchematView::GetUsableBar(int bar) const
{
    CScrollBar* control = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(bar) : nullptr;
    return control && control->IsWindowEnabled() ? control : nullptr;
}

// An axis without a usable bar reports position 0.
int CSchematView::GetScrollPosition(int bar) const
{
    const CScrollBar* control = GetUsableBar(bar);
    return control ? control->GetScrollPos() : 0;
}

BOOL CSchematView::HasScrollBar() const
{
    return m_pParentFrame && m_pParentFrame->GetScrollBarCtrl(SB_HORZ) != nullptr;
}

// ---- Scrolling.

BOOL CSchematView::OnScroll(UINT code, UINT position)
{
    HideEditor();
    // The low byte carries the horizontal code and the next byte the vertical one; 0xFF marks an
    // axis that does not scroll. SB_HORZ is 0 and SB_VERT is 1, so the bar constants serve as
    // indexes.
    const UINT codes[2] = {code & 0xFF, (code >> 8) & 0xFF};
    int request[2] = {0, 0};
    for (int bar : {SB_HORZ, SB_VERT}) {
        const CScrollBar* control = GetUsableBar(bar);
        if (!control || codes[bar] == 0xFF)
            continue;
        int minimum = 0;
        int maximum = 0;
        control->GetScrollRange(&minimum, &maximum);
        const int current = control->GetScrollPos();
        const int line = bar == SB_HORZ ? m_LineStep.cx : m_LineStep.cy;
        const int page = bar == SB_HORZ ? m_PageStep.cx : m_PageStep.cy;
        const int target =
            StepPosition(codes[bar], current, minimum, maximum, control->GetScrollLimit(), line,
                         page, static_cast<int>(position));
        // StepPosition gives an absolute position, but ScrollBy takes a distance, so the current
        // position is subtracted.
        request[bar] = ClampToInt(std::int64_t{target} - current);
    }
    const BOOL moved = ScrollBy(request[0], request[1]);
    // The text editor, hidden at the start, returns only when the scroll ends, and the ranges are
    // refitted then too. Refitting during a thumb drag would change the scale under the pointer.
    if (codes[0] == SB_ENDSCROLL || codes[1] == SB_ENDSCROLL) {
        ShowEditor();
        UpdateScrollRanges();
    } else {
        RedrawRulers(TRUE, TRUE);
        RestoreFromOffscreen(0, nullptr);
    }
    return moved;
}

void CSchematView::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // A set m_bSkipScroll swallows a single scroll message, horizontal or vertical, and clears
    // itself.
    if (m_bSkipScroll) {
        m_bSkipScroll = 0;
        return;
    }
    if (!bar || bar != (m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(SB_HORZ) : nullptr))
        return;
    // A scroll message carries only 16 bits of thumb position, so while tracking the full value is
    // read from the bar.
    const UINT track = code == SB_THUMBTRACK ? static_cast<UINT>(bar->GetTrackPos()) : position;
    // The vertical byte is set to 0xFF, so only the horizontal axis moves: SB_LINEDOWN, which is
    // 1, becomes 0xFF01.
    OnScroll(MAKELONG(static_cast<WORD>(code | 0xFF00), 0), track);
}

void CSchematView::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (m_bSkipScroll) {
        m_bSkipScroll = 0;
        return;
    }
    if (!bar || bar != (m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(SB_VERT) : nullptr))
        return;
    const UINT track = code == SB_THUMBTRACK ? static_cast<UINT>(bar->GetTrackPos()) : position;
    // Here the code sits in the second byte and the horizontal byte is 0xFF: SB_LINEDOWN becomes
    // 0x01FF.
    OnScroll(MAKELONG(static_cast<WORD>(0xFF | (code << 8)), 0), track);
}

// Works out where both bars would land and returns FALSE when neither moves. It sets neither the
// new positions nor the origin, which is left to the caller, but it may already have widened the
// ranges. newPos is filled in either case, with 0 for a missing bar.
BOOL CSchematView::ClampScroll(int dx, int dy, CPoint& newPos)
{
    const int request[2] = {dx, dy};
    int positions[2] = {0, 0};
    bool changed = false;
    bool grown = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        CScrollBar* control = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(bar) : nullptr;
        if (!control) {
            positions[bar] = 0;
            continue;
        }
        int minimum = 0;
        int maximum = 0;
        control->GetScrollRange(&minimum, &maximum);
        const int limit = control->GetScrollLimit();
        const int current = control->GetScrollPos();
        int target = ClampToInt(std::int64_t{current} + request[bar]);
        // std::clamp needs its upper bound to be no less than its lower one, and the limit may
        // fall below the minimum, hence the max.
        if (!m_bFreeScroll)
            target = std::clamp(target, minimum, std::max(minimum, limit));
        positions[bar] = target;
        if (target != current)
            changed = true;
        // Free scrolling: the range is widened to reach the new position.
        LONG& total = bar == SB_HORZ ? m_TotalSize.cx : m_TotalSize.cy;
        // Going below the minimum moves it to the target: with minimum 0, total 1000 and target
        // -40, the minimum becomes -40 and the total 1040.
        if (target < minimum) {
            total = ClampToInt(std::int64_t{total} + (std::int64_t{minimum} - target));
            minimum = target;
            grown = true;
        } else if (target > limit) {
            // Past the limit, maximum and total grow by the overshoot: with limit 200, maximum
            // 1000 and target 250, the maximum becomes 1050.
            total = ClampToInt(std::int64_t{total} + (std::int64_t{target} - limit));
            maximum = ClampToInt(std::int64_t{maximum} + (std::int64_t{target} - limit));
            grown = true;
        }
        if (grown)
            control->SetScrollRange(minimum, maximum, FALSE);
    }
    newPos = CPoint(positions[0], positions[1]);
    if (!changed)
        return FALSE;
    if (grown) {
        RECT client;
        GetClientRect(&client);
        const int width = client.right - client.left + 2;
        const int height = client.bottom - client.top + 2;
        m_PageStep = SIZE{width * 9 / 10, height * 9 / 10};
        m_LineStep = SIZE{width / 10, height / 10};
        for (int bar : {SB_HORZ, SB_VERT}) {
            CScrollBar* control = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(bar) : nullptr;
            if (!control)
                continue;
            SCROLLINFO info;
            info.fMask = SIF_PAGE;
            info.nPage = static_cast<UINT>(std::max<LONG>(
                bar == SB_HORZ ? client.right - client.left : client.bottom - client.top, 0));
            // The page length must not pull the position back inside the old limit.
            const int position = control->GetScrollPos();
            control->SetScrollInfo(&info, FALSE);
            control->SetScrollPos(position, FALSE);
        }
    }
    return TRUE;
}

// Scrolls by a distance in pixels and returns TRUE if an axis moved. It repaints neither the
// drawing nor the rulers; callers do that.
BOOL CSchematView::ScrollBy(int dx, int dy)
{
    if (!GetUsableBar(SB_HORZ))
        dx = 0;
    if (!GetUsableBar(SB_VERT))
        dy = 0;
    // The old positions are read before ClampScroll, because the distances below are measured from
    // them.
    const int oldX = GetScrollPosition(SB_HORZ);
    const int oldY = GetScrollPosition(SB_VERT);
    CPoint target;
    if (!ClampScroll(dx, dy, target))
        return FALSE;
    CDPoint& origin = m_pContext->GetOrigin();
    int movedX = 0;
    int movedY = 0;
    if (CScrollBar* bar = GetUsableBar(SB_HORZ); bar && target.x != oldX) {
        // The picture origin keeps the value from before the move, unlike in ScrollToPosition.
        // Callers that repaint everything, such as PanBy, bring it up to date themselves.
        m_PictureOrigin.x = origin.x;
        // The drawing moves against the bar: going from 100 to 130 lowers the origin by 30.
        origin.x += static_cast<double>(oldX) - target.x;
        bar->SetScrollPos(target.x, TRUE);
        movedX = oldX - target.x;
    }
    if (CScrollBar* bar = GetUsableBar(SB_VERT); bar && target.y != oldY) {
        m_PictureOrigin.y = origin.y;
        origin.y += static_cast<double>(oldY) - target.y;
        bar->SetScrollPos(target.y, TRUE);
        movedY = oldY - target.y;
    }
    MoveEditorBy(movedX, movedY);
    return movedX != 0 || movedY != 0 ? TRUE : FALSE;
}

// Scrolls to absolute positions through the same ClampScroll rules. It sets the picture origin to
// the new origin at once and redraws only the ruler of an axis that moved.
void CSchematView::ScrollToPosition(int x, int y, BOOL moveEditor)
{
    const int oldX = GetScrollPosition(SB_HORZ);
    const int oldY = GetScrollPosition(SB_VERT);
    CPoint target;
    if (!ClampScroll(ClampToInt(std::int64_t{x} - oldX), ClampToInt(std::int64_t{y} - oldY),
                     target))
        return;
    CDPoint& origin = m_pContext->GetOrigin();
    int movedX = 0;
    int movedY = 0;
    if (CScrollBar* bar = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(SB_HORZ) : nullptr;
        bar && target.x != oldX) {
        origin.x += static_cast<double>(oldX) - target.x;
        m_PictureOrigin.x = origin.x;
        bar->SetScrollPos(target.x, TRUE);
        movedX = oldX - target.x;
        RedrawRulers(TRUE, FALSE);
    }
    if (CScrollBar* bar = m_pParentFrame ? m_pParentFrame->GetScrollBarCtrl(SB_VERT) : nullptr;
        bar && target.y != oldY) {
        origin.y += static_cast<double>(oldY) - target.y;
        m_PictureOrigin.y = origin.y;
        bar->SetScrollPos(target.y, TRUE);
        movedY = oldY - target.y;
        RedrawRulers(FALSE, TRUE);
    }
    if (moveEditor && !IsEditorHidden())
        MoveEditorBy(movedX, movedY);
}

void CSchematView::RedrawRulers(BOOL horizontal, BOOL vertical)
{
    if (!m_pParentFrame)
        return;
    // RDW_UPDATENOW paints the ruler before the call returns, so it keeps pace with the scroll.
    if (CWnd* ruler = horizontal ? m_pParentFrame->GetHorzRuler() : nullptr)
        ruler->RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (CWnd* ruler = vertical ? m_pParentFrame->GetVertRuler() : nullptr)
        ruler->RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- The mouse wheel.

BOOL CSchematView::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    return DoMouseWheel(flags, delta, point);
}

BOOL CSchematView::DoMouseWheel(UINT flags, short delta, CPoint point)
{
    // With Shift or Ctrl held the wheel is not handled here, and FALSE tells the caller so.
    if ((flags & (MK_SHIFT | MK_CONTROL)) != 0)
        return FALSE;
    // ---- the library bar under the pointer scrolls instead
    if (const CSchematApp* app = GetSchematApp()) {
        POINT cursor{};
        if (CLibraryBar* libraries = app->GetLibraryBar();
            libraries && GetCursorPos(&cursor) && libraries->HitTestScreenPoint(cursor))
            return libraries->OnWheelScroll(flags, delta, point);
    }
    // ---- end of the library bar under the pointer
    int bar = -1;
    // The vertical axis is preferred; the wheel moves the view sideways only when there is no
    // vertical scrolling.
    if (GetUsableBar(SB_VERT) || (GetStyle() & WS_VSCROLL) != 0)
        bar = SB_VERT;
    else if (GetUsableBar(SB_HORZ) || (GetStyle() & WS_HSCROLL) != 0)
        bar = SB_HORZ;
    if (bar < 0)
        return FALSE;
    const UINT lines = GetMouseScrollLines();
    const int page = bar == SB_VERT ? m_PageStep.cy : m_PageStep.cx;
    const int line = bar == SB_VERT ? m_LineStep.cy : m_LineStep.cx;
    int displacement = 0;
    // One wheel notch is 120 units, and turning away from the user is positive, so the sign is
    // reversed. A delta of -120 at 3 lines gives 3, and with a line step of 40 the view moves down
    // 120 pixels.
    const int notches = lines == static_cast<UINT>(-1)
                            ? -1
                            : MulDiv(-delta, static_cast<int>(std::min<UINT>(lines, 0x7FFF)), 120);
    if (notches == -1 || lines == static_cast<UINT>(-1)) {
        displacement = delta > 0 ? -page : page;
    } else {
        // A fast turn scrolls at most a page either way.
        displacement = std::clamp(notches * line, -page, page);
    }
    const BOOL moved = bar == SB_VERT ? ScrollBy(0, displacement) : ScrollBy(displacement, 0);
    if (moved)
        UpdateWindow();
    ShowEditor();
    // The whole view is repainted below, so the picture origin is set to the new origin first.
    m_PictureOrigin = m_pContext->GetOrigin();
    RedrawRulers(TRUE, TRUE);
    UpdateScrollRanges();
    Invalidate(FALSE);
    return TRUE;
}

// ---- Edge auto-scroll.

void CSchematView::StartScrollTimer()
{
    if (GetAppSettings().m_nAutoScrolling == 0)
        return;
    // The rest timer and an earlier scroll timer are stopped first, so the interval starts anew.
    StopRestTimer();
    StopScrollTimer();
    m_nAutoScrollTimer = SetTimer(kAutoScrollTimer, kAutoScrollElapse);
}

void CSchematView::StopScrollTimer()
{
    // With no timer running there is nothing to stop, and the rulers are spared a redraw.
    if (m_nAutoScrollTimer == 0 && !HasTimer(kAutoScrollTimer))
        return;
    KillTimer(kAutoScrollTimer);
    m_nAutoScrollTimer = 0;
    // The rulers show the scrolled position at once.
    RedrawRulers(TRUE, TRUE);
}

// Runs one step of edge scrolling during a drag: picks a direction for each axis from the last
// mouse point, scrolls one line through OnScroll and completes the drag feedback in the strip that
// came into view.
void CSchematView::AutoScrollTick()
{
    // A lost capture means the drag is over, except when figures are being moved: the timer stops,
    // the view is repainted and the change is committed.
    if (GetCapture() == nullptr && m_pContext->GetDragAction() != kDragMoveFigures) {
        StopScrollTimer();
        Invalidate(FALSE);
        CommitChange();
        return;
    }
    RECT client;
    GetClientRect(&client);
    UINT horizontal = 0xFF;
    UINT vertical = 0xFF;
    // In a client 500 wide, x from 0 to 9 scrolls left and x from 491 scrolls right. Points
    // outside the client also match, so dragging beyond the edge keeps scrolling.
    if (m_LastMousePoint.x < kAutoScrollBand)
        horizontal = SB_LINEUP;
    else if (m_LastMousePoint.x > client.right - kAutoScrollBand)
        horizontal = SB_LINEDOWN;
    if (m_LastMousePoint.y < kAutoScrollBand)
        vertical = SB_LINEUP;
    else if (m_LastMousePoint.y > client.bottom - kAutoScrollBand)
        vertical = SB_LINEDOWN;
    if (horizontal == 0xFF && vertical == 0xFF)
        return;
    if (!OnScroll(horizontal | (vertical << 8), 0))
        return;

    // The drag feedback is drawn again in the uncovered band.
    CClientDC dc(this);
    OnPrepareDC(&dc);
    // The context is pointed at the local DC for the drawing below. Its own DC and change
    // rectangle are saved here and must be put back before this DC is destroyed.
    CDC* previousDC = m_pContext->GetDC();
    const CDRect previousChange = m_pContext->GetChangeRect();
    m_pContext->SetDC(&dc);
    CPen white;
    white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    CPen* oldPen = dc.SelectObject(&white);
    // Drawing in XOR with a white pen inverts the pixels, so drawing the same shape a second time
    // removes it.
    const int oldRop = dc.SetROP2(R2_XORPEN);
    CRgn band;
    band.CreateRectRgnIndirect(&m_UncoveredRect);
    // Clipping to the uncovered strip matters because of the XOR: feedback still visible elsewhere
    // would be erased by being drawn again.
    dc.SelectClipRgn(&band);
    switch (m_pContext->GetDragAction()) {
    case 3:
    case 4:
    case 31:
    case 43:
    case 6: {
        // The outline from the press point to the current point.
        if (m_pContext->GetDragAction() == 43 && GetStampState(TRUE) == 1)
            break;
        CDRect outline(m_ptPress.x, m_ptPress.y, m_ptCurrent.x, m_ptCurrent.y);
        // The drag may run up or left of the press point. From (50, 80) to (20, 30) the corners
        // are swapped to give left 20, top 30, right 50, bottom 80.
        outline.NormalizeRect();
        RECT device = m_pContext->DocToDeviceRect(outline);
        // The empty brush leaves the inside alone; a filled shape would change the pixels within
        // the outline as well.
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        if (m_pContext->GetDragAction() == 6)
            dc.Ellipse(&device);
        else
            dc.Rectangle(&device);
        dc.SelectObject(oldBrush);
        break;
    }
    case 23:
        for (SelectionEntry* entry : m_Selection) {
            if (entry->pFigure)
                entry->pFigure->DrawTracking(nullptr);
        }
        break;
    case 34:
        // Up to five dragged figures are tracked one by one; from six on a single rubber band
        // stands for them all.
        if (m_pContext->GetDragList().size() > 5) {
            DrawRubberBand();
        } else {
            for (CFigure* figure : m_pContext->GetDragList()) {
                if (figure)
                    figure->DrawTracking(nullptr);
            }
        }
        break;
    case 37:
        if (m_pDraggedText)
            m_pDraggedText->DrawTracking(nullptr);
        break;
    case 20:
    case 22:
        if (!m_bFirstTrackingMove) // the spokes and outlines show once a move drew them
            DrawRotationFeedback(m_ptCurrent);
        break;
    case 24:
    case 25:
        if (!m_bFirstTrackingMove) // the outlines show once the first move drew them
            DrawHandleDragFeedback();
        break;
    case 27:
        if (!(m_ptCurrent == m_ptPress)) // a guide back on its press point shows no outline
            DrawTargetFeedback();
        break;
    case 26:
    case 30:
        if (!m_bFirstTrackingMove) // the path shows once its first move drew it
            DrawTargetFeedback();
        break;
    default: break;
    }
    dc.SelectClipRgn(nullptr);
    dc.SetROP2(oldRop);
    // The old pen goes back before the white one is destroyed at the end of the function, since a
    // pen must not be deleted while selected.
    dc.SelectObject(oldPen);
    m_pContext->SetDC(previousDC);
    m_pContext->SetChangeRect(previousChange);
}

void CSchematView::OnMButtonDown(UINT flags, CPoint point)
{
    HideEditor();
    // Auto-scroll starts only when the middle button is the sole flag, so Shift, Ctrl or another
    // pressed button leads to the base class. Each direction is offered only if its bar is usable.
    if ((flags & MK_CONTROL) == 0 && flags == MK_MBUTTON) {
        CAutoScrollWnd::StartAutoScroll(this, GetUsableBar(SB_VERT) ? TRUE : FALSE,
                                        GetUsableBar(SB_HORZ) ? TRUE : FALSE);
        return;
    }
    CView::OnMButtonDown(flags, point);
}

// Switches free scrolling off for the move, so ClampScroll keeps panning inside the present range,
// and turns it on again afterwards, also when nothing moved.
void CSchematView::PanBy(int dx, int dy)
{
    m_bFreeScroll = 0;
    if (ScrollBy(dx, dy)) {
        m_PictureOrigin = m_pContext->GetOrigin();
        RedrawRulers(TRUE, TRUE);
        Invalidate(FALSE);
    }
    m_bFreeScroll = 1;
}

void CSchematView::OnPrepareDC(CDC* dc, void* /*printInfo*/)
{
    // A mapping mode of 0 means none has been set yet, and MM_TEXT, one unit to a pixel, is used.
    if (dc)
        dc->SetMapMode(m_nMapMode != 0 ? m_nMapMode : MM_TEXT);
}
