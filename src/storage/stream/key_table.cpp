/*
 * Stores a sorted map as a flat run of alternating key and value items, so a pair index is half
 * its key's item index. Lookups by key go through SearchKey, a binary search that also reports
 * where an absent key belongs; Insert uses a plain scan instead while the table is small.
 * m_PairCount bounds the searches and walks and must change together with the two items of a pair.
 * The walking methods share the container's current position and halve it to find the pair.
 */
#include "storage/stream/key_table.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr WORD kBlockSize = 16368;
constexpr DWORD kLinearSearchPairs = 24;
constexpr DWORD kLastUniqueKey = 0xFFFFFFFE;

WORD ItemsForPairs(WORD pairs)
{
    // Doubling is done in 32 bits and capped at what a WORD holds: 40000 pairs would need 80000
    // items and give 65535.
    return static_cast<WORD>(std::min<DWORD>(DWORD{pairs} * 2, 0xFFFF));
}

// The key's number itself is stored in the pointer-sized item; it is not an address and must not
// be dereferenced.
void* KeyItem(DWORD key)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(key));
}

DWORD ItemKey(const void* item)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(item));
}

} // namespace

CSortedKeyTable::CSortedKeyTable(WORD initialPairs, WORD growthPairs)
    : CBlockContainer(kBlockSize, ItemsForPairs(initialPairs), ItemsForPairs(growthPairs))
{
}

BOOL CSortedKeyTable::Insert(DWORD key, void* value)
{
    bool found = false;
    const DWORD itemIndex = InsertionItemIndex(key, &found);
    if (found)
        return FALSE;
    // The key goes in first and the value right behind it, which pushes later pairs back by two
    // items and keeps keys on even indexes.
    CBlockContainer::Insert(KeyItem(key), itemIndex);
    CBlockContainer::Insert(value, itemIndex + 1);
    ++m_PairCount;
    return TRUE;
}

void* CSortedKeyTable::Remove(DWORD key)
{
    const DWORD itemIndex = SearchKey(key, nullptr);
    if (itemIndex == kNone)
        return nullptr;
    // The value leaves first, while itemIndex still names the key; taking the key first would
    // shift the value down to itemIndex.
    void* value = CBlockContainer::Remove(itemIndex + 1);
    CBlockContainer::Remove(itemIndex);
    --m_PairCount;
    return value;
}

void* CSortedKeyTable::Replace(DWORD key, void* value)
{
    const DWORD itemIndex = SearchKey(key, nullptr);
    if (itemIndex == kNone)
        return nullptr;
    return CBlockContainer::Replace(value, itemIndex + 1);
}

void* CSortedKeyTable::Get(DWORD key)
{
    const DWORD itemIndex = SearchKey(key, nullptr);
    return itemIndex == kNone ? nullptr : GetObject(itemIndex + 1);
}

BOOL CSortedKeyTable::IsKeyValid(DWORD key)
{
    return SearchKey(key, nullptr) != kNone ? TRUE : FALSE;
}

DWORD CSortedKeyTable::GetKey(const void* value)
{
    for (DWORD pair = 0; pair < m_PairCount; ++pair) {
        if (GetObject(2 * pair + 1) == value)
            return GetKeyAt(pair);
    }
    return kNone;
}

DWORD CSortedKeyTable::SearchPair(DWORD key, DWORD* pairIndex)
{
    // SearchKey leaves this untouched for an empty table or a key below the first, and 0 is the
    // right insertion point in both cases.
    DWORD itemIndex = 0;
    const DWORD found = SearchKey(key, &itemIndex);
    if (found != kNone)
        itemIndex = found;
    if (pairIndex != nullptr)
        *pairIndex = itemIndex / 2;
    return found == kNone ? kNone : found / 2;
}

DWORD CSortedKeyTable::GetUniqueKey(DWORD startKey)
{
    if (m_PairCount == 0)
        return startKey;
    const DWORD largest = GetKeyAt(m_PairCount - 1);
    if (largest < startKey)
        return startKey;
    if (largest < kLastUniqueKey)
        return largest + 1;

    DWORD pair = 0;
    if (SearchPair(startKey, &pair) == kNone)
        return startKey;
    DWORD key = startKey;
    // Since keys are sorted and unique, the first mismatch is a gap. With start key 5 and keys 5,
    // 6, 9 and 0xFFFFFFFE, the loop passes 5 and 6 and answers 7.
    for (; pair < m_PairCount && GetKeyAt(pair) == key; ++pair) {
        if (key >= kLastUniqueKey)
            return 0;
        ++key;
    }
    return key;
}

