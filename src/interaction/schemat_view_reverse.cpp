// Reverse Link, which exchanges the ends of a line or connector with their glue, and the move
// of one figure by a vector that the align and distribute commands make.

#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <memory>
#include <vector>

void CSchematView::OnReverseLink()
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    CFigure* figure = GetFirstActiveFigure();
    if (!figure || figure->Is2D())
        return;
    m_pDoc->UpdateSelectionFrames();
    m_pDoc->BeginEdit();
    // The ends keep their present values as plain values; their formulas come back with undo.
    for (CCell* cell :
         {static_cast<CCell*>(&figure->BeginX()), static_cast<CCell*>(&figure->BeginY()),
          static_cast<CCell*>(&figure->EndX()), static_cast<CCell*>(&figure->EndY())})
        figure->ClearCellFormula(cell, TRUE);
    CDrawContext* context = figure->GetContext() ? figure->GetContext() : m_pContext.get();
    context->BeginChange();
    figure->ReverseEnds();
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::ReverseLink, figure));
    context->EndChange();
    m_pDoc->EndEdit();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

BOOL CSchematView::MoveFigureTo(CFigure* figure, CDPoint vector)
{
    if (!figure || !m_pDoc)
        return FALSE;
    // Locked in one direction only, the figure still moves by the whole vector.
    if (figure->IsLocked(LockCode::MoveX) && figure->IsLocked(LockCode::MoveY))
        return FALSE;
    figure->Invalidate();
    CDrawContext* context = figure->GetContext();
    if (context)
        context->BeginChange();
    const bool twoD = figure->Is2D() != 0;
    if (twoD) {
        figure->ClearCellFormula(&figure->OriginX, TRUE);
        figure->ClearCellFormula(&figure->OriginY, TRUE);
    } else {
        figure->ClearCellFormula(&figure->BeginX(), TRUE);
        figure->ClearCellFormula(&figure->EndX(), TRUE);
        figure->ClearCellFormula(&figure->BeginY(), TRUE);
        figure->ClearCellFormula(&figure->EndY(), TRUE);
    }
    // A lock in one direction does not hold the figure back: it moves by the whole vector.
    // Undo moves back only where the locks let it, so the cells of a locked direction also
    // keep their values for undo.
    const DWORD locks = figure->GetLockFlags();
    const bool lockedX = (locks & LockFlag::MoveX) != 0;
    const bool lockedY = (locks & LockFlag::MoveY) != 0;
    if (lockedX || lockedY) {
        std::vector<CCell*> held;
        if (twoD)
            held = {lockedX ? &figure->OriginX : nullptr, lockedY ? &figure->OriginY : nullptr};
        else if (lockedX)
            held = {&figure->BeginX(), &figure->EndX()};
        else
            held = {&figure->BeginY(), &figure->EndY()};
        for (CCell* cell : held) {
            if (cell)
                m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::CellEdit, figure,
                                                                 MakeCellEditPayload(*cell)));
        }
    }
    figure->SetLockFlags(locks & ~(LockFlag::MoveX | LockFlag::MoveY));
    figure->MoveBy(vector);
    figure->SetLockFlags(locks);
    std::vector<CCell*> changed;
    if (twoD)
        changed = {&figure->OriginX, &figure->OriginY};
    else
        changed = {&figure->BeginX(), &figure->BeginY(), &figure->EndX(), &figure->EndY()};
    EndFigureMove(figure, changed, vector);
    return TRUE;
}
