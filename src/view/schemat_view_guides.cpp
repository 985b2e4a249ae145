// Guides dragged out of the rulers: the new guide, its drag and its release.

#include "figure/figure.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

namespace {
constexpr int kActionGuide = 27;
} // namespace

CFigure* CSchematView::AddGuideFromRuler(int x, int y, BOOL horizontal, UINT flags)
{
    // FIXME: waits for the view's mouse members to place, select and drag the new guide.
    m_GuideStartPoint = CPoint(x, y);
    m_bGuideHorizontal = horizontal;
    m_nGuideMouseFlags = flags;
    m_pContext->SetDragAction(kActionGuide);
    return nullptr;
}

BOOL CSchematView::FinishGuide()
{
    return FALSE; // FIXME: waits for the view's mouse members
}
