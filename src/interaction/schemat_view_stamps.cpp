// Finishing stamps: a click places a copy of the stamp, a drag sizes a 2-D copy to the dragged
// rectangle or draws a 1-D copy from the press to the release point, glued where it lands.

#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <cmath>
#include <memory>

namespace {

constexpr UINT kNoMemoryMessage = 33197;
constexpr DWORD kSizeChanged = 0x100000;
constexpr DWORD kPositionChanged = 0x200000;
constexpr int kTrackEnd = 14;

/// Reports the cells changed to the context first, then to the figure.
void Report(CFigure& figure, std::initializer_list<CCell*> cells)
{
    // The context is looked up for each cell and may be null; then only the figure is told.
    for (CCell* cell : cells) {
        if (CDrawContext* context = figure.GetContext())
            context->CellChanged(cell, &figure);
        figure.OnCellChanged(cell);
    }
}

} // namespace

// Moves the copy so that the centre of its rotated bounds lands on the point. The geometry has to
// be recalculated before the bounds are read.
void CSchematView::MoveStampCopyOnto(CFigure& copy, CDPoint point)
{
    CDPoint min;
    CDPoint max;
    copy.RecalcGeometry(); // a fresh copy's outline is measured from its rows
    copy.GetRotatedBounds(copy.GetParentTransform(), min, max, 0);
    // With bounds from (2, 1) to (6, 3) the centre is (4, 2), so a click at (10, 5) gives the
    // offset (6, 3).
    const CDPoint offset(point.x - (min.x + max.x) / 2, point.y - (min.y + max.y) / 2);
    // An end of a 1-D copy with connect kind 1 is set to 0 during the move and put back
    // afterwards. Ends with another kind are not touched.
    const bool beginWhole = !copy.Is2D() && copy.GetBeginConnectKind() == 1;
    const bool endWhole = !copy.Is2D() && copy.GetEndConnectKind() == 1;
    if (beginWhole)
        copy.SetBeginConnectKind(0);
    if (endWhole)
        copy.SetEndConnectKind(0);
    copy.MoveByUndoable(offset, std::make_shared<const CFigureList>(CFigureList{&copy}));
    if (beginWhole)
        copy.SetBeginConnectKind(1);
    if (endWhole)
        copy.SetEndConnectKind(1);
}

void CSchematView::RecordStampedCopy(CFigure* copy)
{
    if (!m_pDoc || !copy)
        return;
    // The removal record comes first and the records for glued ends follow it. The ends are read
    // now, so their glue must be final before this is called.
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, copy, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    if (copy->Is2D())
        return;
    if (copy->GetBeginConnect())
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, copy, 0));
    if (copy->GetEndConnect())
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, copy, 0));
}

// Creates, moves, selects and records the copy, in that order. Creating it clears the selection,
// so the copy ends up selected alone; a null copy returns before anything is recorded.
BOOL CSchematView::StampViewFigure(CDPoint point)
{
    CFigure* copy = CreateStampCopy();
    if (!copy)
        return FALSE;
    m_pContext->BeginChange();
    MoveStampCopyOnto(*copy, point);
    copy->AddChangeFlags(kSizeChanged);
    copy->AddChangeFlags(kPositionChanged);
    m_pContext->EndChange();
    SelectFigure(copy, TRUE);
    copy->UpdateTextFields();
    RecordStampedCopy(copy);
    // Joined after the copy itself is recorded, so the connector's records follow the copy's.
    // Connection mode 2 asks for a direct line, other modes for an orthogonal connector.
    if (m_pConnectSource)
        ConnectFigures({m_pConnectSource, copy}, m_pContext->GetConnectionMode() == 2, TRUE);
    if (CPage* page = m_pContext->GetPage()) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    if (m_pDoc)
        m_pDoc->UpdateScrollRanges();
    return TRUE;
}

