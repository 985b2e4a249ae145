// The rest timer of a drag (timer 1, 500 ms): while the pointer rests during a move, a turn, a
// box-handle drag, a text-block move or a 2-D stamp, the dragged figures are shown in full
// once per rest; the next move takes the picture away again.

#include "figure/figure.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

namespace {

constexpr UINT kRestElapse = 500;

} // namespace

void CSchematView::StartRestTimer()
{
    StopRestTimer();
    bool start = false;
    switch (m_pContext->GetDragAction()) {
    case DragRotate:
    case DragBoxHandle:
    case DragMove: start = true; break;
    case DragTextBlock: {
        // An empty text shows nothing worth a picture.
        CTextBlock* block = m_pTarget ? m_pTarget->GetTextBlock(0) : nullptr;
        start = block && !block->GetText().empty();
        break;
    }
    case DragStamp: start = GetStampState(TRUE) != 1; break;
    default: break;
    }
    if (!start)
        return;
    m_nPreviewTimer = SetTimer(kDragPreviewTimer, kRestElapse);
    m_bLeftDeadZone = FALSE;
    m_bRestMoved = FALSE;
    m_bPreviewShown = 0;
}

void CSchematView::StopRestTimer()
{
    if (m_nPreviewTimer == 0)
        return;
    KillTimer(m_nPreviewTimer);
    m_nPreviewTimer = 0;
    m_bRestMoved = FALSE;
    m_bLeftDeadZone = FALSE;
    if (m_bPreviewShown) {
        // The context keeps its own device context while the preview draws on the window's.
        DrawDragPreview(FALSE);
        m_bPreviewShown = 0;
    }
}

void CSchematView::OnRestTimer()
{
    if (!m_bRestMoved && !m_bPreviewShown) {
        m_bPreviewShown = 1;
        DrawDragPreview(TRUE);
    }
    m_bRestMoved = FALSE;
}
