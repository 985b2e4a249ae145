// Copy, Cut, Paste (the menu's at the window centre, the context menu's at the press point),
// Paste in Place and Duplicate of the drawing view. While text is edited in place, Copy, Cut
// and Paste work on the editor's text.

#include "app/app_settings.h"
#include "commands/transfer_support.h"
#include "commands/view_edit_pattern.h"
#include "core/clipboard_text.h"
#include "core/text_utilities.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "platform/files/file_exception.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace {

constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_PASTE_AT_PRESS = 33166;
constexpr UINT ID_EDIT_PASTE_IN_PLACE = 32772;
constexpr UINT ID_EDIT_DUPLICATE = 32820;

/// The distance of a duplicate from its source at drawing scale 1 (3.3 mm).
constexpr double kDuplicateOffset = 33.0;
constexpr DWORD kEndsChangeBits = 0x100 | 0x400000 | 0x800000;
constexpr DWORD kGlueChangeBits = 0x100000 | 0x200000;
/// Shown when the program's own data on the clipboard cannot be read.
constexpr const char* kUnreadableData = "The clipboard data cannot be read.";
/// The window the view reads the clipboard's text for (any but none).
constexpr HWND kClipboardReader = 1;

bool HasOwnData(const COleDataObject& data)
{
    return data.IsDataAvailable(NativeClipboardFormat()) ||
           data.IsDataAvailable(LibraryObjectClipboardFormat());
}

/// Whether the editor's selection holds text.
bool EditorHasSelection(const CTextEditCtrl* editor)
{
    if (!editor)
        return false;
    long start = 0;
    long end = 0;
    editor->GetSel(start, end);
    return start != end;
}

} // namespace

// ---- Copy and Cut

BOOL CSchematView::CopyEditorText()
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!IsEditingText() || !EditorHasSelection(editor))
        return FALSE;
    std::string text = editor->GetSelText();
    EscapeChar(text, '\n', '\r');
    editor->GetSelectionCharFormat(m_ClipboardCharFormat);
    const BYTE charset = m_ClipboardCharFormat.bCharSet;
    SetClipboardText(0, text, &charset);
    return TRUE;
}

void CSchematView::OnEditCopy()
{
    if (IsEditingText()) {
        CopyEditorText();
        return;
    }
    CopySelectionAsObject(TRUE);
}

