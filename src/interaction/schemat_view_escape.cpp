// Esc during a mouse operation: the drawing goes back to what it was before the press.

#include "document/schemat_doc.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "interaction/mouse_states.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <memory>
#include <vector>

namespace {

/// What a figure moved back by Esc recomputes: its place, bounds, glue and route.
constexpr DWORD kMovedBackFlags = 0x282089;

/// The drag actions whose drag figure the drag itself made (a connector, a line, a guide, a
/// stamp copy): Esc takes it off the page again.
bool MadeByTheDrag(int action)
{
    return action == DragConnector || action == DragPath || action == DragGuide ||
           action == DragStamp;
}

} // namespace

void CSchematView::OnEscape()
{
    if (!m_pContext)
        return;
    const int action = m_pContext->GetDragAction();
    if (action == DragNone)
        return;
    StopRestTimer();
    StopScrollTimer();
    if (m_DragPreviewBitmap.GetSafeHandle())
        m_DragPreviewBitmap.DeleteObject();
    m_pDragImage.reset();
    m_bPreviewShown = 0;
    if (CPage* page = m_pContext->GetPage())
        page->SetUpdatesHeld(FALSE);
    CDC* dc = GetDC();
    OnPrepareDC(dc);
    m_pContext->SetDC(dc);

    constexpr int kNoTracking = -1;
    if (action == DragMove) {
        // The moved figures go back by what the drag moved them, formulas included.
        const CDPoint back(m_ptPress.x - m_ptCurrent.x, m_ptPress.y - m_ptCurrent.y);
        m_pContext->BeginChange();
        for (const auto& snapshot : m_MoveList) {
            CFigure* figure = snapshot->figure;
            if (!figure)
                continue;
            figure->ApplyTracking(back, FALSE);
            figure->EndTracking(0);
            figure->SetTrackMode(kNoTracking);
            figure->RestorePlacement(*snapshot);
            figure->AddChangeFlags(kMovedBackFlags);
        }
        m_pContext->EndChange();
        ClearMoveList();
    } else {
        if (action == DragRotate || action == DragTextRotate) {
            // The turned figures (or text blocks) turn back by what the drag turned them.
            m_pContext->BeginChange();
            for (std::size_t i = 0; i < m_DraggedHandles.size() && i < m_HandleAngles.size() &&
                                    i < m_HandleAngleOffsets.size();
                 ++i) {
                if (CFigure* figure = FigureOfDraggedHandle(m_DraggedHandles[i])) {
                    figure->ApplyTracking(
                        CDPoint(m_HandleAngleOffsets[i] - m_HandleAngles[i], 0.0), FALSE);
                    figure->EndTracking(FALSE);
                }
            }
            m_pContext->EndChange();
            m_HandleAngles.clear();
            m_HandleAngleOffsets.clear();
        }
        if (action == DragTextBlock && m_pTarget) {
            // The text block goes back by what the drag moved it; its origin formulas are
            // derived again as at the end of a move.
            const CDPoint back(m_ptPress.x - m_ptCurrent.x, m_ptPress.y - m_ptCurrent.y);
            m_pContext->BeginChange();
            m_pTarget->ApplyTracking(back, FALSE);
            m_pTarget->EndTracking(0);
            m_pContext->EndChange();
        }
        // Every figure still tracking stops; whatever the drag recorded is taken back.
        for (CFigure* figure : m_pContext->GetDragList()) {
            if (figure)
                figure->SetTrackMode(kNoTracking);
        }
        if (m_pTarget)
            m_pTarget->SetTrackMode(kNoTracking);
        // The handles the press made active are let go, as a release lets them go.
        for (const DraggedHandle& item : m_DraggedHandles) {
            if (CFigure* figure = FigureOfDraggedHandle(item))
                figure->SetActiveHandle(-1);
        }
        for (CFigure* figure : {m_pPressedFigure, m_pTarget}) {
            if (figure && action != DragStamp && action != PressStamp)
                figure->SetActiveHandle(-1);
        }
        if (m_pDoc && action != DragScroll) {
            m_pContext->BeginChange();
            m_pDoc->RevertRecordingStep();
            m_pContext->EndChange();
        }
        const bool blockedGuide = action == DragGuide && m_pTarget && m_pTarget->IsLayerBlocked(3);
        if (MadeByTheDrag(action) && m_pTarget && !blockedGuide) {
            DeselectFigure(m_pTarget, TRUE);
            // A figure the reverted records already took off the page belongs to them.
            const int index = m_pShownFigure ? m_pShownFigure->IndexOf(m_pTarget) : -1;
            if (index >= 0) {
                m_pTarget->Unlink(TRUE);
                std::unique_ptr<CFigure> gone =
                    m_pShownFigure->TakeChild(static_cast<std::size_t>(index));
            }
            if (m_pStampFigure == m_pTarget)
                ClearStamp();
        }
        if (action == DragStamp || action == PressStamp)
            ClearStamp();
    }

    if (m_pDoc)
        m_pDoc->CancelEdit();
    m_pTarget = nullptr;
    m_pPressedFigure = nullptr;
    m_PressedHandle = SelectedHandle{};
    m_pContext->SetDragAction(DragNone);
    m_nBoxCount = 0;
    m_pContext->GetDragList().clear();
    m_pDraggedText = nullptr;
    m_RubberBand = CDRect();
    m_NewTargetFrame = RECT{};
    m_OldTargetFrame = RECT{};
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate(FALSE);
    CommitChange();
}
