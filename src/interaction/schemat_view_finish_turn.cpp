// Finishing turns: the release of rotation-handle drags and of a turn of the whole selection,
// and the two operations that turn a set of figures and record the turn.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "text/text_records.h"
#include "interaction/acting_figures.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <memory>

namespace {

/// A white one-pixel XOR pen on the surface for as long as it lives.
class XorPen {
public:
    // With a null surface neither end of this object touches anything, so a caller without a
    // device context can create it unconditionally.
    explicit XorPen(CGdiSurface* surface) : m_pSurface(surface)
    {
        if (!m_pSurface)
            return;
        m_Pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        m_pOldPen = m_pSurface->SelectPen(&m_Pen);
        m_nOldRop = m_pSurface->SetROP2(R2_XORPEN);
    }
    // The old pen goes back before m_Pen is destroyed, which happens after this body runs; GDI
    // must not be left with a selected pen that is being deleted.
    ~XorPen()
    {
        if (!m_pSurface)
            return;
        m_pSurface->SetROP2(m_nOldRop);
        m_pSurface->SelectPen(m_pOldPen);
    }
    // A copy would put the old pen and mode back a second time, possibly while the first object is
    // still drawing.
    XorPen(const XorPen&) = delete;
    XorPen& operator=(const XorPen&) = delete;

private:
    CGdiSurface* m_pSurface;
    CPen m_Pen;
    CPen* m_pOldPen = nullptr;
    int m_nOldRop = 0;
};

using TurnSet = CActingFigures;

/// Whether a turn of the set turns the figure itself: not on a hidden or locked layer, free of
/// the set's glue, not locked against rotation and not a guide.
bool TurnsItself(CFigure& figure, const TurnSet& set)
{
    return !figure.IsLayerBlocked(3) && set.IsFree(figure) && !figure.IsLocked(LockCode::Rotate) &&
           figure.GetType() != FigureType::Guide;
}

/// FlipX times FlipY of the placement the figure's parent hands it.
int ParentFlipSign(const CFigure& figure)
{
    // With flips of 1 and -1 the product is -1 when one axis is mirrored, and 1 when none or both
    // are, since two mirrorings together amount to a plain rotation.
    const FigureTransform& parent = figure.GetParentTransform();
    return parent.flipX * parent.flipY;
}

} // namespace

// Turns the figures and records nothing; an undoable turn also needs RecordRotation with the same
// angle, pivot and figures. A null list stands for the current selection. RotateAbout is handed
// the whole list, including the figures that TurnsItself leaves out.
BOOL CSchematView::RotateSelectionBy(double angle, CDPoint pivot,
                                     const std::vector<CFigure*>* figures)
{
    const CFigureList list = figures ? *figures : GetSelectedFigures();
    const TurnSet set(list);
    m_pContext->BeginChange();
    for (CFigure* figure : list) {
        if (figure && TurnsItself(*figure, set))
            figure->RotateAbout(angle, pivot, &list);
    }
    // A keyboard turn repaints without the guides.
    CDrawing* drawing = m_pContext->GetDrawing();
    const bool hideGuides = m_nKeyMode == 2 && drawing;
    // If a caller has already hidden the guides, as OnKeyDownBody does around KeyboardRotateBy,
    // this reads FALSE and the restore below leaves them hidden until that caller puts them back.
    const BOOL guidesShown = drawing ? drawing->GetShowGuides() : FALSE;
    if (hideGuides)
        drawing->SetShowGuides(FALSE);
    m_pContext->EndChange();
    // The flag is put back after EndChange, so that whatever EndChange repaints still finds the
    // guides switched off.
    if (hideGuides)
        drawing->SetShowGuides(guidesShown);
    return TRUE;
}

// Moves no figure: it stores, for each figure passed by TurnsItself, the turn that undoes the one
// made. Without a document there is nothing to record and the result is still TRUE.
BOOL CSchematView::RecordRotation(double angle, CDPoint pivot, const std::vector<CFigure*>* figures)
{
    if (!m_pDoc)
        return TRUE;
    // The records of one turn share one list of the turned figures.
    auto list = std::make_shared<const CFigureList>(figures ? *figures : GetSelectedFigures());
    const TurnSet set(*list);
    for (CFigure* figure : *list) {
        // Exactly the figures that the turn moved get a record.
        if (!figure || !TurnsItself(*figure, set))
            continue;
        auto payload = std::make_unique<PointListPayload>();
        payload->point = pivot;
        // The record holds the opposite turn about the same pivot: after a turn by 0.5 it stores
        // -0.5.
        payload->angle = -angle;
        payload->shared = list;
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::RotateObject, figure, std::move(payload)));
    }
    return TRUE;
}

