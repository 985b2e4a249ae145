// FIXME: the view's display (grid, handles, connection points, page breaks, the change
// propagation through the document) replaces this plain painting of page and figures.

#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints the page and its figures into the off-screen picture and then copies the repainted
// rectangle to the window. OnDraw covers the whole client area, InvalidateChangeRect only the
// changed part, and both go through DrawScreen. RestoreFromOffscreen instead shifts the existing
// picture after a scroll and paints just the uncovered strip. These paths share the draw context:
// its device context must be set to the off-screen one before figures are drawn, and it is cleared
// again afterwards.
constexpr COLORREF kOutsideColor = RGB(171, 171, 171);

// The outline follows the whole page, not just the area, so only the clipping of dc holds it back.
// Fills leave out the right and bottom edges: for a page from 0 to 100 the colour covers 0 to 99
// and the line lies on 100.
void PaintBackground(CDC& dc, const RECT& area, const RECT& page, COLORREF pageColor)
{
    dc.FillSolidRect(&area, kOutsideColor);
    CRect inside;
    if (inside.IntersectRect(&area, &page))
        dc.FillSolidRect(&inside, pageColor);
    CPen black;
    black.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&black);
    dc.MoveTo(page.left, page.top);
    dc.LineTo(page.right, page.top);
    dc.LineTo(page.right, page.bottom);
    dc.LineTo(page.left, page.bottom);
    dc.LineTo(page.left, page.top);
    // The old pen goes back before black is destroyed, because GDI cannot delete a pen that is
    // still selected.
    dc.SelectObject(old);
}

} // namespace

// Sizes and offsets are cut to whole pixels separately. A width of 8.5 at zoom 1.5 and 96 pixels
// per unit gives 1224; a scroll offset of 20.6 puts the edges at 20 and 1244, and an origin of
// -50.9 then moves them to -30 and 1194.
RECT CSchematView::GetPageRect() const
{
    const double zoom = m_pContext->GetZoom();
    const double width =
        std::trunc(m_pContext->GetPageWidth() * zoom * m_pContext->GetPixelsPerUnitX());
    const double height =
        std::trunc(m_pContext->GetPageHeight() * zoom * m_pContext->GetPixelsPerUnitY());
    const CDPoint& offset = m_pContext->GetScrollOffset();
    const CDPoint& origin = m_pContext->GetOrigin();
    CRect page(static_cast<int>(offset.x), static_cast<int>(offset.y),
               static_cast<int>(width + offset.x), static_cast<int>(height + offset.y));
    page.OffsetRect(static_cast<int>(origin.x), static_cast<int>(origin.y));
    return page;
}

void CSchematView::OnDraw(CDC* dc)
{
    if (!m_pDoc || m_pDoc->IsDrawingLocked())
        return;
    m_bSkipScroll = 0;
    // The lock makes a nested OnDraw return at once through the test above, so it must be lifted
    // at the end of each paint.
    m_pDoc->SetDrawingLock(TRUE);
    RECT client;
    GetClientRect(&client);
    m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(client));
    CGdiSurface window;
    window.SetDC(dc);
    CGdiSurface offscreen;
    offscreen.SetDC(&m_OffscreenDC);
    m_pContext->SetDC(&m_OffscreenDC);
    DrawScreen(&window, &offscreen, client, nullptr);
    m_pContext->SetDC(nullptr);
    m_pContext->SetChangeRect(CDRect());
    m_pDoc->SetDrawingLock(FALSE);
}

// The picture is always m_OffscreenDC, whatever offscreen holds, so callers may pass null for it.
// Figures draw through the context, which the caller must already have pointed at the same
// picture. Without a window only the picture is updated.
void CSchematView::DrawScreen(CGdiSurface* window, CGdiSurface* offscreen, const RECT& rect,
                              CRgn* /*clip*/)
{
    if (!m_pShownFigure)
        return;
    PaintBackground(m_OffscreenDC, rect, GetPageRect(), m_pDoc ? m_pDoc->GetPageColor() : 0xFFFFFF);
    (void)offscreen;
    DrawPageFigures();
    if (window && window->GetDC())
        window->GetDC()->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                &m_OffscreenDC, rect.left, rect.top, SRCCOPY);
}

