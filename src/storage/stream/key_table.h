#pragma once

#include "platform/win_types.h"
#include "storage/stream/block_container.h"

/// Maps unsigned 32-bit keys to item pointers, the pairs sorted by key, each key at most once.
/// Pair i is stored as the items 2i (key) and 2i + 1 (value) of a block container, so that
/// inserting and removing in the middle moves at most one block's items.
class CSortedKeyTable : private CBlockContainer {
public:
    /// The answer "none" of the key and index queries.
    static constexpr DWORD kNone = 0xFFFFFFFF;

    explicit CSortedKeyTable(WORD initialPairs = 16, WORD growthPairs = 16);

    /// Inserts the pair in order; FALSE when the key is present already.
    BOOL Insert(DWORD key, void* value);
    /// Removes the key's pair; answers its value, or null when the key is absent.
    void* Remove(DWORD key);
    /// Replaces the key's value; answers the old one, or null when the key is absent.
    void* Replace(DWORD key, void* value);
    void* Get(DWORD key);
    BOOL IsKeyValid(DWORD key);
    /// The key of the first pair holding the value (a linear search), or kNone.
    DWORD GetKey(const void* value);
    /// The pair index of the key, also stored in pairIndex; kNone when absent, with the pair
    /// index where the key would be inserted in pairIndex.
    DWORD SearchPair(DWORD key, DWORD* pairIndex);
    /// A key not in the table: the start key when no key is at or above it, else the largest
    /// key + 1 while that fits, else the first key after the run of consecutive keys from the
    /// start key (0 when that run reaches 0xFFFFFFFE).
    DWORD GetUniqueKey(DWORD startKey);

    DWORD GetPairCount() const { return m_PairCount; }
    DWORD GetKeyAt(DWORD pairIndex);
    void* GetValueAt(DWORD pairIndex);

    /// Walks over the pairs, answering values (null at either end) and leaving the current
    /// position on the pair's key.
    void* First();
    void* Last();
    void* Next();
    void* Prev();
    /// Makes the key's pair current; answers its value, or null when the key is absent.
    void* Seek(DWORD key);
    void* SeekValue(const void* value);
    void* GetCurValue();
    DWORD GetCurKey();

private:
    /// The item index of the key's pair (2 × pair index), or kNone with the item index where it
    /// would go in itemIndex (left alone when there are no pairs or the key is below the first).
    DWORD SearchKey(DWORD key, DWORD* itemIndex);
    DWORD InsertionItemIndex(DWORD key, bool* found);
    void* SeekPairAt(DWORD itemIndex);

    DWORD m_PairCount = 0;
};
