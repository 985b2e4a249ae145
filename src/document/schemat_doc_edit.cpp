// Edit steps of the document: recording, undo and redo.

#include "app/hyperlink.h"
#include "document/drawing_view_link.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_records.h"
#include "platform/framework/wait_cursor.h"
#include "text/text_records.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Whether every record of the step puts a figure at another place in its parent's list: such a
// step moves no figure and changes no group's bounds.
bool ReordersOnly(const CEditStep& step)
{
    const std::size_t count = step.GetSize();
    for (std::size_t i = 0; i < count; ++i) {
        const int kind = step.GetAt(i)->GetKind();
        if (kind < EditKind::SendToFront || kind > EditKind::SendToStepBack)
            return false;
    }
    return count > 0;
}

template <class Row>
bool HandOverRow(CEditRecord& from, CEditRecord& to)
{
    auto* source = from.GetPayloadAs<RowPayload<Row>>();
    auto* target = to.GetPayloadAs<RowPayload<Row>>();
    if (!source || !target || !source->row || target->row)
        return false;
    target->row = std::move(source->row);
    return true;
}

// The group that ungrouping took out goes to the record that makes it again.
bool HandOverGroup(CEditRecord& from, CEditRecord& to)
{
    auto* source = from.GetPayloadAs<UngroupPayload>();
    auto* target = to.GetPayloadAs<GroupPayload>();
    if (!source || !target || !source->removed || target->group ||
        source->removed.get() != to.GetObject())
        return false;
    target->group = std::move(source->removed);
    return true;
}

bool HandOverFigure(CEditRecord& from, CEditRecord& to)
{
    auto* source = from.GetPayloadAs<FigureRemovePayload>();
    auto* target = to.GetPayloadAs<FigureRestorePayload>();
    if (!source || !target || !source->removed || target->figure ||
        source->removed.get() != to.GetObject())
        return false;
    target->figure = std::move(source->removed);
    return true;
}

bool HandOverPage(CEditRecord& from, CEditRecord& to)
{
    auto* source = from.GetPayloadAs<PageRemovePayload>();
    auto* target = to.GetPayloadAs<PageRestorePayload>();
    if (!source || !target || !source->removed || target->page)
        return false;
    target->page = std::move(source->removed);
    return true;
}

bool HandOverHyperlink(CEditRecord& from, CEditRecord& to)
{
    auto* source = from.GetPayloadAs<HyperlinkPayload>();
    auto* target = to.GetPayloadAs<HyperlinkPayload>();
    if (!source || !target || target->link)
        return false;
    target->link = std::move(source->link);
    return true;
}

// A record that took a row, a run, a figure, a group, a page or a hyperlink out of the model
// keeps it until its inverse, which puts it back, takes it over: the very object returns, not
// a copy.
void HandOverCarried(CEditRecord& run, CEditRecord& inverse)
{
    HandOverRow<CConnectRow>(run, inverse) || HandOverRow<CControlRow>(run, inverse) ||
        HandOverRow<CVariableRow>(run, inverse) || HandOverRow<CActionRow>(run, inverse) ||
        HandOverTextRun(run, inverse) || HandOverGeometryCarried(run, inverse) ||
        HandOverGroup(run, inverse) || HandOverFigure(run, inverse) || HandOverPage(run, inverse) ||
        HandOverHyperlink(run, inverse);
}

// The figure-less records name their context through the group or the page they change.
CDrawContext* ContextOf(const CEditRecord& record)
{
    if (const CFigure* figure = record.GetObject())
        return figure->GetContext();
    if (const auto* ungroup = record.GetPayloadAs<UngroupPayload>())
        return ungroup->parent ? ungroup->parent->GetContext() : nullptr;
    return nullptr;
}

// The drawing contexts of the figures that the step's records change, each once.
std::vector<CDrawContext*> ContextsOf(const CEditStep& step)
{
    std::vector<CDrawContext*> contexts;
    for (std::size_t i = 0; i < step.GetSize(); ++i) {
        CDrawContext* context = ContextOf(*step.GetAt(i));
        if (context && std::find(contexts.begin(), contexts.end(), context) == contexts.end())
            contexts.push_back(context);
    }
    return contexts;
}

} // namespace

