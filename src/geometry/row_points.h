#pragma once

#include "core/geometric_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>

/// The cached page points of a geometry row: a list like std::vector<CDPoint> that keeps one
/// point in place. Most rows (start points, straight lines) hold exactly one point, and keeping
/// it inside the row saves them an allocation each; arcs and splines take a buffer as a
/// vector would. Clearing keeps the buffer for the next pass, as a vector does.
class CRowPoints {
public:
    CRowPoints() = default;
    CRowPoints(const CRowPoints&) = delete;
    CRowPoints& operator=(const CRowPoints&) = delete;
    CRowPoints& operator=(std::initializer_list<CDPoint> points)
    {
        assign(std::span<const CDPoint>(points.begin(), points.size()));
        return *this;
    }
    ~CRowPoints()
    {
        if (m_Capacity > 1)
            ::operator delete(m_Storage.heap);
    }

    const CDPoint* data() const { return m_Capacity > 1 ? m_Storage.heap : &m_Storage.one; }
    CDPoint* data() { return m_Capacity > 1 ? m_Storage.heap : &m_Storage.one; }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const CDPoint* begin() const { return data(); }
    const CDPoint* end() const { return data() + m_Size; }
    const CDPoint& front() const { return data()[0]; }
    const CDPoint& back() const { return data()[m_Size - 1]; }
    CDPoint& front() { return data()[0]; }
    CDPoint& back() { return data()[m_Size - 1]; }
    const CDPoint& operator[](std::size_t i) const { return data()[i]; }
    CDPoint& operator[](std::size_t i) { return data()[i]; }

    void clear() { m_Size = 0; }
    void reserve(std::size_t count)
    {
        if (count > m_Capacity)
            Grow(count);
    }
    void push_back(CDPoint point)
    {
        if (m_Size == m_Capacity)
            Grow(std::max<std::size_t>(2, std::size_t{m_Capacity} * 2));
        data()[m_Size++] = point;
    }
    /// New points are zero, as a vector's would be.
    void resize(std::size_t count)
    {
        reserve(count);
        if (count > m_Size)
            std::fill(data() + m_Size, data() + count, CDPoint());
        m_Size = static_cast<std::uint32_t>(count);
    }
    void assign(std::size_t count, CDPoint value)
    {
        reserve(count);
        std::fill(data(), data() + count, value);
        m_Size = static_cast<std::uint32_t>(count);
    }
    void assign(std::span<const CDPoint> points)
    {
        reserve(points.size());
        std::copy(points.begin(), points.end(), data());
        m_Size = static_cast<std::uint32_t>(points.size());
    }

private:
    void Grow(std::size_t capacity)
    {
        if (capacity > UINT32_MAX)
            throw std::bad_alloc();
        auto* buffer = static_cast<CDPoint*>(::operator new(capacity * sizeof(CDPoint)));
        std::uninitialized_copy(data(), data() + m_Size, buffer);
        if (m_Capacity > 1)
            ::operator delete(m_Storage.heap);
        m_Storage.heap = buffer;
        m_Capacity = static_cast<std::uint32_t>(capacity);
    }

    union Storage {
        Storage() : one() {}
        CDPoint one;   // with a capacity of 1
        CDPoint* heap; // with a larger capacity
    };
    Storage m_Storage;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = 1;
};
