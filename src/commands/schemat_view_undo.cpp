// The view's Undo (Ctrl+Z, Alt+Backspace) and Redo (Ctrl+Y). An open in-place editor comes
// first: Undo writes a modified text back as a step of its own and keeps the editor open (an
// unmodified editor closes), Redo closes the editor; then the document steps back or forward.

#include "document/schemat_doc.h"
#include "platform/framework/cmd_ui.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/schemat_view.h"

namespace {

constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;

} // namespace

void CSchematView::AddUndoCommands()
{
    AddCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
    AddCommand(ID_EDIT_REDO, [this] { OnEditRedo(); });
    AddUpdate(ID_EDIT_UNDO, [this](CCmdUI& ui) { OnUpdateEditUndo(ui); });
    AddUpdate(ID_EDIT_REDO, [this](CCmdUI& ui) { OnUpdateEditRedo(ui); });
}

void CSchematView::OnEditUndo()
{
    if (!m_pDoc)
        return;
    EndKeyboardAction(0, 0, 0); // ---- keyboard: a running action's step is closed first
    if (IsEditingText() && m_pTextEditor) {
        if (m_pTextEditor->GetModify())
            CommitTextEdit(FALSE, TRUE);
        else
            EndTextEdit(TRUE);
    }
    m_pDoc->Undo();
}

void CSchematView::OnEditRedo()
{
    if (!m_pDoc)
        return;
    EndKeyboardAction(0, 0, 0); // ---- keyboard: a running action's step is closed first
    if (IsEditingText())
        EndTextEdit(TRUE);
    m_pDoc->Redo();
}

void CSchematView::OnUpdateEditUndo(CCmdUI& ui)
{
    const bool typed = IsEditingText() && m_pTextEditor && m_pTextEditor->GetModify();
    ui.Enable(typed || (m_pDoc && m_pDoc->CanUndo()) ? TRUE : FALSE);
}

void CSchematView::OnUpdateEditRedo(CCmdUI& ui)
{
    ui.Enable(m_pDoc && m_pDoc->CanRedo() ? TRUE : FALSE);
}