void CSchematDoc::BeginEdit()
{
    // A step opened inside another would drop the open step's records unseen.
    assert(!m_drawing.GetUndoHistory().GetRecordingStep() && "edit steps never nest");
    // An open in-place editor's typing becomes a step of its own first.
    CommitTextEditing();
    m_drawing.GetUndoHistory().BeginStep();
}

void CSchematDoc::CommitTextEditing()
{
    const std::vector<CDrawingViewLink*> views = m_drawingViews;
    for (CDrawingViewLink* view : views)
        view->CommitOpenTextEdit();
}

void CSchematDoc::RecordEdit(std::unique_ptr<CEditRecord> record)
{
    m_drawing.GetUndoHistory().AddRecord(std::move(record));
}

BOOL CSchematDoc::EndEdit()
{
    if (!m_drawing.GetUndoHistory().EndStep())
        return FALSE;
    SetModifiedFlag(TRUE);
    UpdateUndoMenu();
    return TRUE;
}

void CSchematDoc::CancelEdit()
{
    m_drawing.GetUndoHistory().CancelStep();
}

void CSchematDoc::RevertRecordingStep()
{
    CUndoHistory& history = m_drawing.GetUndoHistory();
    CEditStep* step = history.GetRecordingStep();
    if (!step || step->IsEmpty())
        return;
    const BOOL recording = history.IsRecording();
    history.SetRecording(FALSE);
    std::vector<std::unique_ptr<CEditRecord>> inverses;
    inverses.reserve(step->GetSize());
    {
        CFigureBatch batch(*this);
        for (std::size_t i = 0; i < step->GetSize(); ++i) {
            if (const std::size_t ran = RunOrderRecords(*step, i, inverses, TRUE); ran > 0) {
                i += ran - 1;
                continue;
            }
            CEditRecord& record = *step->GetAt(i);
            std::unique_ptr<CEditRecord> inverse = MakeInverseRecord(record);
            RunEditRecord(record, TRUE);
            if (inverse)
                HandOverCarried(record, *inverse);
            inverses.push_back(std::move(inverse));
        }
    }
    history.SetRecording(recording);
    // The spent records leave; the inverses own whatever the records carried.
    while (!step->IsEmpty()) {
        std::unique_ptr<CEditRecord> record = step->RemoveAt(0);
        record->Detach();
    }
    for (auto& inverse : inverses) {
        if (inverse)
            step->InsertAt(0, std::move(inverse));
    }
}

BOOL CSchematDoc::ApplyEditRecord(CEditRecord& change, BOOL reselect)
{
    std::unique_ptr<CEditRecord> inverse = MakeInverseRecord(change);
    const BOOL done = RunEditRecord(change, reselect);
    if (!inverse)
        return done;
    HandOverCarried(change, *inverse);
    if (m_drawing.GetUndoHistory().GetRecordingStep())
        RecordEdit(std::move(inverse));
    return done;
}

std::string CSchematDoc::GetUndoMenuText() const
{
    std::string text;
    m_drawing.GetUndoHistory().GetUndoText(text);
    return text;
}

std::string CSchematDoc::GetRedoMenuText() const
{
    std::string text;
    m_drawing.GetUndoHistory().GetRedoText(text);
    return text;
}

void CSchematDoc::Undo()
{
    CommitTextEditing();
    CUndoHistory& history = m_drawing.GetUndoHistory();
    if (!history.CanUndo())
        return;
    CWaitCursor wait;
    RunStep(history.StepBack());
}

void CSchematDoc::Redo()
{
    CUndoHistory& history = m_drawing.GetUndoHistory();
    if (!history.CanRedo())
        return;
    CWaitCursor wait;
    RunStep(history.StepForward());
}

