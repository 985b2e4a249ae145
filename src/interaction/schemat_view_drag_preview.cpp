// The picture of the dragged figures that a resting move shows: drawn once per drag into an
// off-screen bitmap through an area drawing context whose page is the dragged things' area.

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_records.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "text/text_block.h"
#include "view/area_draw_context.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <memory>

namespace {

/// Pictures of this many pixels or more are not made: the outlines stand for them.
constexpr long long kMaxDragImagePixels = 2000000;
// Only figures in this track mode enter the picture, and the mode is put back to this value after
// each one is drawn.
constexpr int kTrackMove = 3;

} // namespace

// Measures the dragged things, then draws them into a bitmap of that size. TRUE means m_pDragImage
// holds the new picture. On FALSE it is left untouched, though the stored origin and size may
// already have changed.
BOOL CSchematView::RenderDragImage()
{
    const bool move = m_pContext->GetDragAction() == DragMove;
    CDPoint min;
    CDPoint max;
    bool any = false;
    if (move) {
        for (const auto& snapshot : m_MoveList) {
            CFigure* figure = snapshot ? snapshot->figure : nullptr;
            // The drawing loop below repeats this test. The two must stay alike, or figures would
            // be drawn that the measured area does not include.
            if (!figure || figure->GetTrackMode() != kTrackMove ||
                figure->GetType() == FigureType::Guide)
                continue;
            const CDPoint& a = figure->GetBoundsMin();
            const CDPoint& b = figure->GetBoundsMax();
            if (!any) {
                min = a;
                max = b;
                any = true;
                continue;
            }
            min = CDPoint(std::min(min.x, a.x), std::min(min.y, a.y));
            max = CDPoint(std::max(max.x, b.x), std::max(max.y, b.y));
        }
    } else {
        CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
        if (!block || block->GetText().empty())
            return FALSE;
        block->GetTextBounds(min, max, TRUE);
        // The block itself is moved only while it is drawn, so its bounds get the same offset
        // here.
        min = CDPoint(min.x + m_ptMoveOffset.x, min.y + m_ptMoveOffset.y);
        max = CDPoint(max.x + m_ptMoveOffset.x, max.y + m_ptMoveOffset.y);
        any = true;
    }
    if (!any)
        return FALSE;
    m_ptDragImageOrigin = min;

    CAreaDrawContext area;
    area.SetPage(m_pContext->GetPage());
    area.SetDrawing(m_pContext->GetDrawing());
    area.GetOrigin() = CDPoint(0, 0);
    area.GetScrollOffset() = CDPoint(0, 0);
    area.SetAreaOrigin(min);
    area.SetPageWidth(max.x - min.x);
    area.SetPageHeight(max.y - min.y);
    area.SetPixelsPerUnitX(m_pContext->GetPixelsPerUnitX());
    area.SetPixelsPerUnitY(m_pContext->GetPixelsPerUnitY());
    area.SetZoom(m_pContext->GetZoom());
    // Page size, resolution and zoom are set before this call, and the conversion to pixels below
    // relies on the resulting scale.
    area.RecalcScale();
    CDPoint size(max.x - min.x, max.y - min.y);
    area.DocToDeviceSize(size);
    // Rounds to the nearest pixel and adds one: 99.6 gives 101. An area of zero width still gives
    // 1, so the bitmap has no empty side.
    m_cxDragImage = static_cast<int>(size.x + 0.5) + 1;
    m_cyDragImage = static_cast<int>(size.y + 0.5) + 1;
    // Widened before multiplying, because 50000 by 50000 would overflow an int. A picture of 2000
    // by 1000 is already refused.
    if (static_cast<long long>(m_cxDragImage) * m_cyDragImage >= kMaxDragImagePixels)
        return FALSE;

    CClientDC screen(nullptr);
    auto image = std::make_unique<CBitmap>();
    // Made compatible with the screen, since a new memory DC holds a monochrome bitmap and would
    // yield another one.
    if (!image->CreateCompatibleBitmap(&screen, m_cxDragImage, m_cyDragImage))
        return FALSE;
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(image.get());
    // A new bitmap's pixels are undefined, so the background is filled first.
    memory.FillSolidRect(0, 0, m_cxDragImage, m_cyDragImage, RGB(255, 255, 255));
    area.SetChangeRect(area.DeviceToDocRect(RECT{0, 0, m_cxDragImage, m_cyDragImage}));
    area.SetDC(&memory);

    if (move) {
        const CDPoint back(-m_ptMoveOffset.x, -m_ptMoveOffset.y);
        for (const auto& snapshot : m_MoveList) {
            CFigure* figure = snapshot ? snapshot->figure : nullptr;
            if (!figure || figure->GetTrackMode() != kTrackMove ||
                figure->GetType() == FigureType::Guide)
                continue;
            // The real figure is drawn, not a copy: context, position and track mode are changed
            // for the Draw call and must all be restored before the next figure.
            figure->SetContext(&area);
            figure->MoveBy(m_ptMoveOffset);
            figure->SetTrackMode(-1);
            figure->Draw();
            figure->SetContext(m_pContext.get());
            figure->MoveBy(back);
            figure->SetTrackMode(kTrackMove);
        }
    } else if (CTextBlock* block = m_pTarget->GetTextBlock(0)) {
        m_pTarget->SetContext(&area);
        block->MoveBy(m_ptMoveOffset);
        block->Draw(TRUE, FALSE);
        block->MoveBy(CDPoint(-m_ptMoveOffset.x, -m_ptMoveOffset.y));
        m_pTarget->SetContext(m_pContext.get());
    }
    // Detached here because memory is destroyed before area, which would otherwise keep a pointer
    // to a dead DC.
    area.SetDC(nullptr);
    // The bitmap outlives this DC, so it is deselected before m_pDragImage takes ownership of it.
    memory.SelectObject(old);
    m_pDragImage = std::move(image);
    return TRUE;
}
