// Centre Page, Centre Horizontally and Centre Vertically of the drawing view: the selected
// figures move as one block so that the centre of their boxes comes onto the page centre, or
// onto one of its centre lines; connectors glued to moved figures follow, and the view scrolls
// to the page centre.

#include "commands/view_edit_pattern.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/wait_cursor.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cstddef>
#include <memory>
#include <vector>

void CSchematView::CentreSelectionOnPage(bool alongX, bool alongY)
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    // A 1-D figure glued at both ends to listed figures stays out: it follows them.
    std::vector<CFigure*> list = GetSelectedFigures();
    for (std::size_t i = list.size(); i-- > 0;) {
        if (!list[i]->IsFreeOfTargets(list))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    CDPoint centre;
    if (list.empty() || !GetFiguresCenter(list, centre))
        return; // guides only, or figures on hidden or locked layers
    const CWaitCursor wait;
    const CDPoint page = m_pContext->GetPageCenter();
    const CDPoint offset(alongX ? page.x - centre.x : 0.0, alongY ? page.y - centre.y : 0.0);

    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    m_pContext->BeginChange();
    std::vector<ControlPointRecord> routePoints;
    // One list of the moved figures serves every move record of the step.
    const auto shared = std::make_shared<const CFigureList>(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        CFigure* figure = list[i];
        pattern.Bind(*figure);
        // An end glued to a point keeps its glue only where its target moves along.
        const bool oneD = !figure->Is2D();
        const int beginKind = figure->GetBeginConnectKind();
        const int endKind = figure->GetEndConnectKind();
        if (oneD) {
            if (beginKind == 1)
                figure->SetBeginConnectKind(0);
            if (endKind == 1)
                figure->SetEndConnectKind(0);
        }
        figure->MoveByUndoable(offset, shared);
        if (oneD) {
            figure->SetBeginConnectKind(beginKind);
            figure->SetEndConnectKind(endKind);
        }
        const auto rows = figure->GetControls();
        const int fixed = figure->CountFixedRoutePoints();
        for (int k = 0; k < fixed && static_cast<std::size_t>(k) < rows.size(); ++k) {
            const CControlRow& row = *rows[static_cast<std::size_t>(k)];
            routePoints.push_back(ControlPointRecord{static_cast<int>(i), k,
                                                     CDPoint(row.X.GetValue(), row.Y.GetValue())});
        }
        figure->AddChangeFlags(ChangeBit::SizeOnParent);
        figure->AddChangeFlags(ChangeBit::PositionOnParent);
    }
    m_pContext->EndChange();
    MoveFiguresWithUndo(routePoints, list);
    pattern.Finish();

    // Along the centring axis only: the other coordinate 0 is never scrolled to.
    POINT target = m_pContext->DocToDevicePoint(page);
    if (!alongY)
        target.y = 0;
    if (!alongX)
        target.x = 0;
    if (EnsureVisible(target, nullptr))
        ScrollToPosition(target.x, target.y, FALSE);
    UpdateScrollRanges();
}

void CSchematView::OnUpdateCentre(CCmdUI& ui)
{
    ui.Enable(!m_Selection.empty() && !IsEditingText() ? TRUE : FALSE);
}