// Works in two passes: size and angle first, then the origin, because the figure's centre can be
// measured only once its new size and turn have been applied.
void CSchematView::SizeFigureToDragRect(CFigure* figure)
{
    if (!figure)
        return;
    const double scale = m_pContext->GetDrawingScale();
    double w = std::fabs(m_ptCurrent.x - m_ptPress.x);
    double h = std::fabs(m_ptCurrent.y - m_ptPress.y);
    // The drawing scale is the smallest side: at scale 1, a drag of 0.2 by 3 gives 1 by 3, and a
    // drag without movement still gives a figure with a size.
    if (w <= scale)
        w = scale;
    if (h <= scale)
        h = scale;
    const FigureTransform& parent = figure->GetParentTransform();

    m_pContext->BeginChange();
    // Formulas are cleared before the values are set; a cell that is still guarded after that
    // keeps its value.
    for (CCell* cell : {static_cast<CCell*>(&figure->Width), static_cast<CCell*>(&figure->Height),
                        static_cast<CCell*>(&figure->Angle)})
        figure->ClearCellFormula(cell, FALSE);
    if (!figure->Width.IsGuarded())
        figure->Width.SetDouble(w);
    if (!figure->Height.IsGuarded())
        figure->Height.SetDouble(h);
    // Upright on the page whatever the shown group's turn.
    if (!figure->Angle.IsGuarded())
        figure->Angle.SetDouble(NormalizeAngle(-(parent.flipX * parent.angle * parent.flipY)));
    Report(*figure, {&figure->Width, &figure->Height, &figure->Angle});
    m_pContext->EndChange();

    CDPoint c((m_ptPress.x + m_ptCurrent.x) / 2, (m_ptPress.y + m_ptCurrent.y) / 2);
    // The figure's own centre on the page, to be compared with c, the centre of the dragged
    // rectangle.
    CDPoint u = figure->LocalToPage(CDPoint(w / 2, h / 2));
    if (m_pShownFigure) {
        // Both centres go into the shown group's units, since the origin is corrected by their
        // difference. With c.x 10, u.x 7 and an origin of 4, OriginX becomes 7.
        c = m_pShownFigure->PageToLocal(c);
        u = m_pShownFigure->PageToLocal(u);
    }
    figure->ClearCellFormula(&figure->OriginX, FALSE);
    figure->ClearCellFormula(&figure->OriginY, FALSE);

    m_pContext->BeginChange();
    if (!figure->OriginX.IsGuarded())
        figure->OriginX.SetDouble(figure->OriginX.GetValue() + c.x - u.x);
    if (!figure->OriginY.IsGuarded())
        figure->OriginY.SetDouble(figure->OriginY.GetValue() + c.y - u.y);
    Report(*figure, {&figure->OriginX, &figure->OriginY});
    figure->AddChangeFlags(kPositionChanged);
    figure->AddChangeFlags(kSizeChanged);
    m_pContext->EndChange();
}

BOOL CSchematView::FinishStampClick()
{
    const bool ctrl = (m_nMouseFlags & MK_CONTROL) != 0;
    // A click places the copy if it met neither a pressed figure nor a target, if there is a
    // target but the raw point misses it, or if Ctrl is held, whatever lies under the point.
    const bool place = (!m_pPressedFigure && !m_pTarget) ||
                       (m_pTarget && !m_pTarget->HitTest(m_ptCurrentRaw, 3)) || ctrl;
    if (!place) {
        // Other stamps survive a click that places nothing and stay ready for the next one.
        if (m_bStampIsSelectionGroup)
            ClearStamp(); // a temporary group names figures only until the next stamp
        return FALSE;
    }
    const BOOL placed = GetLibraryStampState() != 0 ? StampLibraryItem(m_ptCurrent)
                                                    : StampViewFigure(m_ptCurrent);
    // The stamp is dropped whether or not the placement worked, and before the message is shown.
    ClearStamp();
    m_pTarget = nullptr;
    if (!placed) {
        // Nothing was placed: the page stays as it was and the step stays empty.
        AfxMessageBox(kNoMemoryMessage, MB_OK);
        return FALSE;
    }
    m_pContext->SetPageModified(TRUE);
    return TRUE;
}

