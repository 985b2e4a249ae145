// The drawing view's layer commands: Set Layer moves the selected figures to a layer in one
// undo step; Layer Properties edits the nine layer records and the current layer, which are
// view settings and change without a step.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "interaction/layer_box.h"
#include "platform/dialogs/layer_dlgs.h"
#include "platform/framework/cmd_ui.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <memory>

namespace {

constexpr UINT ID_SET_LAYER = 32905;
constexpr UINT ID_LAYER_PROPERTIES = 32906;
constexpr UINT ID_SET_LAYER_PROPERTIES = 32898;

} // namespace

void CSchematView::AddLayerCommands()
{
    AddCommand(ID_SET_LAYER, [this] { OnSetLayer(); });
    AddCommand(ID_LAYER_PROPERTIES, [this] { OnLayerProperties(); });
    // Kept for old toolbars that still send it; it does nothing.
    AddCommand(ID_SET_LAYER_PROPERTIES, [] {});
    // Set Layer is offered only while something is selected, the same condition OnSetLayer tests
    // before it opens the dialog.
    AddUpdate(ID_SET_LAYER, [this](CCmdUI& ui) { ui.Enable(!m_Selection.empty()); });
}

void CSchematView::FillLayerCombo()
{
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide.
    if (m_pDoc)
        ::FillLayerCombo(m_pDoc->GetDrawing());
}

void CSchematView::OnSetLayer()
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    CSetLayerDlg dialog(GetParentFrameWnd());
    for (int i = 0; i < CDrawing::kLayerCount; ++i) {
        dialog.m_strLayerNames[static_cast<std::size_t>(i)] = drawing.GetLayer(i).name;
        dialog.m_bLayerLocked[static_cast<std::size_t>(i)] = drawing.GetLayerLocked(i) ? 1 : 0;
    }
    // The dialog opens on the layer of the first selected figure, or on layer 0 when that figure's
    // index is not a valid one.
    const int layer = m_Selection.front()->pFigure->GetLayer();
    dialog.m_nLayer = CDrawing::IsLayerIndex(layer) ? layer : 0;
    if (dialog.DoModal() != IDOK)
        return;

    // The names are stored before a target is looked for, so renaming takes effect even when no
    // figure can be moved. No edit record is made for them.
    for (int i = 0; i < CDrawing::kLayerCount; ++i)
        drawing.GetLayer(i).name = dialog.m_strLayerNames[static_cast<std::size_t>(i)];
    // The chosen position counts the unlocked layers only; none left means no target.
    int target = -1;
    // With layers 0 and 2 locked and position 1 chosen, layer 1 counts as position 0 and layer 3
    // as position 1, so target becomes 3.
    for (int i = 0, unlocked = 0; i < CDrawing::kLayerCount && target < 0; ++i) {
        if (drawing.GetLayerLocked(i))
            continue;
        if (unlocked++ == dialog.m_nLayer)
            target = i;
    }
    FillLayerCombo();
    if (target >= 0)
        MoveSelectionToLayer(target);
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// Moves every selected figure between one BeginEdit and EndEdit pair. Returns FALSE, with nothing
// changed, for an empty selection, no document or an invalid layer index.
BOOL CSchematView::MoveSelectionToLayer(int layer)
{
    if (m_Selection.empty() || !m_pDoc || !CDrawing::IsLayerIndex(layer))
        return FALSE;
    m_pDoc->BeginEdit();
    for (std::size_t i = m_Selection.size(); i-- > 0;) {
        CFigure* figure = m_Selection[i]->pFigure;
        // The record must be made before SetLayer, while the figure still holds its old layer.
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::SetLayer, figure, MakeLayerPayload(*figure)));
        figure->SetLayer(layer);
    }
    m_pDoc->EndEdit();
    CDrawing& drawing = m_pDoc->GetDrawing();
    // This waits until the loop is done, because deselecting changes the list the loop walks.
    // OnSetLayer passes unlocked layers only, so from there just a hidden target leads here.
    if (!drawing.GetLayerVisible(layer) || drawing.GetLayerLocked(layer))
        DeselectByLayer(layer);
    return TRUE;
}

void CSchematView::OnLayerProperties()
{
    if (!m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    CLeydlgDlg dialog(GetParentFrameWnd());
    for (int i = 0; i < 256; ++i)
        dialog.colors.push_back(drawing.GetColor(i));
    BOOL allVisible = TRUE;
    BOOL allLocked = TRUE;
    BOOL allColor = TRUE;
    const int current = drawing.GetCurrentLayer();
    for (int i = 0; i < CDrawing::kLayerCount; ++i) {
        const CLayer& layer = drawing.GetLayer(i);
        dialog.AddLeyer(layer.name, i == current, layer.bVisible != 0, layer.bLock != 0,
                        layer.bUseColor != 0, layer.color);
        allVisible = allVisible && layer.bVisible != 0;
        // The current layer is left out of this test: with it unlocked and the other eight locked,
        // allLocked is still TRUE.
        allLocked = allLocked && (i == current || layer.bLock != 0);
        allColor = allColor && layer.bUseColor != 0;
    }
    dialog.UpdatebAllVisible(allVisible);
    dialog.UpdatebAllLock(allLocked);
    dialog.UpdatebAllColor(allColor);
    if (dialog.DoModal() != IDOK)
        return;

    for (int i = 0; i < CDrawing::kLayerCount; ++i) {
        const tagLayerProperty property = dialog.GetLayer(i);
        CLayer& layer = drawing.GetLayer(i);
        layer.name = property.name;
        // Of several layers marked current, the last one wins.
        if (property.bCurrent) {
            // The comparison is with the current layer as earlier passes left it. If 3 was current
            // and both 3 and 5 are marked, pass 3 changes nothing and pass 5 deselects and moves
            // on to 5.
            if (drawing.GetCurrentLayer() != i)
                DeselectByLayer(-1);
            drawing.SetCurrentLayer(i);
        }
        layer.bVisible = property.bVisible ? 1 : 0;
        layer.bLock = property.bLocked ? 1 : 0;
        layer.bUseColor = property.bUseColor ? 1 : 0;
        layer.color = property.color;
        // This runs for each hidden or locked layer on every OK, whether or not its state has just
        // changed.
        if (!property.bVisible || property.bLocked)
            m_pDoc->DeselectInAllViews(i);
    }
    FillLayerCombo();
    // No edit record is made here, so the document is marked as modified directly.
    m_pDoc->SetModifiedFlag(TRUE);
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}
