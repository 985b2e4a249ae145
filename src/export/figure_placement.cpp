// Figure services of the text-data builder, the outline layout and Substitute: placing by the
// origin with 1-D ends following, sizes from formulas, format carriers, text blocks and glue.

#include "export/figure_placement.h"

#include "document/page.h"
#include "figure/figure.h"
#include "figure/link_registry.h"
#include "geometry/figure/geometry_figure.h"
#include "view/draw_context.h"

namespace {

/// Reports the cell changed to the figure and to its context.
void ReportPlacedCell(CFigure& figure, CCell& cell)
{
    if (CDrawContext* context = figure.GetContext())
        context->CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

} // namespace

void ApplyFigureAutoSize(CFigure& figure)
{
    if (figure.Is2D()) {
        for (CDoubleCell* cell : {&figure.Width, &figure.Height}) {
            // Short-circuiting leaves a cell without a formula untouched, and a cell is reported
            // only when ForceRecalc returns true.
            if (cell->IsFormula() && cell->ForceRecalc())
                ReportPlacedCell(figure, *cell);
        }
        figure.RecalcScaledPin();
        return;
    }
    // The centre is taken before any end point is recalculated, because the loop below overwrites
    // the values it is derived from.
    const double centreX = (figure.BeginX().GetValue() + figure.EndX().GetValue()) / 2;
    const double centreY = (figure.BeginY().GetValue() + figure.EndY().GetValue()) / 2;
    bool changed = false;
    // ForceRecalc stands left of the ||, so each formula cell is recalculated even after an
    // earlier one has set the flag.
    for (CDoubleCell* cell : {&figure.BeginX(), &figure.BeginY(), &figure.EndX(), &figure.EndY()})
        changed = (cell->IsFormula() && cell->ForceRecalc()) || changed;
    if (!changed)
        return;
    // With ends at 0 and 10 the centre is 5. If EndX recalculates to 20 the centre becomes 10, the
    // shift is -5 and the ends finish at -5 and 15.
    const double shiftX = centreX - (figure.BeginX().GetValue() + figure.EndX().GetValue()) / 2;
    const double shiftY = centreY - (figure.BeginY().GetValue() + figure.EndY().GetValue()) / 2;
    figure.BeginX().SetDouble(figure.BeginX().GetValue() + shiftX);
    figure.EndX().SetDouble(figure.EndX().GetValue() + shiftX);
    figure.BeginY().SetDouble(figure.BeginY().GetValue() + shiftY);
    figure.EndY().SetDouble(figure.EndY().GetValue() + shiftY);
    // The shift moves cells without a formula too, so all four are reported, and only once they
    // hold their final values.
    for (CDoubleCell* cell : {&figure.BeginX(), &figure.BeginY(), &figure.EndX(), &figure.EndY()})
        ReportPlacedCell(figure, *cell);
}

CFigure* GetFigureStyleCarrier(CFigure& figure)
{
    return dynamic_cast<CGeometryFigure*>(&figure) ? &figure : nullptr;
}

CTextBlock* EnsureFigureTextBlock(CFigure& figure, CTextBlock* source)
{
    auto* geometry = dynamic_cast<CGeometryFigure*>(&figure);
    if (!geometry || !source || !geometry->GetTextBlock())
        return nullptr;
    return geometry->ReplaceTextBlock(source);
}

void CopyGluedFigures(CDrawContext& context, CFigure* target, std::vector<CFigure*>& out)
{
    // A separate vector receives the connectors, so the entries already in `out` survive whatever
    // the call does to the vector it fills.
    std::vector<CFigure*> glued;
    context.GetGluedConnectors(target, glued);
    out.insert(out.end(), glued.begin(), glued.end());
}

void CollectGlueTargets(CDrawContext& context, CFigure* target, std::vector<CFigure*>& out)
{
    if (CPage* page = context.GetPage())
        page->GetLinkRegistry().CollectLinkedTargets(target, out);
}

CHeldImportUpdates::CHeldImportUpdates(CDrawContext& context) : m_pPage(context.GetPage())
{
    if (!m_pPage)
        return;
    // The earlier state has to be read before the hold is set, or Release would restore TRUE every
    // time.
    m_Held = m_pPage->AreUpdatesHeld();
    m_pPage->SetUpdatesHeld(TRUE);
}

void CHeldImportUpdates::Release()
{
    if (!m_pPage)
        return;
    CPage* page = m_pPage;
    // Clearing the member first turns a second call, such as the destructor's after an explicit
    // Release, into a no-op.
    m_pPage = nullptr;
    // The earlier hold state returns before the pending marks are set and flushed, so the flush
    // runs under the state the page had before this object.
    page->SetUpdatesHeld(m_Held);
    page->SetExtentPending(TRUE);
    page->SetRepaintPending(TRUE);
    page->FlushUpdates();
}
