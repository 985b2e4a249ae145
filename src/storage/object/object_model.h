#pragma once

#include "platform/win_types.h"
#include "storage/object/ref_object.h"

#include <cstddef>
#include <memory>
#include <vector>

class CObjectFactory;
class SotObject;

/// One entry of an object's aggregation list. Entry 0 links the object to the object it is
/// aggregated into (empty when there is none); entries 1 onward are the objects aggregated into
/// it, each holding one reference, or factories of objects not made yet.
struct AggregationEntry {
    SotObject* m_Object = nullptr;
    CObjectFactory* m_Factory = nullptr; // in a factory entry
    bool m_IsFactory = false;
    bool m_IsMain = false; // in entry 0: m_Object is the main object

    bool IsMainLink() const { return m_IsMain && m_Object != nullptr; }
};

/// The base of every storage object: reference counted, with an owner flag, owner locks and
/// locks that close the object when the last one goes, aggregation of further objects, class
/// identity through factories, and a place in the registry of live objects.
///
/// The last release of an aggregate is coordinated: an object aggregated into another hands its
/// last release to its main object, and a main object stays alive while something outside still
/// holds one of its aggregated objects. Every object is deleted exactly once.
class SotObject : public virtual CRefObject {
public:
    SotObject();
    SotObject(const SotObject&) = delete;
    SotObject& operator=(const SotObject&) = delete;
    ~SotObject() override;

    /// The factory of this class, made on the first request.
    static CObjectFactory* ClassFactory();

    virtual bool Close() { return true; }
    virtual CObjectFactory* GetFactory() const;
    /// This object when the factory is none or names this object's class or one of its bases,
    /// else none.
    virtual SotObject* Cast(const CObjectFactory* factory);
    virtual void CheckObject(int /*flag*/) {}
    virtual int CheckMemberObjects(int value) { return value; }
    virtual int CheckInvariant(int /*value*/) { return 0; }
    /// Makes the object of an aggregated factory entry; the base class makes none.
    virtual CRefHolder<SotObject> CreateAggregatedObject(const CObjectFactory* factory);
    /// Takes (lock) or gives up an owner lock; giving up the last one closes the object when
    /// close is set and no other lock remains. Answers the new owner-lock count.
    virtual WORD SetOwnerLock(bool lock, bool internal, bool close);

    bool IsOwner() const { return m_IsOwner; }
    bool IsOwnerOrMarked() const { return m_IsOwner || m_IsMarked; }
    /// Takes or gives up a lock, each holding one reference; the last one closes the object.
    void Lock(bool lock);
    /// Calls Close unless it is already running for this object; answers what it answered.
    bool CloseOnce();

    std::vector<AggregationEntry>& GetAggregationList();
    /// Aggregates the object into this one, taking one reference to it.
    AggregationEntry AddAggregatedObject(SotObject& object);
    void AddAggregatedFactory(CObjectFactory& factory);
    /// Gives up an aggregated object (factory entries stay). Index 0 is the link, never removed.
    void RemoveAggregated(std::size_t index);
    void RemoveAggregated(SotObject& object);
    SotObject* GetOutermostObject();
    /// Cast through the whole aggregate, starting at its main object.
    SotObject* CastAggregate(const CObjectFactory* factory);
    /// Makes the objects of the factory entries; answers none.
    SotObject* CreatePendingAggregates();
    /// Cast, taking a reference to the answer.
    SotObject* CastWithRef(const CObjectFactory* factory);
    /// CastAggregate, taking a reference to the answer.
    SotObject* CastAggregateWithRef(const CObjectFactory* factory);

protected:
    void OnLastRelease() override;

    WORD GetOwnerLockCount() const { return m_OwnerLockCount; }
    WORD GetLockCount() const { return m_LockCount; }
    void TakeOwnerLock() { ++m_OwnerLockCount; }
    void DropOwnerLock();
    /// Closes the object once no owner lock and no lock remain, when close is set.
    void CloseWhenUnlocked(bool close);

private:
    bool CanDeleteNow();

    std::unique_ptr<std::vector<AggregationEntry>> m_AggregationList; // made when first needed
    WORD m_OwnerLockCount = 0;
    WORD m_LockCount = 0;
    bool m_IsOwner = true;
    bool m_IsMarked = false;
    bool m_InClose = false;
};

/// The base of the persistent-object layer: a storage object that also counts external
/// references and takes its owner locks through them.
class SvObject : public virtual SotObject {
public:
    SvObject() = default;

    static CObjectFactory* ClassFactory();

    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;
    WORD SetOwnerLock(bool lock, bool internal, bool close) override;

    void AddExternalRef();
    /// Gives up an external reference; without one, nothing happens.
    void ReleaseExternalRef();
    DWORD GetExternalRefCount() const { return m_ExternalRefCount; }

private:
    DWORD m_ExternalRefCount = 0;
};

/// Casts an object to a class of the object model through that class's factory.
template <typename T>
T* SotCast(SotObject* object)
{
    if (object == nullptr)
        return nullptr;
    return dynamic_cast<T*>(object->Cast(T::ClassFactory()));
}
