/*
 * Adds reference counting to a container of bare pointers: whatever puts an element in calls Take,
 * and whatever takes one out calls Release. An element is unlinked before its release, because the
 * release may delete it and run a destructor while the list is in use.
 */
#include "storage/object/ref_list.h"

CRefList::CRefList(std::uint16_t initialSize, std::uint16_t reSize)
    : CBlockContainer(initialSize, reSize)
{
}

CRefList::CRefList(const CRefList& other) : CBlockContainer(other)
{
    // The base copied the pointers alone; each element still needs a reference for this list.
    TakeAll();
}

CRefList& CRefList::operator=(const CRefList& other)
{
    if (&other == this)
        return *this;
    // The source's elements are taken before this list lets go of its own, so an object in
    // both lists never drops to 0 on the way.
    for (std::uint32_t position = 0; position < other.Count(); ++position)
        Take(other.GetAt(position));
    Clear();
    // Copies pointers without counting, as the references were taken above. An object held once by
    // this list and also present in the source goes from its count n to n + 1 and back to n.
    CBlockContainer::Assign(other);
    return *this;
}

CRefList::~CRefList()
{
    Clear();
}

void CRefList::Clear()
{
    // Count is asked anew each time, since a release can run code that changes the list.
    while (Count() > 0)
        Release(Cast(CBlockContainer::Remove(Count() - 1)));
}

void CRefList::Append(CRefObject* object)
{
    CBlockContainer::Insert(Item(object), Count());
    Take(object);
}

void CRefList::InsertAt(CRefObject* object, std::uint32_t position)
{
    CBlockContainer::Insert(Item(object), position);
    Take(object);
}

std::uint32_t CRefList::InsertBefore(CRefObject* object, CRefObject* element)
{
    const std::uint32_t position = CBlockContainer::InsertBefore(Item(object), element);
    // An absent element means nothing was inserted, and a reference taken then would have no
    // element to release it.
    if (position != kNoPosition)
        Take(object);
    return position;
}

void CRefList::AppendAll(const CRefList& other)
{
    // Walk by count: appending the list to itself appends each element once.
    const std::uint32_t count = other.Count();
    for (std::uint32_t position = 0; position < count; ++position)
        Append(other.GetAt(position));
}

CRefObject* CRefList::RemoveCurrent()
{
    if (Count() == 0)
        return nullptr;
    CRefObject* object = Cast(CBlockContainer::RemoveCurrent());
    Release(object);
    return object;
}

CRefObject* CRefList::RemoveAt(std::uint32_t position)
{
    if (position >= Count())
        return nullptr;
    CRefObject* object = Cast(CBlockContainer::Remove(position));
    Release(object);
    return object;
}

CRefObject* CRefList::Remove(CRefObject* object)
{
    const std::uint32_t position = GetPos(object);
    if (position == kNoPosition)
        return nullptr;
    return RemoveAt(position);
}

CRefObject* CRefList::ReplaceCurrent(CRefObject* object)
{
    if (Count() == 0)
        return nullptr;
    return ReplaceAt(object, GetCurPos());
}

CRefObject* CRefList::ReplaceAt(CRefObject* object, std::uint32_t position)
{
    if (position >= Count())
        return nullptr;
    // Taken before the old element is released, so replacing an object by itself cannot delete it.
    Take(object);
    CRefObject* old = Cast(CBlockContainer::Replace(Item(object), position));
    Release(old);
    return old;
}

void CRefList::Take(CRefObject* object)
{
    if (object != nullptr)
        object->AddRef();
}

void CRefList::Release(CRefObject* object)
{
    if (object != nullptr)
        object->ReleaseRef();
}

void CRefList::TakeAll()
{
    for (std::uint32_t position = 0; position < Count(); ++position)
        Take(GetAt(position));
}
