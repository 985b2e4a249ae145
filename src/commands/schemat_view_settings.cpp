// The drawing view's settings commands: the snapping and gluing switches of this window, the
// drawing's colour table and the document's properties. Snap & Glue and the colour table
// change without an undo step.

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/dialogs/library_dialog.h"
#include "platform/dialogs/settings_dlgs.h"
#include "platform/framework/cmd_ui.h"
#include "resources/command_ids.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <array>

namespace {

constexpr UINT ID_SNAP_GLUE_DIALOG = 32853;
constexpr UINT ID_COLOR_PALETTE_DIALOG = 32919;

} // namespace

void CSchematView::AddSettingsCommands()
{
    AddCommand(ID_SNAP_GLUE_DIALOG, [this] { OnSnapGlueDialog(); });
    AddUpdate(ID_SNAP_GLUE_DIALOG, [](CCmdUI& ui) { ui.Enable(TRUE); });
    AddCommand(ID_COLOR_PALETTE_DIALOG, [this] { OnColorPalette(); });
    AddUpdate(ID_COLOR_PALETTE_DIALOG, [](CCmdUI& ui) { ui.Enable(TRUE); });
    // Enabled by the document unless it was opened as an embedded item.
    AddCommand(ID_DOCUMENT_PROPERTIES, [this] { OnDocumentProperties(); });
}

void CSchematView::OnSnapGlueDialog()
{
    if (!m_pDoc)
        return;
    const INT_PTR result = RunLibraryDialogOf<CSnapDialog>(
        [this](CSnapDialog& dialog) {
            dialog.m_bSnap = m_bSnap;
            dialog.m_bGlue = m_pContext->IsGlueOn();
            dialog.m_bSnapToRuler = m_bSnapToRuler;
            dialog.m_bSnapToGrid = m_bSnapToGrid;
            dialog.m_bSnapToGeometry = m_bSnapToGeometry;
            dialog.m_bSnapToGuides = m_bSnapToGuides;
            dialog.m_bSnapToHandles = m_bSnapToHandles;
            dialog.m_bSnapToVertices = m_bSnapToVertices;
            dialog.m_bSnapToConnectionPoints = m_bSnapToConnectionPoints;
            // A window showing a group (not a page's root, id 0) has no guides to snap to.
            if (m_pShownFigure && m_pShownFigure->GetId() != 0)
                dialog.m_bGuidesAvailable = 0;
        },
        [this](CSnapDialog& dialog) {
            m_bSnap = dialog.m_bSnap;
            m_pContext->SetGlueOn(dialog.m_bGlue);
            m_bSnapToRuler = dialog.m_bSnapToRuler;
            m_bSnapToGrid = dialog.m_bSnapToGrid;
            m_bSnapToGeometry = dialog.m_bSnapToGeometry;
            m_bSnapToGuides = dialog.m_bSnapToGuides;
            m_bSnapToHandles = dialog.m_bSnapToHandles;
            m_bSnapToVertices = dialog.m_bSnapToVertices;
            m_bSnapToConnectionPoints = dialog.m_bSnapToConnectionPoints;
        },
        DialogFailureNotice::NotEnoughMemory);
    if (result != -1)
        m_pDoc->RefreshAllViews(nullptr, FALSE);
}

void CSchematView::OnColorPalette()
{
    if (!m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    const INT_PTR result = RunLibraryDialogOf<CPaletteDlg>(
        [&drawing](CPaletteDlg& dialog) {
            const auto& colors = drawing.GetColors();
            dialog.GetPalette().SetColors(colors.data(), CDrawing::kColorCount);
            dialog.m_bEditColors = 1;
        },
        [this, &drawing](CPaletteDlg& dialog) {
            BOOL changed = FALSE;
            for (int i = 0; i < CDrawing::kColorCount; ++i) {
                const COLORREF color = dialog.GetPalette().GetColorValue(i);
                if (drawing.GetColors()[static_cast<std::size_t>(i)] == color)
                    continue;
                drawing.SetColor(static_cast<BYTE>(i), color);
                changed = TRUE;
            }
            // The table is saved with the document: a change must not be lost at close.
            if (changed)
                m_pDoc->SetModifiedFlag(TRUE);
        },
        DialogFailureNotice::NotEnoughMemory);
    if (result != -1)
        m_pDoc->RefreshAllViews(nullptr, FALSE);
}

void CSchematView::OnDocumentProperties()
{
    if (!m_pDoc)
        return;
    if (m_pTextFigure)
        EndTextEdit(TRUE);
    m_pDoc->DoDocumentProperties(GetPageWidth(), GetPageHeight());
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}