void CSchematView::OnEditCut()
{
    if (IsEditingText()) {
        if (CopyEditorText())
            m_pTextEditor->Clear();
        return;
    }
    // The figures are deleted only once the clipboard holds them.
    if (!CopySelectionAsObject(FALSE))
        return;
    if (DeleteSelection(TRUE, TRUE))
        m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// ---- Paste

BOOL CSchematView::PasteClipboardText(CDPoint point)
{
    std::string text;
    BYTE charset = 1; // DEFAULT_CHARSET
    if (!GetClipboardText(kClipboardReader, &text, &charset))
        return FALSE;
    return InsertPastedText(std::move(text), charset, point);
}

BOOL CSchematView::PasteOwnData(COleDataObject& data, CDPoint point)
{
    try {
        return PasteNative(data, point);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    AfxMessageBox(kUnreadableData, MB_OK);
    return FALSE;
}

void CSchematView::PasteAt(CDPoint point, CPoint device, BOOL pictureFirst)
{
    if (!m_pDoc || !m_pContext)
        return;
    CWaitCursor wait;
    if (IsEditingText()) {
        if (IsClipboardFormatAvailable(CF_TEXT)) {
            PasteClipboardText(point);
            return;
        }
        EndTextEdit(TRUE);
    }
    COleDataObject data;
    if (!data.AttachClipboard())
        return; // the clipboard is held by another window: nothing changed
    if (HasOwnData(data)) {
        PasteOwnData(data, point);
        return;
    }
    if (!pictureFirst) {
        if (PasteOleObject(data, device.x, device.y))
            return;
        if (data.IsDataAvailable(CF_BITMAP) && PasteBitmap(data, device.x, device.y))
            return;
        if ((data.IsDataAvailable(CF_METAFILEPICT) || data.IsDataAvailable(CF_ENHMETAFILE)) &&
            PasteMetafile(data, device.x, device.y))
            return;
        PasteText(data, point);
        return;
    }
    // The context menu's Paste takes a bitmap or a metafile as a picture before OLE.
    if (data.IsDataAvailable(CF_BITMAP)) {
        if (!PasteBitmap(data, device.x, device.y))
            PasteOleObject(data, device.x, device.y);
        return;
    }
    if (data.IsDataAvailable(CF_METAFILEPICT) || data.IsDataAvailable(CF_ENHMETAFILE)) {
        if (!PasteMetafile(data, device.x, device.y))
            PasteOleObject(data, device.x, device.y);
        return;
    }
    if (!PasteOleObject(data, device.x, device.y))
        PasteText(data, point);
}

void CSchematView::OnEditPaste()
{
    if (!m_pContext)
        return;
    const CPoint centre = GetClientCenter();
    PasteAt(CenterInDocument(), centre, FALSE);
}

void CSchematView::OnEditPasteAtPress()
{
    if (!m_pContext)
        return;
    const POINT device = m_pContext->DocToDevicePoint(m_ptPress);
    PasteAt(m_ptPress, CPoint(device.x, device.y), TRUE);
}

void CSchematView::OnEditPasteInPlace()
{
    if (!m_pDoc || !m_pContext)
        return;
    if (!IsClipboardFormatAvailable(NativeClipboardFormat())) {
        OnEditPaste();
        return;
    }
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    CWaitCursor wait;
    if (IsEditingText())
        EndTextEdit(TRUE);
    NativeClipboardData read;
    try {
        if (!ReadTransferData(data, read))
            return;
    } catch (const CException&) {
        AfxMessageBox(kUnreadableData, MB_OK);
        return;
    } catch (const std::bad_alloc&) {
        AfxMessageBox(kUnreadableData, MB_OK);
        return;
    }
    // Data copied without a position, or a library object's, lands at the window centre.
    if (read.libraryObject)
        read.origin.reset();
    const bool placed = read.origin.has_value();
    const std::vector<CFigure*> added = InsertTransferGroup(read, nullptr);
    FinishPaste();
    // The front-most new figure is brought into view.
    if (placed && !added.empty())
        ScrollFigureIntoView(added.back());
}

void CSchematView::ScrollFigureIntoView(CFigure* figure)
{
    // A guide spans the page: it is never scrolled to.
    if (!figure || !m_pContext || figure->GetType() == FigureType::Guide)
        return;
    const CDPoint min = figure->GetBoundsMin();
    const CDPoint max = figure->GetBoundsMax();
    ScrollKeyPointIntoView(CDPoint((min.x + max.x) / 2, (min.y + max.y) / 2), -1);
}

// ---- Duplicate

void CSchematView::OnEditDuplicate()
{
    if (m_Selection.empty() || !m_pShownFigure || !m_pDoc || IsEditingText())
        return;
    CDrawContext& context = *m_pContext;
    const double scale = context.GetDrawingScale();
    const CDPoint offset(kDuplicateOffset * scale, kDuplicateOffset * scale);
    CWaitCursor wait;
    CIdRenumbering renumbering(context);
    const CDrawing* drawing = context.GetDrawing();
    const int layer = drawing ? drawing->GetCurrentLayer() : 0;

    std::vector<CFigure*> sources;
    for (const auto& child : m_pShownFigure->GetChildren())
        sources.push_back(child.get());
    std::vector<CFigure*> clones;
    std::vector<int> selectionIndex;
    for (CFigure* source : sources) {
        const int index = FindSelectionIndex(source);
        if (index < 0)
            continue;
        std::unique_ptr<CFigure> clone;
        try {
            clone = source->Clone();
        } catch (const std::bad_alloc&) {
            clone.reset();
        }
        if (!clone)
            continue; // a figure that cannot be copied is left out
        clone->SetContext(&context);
        clone->AssignNewId();
        clone->SetLayer(layer);
        clones.push_back(clone.get());
        selectionIndex.push_back(index);
        m_pShownFigure->AddChild(std::move(clone));
    }
    if (clones.empty())
        return;

    DeselectByLayer(-1);
    m_pDoc->BeginEdit();
    context.BeginChange();
    if (CPage* page = context.GetPage())
        page->SetExtentPending(TRUE);
    for (CFigure* clone : clones) {
        if (clone->GetType() == FigureType::Group) {
            std::vector<CFigure*> only{clone};
            clone->AttachToContext(&context, &only);
        } else {
            clone->CompileFormulas();
            clone->UpdateTextFields();
        }
    }
    renumbering.End();

    std::vector<ControlPointRecord> controls;
    // One list of the clones serves every move record of the step.
    const auto movedTogether = std::make_shared<const CFigureList>(clones);
    // The clones' removal is recorded before their moves, so that Undo moves them back while
    // they are still on the page and then takes them out, and Redo puts them back and then
    // moves them: a move undone on a figure already taken out would have the page's pass glue
    // that figure to the guides.
    for (CFigure* clone : clones)
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, clone, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    for (std::size_t i = 0; i < clones.size(); ++i) {
        CFigure* clone = clones[i];
        const bool oneD = !clone->Is2D();
        const int beginKind = clone->GetBeginConnectKind();
        const int endKind = clone->GetEndConnectKind();
        if (oneD) {
            if (beginKind == 1)
                clone->SetBeginConnectKind(0);
            if (endKind == 1)
                clone->SetEndConnectKind(0);
        }
        clone->MoveByUndoable(offset, movedTogether);
        if (oneD) {
            clone->SetBeginConnectKind(beginKind);
            clone->SetEndConnectKind(endKind);
        }
        const auto rows = clone->GetControls();
        const int fixed = clone->CountFixedRoutePoints();
        for (int k = 0; k < fixed && static_cast<std::size_t>(k) < rows.size(); ++k) {
            const CControlRow& row = *rows[static_cast<std::size_t>(k)];
            controls.push_back(ControlPointRecord{static_cast<int>(i), k,
                                                  CDPoint(row.X.GetValue(), row.Y.GetValue())});
        }
        if (oneD)
            clone->AddChangeFlags(kEndsChangeBits);
        clone->AddChangeFlags(kGlueChangeBits);
    }
    // The clones are selected in the order their sources were; the remembered order of a smart
    // selection is taken once they have joined, not copied again for each.
    std::vector<std::size_t> order(clones.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&selectionIndex](std::size_t a, std::size_t b) {
        return selectionIndex[a] < selectionIndex[b];
    });
    const std::size_t selectedBefore = m_Selection.size();
    for (const std::size_t i : order)
        SelectFigure(clones[i], FALSE);
    if (m_Selection.size() != selectedBefore && m_Selection.size() > 1 &&
        GetAppSettings().m_nSmartSelection != 0)
        m_SelectionOrder = GetSelectedFigures();
    context.EndChange();
    // A clone's glue to other clones is made as its renumbered glue formulas are evaluated:
    // its records follow once the change is done.
    for (CFigure* clone : clones) {
        if (clone->Is2D())
            continue;
        if (clone->GetBeginConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, clone, 0));
        if (clone->GetEndConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, clone, 0));
    }
    MoveFiguresWithUndo(controls, clones);
    m_pDoc->EndEdit();
    if (CPage* page = context.GetPage())
        page->FlushUpdates();
    m_pDoc->UpdateScrollRanges();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// ---- Update handlers

