#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

/// The runs of one kind of a text block, each owned, in text order: a vector of owning
/// pointers in what it does, with pointers to the owning pointers as iterators.
///
/// Nearly every block has one run of each kind, so the list keeps its first run in place of an
/// array and makes an array when a second run comes. The list is then two words, where a
/// vector is three and its array one more allocation per list.
///
/// A list of one run read from a file may keep the run as the bytes it was read from instead
/// (PutStored): most runs of a drawing are never used after they are read, but saved again.
/// Such a list makes the run, as reading those bytes does (MakeStoredRun), the first time
/// anything asks for a run; until then it answers its size and the bytes.
template <class Run>
class RunList {
public:
    using value_type = std::unique_ptr<Run>;
    using iterator = value_type*;
    using const_iterator = const value_type*;
    using size_type = std::size_t;

    RunList() noexcept : m_One() {}
    RunList(RunList&& other) noexcept : m_One() { TakeFrom(other); }
    RunList& operator=(RunList&& other) noexcept
    {
        if (this != &other) {
            Free();
            ::new (static_cast<void*>(&m_One)) value_type();
            m_Capacity = 1;
            TakeFrom(other);
        }
        return *this;
    }
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;
    ~RunList() { Free(); }

    size_type size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_type capacity() const { return m_Capacity == kStored ? 1 : m_Capacity; }

    /// Whether the list holds its one run as stored bytes, not made yet.
    bool IsStored() const { return m_Capacity == kStored; }
    /// The stored bytes of the run not made yet; none when the list holds runs.
    std::uint8_t* StoredBytes() { return IsStored() ? m_pStored : nullptr; }
    const std::uint8_t* StoredBytes() const { return IsStored() ? m_pStored : nullptr; }
    /// An empty list takes the bytes (made by new[]) as its one run.
    void PutStored(std::unique_ptr<std::uint8_t[]> bytes)
    {
        assert(m_Size == 0);
        Free();
        m_pStored = bytes.release();
        m_Capacity = kStored;
        m_Size = 1;
    }

    value_type* data() { return Items(); }
    const value_type* data() const { return Items(); }
    iterator begin() { return Items(); }
    iterator end() { return Items() + m_Size; }
    const_iterator begin() const { return Items(); }
    const_iterator end() const { return Items() + m_Size; }

    value_type& operator[](size_type index)
    {
        assert(index < m_Size);
        return Items()[index];
    }
    const value_type& operator[](size_type index) const
    {
        assert(index < m_Size);
        return Items()[index];
    }
    value_type& front() { return (*this)[0]; }
    const value_type& front() const { return (*this)[0]; }
    value_type& back() { return (*this)[m_Size - 1]; }
    const value_type& back() const { return (*this)[m_Size - 1]; }

    /// Room for `count` runs; a list keeps the room it has.
    void reserve(size_type count)
    {
        if (count > capacity())
            Grow(count);
    }

    void push_back(value_type run)
    {
        if (m_Size == capacity())
            Grow(capacity() * 2);
        Items()[m_Size++] = std::move(run);
    }

    iterator insert(const_iterator where, value_type run)
    {
        const size_type index = static_cast<size_type>(where - Items());
        assert(index <= m_Size);
        if (m_Size == capacity())
            Grow(capacity() * 2);
        value_type* items = Items();
        std::move_backward(items + index, items + m_Size, items + m_Size + 1);
        items[index] = std::move(run);
        ++m_Size;
        return items + index;
    }

    iterator erase(const_iterator where) { return erase(where, where + 1); }

    iterator erase(const_iterator first, const_iterator last)
    {
        value_type* items = Items();
        const size_type from = static_cast<size_type>(first - items);
        const size_type to = static_cast<size_type>(last - items);
        assert(from <= to && to <= m_Size);
        std::move(items + to, items + m_Size, items + from);
        Shrink(m_Size - (to - from));
        return items + from;
    }

    void pop_back()
    {
        assert(m_Size > 0);
        Shrink(m_Size - 1);
    }

    /// Fewer runs delete those past `count`; more add empty pointers.
    void resize(size_type count)
    {
        if (count < m_Size) {
            Shrink(count);
            return;
        }
        reserve(count);
        m_Size = static_cast<std::uint32_t>(count);
    }

    /// Deletes every run; the list keeps its room.
    void clear() { Shrink(0); }

private:
    static constexpr std::uint32_t kStored = 0; // the capacity of a list holding stored bytes

    // Every place past the runs holds an empty pointer.
    value_type* Items()
    {
        if (m_Capacity == kStored)
            MakeStored();
        return m_Capacity == 1 ? &m_One : m_pMany;
    }
    // Asking for the runs makes a stored run: the list is never a constant object itself.
    const value_type* Items() const { return const_cast<RunList*>(this)->Items(); }

    /// Makes the run the stored bytes give and holds it in place of them.
    void MakeStored()
    {
        value_type run = MakeStoredRun(m_pStored, static_cast<const Run*>(nullptr));
        delete[] m_pStored;
        ::new (static_cast<void*>(&m_One)) value_type(std::move(run));
        m_Capacity = 1;
    }

    void Shrink(size_type count)
    {
        if (m_Capacity == kStored) {
            if (count == 0) {
                Free();
                ::new (static_cast<void*>(&m_One)) value_type();
                m_Capacity = 1;
                m_Size = 0;
            }
            return;
        }
        value_type* items = Items();
        for (size_type i = count; i < m_Size; ++i)
            items[i].reset();
        m_Size = static_cast<std::uint32_t>(count);
    }

    void Grow(size_type wanted)
    {
        const size_type capacity = std::max<size_type>(wanted, 2);
        value_type* items = new value_type[capacity];
        std::move(Items(), Items() + m_Size, items);
        Free();
        m_pMany = items;
        m_Capacity = static_cast<std::uint32_t>(capacity);
    }

    /// Ends the storage: the one run in place, or the array.
    void Free()
    {
        if (m_Capacity == 1)
            m_One.~value_type();
        else if (m_Capacity == kStored)
            delete[] m_pStored;
        else
            delete[] m_pMany;
    }

    /// Takes the other list's runs and storage; this list holds no run and no array.
    void TakeFrom(RunList& other)
    {
        if (other.m_Capacity == 1) {
            m_One = std::move(other.m_One);
        } else {
            m_One.~value_type();
            if (other.m_Capacity == kStored)
                m_pStored = other.m_pStored;
            else
                m_pMany = other.m_pMany;
            m_Capacity = other.m_Capacity;
            ::new (static_cast<void*>(&other.m_One)) value_type();
            other.m_Capacity = 1;
        }
        m_Size = other.m_Size;
        other.m_Size = 0;
    }

    union {
        value_type m_One;         // with a capacity of 1
        value_type* m_pMany;      // with a larger one: owned, m_Capacity places
        std::uint8_t* m_pStored;  // with kStored: owned, the stored run's bytes
    };
    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = 1;
};
