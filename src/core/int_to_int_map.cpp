/*
 * Keeps pairs of numbers in a vector sorted by key, with Find as the one search behind both
 * reading and writing. SetAt inserts at the position Find reports, which is what keeps the keys
 * ascending and unique.
 */
#include "core/int_to_int_map.h"

#include <cassert>
#include <cstddef>

bool CIntToIntMap::Find(int key, int* position) const
{
    std::size_t index = m_Pairs.size();
    bool found = false;
    // A key above the last one skips the walk and gets the end as its position, so filling in
    // ascending order stays cheap.
    if (!m_Pairs.empty() && m_Pairs.back().key >= key) {
        index = 0;
        // With keys 2, 5, 9 and key 7 the walk stops at 9 and gives position 2.
        while (index < m_Pairs.size() && key >= m_Pairs[index].key) {
            if (m_Pairs[index].key == key) {
                found = true;
                break;
            }
            ++index;
        }
    }
    if (position)
        *position = static_cast<int>(index);
    return found;
}

void CIntToIntMap::SetAt(int key, int value)
{
    int position = 0;
    if (Find(key, &position)) {
        m_Pairs[static_cast<std::size_t>(position)].value = value;
        return;
    }
    m_Pairs.insert(m_Pairs.begin() + position, IntPair{key, value});
}

bool CIntToIntMap::Lookup(int key, int* value) const
{
    int position = 0;
    if (!Find(key, &position))
        return false;
    if (value)
        *value = m_Pairs[static_cast<std::size_t>(position)].value;
    return true;
}

IntPair& CIntToIntMap::ElementAt(int index)
{
    assert(index >= 0 && index < GetSize() && "index within the map");
    return m_Pairs[static_cast<std::size_t>(index)];
}

const IntPair& CIntToIntMap::ElementAt(int index) const
{
    assert(index >= 0 && index < GetSize() && "index within the map");
    return m_Pairs[static_cast<std::size_t>(index)];
}

int LookupIdPair(int key, std::span<const IntPair> pairs)
{
    for (const IntPair& pair : pairs) {
        if (pair.key == key)
            return pair.value;
    }
    // A stored value of -1 reads the same as a missing key.
    return -1;
}
