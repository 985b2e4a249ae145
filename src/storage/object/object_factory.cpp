/*
 * Implements the factories that make objects by class, the process-wide record of the persistent
 * layer and the translation of class ids between file format versions. Factories are known to a
 * central registry, carry a tag for their kind and link to their super factories, which answers
 * derivation questions. The layer's record lives in a slot of an application-data table, is made
 * on first use and goes away in Shutdown, which first drops the references that the record and the
 * singleton factories hold. Class id lookups search rows whose columns stand for successive format
 * versions.
 */
#include "storage/object/object_factory.h"

#include "storage/object/object_registry.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace {

constexpr int kAppDataSlotCount = 53;

/// The application-data table. A record in a slot stays reachable until its owner deletes it.
std::array<void*, kAppDataSlotCount>& AppDataTable()
{
    static std::array<void*, kAppDataSlotCount> table{};
    return table;
}

// Answers a reference to the slot itself, so Get can fill it and Shutdown can clear it through the
// result. The slot index must lie within the table, because the null answer of GetAppData is not
// checked here.
CPersistLayerData*& PersistLayerRecord()
{
    return *reinterpret_cast<CPersistLayerData**>(GetAppData(kPersistLayerAppDataSlot));
}

} // namespace

CObjectFactory::CObjectFactory(const CClassId& classId, std::string className,
                               CreateFunction create)
    : m_ClassId(classId), m_Create(create), m_ClassName(std::move(className))
{
}

// The address of the local static serves as the tag: each class's Tag has its own variable, so the
// tags differ, while the stored value means nothing.
TypeTag CObjectFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

// Without a create function the answer is null and sotPart is left as it was.
SotObject* CObjectFactory::CreateInstance(SotObject** sotPart)
{
    if (m_Create == nullptr)
        return nullptr;
    return m_Create(sotPart);
}

// A factory counts as derived from itself. Otherwise the search climbs recursively through all
// super factories, so indirect bases are found as well; the links must not form a cycle, or the
// recursion would not end.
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

CSingletonFactory::~CSingletonFactory()
{
    ReleaseInstance();
}

TypeTag CSingletonFactory::Tag()
{
    static const char tag = 0;
    return &tag;
}

// The first successful call makes the object and keeps one reference to it; later calls cast that
// same object to this factory's class. If nothing could be made, m_Instance stays null and the
// next call tries again. Unlike the base version, this one always writes sotPart when it is given,
// even with null.
SotObject* CSingletonFactory::CreateInstance(SotObject** sotPart)
{
    SotObject* answer = nullptr;
    if (m_Instance != nullptr) {
        answer = m_Instance->Cast(this);
    } else {
        SotObject* made = nullptr;
        answer = CObjectFactory::CreateInstance(&made);
        // A create function may leave its out parameter alone; the returned pointer then stands in
        // as the object to keep.
        if (made == nullptr)
            made = answer;
        m_Instance = made;
        if (m_Instance != nullptr)
            m_Instance->AddRef();
    }
    if (sotPart != nullptr)
        *sotPart = m_Instance;
    return answer;
}

// The member is cleared before the reference is dropped, so code that runs during the release no
// longer finds the old instance. A repeated call does nothing, and a later CreateInstance makes a
// new object.
void CSingletonFactory::ReleaseInstance()
{
    if (SotObject* instance = std::exchange(m_Instance, nullptr))
        instance->ReleaseRef();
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
    // Taken out of the registry so that this object does not count among the live ones; the
    // destructor reverses this.
    CObjectRegistry::Get().UnregisterObject(*this);
}

SvFactory_Impl::~SvFactory_Impl()
{
    // Counted again so that the SotObject destructor's unregistration balances.
    CObjectRegistry::Get().RegisterObject(*this);
}

// The factory is made and registered on the first call. Nothing here assigns s_Factory: its
// address goes to AddFactory, and the function relies on it being set there.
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
    // This link is what makes IsDerivedFrom answer true for the SvObject factory and its bases.
    factory.AddSuperFactory(*SvObject::ClassFactory());
    return s_Factory;
}

CObjectFactory* SvFactory_Impl::GetFactory() const
{
    return ClassFactory();
}

// A null factory asks for no particular class and gets the object itself; a class other than this
// one is left to the base class to match.
SotObject* SvFactory_Impl::Cast(const CObjectFactory* factory)
{
    if (factory == nullptr || factory == ClassFactory())
        return this;
    return SvObject::Cast(factory);
}

void** GetAppData(int index)
{
    if (index < 0 || index >= kAppDataSlotCount)
        return nullptr;
    return &AppDataTable()[static_cast<std::size_t>(index)];
}

// Calling this creates the record, also after a completed Shutdown; Exists is the way to ask
// without creating.
CPersistLayerData& CPersistLayerData::Get()
{
    CPersistLayerData*& record = PersistLayerRecord();
    if (record == nullptr)
        record = new CPersistLayerData(); // deleted by Shutdown
    return *record;
}

bool CPersistLayerData::Exists()
{
    return PersistLayerRecord() != nullptr;
}

