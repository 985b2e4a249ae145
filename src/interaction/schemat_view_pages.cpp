// The drawing view's pages and windows: the view settings a file carries, the page tabs, New
// Window and the context a group window renders with.

#include "app/child_frm.h"
#include "app/schemat_app.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/saved_view_state.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "interaction/layer_box.h"
#include "platform/controls/combo_box.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/wait_cursor.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace {

/// The page-tab bar of the view's frame; none for a frame without page tabs.
CLayerBar* PageTabsOf(CFrameWnd* frame)
{
    auto* child = dynamic_cast<CChildFrame*>(frame);
    return child ? child->GetPageTabBar() : nullptr;
}

/// The document's title without the page part a frame once added (" - ..."), as SetTitle
/// takes it again.
std::string TitleWithoutPage(const std::string& title)
{
    const std::size_t separator = title.find(" - ");
    return separator == std::string::npos ? title : title.substr(0, separator);
}

} // namespace

void CSchematView::SetActivePage(int index)
{
    if (!m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    m_pContext->SetDrawing(&drawing);
    m_pContext->RecalcScale();
    // An index outside the pages leaves the page as it was.
    if (CPage* page = drawing.GetPage(index)) {
        m_nPageIndex = index;
        m_pContext->SetPage(page);
    }
    CPage* page = m_pContext->GetPage();
    if (!page)
        return;
    m_pDoc->BindPageToContext(*page, *m_pContext);
    SetShownFigure(page->GetRoot());

    // A page smaller than the window is centred.
    if (IsWindow()) {
        RECT client;
        GetClientRect(&client);
        ComputePageOffset(client.right, client.bottom);
    }
    UpdateScrollPositions();

    // The largest zoom the page allows, at most 100 %.
    const double zoom = std::min(GetZoomLimit(), 1.0);
    m_dLastZoom = zoom;
    if (SetZoomAndScale(zoom, m_pContext->GetDrawingScale())) {
        m_dZoom = zoom;
        ApplyZoom(TRUE);
        m_pContext->RecalcScale();
    }
    m_dZoom = zoom;
    OnZoomAllObjects();
    FillLayerCombo();
}

void CSchematView::GoToPage(int index)
{
    if (!m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    CPage* page = drawing.GetPage(index);
    if (!page)
        return;
    CPage* current = m_pContext->GetPage();
    if (current && current != page && drawing.GetPage(m_nPageIndex) == current)
        SavePageViewState(current);

    m_nPageIndex = index;
    DeselectByLayer(-1);
    m_pContext->SetDrawing(&drawing);
    m_pContext->SetPage(page);
    if (page->IsLaidOut()) {
        SetShownFigure(page->GetRoot());
    } else {
        const CWaitCursor wait;
        m_pDoc->BindPageToContext(*page, *m_pContext);
        SetShownFigure(page->GetRoot());
    }

    // The frames build their titles again with the new page.
    m_pDoc->SetTitle(TitleWithoutPage(m_pDoc->GetTitle()));
    m_pDoc->UpdateFrameCounts();

    if (m_nZoomMode == 9)
        OnZoomAllObjects();
    RestorePageViewState();
    CommitChange();
}

void CSchematView::SetShownFigure(CGroupFigure* figure)
{
    m_pShownFigure = figure;
    if (figure)
        figure->SetContext(m_pContext.get());
}

void CSchematView::AddPageTab(std::string_view name, int index)
{
    CLayerBar* tabs = PageTabsOf(m_pParentFrame);
    if (!tabs)
        return;
    // A page keeps one tab: one it has already is renamed.
    if (tabs->FindTab(index) >= 0)
        tabs->RenameTab(name, index);
    else
        tabs->AddTab(name, index);
}

void CSchematView::SelectPageTab(int index)
{
    if (CLayerBar* tabs = PageTabsOf(m_pParentFrame))
        tabs->SelectTab(index);
}

void CSchematView::RemovePageTab(int index)
{
    if (CLayerBar* tabs = PageTabsOf(m_pParentFrame))
        tabs->RemoveTab(index);
}

void CSchematView::RenamePageTab(int index, std::string_view name)
{
    if (CLayerBar* tabs = PageTabsOf(m_pParentFrame))
        tabs->RenameTab(name, index);
}

void CSchematView::CloseFrame()
{
    // The figure the view shows has left the model: nothing of it may be drawn or selected.
    m_pShownFigure = nullptr;
    ClearSelection();
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(m_pParentFrame)) {
        frame->SendMessage(WM_CLOSE);
        return;
    }
    Redraw();
}

void CSchematView::RelayoutKeepCentre()
{
    // The point under the client centre stays there.
    CDPoint centre(GetClientCenter().x, GetClientCenter().y);
    m_pContext->DeviceToDocPoint(centre);
    UpdateScrollPositions();
    ZoomToRect(&centre, FALSE);
    RedrawRulers(TRUE, TRUE);
    Redraw();
}

BOOL CSchematView::OnPageCommand(UINT id)
{
    switch (id) {
    case kSetActivePageCommand: GoToPage(static_cast<int>(GetCommandHighWord())); return TRUE;
    case kNewWindowCommand: OnNewWindow(); return TRUE;
    default: return FALSE;
    }
}

void CSchematView::RestoreViewSettings()
{
    if (!m_pDoc)
        return;
    m_pContext->SetDrawing(&m_pDoc->GetDrawing());
    if (const std::unique_ptr<CSavedViewState> state = m_pDoc->TakeSavedViewState()) {
        m_pContext->SetZoom(ZoomToContextZoom(1.0));
        m_dZoom = 1.0;
        LoadViewState(*state);
    }
    if (CLayerBar* tabs = PageTabsOf(m_pParentFrame)) {
        tabs->RemoveAllTabs();
        for (int i = 0; i < m_pDoc->GetDrawing().GetPageCount(); ++i)
            tabs->AddTab(m_pDoc->GetPageName(i), i);
    }
}

void CSchematView::OnNewWindow()
{
    if (m_pDoc)
        m_pDoc->OpenPageWindow(m_pShownFigure, m_nPageIndex);
}

void CSchematView::ReplaceContext(std::unique_ptr<CDrawContext> context)
{
    if (!context)
        return;
    if (IsWindow()) {
        RECT client;
        GetClientRect(&client);
        context->SetClientRect(client);
    }
    m_pContext = std::move(context);
    if (m_pShownFigure)
        m_pShownFigure->SetContext(m_pContext.get());
}

// ---- The layer box

void FillLayerCombo(CComboBox& box, CDrawing& drawing)
{
    box.ResetContent();
    for (int i = 0; i < CDrawing::kLayerCount; ++i) {
        const int item = box.AddString(drawing.GetLayer(i).name);
        const bool usable = drawing.GetLayerVisible(i) && !drawing.GetLayerLocked(i);
        box.SetItemData(item, usable ? 1 : 0);
    }
    const int current = drawing.GetCurrentLayer();
    box.SetCurSel(CDrawing::IsLayerIndex(current) ? current : -1);
}

void FillLayerCombo(CDrawing& drawing)
{
    CSchematApp* app = GetSchematApp();
    if (CComboBox* box = app ? app->GetLayerCombo() : nullptr)
        FillLayerCombo(*box, drawing);
}

BOOL ChooseLayerFromCombo(CComboBox& box, CDrawing& drawing)
{
    const int chosen = box.GetCurSel();
    // A hidden or locked layer, or an entry outside the nine, is refused.
    const BOOL changed = CDrawing::IsLayerIndex(chosen) && drawing.GetLayerVisible(chosen) &&
                                 !drawing.GetLayerLocked(chosen) &&
                                 chosen != drawing.GetCurrentLayer()
                             ? TRUE
                             : FALSE;
    if (changed)
        drawing.SetCurrentLayer(chosen);
    FillLayerCombo(box, drawing);
    return changed;
}
