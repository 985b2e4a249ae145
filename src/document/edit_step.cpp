/*
 * Maps newest-first indexes onto a vector kept oldest first by counting back from its end.
 */
#include "document/edit_step.h"

#include <algorithm>
#include <cstddef>

CEditRecord* CEditStep::GetAt(std::size_t index) const
{
    // Also catches an empty step, where the unsigned subtraction below would wrap.
    if (index >= m_Records.size())
        return nullptr;
    return m_Records[m_Records.size() - 1 - index].get();
}

void CEditStep::InsertAt(std::size_t index, std::unique_ptr<CEditRecord> record)
{
    index = std::min(index, m_Records.size());
    // Of three records, index 0 gives place 3, an append; index 3 gives place 0.
    const std::size_t stored = m_Records.size() - index;
    m_Records.insert(m_Records.begin() + static_cast<std::ptrdiff_t>(stored), std::move(record));
}

std::unique_ptr<CEditRecord> CEditStep::RemoveAt(std::size_t index)
{
    if (index >= m_Records.size())
        return nullptr;
    const std::size_t stored = m_Records.size() - 1 - index;
    // Moved out first, since erasing the slot would destroy the record.
    std::unique_ptr<CEditRecord> record = std::move(m_Records[stored]);
    m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(stored));
    return record;
}
