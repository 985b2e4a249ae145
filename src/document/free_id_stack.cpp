/*
 * Keeps ids in two vectors, an ascending run in front and a stack part behind it, and takes them
 * out by marking them dead in place, so the positions of the others stay valid. Stack entries of
 * equal id are chained by position, and m_Index holds both ends of each chain. Removals end with
 * TrimBacks, which leaves a live entry in the last slot of a part that is not empty; Back and
 * PopBack rely on that.
 */
#include "document/free_id_stack.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Gaps the stack part may hold before it is compacted, whatever its size.
constexpr std::size_t kToleratedGaps = 64;

} // namespace

void CFreeIdStack::AppendAscending(const std::vector<int>& ids)
{
    if (IsEmpty())
        Clear(); // gaps left in the front of a run
    // Equal neighbours count as not ascending, so 3, 5, 5 is pushed one by one: RemoveFirst looks
    // at a single match in the run.
    const bool ascending =
        std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<int>()) == ids.end();
    if (!IsEmpty() || !ascending) {
        for (const int id : ids)
            Push(id);
        return;
    }
    m_Run = ids;
    m_RunLive.assign(ids.size(), 1);
    m_nRunLive = ids.size();
}

void CFreeIdStack::Push(int id)
{
    const std::size_t at = m_Stack.size();
    Entry entry;
    entry.id = id;
    // Pushing 7, 4, 7 into an empty stack part fills slots 0 to 2: the ends of 7 become first 0
    // and last 2, and those two slots link to each other.
    Ends& ends = m_Index[id];
    if (ends.last == kNone) {
        ends.first = at;
    } else {
        m_Stack[ends.last].next = at;
        entry.prev = ends.last;
    }
    ends.last = at;
    m_Stack.push_back(entry);
    ++m_nStackLive;
}

void CFreeIdStack::PopBack()
{
    if (m_nStackLive > 0) {
        Unlink(m_Stack.size() - 1); // the last entry is live: the gaps at the end are dropped
    } else if (m_nRunLive > 0) {
        m_RunLive.back() = 0;
        --m_nRunLive;
    }
    TrimBacks();
}

bool CFreeIdStack::RemoveFirst(int id)
{
    // The run lies before the stack part: an entry there is the earliest.
    if (m_nRunLive > 0) {
        const auto found = std::lower_bound(m_Run.begin(), m_Run.end(), id);
        const auto at = static_cast<std::size_t>(found - m_Run.begin());
        // A dead match falls through to the index, because the same id may have been pushed again
        // since.
        if (found != m_Run.end() && *found == id && m_RunLive[at]) {
            m_RunLive[at] = 0;
            --m_nRunLive;
            TrimBacks();
            return true;
        }
    }
    const auto found = m_Index.find(id);
    if (found == m_Index.end())
        return false;
    // Unlink may erase this index entry, so the iterator must not be used afterwards.
    Unlink(found->second.first);
    TrimBacks();
    CompactIfSparse();
    return true;
}

void CFreeIdStack::Clear()
{
    m_Run.clear();
    m_RunLive.clear();
    m_nRunLive = 0;
    m_Stack.clear();
    m_nStackLive = 0;
    m_Index.clear();
}

int CFreeIdStack::Back() const
{
    if (m_nStackLive > 0)
        return m_Stack.back().id;
    if (m_nRunLive > 0)
        return m_Run.back();
    return 0;
}

std::vector<int> CFreeIdStack::GetIds() const
{
    std::vector<int> ids;
    ids.reserve(GetCount());
    for (std::size_t i = 0; i < m_Run.size(); ++i) {
        if (m_RunLive[i])
            ids.push_back(m_Run[i]);
    }
    for (const Entry& entry : m_Stack) {
        if (entry.live)
            ids.push_back(entry.id);
    }
    return ids;
}

void CFreeIdStack::Unlink(std::size_t at)
{
    Entry& entry = m_Stack[at];
    if (entry.prev != kNone)
        m_Stack[entry.prev].next = entry.next;
    if (entry.next != kNone)
        m_Stack[entry.next].prev = entry.prev;
    const auto ends = m_Index.find(entry.id);
    if (ends->second.first == at)
        ends->second.first = entry.next;
    if (ends->second.last == at)
        ends->second.last = entry.prev;
    // A key without live entries must go: its absence is how RemoveFirst learns that the id is not
    // in the stack part.
    if (ends->second.first == kNone)
        m_Index.erase(ends);
    entry.live = false;
    entry.prev = kNone;
    entry.next = kNone;
    --m_nStackLive;
}

void CFreeIdStack::TrimBacks()
{
    while (!m_Stack.empty() && !m_Stack.back().live)
        m_Stack.pop_back();
    while (!m_RunLive.empty() && !m_RunLive.back()) {
        m_Run.pop_back();
        m_RunLive.pop_back();
    }
}

void CFreeIdStack::CompactIfSparse()
{
    const std::size_t gaps = m_Stack.size() - m_nStackLive;
    // With 100 live entries, 100 gaps are left alone and 101 lead to a rebuild.
    if (gaps <= kToleratedGaps || gaps <= m_nStackLive)
        return;
    std::vector<Entry> entries = std::move(m_Stack);
    m_Stack.clear();
    m_Stack.reserve(m_nStackLive);
    // Positions change, so Push builds the index, links and count anew from nothing; the reserve
    // above still needs the old count.
    m_Index.clear();
    m_nStackLive = 0;
    for (const Entry& entry : entries) {
        if (entry.live)
            Push(entry.id);
    }
}
