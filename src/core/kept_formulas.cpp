#include "core/kept_formulas.h"

#include "figure/figure.h"
#include "view/draw_context.h"

namespace {

// The figure whose compiled formulas the innermost open scope keeps, and whether it keeps those
// of the figures within it too.
const CFigure* g_pKeptFormulasOf = nullptr;
CKeptFigureFormulas::Reach g_KeptReach = CKeptFigureFormulas::Reach::Figure;

} // namespace

CKeptFigureFormulas::CKeptFigureFormulas(const CFigure& figure, const CDrawContext& context,
                                         Reach reach)
    : m_pOuter(g_pKeptFormulasOf), m_OuterReach(g_KeptReach)
{
    const bool made = figure.GetContext() == &context && !context.GetIdRenumberMap();
    g_pKeptFormulasOf = made ? &figure : nullptr;
    g_KeptReach = reach;
}

CKeptFigureFormulas::~CKeptFigureFormulas()
{
    g_pKeptFormulasOf = m_pOuter;
    g_KeptReach = m_OuterReach;
}

bool CKeptFigureFormulas::Keeps(const CFigure* figure)
{
    if (!figure || !g_pKeptFormulasOf)
        return false;
    if (figure == g_pKeptFormulasOf)
        return true;
    if (g_KeptReach != Reach::Members)
        return false;
    // A member bound to another context was not made there: its formulas compile.
    if (figure->GetContext() != g_pKeptFormulasOf->GetContext())
        return false;
    for (const CFigure* parent = figure->GetParent(); parent; parent = parent->GetParent()) {
        if (parent == g_pKeptFormulasOf)
            return true;
    }
    return false;
}
