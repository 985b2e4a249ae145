// Restoring a document's windows from a workspace record: the drawing window that shows a page
// is reused for the first page record, further page windows and group windows are opened, and
// each frame takes its place in the stacking order restored when the whole workspace is read.

#include "document/drawing_view_link.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/workspace_records.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "table/grid_view.h"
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

/// The record's tool and, when it has one, its placement go to the view and its frame, which
/// takes the record's place in the stacking order restored at the end of the reading.
void ApplyRecord(CDrawingViewLink& view, const WorkspaceWindowRecord& record)
{
    view.SetTool(record.tool);
    if (record.hasPlacement)
        view.SetFramePlacement(record.placement);
    if (auto* drawingView = dynamic_cast<CSchematView*>(&view)) {
        if (CFrameWnd* frame = drawingView->GetParentFrame())
            GetWorkspaceState().frameZOrder.emplace_back(frame, record.zOrder);
    }
}

} // namespace

BOOL CSchematDoc::RestoreWorkspaceWindows(const WorkspaceDocumentRecord& entry)
{
    CDrawingViewLink* pageView = FindPageView(m_drawingViews);
    if (!pageView)
        return FALSE;
    BOOL restored = TRUE;
    bool firstPage = true;
    COpenDocuments& lists = GetOpenDocuments();
    for (const WorkspaceWindowRecord& record : entry.views) {
        // The frames made for this record take its placement when they are created.
        lists.m_nPendingPlacementFlags = record.placement.flags;
        lists.m_PendingNormalRect = record.placement.rcNormalPosition;
        const bool isPageWindow =
            record.kind == WorkspaceWindowRecord::kDrawingWindow && record.figureId == 0;
        CPage* page = m_drawing.GetPage(record.pageIndex);
        CGroupFigure* root = page ? page->GetRoot() : nullptr;
        if (isPageWindow) {
            // A page the document no longer has is skipped; the other records are restored.
            if (!root || !root->FindById(0)) {
                restored = FALSE;
                continue;
            }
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
            ApplyRecord(*view, record);
            continue;
        }
        CFigure* figure = FindRecordFigure(*this, record);
        if (!figure) {
            restored = FALSE;
            continue;
        }
        if (record.kind == WorkspaceWindowRecord::kDrawingWindow) {
            CDrawingViewLink* view =
                OpenEditGroupWindow(static_cast<CGroupFigure*>(figure), 1, nullptr, page);
            if (!view) {
                restored = FALSE;
                continue;
            }
            ApplyRecord(*view, record);
            continue;
        }
        // A shape table window, opened by the page view on the record's figure.
        auto* opener = dynamic_cast<CSchematView*>(pageView);
        CGridView* table = record.kind == WorkspaceWindowRecord::kShapeTableWindow && opener
                               ? opener->ShowShapeTable(figure)
                               : nullptr;
        if (!table) {
            restored = FALSE;
            continue;
        }
        if (CFrameWnd* frame = table->GetParentFrame()) {
            if (record.hasPlacement)
                frame->SetWindowPlacement(&record.placement);
            GetWorkspaceState().frameZOrder.emplace_back(frame, record.zOrder);
        }
    }
    RefreshAllViews(nullptr, FALSE);
    return restored;
}
