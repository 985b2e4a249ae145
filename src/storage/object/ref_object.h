#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

/// A reference count that deletes its object when the last reference goes. A new object is
/// marked "not yet referenced" (the top bit of the count): the first AddRef clears the mark, and
/// an object that was never referenced survives a ReleaseRef, so its creator may still delete
/// it directly. Counts are plain integers of the one user-interface thread.
class CRefObject {
public:
    CRefObject() = default;
    /// A copy is a new object: it starts unreferenced whatever the count of the original.
    CRefObject(const CRefObject&) {}
    CRefObject& operator=(const CRefObject&) { return *this; }
    virtual ~CRefObject() = default;

    std::int32_t AddRef();
    /// Raises the count without clearing the "not yet referenced" mark.
    std::int32_t AddFurtherRef();
    /// Lowers the count; at 0 the object goes through OnLastRelease.
    std::int32_t ReleaseRef();
    /// Sets the "not yet referenced" mark again, so that the next ReleaseRef of a temporary
    /// reference cannot delete the object.
    void MarkUnowned();

    std::int32_t GetRefCount() const { return static_cast<std::int32_t>(m_RefCount); }

protected:
    /// Deletes the object. While it is being deleted its count stays far from 0, so releases
    /// made by its destructor cannot delete it a second time. Derived classes may defer.
    virtual void OnLastRelease();

private:
    static constexpr std::uint32_t kUnreferenced = 0x80000000;
    static constexpr std::uint32_t kDeleting = 0x40000000;

    // Unsigned so that a release of a never-referenced object wraps without undefined behaviour;
    // read as the signed 32-bit count.
    std::uint32_t m_RefCount = kUnreferenced;
};

/// A reference to an object with a CRefObject base: holding one keeps the object alive.
/// Copies share the object, each with one reference of its own.
template <class T>
class CRefHolder {
public:
    CRefHolder() = default;
    explicit CRefHolder(T* object) : m_Object(object)
    {
        if (m_Object != nullptr)
            AsRefObject(m_Object)->AddRef();
    }
    CRefHolder(const CRefHolder& other) : m_Object(other.m_Object)
    {
        if (m_Object != nullptr)
            AsRefObject(m_Object)->AddFurtherRef();
    }
    CRefHolder(CRefHolder&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    ~CRefHolder()
    {
        if (m_Object != nullptr)
            AsRefObject(m_Object)->ReleaseRef();
    }

    CRefHolder& operator=(const CRefHolder& other)
    {
        // The new reference first: assigning a holder to itself must not delete the object.
        if (other.m_Object != nullptr)
            AsRefObject(other.m_Object)->AddFurtherRef();
        T* old = std::exchange(m_Object, other.m_Object);
        if (old != nullptr)
            AsRefObject(old)->ReleaseRef();
        return *this;
    }
    CRefHolder& operator=(CRefHolder&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_Object, std::exchange(other.m_Object, nullptr));
            if (old != nullptr)
                AsRefObject(old)->ReleaseRef();
        }
        return *this;
    }
    CRefHolder& operator=(T* object) { return *this = CRefHolder(object); }

    void Clear()
    {
        T* old = std::exchange(m_Object, nullptr);
        if (old != nullptr)
            AsRefObject(old)->ReleaseRef();
    }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    static CRefObject* AsRefObject(T* object)
    {
        static_assert(std::derived_from<T, CRefObject>, "held objects are reference counted");
        return object;
    }

    T* m_Object = nullptr;
};