// Swaps the roles of the ends after a drag with Ctrl. For a drag from (1, 1) to (5, 3), the end
// point takes (1, 1) and handle 0 is then tracked to (5, 3).
void CSchematView::ReverseStampCopy(CFigure& copy)
{
    // The end point stays where the drag began, with the glue of the press.
    copy.SetActiveHandle(0);
    copy.EndX().SetDouble(copy.BeginX().GetValue());
    copy.EndY().SetDouble(copy.BeginY().GetValue());
    Report(copy, {&copy.EndX(), &copy.EndY()});
    // The glue the end picked up during the drag is removed first; without glue at the begin, the
    // end stays free.
    copy.SetEndConnect(nullptr);
    copy.SetEndConnectKind(0);
    copy.EndXRef().SetTarget(nullptr);
    copy.EndYRef().SetTarget(nullptr);
    copy.SetTrackMode(kTrackEnd);
    if (CFigure* target = copy.GetBeginConnect()) {
        // The glue goes from the begin to the end on the same target: the page's registry keeps
        // the copy listed at the target, and nothing is recorded, since undo takes the copy away
        // (a record to glue the begin again would register the removed copy).
        copy.SetEndConnect(target);
        // Kind and reference targets are copied to the end before the begin is cleared below,
        // otherwise there would be nothing left to copy.
        copy.SetEndConnectKind(copy.GetBeginConnectKind());
        copy.EndXRef().SetTarget(copy.BeginXRef().GetTarget());
        copy.EndYRef().SetTarget(copy.BeginYRef().GetTarget());
        copy.SetBeginConnect(nullptr);
        copy.SetBeginConnectKind(0);
        copy.BeginXRef().SetTarget(nullptr);
        copy.BeginYRef().SetTarget(nullptr);
        m_pContext->AddGlue(&copy, target);
    }
    // Comes last, when the begin's position and glue have already been handed to the end, as
    // tracking would change them.
    copy.ApplyTracking(m_ptCurrent, FALSE);
}

// Finishes a copy in stamp state 1 by ending its tracking, and otherwise sizes the target to the
// dragged rectangle. The page is marked modified and the stamp cleared on both paths, even without
// a target.
BOOL CSchematView::FinishStampDrag()
{
    m_pContext->SetPageModified(TRUE);
    CFigure* copy = m_pTarget;
    if (GetStampState(TRUE) == 1 && copy) {
        m_pContext->BeginChange();
        // The reversal must happen while the copy is still being tracked, so it stands before
        // EndTracking.
        if ((m_nMouseFlags & MK_CONTROL) != 0)
            ReverseStampCopy(*copy);
        copy->EndTracking(FALSE);
        copy->SetActiveHandle(-1);
        m_pContext->EndChange();
        // The new frame is emptied before the drawing call and the old one only after it, so the
        // call still finds the old rectangle.
        m_NewTargetFrame = RECT{};
        if (CGdiSurface* surface = m_pContext->GetDC() ? m_pContext->GetSurface() : nullptr)
            DrawConnectTargetFrames(surface);
        m_OldTargetFrame = RECT{};
        // Follows EndTracking, so that the records match the glue the ends finally have.
        RecordStampedCopy(copy);
        if (m_pConnectSource)
            ConnectFigures({m_pConnectSource, copy}, m_pContext->GetConnectionMode() == 2, TRUE);
        m_pTarget = nullptr;
    } else if (copy) {
        if (CGdiSurface* surface = m_pContext->GetDC() ? m_pContext->GetSurface() : nullptr) {
            CPen pen;
            pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
            CPen* oldPen = surface->SelectPen(&pen);
            // White in XOR mode inverts the pixels under the line, so drawing the same rectangle a
            // second time brings the picture back.
            const int oldRop = surface->SetROP2(R2_XORPEN);
            const POINT a = m_pContext->DocToDevicePoint(m_ptPress);
            const POINT b = m_pContext->DocToDevicePoint(m_ptCurrent);
            surface->MoveTo(a.x, a.y);
            surface->LineTo(a.x, b.y);
            surface->LineTo(b.x, b.y);
            surface->LineTo(b.x, a.y);
            surface->LineTo(a.x, a.y);
            // The old mode and pen go back before the block ends, because the local pen must not
            // be selected in the surface when it is destroyed.
            surface->SetROP2(oldRop);
            surface->SelectPen(oldPen);
        }
        DeselectByLayer(-1);
        SizeFigureToDragRect(copy);
        SelectFigure(copy, TRUE);
    }
    ClearStamp();
    return TRUE;
}
