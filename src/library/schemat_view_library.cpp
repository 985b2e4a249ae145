// Figures moved between a drawing view and the library bar: the selection put into the
// current library as a new item or in place of the selected item's figure.

#include "app/schemat_app.h"
#include "commands/transfer_support.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "library/library_bar.h"
#include "library/library_object.h"
#include "platform/files/file_exception.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <new>

namespace {

constexpr UINT ID_GET_LIBRARY_OBJECT = 32886;
constexpr UINT ID_PUT_INTO_LIBRARY = 32887;
constexpr UINT ID_REPLACE_LIBRARY_OBJECT = 33168;
constexpr UINT ID_COPY_LIBRARY_ITEM = 32978;
constexpr UINT IDS_NO_MEMORY = 33197;
constexpr UINT IDS_OLE_TO_LIBRARY = 33203;
constexpr UINT IDS_CHANGE_LIBRARY_ITEM = 33246;
constexpr UINT IDS_LIBRARY_ITEM_CHANGED = 33247;
constexpr UINT IDS_LIBRARY_ITEM_NOT_CHANGED = 33248;
constexpr DWORD kLibraryResizedBit = 0x200;
constexpr DWORD kLibraryStaleBits = 0x400000 | 0x800000 | 0x100;

/// A cell a library figure takes as a plain value: no formula, or only one generated relative
/// to a parent group, and not guarded.
bool FollowsLibraryRule(const CCell& cell)
{
    return !cell.IsGuarded() && (cell.IsPlainValue() || cell.IsParentRelative());
}

// Turns a parent-relative formula into a plain value. Guarded cells and cells with a formula of
// their own are left alone, and a plain cell has nothing to clear.
void ClearByLibraryRule(CCell& cell)
{
    if (FollowsLibraryRule(cell) && !cell.IsPlainValue())
        cell.ClearFormula();
}

/// The main frame's library bar; none without one.
CLibraryBar* AppLibraryBar()
{
    CSchematApp* app = GetSchematApp();
    return app ? app->GetLibraryBar() : nullptr;
}

} // namespace

void CSchematView::AddLibraryCommands()
{
    AddCommand(ID_GET_LIBRARY_OBJECT, [this] { OnGetLibraryObject(); });
    AddUpdate(ID_GET_LIBRARY_OBJECT, [](CCmdUI& ui) {
        const CLibraryBar* bar = AppLibraryBar();
        ui.Enable(bar && bar->HasCurrentItem(TRUE));
    });
    AddCommand(ID_PUT_INTO_LIBRARY, [this] { OnPutIntoLibrary(); });
    AddCommand(ID_REPLACE_LIBRARY_OBJECT, [this] { OnReplaceLibraryObject(); });
    // Putting and replacing share one enabling rule, as both need a selection and a current
    // library item list that the bar accepts.
    AddUpdate(ID_PUT_INTO_LIBRARY, [this](CCmdUI& ui) { OnUpdatePutIntoLibrary(ui); });
    AddUpdate(ID_REPLACE_LIBRARY_OBJECT, [this](CCmdUI& ui) { OnUpdatePutIntoLibrary(ui); });
    AddCommand(ID_COPY_LIBRARY_ITEM, [this] { OnCopyLibraryItem(); });
    // Copying stays enabled at all times; CopyLibraryItem answers FALSE by itself when no item is
    // selected.
    AddUpdate(ID_COPY_LIBRARY_ITEM, [](CCmdUI& ui) { ui.Enable(TRUE); });
}

