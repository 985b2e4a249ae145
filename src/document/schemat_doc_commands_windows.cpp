// Restoring a document's windows from a workspace record: the drawing window that shows a page
// is reused for the first page record, further page windows and group windows are opened.

#include "document/drawing_view_link.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/workspace_records.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "view/schemat_view.h"

namespace {

/// A drawing view of the document that shows a page's root group.
CDrawingViewLink* FindPageView(const std::vector<CDrawingViewLink*>& views)
{
    for (CDrawingViewLink* view : views) {
        const CGroupFigure* shown = view->GetShownFigure();
        if (shown && const_cast<CGroupFigure*>(shown)->GetId() == 0)
            return view;
    }
    return nullptr;
}

/// The record's tool and, when it has one, its placement go to the view and its frame.
void ApplyRecord(CDrawingViewLink& view, const WorkspaceViewEntry& record)
{
    view.SetTool(record.tool);
    if (record.hasPlacement)
        view.SetFramePlacement(record.placement);
}

} // namespace

BOOL CSchematDoc::RestoreWorkspaceWindows(const WorkspaceDocumentEntry& entry)
{
    CDrawingViewLink* pageView = FindPageView(m_drawingViews);
    if (!pageView)
        return FALSE;
    BOOL restored = TRUE;
    bool firstPage = true;
    COpenDocuments& lists = GetOpenDocuments();
    for (const WorkspaceViewEntry& record : entry.views) {
        // The frames made for this record take its placement when they are created.
        lists.m_nPendingPlacementFlags = record.placement.flags;
        lists.m_PendingNormalRect = record.placement.rcNormalPosition;
        const bool isPageWindow =
            record.kind == WorkspaceViewEntry::kDrawingWindow && record.figureId == 0;
        CPage* page = m_drawing.GetPage(record.pageIndex);
        CGroupFigure* root = page ? page->GetRoot() : nullptr;
        if (isPageWindow) {
            // A page the document lacks ends the restore; the windows opened so far stay.
            if (!root || !root->FindById(0))
                return FALSE;
            CDrawingViewLink* view = pageView;
            if (firstPage) {
                view->GoToPage(record.pageIndex);
                view->SelectPageTab(record.pageIndex);
                firstPage = false;
            } else {
                view = OpenPageWindow(root, record.pageIndex);
            }
            if (!view) {
                restored = FALSE;
                continue;
            }
            // FIXME: the frame takes the record's z-order in the application's frame order once
            // the main frame keeps that order.
            ApplyRecord(*view, record);
            continue;
        }
        CFigure* figure = root ? root->FindById(record.figureId) : nullptr;
        if (!figure || figure->GetType() == FigureType::Guide) {
            restored = FALSE;
            continue;
        }
        if (record.kind == WorkspaceViewEntry::kDrawingWindow) {
            CDrawingViewLink* view =
                figure->GetType() == FigureType::Group
                    ? OpenEditGroupWindow(static_cast<CGroupFigure*>(figure), 1, nullptr, page)
                    : nullptr;
            if (!view) {
                restored = FALSE;
                continue;
            }
            view->SetTool(record.tool);
            continue;
        }
        // FIXME: shape table windows are restored once the shape table window exists.
        restored = FALSE;
    }
    RefreshAllViews(nullptr, FALSE);
    return restored;
}
