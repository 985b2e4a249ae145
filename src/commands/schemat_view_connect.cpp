// Smart Connect and Direct Connect of the drawing view: the first selected figure that is
// neither a guide nor a routed connector is joined to each further one by a new connector
// glued at both ends, in one undo step.

#include "commands/view_edit_pattern.h"
#include "platform/framework/cmd_ui.h"
#include "view/schemat_view.h"

#include <vector>

namespace {

constexpr UINT ID_SMART_CONNECT = 32841;
constexpr UINT ID_DIRECT_CONNECT = 33215;
constexpr TargetQuery kConnectable{TargetFilter::NotGuide | TargetFilter::NotRouted};

} // namespace

void CSchematView::OnConnectSelection(BOOL direct)
{
    if (!m_pDoc)
        return;
    const std::vector<CFigure*> figures = CollectViewTargets(*this, kConnectable);
    if (figures.empty())
        return;
    BeginWaitCursor();
    // The connectors open their own change batch.
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    pattern.NoteFiguresAddedOrRemoved();
    ConnectFigures(figures, direct, TRUE);
    pattern.Finish();
    EndWaitCursor();
}

void CSchematView::OnUpdateConnect(CCmdUI& ui)
{
    ui.Enable(CountViewTargets(*this, kConnectable) >= 2 ? TRUE : FALSE);
}

void CSchematView::AddConnectCommands()
{
    AddCommand(ID_SMART_CONNECT, [this] { OnConnectSelection(FALSE); });
    AddCommand(ID_DIRECT_CONNECT, [this] { OnConnectSelection(TRUE); });
    for (UINT id : {ID_SMART_CONNECT, ID_DIRECT_CONNECT})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateConnect(ui); });
}
