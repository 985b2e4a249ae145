// The shape table window's view commands: values or formulas, the formula box's clipboard
// commands, undo and redo of the document, and a drawing window on the figure's page.

#include "table/grid_view.h"

#include "app/app_settings.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/controls/edit.h"
#include "platform/framework/cmd_target.h"
#include "platform/framework/cmd_ui.h"

namespace {

constexpr UINT kViewFormulasCommand = 32884;
constexpr UINT kViewValuesCommand = 32885;
constexpr UINT kViewSectionsCommand = 32996;
constexpr UINT kSaveTableCommand = 33024;
constexpr UINT kInsertRowCommand = 32998;
constexpr UINT kInsertSectionCommand = 32989;
constexpr UINT kAcceptCommand = 32880;
constexpr UINT kCancelCommand = 32879;
constexpr UINT kEditChangeCommand = 32979;
constexpr UINT kAddRowCommand = 32995;
constexpr UINT kDeleteRowCommand = 33023;
constexpr UINT kCopyCommand = 57634;
constexpr UINT kCutCommand = 57635;
constexpr UINT kPasteCommand = 57637;
constexpr UINT kUndoCommand = 57643;
constexpr UINT kRedoCommand = 57644;
constexpr UINT kTableNewWindowCommand = 57648;
constexpr UINT kPrintCommand = 57607;
constexpr UINT kPrintDirectCommand = 57608;
constexpr UINT kPrintPreviewCommand = 57609;
constexpr UINT kZoomBox = 1171;
constexpr UINT kLayerBox = 1192;

} // namespace

// TRUE means the item's state was settled here, and OnCmdMsg then stops the routing. FALSE, for an
// id this table doesn't list, lets the base class look further.
BOOL CGridView::UpdateCommandUI(CCmdUI& ui) const
{
    switch (ui.m_nID) {
    case kViewValuesCommand: ui.SetCheck(m_bShowFormulas ? 0 : 1); return TRUE;
    case kViewFormulasCommand: ui.SetCheck(m_bShowFormulas ? 1 : 0); return TRUE;
    // Copy needs a selected entry. The tests run left to right, so a missing section is never
    // dereferenced, and IsUnusable is asked only about a row and column that are zero or more.
    case kCopyCommand: {
        const CShapeSheetSection* current = GetCurrentSection();
        int column = -1;
        int row = -1;
        if (current)
            current->GetSelection(column, row);
        ui.Enable(current && row >= 0 && column >= 0 && !current->IsUnusable(row, column));
        return TRUE;
    }
    case kUndoCommand: ui.Enable(m_pDoc && m_pDoc->CanUndo()); return TRUE;
    case kRedoCommand: ui.Enable(m_pDoc && m_pDoc->CanRedo()); return TRUE;
    case kPasteCommand:
    case kTableNewWindowCommand:
    case kViewSectionsCommand:
    case kSaveTableCommand: ui.Enable(TRUE); return TRUE;
    // These are turned off but still answered with TRUE, so the base class gets no chance to
    // enable them while this table is the target.
    case kCutCommand:
    case kPrintCommand:
    case kPrintDirectCommand:
    case kPrintPreviewCommand:
    case kZoomBox:
    case kLayerBox: ui.Enable(FALSE); return TRUE;
    case kInsertRowCommand: return TRUE; // the item keeps its state
    case kInsertSectionCommand: ui.Enable(TRUE); return TRUE;
    case kAddRowCommand: ui.Enable(CanAddRow()); return TRUE;
    case kDeleteRowCommand: ui.Enable(CanDeleteRow()); return TRUE;
    default: return FALSE;
    }
}

