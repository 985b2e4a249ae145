/*
 * Tracks live storage objects by address and owns the class factories. The constructor and
 * destructor of SotObject enter and remove objects, and each ClassFactory adds its factory
 * together with the address of the pointer that caches it, called its home. Shutdown works only
 * when no object is alive, and it clears each home as its factory goes, so that no cached pointer
 * outlives its factory.
 */
#include "storage/object/object_registry.h"

#include "storage/object/object_factory.h"
#include "storage/object/object_model.h"

#include <algorithm>
#include <cassert>

CObjectRegistry& CObjectRegistry::Get()
{
    static CObjectRegistry registry;
    return registry;
}

CObjectRegistry::~CObjectRegistry()
{
    // At the end of the process the factories go whether or not objects were left alive.
    for (CObjectFactory** home : m_FactoryHomes) {
        // Only the cached pointers are cleared here; the factories themselves are freed with the
        // member list after this body.
        if (home != nullptr)
            *home = nullptr;
    }
}

void CObjectRegistry::RegisterObject(SotObject& object)
{
    ++m_LiveCount;
    if (!m_LiveObjects)
        m_LiveObjects = std::make_unique<std::vector<SotObject*>>();
    m_LiveObjects->push_back(&object);
}

void CObjectRegistry::UnregisterObject(SotObject& object)
{
    --m_LiveCount;
    if (m_LiveObjects) {
        // Objects mostly go in the reverse order of their making: search from the back.
        const auto found = std::find(m_LiveObjects->rbegin(), m_LiveObjects->rend(), &object);
        assert(found != m_LiveObjects->rend() && "the object was registered");
        // A reverse iterator's base is one place past its element, hence the step. For the middle
        // of three objects, found is one step from the back, its successor two, and the base of
        // that is index 1, the object itself.
        if (found != m_LiveObjects->rend())
            m_LiveObjects->erase(std::next(found).base());
    }
    if (m_LiveCount == 0)
        m_LiveObjects.reset();
}

void CObjectRegistry::CheckAllObjects()
{
    if (!m_LiveObjects)
        return;
    // A check may make or delete objects: walk a copy.
    const std::vector<SotObject*> objects = *m_LiveObjects;
    for (SotObject* object : objects)
        object->CheckMemberObjects(0);
}

CObjectFactory& CObjectRegistry::AddFactory(std::unique_ptr<CObjectFactory> factory,
                                            CObjectFactory** home)
{
    assert(factory && "a factory to add");
    CObjectFactory& added = *factory;
    m_Factories.push_back(std::move(factory));
    // A missing home is stored too, so that both lists keep the same length and an index means the
    // same factory in each.
    m_FactoryHomes.push_back(home);
    if (home != nullptr)
        *home = &added;
    return added;
}

CObjectFactory* CObjectRegistry::FindFactory(const CClassId& classId) const
{
    if (classId.IsEmpty())
        return nullptr;
    for (const auto& factory : m_Factories) {
        if (factory->GetClassId() == classId)
            return factory.get();
    }
    return nullptr;
}

bool CObjectRegistry::Shutdown()
{
    // Refusing changes nothing, so the call can be repeated once the remaining objects are gone.
    if (m_LiveCount != 0)
        return false;
    while (!m_Factories.empty()) {
        // Factories go newest first, and each home is cleared before its factory is destroyed.
        if (CObjectFactory** home = m_FactoryHomes.back())
            *home = nullptr;
        m_FactoryHomes.pop_back();
        m_Factories.pop_back();
    }
    m_LiveObjects.reset();
    return true;
}
