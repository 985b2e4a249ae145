#pragma once

#include "platform/win_types.h"
#include "storage/stream/index_table.h"

/// An index handed out by a CRefIndexTable, with the count of its references: the table's
/// own and one per holder.
struct CRefIndexEntry {
    DWORD index = CAutoIndexTable::kNone;
    DWORD refCount = 0; // 0: a bare index, owned by one holder and in no table
};

/// Holds one reference to an index entry. A holder of a bare index (in no table) owns an entry
/// of its own, which its copies duplicate.
class CRefIndexHolder {
public:
    CRefIndexHolder() = default;
    explicit CRefIndexHolder(DWORD index);
    CRefIndexHolder(const CRefIndexHolder& other);
    CRefIndexHolder& operator=(const CRefIndexHolder& other);
    ~CRefIndexHolder() { Release(); }

    /// The index held, or kNone.
    DWORD GetIndex() const { return m_Entry != nullptr ? m_Entry->index : CAutoIndexTable::kNone; }
    const CRefIndexEntry* GetEntry() const { return m_Entry; }
    void Release();

private:
    friend class CRefIndexTable;

    /// Takes a reference to a table's entry in place of what the holder held.
    void Attach(CRefIndexEntry* entry);
    static void ReleaseEntry(CRefIndexEntry* entry);

    CRefIndexEntry* m_Entry = nullptr;
};

/// An index table whose entries are reference counted: the table holds one reference to each
/// entry and every holder one more. Purging drops the entries that only the table still holds,
/// so their indexes can be handed out again.
class CRefIndexTable : private CAutoIndexTable {
public:
    /// A purge runs before every this many new indexes.
    static constexpr DWORD kPurgeInterval = 51;

    CRefIndexTable(DWORD startIndex, DWORD initialSlots, DWORD growBy);
    CRefIndexTable(const CRefIndexTable& other);
    CRefIndexTable& operator=(const CRefIndexTable&) = delete;
    ~CRefIndexTable();

    /// A new index whose entry the holder takes; kNone (the holder emptied) when the table can
    /// take no more.
    DWORD NewIndex(CRefIndexHolder& holder);
    /// Makes the holder take the entry of the index, which is made in the table when the index
    /// is free (a bare index when it lies below the table).
    void GetIndexRef(CRefIndexHolder& holder, DWORD index);
    /// Drops the entries that nothing but the table holds; forced, drops every entry.
    void Purge(bool force);

    const CRefIndexEntry* Get(DWORD index) { return Entry(CAutoIndexTable::Get(index)); }
    using CAutoIndexTable::GetSize;
    using CAutoIndexTable::GetUsedCount;
    using CAutoIndexTable::IsIndexValid;

private:
    static CRefIndexEntry* Entry(void* item) { return static_cast<CRefIndexEntry*>(item); }

    DWORD m_Insertions = 0;
};