// Moves the figure's pin to the origin and divides its size by the drawing scale, so that the
// figure stands at scale 1: at scale 2 a plain width of 200 becomes 100. The former pin, if asked
// for, is given in the same scale-1 units. The view's context must be present, as the scale comes
// from it and the changed cells are reported to it.
void CSchematView::RemoveDrawingScaleFromFigure(CFigure& figure, CDPoint* formerPin)
{
    CDrawContext& context = *m_pContext;
    const double scale = context.GetDrawingScale();
    // The pin has to be read before the next lines set it to zero.
    if (formerPin)
        *formerPin = CDPoint(figure.OriginX.GetValue(), figure.OriginY.GetValue());
    figure.OriginX.SetValue(0.0);
    figure.OriginY.SetValue(0.0);
    figure.SetParentTransform(FigureTransform());
    // Written as a negated comparison, the test also stops a scale that is not a number. The pin
    // has already been moved by then, and formerPin keeps its undivided value.
    if (scale == 1.0 || !(scale > 0.0))
        return;
    CDrawing* drawing = context.GetDrawing();
    context.BeginChange();
    figure.AddChangeFlags(kLibraryResizedBit);
    for (CCell* cell : {static_cast<CCell*>(&figure.Width), static_cast<CCell*>(&figure.Height)}) {
        // A size held by a guard or by a formula of its own keeps its value and is not divided.
        if (!FollowsLibraryRule(*cell))
            continue;
        ClearByLibraryRule(*cell);
        cell->SetValue(cell->GetValue() / scale);
        context.CellChanged(cell, &figure);
        figure.OnCellChanged(cell);
    }
    if (!figure.Is2D()) {
        // A 1-D figure keeps its begin and shortens its segment, coordinate by coordinate.
        const auto shorten = [&](CCell& begin, CCell& end) {
            // With begin 10, end 50 and scale 2, d is -20 and the end moves to 30. If the end may
            // not be changed, the begin moves to 50 - 20 = 30 instead; the length is 20 either
            // way. If neither may be changed, the coordinate stays.
            const double d = (begin.GetValue() - end.GetValue()) / scale;
            if (FollowsLibraryRule(end)) {
                ClearByLibraryRule(end);
                end.SetValue(begin.GetValue() - d);
                context.CellChanged(&end, &figure);
            } else if (FollowsLibraryRule(begin)) {
                ClearByLibraryRule(begin);
                begin.SetValue(end.GetValue() + d);
                context.CellChanged(&begin, &figure);
            }
        };
        shorten(figure.BeginX(), figure.EndX());
        shorten(figure.BeginY(), figure.EndY());
    }
    figure.ClearStateFlags(kLibraryStaleBits);
    // The scale becomes 1 while the change is still open, so that EndChange works on the resized
    // figure at scale 1. The real scale returns only after that, and a second change reports the
    // scale cell again.
    context.SetDrawingScale(1.0);
    if (drawing)
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    context.EndChange();

    context.SetDrawingScale(scale);
    // The drawing's own figures follow the restored scale again.
    context.BeginChange();
    if (drawing)
        context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
    context.EndChange();
    if (formerPin)
        *formerPin = CDPoint(formerPin->x / scale, formerPin->y / scale);
}

