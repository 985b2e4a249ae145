// The drawing view's grid settings: the Grid dialog edits the view's own grid spacing,
// origin, densities and switches; they are view settings and change without an undo step.

#include "core/length_text.h"
#include "document/schemat_doc.h"
#include "platform/dialogs/rul_grid_dlg.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr UINT ID_GRID_DIALOG = 32821;
constexpr UINT ID_SHOW_GRID = 32781;

} // namespace

void CSchematView::AddGridCommands()
{
    AddCommand(ID_GRID_DIALOG, [this] { OnGridDialog(); });
    // Routed so that the item is offered; the setting that shows the grid is the drawing's.
    AddCommand(ID_SHOW_GRID, [] {});
}

void CSchematView::OnGridDialog()
{
    if (!m_pDoc)
        return;
    std::unique_ptr<CRulGridDlg> dialog(new (std::nothrow) CRulGridDlg);
    if (!dialog)
        return;
    const int unit = DecimalUnitOf(m_pDoc->GetUnits());
    dialog->m_bVariableGrid = m_bVariableGrid;
    dialog->m_bPrintGrid = m_bPrintGrid;
    dialog->m_strSpacingX = FormatLength(m_dGridSpacingX, unit, TRUE);
    dialog->m_strSpacingY = FormatLength(m_dGridSpacingY, unit, TRUE);
    dialog->m_strOriginX = FormatLength(m_ptGridOrigin.x, unit, TRUE);
    dialog->m_strOriginY = FormatLength(m_ptGridOrigin.y, unit, TRUE);
    dialog->m_nUnits = unit;
    dialog->m_nDensityX = m_nGridDensityX;
    dialog->m_nDensityY = m_nGridDensityY;
    dialog->m_dScale = m_pContext->GetDrawingScale();
    if (dialog->DoModal() != IDOK)
        return;
    m_dGridSpacingX = ParseLength(dialog->m_strSpacingX, unit);
    m_dGridSpacingY = ParseLength(dialog->m_strSpacingY, unit);
    m_ptGridOrigin.x = ParseLength(dialog->m_strOriginX, unit);
    m_ptGridOrigin.y = ParseLength(dialog->m_strOriginY, unit);
    m_nGridDensityX = std::clamp(dialog->m_nDensityX, 0, 2);
    m_nGridDensityY = std::clamp(dialog->m_nDensityY, 0, 2);
    m_bVariableGrid = dialog->m_bVariableGrid;
    m_bPrintGrid = dialog->m_bPrintGrid;
    Redraw();
}
