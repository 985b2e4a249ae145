#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// A hash map keyed by object addresses, stored flat (open addressing with linear probing), so
/// that inserting, finding and erasing cost no allocation beyond the occasional growth. The
/// link registry keeps one entry per formula link of a page; node-based maps spent most of
/// their time allocating.
///
/// Keys are never null. Erasing moves later entries of the same run back, so pointers to
/// values stay valid only until the next insertion or erasure.
template <class K, class V>
class CPointerMap {
public:
    V* Find(const K* key)
    {
        const std::size_t slot = FindSlot(key);
        return slot == kNone ? nullptr : &m_Slots[slot].value;
    }
    const V* Find(const K* key) const
    {
        const std::size_t slot = FindSlot(key);
        return slot == kNone ? nullptr : &m_Slots[slot].value;
    }
    bool Contains(const K* key) const { return FindSlot(key) != kNone; }

    /// The value of the key, made with its default when the key is new; `second` tells which.
    std::pair<V*, bool> Insert(const K* key)
    {
        if ((m_Count + 1) * 4 > m_Slots.size() * 3)
            Grow();
        std::size_t slot = Home(key);
        while (m_Slots[slot].key) {
            if (m_Slots[slot].key == key)
                return {&m_Slots[slot].value, false};
            slot = (slot + 1) & Mask();
        }
        m_Slots[slot].key = key;
        ++m_Count;
        return {&m_Slots[slot].value, true};
    }

    bool Erase(const K* key)
    {
        std::size_t hole = FindSlot(key);
        if (hole == kNone)
            return false;
        m_Slots[hole] = Slot{};
        --m_Count;
        // Moves back the entries of the run that could not sit in their home slot, so that no
        // probe stops early at the hole.
        for (std::size_t slot = (hole + 1) & Mask(); m_Slots[slot].key;
             slot = (slot + 1) & Mask()) {
            const std::size_t home = Home(m_Slots[slot].key);
            // It may fill the hole unless its home lies after the hole within the run.
            const bool canMove = ((slot - home) & Mask()) >= ((slot - hole) & Mask());
            if (!canMove)
                continue;
            m_Slots[hole] = std::move(m_Slots[slot]);
            m_Slots[slot] = Slot{};
            hole = slot;
        }
        return true;
    }

    /// Makes room for the count of entries at once, so that filling the map up to it does not
    /// grow the table step by step.
    void Reserve(std::size_t count)
    {
        std::size_t size = m_Slots.empty() ? kFirstSize : m_Slots.size();
        while (count * 4 > size * 3)
            size *= 2;
        if (size > m_Slots.size())
            Rehash(size);
    }

    std::size_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }

    /// Empties the map; a large table is given back rather than wiped, so that a batch after a
    /// large one does not pay for the large one's table.
    void Clear()
    {
        if (m_Count == 0)
            return;
        if (m_Slots.size() > kKeptSlots) {
            m_Slots = std::vector<Slot>();
        } else {
            for (Slot& slot : m_Slots)
                slot = Slot{};
        }
        m_Count = 0;
    }

    /// Whether both hold the same keys with equal values.
    bool operator==(const CPointerMap& other) const
    {
        if (m_Count != other.m_Count)
            return false;
        for (const Slot& slot : m_Slots) {
            if (!slot.key)
                continue;
            const V* value = other.Find(slot.key);
            if (!value || !(*value == slot.value))
                return false;
        }
        return true;
    }

    /// Calls f(key, value) for every entry; f must not insert or erase.
    template <class F>
    void ForEach(F&& f)
    {
        for (Slot& slot : m_Slots) {
            if (slot.key)
                f(slot.key, slot.value);
        }
    }

