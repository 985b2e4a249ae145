#pragma once

#include <span>
#include <vector>

/// One translation of a number: the key in the source, the value in the target.
struct IntPair {
    int key = 0;
    int value = 0;

    friend bool operator==(const IntPair&, const IntPair&) = default;
};

/// Translates numbers (font ids, figure ids) from one context into another when data is
/// merged. The pairs stay sorted by key, each key at most once. The maps hold a few dozen
/// entries, so the search is a plain walk.
class CIntToIntMap {
public:
    /// Finds a key. The position receives the index of the key, or where it would be inserted.
    bool Find(int key, int* position = nullptr) const;
    /// Replaces the value of an existing key, else inserts the pair in order.
    void SetAt(int key, int value);
    /// Gives the value of a key; leaves the caller's variable alone when the key is absent.
    bool Lookup(int key, int* value = nullptr) const;

    IntPair& ElementAt(int index);
    const IntPair& ElementAt(int index) const;
    int GetSize() const { return static_cast<int>(m_Pairs.size()); }
    void RemoveAll() { m_Pairs.clear(); }
    std::span<const IntPair> GetPairs() const { return m_Pairs; }

private:
    std::vector<IntPair> m_Pairs; // ascending by key
};

/// The value of the first pair whose key matches, from index 0 on, without relying on any
/// order; -1 when no pair has the key.
int LookupIdPair(int key, std::span<const IntPair> pairs);
