/*
 * Runs the life of a storage object from its entry in the registry of live objects to its last
 * release. Class identity comes from factories that are made on demand, kept by the registry and
 * compared by address in the casts. Owner locks and plain locks each hold a reference and decide
 * when the object is closed, while aggregation entries tie objects into one group with a main
 * object. When a reference count runs out, OnLastRelease asks CanDeleteNow, which either clears
 * the aggregate for deletion or puts a reference back and passes the release to another member of
 * the group.
 */
#include "storage/object/object_model.h"

#include "storage/object/object_factory.h"
#include "storage/object/object_registry.h"

#include <cassert>

namespace {

/// Holds a reference to an object for the length of a scope, so that the object outlives the
/// calls made on it there; the release at the end may delete it.
class CSelfReference {
public:
    explicit CSelfReference(CRefObject& object) : m_Object(object) { m_Object.AddRef(); }
    CSelfReference(const CSelfReference&) = delete;
    CSelfReference& operator=(const CSelfReference&) = delete;
    ~CSelfReference() { m_Object.ReleaseRef(); }

private:
    CRefObject& m_Object;
};

/// Whether something besides its main object holds the aggregated object. The count is compared
/// unsigned, as the not-yet-referenced mark is its top bit.
bool IsHeldFromOutside(const SotObject& object)
{
    // The aggregation entry accounts for one reference, so a count of 1 means no outside holder
    // and 2 means there is one. A count with the top bit set would be negative as a signed number;
    // unsigned it is large and counts as held.
    return static_cast<DWORD>(object.GetRefCount()) > 1;
}

} // namespace

SotObject::SotObject()
{
    CObjectRegistry::Get().RegisterObject(*this);
}

SotObject::~SotObject()
{
    CObjectRegistry::Get().UnregisterObject(*this);
}

CObjectFactory* SotObject::ClassFactory()
{
    // The registry clears this pointer through its address when it drops the factory, so a request
    // after a shutdown makes a new factory instead of answering a dead one.
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory != nullptr)
        return s_Factory;
    CObjectRegistry::Get().AddFactory(
        std::make_unique<CSotObjectFactory>(
            CClassId(0xF44B7830, 0xF83C, 0x11D0, 0xAA, 0xA1, 0x00, 0xA0, 0x24, 0x9D, 0x55, 0x90),
            "SotObject",
            [](SotObject** sotPart) -> SotObject* {
                auto* object = new SotObject(); // owned by its references from here on
                if (sotPart != nullptr)
                    *sotPart = object;
                return object;
            }),
        &s_Factory);
    return s_Factory;
}

CObjectFactory* SotObject::GetFactory() const
{
    return ClassFactory();
}

SotObject* SotObject::Cast(const CObjectFactory* factory)
{
    // Comparing addresses is enough, since a class has one factory at a time. No factory at all
    // matches every object.
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return nullptr;
}

CRefHolder<SotObject> SotObject::CreateAggregatedObject(const CObjectFactory* /*factory*/)
{
    return {};
}

WORD SotObject::SetOwnerLock(bool lock, bool /*internal*/, bool close)
{
    // The release below may give up the last reference from outside, yet the count is still read
    // and Close may still run after it.
    const CSelfReference self(*this);
    if (lock) {
        AddRef();
        ++m_OwnerLockCount;
    } else {
        DropOwnerLock();
        ReleaseRef();
    }
    // Read before closing, because Close is virtual and may change the locks; the caller gets the
    // count that this call produced.
    const WORD count = m_OwnerLockCount;
    CloseWhenUnlocked(close);
    return count;
}

void SotObject::DropOwnerLock()
{
    assert(m_OwnerLockCount > 0 && "an owner lock is given up that was never taken");
    --m_OwnerLockCount;
}

void SotObject::CloseWhenUnlocked(bool close)
{
    // If the last owner lock goes while one plain lock remains, nothing closes here; the later
    // Lock(false) that takes the plain count from 1 to 0 does it.
    if (m_OwnerLockCount == 0 && close && m_LockCount == 0)
        CloseOnce();
}

void SotObject::Lock(bool lock)
{
    if (lock) {
        ++m_LockCount;
        AddRef();
        return;
    }
    assert(m_LockCount > 0 && "a lock is given up that was never taken");
    // The count goes down before Close runs, so Close already sees the lock as gone. The reference
    // of this lock is released only at the end, which keeps the object alive through the call.
    const WORD previous = m_LockCount--;
    if (previous == 1)
        CloseOnce();
    ReleaseRef();
}

