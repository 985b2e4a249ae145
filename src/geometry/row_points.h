#pragma once

#include "core/geometric_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>

/// The page points a geometry row caches: a list of CDPoint with the calls of std::vector that
/// the rows use. Most rows (start points, straight lines) cache one point, which lives inside
/// the list itself; longer lists live on the heap. A page of many figures thus keeps each
/// row's point next to the row's cells instead of in an allocation of its own.
class CRowPoints {
public:
    using value_type = CDPoint;
    using size_type = std::size_t;
    using iterator = CDPoint*;
    using const_iterator = const CDPoint*;

    CRowPoints() = default;
    CRowPoints(std::initializer_list<CDPoint> points) { assign(points.begin(), points.end()); }
    CRowPoints(const CRowPoints& other) { assign(other.begin(), other.end()); }
    CRowPoints(CRowPoints&& other) noexcept { TakeFrom(other); }
    CRowPoints& operator=(const CRowPoints& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    CRowPoints& operator=(CRowPoints&& other) noexcept
    {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~CRowPoints() { Release(); }

    // ---- Changing the list.

    void clear() noexcept { m_Size = 0; }
    void reserve(size_type count)
    {
        if (count > m_Capacity)
            Grow(count);
    }
    void push_back(CDPoint point)
    {
        if (m_Size == m_Capacity)
            Grow(std::max<size_type>(2 * static_cast<size_type>(m_Capacity), 4));
        data()[m_Size++] = point;
    }
    /// New points are (0, 0).
    void resize(size_type count)
    {
        reserve(count);
        std::fill(data() + m_Size, data() + std::max<size_type>(count, m_Size), CDPoint());
        m_Size = static_cast<std::uint32_t>(count);
    }
    void assign(size_type count, CDPoint point)
    {
        m_Size = 0;
        reserve(count);
        std::fill(data(), data() + count, point);
        m_Size = static_cast<std::uint32_t>(count);
    }
    /// From a range of points that does not lie in this list.
    void assign(const CDPoint* first, const CDPoint* last)
    {
        const auto count = static_cast<size_type>(last - first);
        m_Size = 0;
        reserve(count);
        std::copy(first, last, data());
        m_Size = static_cast<std::uint32_t>(count);
    }

    // ---- Reading the list.

    CDPoint* data() noexcept { return IsInline() ? &m_Store.point : m_Store.heap; }
    const CDPoint* data() const noexcept { return IsInline() ? &m_Store.point : m_Store.heap; }
    size_type size() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + m_Size; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + m_Size; }
    CDPoint& operator[](size_type index) noexcept { return data()[index]; }
    const CDPoint& operator[](size_type index) const noexcept { return data()[index]; }
    CDPoint& front() noexcept { return data()[0]; }
    const CDPoint& front() const noexcept { return data()[0]; }
    CDPoint& back() noexcept { return data()[m_Size - 1]; }
    const CDPoint& back() const noexcept { return data()[m_Size - 1]; }

    friend bool operator==(const CRowPoints& a, const CRowPoints& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static_assert(std::is_trivially_copyable_v<CDPoint>, "points are copied as bytes");

    /// One point in place, or the heap block of a longer list.
    union Store {
        Store() : point() {}
        CDPoint point;
        CDPoint* heap;
    };

    bool IsInline() const noexcept { return m_Capacity <= 1; }

    void Grow(size_type count)
    {
        if (count > kMaxCount)
            throw std::bad_alloc();
        auto* block = static_cast<CDPoint*>(::operator new(count * sizeof(CDPoint)));
        std::copy(data(), data() + m_Size, block);
        Release();
        m_Store.heap = block;
        m_Capacity = static_cast<std::uint32_t>(count);
    }

    void Release() noexcept
    {
        if (!IsInline())
            ::operator delete(m_Store.heap);
        m_Store.point = CDPoint();
        m_Capacity = 1;
    }

    void TakeFrom(CRowPoints& other) noexcept
    {
        m_Store = other.m_Store;
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        other.m_Store.point = CDPoint();
        other.m_Size = 0;
        other.m_Capacity = 1;
    }

    static constexpr size_type kMaxCount = 0x7fffffff / sizeof(CDPoint);

    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = 1; // 1: the point in place
    Store m_Store;
};