void CSchematView::OnUpdateEditCopy(CCmdUI& ui)
{
    if (IsEditingText()) {
        ui.Enable(EditorHasSelection(m_pTextEditor.get()) ? TRUE : FALSE);
        return;
    }
    ui.Enable(CountSelectedNonGuides(nullptr) > 0 ? TRUE : FALSE);
}

void CSchematView::OnUpdateEditCut(CCmdUI& ui)
{
    if (IsEditingText()) {
        ui.Enable(EditorHasSelection(m_pTextEditor.get()) ? TRUE : FALSE);
        return;
    }
    const TargetQuery query{TargetFilter::NotGuide | TargetFilter::TopLevel};
    ui.Enable(CountViewTargets(*this, query) > 0 ? TRUE : FALSE);
}

void CSchematView::OnUpdateEditPaste(CCmdUI& ui)
{
    if (IsEditingText()) {
        ui.Enable(IsClipboardFormatAvailable(CF_TEXT));
        return;
    }
    // No object of another program can be embedded here, so pictures count in its place.
    const bool offered = IsClipboardFormatAvailable(NativeClipboardFormat()) ||
                         IsClipboardFormatAvailable(LibraryObjectClipboardFormat()) ||
                         IsClipboardFormatAvailable(CF_TEXT) ||
                         IsClipboardFormatAvailable(CF_DIB) ||
                         IsClipboardFormatAvailable(CF_BITMAP) ||
                         IsClipboardFormatAvailable(CF_ENHMETAFILE);
    ui.Enable(offered ? TRUE : FALSE);
}

void CSchematView::OnUpdateEditDuplicate(CCmdUI& ui)
{
    ui.Enable(!IsEditingText() && !m_Selection.empty() ? TRUE : FALSE);
}

void CSchematView::AddClipboardCommands()
{
    AddCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    AddCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    AddCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    AddCommand(ID_EDIT_PASTE_AT_PRESS, [this] { OnEditPasteAtPress(); });
    AddCommand(ID_EDIT_PASTE_IN_PLACE, [this] { OnEditPasteInPlace(); });
    AddCommand(ID_EDIT_DUPLICATE, [this] { OnEditDuplicate(); });
    AddUpdate(ID_EDIT_COPY, [this](CCmdUI& ui) { OnUpdateEditCopy(ui); });
    AddUpdate(ID_EDIT_CUT, [this](CCmdUI& ui) { OnUpdateEditCut(ui); });
    for (UINT id : {ID_EDIT_PASTE, ID_EDIT_PASTE_AT_PRESS, ID_EDIT_PASTE_IN_PLACE})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateEditPaste(ui); });
    AddUpdate(ID_EDIT_DUPLICATE, [this](CCmdUI& ui) { OnUpdateEditDuplicate(ui); });
}
