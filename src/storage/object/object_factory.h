#pragma once

#include "platform/win_types.h"
#include "storage/object/class_id.h"
#include "storage/object/object_model.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// The identity of a class that answers GetType: unique per class, no value of its own.
using TypeTag = const void*;

/// Builds a default object of a class, not yet referenced; stores its SotObject part in the
/// out argument when one is given.
using CreateFunction = SotObject* (*)(SotObject** sotPart);

/// Carries a class's identity (class id and name), knows the factories of its base classes
/// and makes default objects of the class. Factories are kept by the object registry.
class CObjectFactory {
public:
    CObjectFactory(const CClassId& classId, std::string className, CreateFunction create);
    CObjectFactory(const CObjectFactory&) = delete;
    CObjectFactory& operator=(const CObjectFactory&) = delete;
    virtual ~CObjectFactory() = default;

    static TypeTag Tag();
    virtual TypeTag GetType() const { return Tag(); }
    virtual bool IsOf(TypeTag tag) const { return tag == Tag(); }
    /// A new default object of the class (not yet referenced), or none without a function.
    virtual SotObject* CreateInstance(SotObject** sotPart);

    void AddSuperFactory(CObjectFactory& factory) { m_SuperFactories.push_back(&factory); }
    /// Whether the factory is this one or a base of it, through the super factories.
    bool IsDerivedFrom(const CObjectFactory& factory) const;

    const CClassId& GetClassId() const { return m_ClassId; }
    const std::string& GetClassName() const { return m_ClassName; }
    std::span<CObjectFactory* const> GetSuperFactories() const { return m_SuperFactories; }

    /// The first factory with the class id in the order of creation; none for the empty id.
    static CObjectFactory* FindFactory(const CClassId& classId);

private:
    CClassId m_ClassId;
    std::vector<CObjectFactory*> m_SuperFactories; // not owned
    CreateFunction m_Create;
    std::string m_ClassName;
};

/// The factory of SotObject.
class CSotObjectFactory : public CObjectFactory {
public:
    using CObjectFactory::CObjectFactory;

    static TypeTag Tag();
    TypeTag GetType() const override { return Tag(); }
    bool IsOf(TypeTag tag) const override { return tag == Tag() || CObjectFactory::IsOf(tag); }
};

/// A factory of the persistent-object layer, which the layer's shutdown revokes.
class CPersistFactory : public CObjectFactory {
public:
    using CObjectFactory::CObjectFactory;

    static TypeTag Tag();
    TypeTag GetType() const override { return Tag(); }
    bool IsOf(TypeTag tag) const override { return tag == Tag(); }

    void Register() { m_IsRegistered = true; }
    void Revoke() { m_IsRegistered = false; }
    bool IsRegistered() const { return m_IsRegistered; }

private:
    bool m_IsRegistered = false;
};

/// A persistent factory with a list of further class ids.
class CPersistFactoryWithList : public CPersistFactory {
public:
    using CPersistFactory::CPersistFactory;

    static TypeTag Tag();
    TypeTag GetType() const override { return Tag(); }
    bool IsOf(TypeTag tag) const override { return tag == Tag() || CPersistFactory::IsOf(tag); }

    CClassIdList& GetClassIdList() { return m_ClassIds; }

private:
    CClassIdList m_ClassIds;
};

/// The factory of SvObject.
class CSvObjectFactory : public CPersistFactoryWithList {
public:
    using CPersistFactoryWithList::CPersistFactoryWithList;

    static TypeTag Tag();
    TypeTag GetType() const override { return Tag(); }
    bool IsOf(TypeTag tag) const override
    {
        return tag == Tag() || CPersistFactoryWithList::IsOf(tag);
    }
};

/// The factory of SvFactory_Impl.
class CSvFactoryImplFactory : public CPersistFactoryWithList {
public:
    using CPersistFactoryWithList::CPersistFactoryWithList;

    static TypeTag Tag();
    TypeTag GetType() const override { return Tag(); }
    bool IsOf(TypeTag tag) const override
    {
        return tag == Tag() || CPersistFactoryWithList::IsOf(tag);
    }
};

/// A persistent factory that makes one object of its class and answers it for every later
/// request. The factory holds one reference to the object until the persistent layer's
/// shutdown (or the factory's end) gives it up, so that the registry can shut down after it.
class CSingletonFactory : public CPersistFactory {
public:
    using CPersistFactory::CPersistFactory;
    ~CSingletonFactory() override;