// Builds a free-standing copy of the selection at drawing scale 1, leaving the selected figures
// themselves in place. One figure is cloned, several are gathered in a group. The result is null
// when nothing but guides is selected, no figure is shown or the copy can't be made. The context
// is taken off before the copy is handed out, because it belongs to this view and the copy may
// outlive it.
std::unique_ptr<CFigure> CSchematView::BuildLibraryFigure(BOOL all, CDPoint* formerPin)
{
    int first = -1;
    const int count = CountSelectedNonGuides(&first);
    if (count == 0 || first < 0 || !m_pShownFigure)
        return nullptr;
    if (count > 1) {
        // Several figures travel as a transfer group, already at scale 1.
        CDPoint pin;
        std::unique_ptr<CGroupFigure> group = BuildSelectionGroup(all, &pin);
        if (!group)
            return nullptr;
        RemoveDrawingScaleFromGroup(*group);
        const double scale = m_pContext->GetDrawingScale();
        // The pin is divided as in the single-figure case; a scale of zero or less leaves it as it
        // is.
        if (formerPin)
            *formerPin = scale > 0.0 ? CDPoint(pin.x / scale, pin.y / scale) : pin;
        group->SetContext(nullptr);
        return group;
    }
    const SelectionEntry* entry = m_Selection[static_cast<std::size_t>(first)];
    // An active figure recorded in the entry is copied in preference to the entry's own figure.
    CFigure* source = entry->pActive ? entry->pActive : entry->pFigure;
    std::unique_ptr<CFigure> clone;
    // Running out of memory ends in the same message as a clone that comes back null.
    try {
        clone = source->Clone();
    } catch (const std::bad_alloc&) {
        clone.reset();
    }
    if (!clone) {
        AfxMessageBox(IDS_NO_MEMORY);
        return nullptr;
    }
    clone->SetParent(nullptr);
    // The clone has lost its parent, so the shown figure's transform stands in for it. The context
    // must be set before RemoveDrawingScaleFromFigure reports cell changes.
    clone->SetParentTransform(m_pShownFigure->GetOwnTransform());
    clone->SetContext(m_pContext.get());
    clone->CompileFormulas();
    // Parent-relative formulas have no parent to refer to any more. They are cleared here and not
    // left to RemoveDrawingScaleFromFigure, which returns at scale 1 before it clears any.
    for (CCell* cell : {static_cast<CCell*>(&clone->Width), static_cast<CCell*>(&clone->Height),
                        static_cast<CCell*>(&clone->OriginX),
                        static_cast<CCell*>(&clone->OriginY)})
        ClearByLibraryRule(*cell);
    if (!clone->Is2D()) {
        for (CCell* cell :
             {static_cast<CCell*>(&clone->BeginX()), static_cast<CCell*>(&clone->BeginY()),
              static_cast<CCell*>(&clone->EndX()), static_cast<CCell*>(&clone->EndY())})
            ClearByLibraryRule(*cell);
    }
    RemoveDrawingScaleFromFigure(*clone, formerPin);
    clone->RecalcGeometry();
    clone->UpdateBounds();
    clone->GetDisplayRect();
    clone->Unlink(0);
    clone->SetContext(nullptr);
    return clone;
}

// Adds two steps to BuildLibraryFigure: a selection containing an OLE figure is refused with a
// message, and the fonts the figure uses are collected from the drawing's table into the caller's.
// The fonts must travel along, since the library has a font table apart from the drawing's.
std::unique_ptr<CFigure> CSchematView::BuildLibraryFigureWithFonts(CFontTable& fonts)
{
    std::unique_ptr<CFigure> figure = BuildLibraryFigure(TRUE, nullptr);
    if (!figure)
        return nullptr;
    if (CSchematDoc::ContainsOleFigure(figure.get())) {
        AfxMessageBox(IDS_OLE_TO_LIBRARY);
        return nullptr;
    }
    if (CDrawing* drawing = m_pContext->GetDrawing())
        figure->CollectFonts(fonts, drawing->GetFonts());
    return figure;
}

BOOL CSchematView::PutSelectionIntoLibrary(CLibraryBar* bar)
{
    CFontTable fonts;
    std::unique_ptr<CFigure> figure = BuildLibraryFigureWithFonts(fonts);
    if (!figure)
        return FALSE;
    // The item's icon is the figure's thumbnail over the item frame.
    const std::unique_ptr<CBitmap> icon =
        m_pDoc ? m_pDoc->RenderLibraryPreview(figure.get()) : nullptr;
    // The icon is rendered above because the figure is given away here. Without a bar the index is
    // -1 and the answer FALSE, yet the change is still committed.
    const int index = bar ? bar->PutIntoLibrary(std::move(figure), icon.get(), &fonts) : -1;
    CommitChange();
    return index >= 0 ? TRUE : FALSE;
}

BOOL CSchematView::ReplaceLibraryObject(CLibraryBar* bar)
{
    CFontTable fonts;
    std::unique_ptr<CFigure> figure = BuildLibraryFigureWithFonts(fonts);
    if (!figure)
        return FALSE;
    const BOOL replaced = bar ? bar->ReplaceSelectedItem(figure, &fonts) : FALSE;
    // The user is told of both outcomes, but not when no figure could be built, as the function
    // has returned by then.
    MessageBox(LoadString(replaced ? IDS_LIBRARY_ITEM_CHANGED : IDS_LIBRARY_ITEM_NOT_CHANGED),
               LoadString(IDS_CHANGE_LIBRARY_ITEM), MB_OK | MB_ICONINFORMATION);
    CommitChange();
    return replaced;
}

