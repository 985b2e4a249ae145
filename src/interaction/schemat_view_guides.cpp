// Guides dragged out of the rulers: the new guide, its drag and its release.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <memory>

// Creates a guide at the snapped pointer, makes it the selected drag target and starts tracking
// it, for FinishGuide to end. The start point and mouse flags are stored even when null is
// returned for want of a document, visible guides or a shown figure. On success the edit opened
// here is still open on return.
CFigure* CSchematView::AddGuideFromRuler(int x, int y, BOOL horizontal, UINT flags)
{
    m_GuideStartPoint = CPoint(x, y);
    m_bGuideHorizontal = horizontal;
    m_nGuideMouseFlags = flags;
    m_nMouseFlags = flags;
    CDrawing* drawing = m_pDoc ? &m_pDoc->GetDrawing() : nullptr;
    if (!drawing || !drawing->GetShowGuides() || !m_pShownFigure)
        return nullptr;
    m_pDoc->BeginEdit();
    CDPoint point(x, y);
    m_pContext->DeviceToDocPoint(point);
    m_ptCurrent = point;
    m_ptCurrentRaw = point;
    m_ptPress = point;
    m_ptPressRaw = point;
    SnapCurrentPoint();
    m_bLeftDeadZone = FALSE;
    // Press and previous points are copied after the snap, so the drag starts from the snapped
    // position; m_ptPressRaw keeps the unsnapped one.
    m_ptPress = m_ptCurrent;
    m_ptPrevious = m_ptCurrent;
    m_ptPrevRaw = m_ptCurrentRaw;
    CGuideFigure* guide = CGuideFigure::PlaceFromRuler(*m_pShownFigure, m_ptCurrent, horizontal);
    // No guide was placed, so the edit is closed again before leaving.
    if (!guide) {
        m_pDoc->EndEdit();
        return nullptr;
    }
    m_pTarget = guide;
    SetCapture();
    m_pPressedFigure = guide;
    if (FindSelectionIndex(guide) < 0) {
        if ((flags & MK_SHIFT) == 0)
            DeselectByLayer(-1);
        SelectFigure(guide, TRUE);
    }
    m_pContext->SetDragAction(DragGuide);
    StartPreviewTimer();
    guide->SetTrackMode(3);
    guide->BeginTracking(nullptr);
    return guide;
}

// Needs the m_pTarget set by AddGuideFromRuler. The drag created the guide, so its record is a
// removal from the shown figure.
BOOL CSchematView::FinishGuide()
{
    if (!m_pTarget)
        return FALSE;
    m_pContext->BeginChange();
    m_pTarget->EndTracking(FALSE);
    m_pContext->EndChange();
    if (m_pDoc)
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::RemoveFigure, m_pTarget,
                                          std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    return TRUE;
}
