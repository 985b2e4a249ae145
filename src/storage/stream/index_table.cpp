/*
 * Keeps items in a slot array where null means free, and converts between slots and outside
 * indexes by the start index. Lookups by index go through ToSlot, which rejects an index outside
 * the table before a slot is read. m_Used has to match the number of non-null slots, because the
 * automatic Insert decides from it whether to grow; both Insert forms and Remove keep it in step.
 * The walking methods share the container's current position, so GetHighestIndex, which walks from
 * the end, moves it too.
 */
#include "storage/stream/index_table.h"

CAutoIndexTable::CAutoIndexTable(DWORD startIndex, DWORD initialSlots, DWORD growBy)
    : CBlockContainer(initialSlots), m_GrowBy(growBy), m_StartIndex(startIndex)
{
}

DWORD CAutoIndexTable::Insert(void* item)
{
    if (item == nullptr)
        return kNone;
    if (m_Used >= Count()) {
        if (m_GrowBy == 0)
            return kNone; // no free slot, and the table may not grow
        SetSize(Count() + m_GrowBy);
    }
    const DWORD slotCount = Count();
    // m_NextFree is one past the slot last handed out and may equal the slot count, so the modulo
    // wraps it. After slot 3 of 4 it is 4, which gives slot 0, or slot 4 if the table has since
    // grown to 8.
    DWORD slot = m_NextFree % slotCount;
    for (DWORD step = 0; step < slotCount && GetObject(slot) != nullptr; ++step)
        slot = (slot + 1) % slotCount;
    if (GetObject(slot) != nullptr)
        return kNone; // cannot happen while the used count is right
    CBlockContainer::Replace(item, slot);
    ++m_Used;
    m_NextFree = slot + 1;
    return slot + m_StartIndex;
}

DWORD CAutoIndexTable::Insert(DWORD index, void* item)
{
    if (item == nullptr || index < m_StartIndex)
        return kNone;
    const DWORD slot = index - m_StartIndex;
    if (slot >= Count())
        SetSize(slot + m_GrowBy < slot ? slot + 1 : slot + m_GrowBy);
    // m_NextFree stays as it was; an automatic Insert that later reaches this slot steps over it.
    if (CBlockContainer::Replace(item, slot) == nullptr)
        ++m_Used; // a replaced item was counted already
    return index;
}

void* CAutoIndexTable::Remove(DWORD index)
{
    DWORD slot = 0;
    if (!ToSlot(index, &slot))
        return nullptr;
    void* item = CBlockContainer::Replace(nullptr, slot);
    // Removing from an already empty slot must not lower the count, or Insert would stop growing a
    // full table.
    if (item != nullptr)
        --m_Used;
    return item;
}

void* CAutoIndexTable::Replace(DWORD index, void* item)
{
    DWORD slot = 0;
    if (item == nullptr || !ToSlot(index, &slot) || GetObject(slot) == nullptr)
        return nullptr;
    return CBlockContainer::Replace(item, slot);
}

void* CAutoIndexTable::Get(DWORD index)
{
    DWORD slot = 0;
    return ToSlot(index, &slot) ? GetObject(slot) : nullptr;
}

bool CAutoIndexTable::IsIndexValid(DWORD index)
{
    return Get(index) != nullptr;
}

DWORD CAutoIndexTable::GetIndex(const void* item)
{
    // Free slots hold null, so a search for null could report one of them as an index.
    if (item == nullptr)
        return kNone;
    const DWORD slot = GetPos(const_cast<void*>(item));
    return slot == kNone ? kNone : slot + m_StartIndex;
}

DWORD CAutoIndexTable::GetCurIndex()
{
    const DWORD slot = GetCurPos();
    if (slot == kNone || GetCurObject() == nullptr)
        return kNone;
    return slot + m_StartIndex;
}

void* CAutoIndexTable::Seek(DWORD index)
{
    DWORD slot = 0;
    return ToSlot(index, &slot) ? CBlockContainer::Seek(slot) : nullptr;
}

void* CAutoIndexTable::SeekItem(const void* item)
{
    const DWORD index = GetIndex(item);
    return index == kNone ? nullptr : Seek(index);
}

void* CAutoIndexTable::First()
{
    if (Count() == 0)
        return nullptr;
    if (void* item = CBlockContainer::First())
        return item;
    return WalkToOccupied(true);
}

void* CAutoIndexTable::Last()
{
    if (Count() == 0)
        return nullptr;
    if (void* item = CBlockContainer::Last())
        return item;
    return WalkToOccupied(false);
}

void* CAutoIndexTable::Next()
{
    return WalkToOccupied(true);
}

void* CAutoIndexTable::Prev()
{
    return WalkToOccupied(false);
}

DWORD CAutoIndexTable::GetHighestIndex()
{
    if (Last() == nullptr)
        return kNone;
    return GetCurIndex();
}

void CAutoIndexTable::Assign(const CAutoIndexTable& other)
{
    if (&other == this)
        return;
    CBlockContainer::Assign(other);
    m_GrowBy = other.m_GrowBy;
    m_StartIndex = other.m_StartIndex;
    m_NextFree = other.m_NextFree;
    m_Used = other.m_Used;
}

bool CAutoIndexTable::Equals(const CAutoIndexTable& other) const
{
    // The growth step and m_NextFree are not compared, so two equal tables may hand out different
    // indexes afterwards.
    return m_StartIndex == other.m_StartIndex && m_Used == other.m_Used &&
           CBlockContainer::Equals(other);
}

bool CAutoIndexTable::ToSlot(DWORD index, DWORD* slot) const
{
    // The first test keeps the unsigned subtraction from wrapping. With start index 100 and 16
    // slots, 115 gives slot 15 and 116 is refused.
    if (index < m_StartIndex || index - m_StartIndex >= Count())
        return false;
    *slot = index - m_StartIndex;
    return true;
}

void* CAutoIndexTable::WalkToOccupied(bool forward)
{
    const DWORD start = GetCurPos();
    if (start == kNone)
        return nullptr;
    DWORD position = start;
    while (true) {
        void* item = forward ? CBlockContainer::Next() : CBlockContainer::Prev();
        const DWORD reached = GetCurPos();
        // A step that leaves the position unchanged is how the end of the table is recognised.
        if (reached == position)
            break; // at the end: no occupied slot remains
        if (item != nullptr)
            return item;
        position = reached;
    }
    // A failed walk puts the position back, so Next at the last item leaves that item current.
    CBlockContainer::Seek(start);
    return nullptr;
}
