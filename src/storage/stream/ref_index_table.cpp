/*
 * Keeps index entries alive by reference counting: an entry made for a table starts with a count
 * of 1 for the table, and each holder adds one through Attach and gives it back through Release.
 * Whichever side brings the count to zero frees the entry. A count of 0 from the start marks a
 * bare entry outside the table, which belongs to one holder and is duplicated on copy.
 */
#include "storage/stream/ref_index_table.h"

#include <memory>

CRefIndexHolder::CRefIndexHolder(DWORD index)
    : m_Entry(std::make_unique<CRefIndexEntry>(CRefIndexEntry{index, 0}).release())
{
}

CRefIndexHolder::CRefIndexHolder(const CRefIndexHolder& other)
{
    *this = other;
}

CRefIndexHolder& CRefIndexHolder::operator=(const CRefIndexHolder& other)
{
    if (&other == this)
        return *this;
    // A zero count means a single owner, so the copy gets an entry of its own instead of a share.
    if (other.m_Entry != nullptr && other.m_Entry->refCount == 0) {
        Release();
        m_Entry = std::make_unique<CRefIndexEntry>(*other.m_Entry).release();
        return *this;
    }
    Attach(other.m_Entry);
    return *this;
}

void CRefIndexHolder::Release()
{
    CRefIndexEntry* entry = m_Entry;
    m_Entry = nullptr;
    if (entry == nullptr)
        return;
    if (entry->refCount == 0) {
        std::default_delete<CRefIndexEntry>()(entry); // a bare entry: the holder's own
        return;
    }
    ReleaseEntry(entry);
}

void CRefIndexHolder::Attach(CRefIndexEntry* entry)
{
    if (entry != nullptr)
        ++entry->refCount; // first, so that attaching the held entry keeps it
    Release();
    m_Entry = entry;
}

void CRefIndexHolder::ReleaseEntry(CRefIndexEntry* entry)
{
    if (--entry->refCount == 0)
        std::default_delete<CRefIndexEntry>()(entry); // its last reference went
}

CRefIndexTable::CRefIndexTable(DWORD startIndex, DWORD initialSlots, DWORD growBy)
    : CAutoIndexTable(startIndex, initialSlots, growBy)
{
}

CRefIndexTable::CRefIndexTable(const CRefIndexTable& other)
    : CAutoIndexTable(other), m_Insertions(other.m_Insertions)
{
    // Both tables now point at the same entries, so this one adds its own reference.
    for (void* item = First(); item != nullptr; item = Next())
        ++Entry(item)->refCount;
}

CRefIndexTable::~CRefIndexTable()
{
    Purge(true);
}

DWORD CRefIndexTable::NewIndex(CRefIndexHolder& holder)
{
    if (++m_Insertions % kPurgeInterval == 0)
        Purge(false);
    auto entry = std::make_unique<CRefIndexEntry>(CRefIndexEntry{kNone, 1});
    // The unique_ptr still owns the entry here, so a refused insert frees it on return.
    const DWORD index = Insert(entry.get());
    if (index == kNone) {
        holder.Release();
        return kNone;
    }
    entry->index = index;
    holder.Attach(entry.release()); // the table's reference and the holder's
    return index;
}

void CRefIndexTable::GetIndexRef(CRefIndexHolder& holder, DWORD index)
{
    if (CRefIndexEntry* entry = Entry(CAutoIndexTable::Get(index))) {
        holder.Attach(entry);
        return;
    }
    auto entry = std::make_unique<CRefIndexEntry>(CRefIndexEntry{index, 1});
    if (Insert(index, entry.get()) == kNone) {
        holder = CRefIndexHolder(index);
        return;
    }
    holder.Attach(entry.release());
}

void CRefIndexTable::Purge(bool force)
{
    // Backwards from the last occupied slot; removing an entry never moves the others.
    for (void* item = Last(); item != nullptr;) {
        CRefIndexEntry* entry = Entry(item);
        // Step the cursor first, since the entry is about to leave its slot and may be freed.
        item = Prev();
        // A count of 1 is the table's own reference. When forced, an entry still held outside
        // stays alive until its last reference goes.
        if (!force && entry->refCount > 1)
            continue;
        Remove(entry->index);
        CRefIndexHolder::ReleaseEntry(entry);
    }
}
