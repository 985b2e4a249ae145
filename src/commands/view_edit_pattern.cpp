// The edit pattern of the drawing view's commands: the selection turned into targets, one
// undo step per command with a record per change, and the repaint; and the enabling rule the
// update handlers share.

#include "commands/view_edit_pattern.h"

#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/framework/cmd_ui.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <cassert>

namespace {

bool IsFree(CFigure& figure)
{
    // A 2-D figure passes without its ends being looked at. A 1-D figure needs both ends unglued,
    // so one glued end is enough to fail it.
    return figure.Is2D() || (!figure.GetBeginConnect() && !figure.GetEndConnect());
}

bool PassesQuery(const SelectionEntry& entry, const TargetQuery& query, const CFigureList& selected)
{
    CFigure* figure = entry.pFigure;
    if (!figure)
        return false;
    const unsigned filters = query.filters;
    if ((filters & TargetFilter::NotGuide) && figure->GetType() == FigureType::Guide)
        return false;
    // An entry with no active figure counts as top level; only an active figure other than the
    // entry's own fails here.
    if ((filters & TargetFilter::TopLevel) && entry.pActive && entry.pActive != figure)
        return false;
    if ((filters & TargetFilter::NotRouted) && figure->IsRouted())
        return false;
    if ((filters & TargetFilter::Free) && !IsFree(*figure))
        return false;
    if ((filters & TargetFilter::NotBlocked) && figure->IsLayerBlocked(3))
        return false;
    if ((filters & TargetFilter::MovableWithGlue) && !figure->IsFreeOfTargets(selected))
        return false;
    if ((filters & TargetFilter::NotLocked) && figure->IsLocked(query.lock))
        return false;
    return true;
}

} // namespace

std::vector<CFigure*> CollectViewTargets(const CSchematView& view, const TargetQuery& query)
{
    // Stays empty unless the glue filter is set, the one test that reads it. Glue is judged
    // against the whole selection, including figures the other filters reject.
    CFigureList selected;
    if (query.filters & TargetFilter::MovableWithGlue)
        selected = view.GetSelectedFigures();
    std::vector<CFigure*> targets;
    for (const SelectionEntry* entry : view.m_Selection) {
        // PassesQuery refuses an entry without a figure, so the result holds no null pointers.
        if (entry && PassesQuery(*entry, query, selected))
            targets.push_back(entry->pFigure);
    }
    return targets;
}

int CountViewTargets(const CSchematView& view, const TargetQuery& query)
{
    return static_cast<int>(CollectViewTargets(view, query).size());
}

void EnableForTargets(const CSchematView& view, CCmdUI& ui, const TargetQuery& query, int needed)
{
    if (view.IsEditingText()) {
        ui.Enable(FALSE);
        return;
    }
    // With `needed` 2 and three figures selected, one of them a guide, a NotGuide query counts 2
    // and enables the command.
    ui.Enable(CountViewTargets(view, query) >= needed ? TRUE : FALSE);
}

// ---- The pattern

CViewEditPattern::CViewEditPattern(CSchematView& view, EditVariant variant)
    : m_View(view), m_Document(*view.GetSchematDoc()), m_Variant(variant)
{
    if (variant == EditVariant::Full || variant == EditVariant::Structural) {
        view.BeginWaitCursor();
        m_bWaitCursor = true;
    }
    // Leaves m_bStepOpen and m_bChangeOpen false, so Finish closes neither a step nor a batch for
    // this variant.
    if (variant == EditVariant::Structural)
        return; // the view's routine opens and closes its own step
    assert(!m_Document.GetDrawing().GetUndoHistory().GetRecordingStep() &&
           "commands never open an undo step inside another: its records would be lost");
    m_Document.BeginEdit();
    m_bStepOpen = true;
    if (variant == EditVariant::Full) {
        view.GetContext()->BeginChange();
        m_bChangeOpen = true;
    }
}

CViewEditPattern::~CViewEditPattern()
{
    // Covers a command that returns early or throws. The result is dropped here, so a caller that
    // needs to know whether the step was stored calls Finish itself.
    if (!m_bFinished)
        Finish();
}

void CViewEditPattern::Bind(CFigure& figure)
{
    CDrawContext* context = m_View.GetContext();
    if (figure.GetContext() != context)
        figure.SetContext(context);
}

void CViewEditPattern::Record(std::unique_ptr<CEditRecord> record)
{
    m_Document.RecordEdit(std::move(record));
}

BOOL CViewEditPattern::Finish()
{
    if (m_bFinished)
        return FALSE;
    // Set before the work, so the destructor does not start a second close if something below
    // throws.
    m_bFinished = true;
    CDrawContext* context = m_View.GetContext();
    if (m_bChangeOpen)
        context->EndChange();
    // Stays FALSE for Structural, whatever the view's own step did.
    BOOL stored = FALSE;
    if (m_bStepOpen)
        stored = m_Document.EndEdit();
    // Runs before the repaint below, so the views are redrawn after the extent and scroll ranges
    // were updated. Without a page only the scroll ranges are.
    if (m_bStructureChanged) {
        if (CPage* page = context->GetPage()) {
            page->SetExtentPending(TRUE);
            page->FlushUpdates();
        }
        m_Document.UpdateScrollRanges();
    }
    // Structural commits even without RepaintChangeOnly; the other variants do so only after that
    // call.
    if (m_Variant == EditVariant::Structural || m_bCommitChange)
        m_View.CommitChange();
    else
        m_Document.RefreshAllViews(nullptr, FALSE);
    if (m_bWaitCursor)
        m_View.EndWaitCursor();
    return stored;
}
