/*
 * Keeps the count and the "not yet referenced" mark in one 32-bit number and ends the object when
 * a release brings that number to exactly 0.
 */
#include "storage/object/ref_object.h"

std::int32_t CRefObject::AddRef()
{
    // A new object goes from 0x80000000 to 1, a marked 0x80000001 to 2.
    m_RefCount = (m_RefCount & ~kUnreferenced) + 1;
    return GetRefCount();
}

std::int32_t CRefObject::AddFurtherRef()
{
    ++m_RefCount;
    return GetRefCount();
}

std::int32_t CRefObject::ReleaseRef()
{
    --m_RefCount;
    const std::int32_t count = GetRefCount();
    if (count == 0)
        OnLastRelease(); // may delete this: touch no member afterwards
    return count;
}

void CRefObject::MarkUnowned()
{
    if ((m_RefCount & kUnreferenced) == 0)
        m_RefCount -= kUnreferenced;
}

void CRefObject::OnLastRelease()
{
    m_RefCount = kDeleting;
    delete this;
}
