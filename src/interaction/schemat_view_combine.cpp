// Combine, Join and Scattering: the geometry sections of the selected figures rebuilt as new
// general geometry figures, one undo step each, with a progress window while they are made.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/app.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr UINT IDS_COMBINING = 33102;
constexpr UINT IDS_ASSEMBLING = 33103;
constexpr UINT IDS_JOINING = 33104;
constexpr UINT IDS_SCATTERING = 33105;
constexpr UINT IDS_LINKAGE = 33106;

// Figures whose geometry the commands take: geometry figures and connectors that are not
// routed (a routed connector's path belongs to its route).
CGeometryFigure* AsCombinable(CFigure* figure)
{
    if (!figure)
        return nullptr;
    const FigureType type = figure->GetType();
    if (type != FigureType::Geometry && (type != FigureType::Connector || figure->IsRouted()))
        return nullptr;
    return dynamic_cast<CGeometryFigure*>(figure);
}

// The progress window of a command: made, shown and given its first text and range; it goes
// with the object on every way out of the command.
std::unique_ptr<CProgressDlg> OpenProgress(CWnd* parent, UINT text, int upper)
{
    auto progress = std::make_unique<CProgressDlg>(parent);
    progress->Create();
    progress->ShowWindow(SW_SHOWNORMAL);
    progress->SetText(LoadString(text));
    progress->SetRange(0, upper);
    return progress;
}

// A new geometry figure at a point of the group's units, added to the group.
CGeometryFigure& AddNewFigure(CGroupFigure& group, CDPoint point)
{
    auto created = std::make_unique<CGeometryFigure>(&group, group.LocalToPage(point));
    CGeometryFigure& figure = *created;
    group.AddChild(std::move(created));
    return figure;
}

// The new figure settles on its sections: the current layer, no tracking, its rows recomputed
// and its box fitted round them.
void Assemble(CGeometryFigure& figure, CDrawContext& context, int layer)
{
    context.BeginChange();
    figure.SetLayer(layer);
    figure.SetTrackMode(-1);
    figure.RederiveRows();
    figure.RecalcGeometry();
    figure.FitToContents();
    figure.AddChangeFlags(ChangeBit::Rows);
    context.EndChange();
}

} // namespace

void CSchematView::AddCombineCommands()
{
    AddCommand(kCombineCommand, [this] { OnCombine(); });
    AddCommand(kJoinCommand, [this] { OnJoin(); });
    AddCommand(kScatteringCommand, [this] { OnScattering(); });
    for (const UINT id : {kCombineCommand, kJoinCommand, kScatteringCommand})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateCombine(ui); });
    AddCommand(kReverseLinkCommand, [this] { OnReverseLink(); });
}

void CSchematView::OnUpdateCombine(CCmdUI& ui)
{
    if (IsEditingText() || m_Selection.empty()) {
        ui.Enable(FALSE);
        return;
    }
    const bool all =
        std::all_of(m_Selection.begin(), m_Selection.end(), [](const SelectionEntry* entry) {
            return entry && AsCombinable(entry->pFigure) != nullptr;
        });
    ui.Enable(all ? TRUE : FALSE);
}

CDPoint CSchematView::GetCombinePoint() const
{
    CDPoint point;
    bool first = true;
    for (const SelectionEntry* entry : m_Selection) {
        if (!entry || !entry->pFigure)
            continue;
        const FigureTransform placement = entry->pFigure->GetOwnTransform();
        point = first ? CDPoint(placement.x, placement.y)
                      : CDPoint(std::min(point.x, placement.x), std::min(point.y, placement.y));
        first = false;
    }
    return point;
}

void CSchematView::OnCombine()
{
    CombineSelection(EditKind::Combine);
}

void CSchematView::OnJoin()
{
    CombineSelection(EditKind::Join);
}

