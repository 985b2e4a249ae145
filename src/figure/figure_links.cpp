#include "document/page.h"
#include "figure/figure.h"
#include "figure/link_registry.h"
#include "view/draw_context.h"

#include <initializer_list>

CPage* CFigure::GetPage() const
{
    return m_pContext ? m_pContext->GetPage() : nullptr;
}

CLinkRegistry* CFigure::GetLinkRegistry() const
{
    CPage* page = GetPage();
    return page ? &page->GetLinkRegistry() : nullptr;
}

void CFigure::ReleaseReferencedCell(CCell* cell)
{
    if (!cell || cell == &Width || cell == &Height)
        return;
    cell->ClearReferenced();
}

void CFigure::ReleaseCellLinks(CCell* cell)
{
    if (!cell || cell->IsScaled() || cell->IsPlainValue())
        return;
    // A page that made no registry links no cell: none is made for the removal.
    CPage* page = GetPage();
    if (CLinkRegistry* links = page ? page->FindLinkRegistry() : nullptr)
        links->RemoveCell(cell);
}

void CFigure::Unlink(BOOL clearDependants)
{
    // Every cell of the figure that a formula may hold or another formula may read. The fill
    // colour and the action rows are included: a registry entry left pointing at them would be
    // recalculated after the figure is gone. (Walked twice rather than listed: a figure taken
    // out needs no list allocated.)
    const auto forEachCell = [this](auto&& action) {
        for (const auto& row : m_Controls) {
            for (CCell* cell :
                 {static_cast<CCell*>(&row->X), static_cast<CCell*>(&row->Y),
                  static_cast<CCell*>(&row->XDyn), static_cast<CCell*>(&row->YDyn),
                  static_cast<CCell*>(&row->XBehaviour), static_cast<CCell*>(&row->YBehaviour)})
                action(cell);
        }
        for (const auto& row : m_ConnectionPoints) {
            action(&row->X);
            action(&row->Y);
        }
        for (const auto& row : m_UserCells) {
            action(&row->X);
            action(&row->Y);
        }
        for (const auto& row : m_Actions) {
            for (CCell* cell :
                 {static_cast<CCell*>(&row->Action), static_cast<CCell*>(&row->Menu),
                  static_cast<CCell*>(&row->Prompt), static_cast<CCell*>(&row->Checked),
                  static_cast<CCell*>(&row->Disabled)})
                action(cell);
        }
        for (CCell* cell :
             {static_cast<CCell*>(&Width), static_cast<CCell*>(&Height),
              static_cast<CCell*>(&Angle), static_cast<CCell*>(&OriginX),
              static_cast<CCell*>(&OriginY), static_cast<CCell*>(&FlipX),
              static_cast<CCell*>(&FlipY), static_cast<CCell*>(&LocPinX),
              static_cast<CCell*>(&LocPinY), static_cast<CCell*>(&m_Fill.FillForegnd)})
            action(cell);
    };
    forEachCell([this](CCell* cell) { ReleaseCellLinks(cell); });
    if (m_pContext) {
        forEachCell([this, clearDependants](CCell* cell) {
            m_pContext->RemoveReferences(cell, clearDependants);
        });
        m_pContext->DetachAllFromTarget(this);
    }

    // End cells not made were never linked nor read.
    for (CDoubleCell& end : FindEndCells()) {
        CCell* cell = &end;
        ReleaseCellLinks(cell);
        if (m_pContext)
            m_pContext->RemoveReferences(cell, clearDependants);
    }

    if (m_pBeginConnect && m_pContext)
        m_pContext->RemoveGlue(this, m_pBeginConnect, EndFlag::Begin);
    if (m_pEndConnect && m_pContext)
        m_pContext->RemoveGlue(this, m_pEndConnect, EndFlag::End);
    // The references point into the targets' cells, which may go before this figure does.
    Disconnect(m_pBeginConnect, EndFlag::Begin);
    Disconnect(m_pEndConnect, EndFlag::End);
}