void CSchematView::DrawPageFigures()
{
    CGroupFigure* group = m_pShownFigure;
    if (!group)
        return;
    group->SetContext(m_pContext.get());
    // Members are drawn in list order, so later ones cover earlier ones.
    for (const auto& child : group->GetChildren())
        child->Draw();
}

void CSchematView::DrawGrid(CGdiSurface* /*surface*/, const RECT* /*area*/) {}
void CSchematView::DrawPageBreaks(CGdiSurface* /*surface*/) {}
void CSchematView::DrawSelectionHandles(CGdiSurface* /*surface*/, BOOL /*restoreFirst*/) {}
void CSchematView::DrawConnectionPoints(CGdiSurface* /*surface*/) {}
void CSchematView::DrawConnectTargetFrames(CGdiSurface* /*surface*/) {}

void CSchematView::RestoreFromOffscreen(int mode, CGdiSurface* /*surface*/)
{
    if (mode != 0)
        return;
    const CDPoint& origin = m_pContext->GetOrigin();
    const int dx = static_cast<int>(origin.x - m_PictureOrigin.x);
    const int dy = static_cast<int>(origin.y - m_PictureOrigin.y);
    // A move of less than a pixel returns without touching m_PictureOrigin, so small moves add up
    // until they make a whole pixel.
    if (dx == 0 && dy == 0)
        return;
    CDC* dc = GetDC();
    OnPrepareDC(dc);
    RECT client;
    GetClientRect(&client);
    CRect update;
    ScrollDC(dc, dx, dy, &client, &client, nullptr, &update);
    // Scrolling a 600-pixel-high client up by 40 uncovers rows 560 to 600; the margin makes that
    // 552 to 608, overlapping pixels that were kept.
    update.InflateRect(8, 8);
    // A clip region left on the picture would limit the scroll below, and the picture would no
    // longer match the window.
    m_OffscreenDC.SelectClipRgn(nullptr);
    RECT ignored;
    ScrollDC(&m_OffscreenDC, dx, dy, &client, &client, nullptr, &ignored);
    m_UncoveredRect = update;
    PaintBackground(m_OffscreenDC, update, GetPageRect(),
                    m_pDoc ? m_pDoc->GetPageColor() : 0xFFFFFF);
    m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(update));
    m_pContext->SetDC(&m_OffscreenDC);
    DrawPageFigures();
    m_pContext->SetChangeRect(CDRect());
    // Only the strip is copied, since ScrollDC has already moved the rest of the window.
    dc->BitBlt(update.left, update.top, update.Width(), update.Height(), &m_OffscreenDC,
               update.left, update.top, SRCCOPY);
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
    m_PictureOrigin = m_pContext->GetOrigin();
}

// Paints immediately instead of queuing a paint message. A full repaint request still needs a
// change rectangle that is not empty, and its flag stays set until one arrives.
void CSchematView::InvalidateChangeRect()
{
    if (m_pContext->GetChangeRect().IsEmpty() || !IsWindow())
        return;
    RECT client;
    GetClientRect(&client);
    CRect area = m_bFullRepaint ? CRect(client)
                                : CRect(m_pContext->DocToDeviceRect(m_pContext->GetChangeRect()));
    m_bFullRepaint = 0;
    area.InflateRect(9, 9);
    // In an 800-pixel-wide client, a change from 790 to 810 grows to 781 to 819 and is cut to 781
    // to 800.
    area.IntersectRect(&area, &client);
    CDC* dc = GetDC();
    CGdiSurface window;
    window.SetDC(dc);
    m_pContext->SetDC(&m_OffscreenDC);
    m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(area));
    DrawScreen(&window, nullptr, area, nullptr);
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
    m_pContext->SetChangeRect(CDRect());
}

void CSchematView::CommitChange()
{
    InvalidateChangeRect();
}

// Only queues a paint, unlike CommitChange. Nothing is erased first because OnDraw fills the whole
// client area.
void CSchematView::Redraw()
{
    Invalidate(FALSE);
}

void CSchematView::ComputeHandleBounds()
{
    m_HandleBounds = CDRect();
}