// Serves two kinds of call: state queries go to UpdateCommandUI, and commands go through the id
// table below. Whatever neither one takes is passed on to CView.
BOOL CGridView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // For this code extra carries the CCmdUI, so it is cast only after the code has been checked.
    if (code == CN_UPDATE_COMMAND_UI && extra && UpdateCommandUI(*static_cast<CCmdUI*>(extra)))
        return TRUE;
    if (code == CN_COMMAND) {
        // The handler is picked first and called later, so that asking who handles a command and
        // running it share one table. A new command needs a case here and, for its menu state, one
        // in UpdateCommandUI.
        void (CGridView::*handler)() = nullptr;
        switch (id) {
        case kViewValuesCommand: handler = &CGridView::OnViewValues; break;
        case kViewFormulasCommand: handler = &CGridView::OnViewFormulas; break;
        case kViewSectionsCommand: handler = &CGridView::OnViewSections; break;
        case kSaveTableCommand: handler = &CGridView::OnSaveTable; break;
        case kInsertRowCommand: handler = &CGridView::OnInsertRow; break;
        case kInsertSectionCommand: handler = &CGridView::OnInsertSection; break;
        case kAddRowCommand: handler = &CGridView::OnAddRow; break;
        case kDeleteRowCommand: handler = &CGridView::OnDeleteRow; break;
        case kCutCommand: handler = &CGridView::OnEditCut; break;
        case kCopyCommand: handler = &CGridView::OnEditCopy; break;
        case kAcceptCommand: handler = &CGridView::OnAcceptChanges; break;
        case kCancelCommand: handler = &CGridView::OnCancelChanges; break;
        case kEditChangeCommand: handler = &CGridView::OnEditChange; break;
        case kPasteCommand: handler = &CGridView::OnEditPaste; break;
        case kUndoCommand: handler = &CGridView::OnEditUndo; break;
        case kRedoCommand: handler = &CGridView::OnEditRedo; break;
        case kTableNewWindowCommand: handler = &CGridView::OnNewWindow; break;
        default: break;
        }
        if (handler) {
            // With handlerInfo the caller only asks for the target. Running the handler here would
            // carry out the command during a mere query.
            if (handlerInfo)
                handlerInfo->pTarget = this;
            else
                (this->*handler)();
            return TRUE;
        }
    }
    return CView::OnCmdMsg(id, code, extra, handlerInfo);
}

// Mirrors OnViewFormulas. The choice is also written to the application settings, 0 for values and
// 1 for formulas, so the flag and the setting must be changed together.
void CGridView::OnViewValues()
{
    SetShowFormulas(FALSE);
    GetAppSettings().m_nValueOrFormula = 0;
    RepaintAll();
    // The box has to show the cell in the new form, but reloading it would wipe out typing that
    // has not been accepted, so a pending edit is left alone.
    if (!m_bEditPending)
        LoadCellIntoEditBox();
}

void CGridView::OnViewFormulas()
{
    SetShowFormulas(TRUE);
    GetAppSettings().m_nValueOrFormula = 1;
    RepaintAll();
    if (!m_bEditPending)
        LoadCellIntoEditBox();
}

// Works on the text selected in the formula box, not on the cell. The figure changes only when the
// text is committed.
void CGridView::OnEditCut()
{
    if (m_pFormulaEdit)
        m_pFormulaEdit->SendMessage(WM_CUT);
}

void CGridView::OnEditPaste()
{
    if (!m_pFormulaEdit)
        return;
    // Coming from the table, the whole text is selected so the paste replaces it. If the box
    // already has the focus, its caret and selection are kept and the paste goes in there.
    if (CWnd::GetFocus() != m_pFormulaEdit) {
        m_pFormulaEdit->SetFocus();
        m_pFormulaEdit->SetSel(0, -1);
    }
    m_pFormulaEdit->SendMessage(WM_PASTE);
}

void CGridView::OnEditUndo()
{
    // CanUndo is asked again because the command can arrive without the menu state having been
    // refreshed first.
    if (m_pDoc && m_pDoc->CanUndo())
        m_pDoc->Undo();
}

void CGridView::OnEditRedo()
{
    if (m_pDoc && m_pDoc->CanRedo())
        m_pDoc->Redo();
}

void CGridView::OnNewWindow()
{
    // Both are needed: the document finds the page, and the figure is what it is searched by.
    if (!m_pFigure || !m_pDoc)
        return;
    // The page whose root group holds the figure, found from the top of its parents.
    const int pageIndex = m_pDoc->GetPageIndexOfFigure(m_pFigure);
    // A negative index means no page was found. It turns into a null page and then a null root, so
    // one test below covers each failure.
    CPage* page = pageIndex >= 0 ? m_pDoc->GetDrawing().GetPage(pageIndex) : nullptr;
    CGroupFigure* root = page ? page->GetRoot() : nullptr;
    // A figure whose page has left the drawing opens nothing rather than a window on it.
    if (!root)
        return;
    m_pDoc->OpenPageWindow(root, pageIndex);
}
