#include "storage/object/object_factory.h"

#include "storage/object/object_registry.h"

#include <algorithm>
#include <cassert>

namespace {

std::unique_ptr<CPersistLayerData>& PersistLayerSlot()
{
    static std::unique_ptr<CPersistLayerData> slot;
    return slot;
}

const ClassIdTranslationRow* FindTranslationRow(const CClassId& classId)
{
    for (const ClassIdTranslationRow& row : GetClassIdTranslationTable()) {
        const bool holds =
            std::any_of(row.begin(), row.end(),
                        [&](const ClassIdTranslation& entry) { return entry.classId == classId; });
        if (holds)
            return &row;
    }
    return nullptr;
}

} // namespace

CObjectFactory::CObjectFactory(const CClassId& classId, std::string className,
                               CreateFunction create)
    : m_ClassId(classId), m_Create(create), m_ClassName(std::move(className))
{
}

TypeTag CObjectFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

SotObject* CObjectFactory::CreateInstance(SotObject** sotPart)
{
    if (m_Create == nullptr)
        return nullptr;
    return m_Create(sotPart);
}

bool CObjectFactory::IsDerivedFrom(const CObjectFactory& factory) const
{
    if (&factory == this)
        return true;
    return std::any_of(m_SuperFactories.begin(), m_SuperFactories.end(),
                       [&](const CObjectFactory* super) { return super->IsDerivedFrom(factory); });
}

CObjectFactory* CObjectFactory::FindFactory(const CClassId& classId)
{
    return CObjectRegistry::Get().FindFactory(classId);
}

TypeTag CSotObjectFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

TypeTag CPersistFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

TypeTag CPersistFactoryWithList::Tag()
{
    static const char tag = 0;
    return &tag;
}

TypeTag CSvObjectFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

TypeTag CSvFactoryImplFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

SvFactory_Impl::SvFactory_Impl(DWORD value) : m_Value(value)
{
    AddFurtherRef(); // releases never bring the count to 0
    CObjectRegistry::Get().UnregisterObject(*this);
}

SvFactory_Impl::~SvFactory_Impl()
{
    // Counted again so that the SotObject destructor's unregistration balances.
    CObjectRegistry::Get().RegisterObject(*this);
}

CObjectFactory* SvFactory_Impl::ClassFactory()
{
    static CObjectFactory* s_Factory = nullptr;
    if (s_Factory != nullptr)
        return s_Factory;
    CObjectFactory& factory = CObjectRegistry::Get().AddFactory(
        std::make_unique<CSvFactoryImplFactory>(
            CClassId(0x04EBC5C0, 0x8DF8, 0x11CF, 0x89, 0xCA, 0x00, 0x80, 0x29, 0xE4, 0xB0, 0xB1),
            "SvFactory_Impl",
            [](SotObject** sotPart) -> SotObject* {
                auto* object = new SvFactory_Impl(0); // its creator deletes it
                if (sotPart != nullptr)
                    *sotPart = object;
                return object;
            }),
        &s_Factory);
    factory.AddSuperFactory(*SvObject::ClassFactory());
    return s_Factory;
}

CObjectFactory* SvFactory_Impl::GetFactory() const
{
    return ClassFactory();
}

SotObject* SvFactory_Impl::Cast(const CObjectFactory* factory)
{
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SvObject::Cast(factory);
}

CPersistLayerData& CPersistLayerData::Get()
{
    std::unique_ptr<CPersistLayerData>& slot = PersistLayerSlot();
    if (!slot)
        slot = std::make_unique<CPersistLayerData>();
    return *slot;
}

bool CPersistLayerData::Exists()
{
    return PersistLayerSlot() != nullptr;
}

bool CPersistLayerData::Shutdown()
{
    std::unique_ptr<CPersistLayerData>& slot = PersistLayerSlot();
    if (slot)
        slot->ReleaseHeldObjects();

    CObjectRegistry& registry = CObjectRegistry::Get();
    for (const auto& factory : registry.GetFactories()) {
        if (factory->IsOf(CPersistFactory::Tag()))
            static_cast<CPersistFactory&>(*factory).Revoke();
    }
    registry.Shutdown();
    if (registry.GetLiveCount() != 0)
        return false;
    slot.reset();
    return true;
}

CPersistLayerData::~CPersistLayerData()
{
    ReleaseHeldObjects();
}

void CPersistLayerData::HoldObject(SvObject& object)
{
    object.AddRef();
    m_HeldObjects.push_back(&object);
}

void CPersistLayerData::ReleaseHeldObjects()
{
    // Releasing may make or release further objects: the list is moved aside first.
    const std::vector<SvObject*> held = std::move(m_HeldObjects);
    m_HeldObjects.clear();
    for (SvObject* object : held)
        object->ReleaseRef();
}

void CPersistLayerData::AppendObject(SotObject& object)
{
    m_Objects.push_back(&object);
}

void CPersistLayerData::RemoveObject(SotObject& object)
{
    const auto found = std::find(m_Objects.begin(), m_Objects.end(), &object);
    if (found != m_Objects.end())
        m_Objects.erase(found);
}

std::span<const ClassIdTranslationRow> GetClassIdTranslationTable()
{
    return {};
}

CClassId TranslateClassId(const CClassId& classId)
{
    const ClassIdTranslationRow* row = FindTranslationRow(classId);
    return row != nullptr ? row->back().classId : classId;
}

CClassId TranslateClassId(const CClassId& classId, long fileFormatVersion)
{
    constexpr long kFirstColumnUpTo = 3450;
    constexpr long kSecondColumnUpTo = 3580;
    constexpr long kCurrentAbove = 99990;
    const ClassIdTranslationRow* row = FindTranslationRow(classId);
    if (row == nullptr || fileFormatVersion > kCurrentAbove)
        return classId;
    if (fileFormatVersion <= kFirstColumnUpTo)
        return (*row)[0].classId;
    if (fileFormatVersion <= kSecondColumnUpTo)
        return (*row)[1].classId;
    return (*row)[2].classId;
}

CClassId GetClassIdOfKey(DWORD key)
{
    for (const ClassIdTranslationRow& row : GetClassIdTranslationTable()) {
        for (const ClassIdTranslation& entry : row) {
            if (entry.key == key)
                return entry.classId;
        }
    }
    return CClassId();
}