bool SotObject::CloseOnce()
{
    // Close may itself give up locks and so come back here; the inner call answers false and does
    // not start a second Close.
    if (m_InClose)
        return false;
    const CSelfReference self(*this);
    m_InClose = true;
    const bool result = Close();
    m_InClose = false;
    return result;
}

std::vector<AggregationEntry>& SotObject::GetAggregationList()
{
    // The list starts with one empty entry, the link to a main object. Code that calls front() or
    // starts its walk at index 1 relies on that entry being there.
    if (!m_AggregationList)
        m_AggregationList = std::make_unique<std::vector<AggregationEntry>>(1);
    return *m_AggregationList;
}

AggregationEntry SotObject::AddAggregatedObject(SotObject& object)
{
    object.AddRef();
    GetAggregationList().push_back({.m_Object = &object});
    // The link back to the main object takes no reference; otherwise the two objects would keep
    // each other alive.
    AggregationEntry& link = object.GetAggregationList().front();
    link = {.m_Object = this, .m_IsMain = true};
    return link;
}

void SotObject::AddAggregatedFactory(CObjectFactory& factory)
{
    // Only the factory's address is kept, without ownership. CreatePendingAggregates later
    // replaces the entry with the object made for it.
    GetAggregationList().push_back({.m_Factory = &factory, .m_IsFactory = true});
}

void SotObject::RemoveAggregated(std::size_t index)
{
    if (!m_AggregationList || index == 0 || index >= m_AggregationList->size())
        return;
    // A copy, because the erase below shifts or destroys the element in the list.
    const AggregationEntry entry = (*m_AggregationList)[index];
    if (entry.m_IsFactory)
        return;
    m_AggregationList->erase(m_AggregationList->begin() + static_cast<std::ptrdiff_t>(index));
    if (entry.m_Object == nullptr)
        return;
    // The link is cleared before the release. If this release is the last, CanDeleteNow then finds
    // no main object and does not hand the release back here.
    entry.m_Object->GetAggregationList().front() = {};
    entry.m_Object->ReleaseRef();
}

void SotObject::RemoveAggregated(SotObject& object)
{
    if (!m_AggregationList)
        return;
    // Walking from the back keeps the remaining indexes valid, as an erase moves only entries
    // already visited. With three entries the walk visits 2 and 1 and leaves the link at 0 alone.
    for (std::size_t index = m_AggregationList->size(); index-- > 1;) {
        const AggregationEntry& entry = (*m_AggregationList)[index];
        if (!entry.m_IsFactory && entry.m_Object == &object)
            RemoveAggregated(index);
    }
}

SotObject* SotObject::GetOutermostObject()
{
    SotObject* object = this;
    while (object->m_AggregationList && object->m_AggregationList->front().IsMainLink())
        object = object->m_AggregationList->front().m_Object;
    return object;
}

SotObject* SotObject::CastAggregate(const CObjectFactory* factory)
{
    if (!m_AggregationList)
        return Cast(factory);
    const AggregationEntry& link = m_AggregationList->front();
    if (link.IsMainLink())
        return link.m_Object->CastAggregate(factory);
    if (SotObject* answer = Cast(factory))
        return answer;
    return CreatePendingAggregates();
}

SotObject* SotObject::CreatePendingAggregates()
{
    if (!m_AggregationList)
        return nullptr;
    // CreateAggregatedObject is virtual and may add entries, so the size is read again on each
    // pass and the entry is copied and later written by index, not through a reference that could
    // dangle.
    for (std::size_t index = 1; index < m_AggregationList->size(); ++index) {
        const AggregationEntry entry = (*m_AggregationList)[index];
        if (!entry.m_IsFactory || entry.m_Factory == nullptr)
            continue;
        const CRefHolder<SotObject> made = CreateAggregatedObject(entry.m_Factory);
        SotObject* object = made.Get();
        if (object == nullptr)
            continue;     // nothing made: the factory entry stays for a later attempt
        object->AddRef(); // the entry's reference, kept after the holder lets go
        (*m_AggregationList)[index] = {.m_Object = object};
        object->GetAggregationList().front() = {.m_Object = this, .m_IsMain = true};
    }
    return nullptr;
}