    static TypeTag Tag();
    TypeTag GetType() const override { return Tag(); }
    bool IsOf(TypeTag tag) const override { return tag == Tag() || CPersistFactory::IsOf(tag); }
    /// The kept object cast to this factory's class, made and kept by the first request. The
    /// out argument receives the kept object.
    SotObject* CreateInstance(SotObject** sotPart) override;

    SotObject* GetInstance() const { return m_Instance; }
    /// Gives up the factory's reference to the kept object; the next request makes a new one.
    void ReleaseInstance();

private:
    SotObject* m_Instance = nullptr; // one reference
};

/// An SvObject that stands for the persistent layer's factory machinery. It holds a reference
/// on itself, so releases never delete it, and it does not count as a live object.
class SvFactory_Impl : public SvObject {
public:
    explicit SvFactory_Impl(DWORD value);
    ~SvFactory_Impl() override;

    static CObjectFactory* ClassFactory();

    CObjectFactory* GetFactory() const override;
    SotObject* Cast(const CObjectFactory* factory) override;

    DWORD GetValue() const { return m_Value; }

private:
    DWORD m_Value;
};

/// The application-data table: 53 process-wide pointer slots, each empty until its owner sets
/// it. Answers the address of the slot, or none for an index outside 0 to 52.
void** GetAppData(int index);

/// The slot of the application-data table that holds the persistent layer's record.
constexpr int kPersistLayerAppDataSlot = 18;

/// The process-wide record of the persistent-object layer, made on first use and kept in its
/// slot of the application-data table.
class CPersistLayerData {
public:
    static CPersistLayerData& Get();
    static bool Exists();
    /// Releases the held objects, revokes the persistent factories and shuts the object
    /// registry down; the record goes when no object is left alive. Answers whether it went.
    static bool Shutdown();

    CPersistLayerData() = default;
    CPersistLayerData(const CPersistLayerData&) = delete;
    CPersistLayerData& operator=(const CPersistLayerData&) = delete;
    ~CPersistLayerData();

    /// Keeps a reference to the object until ReleaseHeldObjects.
    void HoldObject(SvObject& object);
    /// Releases every held object; the list is emptied before the first release.
    void ReleaseHeldObjects();
    std::size_t GetHeldCount() const { return m_HeldObjects.size(); }

    void AppendObject(SotObject& object);
    void RemoveObject(SotObject& object);
    std::span<SotObject* const> GetObjects() const { return m_Objects; }

private:
    std::vector<SvObject*> m_HeldObjects; // one reference each
    std::vector<SotObject*> m_Objects;    // not referenced
};

/// One entry of the class-id translation table: a class id in one file-format version.
struct ClassIdTranslation {
    CClassId classId;
    DWORD key = 0;
    DWORD value = 0;
};

/// One class's ids in successive file-format versions, oldest first.
using ClassIdTranslationRow = std::array<ClassIdTranslation, 4>;

/// Translates class ids between file-format versions through rows of one class each.
class ClassIdTranslationTable {
public:
    ClassIdTranslationTable() = default;
    explicit ClassIdTranslationTable(std::span<const ClassIdTranslationRow> rows) : m_Rows(rows) {}

    std::span<const ClassIdTranslationRow> GetRows() const { return m_Rows; }
    bool IsEmpty() const { return m_Rows.empty(); }

    /// The newest id of the class whose row holds the id; the id itself when no row holds it.
    CClassId Translate(const CClassId& classId) const;
    /// The id of the class in a file-format version: the first column up to version 3450, the
    /// second up to 3580, the id itself above 99990, else the third.
    CClassId Translate(const CClassId& classId, long fileFormatVersion) const;
    /// The class id of a column key; the empty class id when no column has the key.
    CClassId GetClassIdOfKey(DWORD key) const;

private:
    const ClassIdTranslationRow* FindRow(const CClassId& classId) const;

    std::span<const ClassIdTranslationRow> m_Rows;
};

/// The system's translation table: it has no rows.
ClassIdTranslationTable GetClassIdTranslationTable();
/// The translations of the system's table (ClassIdTranslationTable::Translate and
/// GetClassIdOfKey): with no rows, each answers the given class id (the key form the empty id).
CClassId TranslateClassId(const CClassId& classId);
CClassId TranslateClassId(const CClassId& classId, long fileFormatVersion);
CClassId GetClassIdOfKey(DWORD key);

/// Creation of a persistent object by class id. The persistent layer keeps no class creatable
/// by its id: the answer is an empty reference whether or not a factory has the id.
CRefHolder<SvObject> CreateObjectByClassId(const CClassId& classId);
/// Loading a persistent object from a stream: answers an empty reference and reads nothing,
/// so the stream's position and error stay as they were.
CRefHolder<SvObject> LoadObjectFromStream(CStream& stream);
