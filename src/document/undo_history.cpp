#include "document/undo_history.h"

#include <cassert>
#include <cstddef>
#include <utility>

void CUndoHistory::BeginStep()
{
    if (m_bRecording)
        CancelStep();
    m_pRecordingStep.reset(); // a step left over from a paused recording
    m_bRecording = TRUE;
    m_pRecordingStep = std::make_unique<CEditStep>();
}

void CUndoHistory::AddRecord(std::unique_ptr<CEditRecord> record)
{
    if (!m_pRecordingStep) {
        CancelStep();
        return; // the record goes here: nobody keeps it
    }
    m_pRecordingStep->InsertAt(0, std::move(record));
}

BOOL CUndoHistory::EndStep()
{
    if (m_bLocked)
        return FALSE;
    m_bRecording = FALSE;
    if (!m_pRecordingStep)
        return FALSE;
    if (m_pRecordingStep->IsEmpty()) {
        m_pRecordingStep.reset();
        return FALSE;
    }
    // The redo steps go first, from the last one down.
    while (GetStepCount() - 1 > m_CurrentIndex)
        m_Steps.pop_back();
    if (GetStepCount() >= m_Limit && !m_Steps.empty()) {
        m_Steps.erase(m_Steps.begin());
        --m_CurrentIndex;
    }
    m_Steps.push_back(std::move(m_pRecordingStep));
    m_CurrentIndex = GetStepCount() - 1;
    return TRUE;
}

void CUndoHistory::CancelStep()
{
    m_bRecording = FALSE;
    m_pRecordingStep.reset();
}

CEditStep& CUndoHistory::StepBack()
{
    assert(CanUndo() && "Undo is offered only while a step can be undone");
    CEditStep& step = *m_Steps[static_cast<std::size_t>(m_CurrentIndex)];
    --m_CurrentIndex;
    return step;
}

CEditStep& CUndoHistory::StepForward()
{
    assert(CanRedo() && "Redo is offered only while a step can be redone");
    ++m_CurrentIndex;
    return *m_Steps[static_cast<std::size_t>(m_CurrentIndex)];
}

CEditStep* CUndoHistory::GetCurrentStep() const
{
    return GetStep(m_CurrentIndex);
}

BOOL CUndoHistory::RemoveCurrentStep()
{
    if (!GetCurrentStep())
        return FALSE;
    m_Steps.erase(m_Steps.begin() + m_CurrentIndex);
    return TRUE;
}

void CUndoHistory::Clear()
{
    m_Steps.clear();
    m_CurrentIndex = -1;
}

CEditStep* CUndoHistory::GetStep(int index) const
{
    if (index < 0 || index >= GetStepCount())
        return nullptr;
    return m_Steps[static_cast<std::size_t>(index)].get();
}

BOOL CUndoHistory::SetLimit(int limit)
{
    if (limit < kMinLimit || limit > kMaxLimit)
        return FALSE;
    m_Limit = limit;
    return TRUE;
}
