#pragma once

#include "document/edit_step.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

/// The drawing's undo history: the stored edit steps, oldest first, the index of the step that
/// Undo takes (the steps above it are the redo steps), and the step being recorded.
///
/// States: idle (no recording step); recording (between BeginStep and EndStep or CancelStep);
/// paused (a recording step with the recording flag switched off: figures record nothing, but
/// EndStep still stores the step). Steps do not nest: BeginStep while recording discards the
/// step under way with its records, which are not run.
class CUndoHistory {
public:
    static constexpr int kDefaultLimit = 30;
    static constexpr int kMinLimit = 1;
    static constexpr int kMaxLimit = 1000;

    CUndoHistory() = default;
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;
    ~CUndoHistory() = default;

    void BeginStep();
    /// Puts the record at the front of the recording step. With no recording step the record
    /// is dropped and recording stops.
    void AddRecord(std::unique_ptr<CEditRecord> record);
    /// Stores the recording step as the newest step, dropping the redo steps and, at the limit,
    /// the oldest step. FALSE, storing nothing, when locked (the step stays open), when no step
    /// records or when the step is empty (it is deleted).
    BOOL EndStep();
    /// Deletes the recording step with its records, which are not run.
    void CancelStep();

    /// The step at the current index; the index moves down. Callers test CanUndo first.
    CEditStep& StepBack();
    /// The step above the current index, which becomes current. Callers test CanRedo first.
    CEditStep& StepForward();
    BOOL CanUndo() const { return m_CurrentIndex != -1; }
    BOOL CanRedo() const { return m_CurrentIndex < GetStepCount() - 1; }
    /// The step at the current index, or none.
    CEditStep* GetCurrentStep() const;
    /// Deletes the step at the current index, leaving the index as it is; FALSE when there is
    /// none.
    BOOL RemoveCurrentStep();
    /// Deletes every stored step; the recording step is left alone.
    void Clear();

    /// The string id of the action that names the stored step at the index, for its undo or
    /// its redo: the last always-naming record in step order, else the first weak one, unless
    /// a decisive record comes first; "Move Object" (33093) when no record names an action.
    UINT GetStepTextId(int index, BOOL undo) const;
    /// "&Undo " + the action + "\tCtrl+Z", or "Can't Undo" with nothing to undo.
    void GetUndoText(std::string& out) const;
    /// "&Redo " + the action + "\tCtrl+Y", or "Can't Redo" with nothing to redo.
    void GetRedoText(std::string& out) const;

    int GetStepCount() const { return static_cast<int>(m_Steps.size()); }
    /// The stored step at the index, oldest first, or none.
    CEditStep* GetStep(int index) const;
    int GetCurrentIndex() const { return m_CurrentIndex; }
    int GetLimit() const { return m_Limit; }
    /// Takes a limit from 1 to 1000; others are refused. Callers lowering it clear first.
    BOOL SetLimit(int limit);
    CEditStep* GetRecordingStep() const { return m_pRecordingStep.get(); }
    BOOL IsRecording() const { return m_bRecording; }
    void SetRecording(BOOL recording) { m_bRecording = recording; }
    BOOL IsLocked() const { return m_bLocked; }
    void SetLocked(BOOL locked) { m_bLocked = locked; }

private:
    std::vector<std::unique_ptr<CEditStep>> m_Steps; // oldest first
    int m_Limit = kDefaultLimit;
    int m_CurrentIndex = -1;
    std::unique_ptr<CEditStep> m_pRecordingStep;
    BOOL m_bRecording = FALSE;
    BOOL m_bLocked = FALSE;
};
