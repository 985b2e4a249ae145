#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class CClassId;
class CObjectFactory;
class SotObject;

/// The process-wide registry of the object model: the live storage objects, and the factories
/// of all classes in the order of their creation. Factories live until Shutdown, which is
/// refused while any object is alive, so they outlive every object that may ask for them.
class CObjectRegistry {
public:
    static CObjectRegistry& Get();

    CObjectRegistry() = default;
    CObjectRegistry(const CObjectRegistry&) = delete;
    CObjectRegistry& operator=(const CObjectRegistry&) = delete;
    ~CObjectRegistry();

    void RegisterObject(SotObject& object);
    void UnregisterObject(SotObject& object);
    int GetLiveCount() const { return m_LiveCount; }
    /// The live-object list exists from the first registration until the count returns to 0.
    bool HasLiveObjectList() const { return m_LiveObjects != nullptr; }
    /// Runs CheckMemberObjects (0) on every live object.
    void CheckAllObjects();

    /// Takes a new factory at the end of the factory list. The home is the caller's slot for
    /// the factory: it receives the factory now and is cleared when Shutdown deletes it.
    CObjectFactory& AddFactory(std::unique_ptr<CObjectFactory> factory, CObjectFactory** home);
    /// The first factory with the class id; none for the empty class id.
    CObjectFactory* FindFactory(const CClassId& classId) const;
    std::span<const std::unique_ptr<CObjectFactory>> GetFactories() const { return m_Factories; }

    /// With no live object: deletes the factories, the last created first, and the lists.
    /// Answers whether it did.
    bool Shutdown();

private:
    int m_LiveCount = 0;
    std::unique_ptr<std::vector<SotObject*>> m_LiveObjects;
    std::vector<std::unique_ptr<CObjectFactory>> m_Factories;
    std::vector<CObjectFactory**> m_FactoryHomes; // parallel to m_Factories
};