// The order matters: held objects and kept singletons are released first, so that their references
// no longer keep objects alive when the registry is shut down and counted. If objects are still
// live, the answer is false and the record stays in its slot, so the call can be repeated. Having
// no record is fine, as deleting null does nothing.
bool CPersistLayerData::Shutdown()
{
    CPersistLayerData*& record = PersistLayerRecord();
    if (record != nullptr)
        record->ReleaseHeldObjects();

    CObjectRegistry& registry = CObjectRegistry::Get();
    for (const auto& factory : registry.GetFactories()) {
        if (!factory->IsOf(CPersistFactory::Tag()))
            continue;
        static_cast<CPersistFactory&>(*factory).Revoke();
        // A kept singleton would keep the registry from shutting down.
        if (factory->IsOf(CSingletonFactory::Tag()))
            static_cast<CSingletonFactory&>(*factory).ReleaseInstance();
    }
    registry.Shutdown();
    if (registry.GetLiveCount() != 0)
        return false;
    // The slot is emptied before the delete starts, so Exists already answers false while the
    // record's destructor runs.
    delete std::exchange(record, nullptr);
    return true;
}

CPersistLayerData::~CPersistLayerData()
{
    ReleaseHeldObjects();
}

// Each call takes a reference and adds an entry, so an object held twice is also released twice.
void CPersistLayerData::HoldObject(SvObject& object)
{
    object.AddRef();
    m_HeldObjects.push_back(&object);
}

// Objects that are held while the loop runs go into the emptied member list and stay there until
// the next call.
void CPersistLayerData::ReleaseHeldObjects()
{
    // Releasing may make or release further objects: the list is moved aside first.
    const std::vector<SvObject*> held = std::move(m_HeldObjects);
    m_HeldObjects.clear();
    for (SvObject* object : held)
        object->ReleaseRef();
}

// The list stores plain pointers without taking a reference, so an object has to be removed before
// it dies.
void CPersistLayerData::AppendObject(SotObject& object)
{
    m_Objects.push_back(&object);
}

// Removes the first entry for the object and keeps the order of the rest; an object that is not
// listed is ignored.
void CPersistLayerData::RemoveObject(SotObject& object)
{
    const auto found = std::find(m_Objects.begin(), m_Objects.end(), &object);
    if (found != m_Objects.end())
        m_Objects.erase(found);
}

// A match in any column selects the row, so an id from any format version leads to its
// counterparts. The first matching row wins, and the pointer is good only while the table exists.
const ClassIdTranslationRow* ClassIdTranslationTable::FindRow(const CClassId& classId) const
{
    for (const ClassIdTranslationRow& row : m_Rows) {
        const bool holds =
            std::any_of(row.begin(), row.end(),
                        [&](const ClassIdTranslation& entry) { return entry.classId == classId; });
        if (holds)
            return &row;
    }
    return nullptr;
}

// The last column holds the current id; an id found in no row comes back unchanged.
CClassId ClassIdTranslationTable::Translate(const CClassId& classId) const
{
    const ClassIdTranslationRow* row = FindRow(classId);
    return row != nullptr ? row->back().classId : classId;
}

CClassId ClassIdTranslationTable::Translate(const CClassId& classId, long fileFormatVersion) const
{
    constexpr long kFirstColumnUpTo = 3450;
    constexpr long kSecondColumnUpTo = 3580;
    constexpr long kCurrentAbove = 99990;
    const ClassIdTranslationRow* row = FindRow(classId);
    // Versions up to 3450 take the first column, 3451 to 3580 the second (3500, for example) and
    // 3581 to 99990 the third. Above that the id is returned as given, even when it stands in an
    // older column.
    if (row == nullptr || fileFormatVersion > kCurrentAbove)
        return classId;
    if (fileFormatVersion <= kFirstColumnUpTo)
        return (*row)[0].classId;
    if (fileFormatVersion <= kSecondColumnUpTo)
        return (*row)[1].classId;
    return (*row)[2].classId;
}

// Searches row by row and answers the first entry with the key; an unknown key gives the empty
// class id.
CClassId ClassIdTranslationTable::GetClassIdOfKey(DWORD key) const
{
    for (const ClassIdTranslationRow& row : m_Rows) {
        for (const ClassIdTranslation& entry : row) {
            if (entry.key == key)
                return entry.classId;
        }
    }
    return CClassId();
}

ClassIdTranslationTable GetClassIdTranslationTable()
{
    return ClassIdTranslationTable();
}

// The table is a temporary that lasts until the end of the return expression; the answer is a
// class id by value, so nothing refers to the table afterwards.
CClassId TranslateClassId(const CClassId& classId)
{
    return GetClassIdTranslationTable().Translate(classId);
}

CClassId TranslateClassId(const CClassId& classId, long fileFormatVersion)
{
    return GetClassIdTranslationTable().Translate(classId, fileFormatVersion);
}

CClassId GetClassIdOfKey(DWORD key)
{
    return GetClassIdTranslationTable().GetClassIdOfKey(key);
}

CRefHolder<SvObject> CreateObjectByClassId(const CClassId& /*classId*/)
{
    // No class of the persistent layer is made by its id: a persistent factory found for the
    // id answers an empty reference, as does every other case.
    return {};
}

// Answers an empty reference without reading, so the stream stays at its position.
CRefHolder<SvObject> LoadObjectFromStream(CStream& /*stream*/)
{
    return {};
}
