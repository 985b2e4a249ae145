// The document's side of the drawing views: after a change of the model it tells each view
// what to repaint, recompute or forget.

#include "document/drawing_view_link.h"
#include "document/edit_record.h"
#include "document/main_menu_link.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/table_view_link.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <string>
#include <vector>

namespace {

constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;

CMainMenuLink* s_pMainMenu = nullptr;

/// Whether the view shows the page that holds the figure: the figure is the page root of the
/// view's context or one of its members. Searched by address, not by id: a figure built
/// without a page has the root's id 0.
bool ViewHoldsFigure(CDrawingViewLink& view, CFigure* figure)
{
    CDrawContext* context = view.GetDrawContext();
    CFigure* root = context ? context->GetPageRoot() : nullptr;
    if (!root || !figure)
        return false;
    return root == figure || root->Contains(figure);
}

/// Tells every view that shows a figure. The views are walked by index, so that a view may
/// leave the list while it is told.
template <class Tell>
void ForEachShowingView(const std::vector<CDrawingViewLink*>& views, Tell tell)
{
    for (std::size_t i = 0; i < views.size(); ++i) {
        CDrawingViewLink* view = views[i];
        if (view->GetShownFigure())
            tell(*view);
    }
}

} // namespace

void CSchematDoc::UpdateViewsOfFigure(CFigure* figure, CDRect rect)
{
    ForEachShowingView(m_drawingViews, [&](CDrawingViewLink& view) {
        if (!ViewHoldsFigure(view, figure))
            return;
        view.GetDrawContext()->SetChangeRect(rect);
        view.InvalidateChangeRect();
    });
    // By index: a table may leave the list while it is told.
    for (std::size_t i = 0; i < m_tableViews.size(); ++i) {
        if (figure && m_tableViews[i]->ShowsFigure(figure))
            m_tableViews[i]->SyncWithFigure();
    }
}

void CSchematDoc::UpdateSelectionFrames()
{
    ForEachShowingView(m_drawingViews, [](CDrawingViewLink& view) { view.ComputeHandleBounds(); });
}

void CSchematDoc::RevalidateSelectionsOf(CFigure* figure)
{
    ForEachShowingView(m_drawingViews,
                       [figure](CDrawingViewLink& view) { view.RevalidateSelection(figure); });
}

void CSchematDoc::RefreshAllViews(const void* hint, BOOL rebuild)
{
    // Every shape table builds its sections again, or is brought in step with its figure.
    for (std::size_t i = 0; i < m_tableViews.size(); ++i) {
        if (rebuild)
            m_tableViews[i]->BuildSections();
        else
            m_tableViews[i]->SyncWithFigure();
    }
    // Every drawing view is repainted; one that shows no figure yet has nothing more to do.
    UpdateAllViews();
    ForEachShowingView(m_drawingViews, [hint](CDrawingViewLink& view) {
        view.GetShownFigure()->UpdateTextFields();
        CDrawContext* context = view.GetDrawContext();
        if (!hint || !context)
            return;
        context->SetChangeRect(context->DeviceToDocRect(view.GetClientArea()));
        view.InvalidateChangeRect();
    });
}

void CSchematDoc::ShiftSelectionMarks(int row, CFigure* figure, int markKind)
{
    for (std::size_t i = 0; i < m_drawingViews.size(); ++i)
        m_drawingViews[i]->ShiftSelectionMarks(row, figure, markKind);
}

void CSchematDoc::RelayoutViews(BOOL scaleChanged)
{
    // The tables show lengths in the drawing's units: they are painted again.
    for (std::size_t i = 0; i < m_tableViews.size(); ++i)
        m_tableViews[i]->RepaintTable();
    ForEachShowingView(m_drawingViews, [scaleChanged](CDrawingViewLink& view) {
        if (scaleChanged)
            view.ResetZoomAfterScaleChange();
        else
            view.RelayoutFromClientSize();
    });
}

void CSchematDoc::UpdateScrollRanges()
{
    const bool pageBreaks = m_bShowPageBreaks && m_drawing.GetPrintFitMode() != 0;
    ForEachShowingView(m_drawingViews, [pageBreaks](CDrawingViewLink& view) {
        view.UpdateScrollRanges();
        if (pageBreaks)
            view.RecomputePageBreaks();
    });
}

void CSchematDoc::RebindOtherViews(CDrawingViewLink* leaving)
{
    ForEachShowingView(m_drawingViews, [leaving](CDrawingViewLink& view) {
        if (&view != leaving)
            view.GetShownFigure()->SetContext(view.GetDrawContext());
    });
}

void CSchematDoc::RefreshSmartSelections()
{
    ForEachShowingView(m_drawingViews,
                       [](CDrawingViewLink& view) { view.RefreshSmartSelection(); });
}

void CSchematDoc::RollBackRecordingStep(CFigure* hint)
{
    CUndoHistory& history = m_drawing.GetUndoHistory();
    CEditStep* step = history.GetRecordingStep();
    if (!step)
        return;
    const BOOL recording = history.IsRecording();
    history.SetRecording(FALSE);
    // Newest first: each record puts back the state from before its change.
    for (std::size_t i = 0; i < step->GetSize(); ++i) {
        if (CEditRecord* record = step->GetAt(i))
            RunEditRecord(*record, FALSE);
    }
    if (hint)
        hint->Invalidate();
    history.SetRecording(recording);
}

void CSchematDoc::UpdateUndoMenu()
{
    CMainMenuLink* menu = s_pMainMenu;
    if (!menu || menu->GetWindowClassName() != "CMainFrame")
        return;
    std::string current;
    if (!menu->GetMenuItemText(ID_EDIT_UNDO, current) || current.empty())
        return;
    menu->SetMenuItemText(ID_EDIT_UNDO, GetUndoMenuText());
    menu->SetMenuItemText(ID_EDIT_REDO, GetRedoMenuText());
}

void CSchematDoc::UpdateFrameCounts()
{
    NumberDrawingWindows();
    // The document name is left out while a template is read into the new document.
    const BOOL addName = GetOpenDocuments().m_nOpeningTemplate == 1 ? FALSE : TRUE;
    for (std::size_t i = 0; i < m_drawingViews.size(); ++i) {
        CDrawingViewLink* view = m_drawingViews[i];
        if (view->IsViewVisible())
            view->UpdateFrameTitle(addName);
    }
    UpdateUndoMenu();
}

void CSchematDoc::SetMainMenuLink(CMainMenuLink* link)
{
    s_pMainMenu = link;
}

CMainMenuLink* CSchematDoc::GetMainMenuLink()
{
    return s_pMainMenu;
}
