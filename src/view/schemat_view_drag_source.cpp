// The drag source of the drawing view: when the pointer leaves the window while the selection
// is moved, the move is undone and the selection leaves as a transfer group in a drag. A move
// effect deletes the figures here; a drag cancelled over this view goes on as a move.

#include "core/numeric_functions.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "interaction/mouse_states.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/pen.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <new>

namespace {

constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;
constexpr int kMaxMoveOutlines = 5;
constexpr DWORD kRestoredChangeBits = 0x282089;
/// Copy, move, and the program's own figure data copied (16) and moved (32).
constexpr DROPEFFECT kDragEffects = 0x33;
constexpr DROPEFFECT kOwnDataMoved = 32;
constexpr int kTrackNone = -1;

/// Clears the main frame's drag members whatever way the drag ends.
class CDragSourceScope {
public:
    CDragSourceScope(const CSchematView* view, const CFigure* shown) : m_Record(GetDragRecord())
    {
        m_Record.startView = view;
        m_Record.startFigure = shown;
        m_Record.currentView = nullptr;
        m_Record.currentFigure = nullptr;
    }
    ~CDragSourceScope() { m_Record = CDragRecord(); }
    CDragSourceScope(const CDragSourceScope&) = delete;
    CDragSourceScope& operator=(const CDragSourceScope&) = delete;
    const CDragRecord& Get() const { return m_Record; }

private:
    CDragRecord& m_Record;
};

} // namespace

void CSchematView::StartDrag()
{
    if (!m_pDoc || !m_pContext || !m_pShownFigure)
        return;
    CDrawContext& context = *m_pContext;
    // 1-2: the rest preview goes, and the move is abandoned.
    if (m_bPreviewShown) {
        DrawDragPreview(FALSE);
        m_bPreviewShown = 0;
    }
    m_pDoc->CancelEdit();
    StopRestTimer();

    // 3: the moved figures go back where they were.
    const bool outlines = m_nBoxCount <= kMaxMoveOutlines;
    CGdiSurface* surface = context.GetSurface();
    const bool drawing = surface && surface->GetDC();
    CPen pen;
    CPen* oldPen = nullptr;
    int oldRop = 0;
    if (drawing) {
        pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        oldPen = surface->SelectPen(&pen);
        oldRop = surface->SetROP2(R2_XORPEN);
        if (!outlines) {
            m_RubberBand = m_rcDragBox;
            DrawRubberBand();
        }
    }
    for (const auto& snapshot : m_MoveList) {
        CFigure* figure = snapshot->figure;
        if (!figure)
            continue;
        figure->SetContext(&context);
        if (drawing && outlines && m_bLeftDeadZone)
            figure->DrawTracking(nullptr);
        figure->ApplyTracking(m_ptMoveOffset, FALSE);
        figure->EndTracking(0);
        figure->SetTrackMode(kTrackNone);
        figure->RestorePlacement(*snapshot);
        figure->AddChangeFlags(kRestoredChangeBits);
    }
    if (drawing) {
        surface->SetROP2(oldRop);
        surface->SelectPen(oldPen);
    }
    ClearHighlights();

    // 4: the mouse engine's drag ends; the first-move state comes back if the move resumes.
    const BOOL firstMove = m_bFirstTrackingMove;
    m_bFirstTrackingMove = FALSE;
    context.SetDragAction(0);

    // 5-7: the transfer group at scale 1, its box corner at (0, 0). A member dragged out of
    // its group goes alone and is copied, never deleted.
    int first = -1;
    const int count = CountSelectedNonGuides(&first);
    bool member = false;
    if (count == 1 && first >= 0) {
        const SelectionEntry* entry = m_Selection[static_cast<std::size_t>(first)];
        member = entry->pActive && entry->pActive != entry->pFigure;
    }
    const bool mayDelete = !member;
    std::unique_ptr<CGroupFigure> group = BuildSelectionGroup(member ? FALSE : TRUE, nullptr);
    if (!group) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return;
    }
    RemoveDrawingScaleFromGroup(*group);
    const double scale = context.GetDrawingScale();
    const CDPoint min = group->GetBoundsMin();
    if (min.x != 0.0 || min.y != 0.0) {
        group->SetContext(&context);
        context.SetDrawingScale(1.0);
        context.RecalcScale();
        group->OriginX.SetValue(group->OriginX.GetValue() - min.x);
        group->OriginY.SetValue(group->OriginY.GetValue() - min.y);
        group->SetParentTransform(FigureTransform());
        group->UpdateChildrenRecursive();
        group->UpdateBounds();
        group->GetDisplayRect();
        context.SetDrawingScale(scale);
        context.RecalcScale();
        group->SetContext(nullptr);
    }

    // 8-9: the server item offers the data when a target asks; the figures hang centred on
    // the pointer.
    std::unique_ptr<CSchmSrvrItem> item;
    try {
        item = std::make_unique<CSchmSrvrItem>(m_pDoc, group.get(), TRUE);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return;
    }
    CGroupFigure* transfer = group.release(); // the item owns it now
    const CDRect box = transfer->GetDisplayRectValue();
    RECT itemRect = context.DocToDeviceRect(box);
    ScaleRectToOrigin(&itemRect, scale);
    const POINT offset{(itemRect.right - itemRect.left) / 2, (itemRect.bottom - itemRect.top) / 2};

    // 10-11: the drag, inside one undo step that a drop into this document records into.
    DROPEFFECT effect = DROPEFFECT_NONE;
    int refused = 0;
    bool resume = false;
    {
        CDragSourceScope scope(this, m_pShownFigure);
        m_pDoc->BeginEdit();
        effect = item->DoDragDrop(itemRect, offset, TRUE, kDragEffects, nullptr);

        // 12: a move deletes the figures here, from the last selected to the first.
        if (((effect & DROPEFFECT_MOVE) != 0 || effect == kOwnDataMoved) && mayDelete) {
            for (std::size_t i = m_Selection.size(); i-- > 0;) {
                if (i >= m_Selection.size())
                    continue;
                CFigure* figure = m_Selection[i]->pFigure;
                if (figure && figure->GetType() != FigureType::Guide)
                    refused |= DeleteFigure(figure, TRUE);
            }
        }
        m_pDoc->EndEdit();
        // 13: cancelled over this view: the move goes on.
        const CDragRecord& record = scope.Get();
        resume = effect == DROPEFFECT_NONE && record.currentView == this &&
                 record.currentFigure == m_pShownFigure;
    }
    if (resume) {
        context.SetDragAction(PressFigure); // the next move picks the move up again
        m_pDoc->BeginEdit();
        m_bFirstTrackingMove = firstMove;
        m_ptPrevious = m_ptPress;
        SetCapture();
    } else {
        m_pDoc->RefreshAllViews(nullptr, FALSE);
    }

    // 14: the refusals, or the page's extent.
    if (refused != 0) {
        ReportDeleteRefusal(refused);
    } else if (CPage* page = context.GetPage()) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    // 15: the item goes, and the transfer group with it.
}
