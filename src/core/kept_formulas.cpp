#include "core/kept_formulas.h"

#include "figure/figure.h"
#include "view/draw_context.h"

namespace {

// The figure whose compiled formulas the innermost open scope keeps.
const CFigure* g_pKeptFormulasOf = nullptr;

} // namespace

CKeptFigureFormulas::CKeptFigureFormulas(const CFigure& figure, const CDrawContext& context)
    : m_pOuter(g_pKeptFormulasOf)
{
    const bool made = figure.GetContext() == &context && !context.GetIdRenumberMap();
    g_pKeptFormulasOf = made ? &figure : nullptr;
}

CKeptFigureFormulas::~CKeptFigureFormulas()
{
    g_pKeptFormulasOf = m_pOuter;
}

bool CKeptFigureFormulas::Keeps(const CFigure* figure)
{
    return figure && figure == g_pKeptFormulasOf;
}
