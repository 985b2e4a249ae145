#pragma once

#include "platform/win_types.h"
#include "storage/stream/block_container.h"

/// Hands out small integer indexes for items: each item takes a free slot, and its index is
/// the slot number plus the start index. Empty slots hold null, so null items are refused.
/// Indexes are handed out in rising order and reused only after the search for a free slot
/// wraps around.
class CAutoIndexTable : private CBlockContainer {
public:
    /// The answer "none" of the index queries.
    static constexpr DWORD kNone = 0xFFFFFFFF;

    CAutoIndexTable(DWORD startIndex, DWORD initialSlots, DWORD growBy);

    /// Stores the item in the next free slot, growing the table when every slot is taken.
    /// Answers its index; kNone for a null item or a table that cannot grow.
    DWORD Insert(void* item);
    /// Stores the item at the index, growing the table to reach it. Answers the index; kNone for
    /// a null item or an index below the start index.
    DWORD Insert(DWORD index, void* item);
    /// Empties the slot; answers its item, or null when the index is outside the table.
    void* Remove(DWORD index);
    /// Replaces the item of an occupied index with a non-null one; answers the old item, or null.
    void* Replace(DWORD index, void* item);
    void* Get(DWORD index);
    bool IsIndexValid(DWORD index);
    DWORD GetIndex(const void* item);
    /// The index of the current slot when it is occupied, else kNone.
    DWORD GetCurIndex();

    /// Makes the index's slot current; answers its item (null for an empty slot or none).
    void* Seek(DWORD index);
    void* SeekItem(const void* item);
    /// Walks over the occupied slots; null when none remains in that direction.
    void* First();
    void* Last();
    void* Next();
    void* Prev();

    DWORD GetSize() const { return Count(); }
    DWORD GetUsedCount() const { return m_Used; }
    DWORD GetStartIndex() const { return m_StartIndex; }
    /// The highest index of an occupied slot, or kNone when the table is empty.
    DWORD GetHighestIndex();

    void Assign(const CAutoIndexTable& other);
    /// Same start index, same used count, same slots.
    bool Equals(const CAutoIndexTable& other) const;

private:
    bool ToSlot(DWORD index, DWORD* slot) const;
    /// Walks from the current slot in one direction to the next occupied one.
    void* WalkToOccupied(bool forward);

    DWORD m_GrowBy;
    DWORD m_StartIndex;
    DWORD m_NextFree = 0;
    DWORD m_Used = 0;
};