// Works in two passes. The first draws the line of each dragged handle and ends the tracking of
// its figure inside one change; the second adds one undo record per handle that has a figure. The
// swept angles are needed by the second pass, so they are cleared after it.
BOOL CSchematView::FinishRotate()
{
    const int action = m_pContext->GetDragAction();
    const bool text = action == DragTextRotate;
    CGdiSurface* surface = m_pContext->GetDC() ? m_pContext->GetSurface() : nullptr;
    // Runs parallel to m_DraggedHandles; an entry left null marks a handle without a figure, which
    // the second pass skips.
    std::vector<CFigure*> turned(m_DraggedHandles.size(), nullptr);
    {
        const XorPen pen(surface);
        m_pContext->BeginChange();
        m_pContext->SetPageModified(TRUE);
        for (std::size_t i = 0; i < m_DraggedHandles.size(); ++i) {
            const DraggedHandle& item = m_DraggedHandles[i];
            if (surface) {
                // The pen draws in XOR mode, where drawing a line twice between the same points
                // restores the pixels, so a line already standing from this centre to the pointer
                // disappears.
                const POINT centre = m_pContext->DocToDevicePoint(item.ptOffset);
                const POINT pointer = m_pContext->DocToDevicePoint(m_ptCurrent);
                surface->MoveTo(centre.x, centre.y);
                surface->LineTo(pointer.x, pointer.y);
            }
            // An index outside the selection leaves turned[i] null; the line above has been drawn
            // by then regardless.
            if (item.nSelection < 0 || item.nSelection >= static_cast<int>(m_Selection.size()))
                continue;
            turned[i] = m_Selection[static_cast<std::size_t>(item.nSelection)]->pFigure;
            if (turned[i])
                turned[i]->EndTracking(FALSE);
        }
        m_pContext->EndChange();
    }
    for (std::size_t i = 0; i < m_DraggedHandles.size(); ++i) {
        CFigure* figure = turned[i];
        if (!figure || !m_pDoc)
            continue;
        // The angle arrays may be shorter than the list of handles; a missing entry counts as
        // zero.
        const double swept = i < m_HandleAngles.size() ? m_HandleAngles[i] : 0.0;
        const double offset = i < m_HandleAngleOffsets.size() ? m_HandleAngleOffsets[i] : 0.0;
        // The way back is the offset minus the swept angle, whose sense reverses under a mirrored
        // parent. With offset 0.1 and swept 0.5 the result is -0.4, or 0.6 when the parent sign is
        // -1.
        const double back = offset - ParentFlipSign(*figure) * swept;
        const CDPoint centre = m_DraggedHandles[i].ptOffset;
        // A text turn records the centre as it stands, while a figure turn below first converts it
        // to the local coordinates of the shown figure, if there is one.
        if (text) {
            m_ptRotationCentre = centre;
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                TextEditKind::RotateText, figure, std::make_unique<TextTurnPayload>(centre, back)));
            continue;
        }
        m_ptRotationCentre = m_pShownFigure ? m_pShownFigure->PageToLocal(centre) : centre;
        auto payload = std::make_unique<PointListPayload>();
        payload->point = m_ptRotationCentre;
        payload->angle = back;
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::RotateObject, figure, std::move(payload)));
    }
    m_HandleAngles.clear();
    m_HandleAngleOffsets.clear();
    if (m_pTarget && m_PressedHandle.index != -1)
        ClearHandleMarksOf(m_pTarget);
    return TRUE;
}

BOOL CSchematView::FinishRotateSelection()
{
    // The last feedback box is repainted.
    CDRect box(m_RotatedBox[0].x, m_RotatedBox[0].y, m_RotatedBox[0].x, m_RotatedBox[0].y);
    // Grows the box from the first corner to enclose all of them, then adds one unit on each side.
    // Corners (2,1), (5,3), (4,6) and (1,4) give 1 to 5 by 1 to 6, reported as 0 to 6 by 0 to 7.
    for (const CDPoint& corner : m_RotatedBox) {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }
    m_pContext->AddChangeRect(CDRect(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1));
    m_pContext->SetPageModified(TRUE);
    // The turn is made about the centre the feedback turned about.
    const CDPoint pivot = m_ptRotationCentre;
    m_pContext->BeginChange();
    CFigureList turned;
    // The list is completed before anything turns, because each RotateAbout call below receives
    // the whole of it.
    for (SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry ? entry->pFigure : nullptr;
        if (!figure || figure->IsLayerBlocked(3) || figure->IsLocked(LockCode::Rotate) ||
            figure->GetType() == FigureType::Guide)
            continue;
        if (figure->GetTrackMode() == 0) {
            turned.push_back(figure);
        }
    }
    for (CFigure* figure : turned)
        figure->RotateAbout(m_dDragAngle, pivot, &turned);
    // Tracking ends after all the turns are made, also for figures whose track mode was not 0 and
    // which were therefore not turned by the loop above.
    for (SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry ? entry->pFigure : nullptr;
        if (figure && !figure->IsLayerBlocked(3) && !figure->IsLocked(LockCode::Rotate) &&
            figure->GetType() != FigureType::Guide)
            figure->EndTracking(FALSE);
    }
    m_pContext->EndChange();
    RecordRotation(m_dDragAngle, pivot, &turned);
    return TRUE;
}