SotObject* SotObject::CastWithRef(const CObjectFactory* factory)
{
    SotObject* answer = Cast(factory);
    if (answer != nullptr)
        answer->AddRef();
    return answer;
}

SotObject* SotObject::CastAggregateWithRef(const CObjectFactory* factory)
{
    SotObject* answer = CastAggregate(factory);
    if (answer != nullptr)
        answer->AddRef();
    return answer;
}

void SotObject::OnLastRelease()
{
    // After a false answer this object may already be deleted, so nothing may follow the call that
    // touches it.
    if (CanDeleteNow())
        CRefObject::OnLastRelease();
}

bool SotObject::CanDeleteNow()
{
    if (!m_AggregationList)
        return true;

    const AggregationEntry link = m_AggregationList->front();
    // The added reference restores the one that the main object's entry stands for, given up
    // earlier when the main object was kept alive. The main object releases it again when it
    // removes the entry.
    if (link.IsMainLink()) {
        // The main object holds this object's last reference: hand the release on to it. The
        // call may delete this object, so nothing of it is touched afterwards.
        AddRef();
        link.m_Object->ReleaseRef();
        return false;
    }

    for (std::size_t index = 1; index < m_AggregationList->size(); ++index) {
        const AggregationEntry& entry = (*m_AggregationList)[index];
        // Say the main object drops to 0 while a part has count 2. The main object goes back to 1
        // and the part to 1. When the outside holder lets go, the part returns to 1 and releases
        // the main object to 0; this loop now finds the part at 1, and both can go. With several
        // held parts, each such round deals with one.
        if (entry.m_IsFactory || entry.m_Object == nullptr || !IsHeldFromOutside(*entry.m_Object))
            continue;
        // Something outside still holds an aggregated object: stay alive, and give up this
        // object's reference to it; its last release comes back here.
        SotObject* held = entry.m_Object;
        AddRef();
        held->ReleaseRef();
        return false;
    }

    AddFurtherRef(); // nothing released below may bring the count to 0 again
    for (std::size_t index = m_AggregationList->size(); index-- > 1;)
        RemoveAggregated(index);
    // RemoveAggregated leaves factory entries in place, so they go here together with the list.
    m_AggregationList.reset();
    return true;
}

CObjectFactory* SvObject::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory != nullptr)
        return s_Factory;
    CObjectFactory& factory = CObjectRegistry::Get().AddFactory(
        std::make_unique<CSvObjectFactory>(
            CClassId(0x7F7E0E60, 0xC32D, 0x101B, 0x80, 0x4C, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02),
            "SvObject",
            [](SotObject** sotPart) -> SotObject* {
                auto* object = new SvObject(); // owned by its references from here on
                // SotObject is a virtual base, so storing the pointer converts it to the SotObject
                // part of the new object.
                if (sotPart != nullptr)
                    *sotPart = object;
                return object;
            }),
        &s_Factory);
    // This call may add another factory to the registry. The reference stays valid, since the
    // registry stores pointers and growing its list does not move the factories.
    factory.AddSuperFactory(*SotObject::ClassFactory());
    return s_Factory;
}

CObjectFactory* SvObject::GetFactory() const
{
    return ClassFactory();
}

SotObject* SvObject::Cast(const CObjectFactory* factory)
{
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SotObject::Cast(factory);
}

WORD SvObject::SetOwnerLock(bool lock, bool internal, bool close)
{
    const CSelfReference self(*this);
    if (lock) {
        if (internal)
            AddRef();
        else
            AddExternalRef();
        TakeOwnerLock();
    } else {
        // The internal flag must match the one used when the lock was taken. A lock taken as
        // internal but given up as external, with no external reference counted, would leave its
        // plain reference behind.
        DropOwnerLock();
        if (internal)
            ReleaseRef();
        else
            ReleaseExternalRef();
    }
    const WORD count = GetOwnerLockCount();
    CloseWhenUnlocked(close);
    return count;
}

void SvObject::AddExternalRef()
{
    // Every external reference is also an ordinary one, so this counter is a share of the total
    // count, not an addition to it.
    ++m_ExternalRefCount;
    AddRef();
}

void SvObject::ReleaseExternalRef()
{
    if (m_ExternalRefCount == 0)
        return;
    // Counted down first, because the release may delete the object.
    --m_ExternalRefCount;
    ReleaseRef();
}
