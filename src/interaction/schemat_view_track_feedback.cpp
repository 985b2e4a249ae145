// The current XOR feedback of the drags that track figures, drawn once: the tracking step
// erases the old image and draws the new one with these, and the edge auto-scroll draws them
// again in the band it uncovered.

#include "figure/figure.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

void CSchematView::DrawRotationFeedback(CDPoint pointer)
{
    CGdiSurface* surface = m_pContext->GetSurface();
    if (surface && !surface->GetDC())
        surface = nullptr; // no device: the outlines only
    const POINT to = m_pContext->DocToDevicePoint(pointer);
    for (std::size_t i = 0; i < m_DraggedHandles.size() && i < m_HandleAngles.size(); ++i) {
        const DraggedHandle& item = m_DraggedHandles[i];
        CFigure* figure = FigureOfDraggedHandle(item);
        if (!figure)
            continue;
        if (surface) {
            const POINT pivot = m_pContext->DocToDevicePoint(item.ptOffset);
            surface->MoveTo(pivot.x, pivot.y);
            surface->LineTo(to.x, to.y);
        }
        figure->DrawTracking(nullptr);
    }
}

void CSchematView::DrawHandleDragFeedback()
{
    for (const DraggedHandle& item : m_DraggedHandles) {
        if (CFigure* figure = FigureOfDraggedHandle(item))
            figure->DrawTracking(nullptr);
    }
}

void CSchematView::DrawTargetFeedback()
{
    if (m_pTarget)
        m_pTarget->DrawTracking(nullptr);
}