private:
    struct Slot {
        const K* key = nullptr;
        V value{};
    };

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kFirstSize = 16;
    static constexpr std::size_t kKeptSlots = 1024;

    std::size_t Mask() const { return m_Slots.size() - 1; }

    std::size_t Home(const K* key) const
    {
        // The address bits mixed so that aligned addresses spread over the table.
        std::uint64_t bits = reinterpret_cast<std::uintptr_t>(key);
        bits ^= bits >> 33;
        bits *= 0xFF51AFD7ED558CCDull;
        bits ^= bits >> 33;
        return static_cast<std::size_t>(bits) & Mask();
    }

    std::size_t FindSlot(const K* key) const
    {
        if (m_Count == 0 || !key)
            return kNone;
        for (std::size_t slot = Home(key); m_Slots[slot].key; slot = (slot + 1) & Mask()) {
            if (m_Slots[slot].key == key)
                return slot;
        }
        return kNone;
    }

    void Grow() { Rehash(m_Slots.empty() ? kFirstSize : m_Slots.size() * 2); }

    void Rehash(std::size_t size)
    {
        std::vector<Slot> old = std::move(m_Slots);
        m_Slots = std::vector<Slot>(size);
        for (Slot& slot : old) {
            if (!slot.key)
                continue;
            std::size_t target = Home(slot.key);
            while (m_Slots[target].key)
                target = (target + 1) & Mask();
            m_Slots[target] = std::move(slot);
        }
    }

    std::vector<Slot> m_Slots; // a power of two in size, or empty
    std::size_t m_Count = 0;
};

/// A set of object addresses with the storage of CPointerMap.
template <class K>
class CPointerSet {
public:
    /// FALSE when the key was already in the set.
    bool Insert(const K* key) { return m_Map.Insert(key).second; }
    bool Erase(const K* key) { return m_Map.Erase(key); }
    bool Contains(const K* key) const { return m_Map.Contains(key); }
    std::size_t GetCount() const { return m_Map.GetCount(); }
    void Clear() { m_Map.Clear(); }

private:
    struct CNothing {};
    CPointerMap<K, CNothing> m_Map;
};

/// A short list that keeps its first N elements inside itself and moves to the heap beyond.
/// Most formulas read one or two cells and most connectors have two ends, so the registry's
/// per-item lists rarely allocate, and the small footprint keeps its tables compact.
template <class T, std::size_t N>
class CSmallList {
public:
    CSmallList() = default;
    CSmallList(CSmallList&&) noexcept = default;
    CSmallList& operator=(CSmallList&&) noexcept = default;

    void PushBack(T value)
    {
        if (!m_pHeap && m_Size < N) {
            m_Inline[m_Size++] = std::move(value);
            return;
        }
        if (!m_pHeap) {
            m_pHeap = std::make_unique<std::vector<T>>();
            m_pHeap->reserve(N * 2);
            for (std::size_t i = 0; i < m_Size; ++i)
                m_pHeap->push_back(std::move(m_Inline[i]));
        }
        m_pHeap->push_back(std::move(value));
        ++m_Size;
    }

    /// Removes the first element equal to the value, keeping the order of the others.
    bool Remove(const T& value)
    {
        T* items = Data();
        for (std::size_t i = 0; i < m_Size; ++i) {
            if (!(items[i] == value))
                continue;
            for (std::size_t j = i + 1; j < m_Size; ++j)
                items[j - 1] = std::move(items[j]);
            --m_Size;
            if (m_pHeap)
                m_pHeap->pop_back();
            return true;
        }
        return false;
    }

    std::size_t GetSize() const { return m_Size; }
    bool IsEmpty() const { return m_Size == 0; }
    T& operator[](std::size_t index) { return Data()[index]; }
    const T& operator[](std::size_t index) const { return Data()[index]; }
    T* begin() { return Data(); }
    T* end() { return Data() + m_Size; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + m_Size; }

private:
    T* Data() { return m_pHeap ? m_pHeap->data() : m_Inline.data(); }
    const T* Data() const { return m_pHeap ? m_pHeap->data() : m_Inline.data(); }

    std::array<T, N> m_Inline{};
    std::unique_ptr<std::vector<T>> m_pHeap; // all elements once they outgrow m_Inline
    std::uint32_t m_Size = 0;
};