void CSchematDoc::RunStep(CEditStep& step)
{
    DeselectInAllViews(-1);
    BeginChangeInViews();
    // The figures of the step that no view shows change in their own contexts; a context that
    // a view has open already is not opened twice.
    std::vector<CDrawContext*> contexts = ContextsOf(step);
    std::erase_if(contexts, [&](CDrawContext* context) {
        return std::any_of(m_drawingViews.begin(), m_drawingViews.end(),
                           [&](CDrawingViewLink* view) {
                               return view->GetShownFigure() && view->GetDrawContext() == context;
                           });
    });
    for (CDrawContext* context : contexts)
        context->BeginChange();

    // Nothing that runs here may record into a step left open.
    CUndoHistory& history = m_drawing.GetUndoHistory();
    const BOOL recording = history.IsRecording();
    history.SetRecording(FALSE);

    const std::size_t count = step.GetSize();
    // The scroll ranges span the figures' bounds, which a step of reorders leaves as they were:
    // as after the command that recorded it, the ranges stay as the step found them.
    const bool reordersOnly = ReordersOnly(step);
    std::vector<std::unique_ptr<CEditRecord>> inverses;
    inverses.reserve(count);
    {
        // The groups that the step's figures leave or enter are brought up to date once.
        CFigureBatch batch(*this);
        for (std::size_t i = 0; i < count; ++i) {
            // A run of records that reorder a group's members changes each list once.
            if (const std::size_t ran = RunOrderRecords(step, i, inverses, TRUE); ran > 0) {
                i += ran - 1;
                continue;
            }
            CEditRecord& record = *step.GetAt(i);
            if (!IsEditKind(record.GetKind()))
                ReportKindFault(record.GetKind(), "it names no edit kind");
            std::unique_ptr<CEditRecord> inverse = MakeInverseRecord(record);
            RunEditRecord(record, TRUE); // a refusal does not stop the step
            if (inverse)
                HandOverCarried(record, *inverse);
            inverses.push_back(std::move(inverse));
        }
    }
    history.SetRecording(recording);

    // The pages whose changes end here, each with how often it has brought the views' scroll
    // ranges up to date so far.
    std::vector<std::pair<const CPage*, std::uint64_t>> flushes;
    const auto notePage = [&](const CDrawContext* context) {
        const CPage* page = context ? context->GetPage() : nullptr;
        if (page && std::none_of(flushes.begin(), flushes.end(),
                                 [&](const auto& noted) { return noted.first == page; }))
            flushes.emplace_back(page, page->GetScrollRangeFlushes());
    };
    for (CDrawContext* context : contexts)
        notePage(context);
    for (CDrawingViewLink* view : m_drawingViews) {
        if (view->GetShownFigure())
            notePage(view->GetDrawContext());
    }
    for (CDrawContext* context : contexts)
        context->EndChange();
    EndChangeInViews();
    // A page's flush measures the ranges of every view after the page's last changes: when
    // each page changed here flushed so, they are current and need no second measure.
    const bool rangesCurrent =
        !flushes.empty() && std::all_of(flushes.begin(), flushes.end(), [](const auto& noted) {
            return noted.first->GetScrollRangeFlushes() != noted.second;
        });

    // The inverses take the places of the records, newest first as if they had been recorded
    // in the order in which the undone changes were first made. A record without an inverse
    // leaves no entry.
    while (!step.IsEmpty()) {
        std::unique_ptr<CEditRecord> record = step.RemoveAt(0);
        record->Detach();
    }
    // (Each is added as the newest to the emptied step, oldest first: one step of many records
    // is rebuilt in linear time.)
    for (auto& inverse : inverses) {
        if (inverse)
            step.InsertAt(0, std::move(inverse));
    }

    SetModifiedFlag(TRUE);
    // The records may leave the figure the active window shows bound to another window's
    // context (another window on the same page): it draws in its own window's again.
    if (CDrawingViewLink* view = GetActiveDrawingView()) {
        if (CGroupFigure* shown = view->GetShownFigure())
            shown->SetContext(view->GetDrawContext());
    }
    UpdateUndoMenu();
    if (!rangesCurrent && !reordersOnly)
        UpdateScrollRanges();
    RefreshAllViews();
}
