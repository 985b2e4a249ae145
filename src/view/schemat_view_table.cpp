// The drawing view opens the shape table window of a figure.

#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/frame_wnd.h"
#include "table/grid_view.h"
#include "view/schemat_view.h"

namespace {

// Opens a shape table window for one figure: the drawing view picks the figure, the document
// template builds a frame, and the grid view in that frame gets its document and figure before the
// frame is first updated and shown.
constexpr UINT kTableTemplate = 240;

} // namespace

CGridView* CSchematView::ShowShapeTable(CFigure* figure)
{
    // A given figure is taken as it is; the search for the first selected figure that is not a
    // guide runs only for null.
    if (!figure) {
        for (const SelectionEntry* entry : m_Selection) {
            if (entry && entry->pFigure && entry->pFigure->GetType() != FigureType::Guide) {
                figure = entry->pFigure;
                break;
            }
        }
    }
    if (!figure || !m_pDoc)
        return nullptr;
    // A selected group with an active member shows the member.
    if (CFigure* active = GetActiveFigure(figure))
        figure = active;
    CDocTemplate* docTemplate = CSchematDoc::FindDocTemplate(kTableTemplate);
    CFrameWnd* frame = docTemplate ? docTemplate->CreateNewFrame(m_pDoc, nullptr) : nullptr;
    if (!frame)
        return nullptr;
    auto* table = dynamic_cast<CGridView*>(frame->GetActiveView());
    if (!table) {
        frame->DestroyWindow();
        return nullptr;
    }
    table->AttachDocument(m_pDoc);
    table->SetFigure(figure);
    frame->SetActiveView(table);
    docTemplate->InitialUpdateFrame(frame, m_pDoc, TRUE);
    return table;
}
