#pragma once

#include "document/edit_record.h"

#include <cstddef>
#include <memory>
#include <vector>

/// The records of one user action, undone and redone as a unit. Records are inserted at the
/// front, so index 0 is the newest record and a step runs its records in the reverse order of
/// their recording. The step owns its records.
class CEditStep {
public:
    CEditStep() = default;
    CEditStep(const CEditStep&) = delete;
    CEditStep& operator=(const CEditStep&) = delete;
    ~CEditStep() = default;

    std::size_t GetSize() const { return m_Records.size(); }
    BOOL IsEmpty() const { return m_Records.empty(); }
    /// The record at the index, newest first; none outside the step.
    CEditRecord* GetAt(std::size_t index) const;
    /// Inserts a record at the index (clamped to the size), newest first.
    void InsertAt(std::size_t index, std::unique_ptr<CEditRecord> record);
    /// Takes the record at the index out of the step; none outside the step.
    [[nodiscard]] std::unique_ptr<CEditRecord> RemoveAt(std::size_t index);

private:
    // Oldest first, so that the usual insertion at the front is an append.
    std::vector<std::unique_ptr<CEditRecord>> m_Records;
};
