// Edit steps of the document: recording, undo and redo.

#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "text/text_records.h"
#include "view/draw_context.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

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

// A record that took a row out of a figure keeps it until its inverse, which puts the row
// back, takes it over: the very row returns, not a copy.
void HandOverCarried(CEditRecord& run, CEditRecord& inverse)
{
    HandOverRow<CConnectRow>(run, inverse) || HandOverRow<CControlRow>(run, inverse) ||
        HandOverRow<CVariableRow>(run, inverse) || HandOverRow<CActionRow>(run, inverse) ||
        HandOverTextRun(run, inverse);
}

// The drawing contexts of the figures that the step's records change, each once.
std::vector<CDrawContext*> ContextsOf(const CEditStep& step)
{
    std::vector<CDrawContext*> contexts;
    for (std::size_t i = 0; i < step.GetSize(); ++i) {
        const CFigure* figure = step.GetAt(i)->GetObject();
        CDrawContext* context = figure ? figure->GetContext() : nullptr;
        if (context && std::find(contexts.begin(), contexts.end(), context) == contexts.end())
            contexts.push_back(context);
    }
    return contexts;
}

} // namespace

void CSchematDoc::BeginEdit()
{
    // FIXME: an open in-place text editor commits its text as a step of its own first; it
    // comes with the text editing of the views.
    m_drawing.GetUndoHistory().BeginStep();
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

void CSchematDoc::Undo()
{
    CUndoHistory& history = m_drawing.GetUndoHistory();
    if (!history.CanUndo())
        return;
    RunStep(history.StepBack());
    SetModifiedFlag(TRUE);
}

void CSchematDoc::Redo()
{
    CUndoHistory& history = m_drawing.GetUndoHistory();
    if (!history.CanRedo())
        return;
    RunStep(history.StepForward());
    SetModifiedFlag(TRUE);
}

void CSchematDoc::RunStep(CEditStep& step)
{
    // FIXME: the views drop their selections first and open their changes; until the views
    // exist the changes of the contexts of the step's figures are opened here.
    const std::vector<CDrawContext*> contexts = ContextsOf(step);
    for (CDrawContext* context : contexts)
        context->BeginChange();

    // Nothing that runs here may record into a step left open.
    CUndoHistory& history = m_drawing.GetUndoHistory();
    const BOOL recording = history.IsRecording();
    history.SetRecording(FALSE);

    const std::size_t count = step.GetSize();
    std::vector<std::unique_ptr<CEditRecord>> inverses;
    inverses.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CEditRecord& record = *step.GetAt(i);
        if (!IsEditKind(record.GetKind()))
            ReportKindFault(record.GetKind(), "it names no edit kind");
        std::unique_ptr<CEditRecord> inverse = MakeInverseRecord(record);
        RunEditRecord(record, TRUE); // a refusal does not stop the step
        if (inverse)
            HandOverCarried(record, *inverse);
        inverses.push_back(std::move(inverse));
    }
    history.SetRecording(recording);

    for (CDrawContext* context : contexts)
        context->EndChange();

    // The inverses take the places of the records, newest first as if they had been recorded
    // in the order in which the undone changes were first made. A record without an inverse
    // leaves no entry.
    while (!step.IsEmpty()) {
        std::unique_ptr<CEditRecord> record = step.RemoveAt(0);
        record->Detach();
    }
    for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
        if (*it)
            step.InsertAt(step.GetSize(), std::move(*it));
    }
}