DWORD CSortedKeyTable::GetKeyAt(DWORD pairIndex)
{
    return ItemKey(GetObject(2 * pairIndex));
}

void* CSortedKeyTable::GetValueAt(DWORD pairIndex)
{
    return GetObject(2 * pairIndex + 1);
}

void* CSortedKeyTable::First()
{
    return m_PairCount == 0 ? nullptr : SeekPairAt(0);
}

void* CSortedKeyTable::Last()
{
    return m_PairCount == 0 ? nullptr : SeekPairAt(2 * (m_PairCount - 1));
}

void* CSortedKeyTable::Next()
{
    const DWORD position = GetCurPos();
    // At the last pair the position is left alone, so that pair stays current after the null
    // answer.
    if (position == kNone || position / 2 + 1 >= m_PairCount)
        return nullptr;
    return SeekPairAt((position / 2 + 1) * 2);
}

void* CSortedKeyTable::Prev()
{
    const DWORD position = GetCurPos();
    if (position == kNone || position / 2 == 0)
        return nullptr;
    return SeekPairAt((position / 2 - 1) * 2);
}

void* CSortedKeyTable::Seek(DWORD key)
{
    const DWORD itemIndex = SearchKey(key, nullptr);
    return itemIndex == kNone ? nullptr : SeekPairAt(itemIndex);
}

void* CSortedKeyTable::SeekValue(const void* value)
{
    const DWORD key = GetKey(value);
    return key == kNone ? nullptr : Seek(key);
}

void* CSortedKeyTable::GetCurValue()
{
    const DWORD position = GetCurPos();
    if (position == kNone || m_PairCount == 0)
        return nullptr;
    // Halving and doubling rounds down to the pair's key item, so the result is the value item
    // even if the position is on the value: 6 and 7 both give 7.
    return GetObject(position / 2 * 2 + 1);
}

DWORD CSortedKeyTable::GetCurKey()
{
    const DWORD position = GetCurPos();
    if (position == kNone || m_PairCount == 0)
        return kNone;
    return GetKeyAt(position / 2);
}

DWORD CSortedKeyTable::SearchKey(DWORD key, DWORD* itemIndex)
{
    if (m_PairCount == 0 || key < GetKeyAt(0))
        return kNone;
    std::int64_t low = 0;
    std::int64_t high = std::int64_t{m_PairCount} - 1;
    std::int64_t middle = 0;
    DWORD middleKey = 0;
    while (low <= high) {
        middle = (low + high) / 2;
        middleKey = GetKeyAt(static_cast<DWORD>(middle));
        if (key == middleKey)
            return static_cast<DWORD>(2 * middle);
        if (key < middleKey)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // The last key probed is next to the gap, so the new pair goes before or after it. With keys
    // 10, 20, 30, a search for 25 probes 20 then 30 and gives item 4; a search for 35 ends on 30
    // and gives item 6.
    if (itemIndex != nullptr)
        *itemIndex = static_cast<DWORD>(middleKey < key ? 2 * middle + 2 : 2 * middle);
    return kNone;
}

DWORD CSortedKeyTable::InsertionItemIndex(DWORD key, bool* found)
{
    *found = false;
    if (m_PairCount == 0)
        return 0;
    if (m_PairCount > kLinearSearchPairs) {
        DWORD itemIndex = 0;
        *found = SearchKey(key, &itemIndex) != kNone;
        return itemIndex;
    }
    DWORD pair = 0;
    for (; pair < m_PairCount; ++pair) {
        const DWORD pairKey = GetKeyAt(pair);
        if (pairKey == key)
            *found = true;
        // Stops at the first key not below the new one; if there is none, pair ends at m_PairCount
        // and the new pair is appended.
        if (pairKey >= key)
            break;
    }
    return 2 * pair;
}

void* CSortedKeyTable::SeekPairAt(DWORD itemIndex)
{
    CBlockContainer::Seek(itemIndex);
    return GetObject(itemIndex + 1);
}