void CSchematView::OnPutIntoLibrary()
{
    PutSelectionIntoLibrary(AppLibraryBar());
}

void CSchematView::OnReplaceLibraryObject()
{
    ReplaceLibraryObject(AppLibraryBar());
}

void CSchematView::OnUpdatePutIntoLibrary(CCmdUI& ui)
{
    const CLibraryBar* bar = AppLibraryBar();
    ui.Enable(!m_pTextFigure && !m_Selection.empty() && bar && bar->HasCurrentItem(TRUE));
}

BOOL CSchematView::GetLibraryObject(CLibraryBar* bar)
{
    if (!bar || !bar->HasCurrentItem(TRUE) || !m_pDoc || !m_pShownFigure)
        return FALSE;
    CWaitCursor wait;
    // The item comes in as it travels from the bar to an open document: a group holding a copy
    // of its figure at drawing scale 1, offered by a server item in the library format.
    CFigure* figure = bar->GetSelectedFigure();
    // A missing figure and a failed wrapping both leave the group null and share one message.
    std::unique_ptr<CGroupFigure> group = figure ? WrapFigureInGroup(*figure) : nullptr;
    if (!group) {
        AfxMessageBox(IDS_NO_MEMORY);
        return FALSE;
    }
    // After release() the local pointer no longer frees the group; it is in the item's hands.
    // Format, fonts and library object must be set before OnGetClipboardData asks the item for its
    // data.
    CSchmSrvrItem item(m_pDoc, group.release(), TRUE);
    item.SetNativeFormat(LibraryObjectClipboardFormat());
    item.SetFontTable(bar->GetCurrentFontTable());
    item.SetLibraryObject(bar->BuildLibraryObject());
    std::unique_ptr<COleDataSource> source = item.OnGetClipboardData(FALSE, nullptr, nullptr);
    if (!source) {
        AfxMessageBox(IDS_NO_MEMORY);
        return FALSE;
    }
    COleDataObject data;
    // The data object is given a bare pointer, so source must live until the paste is done. Being
    // declared earlier, it is also destroyed after data.
    data.Attach(source.get());
    const CPoint centre = GetClientCenter();
    CDPoint point(centre.x, centre.y);
    // The client centre is in device units; the paste wants the drop point in document
    // coordinates.
    point = m_pContext->DeviceToDocPoint(point);
    const BOOL placed = PasteOwnData(data, point);
    if (placed)
        m_pDoc->RefreshAllViews(nullptr, FALSE);
    return placed;
}

void CSchematView::OnGetLibraryObject()
{
    GetLibraryObject(AppLibraryBar());
}

// Offers the selected item through the same kind of server item as GetLibraryObject, but to the
// clipboard and without any message on failure.
BOOL CSchematView::CopyLibraryItem(CLibraryBar* bar)
{
    CFigure* figure = bar ? bar->GetSelectedFigure() : nullptr;
    if (!figure || !m_pDoc)
        return FALSE;
    // Whatever fails on the way takes the transfer group with it and leaves the clipboard as
    // it was; the bar says nothing either.
    try {
        std::unique_ptr<CGroupFigure> group = WrapFigureInGroup(*figure);
        if (!group)
            return FALSE;
        CSchmSrvrItem item(m_pDoc, group.release(), TRUE);
        item.SetNativeFormat(LibraryObjectClipboardFormat());
        item.SetLibraryObject(bar->BuildLibraryObject());
        item.SetFontTable(bar->GetCurrentFontTable());
        // Other programs get the item's picture as an enhanced metafile, drawn when asked for.
        item.DelayEnhMetaFile();
        return item.CopyToClipboard(TRUE);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return FALSE;
}

void CSchematView::OnCopyLibraryItem()
{
    CopyLibraryItem(AppLibraryBar());
}