void CSchematView::CombineSelection(int kind)
{
    CCmdUI state;
    OnUpdateCombine(state);
    if (!state.IsEnabled() || !m_pDoc || !m_pShownFigure)
        return;
    const bool join = kind == EditKind::Join;
    std::optional<CWaitCursor> wait(std::in_place);
    const std::vector<CFigure*> figures = GetSelectedFigures();
    std::unique_ptr<CProgressDlg> progress =
        OpenProgress(this, join ? IDS_JOINING : IDS_COMBINING, static_cast<int>(figures.size()));

    CGroupFigure& group = *m_pShownFigure;
    CDrawContext& context = *m_pContext;
    const int layer = m_pDoc->GetDrawing().GetCurrentLayer();
    CGeometryFigure& combined = AddNewFigure(group, GetCombinePoint());
    CGeometryFigure* first = AsCombinable(figures.front());
    combined.CopyTextFrom(first);
    combined.SetLayer(layer);
    const bool firstIs2D = first->Is2D() != 0;
    for (CFigure* figure : figures) {
        if (CGeometryFigure* source = AsCombinable(figure))
            combined.AppendSectionsFrom(*source);
        progress->StepIt();
    }

    progress->SetText(LoadString(IDS_ASSEMBLING));
    Assemble(combined, context, layer);
    if (join) {
        progress->SetText(LoadString(IDS_LINKAGE));
        while (combined.JoinOpenSections() == 1) {
        }
        combined.RelinkAfterJoin();
        Assemble(combined, context, layer);
    }

    ClearHandleStates();
    m_pDoc->BeginEdit();
    int refusals = 0;
    {
        CSchematDoc::CFigureBatch batch(*m_pDoc);
        for (auto figure = figures.rbegin(); figure != figures.rend(); ++figure)
            refusals |= DeleteFigure(*figure, TRUE);
    }
    SelectFigure(&combined, TRUE);
    // Undo takes the new figure out of its group; the step is named by the command's record.
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, &combined, std::make_unique<FigureRemovePayload>(&group)));
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(kind, nullptr));
    m_pDoc->EndEdit();
    if (!firstIs2D)
        combined.Set1D(FALSE);

    progress->DestroyWindow();
    combined.CompileFormulas();
    combined.Invalidate();
    progress.reset();
    wait.reset();
    FinishCombine(refusals);
}

void CSchematView::OnScattering()
{
    CCmdUI state;
    OnUpdateCombine(state);
    if (!state.IsEnabled() || !m_pDoc || !m_pShownFigure)
        return;
    std::optional<CWaitCursor> wait(std::in_place);
    const std::vector<CFigure*> figures = GetSelectedFigures();
    int sections = 0;
    for (CFigure* figure : figures)
        sections += std::max(figure->GetGeometrySectionCount(), 0);
    std::unique_ptr<CProgressDlg> progress = OpenProgress(this, IDS_SCATTERING, sections);

    CGroupFigure& group = *m_pShownFigure;
    CDrawContext& context = *m_pContext;
    const int layer = m_pDoc->GetDrawing().GetCurrentLayer();
    CUndoHistory& history = m_pDoc->GetDrawing().GetUndoHistory();
    m_pDoc->BeginEdit();
    ClearHandleStates();
    // The selection is cleared before the sources go rather than entry by entry as each is
    // deleted: taking the first of n entries away n times costs n * n.
    DeselectByLayer(-1);
    std::vector<CGeometryFigure*> pieces;
    int refusals = 0;
    std::optional<CSchematDoc::CFigureBatch> batch(std::in_place, *m_pDoc);
    // The page measures its extent once, after the last piece, not after each.
    CPage* page = context.GetPage();
    const BOOL updatesHeld = page ? page->AreUpdatesHeld() : FALSE;
    if (page)
        page->SetUpdatesHeld(TRUE);
    for (CFigure* figure : figures) {
        CGeometryFigure* source = AsCombinable(figure);
        if (!source)
            continue;
        const FigureTransform placement = source->GetOwnTransform();
        const bool sourceIs2D = source->Is2D() != 0;
        const std::size_t firstPiece = pieces.size();
        const int count = source->GetGeometrySectionCount();
        // The pieces are new to the step, which records their removal for undo: what making
        // them changes needs no records of its own.
        const BOOL recording = history.IsRecording();
        history.SetRecording(FALSE);
        for (int i = 0; i < count; ++i) {
            CGeometryFigure& piece = AddNewFigure(group, CDPoint(placement.x, placement.y));
            pieces.push_back(&piece);
            piece.CopyTextFrom(source);
            piece.AppendSectionFrom(*source, i);
            Assemble(piece, context, layer);
            piece.CompileFormulas();
            piece.Invalidate();
            progress->StepIt();
        }
        history.SetRecording(recording);
        refusals |= DeleteFigure(source, TRUE);
        if (!sourceIs2D) {
            history.SetRecording(FALSE);
            for (std::size_t i = firstPiece; i < pieces.size(); ++i)
                pieces[i]->Set1D(FALSE);
            history.SetRecording(recording);
        }
    }
    batch.reset();
    if (page)
        page->SetUpdatesHeld(updatesHeld);

    progress->SetText(LoadString(IDS_ASSEMBLING));
    DeselectByLayer(-1);
    for (CGeometryFigure* piece : pieces) {
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, piece, std::make_unique<FigureRemovePayload>(&group)));
        SelectFigure(piece, TRUE);
    }
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::Scatter, nullptr));
    m_pDoc->EndEdit();
    progress->DestroyWindow();
    progress.reset();
    wait.reset();
    FinishCombine(refusals);
}

void CSchematView::FinishCombine(int refusals)
{
    auto flushPage = [this] {
        m_pContext->SetPageModified(TRUE);
        if (CPage* page = m_pContext->GetPage())
            page->FlushUpdates();
    };
    if (refusals == 0)
        flushPage();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    if (refusals != 0)
        ReportDeleteRefusal(refusals);
    flushPage();
    m_pDoc->UpdateScrollRanges();
}
